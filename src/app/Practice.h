#pragma once

#include "AppContext.h"
#include "score/Outcome.h"

#include <string>
#include <string_view>

namespace brv {

inline constexpr std::string_view kLoopBarsCaption = "Loop bars ...";
inline constexpr std::string_view kLoopBarsPrompt =
    "Loop bars: first bar - last bar (for example 5-8)\r\nEnter nothing to stop looping";

// The bars a player names in the loop prompt's answer: "5-8", or "5" for one bar. `first` and
// `last` of an answer with no number are 0.
struct BarRange {
    int first = 0;
    int last = 0;
};
BarRange parseBarRange(std::string_view answer);

// Loops written bars `first` to `last`: they are played over and over until the loop is cleared or
// another piece is read. Bars outside the piece, or the first after the last, are refused; the
// message names them as `asked` (the answer the player typed; by default "first-last"). The loop
// is not saved in the map file, whose lines the program's earlier versions read as they are. A
// player already past the loop's bars is taken to its start.
Outcome loopBars(AppContext& context, int first, int last, std::string_view asked = {});
void clearLoop(AppContext& context);
// The played bars a loop of written bars `first` to `last` runs over, in a piece played with its
// repeats: the bars asked for once each, in the order they are played.
PlayState::Loop playedLoop(const Piece& piece, int first, int last);
// Options > "Loop bars ...": asks for the bars, or nothing to stop looping; a refusal is shown.
void askLoopBars(AppContext& context);
// "Go to bar ..": the bar is asked for until one is there (an answer that is no number, or a bar
// past the last, is said and asked again); then playing stops and both hands stand at its first
// pass. A cancelled prompt changes nothing: playing goes on where it was.
void askGoToBar(AppContext& context);
// What the bar prompt says of an answer that names no bar.
std::string noBarNumberMessage(std::string_view answer, int lastBar);

}  // namespace brv
