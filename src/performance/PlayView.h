#pragma once

#include "PlayState.h"

#include <bitset>
#include <memory>
#include <vector>
#include <string>

namespace brv {

// What a player sees of one hand: the keys sounding now, the keys of its next step, and where it is.
struct HandView {
    std::bitset<128> sounding;
    std::bitset<128> next;
    int step = 0;        // the steps played so far
    int steps = 0;       // the hand's steps in the piece
    std::string voices;  // the names of its voices, "" where they have none
    bool ended() const { return steps > 0 && step >= steps; }
};

// What the window shows of a performance: both hands, the bar, and the split in two-hand mode.
struct PlayView {
    HandView hands[2];  // kRightHand, kLeftHand
    int bar = 0;        // the played bar the bar pane shows
    int lastBar = 0;    // the played bars
    // As a player numbers them: the written bar of `bar`, the last written bar, and which pass over
    // the written bar this is (2 on a repeat). The same as the played ones where nothing repeats.
    int writtenBar = 0, lastWrittenBar = 0, pass = 1;
    bool pickup = false;                                  // the bar is the piece's pickup (bar 0, before bar 1)
    std::shared_ptr<const std::vector<int>> writtenBars;  // [played bar] -> written bar; null: the same
    bool playing = false;
    bool twoHands = false;
    int splitNote = 0;
    int loopFirst = -1, loopLast = -1;  // the looped bars, -1 without a loop
    std::string playingWay;             // the way of playing when it is not a step a press
};

// The view of a play state: a plain function, so what the window draws is tested as data.
PlayView viewOf(const PlayState& state, bool twoHands);

// "second time", "third time", "4th time": how the progress line names a pass.
std::string passText(int pass);

// "Bar 12 of 35" (a written bar, with "(second time)" on a repeat, "(pickup)" for a pickup's bar 0), then each hand's
// "step 130 of 545" (the left hand only in two-hand mode, each hand then with the names of its voices: "Right hand
// (Soprano, Alto): step 12 of 300"), or at the end of a hand's steps what to do then, and the way of playing when it is
// not a step a press
// ("A press plays a beat, the left hand plays by itself"); with no steps at all (no piece, or one
// being read), what to do first.
std::string progressText(const PlayView& view);

inline constexpr std::string_view kEndOfPieceText = "End of the piece: press Stop, or go to a bar";
inline constexpr std::string_view kNothingToPlayText = "Nothing to play yet: open a piece from the File menu";

}  // namespace brv
