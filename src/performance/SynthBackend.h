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

// The FluidSynth library's version.
std::string FluidSynthVersion();

// The back-end with one output device, the built-in synthesizer. The synthesizer is made when it
// is first opened and kept for the whole run: loading a SoundFont and opening audio take tens to
// hundreds of milliseconds, too long for every Start or bar jump. Closing the device only
// silences it (all notes off and all sound off on every channel). Its state (SoundFont, audio
// driver, buffer, or why it stays silent) is told once, to `status`, when it is made.
class SynthBackend : public MidiBackend {
public:
    explicit SynthBackend(MidiSystem::Log status, SynthOutput::Audio audio = SynthOutput::Audio::Device)
        : m_status(std::move(status)), m_audio(audio) {}
    std::vector<std::string> inputNames() override { return {}; }
    std::vector<std::string> outputNames() override { return {kBuiltInSynthName}; }
    std::unique_ptr<MidiInputDevice> openInput(const std::string&, MidiInputCallback) override { return nullptr; }
    std::unique_ptr<MidiOutputDevice> openOutput(const std::string& name) override;

    // The synthesizer once it was first opened, else null.
    SynthOutput* synth() const { return m_synth.get(); }

private:
    MidiSystem::Log m_status;
    SynthOutput::Audio m_audio;
    std::shared_ptr<SynthOutput> m_synth;
};

}  // namespace brv
