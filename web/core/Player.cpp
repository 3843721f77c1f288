/*
 * Binds the core Session to a browser page through Emscripten. Bytes handed over as Uint8Arrays
 * are written as files under /pieces (or /checking, for a refusal check), and the Session opens
 * them from there. PagePort sends the core's messages, log, status and play-state changes to the
 * page's JavaScript hooks. BrowserMidiBackend sends outgoing MIDI through the "send" hook, and the
 * page delivers key presses with key() and drives time by calling soundDue(). A reading worker's
 * player runs readAhead and returns the readings it recorded, and the page's player accepts them
 * through takeReadings before its next open.
 */
#include "Player.h"

#include "performance/KeyPressEngine.h"
#include "performance/PlayView.h"
#include "score/VoiceFacts.h"
#include "smf/SmfToMidiXml.h"
#include "app/OpenCommands.h"
#include "app/PieceReading.h"
#include "app/ReadAhead.h"
#include "score/FileLines.h"

#include <emscripten/val.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace brv {

// Allocates a string of the array's length and lets JavaScript copy into a typed memory view over
// that string's buffer, so one "set" call moves every byte; an empty array gives "".
std::string bytesOf(const emscripten::val& array) {
    const auto size = array["length"].as<std::size_t>();
    std::string bytes(size, '\0');
    emscripten::val view(emscripten::typed_memory_view(size, reinterpret_cast<unsigned char*>(bytes.data())));
    view.call<void>("set", array);
    return bytes;
}

namespace {

// Keeps the JavaScript order, so position i in the page's device list is position i here.
std::vector<std::string> stringsOf(const emscripten::val& array) {
    std::vector<std::string> out;
    const auto count = array["length"].as<std::size_t>();
    for (std::size_t i = 0; i < count; ++i) out.push_back(array[i].as<std::string>());
    return out;
}

// Truncates, so an earlier file of the same name is replaced; false when opening or writing left
// the stream failed.
bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// The converter without a process: the same reading of the MIDI file, in the page.
class InPageConverter : public ConverterRunner {
public:
    // Conversion runs to the end inside start, so the state is Succeeded or Failed on return and
    // never in between; an empty failure text means success, and each notice ends with CRLF in
    // notes().
    void start(const std::string& midiPath, const std::string& midiXmlPath) override {
        std::vector<std::string> notices;
        m_failure = convertSmfFile(midiPath, midiXmlPath, &notices);
        m_state = m_failure.empty() ? State::Succeeded : State::Failed;
        m_notes.clear();
        for (const std::string& notice : notices) m_notes += notice + "\r\n";
    }
    State state() override { return m_state; }
    // The timeout is ignored because start has already finished the work.
    State waitFor(std::chrono::milliseconds) override { return m_state; }
    std::string failure() const override { return m_failure; }
    std::string notes() const override { return m_notes; }

private:
    State m_state = State::NotStarted;
    std::string m_failure, m_notes;
};

// Folder the player writes opened pieces into, with their .map and .play files beside them.
constexpr const char* kPieces = "/pieces";
constexpr const char* kChecking = "/checking";  // files read only to know whether they would be refused

// The bytes copied into a Uint8Array of their own.
emscripten::val uint8ArrayOf(const std::string& bytes) {
    // Constructing a Uint8Array from a typed array copies it, so the result no longer depends on
    // the string or on wasm memory.
    return emscripten::val::global("Uint8Array")
        .new_(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<const unsigned char*>(bytes.data())));
}

// A file for the page to download: {name, bytes} with the bytes copied into a Uint8Array.
emscripten::val namedBytes(const std::string& name, const std::string& bytes) {
    emscripten::val out = emscripten::val::object();
    out.set("name", name);
    out.set("bytes", uint8ArrayOf(bytes));
    return out;
}

