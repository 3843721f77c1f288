#pragma once

#include "KeyPressEngine.h"
#include "MidiDevices.h"
#include "NoteScheduler.h"
#include "PlayState.h"
#include "score/Outcome.h"
#include "score/UserPort.h"

#include <string_view>

namespace brv {

inline constexpr std::string_view kSelectInputMessage = "Please select an Input Device";
inline constexpr std::string_view kSelectOutputMessage = "Please select an Output Device";
inline constexpr std::string_view kNoNotesMessage = "No notes found. Please open a music file again";
inline constexpr std::string_view kBarNumberPrompt = "Bar Number?";
inline constexpr std::string_view kLastBarIsMessage = "Last bar is";

// Starting and stopping a performance, and moving it to another bar. Everything runs on the window
// thread; the engine runs on the MIDI thread and is held off while the position changes.
class Playback {
public:
    Playback(UserPort& port, MidiSystem& midi, SharedPlayState& shared, KeyPressEngine& engine)
        : m_port(port), m_midi(midi), m_shared(shared), m_engine(engine) {}

    // Start playing ("Start playing"): both hands at their first step, the balance of bars 0
    // and 1, then StartPlaying; its answer.
    bool start();
    // The devices the next StartPlaying opens, by position in the MIDI layer's lists as last
    // enumerated (outside them: none), kept by name.
    void chooseInput(int position);
    void chooseOutput(int position);
    const DeviceChoice& chosenDevices() const { return m_devices; }
    // Where the chosen devices stand in the lists now; -1 for none or one no longer listed.
    int inputPosition() const;
    int outputPosition() const;
    // Checks the chosen devices and the piece, opens the devices, enters the playing state and
    // starts input. False (with a message, devices closed again) when it cannot.
    bool startPlaying();
    // Stop playing ("Stop playing"): idle state, every sounding note silenced, local control
    // on, counters and balance reset, panes Text1, Text3 and Text4 emptied, devices closed.
    void stop();
    // The closing sequence of Exit and of closing the window.
    void closeDown();
    // Options > "All notes off" (and Escape while playing): a note-off for every sounding note,
    // then on all sixteen channels the sustain, sostenuto and soft pedals up and controllers 123
    // (all notes off) and 120 (all sound off). Playing goes on from where it was.
    void allNotesOff();
    // True while playing (between a Start that opened the devices and the next Stop).
    bool playing();

    // Both hands at the first step of `bar`, the balance that holds there, the bar shown and
    // "<" ">" stepping from it; then StartPlaying. `bar` is clamped into 0..2000.
    void positionAtBar(int bar);
    // Playing stopped, then written bar `bar` (its first pass; below 0 as 0) as "Go to bar .."
    // takes an answer; a bar after the last is refused ("Last bar is N") and changes nothing.
    Outcome goToWrittenBar(int bar);
    // The bar an answer to the bar prompt names: its leading number to the nearest whole bar,
    // negative as 0.
    static int barOf(std::string_view answer);
    void goToBarNumber(int bar);                // the same for a bar already chosen (the bar ruler)
    void barBoxChanged(std::string_view text);  // the bar box Text5 changed
    void nextBar();                             // ">"
    void previousBar();                         // "<"

    // Makes `piece` the one the engine plays; its last bar becomes the one navigation knows.
    void publish(std::shared_ptr<const Piece> piece);

    // What a press plays from now on, and whether the left hand plays by itself (two-hand mode).
    void setPressPlays(PressPlays plays, bool leftFollows, bool everyBeat = false);
    // For a tool that keeps time of its own (playing a file of taps offline): presses are read on
    // `now` and no scheduling thread runs; the tool calls the engine's SoundDue as its time passes.
    void keepOwnTime(KeyPressEngine::TimeSource now);
    NoteScheduler& scheduler() { return m_scheduler; }
    int lastBar();
    int lastWrittenBar();          // the last bar a player can ask for by its number
    int firstPassOf(int written);  // the played bar of a bar a player asked for by its number

private:
    void holdEngineAndSilence(bool resetPosition);
    void closeDevices();

    UserPort& m_port;
    MidiSystem& m_midi;
    SharedPlayState& m_shared;
    KeyPressEngine& m_engine;
    NoteScheduler m_scheduler{m_engine};
    bool m_ownTime = false;
    DeviceChoice m_devices;
};

}  // namespace brv
