// The piano roll and the chooser's "Listen" for the page: the same picture the desktop window draws
// (RollOf) and the same preview it plays, handed over as plain numbers; the page paints and times them.
#include "Player.h"

#include "app/PieceReading.h"
#include "performance/PianoRoll.h"
#include "performance/VoicePreview.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace brv {

namespace {

// Whole hundredths of a pixel: enough for a canvas, and the JSON stays short.
void appendNumber(std::string& out, double value) {
    const long long hundredths = std::llround(value * 100);
    if (hundredths % 100 == 0) {
        out += std::to_string(hundredths / 100);
        return;
    }
    out += std::to_string(double(hundredths) / 100);
    while (out.back() == '0') out.pop_back();
}

}  // namespace

std::string Player::roll(double width, double height, int barsShown) {
    const bool twoHands = m_session->choices().twoHands;
    std::shared_ptr<const Piece> piece;
    RollMoment moment;
    m_session->playState().with([&](PlayState& s) {
        piece = s.piece;
        moment = MomentOf(s, twoHands);
    });
    if (!m_roll || m_roll->piece != piece) m_roll = std::make_unique<RollSource>(MakeRollSource(piece));
    const PlayClock::time_point now = PlayClock::now();
    RollFrame frame;
    frame.width = std::max(0.0, width);
    frame.height = std::max(0.0, height);
    // A dense piece opens closer, so its short notes are not mere dashes, as on the desktop.
    frame.barsShown = ZoomFor(*m_roll, frame.height - 2 * kRollInset, std::clamp(barsShown, 1, 16));
    Roll r = RollOf(*m_roll, moment, NowTick(*m_roll, moment, now), frame);
    if (r.hint == kRollHint)
        r.hint = "Open a piece (\"Open a piece ...\") or play the demo: its notes come down here towards the keys, "
                 "one colour per hand";

    std::string out = "{\"lowest\": " + std::to_string(r.range.lowest) +
                      ", \"highest\": " + std::to_string(r.range.highest) + ", \"nowY\": ";
    appendNumber(out, r.nowY);
    out += ", \"splitX\": ";
    appendNumber(out, r.splitX);
    out += std::string(", \"moving\": ") + (ClockRuns(moment, now) ? "true" : "false") + ", \"hint\": ";
    AppendJsonString(out, r.hint);
    // Each note: x, y, width, height, hand, pitch, then 1 for soft, next and lit.
    out += ", \"notes\": [";
    for (std::size_t i = 0; i < r.notes.size(); ++i) {
        const RollNoteBox& n = r.notes[i];
        out += i ? ",[" : "[";
        for (double v : {n.box.x, n.box.y, n.box.w, n.box.h}) {
            appendNumber(out, v);
            out += ',';
        }
        out += std::to_string(n.hand) + ',' + std::to_string(n.pitch) + ',' + (n.soft ? '1' : '0') + ',' +
               (n.next ? '1' : '0') + ',' + (n.lit ? '1' : '0') + ']';
    }
    // Each bar line: y, the played bar, its written number, 1 when looped.
    out += "], \"bars\": [";
    for (std::size_t i = 0; i < r.bars.size(); ++i) {
        const RollBarLine& b = r.bars[i];
        out += i ? ",[" : "[";
        appendNumber(out, b.y);
        out += ',' + std::to_string(b.bar) + ',' + std::to_string(b.written) + ',' + (b.looped ? '1' : '0') + ']';
    }
    out += "], \"beats\": [";
    for (std::size_t i = 0; i < r.beats.size(); ++i) {
        if (i) out += ',';
        appendNumber(out, r.beats[i]);
    }
    out += "], \"loop\": ";
    if (r.loopShade) {
        out += '[';
        appendNumber(out, r.loopShade->first);
        out += ',';
        appendNumber(out, r.loopShade->second);
        out += ']';
    } else {
        out += "null";
    }
    out += '}';
    return out;
}

std::string Player::listen(int first, int last) {
    std::vector<PreviewMessage> messages =
        m_session->playState().with([&](PlayState& s) { return VoicePreview(*s.piece, first, last); });
    if (messages.empty()) {
        m_port.showMessage(first == last ? "Voice " + std::to_string(first) + " has no notes to listen to."
                                         : "Voices " + std::to_string(first) + " to " + std::to_string(last) +
                                               " have no notes to listen to.");
    }
    std::string out = "[";
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const PreviewMessage& m = messages[i];
        out += i ? ",[" : "[";
        appendNumber(out, m.seconds * 1000);
        out += ',' + std::to_string(StatusOf(m.message)) + ',' + std::to_string(Data1Of(m.message)) + ',' +
               std::to_string(Data2Of(m.message)) + ']';
    }
    return out + ']';
}

}  // namespace brv