// The keys set, lowest first, as a JS array.
emscripten::val keysOf(const std::bitset<128>& keys) {
    // Pushes each set note number; keys 60 and 64 set give [60, 64].
    emscripten::val out = emscripten::val::array();
    for (int n = 0; n < 128; ++n)
        if (keys.test(std::size_t(n))) out.call<void>("push", n);
    return out;
}

}  // namespace

// --- The port ---------------------------------------------------------------------------------

void PagePort::call(const char* hook, const std::string& text) const {
    // The hook is looked up by name on every call, and a hook the page did not give is skipped
    // silently.
    if (const emscripten::val f = m_hooks[hook]; !f.isUndefined()) f(text);
}

// The page keeps pieces in folders of its own that the player never sees: a file is named by its
// own name.
std::string shownToPlayer(std::string_view text) {
    // Removes every "/pieces/" and "/checking/", for example "Cannot read /pieces/song.mid"
    // becomes "Cannot read song.mid"; the search resumes at the erase point, so back-to-back
    // occurrences go too.
    std::string shown(text);
    for (const std::string& folder : {std::string(kPieces) + "/", std::string(kChecking) + "/"})
        for (auto at = shown.find(folder); at != std::string::npos; at = shown.find(folder, at))
            shown.erase(at, folder.size());
    return shown;
}

void PagePort::showMessage(std::string_view text) {
    // The base keeps its own copy first; only the page's copy loses the folder names.
    HeadlessPort::showMessage(text);
    call("message", shownToPlayer(text));
}

void PagePort::insertLog(std::string_view text) {
    HeadlessPort::insertLog(text);
    // Log text reaches the page unchanged, without the folder stripping that messages get.
    call("log", std::string(text));
}

void PagePort::setPane(Pane which, std::string_view text) {
    HeadlessPort::setPane(which, text);
    // Only the log pane is forwarded, as "logReplaced"; other panes stay in the base alone.
    if (which == Pane::Log) call("logReplaced", std::string(text));
}

void PagePort::setStatus(StatusPart part, std::string_view text) {
    HeadlessPort::setStatus(part, text);
    // The status part goes to the page as its integer value.
    if (const emscripten::val f = m_hooks["status"]; !f.isUndefined()) f(int(part), std::string(text));
}

// A notice the player may turn off, as the desktop's "Do not show this again": the page keeps the
// choice; where it has no hook, the notice is shown in the status line.
void PagePort::showNotice(std::string_view key, std::string_view text) {
    // The base status line is set in either case; with no "notice" hook, setStatus sets it again
    // and also calls the "status" hook.
    HeadlessPort::setStatus(StatusPart::Notice, text);
    if (const emscripten::val f = m_hooks["notice"]; !f.isUndefined()) {
        f(std::string(key), std::string(text));
        return;
    }
    setStatus(StatusPart::Notice, text);
}

void PagePort::playStateChanged() {
    if (const emscripten::val f = m_hooks["changed"]; !f.isUndefined()) f();
}

// --- The player -------------------------------------------------------------------------------

namespace {
// Hands the raw backend pointer out before the unique_ptr moves into the list, so the Player can
// reach the backend that MidiSystem owns. The lambda keeps a copy of hooks and looks up "send" on
// each message.
std::vector<std::unique_ptr<MidiBackend>> oneBackend(BrowserMidiBackend*& out, emscripten::val hooks) {
    std::vector<std::unique_ptr<MidiBackend>> list;
    // A note a press left waiting goes with the time it was due on the core's clock (`clockNow`),
    // so Web MIDI sends it stamped for its written place: notes due together carry one stamp.
    auto backend = std::make_unique<BrowserMidiBackend>([hooks](const std::string& output, ShortMessage m) {
        const emscripten::val f = hooks["send"];
        if (f.isUndefined()) return;
        if (t_soundingDueAt) {
            // Milliseconds since PlayClock's epoch, passed as a fifth argument; without a due time
            // only the three data bytes go.
            const double due = std::chrono::duration<double, std::milli>(t_soundingDueAt->time_since_epoch()).count();
            f(output, int(statusOf(m)), int(data1Of(m)), int(data2Of(m)), due);
        } else {
            f(output, int(statusOf(m)), int(data1Of(m)), int(data2Of(m)));
        }
    });
    out = backend.get();
    list.push_back(std::move(backend));
    return list;
}
}  // namespace

