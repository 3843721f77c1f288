#pragma once

#include "app/Dialogs.h"
#include "score/HeadlessPort.h"
#include "window/Controls.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace brv {

// A scripted face for tests: besides what HeadlessPort keeps (the last ControlState among it), it
// answers the prompting commands' dialogs from queues the test fills (an empty queue answers as a
// cancelled dialog) and keeps every question asked. The controls read as the window would show
// the state it was last sent, by the window's names for them.
class RecordingPort : public HeadlessPort, public Dialogs {
public:
    std::string ask(std::string_view prompt) override {
        std::lock_guard lock(m_mutex);
        questions.emplace_back(prompt);
        return next(answers);
    }
    // An empty queue cancels the prompt.
    std::optional<std::string> askOrCancel(std::string_view prompt) override {
        std::lock_guard lock(m_mutex);
        questions.emplace_back(prompt);
        if (answers.empty()) return std::nullopt;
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
    void controlsChanged(const ControlState& state) override {
        HeadlessPort::controlsChanged(state);
        std::lock_guard lock(m_mutex);
        listItems[Control::InputDevices] = state.inputs;
        listItems[Control::OutputDevices] = state.outputs;
    }

    // Whether the window would offer the control now.
    bool isEnabled(Control control) const {
        std::lock_guard lock(m_mutex);
        switch (control) {
        case Control::StartPlaying:
        case Control::InputDevices:
        case Control::OutputDevices: return !playing;
        case Control::StopPlaying: return playing;
        case Control::VariableHands: return controls.joinedBarsEditable;
        case Control::SavePerformance: return controls.takeToSave;
        case Control::LeftPlaysItself: return controls.leftPlaysItselfOffered;
        case Control::EveryBeat: return controls.everyBeatOffered;
        case Control::PlayRepeats: return controls.playRepeatsOffered;
        case Control::OrnamentsEach:
        case Control::OrnamentsLeftOut: return controls.ornamentsOffered;
        default: return true;
        }
    }
    // The mark the window would show on a control.
    bool isChecked(Control control) const {
        std::lock_guard lock(m_mutex);
        switch (control) {
        case Control::OneHand: return controls.oneHand;
        case Control::TwoHands: return controls.twoHands;
        case Control::ShowNotes: return controls.showNotes;
        case Control::PlayAllNotes: return controls.playAllNotes;
        case Control::BalanceOff: return controls.balanceOff;
        case Control::PressPlaysStep: return controls.pressPlays == 0;
        case Control::PressPlaysBeat: return controls.pressPlays == 1;
        case Control::PressPlaysBar: return controls.pressPlays == 2;
        case Control::LeftPlaysItself: return controls.leftPlaysItself;
        case Control::EveryBeat: return controls.everyBeat;
        case Control::PlayRepeats: return controls.playRepeats;
        case Control::OrnamentsEach: return controls.ornamentsEach;
        case Control::OrnamentsLeftOut: return !controls.ornamentsEach;
        default: return false;
        }
    }
    // The position the window would show as chosen in a device list, -1 none.
    int selectedIndex(Control list) const {
        std::lock_guard lock(m_mutex);
        return list == Control::InputDevices ? controls.input : list == Control::OutputDevices ? controls.output : -1;
    }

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
