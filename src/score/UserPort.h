#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brv {

// The labels of the window that the core writes: the heading naming the piece being read, each
// hand's voices ("Right: 1") and the split note. (The window's objects are named Label4, Label5,
// Label6 and Label9, as screen readers and the tests know them.)
enum class Label { PieceHeading, LeftVoices, RightVoices, SplitNote };

// The text panes: each hand's last step ("Cn4En4 on"), the notes-and-voices log, the bar number
// shown and the bar typed in its box. (The window's objects are Text1, Text4, Text2, Text3 and Text5.)
enum class Pane { RightHand, Log, BarNumber, LeftHand, BarEntry };

// The parts of the window's status line: the MIDI system, the built-in synthesizer, and a notice
// of what the player's last action did where no message box says it (a file saved, playing stopped).
enum class StatusPart { Midi, Synth, Notice };

// What a face shows of the player's choices and of which commands can be used now. The core
// sends it whole whenever any of it may have changed; a face shows it as it stands.
struct ControlState {
    bool oneHand = false;  // neither hand option is shown chosen before the first piece
    bool twoHands = false;
    bool showNotes = false;           // "Show notes and voices"
    bool playAllNotes = false;        // "Playing all notes"
    bool balanceOff = true;           // "Don't use voice balance when using two hands"
    bool joinedBarsEditable = false;  // "Variable Left/Right hands": a MIDI-derived piece in two hands
    bool takeToSave = false;          // "Save Performance As ...": a take has notes
    int pressPlays = 0;               // what a press plays: 0 a step, 1 a beat, 2 a bar
    bool leftPlaysItself = false;
    bool leftPlaysItselfOffered = false;  // only with two hands
    bool everyBeat = false;
    bool everyBeatOffered = false;  // a step a press has no beats to beat
    bool playRepeats = true;
    bool playRepeatsOffered = false;   // only a MusicXML score has repeats to play
    bool ornamentsEach = false;        // Options > "Ornaments" > "each note takes a press" (else "left out")
    bool ornamentsOffered = false;     // only a MusicXML score writes ornaments as signs
    std::vector<std::string> inputs;   // the MIDI devices as listed, and the chosen one's
    std::vector<std::string> outputs;  // position in the list (-1: none)
    int input = -1;
    int output = -1;
    bool operator==(const ControlState&) const = default;
};

// How the core tells the person using the program what happened: notifications only, as the core
// never asks (a face asks its own questions, then calls an operation). The window implements it;
// the command-line tools use HeadlessPort and the tests a scripted port. Calls are made on the
// window thread and may block (a modal message box), except setPane, insertLog and setStatus, which
// the MIDI layer also calls on its thread: an implementation must take those from any thread without blocking, and
// show them in the order they were made.
class UserPort {
public:
    virtual ~UserPort() = default;

    // A modal message with an OK button; lines of `text` are separated by CR LF.
    virtual void showMessage(std::string_view text) = 0;
    // Inserts `text` into the log pane Text2 at its insertion point, replacing any selection and
    // leaving the insertion point behind the inserted text.
    virtual void insertLog(std::string_view text) = 0;
    virtual void setLabel(Label label, std::string_view caption) = 0;
    // Replaces the whole text of a pane.
    virtual void setPane(Pane pane, std::string_view text) = 0;

    // A modal notice with an OK button that the player may ask never to see again; `key` names it
    // among such notices. By default it shows as any message.
    virtual void showNotice(std::string_view key, std::string_view text) {
        (void)key;  // only a port that remembers the player's choice needs it
        showMessage(text);
    }
    // Shows `text` in one part of the status line. Like setPane, it may be called from any thread.
    virtual void setStatus(StatusPart part, std::string_view text) = 0;
    // The playing position or the notes sounding changed (a key, Start, Stop, a jump): a view of
    // the play state may be redrawn. Like setPane, from any thread, in order with the panes.
    virtual void playStateChanged() {}
    // Playing started (true) or stopped: Start, Stop and the device lists change what they offer.
    virtual void playingChanged(bool playing) { (void)playing; }
    virtual void controlsChanged(const ControlState& state) { (void)state; }
};

}  // namespace brv
