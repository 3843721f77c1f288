/*
 * Turns each bar's voice-balance text into a table of percent reductions per voice.
 * applyBarBalance reads one bar's items into the table, and rebuildVoiceReduction clears the table
 * and replays bars 0 to the given bar, so jumping to a bar gives the same balance as playing up to
 * it.
 */
#include "VoiceBalance.h"

#include "score/TextHelpers.h"

#include <algorithm>
#include <limits>

namespace brv {

void applyBarBalance(VoiceReductionTable& reduction, std::string_view mapText) {
    for (std::size_t i = 0; i < mapText.size(); ++i) {
        if (mapText[i] != ',') continue;
        const std::string_view rest = mapText.substr(i + 1);
        // The voice is rounded before the range check, so 100.4 becomes 100 and is kept, while
        // -0.6 becomes -1 and is skipped.
        const double voice = roundHalfEven(leadingNumber(rest));
        const auto hyphen = rest.find('-');
        const std::string_view percentText = hyphen == std::string_view::npos ? rest : rest.substr(hyphen + 1);
        const int percent = roundToInt(leadingNumber(percentText), std::numeric_limits<std::int16_t>::min(),
                                       std::numeric_limits<std::int16_t>::max());
        if (voice < 0 || voice > kMaxVoice) continue;
        reduction[static_cast<std::size_t>(voice)] = static_cast<std::int16_t>(percent);
    }
}

void rebuildVoiceReduction(VoiceReductionTable& reduction, const VoiceMap& map, int bar, bool balanceDisabled) {
    clearVoiceReduction(reduction);
    if (balanceDisabled) return;
    // A bar past kMaxBar stops at the last map entry, and a negative bar applies nothing.
    const int last = std::min(bar, kMaxBar);
    for (int b = 0; b <= last; ++b)
        if (!map[b].empty()) applyBarBalance(reduction, map[b]);
}

}  // namespace brv
