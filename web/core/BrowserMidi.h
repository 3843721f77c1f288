#pragma once

#include "performance/MidiDevices.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace brv {

// The MIDI layer's back-end in the page: its devices are the ones the page names (the computer
// keyboard and tap area, the built-in synthesizer, Web MIDI ports); messages come in from the page
// and go out to it, on the page's one thread.
class BrowserMidiBackend : public MidiBackend {
public:
    using Send = std::function<void(const std::string& output, ShortMessage message)>;
    explicit BrowserMidiBackend(Send send) : m_send(std::move(send)) {}

    std::vector<std::string> inputNames() override { return m_inputs; }
    std::vector<std::string> outputNames() override { return m_outputs; }
    std::unique_ptr<MidiInputDevice> openInput(const std::string& name, MidiInputCallback callback) override;
    std::unique_ptr<MidiOutputDevice> openOutput(const std::string& name) override;
    std::string systemName() const override { return "Web MIDI"; }

    // The devices the page has now; the layer lists them at its next enumerate().
    void setDevices(std::vector<std::string> inputs, std::vector<std::string> outputs);
    // Hands `message` from input `name` to the engine, if that input is open and started.
    bool deliver(const std::string& name, ShortMessage message);

private:
    friend class BrowserInput;
    std::vector<std::string> m_inputs, m_outputs;
    std::map<std::string, GatedMidiInput*> m_open;  // input name -> the input open under it
    Send m_send;
};

}  // namespace brv
