/*
 * Serves piece readings and file conversions from a cache keyed by everything they read from, so
 * an opening can take a result made earlier instead of redoing the work. On a miss while
 * recording, readThrough runs the reading through a RecordingPort and stores the result, unless
 * the reading changed play state. On a hit it decodes the stored bytes, replays the recorded port
 * calls in order, restores settings and carry, and drops the entry. ByteWriter and ByteReader
 * encode every record, so each write function and its read function must keep the same field
 * order. The start and the whole cache can also be turned into bytes and back, to move them
 * between sessions.
 */
#include "ReadAhead.h"

#include "score/FileLines.h"
#include "score/PieceBytes.h"

#include <vector>

namespace brv {

namespace {

// outcomeFromBytes accepts only kinds from Message to Notice, so any new kind must fall inside
// that range.
enum class Said { Message, Log, Label, Pane, Status, Notice };

// `which` holds the Label, Pane or StatusPart value as an int, and 0 for the other kinds; sayAgain
// casts it back.
struct SaidCall {
    Said what;
    int which = 0;
    std::string text;
    std::string key;  // a notice's
};

// Passes everything on, and keeps what a reading says in order. A reading that also tells the face
// something no replay could say again is marked, and kept for no one.
class RecordingPort : public UserPort {
public:
    explicit RecordingPort(UserPort& to) : m_to(to) {}
    // The comma operator records the call first, then forwards it unchanged.
    void showMessage(std::string_view text) override { keep(Said::Message, 0, text), m_to.showMessage(text); }
    void insertLog(std::string_view text) override { keep(Said::Log, 0, text), m_to.insertLog(text); }
    void setLabel(Label which, std::string_view text) override {
        keep(Said::Label, int(which), text), m_to.setLabel(which, text);
    }
    void setPane(Pane which, std::string_view text) override {
        keep(Said::Pane, int(which), text), m_to.setPane(which, text);
    }
    void setStatus(StatusPart which, std::string_view text) override {
        keep(Said::Status, int(which), text), m_to.setStatus(which, text);
    }
    void showNotice(std::string_view key, std::string_view text) override {
        keep(Said::Notice, 0, text, key), m_to.showNotice(key, text);
    }
    // These three calls are not recorded; they only mark the reading so that readThrough does not
    // keep it.
    void playStateChanged() override { replayable = false, m_to.playStateChanged(); }
    void playingChanged(bool on) override { replayable = false, m_to.playingChanged(on); }
    void controlsChanged(const ControlState& state) override { replayable = false, m_to.controlsChanged(state); }

