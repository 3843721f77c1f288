#pragma once

#include "MidiMessage.h"
#include "PlayState.h"
#include "score/UserPort.h"

namespace brv {

// Turns the keys of the MIDI keyboard into the notes of the piece. Each key struck sounds the next
// step of its hand (keys above the split note play the right hand) at the key's velocity, softened
// per voice; each key released silences the next release group of its hand; at each right-hand bar
// start the bar is shown and its voice balance applied. Every message that is not a key passes
// through unchanged, on its own channel.
class KeyPressEngine {
public:
    KeyPressEngine(SharedPlayState& shared, UserPort& panes) : m_shared(shared), m_panes(panes) {}

    // Called by the MIDI layer on its thread for every received message, one at a time. Holds the
    // play-state lock for the whole message; pane updates go to the port, which queues them.
    void OnMidiInput(ShortMessage message);

private:
    void pressRight(PlayState& state, int velocity);
    // Whether this right-hand press would start the bar after the loop (or pass the last step).
    static bool loopEnds(const PlayState& state);
    void jumpToLoop(PlayState& state);
    void soundStep(PlayState& state, int hand, int step, int velocity, Pane pane);
    void release(PlayState& state, int hand);
    void announceBar(PlayState& state);

    SharedPlayState& m_shared;
    UserPort& m_panes;
};

// Both hands before the first step of `bar` (0..2000), as a position change puts them: the counters,
// BarCounter, the balance that holds there, and no key counted as down. Call with the state locked.
void PlaceAtBar(PlayState& state, int bar);

// A note-off for every note the engine has sounded and not yet silenced, then, on each channel, the
// sustain, sostenuto and soft pedals that a passed-through controller left down are lifted
// (controller 64, 66, 67 to 0): nothing keeps ringing on the synthesizer when playing stops or
// jumps. Call with the play state locked.
void ReleaseSoundingNotes(PlayState& state);

// The 35 hyphens that close the notes-and-voices lines of a step.
inline constexpr std::string_view kStepSeparator = "-----------------------------------";

}  // namespace brv