// m_backend is declared before m_midi, so its nullptr default runs first and oneBackend's
// assignment then holds; in the other order the pointer would be overwritten with nullptr.
Player::Player(emscripten::val hooks)
    : m_port(hooks), m_midi(oneBackend(m_backend, hooks)), m_converter(std::make_unique<InPageConverter>()) {
    std::error_code ignored;
    // A failure here is ignored; open then reports it by failing to write the piece.
    std::filesystem::create_directories(kPieces, ignored);
    m_session = std::make_unique<Session>(m_port, m_noDialogs, m_midi, nullptr, m_converter.get());
    // Playback reads time through this function, since the page, not a thread, advances it.
    m_session->playback().keepOwnTime([] { return PlayClock::now(); });
    m_session->load();
    // The page's voice balance holds with two hands too: a map made on the page is heard.
    m_session->setBalanceOff(false);
}

// Unloads while the port, MIDI and converter it was given still exist.
Player::~Player() { m_session->unload(); }

void Player::setDevices(const emscripten::val& inputs, const emscripten::val& outputs) {
    m_backend->setDevices(stringsOf(inputs), stringsOf(outputs));
    // The backend's lists are replaced first so the refresh sees the new devices.
    m_session->refreshDevices();  // keeps the chosen devices where they are still there
}

void Player::choose(int input, int output) {
    m_session->chooseInput(input);
    m_session->chooseOutput(output);
}

void Player::inputSettings(int guardMillis, bool guardAnyKey, bool latch, int loudness, int fixedVelocity, int floor) {
    // As the desktop keeps them: out-of-range values are brought to their bounds.
    InputSettings settings;
    // For example, 500 becomes 300 and -5 becomes 0; a loudness of 7 becomes 3.
    settings.guardMillis = std::clamp(guardMillis, 0, 300);
    settings.guardAnyKey = guardAnyKey;
    settings.latch = latch;
    settings.loudness = InputSettings::Loudness(std::clamp(loudness, 0, 3));
    settings.fixedVelocity = std::clamp(fixedVelocity, 1, 127);
    settings.floor = std::clamp(floor, 1, 127);
    m_midi.setInputSettings(settings);
}

// Positions of the chosen input and output in the device lists.
emscripten::val Player::devices() const {
    emscripten::val out = emscripten::val::object();
    out.set("input", m_session->playback().inputPosition());
    out.set("output", m_session->playback().outputPosition());
    return out;
}

// Only the file name counts, so "a/b/song.mid" is checked as "/checking/song.mid". A fresh
// converter and loader leave every Player untouched, and the file is removed afterwards. An empty
// name or a failed write gives "" so that the real opening reports the problem.
std::string refusalOfPiece(const std::string& name, const emscripten::val& bytes) {
    const std::string file = std::filesystem::path(name).filename().string();
    if (file.empty()) return {};
    std::error_code ignored;
    std::filesystem::create_directories(kChecking, ignored);
    const std::string path = std::string(kChecking) + "/" + file;
    if (!writeFile(path, bytesOf(bytes))) return {};  // the opening will say what is wrong
    InPageConverter converter;
    TimedFileLoader lines;
    std::string why = refusalOfFile(path, lines, converter);
    std::filesystem::remove(path, ignored);
    return shownToPlayer(why);
}

namespace {
// "song.mid" gives "/pieces/song.play".
std::string pathOfPlaying(const std::string& file) {
    return (std::filesystem::path(kPieces) / std::filesystem::path(file).replace_extension(".play")).string();
}
}  // namespace