    std::vector<SaidCall> said;
    bool replayable = true;

private:
    void keep(Said what, int which, std::string_view text, std::string_view key = {}) {
        said.push_back({what, which, std::string(text), std::string(key)});
    }
    UserPort& m_to;
};

void sayAgain(UserPort& port, const SaidCall& call) {
    switch (call.what) {
    case Said::Message: port.showMessage(call.text); break;
    case Said::Log: port.insertLog(call.text); break;
    case Said::Label: port.setLabel(Label(call.which), call.text); break;
    case Said::Pane: port.setPane(Pane(call.which), call.text); break;
    case Said::Status: port.setStatus(StatusPart(call.which), call.text); break;
    case Said::Notice: port.showNotice(call.key, call.text); break;
    }
}

// JoinedBar goes out as one character per bar, with any nonzero bar as '1'; for example, bars {0,
// 3, 0} give "010".
void writeSettings(ByteWriter& out, const PieceSettings& s) {
    out.text(s.RightHandVoices);
    out.text(s.LeftHandVoices);
    std::string joined;
    for (const std::int16_t bar : s.JoinedBar) joined += char('0' + (bar != 0));
    out.text(joined);
    out.text(s.TimeUnitsPerBar);
    out.number(s.NoteDivisor);
    out.number(s.PlayAllNotes ? 1 : 0);
    out.text(s.SplitNoteText);
}

// Fields are read straight into `s`, so on false `s` may be partly overwritten. The joined string
// must be as long as s.JoinedBar already is.
bool readSettings(ByteReader& in, PieceSettings& s) {
    std::string joined;
    int all = 0;
    if (!in.text(s.RightHandVoices) || !in.text(s.LeftHandVoices) || !in.text(joined) ||
        joined.size() != s.JoinedBar.size() || !in.text(s.TimeUnitsPerBar) || !in.number(s.NoteDivisor) ||
        !in.number(all) || !in.text(s.SplitNoteText))
        return false;
    for (std::size_t bar = 0; bar < joined.size(); ++bar) s.JoinedBar[bar] = joined[bar] == '1' ? 1 : 0;
    s.PlayAllNotes = all != 0;
    return true;
}

void writeCarry(ByteWriter& out, const MusicXmlCarry& carry) {
    out.real(carry.Divisions);
    out.real(carry.DivisionScale);
    out.real(carry.CurrentVoice);
    out.number(carry.PrevTieStart ? 1 : 0);
}

bool readCarry(ByteReader& in, MusicXmlCarry& carry) {
    int tie = 0;
    if (!in.real(carry.Divisions) || !in.real(carry.DivisionScale) || !in.real(carry.CurrentVoice) || !in.number(tie))
        return false;
    carry.PrevTieStart = tie != 0;
    return true;
}

// The piece goes in as one nested text, followed by the settings, the carry, the number of calls
// and each call's four fields.
std::string outcomeBytes(const Piece& piece, const PieceSettings& settings, const MusicXmlCarry& carry,
                         const std::vector<SaidCall>& said) {
    ByteWriter out;
    out.text(pieceBytes(piece));
    writeSettings(out, settings);
    writeCarry(out, carry);
    out.number(std::int64_t(said.size()));
    for (const SaidCall& call : said) {
        out.number(int(call.what));
        out.number(call.which);
        out.text(call.text);
        out.text(call.key);
    }
    return std::move(out.bytes);
}

struct Outcome {
    Piece piece;
    PieceSettings settings;
    MusicXmlCarry carry;
    std::vector<SaidCall> said;
};

bool outcomeFromBytes(std::string_view bytes, Outcome& outcome) {
    ByteReader in(bytes);
    std::string piece;
    std::size_t calls = 0;
    if (!in.text(piece) || !pieceFromBytes(piece, outcome.piece) || !readSettings(in, outcome.settings) ||
        !readCarry(in, outcome.carry) || !in.count(calls, 32))
        return false;
    // Each slot is filled in turn; a kind outside the Said range, or any short read, rejects the
    // whole outcome.
    outcome.said.assign(calls, {});
    for (SaidCall& call : outcome.said) {
        int what = 0;
        if (!in.number(what) || what < int(Said::Message) || what > int(Said::Notice) || !in.number(call.which) ||
            !in.text(call.text) || !in.text(call.key))
            return false;
        call.what = Said(what);
    }
    // Bytes left over after the last call also reject the outcome.
    return in.done();
}

}  // namespace

// The key is these fields written one after another; the text itself is stood for by only its size
// and hash.
std::string readingInputs(std::string_view kind, std::string_view request, const PieceSettings& settings,
                          const MusicXmlCarry& carry, std::string_view text) {
    ByteWriter out;
    out.text(kind);
    out.text(request);
    writeSettings(out, settings);
    writeCarry(out, carry);
    // The size and a hash stand for the text: both readings see the same bytes, in the same build.
    out.number(std::int64_t(text.size()));
    out.number(std::int64_t(std::hash<std::string_view>{}(text)));
    return std::move(out.bytes);
}

std::shared_ptr<const Piece> readThrough(ReadingsAhead& ahead, const std::function<std::string()>& inputsOf,
                                         UserPort& port, PieceSettings& settings, MusicXmlCarry& carry,
                                         const Reading& read) {
    // Fast path: when not recording and with nothing kept, inputsOf is never called and the
    // reading runs directly.
    if (!ahead.recording && ahead.done.empty()) return std::make_shared<const Piece>(read(port, settings, carry));
    const std::string inputs = inputsOf();
    if (const auto found = ahead.done.find(inputs); found != ahead.done.end()) {
        Outcome outcome;
        const bool whole = outcomeFromBytes(found->second, outcome);
        // The entry is erased before it is checked, so an entry that fails to decode is dropped
        // and the piece is read again.
        ahead.done.erase(found);  // taken once: a second reading of the same is read again
        if (whole) {
            for (const SaidCall& call : outcome.said) sayAgain(port, call);
            // Settings and carry become what the kept reading left, just as `read` would have
            // changed them.
            settings = std::move(outcome.settings);
            carry = outcome.carry;
            ++ahead.taken;
            return std::make_shared<const Piece>(std::move(outcome.piece));
        }
    }
    // On a miss while not recording, the piece is read and nothing is kept.
    if (!ahead.recording) return std::make_shared<const Piece>(read(port, settings, carry));
    RecordingPort recording(port);
    auto piece = std::make_shared<const Piece>(read(recording, settings, carry));
    // A reading that called playStateChanged, playingChanged or controlsChanged is not kept.
    if (recording.replayable) ahead.done[inputs] = outcomeBytes(*piece, settings, carry, recording.said);
    return piece;
}

std::optional<std::string> makeThrough(ReadingsAhead& ahead, std::string_view kind, const std::string& request,
                                       const std::string& file,
                                       const std::function<std::optional<std::string>()>& make) {
    if (!ahead.recording && ahead.done.empty()) return make();
    const std::optional<std::string> bytes = readWholeFile(file);
    // A file that cannot be read gives no key, so `make` runs without the cache.
    if (!bytes) return make();
    // Empty settings and carry make this key depend only on the kind, the request and the file's
    // bytes.
    const std::string inputs = readingInputs(kind, request, {}, {}, *bytes);
    if (const auto found = ahead.done.find(inputs); found != ahead.done.end()) {
        std::string made = std::move(found->second);
        ahead.done.erase(found);
        return made;
    }
    std::optional<std::string> made = make();
    // A failed make (nullopt) is never stored, so a later call tries again.
    if (ahead.recording && made) ahead.done[inputs] = *made;
    return made;
}

std::string readingStartBytes(const ReadingStart& start) {
    ByteWriter out;
    writeSettings(out, start.settings);
    writeCarry(out, start.carry);
    out.number(start.oneHand ? 1 : 0);
    out.text(start.playing);
    return std::move(out.bytes);
}

bool readingStartFromBytes(std::string_view bytes, ReadingStart& start) {
    ByteReader in(bytes);
    // Fields are read into a local value, so `start` changes only when all the bytes decode.
    ReadingStart read;
    int oneHand = 0;
    if (!readSettings(in, read.settings) || !readCarry(in, read.carry) || !in.number(oneHand) ||
        !in.text(read.playing) || !in.done())
        return false;
    read.oneHand = oneHand != 0;
    start = std::move(read);
    return true;
}

std::string readingsBytes(const ReadingsAhead& ahead) {
    ByteWriter out;
    // The entries are written in the map's key order.
    out.number(std::int64_t(ahead.done.size()));
    for (const auto& [inputs, outcome] : ahead.done) {
        out.text(inputs);
        out.text(outcome);
    }
    return std::move(out.bytes);
}

bool readingsFromBytes(std::string_view bytes, ReadingsAhead& ahead) {
    ByteReader in(bytes);
    std::size_t n = 0;
    if (!in.count(n, 16)) return false;
    // The cache is replaced only when every entry and the end of the bytes check out; `recording`
    // and `taken` are left as they were.
    std::map<std::string, std::string> done;
    for (std::size_t i = 0; i < n; ++i) {
        std::string inputs, outcome;
        if (!in.text(inputs) || !in.text(outcome)) return false;
        done[std::move(inputs)] = std::move(outcome);
    }
    if (!in.done()) return false;
    ahead.done = std::move(done);
    return true;
}

}  // namespace brv
