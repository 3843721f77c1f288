#pragma once

#include "performance/MidiDevices.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace brv {

// A MIDI back-end with no hardware, for playing a piece offline: one input, "Keys", whose messages
// the tool hands in, and one output, "Rendition", that keeps every message sent to it with the time
// the tool says it is (a tap's time, not the clock's).
class OfflineMidiBackend : public MidiBackend {
public:
    struct Sent {
        double micros;
        ShortMessage message;
    };

    std::vector<std::string> inputNames() override { return {"Keys"}; }
    std::vector<std::string> outputNames() override { return {"Rendition"}; }
    std::unique_ptr<MidiInputDevice> openInput(const std::string& name, MidiInputCallback callback) override;
    std::unique_ptr<MidiOutputDevice> openOutput(const std::string& name) override;
    std::string systemName() const override { return "offline"; }

    // Hands `message` to the open, started input on a thread of its own, as the MIDI layer's thread
    // would, and returns once the engine has handled it. Dropped while the input is closed or stopped.
    void play(ShortMessage message);
    // The time stamped on what is sent from now on.
    void setTime(double micros);
    double time() const;
    // Everything sent so far; and the devices open now.
    std::vector<Sent> sent() const;
    int openInputs() const;
    int openOutputs() const;

private:
    friend class OfflineInput;
    friend class OfflineOutput;
    mutable std::mutex m_mutex;
    GatedMidiInput* m_input = nullptr;  // the open input, if any
    int m_outputs = 0;
    double m_now = 0;
    std::vector<Sent> m_sent;
};

}  // namespace brv
