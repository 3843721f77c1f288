#pragma once

#include "score/HandSteps.h"
#include "score/Piece.h"
#include "score/TextHelpers.h"

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace brv {

namespace grid {
// A real position or bar as a whole index; wild values (a duration of 1e300) are held far out of
// any bar rather than overflowing.
inline long clampedLong(double value) {
    constexpr double kLimit = 1e15;
    if (!(value > -kLimit)) return long(-kLimit);
    if (!(value < kLimit)) return long(kLimit);
    return long(value);
}
inline long tickOf(double position) { return clampedLong(roundHalfEven(position)); }
// x mod L with both rounded to whole ticks first.
inline long tickMod(double x, double length) {
    const long l = tickOf(length);
    if (l <= 0) return 0;
    const long r = tickOf(x) % l;
    return r < 0 ? r + l : r;
}
}  // namespace grid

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
// Where each step was struck: [hand][step] = (bar, tick in the bar), index 0 no step.
using StepPlaces = std::array<std::vector<std::pair<long, long>>, 2>;
void gridsToSteps(const std::array<HandGrid, 2>& grids, long lastBar, long lastTick, Piece& piece,
                  ReaderNotices& notices, StepPlaces* places = nullptr);

// What the MusicXML reading knows of one bar's time.
struct BarMetre {
    double length = 0;       // the time signature's length, in ticks
    double content = 0;      // how far its notes reach (a pickup holds less than its signature)
    bool implicit = false;   // <measure implicit="yes">: a pickup or a split bar, as long as its notes
    double overfull = 0;     // how far notes reach past the signature's length (0: they do not)
    bool partOfBar = false;  // at (or after) a repeat sign or a jump: short where it is part of a bar
    int beats = 4, beatType = 4;
};

// Ends on the signature's barline of an overfull bar are moved into it, before what it holds past
// the signature: the bar goes on after them.
void endInsideOverfullBars(std::array<HandGrid, 2>& grids, const std::map<long, BarMetre>& bars);

// A note as the score writes it: its bar, where it starts in the bar, how long it lasts (ties
// joined), its pitch and voice.
struct WrittenNote {
    long bar;
    double position, duration;
    int pitch, voice;
};

// The piece's time from the grids and the steps built from them: bars laid end to end from the
// lowest bar (an implicit bar as long as its content), each step at its bar's start plus its tick,
// each note ending at the first end of its code after its step; tempo marks (tick, crotchets a
// minute) as the score gives them; every written note at its tick.
void keepGridTimes(const std::array<HandGrid, 2>& grids, const StepPlaces& places, const std::map<long, BarMetre>& bars,
                   const std::vector<std::pair<std::pair<long, double>, double>>& tempoMarks,
                   const std::vector<WrittenNote>& written, double ticksPerCrotchet, Piece& piece);

}  // namespace brv
