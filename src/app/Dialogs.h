#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brv {

// The answer to "Save what you made before it goes?".
enum class SaveChoice { Save, Discard, Cancel };

// The questions of the desktop's prompts, as a face with modal dialogs asks them: the window, and
// the tests' scripted player. The prompting commands ask through it, then call the typed
// operation with the answers; the operations themselves never ask.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A modal question with an empty answer field; lines of `prompt` are separated by CR LF.
    // A cancelled prompt gives the empty answer.
    virtual std::string ask(std::string_view prompt) = 0;
    // The same question where a cancel must not read as an empty answer: nothing when cancelled.
    // A face whose prompts cannot be cancelled answers as `ask` does.
    virtual std::optional<std::string> askOrCancel(std::string_view prompt) { return ask(prompt); }
    // A modal question answered Yes or No; a closed dialog answers No.
    virtual bool confirm(std::string_view question) = 0;
    // A modal question before something the player made is let go: Save, Discard or Cancel; a
    // closed dialog answers Cancel.
    virtual SaveChoice askToSave(std::string_view question) = 0;
    // The file chosen in an open dialog with the given filter ("*.mid"); empty when cancelled.
    virtual std::string chooseFileToOpen(std::string_view filter) = 0;
    // The name chosen in a save dialog with the given filter, offering `suggestedName` (a file
    // name, or a path) when not empty; empty when cancelled.
    virtual std::string chooseFileToSave(std::string_view filter, std::string_view suggestedName) = 0;
};

// For a face with no dialogs of the desktop's kind (the page, the command-line tools): every
// question cancelled, and work that would go is let go, as the face has asked about it in its own
// way before it called the operation, or there is no one to keep it for.
class NoDialogs : public Dialogs {
public:
    std::string ask(std::string_view) override { return {}; }
    std::optional<std::string> askOrCancel(std::string_view) override { return std::nullopt; }
    bool confirm(std::string_view) override { return false; }
    SaveChoice askToSave(std::string_view) override { return SaveChoice::Discard; }
    std::string chooseFileToOpen(std::string_view) override { return {}; }
    std::string chooseFileToSave(std::string_view, std::string_view) override { return {}; }
};

}  // namespace brv
