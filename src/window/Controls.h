#pragma once

namespace brv {

// The window's controls and menu items that show the core's state, by the names the window's
// form gives them.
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

}  // namespace brv
