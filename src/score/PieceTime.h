#pragma once

#include <array>
#include <vector>

namespace brv {

// When things happen in a piece, in its own ticks: kept by a reading beside the steps, which never
// depend on it. Ways of playing that let the music run by itself between presses, and views of the
// music's shape, read it.
struct PieceTime {
    struct Tempo {
        double tick;
        double microsPerCrotchet;
    };
    struct Bar {
        double tick;        // where the bar begins
        double length;      // its length in ticks (0: the reading gave it none)
        int beats;          // the beats a player counts: 6/8 has two, 3/4 three
        double beatLength;  // ticks per beat (a dotted crotchet in 6/8)
    };

    double ticksPerCrotchet = 0;  // 0: the reading kept no time
    std::vector<Tempo> tempo;     // rising ticks, the first at tick 0
    bool tempoWritten = false;    // the piece names a tempo (else the first is the 120 a file defaults to)
    // bars[b] for bar b = 1..LastBar. bars[0] is bar 0 where a score numbers one so (mostly a pickup),
    // else it has length 0 and is no bar. A pickup is a bar of the metre after it counted from its
    // end (PickupBar): it begins before tick 0.
    std::vector<Bar> bars;
    // [hand][step]: the tick where the step begins (after the reading's own moves: notes merged
    // into one step stand at the step's tick); index 0 is no step.
    std::array<std::vector<double>, 2> stepTick;
    // [hand][step][i]: the tick where the i-th note of the step's press text ends.
    std::array<std::vector<std::vector<double>>, 2> noteEnds;

    // Every note of every voice as written (whichever hand plays it, or none), in rising ticks: what a
    // voice sounds like alone, and its range.
    struct Note {
        double tick;
        double end;
        int pitch;
        int voice;
    };
    std::vector<Note> notes;

    bool known() const { return ticksPerCrotchet > 0; }
    // The bar holding `tick`: the last one beginning at or before it; -1 before the first bar.
    int barAt(double tick) const;
    // Seconds from tick 0 to `tick` through the tempo map.
    double seconds(double tick) const;
};

// The first bar of `time.bars`: 0 where the score has a bar 0, else 1.
inline int firstBar(const PieceTime& time) { return !time.bars.empty() && time.bars[0].length > 0 ? 0 : 1; }

// A pickup (anacrusis) ending at `end` as a bar like `full`, counted from its end: a crotchet before
// 2/4 is the second beat of a bar that began a crotchet before the piece.
PieceTime::Bar pickupBar(double end, const PieceTime::Bar& full);

// A bar of `numerator`/`denominator` as a player counts it: compound metres (6/8, 9/8, 12/16) beat in
// dotted notes, every other metre in its denominator's note.
PieceTime::Bar barOfMetre(double tick, int numerator, int denominator, double ticksPerCrotchet);

}  // namespace brv
