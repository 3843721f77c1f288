#pragma once

#include "AppContext.h"

namespace brv {

// "Voice balance (map)": asks for "bar, voice(-voice), %" items until an empty answer and adds
// them to the map text of their bar; "bar,0" clears a bar and "0" the whole map.
void EditVoiceBalance(AppContext& context);

}  // namespace brv
