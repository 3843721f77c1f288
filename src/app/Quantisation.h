#pragma once

#include "AppContext.h"

#include <string>

namespace brv {

// Options > "Minimum note/value": asks for the note divisor, then SetNoteDivisor.
void changeNoteDivisor(AppContext& context);
// The note divisor (0: 64), kept for the piece and the map; then a new reading of the open piece
// (with none open, a message says to open one).
void setNoteDivisor(AppContext& context, int divisor);
// Options > "Time signature": asks for the time units per bar, then SetTimeUnits.
void changeTimeUnits(AppContext& context);
// The time units per bar for files without a time signature, as typed (its leading number counts),
// then a new reading in one-hand mode.
void setTimeUnits(AppContext& context, const std::string& units);

}  // namespace brv
