#pragma once

#include "UserPort.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace brv {

// A UserPort with no screen: keeps every message and all log text, and the last text of each label
// and pane. The command-line tools print what it kept; tests assert on it. Safe to call from the
// MIDI thread and the window thread at once; read the fields once those calls are over.
class RecordingPort : public UserPort {
public:
    RecordingPort() = default;
    RecordingPort(RecordingPort&& other) noexcept
        : messages(std::move(other.messages)), log(std::move(other.log)), labels(std::move(other.labels)),
          panes(std::move(other.panes)) {}
    RecordingPort& operator=(RecordingPort&& other) noexcept {
        messages = std::move(other.messages);
        log = std::move(other.log);
        labels = std::move(other.labels);
        panes = std::move(other.panes);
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
        panes[pane] = std::string(text);
        if (pane == Pane::Text2) log = std::string(text);
    }

    std::string label(Label which) const {
        std::lock_guard lock(m_mutex);
        auto it = labels.find(which);
        return it == labels.end() ? std::string() : it->second;
    }
    std::string pane(Pane which) const {
        std::lock_guard lock(m_mutex);
        auto it = panes.find(which);
        return it == panes.end() ? std::string() : it->second;
    }

    std::vector<std::string> messages;
    std::string log;  // the text of Text2
    std::map<Label, std::string> labels;
    std::map<Pane, std::string> panes;

private:
    mutable std::mutex m_mutex;
};

}  // namespace brv
