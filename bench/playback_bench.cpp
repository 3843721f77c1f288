// How long "Start playing", "Stop playing" and ">" take with the built-in synthesizer chosen: each
// runs the MIDI layer's open and close of the output device. The synthesizer's audio output is
// whatever this machine has (none without a sound card or a JACK server: then only the SoundFont).

#include "app/Session.h"
#include "performance/SynthBackend.h"
#include "score/FileLines.h"
#include "support/FakeMidiBackend.h"
#include "support/RecordingPort.h"

#include <benchmark/benchmark.h>

namespace {

struct Rig {
    Rig() : lines(brv::readWholeFile(BRV_EXAMPLES_DIR "/ode-to-joy.midxml").value_or("")) {
        std::vector<std::unique_ptr<brv::MidiBackend>> backends;
        backends.push_back(std::make_unique<brv::SynthBackend>([](const std::string&) {}));
        backends.push_back(
            std::make_unique<brv::FakeMidiBackend>(std::vector<std::string>{"Keys"}, std::vector<std::string>{}));
        midi = std::make_unique<brv::MidiSystem>(std::move(backends));
        session = std::make_unique<brv::Session>(port, port, *midi, &lines);
        session->load();
        port.fileChoices.push_back("/bench/ode-to-joy.midxml");
        session->openMidiXmlFile();
        session->chooseInput(0);   // Keys
        session->chooseOutput(0);  // the built-in synthesizer
    }
    ~Rig() { session->unload(); }
    brv::TextLineSource lines;
    brv::RecordingPort port;
    std::unique_ptr<brv::MidiSystem> midi;
    std::unique_ptr<brv::Session> session;
};

void startStopNext(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        rig.session->playback().start();
        rig.session->playback().nextBar();
        rig.session->playback().stop();
    }
    if (!rig.port.messages.empty()) state.SkipWithError(rig.port.messages.front().c_str());
}
BENCHMARK(startStopNext)->Unit(benchmark::kMillisecond);

}  // namespace
