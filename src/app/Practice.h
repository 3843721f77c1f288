#pragma once

#include "AppContext.h"

#include <string_view>

namespace brv {

inline constexpr std::string_view kLoopBarsCaption = "Loop bars ...";
inline constexpr std::string_view kLoopBarsPrompt =
    "Loop bars: first bar - last bar (for example 5-8)\r\nEnter nothing to stop looping";

// Options > "Loop bars ...": asks for the bars to practise over and over, or nothing to stop. Bars
// outside the piece are refused with a message and change nothing. The loop lasts until it is
// stopped or another piece is read; it is not saved in the map file, whose lines the program's
// earlier versions read as they are.
void LoopBars(AppContext& context);

}  // namespace brv
