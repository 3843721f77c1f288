// The piano roll and the chooser's "Listen" for the page: the same picture the desktop window draws
// (RollOf) and the same preview it plays, handed over as plain numbers; the page paints and times them.
#include "Player.h"

#include "performance/PianoRoll.h"
#include "performance/VoicePreview.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace brv {

namespace {

// A copy the page keeps: the view into the core's memory would not outlive the next call.
emscripten::val numbersOf(const std::vector<double>& numbers) {
    return emscripten::val::global("Float64Array").new_(emscripten::typed_memory_view(numbers.size(), numbers.data()));
}

// [first, second], or null.
emscripten::val pairOrNull(const std::optional<std::pair<double, double>>& pair) {
    if (!pair) return emscripten::val::null();
    emscripten::val out = emscripten::val::array();
    out.call<void>("push", pair->first, pair->second);
    return out;
}

constexpr std::size_t kRollNoteFields = 9;
constexpr std::size_t kRollBarFields = 4;

}  // namespace

emscripten::val Player::roll(double width, double height, int barsShown) {
    const bool twoHands = m_session->choices().twoHands;
    std::shared_ptr<const Piece> piece;
    RollMoment moment;
    m_session->playState().with([&](PlayState& s) {
        piece = s.piece;
        moment = momentOf(s, twoHands);
    });
    if (!m_roll || m_roll->piece != piece) m_roll = std::make_unique<RollSource>(makeRollSource(piece));
    const PlayClock::time_point now = PlayClock::now();
    RollFrame frame;
    frame.width = std::max(0.0, width);
    frame.height = std::max(0.0, height);
    // A dense piece opens closer, so its short notes are not mere dashes, as on the desktop.
    frame.barsShown = zoomFor(*m_roll, frame.height - 2 * kRollInset, std::clamp(barsShown, 1, 16));
    Roll r = rollOf(*m_roll, moment, nowTick(*m_roll, moment, now), frame);
    m_range = r.range;
    if (r.hint == kRollHint)
        r.hint = "Open a piece (\"Open a piece ...\") or play the demo: its notes come down here towards the keys, "
                 "one colour per hand";

    using emscripten::val;
    val out = val::object();
    out.set("lowest", r.range.lowest);
    out.set("highest", r.range.highest);
    out.set("nowY", r.nowY);
    out.set("splitX", r.splitX);
    out.set("moving", clockRuns(moment, now));
    out.set("hint", r.hint);
    // Flat rows of numbers, copied in one go each: every note x, y, width, height, hand, pitch,
    // then 1 for soft, next and lit; every bar line y, the played bar, its written number, 1 when
    // looped; every beat line its y.
    std::vector<double> notes;
    notes.reserve(r.notes.size() * kRollNoteFields);
    for (const RollNoteBox& n : r.notes)
        notes.insert(notes.end(), {n.box.x, n.box.y, n.box.w, n.box.h, double(n.hand), double(n.pitch),
                                   n.soft ? 1.0 : 0.0, n.next ? 1.0 : 0.0, n.lit ? 1.0 : 0.0});
    std::vector<double> bars;
    bars.reserve(r.bars.size() * kRollBarFields);
    for (const RollBarLine& b : r.bars)
        bars.insert(bars.end(), {b.y, double(b.bar), double(b.written), b.looped ? 1.0 : 0.0});
    out.set("notes", numbersOf(notes));
    out.set("bars", numbersOf(bars));
    out.set("beats", numbersOf(r.beats));
    // The guide line at the left edge of every C, at the strip's places for the keys.
    std::vector<double> octaves;
    for (int note = (r.range.lowest + 11) / 12 * 12; note <= r.range.highest; note += 12)
        octaves.push_back(keySpanOf(note, r.range, kRollInset, frame.width - 2 * kRollInset).left);
    out.set("octaves", numbersOf(octaves));
    out.set("loop", pairOrNull(r.loopShade));
    return out;
}

namespace {
StripLayout stripOf(Session& session, KeyboardRange range, double width, double height) {
    const bool twoHands = session.choices().twoHands;
    const PlayView view = session.playState().with([&](PlayState& s) { return viewOf(s, twoHands); });
    return stripOf(view, range, std::max(0.0, width), std::max(0.0, height), 1);
}
constexpr std::size_t kStripKeyFields = 9;
}  // namespace

emscripten::val Player::strip(double width, double height, double digitWidth) {
    using emscripten::val;
    const bool twoHands = m_session->choices().twoHands;
    const PlayView view = m_session->playState().with([&](PlayState& st) { return viewOf(st, twoHands); });
    const StripLayout s = stripOf(view, m_range, std::max(0.0, width), std::max(0.0, height), 1);
    val out = val::object();
    // Each key: x, y, width, height, note, 1 when black, the hand sounding it (-1 none), then 1 for a
    // dot of the right hand's and of the left hand's next step.
    std::vector<double> keys;
    keys.reserve(s.keys.size() * kStripKeyFields);
    for (const StripKey& k : s.keys)
        keys.insert(keys.end(), {k.x, k.y, k.w, k.h, double(k.note), k.black ? 1.0 : 0.0, double(k.sounding),
                                 k.nextRight ? 1.0 : 0.0, k.nextLeft ? 1.0 : 0.0});
    out.set("keys", numbersOf(keys));
    out.set("keysTop", s.keysTop);
    out.set("keysBottom", s.keysBottom);
    out.set("splitX", s.splitX);
    out.set("rulerX", s.rulerX);
    out.set("rulerY", s.rulerY);
    out.set("rulerW", s.rulerW);
    out.set("rulerH", s.rulerH);
    out.set("perBar", s.perBar);
    out.set("lastBar", s.lastBar);
    out.set("currentBar", s.currentBar);
    out.set("loop", pairOrNull(s.loop));
    out.set("jumps", numbersOf(s.jumps));
    // The bars' numbers as the window places them: bar, the number's left x, the number shown.
    std::vector<double> labels;
    for (const RulerLabel& l : rulerLabelsOf(s, view, digitWidth, 1))
        labels.insert(labels.end(), {double(l.bar), l.left, double(l.shown)});
    out.set("labels", numbersOf(labels));
    return out;
}

int Player::barAtStrip(double width, double height, double x, double y) {
    return brv::barAtStrip(stripOf(*m_session, m_range, width, height), x, y);
}

emscripten::val Player::listen(int first, int last) {
    std::vector<PreviewMessage> messages =
        m_session->playState().with([&](PlayState& s) { return voicePreview(*s.piece, first, last); });
    if (messages.empty()) {
        m_port.showMessage(first == last ? "Voice " + std::to_string(first) + " has no notes to listen to."
                                         : "Voices " + std::to_string(first) + " to " + std::to_string(last) +
                                               " have no notes to listen to.");
    }
    // [milliseconds from the first, status, key, velocity] each.
    emscripten::val out = emscripten::val::array();
    for (const PreviewMessage& m : messages) {
        emscripten::val one = emscripten::val::array();
        one.call<void>("push", m.seconds * 1000, int(statusOf(m.message)), int(data1Of(m.message)),
                       int(data2Of(m.message)));
        out.call<void>("push", one);
    }
    return out;
}

}  // namespace brv
