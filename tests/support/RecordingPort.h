#pragma once

#include "score/HeadlessPort.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace brv {

// A scripted UserPort for tests: besides what HeadlessPort keeps, it holds the state of each
// control and every question asked, and takes the answers of questions and file dialogs from
// queues the test fills (an empty queue answers as a cancelled dialog).
class RecordingPort : public HeadlessPort {
public:
    std::string ask(std::string_view prompt) override {
        std::lock_guard lock(m_mutex);
        questions.emplace_back(prompt);
        return next(answers);
    }
    bool confirm(std::string_view question) override {
        std::lock_guard lock(m_mutex);
        questions.emplace_back(question);
        if (confirmations.empty()) return false;
        const bool yes = confirmations.front();
        confirmations.pop_front();
        return yes;
    }
    // Answered from `saveChoices`; an empty queue lets the work go (Discard), so tests that do not
    // care about the question run on as before.
    SaveChoice askToSave(std::string_view question) override {
        std::lock_guard lock(m_mutex);
        questions.emplace_back(question);
        if (saveChoices.empty()) return SaveChoice::Discard;
        const SaveChoice choice = saveChoices.front();
        saveChoices.pop_front();
        return choice;
    }
    void setEnabled(Control control, bool on) override {
        std::lock_guard lock(m_mutex);
        enabled[control] = on;
    }
    // The mark the program last showed on a control.
    bool isChecked(Control control) const {
        std::lock_guard lock(m_mutex);
        auto it = checked.find(control);
        return it != checked.end() && it->second;
    }
    void setChecked(Control control, bool on) override {
        std::lock_guard lock(m_mutex);
        checked[control] = on;
    }
    // The position the program last showed as chosen in a device list, -1 none.
    int selectedIndex(Control list) const {
        std::lock_guard lock(m_mutex);
        auto it = selected.find(list);
        return it == selected.end() ? -1 : it->second;
    }
    void setListItems(Control list, const std::vector<std::string>& items) override {
        std::lock_guard lock(m_mutex);
        listItems[list] = items;
        selected.erase(list);
    }
    void select(Control list, int index) override {
        std::lock_guard lock(m_mutex);
        if (index < 0) {
            selected.erase(list);
        } else {
            selected[list] = index;
        }
    }
    std::string chooseFileToOpen(std::string_view filter) override {
        std::lock_guard lock(m_mutex);
        fileFilters.emplace_back(filter);
        return next(fileChoices);
    }
    std::string chooseFileToSave(std::string_view filter, std::string_view suggestedName) override {
        {
            std::lock_guard lock(m_mutex);
            suggestedNames.emplace_back(suggestedName);
        }
        return chooseFileToOpen(filter);
    }

    // Enabled unless something disabled it.
    bool isEnabled(Control control) const {
        std::lock_guard lock(m_mutex);
        auto it = enabled.find(control);
        return it == enabled.end() || it->second;
    }

    std::map<Control, bool> enabled;
    std::map<Control, bool> checked;
    std::map<Control, int> selected;
    std::map<Control, std::vector<std::string>> listItems;
    std::vector<std::string> questions;
    std::deque<std::string> answers;
    std::deque<bool> confirmations;
    std::deque<SaveChoice> saveChoices;
    std::vector<std::string> suggestedNames;
    std::deque<std::string> fileChoices;
    std::vector<std::string> fileFilters;

private:
    static std::string next(std::deque<std::string>& queue) {
        if (queue.empty()) return {};
        std::string answer = std::move(queue.front());
        queue.pop_front();
        return answer;
    }
};

}  // namespace brv
