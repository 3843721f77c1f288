#pragma once

#include "MidiDevices.h"

#include <memory>
#include <string>

namespace brv {

inline constexpr const char* kBuiltInSynthName = "Built-in synthesizer";

// The built-in synthesizer: FluidSynth with a General MIDI SoundFont, so the program sounds on a
// machine without any MIDI gear. Messages are played as they come, from any thread.
class SynthOutput : public MidiOutputDevice {
public:
    enum class Audio { Device, Offline };
    // Opens the synthesizer. With Audio::Device it opens the first audio output that works
    // (PulseAudio, ALSA, JACK) with a short buffer. What cannot be had is said in one line to
    // `log`; the device then stays silent but still takes every message.
    static std::unique_ptr<SynthOutput> open(Audio audio, const MidiSystem::Log& log);
    ~SynthOutput() override;

    int send(ShortMessage message) noexcept override;

    bool hasSoundFont() const { return m_soundFontId >= 0; }
    std::string soundFont() const { return m_soundFont; }
    std::string audioDriver() const { return m_driverName; }  // empty: no audio output
    double bufferMilliseconds() const;                        // periods x period size / rate
    // Offline use (no audio output): renders `frames` stereo frames.
    void render(float* left, float* right, int frames);

private:
    SynthOutput() = default;
    struct Handles;
    std::unique_ptr<Handles> m_handles;
    int m_soundFontId = -1;
    std::string m_soundFont;
    std::string m_driverName;
};

// The SoundFont the synthesizer loads: $BRENVOLADA_SOUNDFONT when set, else FluidR3_GM when
// installed, else TimGM6mb. Empty when none exists.
std::string FindSoundFont();

// The back-end with one output device, the built-in synthesizer.
class SynthBackend : public MidiBackend {
public:
    explicit SynthBackend(MidiSystem::Log log) : m_log(std::move(log)) {}
    std::vector<std::string> inputNames() override { return {}; }
    std::vector<std::string> outputNames() override { return {kBuiltInSynthName}; }
    std::unique_ptr<MidiInputDevice> openInput(const std::string&, MidiInputCallback) override { return nullptr; }
    std::unique_ptr<MidiOutputDevice> openOutput(const std::string& name) override;

private:
    MidiSystem::Log m_log;
};

}  // namespace brv
