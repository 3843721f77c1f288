/*
 * Turns a piece's ticks into seconds and bars, and builds the bars of a metre and of a pickup.
 */
#include "PieceTime.h"

#include <algorithm>

namespace brv {

double PieceTime::seconds(double tick) const {
    double micros = 0, from = 0, perCrotchet = 500000;  // a file that names no tempo plays at 120
    for (const Tempo& change : tempo) {
        // A change at or after `tick` adds no time before it.
        if (change.tick >= tick) break;
        micros += (change.tick - from) * perCrotchet / ticksPerCrotchet;
        from = change.tick;
        perCrotchet = change.microsPerCrotchet;
    }
    // Example: at 480 ticks per crotchet with no tempo changes, tick 960 gives 960 × 500000 / 480
    // / 1e6 = 1 second; with no ticks per crotchet the result is 0.
    return ticksPerCrotchet > 0 ? (micros + (tick - from) * perCrotchet / ticksPerCrotchet) / 1e6 : 0;
}

int PieceTime::barAt(double tick) const {
    // The search starts at bars[0] only when it is a real bar 0; min keeps an empty list in range.
    const auto first = bars.begin() + std::min<std::ptrdiff_t>(firstBar(*this), std::ssize(bars));
    const auto after =
        std::upper_bound(first, bars.end(), tick, [](double t, const PieceTime::Bar& bar) { return t < bar.tick; });
    return after == first ? -1 : int(after - bars.begin()) - 1;
}

PieceTime::Bar pickupBar(double end, const PieceTime::Bar& full) {
    PieceTime::Bar bar = full;
    bar.tick = end - full.length;
    return bar;
}

PieceTime::Bar barOfMetre(double tick, int numerator, int denominator, double ticksPerCrotchet) {
    PieceTime::Bar bar{tick, 0, 0, 0};
    if (numerator <= 0 || denominator <= 0) return bar;
    // Example: 6/8 at 480 ticks gives note 240 and length 1440; it is compound, so there are 2
    // beats of 720.
    const double note = 4.0 / denominator * ticksPerCrotchet;
    bar.length = numerator * note;
    const bool compound = numerator > 3 && numerator % 3 == 0 && denominator >= 8;
    bar.beats = compound ? numerator / 3 : numerator;
    bar.beatLength = compound ? 3 * note : note;
    return bar;
}

}  // namespace brv