// The kept way of playing is read from the .play file, or "" when there is none.
emscripten::val Player::readingStart(const std::string& name) {
    const AppContext& c = m_session->context();
    ReadingStart start{c.piece.settings, c.musicXmlCarry, c.choices.oneHand, {}};
    const std::string file = std::filesystem::path(name).filename().string();
    if (!file.empty()) start.playing = readWholeFile(pathOfPlaying(file)).value_or("");
    return uint8ArrayOf(readingStartBytes(start));
}

emscripten::val Player::readAhead(const std::string& name, const emscripten::val& bytes,
                                  const emscripten::val& mapBytes, const emscripten::val& start) {
    const std::string file = std::filesystem::path(name).filename().string();
    ReadingStart from;
    std::string readings;
    // Nothing happens unless the start bytes decode. The context and the .play file are then made
    // to match the page's player, so this opening reads from the same starting point.
    if (!file.empty() && readingStartFromBytes(bytesOf(start), from)) {
        AppContext& c = m_session->context();
        c.piece.settings = from.settings;
        c.musicXmlCarry = from.carry;
        c.choices.oneHand = from.oneHand;
        std::error_code ignored;
        if (from.playing.empty()) {
            std::filesystem::remove(pathOfPlaying(file), ignored);
        } else {
            (void)writeFile(pathOfPlaying(file), from.playing);
        }
        c.readingsAhead = {};
        // With recording on, open does not clear the readings, so they survive the opening and can
        // be packed here.
        c.readingsAhead.recording = true;
        // Passed as checked, since the page checked these bytes before asking.
        if (open(name, bytes, mapBytes, true)) readings = readingsBytes(c.readingsAhead);
        c.readingsAhead = {};
        // This player never plays them: what its openings wrote goes, so a long visit keeps no copies.
        const std::filesystem::path piece = std::filesystem::path(kPieces) / file;
        // The piece, its name with "xml" appended, its .map and its .play are removed.
        for (const std::filesystem::path& written :
             {piece, std::filesystem::path(piece.string() + "xml"),
              std::filesystem::path(piece).replace_extension(".map"), std::filesystem::path(pathOfPlaying(file))})
            std::filesystem::remove(written, ignored);
    }
    return uint8ArrayOf(readings);
}

void Player::takeReadings(const emscripten::val& readings) {
    ReadingsAhead& ahead = m_session->context().readingsAhead;
    // Cleared first, so bytes that do not decode leave no readings, and null or undefined just
    // clears them.
    ahead = {};
    if (!readings.isNull() && !readings.isUndefined()) (void)readingsFromBytes(bytesOf(readings), ahead);
}

bool Player::open(const std::string& name, const emscripten::val& bytes, const emscripten::val& mapBytes,
                  bool checked) {
    const std::string file = std::filesystem::path(name).filename().string();
    // The name is reduced to its file name; a name with none opens nothing.
    if (file.empty()) return false;
    const std::string path = std::string(kPieces) + "/" + file;
    std::error_code ignored;
    const std::string map = (std::filesystem::path(path).replace_extension(".map")).string();
    // Any old map is removed first, so a piece sent without one does not pick up the map of an
    // earlier piece of the same name.
    std::filesystem::remove(map, ignored);
    if (!writeFile(path, bytesOf(bytes))) return false;
    if (!mapBytes.isNull() && !mapBytes.isUndefined()) writeFile(map, bytesOf(mapBytes));
    // Cleared unless checked, so a check made for an earlier file never carries over.
    m_session->context().checkedFile = checked ? path : std::string();  // never one left from before
    // Read, it is the open piece; refused, the piece that was open stays (and a message said why).
    const bool opened = m_session->openFile(path) && m_session->piece().path == path;
    ReadingsAhead& ahead = m_session->context().readingsAhead;
    // Recorded for readingsTaken() before the readings are dropped.
    m_readingsTaken = ahead.taken;
    if (!ahead.recording) ahead = {};  // for one opening
    return opened;
}

