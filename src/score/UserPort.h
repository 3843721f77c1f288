#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brv {

// The labels of the window that the core writes.
enum class Label { Label4, Label5, Label6, Label9 };

// The text panes: Text1 right hand, Text2 log, Text3 bar number, Text4 left hand, Text5 bar entry.
enum class Pane { Text1, Text2, Text3, Text4, Text5 };

// The parts of the window's status line: the MIDI system, the built-in synthesizer, and a notice
// of what the player's last action did where no message box says it (a file saved, playing stopped).
enum class StatusPart { Midi, Synth, Notice };

// The answer to "Save what you made before it goes?".
enum class SaveChoice { Save, Discard, Cancel };

// The controls whose state the core reads or sets.
enum class Control {
    Command1,           // "Start playing"
    Command2,           // "Stop playing"
    Command3,           // "Exit"
    Command4,           // "Go to bar .."
    Command8,           // "Change"
    Command9,           // "Voice balance (map)"
    Command_var_hands,  // "Variable Left/Right hands"
    CompasEnrera,       // "<"
    CompasEndavant,     // ">"
    List2,              // MIDI input devices
    List3,              // MIDI output devices
    Option1,            // one-hand mode
    Option2,            // two-hand mode
    Check2,             // "Show notes and voices"
    Check3,             // "Playing all notes"
    Dont_map,           // menu item with a check mark
    SavePerformance,    // File > "Save Performance As ..."
    PressPlaysStep,     // Options > "A press plays" > "a step"
    PressPlaysBeat,     // ... "a beat"
    PressPlaysBar,      // ... "a bar"
    LeftPlaysItself,    // Options > "Left hand plays by itself"
    EveryBeat,          // Options > "Every beat takes a press (rests too)"
    PlayRepeats,        // Options > "Play repeats" (a MusicXML score)
};

// How the core reaches the person using the program. The window implements it; the command-line
// tools use HeadlessPort and the tests a scripted port. Calls are made on the window thread and may
// block (a modal message box), except setPane, insertLog and setStatus, which the MIDI layer also
// calls on its thread: an implementation must take those from any thread without blocking, and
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

    // A modal question with an empty answer field; lines of `prompt` are separated by CR LF.
    // A cancelled prompt gives the empty answer.
    virtual std::string ask(std::string_view prompt) = 0;
    // A modal question answered Yes or No; a closed dialog answers No.
    virtual bool confirm(std::string_view question) = 0;
    // A modal question before something the player made is let go: Save, Discard or Cancel; a
    // closed dialog answers Cancel.
    virtual SaveChoice askToSave(std::string_view question) = 0;
    // A modal notice with an OK button that the player may ask never to see again; `key` names it
    // among such notices. By default it shows as any message.
    virtual void showNotice(std::string_view key, std::string_view text) {
        (void)key;  // only a port that remembers the player's choice needs it
        showMessage(text);
    }
    // Enables or disables a control.
    virtual void setEnabled(Control control, bool enabled) = 0;
    // Shows the check mark of a check box or menu item, or an option button selected, as the core
    // holds the choice.
    virtual void setChecked(Control control, bool checked) = 0;
    virtual void setListItems(Control list, const std::vector<std::string>& items) = 0;
    // Shows position `index` of a device list as the one chosen; -1 none.
    virtual void select(Control list, int index) = 0;
    // Shows `text` in one part of the status line. Like setPane, it may be called from any thread.
    virtual void setStatus(StatusPart part, std::string_view text) = 0;
    // The playing position or the notes sounding changed (a key, Start, Stop, a jump): a view of
    // the play state may be redrawn. Like setPane, from any thread, in order with the panes.
    virtual void playStateChanged() {}
    // The file chosen in an open dialog with the given filter ("*.mid"); empty when cancelled.
    virtual std::string chooseFileToOpen(std::string_view filter) = 0;
    // The name chosen in a save dialog with the given filter, offering `suggestedName` (a file
    // name, or a path) when not empty; empty when cancelled.
    virtual std::string chooseFileToSave(std::string_view filter, std::string_view suggestedName) = 0;
};

}  // namespace brv
