#pragma once

#include "UserPort.h"

#include <map>
#include <string>
#include <vector>

namespace brv {

// A UserPort with no screen: keeps every message and all log text, and the last caption of each
// label. The command-line tools print what it kept; tests assert on it.
class RecordingPort : public UserPort {
public:
    void showMessage(std::string_view text) override { messages.emplace_back(text); }
    void insertLog(std::string_view text) override { log.append(text); }
    void setLabel(Label label, std::string_view caption) override { labels[label] = std::string(caption); }

    std::string label(Label which) const {
        auto it = labels.find(which);
        return it == labels.end() ? std::string() : it->second;
    }

    std::vector<std::string> messages;
    std::string log;
    std::map<Label, std::string> labels;
};

}  // namespace brv
