#pragma once

#include "MidiMessage.h"
#include "PlayState.h"
#include "score/UserPort.h"

#include <functional>
#include <optional>
#include <vector>

namespace brv {

// While the engine sounds a note a press left waiting: the time it was due. An output that stamps
// its messages (the page's Web MIDI) sends it for that time, however late the sounding ran; null
// for everything else, which is due at once.
extern thread_local const PlayClock::time_point* t_soundingDueAt;

// Turns the keys of the MIDI keyboard into the notes of the piece. Each key struck sounds the next
// step of its hand (keys above the split note play the right hand) at the key's velocity, softened
// per voice; each key released silences the next release group of its hand; at each right-hand bar
// start the bar is shown and its voice balance applied. Every message that is not a key passes
// through unchanged, on its own channel.
//
// Where a press plays a beat or a bar (or the left hand plays by itself), a press sounds the first
// notes of its hand's next unit at once and leaves the rest waiting in the play state for their
// written place on the hand's score clock; SoundDue, called by the scheduling thread (or by a tool
// that keeps time of its own), sounds them when their time comes.
class KeyPressEngine {
public:
    using TimeSource = std::function<PlayClock::time_point()>;

    KeyPressEngine(SharedPlayState& shared, UserPort& panes) : m_shared(shared), m_panes(panes) {}

    // Called by the MIDI layer on its thread for every received message, one at a time. Holds the
    // play-state lock for the whole message; pane updates go to the port, which queues them.
    void onMidiInput(ShortMessage message);

    // Sounds, in time order, everything waiting whose time has come by `now`, and returns when the
    // next thing is due (none: nothing waits, or it waits for a press). Where `lateness` is given,
    // each thing sounded adds how late it went out, in seconds, by the time source.
    std::optional<PlayClock::time_point> soundDue(PlayClock::time_point now, std::vector<double>* lateness = nullptr);

    // The clock a press is read on: the steady clock, unless a tool keeps time of its own. Set it
    // before input starts.
    void setTimeSource(TimeSource now) { m_now = std::move(now); }
    // Called with the play state locked whenever something new waits to sound (the scheduling
    // thread wakes up to it). Set it before input starts.
    void setWake(std::function<void()> wake) { m_wake = std::move(wake); }

private:
    // What a press plays where the piece's time leads: `hand` is the hand whose clock it drives.
    void pressTimed(PlayState& state, int hand, int velocity);
    // The right hand's press of a step where the left hand plays by itself: false when the press
    // only starts the left hand's notes that come before the right hand's next step.
    bool pressStepLeading(PlayState& state, int velocity);
    void anchorClock(PlayState& state, int hand, double tick, bool playsUnit, int velocity);
    void flushBefore(PlayState& state, int hand, double tick);
    void soundEvent(PlayState& state, int clock, const TimedPlay::Event& event);
    // `sounded`, where given, counts what went out.
    std::optional<PlayClock::time_point> soundDue(PlayState& state, PlayClock::time_point now,
                                                  std::vector<double>* lateness, int* sounded = nullptr);

    // `clock` >= 0: the notes end by themselves on that hand's clock, not by key releases.
    void pressRight(PlayState& state, int velocity, int clock = -1);
    // Whether this right-hand press would start the bar after the loop (or pass the last step).
    static bool loopEnds(const PlayState& state);
    void jumpToLoop(PlayState& state);
    void soundStep(PlayState& state, int hand, int step, int velocity, Pane pane, int clock = -1);
    void release(PlayState& state, int hand);
    void announceBar(PlayState& state);

    SharedPlayState& m_shared;
    UserPort& m_panes;
    TimeSource m_now = [] { return PlayClock::now(); };
    std::function<void()> m_wake;
};

// Both hands before the first step of `bar` (0..2000), as a position change puts them: the counters,
// BarCounter, the balance that holds there, and no key counted as down. Call with the state locked.
// `keepTempo`: a score clock keeps the tempo the presses gave (a loop starting over).
void placeAtBar(PlayState& state, int bar, bool keepTempo = false);

// Makes `plays` (and the left hand playing by itself, where `leftFollows`) the way the engine
// plays the state's piece from the hands' places on; nothing waiting from before sounds. Call with
// the state locked, and again when the piece changes.
void setPressPlays(PlayState& state, PressPlays plays, bool leftFollows, bool everyBeat = false);

// Forgets whatever waits to sound and puts each score clock at its hand's place (the counters), to
// wait for a press; `keepTempo` keeps the tempo the presses gave (a loop starting over), else the
// next press plays at the written tempo. Call with the state locked.
void settleTimedPlay(PlayState& state, bool keepTempo);

// A note-off for every note the engine has sounded and not yet silenced, then, on each channel, the
// sustain, sostenuto and soft pedals that a passed-through controller left down are lifted
// (controller 64, 66, 67 to 0): nothing keeps ringing on the synthesizer when playing stops or
// jumps. Nothing that waited to sound will. Call with the play state locked.
void releaseSoundingNotes(PlayState& state);

// The 35 hyphens that close the notes-and-voices lines of a step.
inline constexpr std::string_view kStepSeparator = "-----------------------------------";

}  // namespace brv
