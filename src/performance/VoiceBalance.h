#pragma once

#include "score/Piece.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace brv {

// How much softer each voice 0..100 plays, in percent: 0 full loudness, 100 silent. Entries are
// absolute: a map item sets its voice's value outright.
using VoiceReductionTable = std::array<std::int16_t, kMaxVoice + 1>;
using VoiceMap = std::array<std::string, kMaxBar + 1>;

// Applies one bar's map text (",2-15,3-15"): for every comma, the voice is the number after it and
// the percentage the number after the next "-" (or the same number when no "-" follows), so
// ",5" sets voice 5 to 5 and ",3,5-40" sets voices 3 and 5 to 40. Later items win. Items naming a
// voice outside 0..100 change nothing; percentages beyond a 16-bit number are held at its limits.
void applyBarBalance(VoiceReductionTable& reduction, std::string_view mapText);

// Every entry back to 0, then the map texts of bars 0..bar applied in order (none when the balance
// is disabled): the balance that playing from the beginning would have built by that bar.
void rebuildVoiceReduction(VoiceReductionTable& reduction, const VoiceMap& map, int bar, bool balanceDisabled);

inline void clearVoiceReduction(VoiceReductionTable& reduction) { reduction.fill(0); }

}  // namespace brv
