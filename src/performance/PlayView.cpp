/*
 * Builds the window's snapshot of a play state and turns it into the progress line. viewOf copies
 * the bar numbering, loop, split and each hand's sounding and next-step keys out of a PlayState
 * read under its lock. progressText then reads only that view, never the shared state, and
 * passText names a repeat's pass for it.
 */
#include "PlayView.h"

#include "score/NoteCodes.h"

#include <algorithm>
#include <cctype>

namespace brv {

PlayView viewOf(const PlayState& state, bool twoHands) {
    PlayView view;
    const Piece& piece = *state.piece;
    view.bar = std::max(0, state.ViewBar);
    // A last bar set by navigation or a loaded map wins over the piece's own; both are floored at
    // 0.
    view.lastBar = std::max(0, state.LastBar.value_or(piece.LastBar));
    view.writtenBar = view.bar;
    view.lastWrittenBar = view.lastBar;
    // Without a written-bar table the written numbers equal the played ones and pass stays 1.
    if (!piece.WrittenBars.empty()) {
        view.writtenBar = piece.writtenBar(view.bar);
        view.lastWrittenBar = piece.lastWrittenBar();
        view.pass = piece.passOf(view.bar);
        // The table lives as long as the piece, which the view shares.
        view.writtenBars = std::shared_ptr<const std::vector<int>>(state.piece, &state.piece->WrittenBars);
    }
    view.pickup = view.writtenBar == 0 && piece.hasPickup();
    view.playing = state.inputEnabled;
    view.twoHands = twoHands;
    // SplitNote is a double: it is clamped to the key range before truncating, so 64.7 shows as
    // 64.
    view.splitNote = int(std::clamp(state.SplitNote, 0.0, 127.0));
    if (state.loop) {
        view.loopFirst = state.loop->first;
        view.loopLast = state.loop->last;
    }
    std::vector<std::string> way;
    // Only the beat and bar modes name their way, and the every-press wording appears only
    // alongside them.
    if (state.timed.plays != PressPlays::Step)
        way.push_back("a press plays a " + std::string(pressPlaysName(state.timed.plays)));
    if (state.timed.plays != PressPlays::Step && state.timed.everyBeat)
        way.push_back(state.timed.plays == PressPlays::Bar ? "every bar takes a press" : "every beat takes a press");
    if (state.timed.leftFollows && twoHands) way.push_back("the left hand plays by itself");
    for (const std::string& part : way) view.playingWay += (view.playingWay.empty() ? "" : ", ") + part;
    // The cast to unsigned char keeps toupper defined for any byte.
    if (!view.playingWay.empty())
        view.playingWay[0] = char(std::toupper(static_cast<unsigned char>(view.playingWay[0])));
    for (int hand : {kRightHand, kLeftHand}) {
        HandView& h = view.hands[hand];
        h.sounding = state.handSounding[std::size_t(hand)];
        h.steps = piece.stepCount(hand);
        h.voices = piece.HandNames[std::size_t(hand)];
        // A count past the hand's steps reads as its last step, so ended() holds and no step
        // beyond is looked up.
        h.step = std::clamp(hand == kRightHand ? state.RightPressCount : state.LeftPressCount, 0, h.steps);
        // The next step is the count played plus one: after 3 presses, step 4's press notes are
        // marked, skipping pitches outside the 128-bit set.
        if (h.step < h.steps)
            for (const StepNote& note : piece.step(hand, h.step + 1).press)
                if (note.pitch >= 0 && note.pitch <= 127) h.next.set(std::size_t(note.pitch));
    }
    return view;
}

std::string passText(int pass) {
    switch (pass) {
    case 2: return "second time";
    case 3: return "third time";
    case 4: return "fourth time";
    default: break;
    }
    // 11, 12, 13 and 112 take "th"; 21 gives "21st", 22 "22nd", 5 "5th".
    const int tens = pass % 100, units = pass % 10;
    const char* suffix = tens >= 11 && tens <= 13 ? "th"
                         : units == 1             ? "st"
                         : units == 2             ? "nd"
                         : units == 3             ? "rd"
                                                  : "th";
    return std::to_string(pass) + suffix + " time";
}

std::string progressText(const PlayView& view) {
    if (view.hands[kRightHand].steps + view.hands[kLeftHand].steps == 0) return std::string(kNothingToPlayText);
    std::string text = "Bar " + std::to_string(view.writtenBar) + " of " + std::to_string(view.lastWrittenBar);
    // A pickup met on a repeat reads "Bar 0 of 35 (pickup, second time)".
    if (view.pickup || view.pass > 1)
        text += std::string(" (") + (view.pickup ? "pickup" : "") + (view.pickup && view.pass > 1 ? ", " : "") +
                (view.pass > 1 ? passText(view.pass) : "") + ")";
    auto hand = [&](const char* name, const HandView& h) {
        text += std::string("   ") + name;
        if (view.twoHands && !h.voices.empty()) text += " (" + h.voices + ")";
        text += ": ";
        text += h.ended() ? std::string(kEndOfPieceText)
                          : "step " + std::to_string(h.step) + " of " + std::to_string(h.steps);
    };
    // In one-hand mode only the right hand's count shows, labelled "Steps", without voice names.
    hand(view.twoHands ? "Right hand" : "Steps", view.hands[kRightHand]);
    if (view.twoHands) hand("Left hand", view.hands[kLeftHand]);
    if (!view.playingWay.empty()) text += "   " + view.playingWay;
    return text;
}

}  // namespace brv
