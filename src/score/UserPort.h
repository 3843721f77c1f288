#pragma once

#include <string>
#include <string_view>

namespace brv {

// The labels of the window that the core writes.
enum class Label { Label4, Label5, Label6, Label9 };

// The text panes: Text1 right hand, Text2 log, Text3 bar number, Text4 left hand, Text5 bar entry.
enum class Pane { Text1, Text2, Text3, Text4, Text5 };

// How the core reaches the person using the program. The window implements it; tests and the
// command-line tools use RecordingPort. Calls are made on the window thread and may block (a modal
// message box), except setPane and insertLog, which the key-press engine also calls on the MIDI
// thread: an implementation must take those from any thread without blocking, and show them in
// the order they were made.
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
};

}  // namespace brv
