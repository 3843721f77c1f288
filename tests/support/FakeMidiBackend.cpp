/*
 * Implements the hardware-free MIDI back-end. Devices share one Shared block with the backend
 * through shared_ptr. Open inputs register by name in a map guarded by registry, which each
 * delivery holds for the whole callback. Outputs append sent messages under mutex and wake waiters
 * on changed. Opening gives nullptr for refused or unlisted names; a device already open keeps
 * working after unplug.
 */
#include "FakeMidiBackend.h"

#include <algorithm>

namespace brv {

// Registration and removal both happen under registry, so a delivery either finds this device
// fully built or does not find it at all.
class FakeInputDevice : public GatedMidiInput {
public:
    FakeInputDevice(std::shared_ptr<FakeMidiBackend::Shared> shared, std::string name, MidiInputCallback callback)
        : GatedMidiInput(std::move(callback)), m_shared(std::move(shared)), m_name(std::move(name)) {
        std::lock_guard lock(m_shared->registry);
        m_shared->openInputs[m_name] = this;
    }
    ~FakeInputDevice() override {
        // Deliveries hold the registry lock: once this one is ours, no callback runs any more.
        std::lock_guard lock(m_shared->registry);
        m_shared->openInputs.erase(m_name);
    }

private:
    std::shared_ptr<FakeMidiBackend::Shared> m_shared;
    std::string m_name;
};

class FakeOutputDevice : public MidiOutputDevice {
public:
    FakeOutputDevice(std::shared_ptr<FakeMidiBackend::Shared> shared, std::string name)
        : m_shared(std::move(shared)), m_name(std::move(name)) {
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->openOutputs;
    }
    ~FakeOutputDevice() override {
        std::lock_guard lock(m_shared->mutex);
        --m_shared->openOutputs;
    }
    // The lock is released before notify_all, so a woken waitForSent can take mutex at once.
    int send(ShortMessage message) noexcept override {
        {
            std::lock_guard lock(m_shared->mutex);
            m_shared->sent[m_name].push_back(message);
        }
        m_shared->changed.notify_all();
        return kMidiOk;
    }

private:
    std::shared_ptr<FakeMidiBackend::Shared> m_shared;
    std::string m_name;
};

std::unique_ptr<MidiInputDevice> FakeMidiBackend::openInput(const std::string& name, MidiInputCallback callback) {
    if (m_refused.count(name) || std::find(m_inputs.begin(), m_inputs.end(), name) == m_inputs.end()) return nullptr;
    return std::make_unique<FakeInputDevice>(m_shared, name, std::move(callback));
}

std::unique_ptr<MidiOutputDevice> FakeMidiBackend::openOutput(const std::string& name) {
    if (m_refused.count(name) || std::find(m_outputs.begin(), m_outputs.end(), name) == m_outputs.end()) return nullptr;
    return std::make_unique<FakeOutputDevice>(m_shared, name);
}

std::thread FakeMidiBackend::deliverFromThread(const std::string& name, std::vector<ShortMessage> messages) {
    // The thread copies the shared_ptr, name and messages, so it does not rely on the backend
    // object staying alive. It locks registry per message, so an input closed midway receives none
    // of the rest.
    return std::thread([shared = m_shared, name, messages = std::move(messages)] {
        for (ShortMessage m : messages) {
            std::lock_guard lock(shared->registry);
            auto it = shared->openInputs.find(name);
            if (it != shared->openInputs.end()) it->second->deliver(m);
        }
    });
}

void FakeMidiBackend::deliverHere(const std::string& name, ShortMessage message) {
    std::lock_guard lock(m_shared->registry);
    auto it = m_shared->openInputs.find(name);
    if (it != m_shared->openInputs.end()) it->second->deliver(message);
}

std::vector<ShortMessage> FakeMidiBackend::sent(const std::string& name) const {
    std::lock_guard lock(m_shared->mutex);
    auto it = m_shared->sent.find(name);
    // An output never sent to gives an empty vector, otherwise a copy of its list.
    return it == m_shared->sent.end() ? std::vector<ShortMessage>{} : it->second;
}

void FakeMidiBackend::clearSent() {
    std::lock_guard lock(m_shared->mutex);
    m_shared->sent.clear();
}

// The predicate is checked first and after each wake, so this returns false only if the count is
// still short when the timeout ends.
bool FakeMidiBackend::waitForSent(const std::string& name, std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_shared->mutex);
    return m_shared->changed.wait_for(lock, timeout, [&] {
        auto it = m_shared->sent.find(name);
        return it != m_shared->sent.end() && it->second.size() >= count;
    });
}

int FakeMidiBackend::openOutputs() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->openOutputs;
}

int FakeMidiBackend::openInputs() const {
    std::lock_guard lock(m_shared->registry);
    return int(m_shared->openInputs.size());
}

}  // namespace brv
