#pragma once

#include "MidiDevices.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brv {

inline constexpr const char* kBuiltInSynthName = "Built-in synthesizer";

// The built-in synthesizer: FluidSynth with a General MIDI SoundFont, so the program sounds on a
// machine without any MIDI gear. Messages are played as they come, from any thread.
class SynthOutput : public MidiOutputDevice {
public:
    enum class Audio { Device, Offline };
    // Opens the synthesizer. With Audio::Device it opens the first audio output of `drivers` that
    // works (PulseAudio, ALSA, JACK by default) with a short buffer. What cannot be had is said in
    // one line to `log`; the device then stays silent but still takes every message.
    static std::unique_ptr<SynthOutput> open(Audio audio, const MidiSystem::Log& log,
                                             const std::vector<std::string>& drivers = defaultAudioDrivers());
    static std::vector<std::string> defaultAudioDrivers() { return {"pulseaudio", "alsa", "jack"}; }
    ~SynthOutput() override;

    int send(ShortMessage message) noexcept override;

    bool hasSoundFont() const { return m_soundFontId >= 0; }
    std::string soundFont() const { return m_soundFont; }
    std::string audioDriver() const { return m_driverName; }  // empty: no audio output
    // The audio output went away after it opened (its server stopped, its device was unplugged):
    // FluidSynth says so in its log, which this program reads for that.
    bool audioLost() const;
    // Lets go of the audio output and opens one of `drivers` afresh, for an audio server that came
    // back or another that is there now. False (said to `log`) when none opens.
    bool reopenAudio(const MidiSystem::Log& log, const std::vector<std::string>& drivers);
    double bufferMilliseconds() const;  // periods x period size / rate
    // Offline use (no audio output): renders `frames` stereo frames.
    void render(float* left, float* right, int frames);

private:
    SynthOutput() = default;
    struct Handles;
    std::unique_ptr<Handles> m_handles;
    int m_soundFontId = -1;
    std::string m_soundFont;
    bool openAudio(const MidiSystem::Log& log, const std::vector<std::string>& drivers);
    std::string m_driverName;
    unsigned m_faultsAtOpen = 0;
};

// The SoundFont the synthesizer loads: $BRENVOLADA_SOUNDFONT when set, else FluidR3_GM when
// installed, else TimGM6mb. Empty when none exists.
std::string findSoundFont();

// The FluidSynth library's version.
std::string fluidSynthVersion();

// The back-end with one output device, the built-in synthesizer. The synthesizer is made when the
// devices are first listed and kept for the whole run: loading a SoundFont and opening audio take
// tens to hundreds of milliseconds, too long for every Start or bar jump, and the status line can
// then say from the start how it will sound. Closing the device only silences it (all notes off
// and all sound off on every channel). An audio output that went away makes the open device
// failed(), so playing stops as for any lost device; the next listing (Refresh) or opening (Start)
// with no device open makes a new audio output on whatever is there then. Its state (SoundFont,
// audio driver, buffer, or why it is silent) is told to `status` when it is made and whenever it
// changes.
class SynthBackend : public MidiBackend {
public:
    explicit SynthBackend(MidiSystem::Log status, SynthOutput::Audio audio = SynthOutput::Audio::Device,
                          std::vector<std::string> drivers = SynthOutput::defaultAudioDrivers())
        : m_status(std::move(status)), m_audio(audio), m_drivers(std::move(drivers)) {}
    std::vector<std::string> inputNames() override { return {}; }
    std::vector<std::string> outputNames() override;
    std::unique_ptr<MidiInputDevice> openInput(const std::string&, MidiInputCallback) override { return nullptr; }
    std::unique_ptr<MidiOutputDevice> openOutput(const std::string& name) override;

    // The synthesizer once it was first opened, else null.
    SynthOutput* synth() const { return m_synth.get(); }

private:
    // Makes the synthesizer, or a new audio output for one whose output is gone, when no device of
    // it is open; tells the status when something changed.
    void prepare();
    void tellStatus();
    MidiSystem::Log m_status;
    SynthOutput::Audio m_audio;
    std::vector<std::string> m_drivers;
    std::shared_ptr<SynthOutput> m_synth;
};

inline constexpr std::string_view kSynthSilentStatus =
    "Built-in synthesizer: its audio output is gone; it is silent until it finds one again.";
inline constexpr std::string_view kSynthAudioLostMessage =
    "The built-in synthesizer lost its audio output (the sound server stopped), so playing has stopped. Start "
    "the sound server again, then press \"Start playing\": the synthesizer looks for an audio output again.";

}  // namespace brv
