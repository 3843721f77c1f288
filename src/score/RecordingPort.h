#pragma once

#include "UserPort.h"

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace brv {

// A UserPort with no screen. It keeps every message, all log text, the last text of each label and
// pane, the state of each control, and every question asked; questions and file dialogs take
// their answers from queues the caller fills (an empty queue answers as a cancelled dialog).
// The command-line tools print what it kept; tests script it and assert on it. Safe to call from
// the MIDI thread and the window thread at once; read the fields once those calls are over.
class RecordingPort : public UserPort {
public:
    RecordingPort() = default;
    RecordingPort(RecordingPort&& other) noexcept { *this = std::move(other); }
    RecordingPort& operator=(RecordingPort&& other) noexcept {
        messages = std::move(other.messages);
        log = std::move(other.log);
        labels = std::move(other.labels);
        panes = std::move(other.panes);
        enabled = std::move(other.enabled);
        checked = std::move(other.checked);
        selected = std::move(other.selected);
        listItems = std::move(other.listItems);
        questions = std::move(other.questions);
        answers = std::move(other.answers);
        fileChoices = std::move(other.fileChoices);
        fileFilters = std::move(other.fileFilters);
        return *this;
    }

    void showMessage(std::string_view text) override {
        std::lock_guard lock(m_mutex);
        messages.emplace_back(text);
    }
    void insertLog(std::string_view text) override {
        std::lock_guard lock(m_mutex);
        log.append(text);
    }
    void setLabel(Label label, std::string_view caption) override {
        std::lock_guard lock(m_mutex);
        labels[label] = std::string(caption);
    }
    void setPane(Pane pane, std::string_view text) override {
        std::lock_guard lock(m_mutex);
        if (pane == Pane::Text2) {
            log = std::string(text);
        } else {
            panes[pane] = std::string(text);
        }
    }
    std::string ask(std::string_view prompt) override {
        std::lock_guard lock(m_mutex);
        questions.emplace_back(prompt);
        if (answers.empty()) return {};
        std::string answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
    void setEnabled(Control control, bool on) override {
        std::lock_guard lock(m_mutex);
        enabled[control] = on;
    }
    bool isChecked(Control control) const override {
        std::lock_guard lock(m_mutex);
        auto it = checked.find(control);
        return it != checked.end() && it->second;
    }
    void setChecked(Control control, bool on) override {
        std::lock_guard lock(m_mutex);
        checked[control] = on;
    }
    int selectedIndex(Control list) const override {
        std::lock_guard lock(m_mutex);
        auto it = selected.find(list);
        return it == selected.end() ? -1 : it->second;
    }
    void setListItems(Control list, const std::vector<std::string>& items) override {
        std::lock_guard lock(m_mutex);
        listItems[list] = items;
        selected.erase(list);
    }
    std::string chooseFileToOpen(std::string_view filter) override {
        std::lock_guard lock(m_mutex);
        fileFilters.emplace_back(filter);
        if (fileChoices.empty()) return {};
        std::string choice = std::move(fileChoices.front());
        fileChoices.pop_front();
        return choice;
    }

    std::string chooseFileToSave(std::string_view filter) override { return chooseFileToOpen(filter); }

    std::string label(Label which) const {
        std::lock_guard lock(m_mutex);
        auto it = labels.find(which);
        return it == labels.end() ? std::string() : it->second;
    }
    std::string pane(Pane which) const {
        std::lock_guard lock(m_mutex);
        if (which == Pane::Text2) return log;
        auto it = panes.find(which);
        return it == panes.end() ? std::string() : it->second;
    }
    // Enabled unless something disabled it.
    bool isEnabled(Control control) const {
        std::lock_guard lock(m_mutex);
        auto it = enabled.find(control);
        return it == enabled.end() || it->second;
    }

    std::vector<std::string> messages;
    std::string log;  // the text of Text2
    std::map<Label, std::string> labels;
    std::map<Pane, std::string> panes;
    std::map<Control, bool> enabled;
    std::map<Control, bool> checked;
    std::map<Control, int> selected;
    std::map<Control, std::vector<std::string>> listItems;
    std::vector<std::string> questions;
    std::deque<std::string> answers;
    std::deque<std::string> fileChoices;
    std::vector<std::string> fileFilters;

private:
    mutable std::mutex m_mutex;
};

}  // namespace brv
