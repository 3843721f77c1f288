#pragma once

#include "score/Piece.h"

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace brv {

// What one press of a key plays: the next step (each onset asks a press of its own), or all the
// notes of the hand's next beat or bar, the rest of them starting and ending by themselves.
enum class PressPlays { Step, Beat, Bar };

std::string_view pressPlaysName(PressPlays plays);  // "step", "beat", "bar"
std::optional<PressPlays> pressPlaysNamed(std::string_view name);

// A beat or bar that holds at least one onset of a hand: one press plays its steps. Where every
// beat takes a press, a silent one is a unit too, holding no step (firstStep > lastStep).
struct PressUnit {
    double tick;    // where the beat or bar begins: the press stands for that moment
    int firstStep;  // the hand's steps that begin inside it, in order
    int lastStep;
    bool silent() const { return firstStep > lastStep; }
};

// The units each hand's presses play, for one piece and one way of playing. With the left hand
// playing by itself, the right hand's presses lead both hands: its units are its own steps ("a
// step"), beats or bars, and the left hand has none.
struct PressPlan {
    std::shared_ptr<const Piece> piece;
    PressPlays plays = PressPlays::Step;
    bool leftFollows = false;
    bool everyBeat = false;  // silent beats (bars) are units too, each asking a press of its own
    std::array<std::vector<PressUnit>, 2> units;
    // [hand][step]: the step's tick, never falling back from the step before (a step the reading
    // kept no time for stands with the one before it).
    std::array<std::vector<double>, 2> stepTicks;

    // Where the beat or bar holding `tick` begins (a step: the tick itself).
    double lineOf(double tick) const;
    // The index of the first unit of `hand` that holds `step` or comes after it; units.size() when
    // none does.
    std::size_t unitFrom(int hand, int step) const;
    double stepTick(int hand, int step) const;
    // The bar holding `tick`, null before the first bar.
    const PieceTime::Bar* barHolding(double tick) const;
    // The length in ticks of the bar holding `tick` (four crotchets where the reading gave none).
    double barLengthAt(double tick) const;
    // Seconds per tick at `tick` as the piece is written.
    double writtenSecondsPerTick(double tick) const;
};

// The plan for `piece` played as `plays`, the left hand following where `leftFollows`, every beat
// (or bar) asking a press where `everyBeat`; null where every press plays a step as the engine
// always has (and where the piece keeps no time, which only a reading that failed leaves).
std::shared_ptr<const PressPlan> makePressPlan(std::shared_ptr<const Piece> piece, PressPlays plays, bool leftFollows,
                                               bool everyBeat = false);

}  // namespace brv