std::string Player::mapToLetGo() {
    const std::string question = m_session->changedMapQuestion(Leaving::Piece);
    // With no question, find gives npos and the result is the whole of "", which is "".
    return question.substr(0, question.find("\r\n"));
}

bool Player::start() { return m_session->startPlaying(); }
void Player::stop() { m_session->playback().stop(); }
void Player::allNotesOff() { m_session->allNotesOff(); }

bool Player::key(const std::string& input, int status, int data1, int data2) {
    // Each value is cut to a byte, so 0x190 is sent as 0x90.
    return m_backend->deliver(input, packShortMessage(std::uint8_t(status), std::uint8_t(data1), std::uint8_t(data2)));
}

// aheadMillis is clamped to 0..1000, so 50 sounds everything due before now + 50 ms. A next time
// already past returns 0, and no next time returns -1.
double Player::soundDue(double aheadMillis) {
    const PlayClock::time_point now = PlayClock::now();
    const auto ahead = std::chrono::duration_cast<PlayClock::duration>(
        std::chrono::duration<double, std::milli>(std::clamp(aheadMillis, 0.0, 1000.0)));
    const auto next = m_session->engine().soundDue(now + ahead);
    if (!next) return -1;
    return std::max(0.0, std::chrono::duration<double, std::milli>(*next - now).count());
}

void Player::goToBar(int bar) { m_session->playback().goToBarNumber(bar); }
// Sent as text through the same path as a typed bar box.
void Player::goToWrittenBar(int bar) { m_session->playback().barBoxChanged(std::to_string(bar)); }

void Player::playRepeats(bool on) {
    // Toggles only on a difference, so a repeated call with the same value changes nothing.
    if (m_session->context().playing.playRepeats != on) m_session->togglePlayRepeats();
}
void Player::ornaments(bool each) { m_session->chooseOrnaments(each); }
void Player::previousBar() { m_session->playback().previousBar(); }
void Player::nextBar() { m_session->playback().nextBar(); }

void Player::loop(const std::string& bars) {
    // An empty or all-blank text clears the loop instead of being parsed.
    if (bars.find_first_not_of(" \t") == std::string::npos) {
        m_session->clearLoop();
        return;
    }
    const BarRange range = parseBarRange(bars);
    // A refused range changes nothing and shows the core's reason.
    if (const Outcome outcome = loopBars(m_session->context(), range.first, range.last, bars); !outcome.done())
        m_port.showMessage(outcome.refusal);
}

void Player::oneHand() { m_session->selectOneHand(); }

void Player::twoHands(int rightFirst, int rightLast, int leftFirst, int leftLast, int splitNote) {
    m_session->applyHandChoice(HandChoice{rightFirst, rightLast, leftFirst, leftLast, splitNote});
}

emscripten::val Player::voices() {
    using emscripten::val;
    // The suggestion is built from the same facts the page is shown.
    const std::vector<VoiceFact> facts = m_session->voiceFactsOfPiece();
    const HandSuggestion suggestion = suggestHands(facts);
    val voices = val::array();
    for (const VoiceFact& f : facts) {
        val one = val::object();
        one.set("number", f.number);
        one.set("name", f.name);
        one.set("notes", f.notes);
        one.set("lowest", f.lowest);
        one.set("highest", f.highest);
        voices.call<void>("push", one);
    }
    const HandChoice& c = suggestion.choice;
    val suggested = val::object();
    suggested.set("rightFirst", c.rightFirst);
    suggested.set("rightLast", c.rightLast);
    suggested.set("leftFirst", c.leftFirst);
    suggested.set("leftLast", c.leftLast);
    suggested.set("split", c.splitNote);
    suggested.set("how", suggestion.how);
    val out = val::object();
    out.set("voices", voices);
    out.set("suggestion", suggested);
    return out;
}

