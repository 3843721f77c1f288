#pragma once

#include "PieceReading.h"
#include "performance/MidiDevices.h"

#include <string>
#include <string_view>
#include <vector>

namespace brv {

// A channel message of a file of taps, with its time from the file's start.
struct TimedMessage {
    double micros;
    ShortMessage message;
};

// The channel messages of a Standard MIDI File (any format), all tracks merged in time order, their
// ticks turned into microseconds with the file's tempo changes. Returns "" or why it cannot be read.
[[nodiscard]] std::string ReadTaps(std::string_view smf, std::vector<TimedMessage>& taps);

// Plays `taps` on the piece read as `reading` is, through the real key-press engine after Start,
// and returns the Standard MIDI File of what the engine sent, at the taps' times. In two-hand mode
// keys above `splitNote` play the right hand.
std::string PerformTaps(const PieceReading& reading, bool twoHands, double splitNote,
                        const std::vector<TimedMessage>& taps);

// Runs a script of window events (JSON, see the README) on the real Session with the piece read as
// `reading` is, and sets `trace` to the JSON trace. Returns "" or why the script cannot be run.
[[nodiscard]] std::string RunScript(const PieceReading& reading, bool twoHands, std::string_view script,
                                    std::string& trace);

}  // namespace brv
