#pragma once

#include <string>
#include <string_view>

namespace brv {

// The labels of the window that the core writes.
enum class Label { Label4, Label5, Label6, Label9 };

// How the core reaches the person using the program. The window implements it; tests and the
// command-line tools use RecordingPort. Every call may block (a modal message box) and is made on
// the window thread, except where an operation says otherwise.
class UserPort {
public:
    virtual ~UserPort() = default;

    // A modal message with an OK button; lines of `text` are separated by CR LF.
    virtual void showMessage(std::string_view text) = 0;
    // Inserts `text` into the log pane Text2 at its insertion point, replacing any selection and
    // leaving the insertion point behind the inserted text.
    virtual void insertLog(std::string_view text) = 0;
    virtual void setLabel(Label label, std::string_view caption) = 0;
};

}  // namespace brv
