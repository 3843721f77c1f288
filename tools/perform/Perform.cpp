/*
 * Drives the program's session offline, from taps or from a script. Taps come from a MIDI file,
 * where readTaps turns its channel events into messages timed in microseconds. They can also come
 * from the piece's own press plan, through unitTaps. playTaps feeds taps into an OfflineSession,
 * moving its clock to each tap's time so notes due earlier sound first, and performTaps writes
 * what the rendition output kept as a MIDI file. runScript checks a whole JSON script, runs its
 * events on a fresh session and writes a JSON trace of what each event sent, showed and asked.
 */
#include "Perform.h"

#include "OfflineMidi.h"
#include "smf/SmfToMidiXml.h"
#include "app/Session.h"
#include "performance/TakeFile.h"
#include "score/TextHelpers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <sstream>

namespace brv {
namespace {

// --- Taps ------------------------------------------------------------------------------------

int hexByte(std::string_view text) {
    // Reads the first two characters as one hex byte, so "5A" gives 90. Returns -1 when either
    // character is not a hex digit or fewer than two remain.
    if (text.size() < 2) return -1;
    const int hi = hexDigitValue(text[0]), lo = hexDigitValue(text[1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

std::string attributeOf(std::string_view line, std::string_view name) {
    // The key includes a leading space, so looking for Ticks does not match DeltaTimeTicks.
    // Returns the text up to the next quote, or empty when the attribute is absent.
    const std::string key = " " + std::string(name) + "=\"";
    const auto at = line.find(key);
    if (at == std::string_view::npos) return {};
    const auto start = at + key.size();
    return std::string(line.substr(start, line.find('"', start) - start));
}

// --- The script's port -----------------------------------------------------------------------

// The window as the script sees it: every message kept, and every prompt the window's dialogs
// would have asked, which the script's events answer (the tool plays those dialogs itself and
// calls the typed operations with their answers).
class ScriptPort : public HeadlessPort {
public:
    // Every prompt asked so far, in order; runScript reports only the ones each event added.
    std::vector<std::string> prompts;
};

// The window's dialogs as a script answers them: a "goto" event's answers, one a prompt, each
// prompt kept in the port; a prompt the script gives no answer for is cancelled.
class ScriptDialogs : public NoDialogs {
public:
    explicit ScriptDialogs(ScriptPort& port) : m_port(port) {}
    std::optional<std::string> askOrCancel(std::string_view prompt) override {
        // The prompt is kept even when it is cancelled, so the trace shows each ask, including the
        // one the answers ran out on.
        m_port.prompts.emplace_back(prompt);
        if (answers.empty()) return std::nullopt;
        std::string answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
    std::deque<std::string> answers;

private:
    ScriptPort& m_port;
};

PlayClock::time_point timeOf(double micros) {
    // Converts microseconds to and from PlayClock instants counted from the clock's epoch, so
    // microsOf(timeOf(x)) gives back x up to PlayClock's resolution.
    return PlayClock::time_point(
        std::chrono::duration_cast<PlayClock::duration>(std::chrono::duration<double, std::micro>(micros)));
}
double microsOf(PlayClock::time_point t) {
    return std::chrono::duration<double, std::micro>(t.time_since_epoch()).count();
}

// The program's session on the offline devices, with the piece read as the window reads it, on
// the devices' clock: the notes a press leaves waiting sound as that clock passes their times.
struct OfflineSession {
    // Members are built in declaration order. devices is set to null before midi's initializer
    // calls backends(), which then points it at the back-end it makes. port and dialogs exist
    // before session, which is handed them. Reordering these fields would break both steps.
    explicit OfflineSession(const PieceReading& reading, const PerformOptions& options)
        : midi(backends()), session(port, dialogs, midi) {
        session.load();
        session.context().setTwoHands(options.twoHands);
        session.chooseInput(0);  // the offline keys and rendition, the only devices there are
        session.chooseOutput(0);
        session.publishPiece(std::make_shared<const Piece>(reading.piece));
        if (reading.map) session.playState().with([&](PlayState& s) { s.VoiceMapText = reading.map->VoiceMapText; });
        // Playback takes its time from `now`, which only setNow moves, instead of from a real
        // clock.
        session.playback().keepOwnTime([this] { return now; });
        session.playback().setPressPlays(options.plays, options.twoHands && options.leftPlaysItself, options.everyBeat);
    }
    // Sounds what waits, each at its own time, until `micros`; the clock then stands there.
    void runUntil(double micros) {
        // Example: with notes waiting at 1.0 s and 1.5 s and until at 1.2 s, the clock steps to
        // 1.0 s, stops because 1.5 s lies past until, then stands at 1.2 s.
        const PlayClock::time_point until = timeOf(micros);
        for (;;) {
            const auto next = session.engine().soundDue(now);
            if (!next || *next > until) break;
            setNow(*next);
        }
        // The clock never moves back: an until earlier than now leaves it where it is.
        if (until > now) setNow(until);
    }
    // Sounds everything that waits and does not wait for a press.
    void runOut() {
        while (const auto next = session.engine().soundDue(now)) setNow(*next);
    }
    // Keeps the session's clock and the back-end's send stamp equal, so each recorded message
    // carries the time it was sounded at.
    void setNow(PlayClock::time_point t) {
        now = t;
        devices->setTime(microsOf(t));
    }
    std::vector<std::unique_ptr<MidiBackend>> backends() {
        std::vector<std::unique_ptr<MidiBackend>> list;
        list.push_back(std::make_unique<OfflineMidiBackend>());
        // The cast holds because the list's only element was just made as an OfflineMidiBackend.
        devices = static_cast<OfflineMidiBackend*>(list.back().get());
        return list;
    }
    OfflineMidiBackend* devices = nullptr;
    PlayClock::time_point now{};  // the clock presses are read on and the waiting notes sound by
    MidiSystem midi;
    ScriptPort port;
    ScriptDialogs dialogs{port};
    Session session;
};

using Json = nlohmann::json;

// JSON's numbers are all one kind to the script format, as they are to a person writing it.
bool isNumber(const Json& value) { return value.is_number(); }
// Anything that is not a number falls back to `otherwise`, including the null JSON runScript
// passes for a missing setting.
double numberOf(const Json& value, double otherwise) { return value.is_number() ? value.get<double>() : otherwise; }
bool flagOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    // True only for a key that is present and holds the boolean true; a missing key or a value of
    // any other kind reads as false.
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

ShortMessage messageOf(const Json& bytes, bool& ok) {
    // Accepts an array of exactly three whole numbers from 0 to 255, so [144, 60, 100] packs to a
    // note-on for note 60. A value of 60.5, -1 or 256 sets ok to false, and from the failing byte
    // on every byte packs as 0.
    ok = bytes.is_array() && bytes.size() == 3;
    int values[3] = {0, 0, 0};
    for (std::size_t i = 0; ok && i < 3; ++i) {
        const double v = numberOf(bytes[i], -1);
        ok = isNumber(bytes[i]) && v == std::floor(v) && v >= 0 && v <= 255;
        values[i] = ok ? int(v) : 0;
    }
    return packShortMessage(std::uint8_t(values[0]), std::uint8_t(values[1]), std::uint8_t(values[2]));
}

// A whole number that names a bar: digits only, as a JSON key is written.
bool barKey(const std::string& key, int& bar) {
    // Nine digits at most, so stoi cannot overflow an int (999999999 is below 2^31). Leading zeros
    // are allowed, and "007" gives 7.
    if (key.empty() || key.size() > 9 || key.find_first_not_of("0123456789") != std::string::npos) return false;
    bar = std::stoi(key);
    return true;
}

void appendMessages(std::string& out, const std::vector<OfflineMidiBackend::Sent>& sent, std::size_t from) {
    // Writes only the messages from index `from` on, as [[status, data1, data2], ...]. A `from` at
    // or past the end gives [].
    out += '[';
    for (std::size_t i = from; i < sent.size(); ++i) {
        if (i > from) out += ", ";
        const ShortMessage m = sent[i].message;
        out += "[" + std::to_string(statusOf(m)) + ", " + std::to_string(data1Of(m)) + ", " +
               std::to_string(data2Of(m)) + "]";
    }
    out += ']';
}

void appendStrings(std::string& out, const std::vector<std::string>& texts, std::size_t from) {
    // Same shape for strings, each written by appendJsonString.
    out += '[';
    for (std::size_t i = from; i < texts.size(); ++i) {
        if (i > from) out += ", ";
        appendJsonString(out, texts[i]);
    }
    out += ']';
}

}  // namespace

std::string readTaps(std::string_view smf, std::vector<TimedMessage>& taps) {
    // Returns the converter's error if it has one; otherwise it scans the converter's text line by
    // line. An empty result means success.
    const SmfConversion converted = convertSmfToMidiXml(smf);
    if (!converted.ok()) return converted.error;
    struct Event {
        double tick;
        int order;
        ShortMessage message;
        int tempo;  // microseconds a crotchet for a tempo event, else 0
    };
    static const std::map<std::string, int> kinds = {{"NoteOff", 0x80},         {"NoteOn", 0x90},
                                                     {"PolyKeyPressure", 0xA0}, {"ControlChange", 0xB0},
                                                     {"ProgramChange", 0xC0},   {"ChannelKeyPressure", 0xD0},
                                                     {"PitchBend", 0xE0}};
    std::vector<Event> events;
    double ticksPerCrotchet = 0, tick = 0;
    std::istringstream lines(converted.text);
    for (std::string line; std::getline(lines, line);) {
        // Ticks per crotchet come from the header line. tick restarts at each track chunk because
        // delta times count within one track.
        if (line.rfind("<MidiFile", 0) == 0) ticksPerCrotchet = leadingNumber(attributeOf(line, "Ticks"));
        if (line.rfind("<TrackChunk", 0) == 0) tick = 0;
        if (line.rfind("<Event ", 0) != 0) continue;
        tick += leadingNumber(attributeOf(line, "DeltaTimeTicks"));
        const std::string kind = attributeOf(line, "Kind");
        const std::string data = attributeOf(line, "Data");
        if (kind == "Tempo") {  // 51 03 tt tt tt
            // Each byte takes two hex digits and a space, so the three tempo bytes start at
            // characters 6, 9 and 12; "07 A1 20" gives 500000. A zero tempo is skipped, because 0
            // marks an event that is not a tempo.
            const int a = hexByte(std::string_view(data).substr(6)), b = hexByte(std::string_view(data).substr(9)),
                      c = hexByte(std::string_view(data).substr(12));
            if (a >= 0 && b >= 0 && c >= 0 && (a | b | c))
                events.push_back({tick, int(events.size()), 0, (a << 16) | (b << 8) | c});
            continue;
        }
        const auto k = kinds.find(kind);
        // Only the seven channel kinds listed in kinds become taps; every other kind is dropped.
        if (k == kinds.end()) continue;
        const int channel = int(leadingNumber(attributeOf(line, "Channel"))) & 0x0F;
        // The second data byte is read only when the data holds two bytes, "xx yy", which is five
        // characters; otherwise it packs as 0.
        const int d1 = hexByte(data), d2 = data.size() >= 5 ? hexByte(std::string_view(data).substr(3)) : 0;
        if (d1 < 0 || d2 < 0) continue;
        events.push_back({tick, int(events.size()),
                          packShortMessage(std::uint8_t(k->second | channel), std::uint8_t(d1), std::uint8_t(d2)), 0});
    }
    if (ticksPerCrotchet <= 0) return "the file has no ticks per crotchet";
    // Tracks merged by time; at one time, tempo first, then the file's own order.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        return (a.tempo != 0) > (b.tempo != 0);
    });
    // Time builds up in pieces. Each gap in ticks is scaled by the tempo in force before it,
    // starting at 500000 µs a crotchet. Example: with 480 ticks a crotchet, a note at tick 960 and
    // no tempo event lands at 960 × 500000 / 480 = 1000000 µs.
    double micros = 0, lastTick = 0, tempo = 500000;
    taps.clear();
    for (const Event& e : events) {
        micros += (e.tick - lastTick) * tempo / ticksPerCrotchet;
        lastTick = e.tick;
        // Tempo events change the rate for later gaps but never become taps.
        if (e.tempo) {
            tempo = e.tempo;
        } else {
            taps.push_back({micros, e.message, e.tick});
        }
    }
    return {};
}

std::vector<TimedMessage> unitTaps(const Piece& piece, PressPlays plays, double microsPerCrotchet) {
    std::vector<TimedMessage> taps;
    // A step at a time, the plan of the right hand leading is the one that lists every step.
    const auto plan = makePressPlan(std::make_shared<const Piece>(piece), plays, plays == PressPlays::Step);
    if (!plan) return taps;
    for (const PressUnit& unit : plan->units[kRightHand]) {
        // Example: a unit at tick 960, with 480 ticks and 500000 µs a crotchet, is tapped at
        // 1000000 µs. Each unit gets a press and a release of note 72 at that same time.
        const double micros = unit.tick / piece.Time.ticksPerCrotchet * microsPerCrotchet;
        taps.push_back({micros, packShortMessage(0x90, 72, 100), unit.tick});
        taps.push_back({micros, packShortMessage(0x80, 72, 0), unit.tick});
    }
    return taps;
}

std::vector<OfflineMidiBackend::Sent> playTaps(const PieceReading& reading, const PerformOptions& options,
                                               const std::vector<TimedMessage>& taps) {
    OfflineSession offline(reading, options);
    OfflineMidiBackend& midiDevices = *offline.devices;
    Session& session = offline.session;
    // One-handed play passes split note 0.
    session.setSplitNote(options.twoHands ? options.splitNote : 0);
    session.playback().start();
    for (const TimedMessage& tap : taps) {
        // Notes due before a tap sound first, each at its own time, so the recording keeps the
        // order they would have in real time.
        offline.runUntil(tap.micros);
        midiDevices.play(tap.message);
    }
    // What is still sounding ends with the last tap, or where the music then waits for a press.
    offline.runOut();
    session.playback().stop();
    return midiDevices.sent();
}

std::string performTaps(const PieceReading& reading, const PerformOptions& options,
                        const std::vector<TimedMessage>& taps) {
    // A default time point is the clock's epoch, so each message's offset from start is its
    // recorded microseconds, rounded to whole ones.
    const auto start = std::chrono::steady_clock::time_point();
    std::vector<SentMessage> take;
    for (const auto& sent : playTaps(reading, options, taps))
        take.push_back({start + std::chrono::microseconds(std::llround(sent.micros)), sent.message});
    const std::string title = reading.piece.Title.empty() ? "Brenvolada rendition" : reading.piece.Title;
    return takeToSmf(take, start, title);
}

std::string runScript(const PieceReading& reading, const PerformOptions& options, std::string_view scriptText,
                      std::string& trace) {
    const bool twoHands = options.twoHands;
    // Parsed without exceptions: malformed JSON gives a discarded value, which the next line
    // checks.
    const Json document = Json::parse(scriptText.begin(), scriptText.end(), nullptr, false);
    if (document.is_discarded()) return "the script is not JSON: it cannot be parsed as a JSON document";
    // Exactly these two keys; any extra top-level key is rejected.
    if (!document.is_object() || document.size() != 2 || !document.contains("settings") ||
        !document["settings"].is_object() || !document.contains("events") || !document["events"].is_array())
        return "the script must be an object holding \"settings\" (an object) and \"events\" (an array), no more";
    const Json& settings = document["settings"];
    for (const auto& [key, value] : settings.items()) {
        // Each setting must be one of four names, with that name's kind; none of them is required.
        const bool ok = (key == "splitNote" && isNumber(value)) || (key == "balanceDisabled" && value.is_boolean()) ||
                        (key == "showNotesAndVoices" && value.is_boolean()) || (key == "voiceMap" && value.is_object());
        if (!ok) return "the setting \"" + key + "\" is unknown or of the wrong kind";
    }
    const Json voiceMap = settings.contains("voiceMap") ? settings["voiceMap"] : Json::object();
    for (const auto& [key, value] : voiceMap.items()) {
        int bar = -1;
        // Keys must be digit-only bar numbers no greater than kMaxBar, and values must be text.
        if (!barKey(key, bar) || bar > kMaxBar || !value.is_string())
            return "voiceMap entries must be \"BAR\": \"TEXT\" with BAR from 0 to 2000";
    }
    // Check every event before any runs: a bad script runs nothing.
    const Json& events = document["events"];
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Json& event = events[i];
        const std::string where = "event " + std::to_string(i + 1) + ": ";
        const bool object = event.is_object();
        const std::string op =
            object && event.contains("op") && event["op"].is_string() ? event["op"].get<std::string>() : std::string();
        auto has = [&](const char* key) { return object && event.contains(key); };
        // A non-object has no op, so it is reported as an unknown op "".
        bool ok = object;
        if (op == "start" || op == "stop" || op == "exit" || op == "next" || op == "prev") {
            // Each op takes exactly its own keys: here op alone, in the other branches op plus one
            // argument.
            ok = ok && event.size() == 1;
        } else if (op == "key") {
            bool valid = false;
            // Only messageOf's ok flag is used here; the packed message is dropped.
            if (has("msg")) messageOf(event["msg"], valid);
            ok = ok && event.size() == 2 && valid;
        } else if (op == "goto") {
            ok = ok && event.size() == 2 && has("answers") && event["answers"].is_array();
            if (ok)
                for (const Json& a : event["answers"]) ok = ok && a.is_string();
        } else if (op == "barbox") {
            ok = ok && event.size() == 2 && has("text") && event["text"].is_string();
        } else if (op == "split") {
            ok = ok && event.size() == 2 && has("value") && isNumber(event["value"]);
        } else if (op == "wait") {
            ok = ok && event.size() == 2 && has("ms") && isNumber(event["ms"]) && event["ms"].get<double>() >= 0 &&
                 event["ms"].get<double>() <= 1e9;
        } else if (op == "show") {
            ok = ok && event.size() == 2 && has("on") && event["on"].is_boolean();
        } else {
            return where + "unknown op \"" + op + "\"";
        }
        if (!ok) return where + "\"" + op + "\" is not written as the script format says";
    }

    OfflineSession offline(reading, options);
    OfflineMidiBackend& devices = *offline.devices;
    ScriptPort& port = offline.port;
    Session& session = offline.session;
    session.playState().with([&](PlayState& s) {
        // When the setting is absent, the split note defaults to 64 with two hands and to 0
        // otherwise.
        s.SplitNote = numberOf(settings.contains("splitNote") ? settings["splitNote"] : Json(), twoHands ? 64 : 0);
        s.BalanceDisabled = flagOf(settings, "balanceDisabled");
        s.ShowNotesAndVoices = flagOf(settings, "showNotesAndVoices");
        for (const auto& [key, value] : voiceMap.items()) {
            int bar = 0;
            // The keys were checked above, so barKey succeeds here and bar is within kMaxBar.
            barKey(key, bar);
            s.VoiceMapText[std::size_t(bar)] = value.get<std::string>();
        }
    });
    session.setShowNotes(flagOf(settings, "showNotesAndVoices"));

    bool positioned = false;  // BarCounter means something once Start or a position change set it
    std::string entries;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Json& event = events[i];
        const std::string op = event["op"].get<std::string>();
        // Counts and the log taken before the event let its entry report only what this event
        // added.
        const std::size_t sentBefore = devices.sent().size(), boxesBefore = port.messages.size(),
                          promptsBefore = port.prompts.size();
        const std::string logBefore = port.pane(Pane::Log);
        Playback& playback = session.playback();
        if (op == "start") {
            playback.start();
            positioned = true;
        } else if (op == "stop") {
            playback.stop();
        } else if (op == "exit") {
            session.unload();
        } else if (op == "key") {
            bool valid = false;
            devices.play(messageOf(event["msg"], valid));
        } else if (op == "wait") {
            // Advances the offline clock and sounds what falls due on the way. Example: at 2000000
            // µs, {"ms": 250} runs until 2250000 µs.
            offline.runUntil(devices.time() + event["ms"].get<double>() * 1000);
        } else if (op == "goto") {
            // As the window's dialog: "Bar Number?" until a bar that is there; when the answers run
            // out the prompt is cancelled and nothing changes.
            offline.dialogs.answers.clear();
            for (const Json& answer : event["answers"]) offline.dialogs.answers.push_back(answer.get<std::string>());
            session.goToBar();
            // Cleared again so that answers left over cannot answer a later prompt.
            offline.dialogs.answers.clear();
            positioned = true;
        } else if (op == "barbox") {
            playback.barBoxChanged(event["text"].get<std::string>());
            positioned = true;
        } else if (op == "next") {
            playback.nextBar();
            positioned = true;
        } else if (op == "prev") {
            playback.previousBar();
            positioned = true;
        } else if (op == "split") {
            // The number as a player types it: no sign position, but a minus sign kept.
            std::string value = signedNumberText(event["value"].get<double>());
            if (!value.empty() && value[0] == ' ') value.erase(0, 1);
            // Records the prompt the window's split-note dialog would show, since the script's
            // value stands for that dialog's answer.
            port.prompts.push_back(splitNotePrompt(session.context()));
            session.setSplitNote(value);
        } else if (op == "show") {
            session.setShowNotes(event["on"].get<bool>());
        }
        const std::string log = port.pane(Pane::Log);
        // When the log only grew, just the tail this event added is reported; if it no longer
        // starts with the old text, the whole log is reported.
        const std::string inserted = log.rfind(logBefore, 0) == 0 ? log.substr(logBefore.size()) : log;
        std::string entry = "{\"sent\": ";
        appendMessages(entry, devices.sent(), sentBefore);
        entry += ", \"boxes\": ";
        appendStrings(entry, port.messages, boxesBefore);
        entry += ", \"prompts\": ";
        appendStrings(entry, port.prompts, promptsBefore);
        // Fields are written in a fixed order, Text1, Text2+, Text3, Text4, which is why the panes
        // are split across two loops.
        for (const auto& [name, pane] : {std::pair{"Text1", Pane::RightHand}}) {
            entry += std::string(", \"") + name + "\": ";
            appendJsonString(entry, port.pane(pane));
        }
        entry += ", \"Text2+\": ";
        appendJsonString(entry, inserted);
        for (const auto& [name, pane] : {std::pair{"Text3", Pane::BarNumber}, std::pair{"Text4", Pane::LeftHand}}) {
            entry += std::string(", \"") + name + "\": ";
            appendJsonString(entry, port.pane(pane));
        }
        session.playState().with([&](PlayState& s) {
            entry += ", \"RightPressCount\": " + std::to_string(s.RightPressCount) +
                     ", \"RightReleaseCount\": " + std::to_string(s.RightReleaseCount) +
                     ", \"LeftPressCount\": " + std::to_string(s.LeftPressCount) +
                     ", \"LeftReleaseCount\": " + std::to_string(s.LeftReleaseCount) +
                     ", \"BarCounter\": " + (positioned ? std::to_string(s.BarCounter) : std::string("null")) +
                     ", \"CurrentBar\": " + std::to_string(s.CurrentBar) + ", \"VoiceReduction\": {";
            bool first = true;
            // Only voices with a nonzero reduction appear, keyed by voice number.
            for (int voice = 0; voice <= kMaxVoice; ++voice) {
                if (s.VoiceReduction[std::size_t(voice)] == 0) continue;
                entry += std::string(first ? "" : ", ") + "\"" + std::to_string(voice) +
                         "\": " + std::to_string(s.VoiceReduction[std::size_t(voice)]);
                first = false;
            }
            entry += "}";
        });
        // The counts of open inputs and outputs after the event, as the back-end reports them.
        entry += ", \"devices\": [" + std::to_string(devices.openInputs()) + ", " +
                 std::to_string(devices.openOutputs()) + "]}";
        // Entries are separated by commas, each on its own indented line.
        entries += (i ? ",\n    " : "\n    ") + entry;
    }
    // Unloads at the end whether or not the script already sent "exit".
    session.unload();
    trace = "{\"readingMessages\": ";
    appendStrings(trace, reading.port.messages, 0);
    // The trace closes with the whole log as Text2, beside each event's Text2+ additions.
    trace += ", \"lastBar\": " + std::to_string(reading.piece.LastBar) +
             ", \"rightSteps\": " + std::to_string(reading.piece.RightStepCount) +
             ", \"leftSteps\": " + std::to_string(reading.piece.LeftStepCount) + ", \"trace\": [" + entries +
             (entries.empty() ? "]" : "\n  ]") + ", \"Text2\": ";
    appendJsonString(trace, port.pane(Pane::Log));
    trace += "}\n";
    return {};
}

}  // namespace brv