void Player::pressPlays(int plays, bool leftPlaysItself) {
    // 2 gives Bar, 1 gives Beat, and any other value gives Step.
    m_session->choosePressPlays(plays == 2 ? PressPlays::Bar : plays == 1 ? PressPlays::Beat : PressPlays::Step);
    // Toggled only when different, as with playRepeats.
    if (m_session->context().playing.leftPlaysItself != leftPlaysItself) m_session->toggleLeftPlaysItself();
}

emscripten::val Player::view() {
    using emscripten::val;
    // Read before the play state is entered, so the callback only reads the title and builds the
    // view.
    const bool twoHands = m_session->choices().twoHands;
    std::string title;
    const PlayView v = m_session->playState().with([&](PlayState& s) {
        title = s.piece->Title;
        return viewOf(s, twoHands);
    });
    val out = val::object();
    out.set("bar", v.bar);
    out.set("lastBar", v.lastBar);
    out.set("playing", v.playing);
    out.set("twoHands", v.twoHands);
    out.set("split", v.splitNote);
    val loop = val::array();
    // The loop goes to the page as a two-element [first, last] array.
    loop.call<void>("push", v.loopFirst, v.loopLast);
    out.set("loop", loop);
    out.set("writtenBar", v.writtenBar);
    out.set("playRepeats", m_session->context().playing.playRepeats);
    out.set("ornamentsEach", m_session->context().playing.ornamentsEach);
    out.set("score", m_session->piece().IsMusicXmlSource);
    // A score played with its repeats: the written bar of each played bar, for the ruler.
    out.set("written", v.writtenBars
                           ? val::global("Array").call<val>(
                                 "from", emscripten::typed_memory_view(v.writtenBars->size(), v.writtenBars->data()))
                           : val::null());
    out.set("title", pieceName(m_session->piece(), title));
    // The page has no File menu: its own words for where a piece comes from.
    const std::string progress = progressText(v);
    out.set("progress", progress == kNothingToPlayText
                            ? "Nothing to play yet: open a piece (\"Open a piece ...\") or play the demo"
                            : progress);
    val hands = val::array();
    // Right hand first, then left, so hands[0] is right and hands[1] is left.
    for (int hand : {kRightHand, kLeftHand}) {
        const HandView& h = v.hands[hand];
        val one = val::object();
        one.set("sounding", keysOf(h.sounding));
        one.set("next", keysOf(h.next));
        one.set("step", h.step);
        one.set("steps", h.steps);
        one.set("voices", h.voices);
        hands.call<void>("push", one);
    }
    out.set("hands", hands);
    return out;
}

void Player::balance(const std::string& item) {
    if (item.empty()) return;  // as an empty answer ends the desktop's prompt
    // A refused item shows the core's message and leaves the map as it was.
    if (const Outcome outcome = applyBalanceItem(m_session->context(), item); !outcome.done())
        m_port.showMessage(outcome.refusal);
}

std::string Player::mapText() { return balanceInWords(currentMap(m_session->context())); }

emscripten::val Player::mapFile() {
    const std::string bytes = mapFileText(currentMap(m_session->context()));
    const std::string base = std::filesystem::path(m_session->context().piece.pathWithoutExtension).filename().string();
    // A piece with no path gives "untitled.map".
    return namedBytes((base.empty() ? std::string("untitled") : base) + ".map", bytes);
}

emscripten::val Player::take() {
    const TakeBytes take = takeAsFile(m_session->context());
    // A refused take shows why and returns null, with nothing marked as kept.
    if (!take.outcome.done()) {
        m_port.showMessage(take.outcome.refusal);
        return emscripten::val::null();
    }
    takeKept(m_session->context());  // the page downloads it
    return namedBytes(take.name, take.bytes);
}

}  // namespace brv
