/*
 * Implements the offline back-end's devices and how it records what they send. Opening "Keys"
 * makes an input that registers itself as the back-end's one current input. Opening "Rendition"
 * makes an output that only raises a count. Both devices hold a reference to the back-end, so it
 * must outlive them. Each send appends the message stamped with the back-end's current time, which
 * setTime sets; no clock is read. Every shared field is touched only under the back-end's mutex,
 * because play delivers on a thread of its own.
 */
#include "OfflineMidi.h"

#include <thread>

namespace brv {

class OfflineInput : public GatedMidiInput {
public:
    OfflineInput(OfflineMidiBackend& backend, MidiInputCallback callback)
        : GatedMidiInput(std::move(callback)), m_backend(backend) {
        std::lock_guard lock(m_backend.m_mutex);
        // A later input replaces the one registered, so play reaches only the newest input and
        // openInputs still reports 1.
        m_backend.m_input = this;
    }
    ~OfflineInput() override {
        std::lock_guard lock(m_backend.m_mutex);
        // Clears the slot only if it still holds this input, so closing a replaced input leaves
        // the newer one reachable.
        if (m_backend.m_input == this) m_backend.m_input = nullptr;
    }

private:
    OfflineMidiBackend& m_backend;
};

class OfflineOutput : public MidiOutputDevice {
public:
    explicit OfflineOutput(OfflineMidiBackend& backend) : m_backend(backend) {
        std::lock_guard lock(m_backend.m_mutex);
        // Outputs are counted, not tracked, and openOutputs reports this count.
        ++m_backend.m_outputs;
    }
    ~OfflineOutput() override {
        std::lock_guard lock(m_backend.m_mutex);
        --m_backend.m_outputs;
    }
    int send(ShortMessage message) noexcept override {
        std::lock_guard lock(m_backend.m_mutex);
        // The stamp is m_now as setTime last left it, so messages sent between two setTime calls
        // share one time.
        m_backend.m_sent.push_back({m_backend.m_now, message});
        return kMidiOk;
    }

private:
    OfflineMidiBackend& m_backend;
};

std::unique_ptr<MidiInputDevice> OfflineMidiBackend::openInput(const std::string& name, MidiInputCallback callback) {
    // Any other name opens nothing, matching the one name inputNames lists.
    if (name != "Keys") return nullptr;
    return std::make_unique<OfflineInput>(*this, std::move(callback));
}

std::unique_ptr<MidiOutputDevice> OfflineMidiBackend::openOutput(const std::string& name) {
    if (name != "Rendition") return nullptr;
    return std::make_unique<OfflineOutput>(*this);
}

void OfflineMidiBackend::play(ShortMessage message) {
    // The input is only opened, started, stopped and closed on this same (the tool's) thread, so it
    // cannot go away while the message is handled.
    GatedMidiInput* input = nullptr;
    {
        std::lock_guard lock(m_mutex);
        input = m_input;
    }
    if (!input || !input->started()) return;
    // Joined at once, so the caller waits while the message is handled on another thread.
    std::thread([input, message] { input->deliver(message); }).join();
}

void OfflineMidiBackend::setTime(double micros) {
    std::lock_guard lock(m_mutex);
    m_now = micros;
}

double OfflineMidiBackend::time() const {
    std::lock_guard lock(m_mutex);
    return m_now;
}

std::vector<OfflineMidiBackend::Sent> OfflineMidiBackend::sent() const {
    std::lock_guard lock(m_mutex);
    return m_sent;
}

int OfflineMidiBackend::openInputs() const {
    std::lock_guard lock(m_mutex);
    return m_input ? 1 : 0;
}

int OfflineMidiBackend::openOutputs() const {
    std::lock_guard lock(m_mutex);
    return m_outputs;
}

}  // namespace brv
