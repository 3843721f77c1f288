#include "SystemMidi.h"

#include "RtMidiBackend.h"
#include "SynthBackend.h"

#include <RtMidi.h>

#include <cstdlib>

namespace brv {

std::unique_ptr<MidiSystem> createSystemMidi(const MidiSystem::Log& synthStatus) {
    // JACK must never start a server of its own: that hangs for seconds and leaves one running.
#ifndef _WIN32
    ::setenv("JACK_NO_START_SERVER", "1", 0);
#endif
    std::vector<std::unique_ptr<MidiBackend>> backends;
    backends.push_back(std::make_unique<SynthBackend>(synthStatus));

    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    for (RtMidi::Api api : apis) {
        if (api == RtMidi::RTMIDI_DUMMY || api == RtMidi::UNSPECIFIED) continue;
        // Kept even when its system cannot be reached: it lists nothing, and the status line says why.
        backends.push_back(std::make_unique<RtMidiBackend>(int(api), "Brenvolada"));
    }
    auto system = std::make_unique<MidiSystem>(std::move(backends));
    system->enumerate();
    return system;
}

std::string soundLibraryVersions() { return "RtMidi " + RtMidi::getVersion() + ", FluidSynth " + fluidSynthVersion(); }

}  // namespace brv
