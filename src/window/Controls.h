#pragma once

namespace brv {

// The window's controls and menu items that show the core's state. Their object names (in the
// comments) are the ones the window's form gave them, which screen readers and the tests know.
enum class Control {
    StartPlaying,      // Command1, "Start playing"
    StopPlaying,       // Command2, "Stop playing"
    Exit,              // Command3, "Exit"
    GoToBar,           // Command4, "Go to bar .."
    ChangeHands,       // Command8, "Change"
    VoiceBalance,      // Command9, "Voice balance (map)"
    VariableHands,     // Command_var_hands, "Variable Left/Right hands"
    PreviousBar,       // CompasEnrera, "<"
    NextBar,           // CompasEndavant, ">"
    InputDevices,      // List2, the MIDI input devices
    OutputDevices,     // List3, the MIDI output devices
    OneHand,           // Option1, one-hand mode
    TwoHands,          // Option2, two-hand mode
    ShowNotes,         // Check2, "Show notes and voices"
    PlayAllNotes,      // Check3, "Playing all notes"
    BalanceOff,        // Dont_map, the menu item with a check mark
    SavePerformance,   // File > "Save Performance As ..."
    PressPlaysStep,    // Options > "A press plays" > "a step"
    PressPlaysBeat,    // ... "a beat"
    PressPlaysBar,     // ... "a bar"
    LeftPlaysItself,   // Options > "Left hand plays by itself"
    EveryBeat,         // Options > "Every beat takes a press (rests too)"
    PlayRepeats,       // Options > "Play repeats" (a MusicXML score)
    OrnamentsEach,     // Options > "Ornaments" > "each note takes a press" (a MusicXML score)
    OrnamentsLeftOut,  // ... "left out"
};

}  // namespace brv
