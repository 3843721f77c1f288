/*
 * Plays a piece headlessly and writes, as JSON, what a face would show after each press.
 * viewMomentsJson builds a SharedPlayState with a KeyPressEngine on a HeadlessPort, then presses
 * note 72, plus 48 in two-hand mode. Between presses moment reads the state through shared.with,
 * turning the view, roll, strip and ruler into fixed-size numbers.
 */
#include "ViewMoments.h"

#include "AppContext.h"
#include "performance/KeyPressEngine.h"
#include "performance/PianoRoll.h"
#include "performance/PlayView.h"
#include "performance/StripLayout.h"

#include <cmath>
#include <filesystem>

namespace brv {

namespace {

// Whole hundredths of a pixel as an integer: the same text in every build.
std::string hundredths(double value) { return std::to_string(std::llround(value * 100)); }

// Bits 60 and 64 give "[60,64]"; a comma goes in only once something follows the opening bracket.
std::string keys(const std::bitset<128>& set) {
    std::string out = "[";
    for (std::size_t n = 0; n < set.size(); ++n)
        if (set.test(n)) out += (out.size() > 1 ? "," : "") + std::to_string(n);
    return out + "]";
}

std::string moment(PlayState& s, const RollSource& roll, const std::string& name, bool twoHands) {
    const PlayView view = viewOf(s, twoHands);
    std::string out = "    {\"progress\": ";
    appendJsonString(out, progressText(view));
    out += ", \"title\": ";
    appendJsonString(out, name);
    for (const int hand : {kRightHand, kLeftHand}) {
        const char* which = hand == kRightHand ? "right" : "left";
        out += std::string(", \"") + which + "Sounding\": " + keys(view.hands[hand].sounding);
        out += std::string(", \"") + which + "Next\": " + keys(view.hands[hand].next);
    }
    const RollMoment at = momentOf(s, twoHands);
    RollFrame frame;
    frame.width = 800;
    frame.height = 400;
    frame.barsShown = 4;
    // The clock is read at the epoch time point, so the roll does not depend on when this runs.
    const Roll r = rollOf(roll, at, nowTick(roll, at, PlayClock::time_point{}), frame);
    out += ", \"rollNotes\": [";
    for (std::size_t i = 0; i < r.notes.size(); ++i) {
        const RollNoteBox& n = r.notes[i];
        out += (i ? ", [" : "[") + hundredths(n.box.x) + "," + hundredths(n.box.y) + "," + hundredths(n.box.w) + "," +
               hundredths(n.box.h) + "," + std::to_string(n.hand) + "," + std::to_string(n.pitch) + "," +
               (n.next ? "1" : "0") + "," + (n.lit ? "1" : "0") + "]";
    }
    out += "], \"rollBars\": [";
    for (std::size_t i = 0; i < r.bars.size(); ++i)
        out += (i ? ", [" : "[") + hundredths(r.bars[i].y) + "," + std::to_string(r.bars[i].bar) + "]";
    // The strip under the roll, its keys lit or marked: only those that are, the rest being plain.
    const StripLayout strip = stripOf(view, r.range, 800, 100, 1);
    out += "], \"stripKeys\": [";
    bool first = true;
    for (const StripKey& k : strip.keys) {
        // Keys neither sounding (sounding below 0) nor marked next are left out of the list.
        if (k.sounding < 0 && !k.nextRight && !k.nextLeft) continue;
        out += (first ? "[" : ", [") + std::to_string(k.note) + "," + hundredths(k.x) + "," + hundredths(k.w) + "," +
               hundredths(k.h) + "," + std::to_string(k.sounding) + "," + (k.nextRight ? "1" : "0") + "," +
               (k.nextLeft ? "1" : "0") + "]";
        first = false;
    }
    // The ruler's bar is found by hit-testing the middle of the current bar's cell, one pixel
    // below the ruler's top. With currentBar 3 that is x = rulerX + 2.5 * perBar.
    out += "], \"stripSplitX\": " + hundredths(strip.splitX) + ", \"rulerBar\": " +
           std::to_string(barAtStrip(strip, strip.rulerX + (strip.currentBar - 0.5) * strip.perBar, strip.rulerY + 1));
    // The ruler's numbers, for digits 7 pixels wide: where each face places them.
    out += ", \"rulerLabels\": [";
    first = true;
    for (const RulerLabel& l : rulerLabelsOf(strip, view, 7, 1)) {
        out += (first ? "[" : ", [") + std::to_string(l.bar) + "," + hundredths(l.left) + "," +
               std::to_string(l.shown) + "]";
        first = false;
    }
    return out + "]}";
}

}  // namespace

std::string viewMomentsJson(const PieceReading& reading, const std::string& file, bool twoHands, int presses) {
    OpenPiece open;
    open.IsMusicXmlSource = reading.source == "musicxml";
    open.IsMidiSource = !open.IsMusicXmlSource;
    (open.IsMusicXmlSource ? open.scoreName : open.fileName) = std::filesystem::path(file).filename().string();
    const std::string name = pieceName(open, reading.piece.Title);

    SharedPlayState shared;
    HeadlessPort port;
    KeyPressEngine engine(shared, port);
    auto piece = std::make_shared<const Piece>(reading.piece);
    const RollSource roll = makeRollSource(piece);
    shared.with([&](PlayState& s) {
        s.piece = piece;
        s.BarCounter = 1;
        s.output = nullptr;  // the engine keeps what sounds without sending it anywhere
        s.inputEnabled = true;
        if (twoHands) s.SplitNote = 60;
    });
    // In two-hand mode a key below the split plays the left hand: both hands are pressed together.
    std::string out = "{\n  \"moments\": [\n";
    // presses + 1 moments: press 0 records the start before any key goes down.
    for (int press = 0; press <= presses; ++press) {
        if (press > 0) {
            engine.onMidiInput(packShortMessage(0x90, 72, 100));
            if (twoHands) engine.onMidiInput(packShortMessage(0x90, 48, 100));
        }
        out += shared.with([&](PlayState& s) { return moment(s, roll, name, twoHands); });
        // A comma goes between entries but not after the last one, which keeps the JSON valid.
        out += press < presses ? ",\n" : "\n";
        // Each key is released after its moment, so the next press is a fresh strike. On press 0
        // these release keys that were never pressed.
        engine.onMidiInput(packShortMessage(0x80, 72, 0));
        if (twoHands) engine.onMidiInput(packShortMessage(0x80, 48, 0));
    }
    return out + "  ]\n}\n";
}

}  // namespace brv
