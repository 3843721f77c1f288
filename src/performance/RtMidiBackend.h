#pragma once

#include "MidiDevices.h"

#include <memory>
#include <string>

namespace brv {

// The system's MIDI ports through RtMidi, one back-end per RtMidi API (ALSA sequencer, JACK,
// CoreMIDI, Windows MM). Everything RtMidi throws or reports stops here.
class RtMidiBackend : public MidiBackend {
public:
    // `api` is an RtMidi::Api value. A back-end whose system cannot be reached lists no device.
    RtMidiBackend(int api, std::string clientName);
    ~RtMidiBackend() override;

    bool available() const { return m_available; }
    std::string apiName() const;

    std::vector<std::string> inputNames() override;
    std::vector<std::string> outputNames() override;
    std::unique_ptr<MidiInputDevice> openInput(const std::string& name, MidiInputCallback callback) override;
    std::unique_ptr<MidiOutputDevice> openOutput(const std::string& name) override;
    std::string systemName() const override;
    std::string problem() const override;

private:
    void openProbes();
    bool serverDown();  // true while the back-end's server (JACK) is known to be gone
    struct Probe;
    int m_api;
    std::string m_clientName;
    std::unique_ptr<Probe> m_probe;  // a client of each kind, for listing
    bool m_available = false;
};

}  // namespace brv
