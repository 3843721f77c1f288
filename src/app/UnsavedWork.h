#pragma once

#include "AppContext.h"

namespace brv {

// What the player is about to leave.
enum class Leaving {
    Program,  // Exit, File > Quit, closing the window: the take and the map would go
    Piece,    // opening another piece: the map would go (the take stays until the next Start)
};

// Before what the player made goes (an unsaved take of more than a few notes, a map changed since
// it was last read or saved), asks Save / Discard / Cancel for each. True when the player may go
// on; false when they cancelled, or a save they chose did not happen (everything then stays as it
// was).
[[nodiscard]] bool letGoOfWork(AppContext& context, Leaving leaving);
// The question asked before a map changed since it was last read or saved goes ("" when none
// would go), for a face that asks it its own way before it opens another piece.
std::string changedMapQuestion(AppContext& context, Leaving leaving);

}  // namespace brv
