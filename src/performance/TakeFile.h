#pragma once

#include "MidiDevices.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace brv {

// The ticks of a crotchet in a saved take; at 120 crotchets a minute one tick is 1.04 ms, so the
// ticks follow real time closely.
inline constexpr int kTakeTicksPerCrotchet = 480;
inline constexpr int kTakeMicrosecondsPerCrotchet = 500000;

// A take as a Standard MIDI File: format 0, one track named `title`, 4/4 at 480 ticks per crotchet
// and 120 crotchets a minute, starting one crotchet before the first note (at `start` when there is
// none), each channel message at the tick of the time it was sent, then the end of the track.
// System messages (clock, start, stop, active sensing) have no place in a file, and the
// channel-mode controllers the program sends at Start and stop (local control, all notes off) are
// no part of the performance: both are left out.
std::string takeToSmf(const std::vector<SentMessage>& take, std::chrono::steady_clock::time_point start,
                      std::string_view title);

// The note-ons (velocity above 0) of a take: what makes it worth keeping.
int takeNoteCount(const std::vector<SentMessage>& take);

}  // namespace brv
