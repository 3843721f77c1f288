#pragma once

#include "OfflineMidi.h"
#include "app/PieceReading.h"
#include "performance/MidiDevices.h"
#include "performance/PressPlan.h"

#include <string>
#include <string_view>
#include <vector>

namespace brv {

// A channel message of a file of taps, with its time from the file's start (and its tick there).
struct TimedMessage {
    double micros;
    ShortMessage message;
    double tick = 0;
};

// The channel messages of a Standard MIDI File (any format), all tracks merged in time order, their
// ticks turned into microseconds with the file's tempo changes. Returns "" or why it cannot be read.
[[nodiscard]] std::string readTaps(std::string_view smf, std::vector<TimedMessage>& taps);

// A tap (key 72 struck and let go) at the place of each unit of the right hand of `piece` played
// as `plays` (each step, beat or bar holding a note), at a steady `microsPerCrotchet`: a player
// keeping perfect time.
std::vector<TimedMessage> unitTaps(const Piece& piece, PressPlays plays, double microsPerCrotchet);

// How the piece is played: in two-hand mode keys above `splitNote` play the right hand; what a
// press plays; whether the left hand plays by itself (two hands only).
struct PerformOptions {
    bool twoHands = false;
    double splitNote = 64;
    PressPlays plays = PressPlays::Step;
    bool leftPlaysItself = false;
    bool everyBeat = false;  // a beat (or bar) with no note takes a press too
};

// Plays `taps` on the piece read as `reading` is, through the real key-press engine after Start,
// and returns what the engine sent, at the taps' times; the notes a press leaves to sound by
// themselves go out at their own times on the taps' clock (after the last tap, until the music
// waits for a press that does not come).
std::vector<OfflineMidiBackend::Sent> playTaps(const PieceReading& reading, const PerformOptions& options,
                                               const std::vector<TimedMessage>& taps);
// The same as a Standard MIDI File.
std::string performTaps(const PieceReading& reading, const PerformOptions& options,
                        const std::vector<TimedMessage>& taps);

// Runs a script of window events (JSON, see the README) on the real Session with the piece read as
// `reading` is, and sets `trace` to the JSON trace. Returns "" or why the script cannot be run.
[[nodiscard]] std::string runScript(const PieceReading& reading, const PerformOptions& options, std::string_view script,
                                    std::string& trace);

}  // namespace brv
