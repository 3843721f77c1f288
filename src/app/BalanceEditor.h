#pragma once

#include "AppContext.h"
#include "score/Outcome.h"

#include <string_view>

namespace brv {

// "Voice balance (map)": asks for "bar, voice(-voice), %" items until an empty answer and adds
// them to the map text of their bar; "bar,0" clears a bar and "0" the whole map.
void editVoiceBalance(AppContext& context);
// One answer of that prompt applied: "bar,voice(-voice),%" softens those voices in that bar,
// "bar,0" clears the bar, and an answer whose leading number is 0 (or that has none) clears the
// whole map; other text with no comma does nothing. A bar or voice that is not there, or a range
// backwards, is refused and changes nothing.
Outcome applyBalanceItem(AppContext& context, std::string_view answer);

}  // namespace brv
