#pragma once

#include "score/HeadlessPort.h"

#include <string>

namespace brv {

// Keeps the last text of the panes and the log only, so a long run does not measure a growing log.
class PanePort : public HeadlessPort {
public:
    void insertLog(std::string_view text) override { m_log.assign(text); }
    void setPane(Pane, std::string_view text) override { m_pane.assign(text); }

private:
    std::string m_log, m_pane;
};

}  // namespace brv
