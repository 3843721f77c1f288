#pragma once

#include "MapFile.h"
#include "score/Piece.h"

#include <string>

namespace brv {

// The voices listing: for each voice, the notes it sounds in the right-hand sequence, step by step,
// with the bar in front of its first note in each bar. It walks the steps with a counter of its
// own: listing never moves the playing position.
std::string showVoicesText(const Piece& piece);

// VoiceMap > "Show Map" and "Show Voices": the listings into the log pane.
void showMap(AppContext& context);
void showVoices(AppContext& context);

}  // namespace brv
