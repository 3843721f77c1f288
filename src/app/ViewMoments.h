#pragma once

#include "PieceReading.h"

#include <string>

namespace brv {

// What a face shows at each moment of a piece played a step a press from its start, held: the
// progress line, the piece's name, each hand's keys sounding and next, the roll's note boxes and
// bar lines in an 800 x 400 frame of 4 bars, and the strip's lit or marked keys under it at 800 x
// 100 (in hundredths of a pixel), as JSON
// (`brenvolada-steps --view N`: N presses). The window and the page's core compute their views
// with these same functions, so what both builds print of it must be the same, byte for byte.
std::string viewMomentsJson(const PieceReading& reading, const std::string& file, bool twoHands, int presses);

}  // namespace brv
