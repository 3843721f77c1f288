#pragma once

#include "PressPlan.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace brv {

using PlayClock = std::chrono::steady_clock;

// A score clock: a tick at a time and the seconds each tick lasts from there, up to the tick where
// the music waits for the next press. The engine schedules by it and the roll glides by it.
struct ScoreClock {
    // Set by a press: the tick `anchorTick` stands at `anchorAt`, and ticks pass at `secondsPerTick`.
    bool anchored = false;
    PlayClock::time_point anchorAt{};
    double anchorTick = 0;
    double secondsPerTick = 0;  // 0: no press gave a tempo yet
    // Nothing at or after this tick sounds before the next press: where the next unit begins.
    double holdTick = std::numeric_limits<double>::infinity();

    // When `tick` falls due.
    PlayClock::time_point dueAt(double tick) const {
        const std::chrono::duration<double> after((tick - anchorTick) * secondsPerTick);
        return anchorAt + std::chrono::duration_cast<PlayClock::duration>(after);
    }
    // Where the clock stands at `at`: never before its anchor, never past where it waits.
    double tickAt(PlayClock::time_point at) const {
        double tick = anchorTick;
        if (secondsPerTick > 0) {
            const double seconds = std::chrono::duration<double>(at - anchorAt).count();
            tick += std::max(0.0, seconds) / secondsPerTick;
        }
        return std::min(tick, std::max(anchorTick, holdTick));
    }
};

// The part of the play state that lets notes start and end by themselves between presses: the
// way of playing, and for each hand whose presses lead a score clock (the right hand's clock also
// carries the left hand's notes when that hand plays by itself), where the clock stands, the tempo
// the presses gave, and the notes waiting for their time. Lives in PlayState, under its lock.
struct TimedPlay {
    PressPlays plays = PressPlays::Step;
    bool leftFollows = false;
    bool everyBeat = false;
    std::shared_ptr<const PressPlan> plan;  // null: every press plays a step, as ever

    // One thing waiting for its tick: a step of `hand` to sound (at the velocity of the press that
    // scheduled it), or the end of one note the engine sounded.
    struct Event {
        double tick;
        std::uint64_t order;  // ends before steps at one tick, then first scheduled first
        int hand;
        int step;      // a step to sound, 0 for a note's end
        int velocity;  // of a step
        int pitch;     // of a note's end
        std::uint32_t note;
    };

    struct Clock : ScoreClock {
        std::size_t nextUnit = 0;  // the unit of the plan the next press plays
        // The tempo's memory: the last press, and the interval before it (0 ticks: none counts).
        bool pressed = false;
        // Pauses in a row, and the seconds per tick of the last two: long intervals that agree
        // are a player who slowed down, not one who stopped.
        int pausesInARow = 0;
        std::array<double, 2> pausePace{};
        PlayClock::time_point lastPressAt{};
        double lastPressTick = 0;
        double lastIntervalSeconds = 0, lastIntervalTicks = 0;
        std::array<int, 2> scheduledTo{};  // per hand, the last step put among the events
        std::vector<Event> events;         // in (tick, order) order
    };
    std::array<Clock, 2> clocks;
    std::array<std::uint32_t, 128> noteOwner{};  // the last note sounded on each pitch
    std::uint32_t lastNote = 0;
    std::uint64_t lastOrder = 0;

    bool active() const { return plan != nullptr; }
};

}  // namespace brv
