#pragma once

#include "UserPort.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace brv {

// A UserPort with no screen, for the command-line tools: it keeps every message shown, all log
// text, the last text of each label and pane, and the last state of the controls and of playing.
// Safe to call from the MIDI thread and the window thread at once; read the fields once
// those calls are over.
class HeadlessPort : public UserPort {
public:
    void showMessage(std::string_view text) override {
        std::lock_guard lock(m_mutex);
        messages.emplace_back(text);
    }
    void insertLog(std::string_view text) override {
        std::lock_guard lock(m_mutex);
        log.append(text);
    }
    void setLabel(Label which, std::string_view caption) override {
        std::lock_guard lock(m_mutex);
        labels[which] = std::string(caption);
    }
    void setPane(Pane which, std::string_view text) override {
        std::lock_guard lock(m_mutex);
        if (which == Pane::Log) {
            log = std::string(text);
        } else {
            panes[which] = std::string(text);
        }
    }
    void setStatus(StatusPart part, std::string_view text) override {
        std::lock_guard lock(m_mutex);
        status[part] = std::string(text);
    }
    void playingChanged(bool on) override {
        std::lock_guard lock(m_mutex);
        playing = on;
    }
    void controlsChanged(const ControlState& state) override {
        std::lock_guard lock(m_mutex);
        controls = state;
    }

    std::string label(Label which) const {
        std::lock_guard lock(m_mutex);
        auto it = labels.find(which);
        return it == labels.end() ? std::string() : it->second;
    }
    std::string pane(Pane which) const {
        std::lock_guard lock(m_mutex);
        if (which == Pane::Log) return log;
        auto it = panes.find(which);
        return it == panes.end() ? std::string() : it->second;
    }

    std::vector<std::string> messages;
    std::string log;  // the text of Text2
    std::map<Label, std::string> labels;
    std::map<Pane, std::string> panes;
    std::map<StatusPart, std::string> status;
    bool playing = false;   // as last told
    ControlState controls;  // as last sent

protected:
    // A moved port gets a lock of its own: the fields move, the mutex cannot.
    struct OwnMutex : std::mutex {
        OwnMutex() = default;
        OwnMutex(OwnMutex&&) noexcept {}
        OwnMutex& operator=(OwnMutex&&) noexcept { return *this; }
    };
    mutable OwnMutex m_mutex;
};

}  // namespace brv
