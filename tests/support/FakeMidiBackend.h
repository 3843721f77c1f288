#pragma once

#include "performance/MidiDevices.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace brv {

// A MIDI back-end with no hardware, for tests and benchmarks: named inputs whose messages the test
// delivers from a thread of its own (handed on as a real input hands them on), and named outputs
// that record every message sent to them.
class FakeMidiBackend : public MidiBackend {
public:
    FakeMidiBackend(std::vector<std::string> inputs, std::vector<std::string> outputs)
        : m_shared(std::make_shared<Shared>()), m_inputs(std::move(inputs)), m_outputs(std::move(outputs)) {}

    std::vector<std::string> inputNames() override { return m_inputs; }
    std::vector<std::string> outputNames() override { return m_outputs; }
    std::unique_ptr<MidiInputDevice> openInput(const std::string& name, MidiInputCallback callback) override;
    std::unique_ptr<MidiOutputDevice> openOutput(const std::string& name) override;
    // It stands for a MIDI system whose ports are always reachable.
    std::string systemName() const override { return "test ports"; }

    // Devices that are listed but refuse to open, as a device unplugged after listing would.
    void refuseToOpen(const std::string& name) { m_refused.insert(name); }
    // A device plugged in or pulled out: the lists change (an open device stays open, as a pulled
    // cable leaves the program's handle).
    void plugIn(const std::string& input, const std::string& output) {
        if (!input.empty()) m_inputs.push_back(input);
        if (!output.empty()) m_outputs.push_back(output);
    }
    void unplug(const std::string& name) {
        std::erase(m_inputs, name);
        std::erase(m_outputs, name);
    }

    // Delivers `messages` to the open input `name` on a new thread, as the MIDI layer's thread
    // would, and returns that thread (join it). Messages to a closed or stopped input are dropped.
    std::thread deliverFromThread(const std::string& name, std::vector<ShortMessage> messages);
    // Delivers one message on the calling thread, for measuring without a thread per message.
    void deliverHere(const std::string& name, ShortMessage message);
    // The same, waiting until all are delivered.
    void deliver(const std::string& name, std::vector<ShortMessage> messages) {
        deliverFromThread(name, std::move(messages)).join();
    }

    // Everything sent to output `name` so far, and clearing it.
    std::vector<ShortMessage> sent(const std::string& name) const;
    void clearSent();
    // Waits until output `name` has received at least `count` messages, at most `timeout`.
    bool waitForSent(const std::string& name, std::size_t count, std::chrono::milliseconds timeout) const;
    // Outputs and inputs open right now.
    int openOutputs() const;
    int openInputs() const;

private:
    struct Shared {
        mutable std::mutex registry;  // openInputs; held while a message is delivered
        mutable std::mutex mutex;
        mutable std::condition_variable changed;
        std::map<std::string, std::vector<ShortMessage>> sent;
        std::map<std::string, class FakeInputDevice*> openInputs;
        int openOutputs = 0;
    };
    friend class FakeInputDevice;
    friend class FakeOutputDevice;

    std::shared_ptr<Shared> m_shared;
    std::vector<std::string> m_inputs;
    std::vector<std::string> m_outputs;
    std::set<std::string> m_refused;
};

// The MIDI layer most tests use: this back-end alone, with the given devices; `fake` is set to it.
inline std::unique_ptr<MidiSystem> makeFakeMidiSystem(std::vector<std::string> inputs, std::vector<std::string> outputs,
                                                      FakeMidiBackend*& fake) {
    auto backend = std::make_unique<FakeMidiBackend>(std::move(inputs), std::move(outputs));
    fake = backend.get();
    std::vector<std::unique_ptr<MidiBackend>> backends;
    backends.push_back(std::move(backend));
    return std::make_unique<MidiSystem>(std::move(backends));
}

}  // namespace brv
