#pragma once

#include "AppContext.h"

namespace brv {

// Options > "Minimum note/value": the note divisor (0 or no number: 64), then a new reading.
void ChangeNoteDivisor(AppContext& context);
// Options > "Time signature": the time units per bar for files without a time signature, then a
// new reading in one-hand mode.
void ChangeTimeUnits(AppContext& context);

}  // namespace brv
