#pragma once

#include "score/HandSteps.h"
#include "score/Piece.h"

#include <array>
#include <map>
#include <string>

namespace brv {

// The code MusicXML reading gives a rest: it holds a place in a step, and is never sounded.
inline constexpr std::string_view kRestCode = "Gn0";

// What starts and ends at one tick of one bar of a hand: note codes struck, note codes ending, and
// the voice codes of those struck.
struct Cell {
    std::string on, off, voice;
};
using BarCells = std::map<long, Cell>;      // tick -> cell, only ticks that hold something
using HandGrid = std::map<long, BarCells>;  // bar -> its cells

// The second half of reading MusicXML: from the grids of both hands (right, left) to the piece's
// steps. One step per tick that strikes a real note, bar by bar up to `lastBar` (bars beyond the
// bar table only where they hold something) and tick by tick up to `lastTick`; each note's end is
// filed with the step sounding when it comes; each step is put in pitch order (notes no key sounds
// left out, said once through `notices`); a note still held when a later bar starts is released
// with that bar's first step unless a release of its own comes first. Sets the step texts and
// counts, BarStart and BarCounter of `piece`.
void GridsToSteps(const std::array<HandGrid, 2>& grids, long lastBar, long lastTick, Piece& piece,
                  ReaderNotices& notices);

}  // namespace brv
