/*
 * Turns a piece's step times into the units that one key press plays for each hand. makePressPlan
 * first fills stepTicks from the times the piece kept. It then merges consecutive steps whose line
 * (lineOf) falls on one moment into a single unit, and with everyBeat it adds silent units for
 * onset-free beats. The plan is returned const; afterwards unitFrom searches units by lastStep and
 * the other methods answer from stepTicks and the piece's time map.
 */
#include "PressPlan.h"

#include <algorithm>
#include <cmath>

namespace brv {
namespace {

// Ticks closer than this are one moment: the readings keep whole ticks, metres may give thirds.
constexpr double kSameTick = 1e-6;

// Every beat (or bar) from the first bar to the hand's last unit that holds no onset becomes a
// unit of its own, so a player who beats time through the rests keeps the music with them.
void addSilentUnits(const PressPlan& plan, std::vector<PressUnit>& units) {
    if (units.empty()) return;
    const PieceTime& time = plan.piece->Time;
    std::vector<double> lines;
    for (std::size_t b = std::size_t(firstBar(time)); b < time.bars.size(); ++b) {
        const PieceTime::Bar& bar = time.bars[b];
        // In Bar mode beat is 0, so only bar starts become lines; otherwise a bar without its own
        // beat length beats in crotchets.
        const double beat = plan.plays == PressPlays::Bar ? 0
                            : bar.beatLength > 0          ? bar.beatLength
                                                          : time.ticksPerCrotchet;
        lines.push_back(bar.tick);
        if (beat > 0)
            for (double line = bar.tick + beat; line < bar.tick + bar.length - kSameTick; line += beat)
                lines.push_back(line);
    }
    std::vector<PressUnit> all;
    std::size_t next = 0;
    int lastStep = 0;
    for (const double line : lines) {
        if (line < -kSameTick) continue;  // a pickup's beats before the piece begins
        // Silent units only fill gaps before the hand's last unit, never after it.
        if (line > units.back().tick - kSameTick) break;
        for (; next < units.size() && units[next].tick < line - kSameTick; ++next) {
            all.push_back(units[next]);
            lastStep = units[next].lastStep;
        }
        if (next < units.size() && std::fabs(units[next].tick - line) < kSameTick) continue;
        if (!all.empty() && std::fabs(all.back().tick - line) < kSameTick) continue;
        all.push_back({line, lastStep + 1, lastStep});
    }
    all.insert(all.end(), units.begin() + std::ptrdiff_t(next), units.end());
    units = std::move(all);
}

}  // namespace

std::string_view pressPlaysName(PressPlays plays) {
    switch (plays) {
    case PressPlays::Beat: return "beat";
    case PressPlays::Bar: return "bar";
    case PressPlays::Step: break;
    }
    return "step";
}

std::optional<PressPlays> pressPlaysNamed(std::string_view name) {
    for (const PressPlays plays : {PressPlays::Step, PressPlays::Beat, PressPlays::Bar})
        if (pressPlaysName(plays) == name) return plays;
    return std::nullopt;
}

const PieceTime::Bar* PressPlan::barHolding(double tick) const {
    // The nudge makes a tick lying a hair before a bar's start count as that bar.
    const int bar = piece->Time.barAt(tick + kSameTick);
    return bar < 0 ? nullptr : &piece->Time.bars[std::size_t(bar)];
}

double PressPlan::lineOf(double tick) const {
    if (plays == PressPlays::Step) return tick;
    const PieceTime::Bar* holding = barHolding(tick);
    if (!holding) return tick;
    const PieceTime::Bar& bar = *holding;
    // Nothing comes before the piece: a pickup's press sounds its first note at once.
    const double start = std::min(tick, 0.0);
    if (plays == PressPlays::Bar) return std::max(bar.tick, start);
    const double beat = bar.beatLength > 0 ? bar.beatLength : piece->Time.ticksPerCrotchet;
    if (beat <= 0) return std::max(bar.tick, start);
    // Example: bar at 1920, beat 480, tick 2500: floor(580 / 480) = 1, so the line is 2400. The
    // kSameTick term keeps a tick just short of a beat on that beat.
    return std::max(bar.tick + std::floor((tick - bar.tick) / beat + kSameTick) * beat, start);
}

std::size_t PressPlan::unitFrom(int hand, int step) const {
    const auto& list = units[std::size_t(hand)];
    return std::size_t(
        std::partition_point(list.begin(), list.end(), [step](const PressUnit& u) { return u.lastStep < step; }) -
        list.begin());
}

double PressPlan::stepTick(int hand, int step) const {
    const auto& ticks = stepTicks[std::size_t(hand)];
    if (ticks.empty()) return 0;
    // Out-of-range steps take the first or last entry; entry 0 is always 0.
    return ticks[std::size_t(std::clamp(step, 0, int(ticks.size()) - 1))];
}

double PressPlan::barLengthAt(double tick) const {
    if (const PieceTime::Bar* bar = barHolding(tick); bar && bar->length > 0) return bar->length;
    return 4 * piece->Time.ticksPerCrotchet;
}

double PressPlan::writtenSecondsPerTick(double tick) const {
    const PieceTime& time = piece->Time;
    // 500000 microseconds a crotchet holds until the first change. The break assumes changes in
    // tick order. At 480 ticks a crotchet this is about 0.00104 s per tick.
    double micros = 500000;
    for (const PieceTime::Tempo& change : time.tempo) {
        if (change.tick > tick + kSameTick) break;
        micros = change.microsPerCrotchet;
    }
    return micros / 1e6 / time.ticksPerCrotchet;
}

std::shared_ptr<const PressPlan> makePressPlan(std::shared_ptr<const Piece> piece, PressPlays plays, bool leftFollows,
                                               bool everyBeat) {
    if (!piece || (plays == PressPlays::Step && !leftFollows)) return nullptr;
    const PieceTime& time = piece->Time;
    if (!time.known()) return nullptr;
    auto plan = std::make_shared<PressPlan>();
    plan->piece = piece;
    plan->plays = plays;
    plan->leftFollows = leftFollows;
    // Step mode already gives each step its own press, so everyBeat is dropped there.
    plan->everyBeat = everyBeat && plays != PressPlays::Step;
    for (const int hand : {kRightHand, kLeftHand}) {
        const int steps = piece->stepCount(hand);
        const auto& kept = time.stepTick[std::size_t(hand)];
        auto& ticks = plan->stepTicks[std::size_t(hand)];
        ticks.assign(std::size_t(steps) + 1, 0);
        for (int step = 1; step <= steps; ++step) {
            const double tick = std::size_t(step) < kept.size() ? kept[std::size_t(step)] : -1;
            // A step past the kept times reads -1; the max keeps ticks non-decreasing and, from
            // entry 0, never below 0.
            ticks[std::size_t(step)] = std::max(tick, ticks[std::size_t(step) - 1]);
        }
        if (leftFollows && hand == kLeftHand) continue;  // the right hand's presses lead it
        auto& units = plan->units[std::size_t(hand)];
        for (int step = 1; step <= steps; ++step) {
            const double line = plan->lineOf(ticks[std::size_t(step)]);
            // In Step mode two steps at one tick stay two units.
            if (!units.empty() && std::fabs(units.back().tick - line) < kSameTick && plays != PressPlays::Step) {
                units.back().lastStep = step;
            } else {
                units.push_back({line, step, step});
            }
        }
        if (plan->everyBeat) addSilentUnits(*plan, units);
    }
    return plan;
}

}  // namespace brv
