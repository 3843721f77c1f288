/*
 * Devices exist only under the names the page last handed to setDevices: opening checks the name
 * against those lists, an input enters the backend's m_open map under its name when built and
 * leaves it when destroyed, and deliver routes a message from the page to whichever input is
 * registered under that name, where the input's gate decides whether it is taken. Outputs hand
 * every message straight back to the page through the backend's one Send, tagged with their own
 * name.
 */
#include "BrowserMidi.h"

#include <algorithm>

namespace brv {

class BrowserInput : public GatedMidiInput {
public:
    BrowserInput(BrowserMidiBackend& backend, std::string name, MidiInputCallback callback)
        : GatedMidiInput(std::move(callback)), m_backend(backend), m_name(std::move(name)) {
        // Opening a second input under a name already open replaces the entry, so later messages
        // for that name go to the newest input.
        m_backend.m_open[m_name] = this;
    }
    ~BrowserInput() override {
        // Erased only if the entry is still this input, so destroying an older input that was
        // replaced does not unregister the newer one.
        if (auto it = m_backend.m_open.find(m_name); it != m_backend.m_open.end() && it->second == this)
            m_backend.m_open.erase(it);
    }

private:
    BrowserMidiBackend& m_backend;
    std::string m_name;
};

class BrowserOutput : public MidiOutputDevice {
public:
    BrowserOutput(const BrowserMidiBackend::Send& send, std::string name) : m_send(send), m_name(std::move(name)) {}
    int send(ShortMessage message) noexcept override {
        if (m_send) m_send(m_name, message);
        return kMidiOk;
    }

private:
    // A reference to the backend's Send, not a copy: the output must not outlive the backend. An
    // empty Send drops messages, yet send still reports kMidiOk.
    const BrowserMidiBackend::Send& m_send;
    std::string m_name;
};

std::unique_ptr<MidiInputDevice> BrowserMidiBackend::openInput(const std::string& name, MidiInputCallback callback) {
    // A name the page has since dropped through setDevices can no longer be opened, but devices
    // already open under it stay open.
    if (std::find(m_inputs.begin(), m_inputs.end(), name) == m_inputs.end()) return nullptr;
    return std::make_unique<BrowserInput>(*this, name, std::move(callback));
}

std::unique_ptr<MidiOutputDevice> BrowserMidiBackend::openOutput(const std::string& name) {
    if (std::find(m_outputs.begin(), m_outputs.end(), name) == m_outputs.end()) return nullptr;
    return std::make_unique<BrowserOutput>(m_send, name);
}

void BrowserMidiBackend::setDevices(std::vector<std::string> inputs, std::vector<std::string> outputs) {
    m_inputs = std::move(inputs);
    m_outputs = std::move(outputs);
}

bool BrowserMidiBackend::deliver(const std::string& name, ShortMessage message) {
    const auto it = m_open.find(name);
    // False when nothing is open under the name or when the open input's own deliver refuses the
    // message.
    return it != m_open.end() && it->second->deliver(message);
}

}  // namespace brv
