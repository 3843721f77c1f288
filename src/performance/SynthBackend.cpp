#include "SynthBackend.h"

#include <fluidsynth.h>

#include <atomic>
#include <string_view>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace brv {
namespace {

// Errors of an audio output after it opened: FluidSynth tells of a lost output only in its log
// ("Help! Lost the connection to the JACK server", a failed write to PulseAudio or ALSA). The log is
// process-wide, so the count is too: the program has one synthesizer, and a second one (a test's)
// would take a fault of the first for its own, which errs on the side of stopping.
std::atomic<unsigned> g_audioFaults{0};

bool speaksOfAudio(std::string_view message) {
    for (const std::string_view word : {"JACK", "jack", "audio", "Audio", "ALSA", "PulseAudio", "Lost", "write"})
        if (message.find(word) != std::string_view::npos) return true;
    return false;
}

// FluidSynth's log is process-wide: set it once. Its own errors (an audio driver that cannot
// open, for instance) are expected here and reported in our own words instead.
void quietFluidLog(int level, const char* message, void*) {
    if (level == FLUID_PANIC) std::fprintf(stderr, "fluidsynth: %s\n", message);
    if ((level == FLUID_PANIC || level == FLUID_ERR) && message && speaksOfAudio(message)) ++g_audioFaults;
}

void setFluidLogOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, &quietFluidLog, nullptr);
    });
}

constexpr int kPeriods = 2;
constexpr int kPeriodSize = 128;  // 2 x 128 frames: 5.8 ms at 44.1 kHz

}  // namespace

struct SynthOutput::Handles {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_audio_driver_t* driver = nullptr;
    ~Handles() {
        // Driver first: it calls into the synth from its own thread until deleted.
        if (driver) delete_fluid_audio_driver(driver);
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
};

std::string fluidSynthVersion() { return fluid_version_str(); }

std::string findSoundFont() {
    if (const char* chosen = std::getenv("BRENVOLADA_SOUNDFONT"); chosen && *chosen) return chosen;
    for (const char* path : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/soundfonts/FluidR3_GM.sf2",
                             "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/soundfonts/default.sf2"}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) return path;
    }
    return {};
}

std::unique_ptr<SynthOutput> SynthOutput::open(Audio audio, const MidiSystem::Log& log,
                                               const std::vector<std::string>& drivers) {
    setFluidLogOnce();
    std::unique_ptr<SynthOutput> output(new SynthOutput);
    auto handles = std::make_unique<Handles>();
    handles->settings = new_fluid_settings();
    if (!handles->settings) {
        if (log) log("Built-in synthesizer: FluidSynth could not start; it stays silent.");
        return output;
    }
    fluid_settings_setint(handles->settings, "synth.threadsafe-api", 1);  // the MIDI thread plays notes
    fluid_settings_setint(handles->settings, "audio.periods", kPeriods);
    fluid_settings_setint(handles->settings, "audio.period-size", kPeriodSize);
    fluid_settings_setint(handles->settings, "audio.jack.autoconnect", 1);
    handles->synth = new_fluid_synth(handles->settings);
    if (!handles->synth) {
        if (log) log("Built-in synthesizer: FluidSynth could not start; it stays silent.");
        output->m_handles = std::move(handles);
        return output;
    }

    output->m_soundFont = findSoundFont();
    if (!output->m_soundFont.empty())
        output->m_soundFontId = fluid_synth_sfload(handles->synth, output->m_soundFont.c_str(), 1);
    if (output->m_soundFontId == FLUID_FAILED) output->m_soundFontId = -1;
    if (output->m_soundFontId < 0 && log)
        log(output->m_soundFont.empty()
                ? "Built-in synthesizer: no SoundFont found (install fluid-soundfont-gm or timgm6mb-soundfont); it "
                  "stays silent."
                : "Built-in synthesizer: the SoundFont " + output->m_soundFont +
                      " could not be loaded; it stays silent.");

    output->m_handles = std::move(handles);
    if (audio == Audio::Device) output->openAudio(log, drivers);
    return output;
}

bool SynthOutput::openAudio(const MidiSystem::Log& log, const std::vector<std::string>& drivers) {
    Handles& handles = *m_handles;
    m_driverName.clear();
    for (const std::string& driver : drivers) {
        fluid_settings_setstr(handles.settings, "audio.driver", driver.c_str());
        handles.driver = new_fluid_audio_driver(handles.settings, handles.synth);
        if (handles.driver) {
            m_driverName = driver;
            m_faultsAtOpen = g_audioFaults.load();  // errors while drivers were tried are no loss
            return true;
        }
    }
    std::string tried;
    for (const std::string& driver : drivers) tried += (tried.empty() ? "" : ", ") + driver;
    if (log) log("Built-in synthesizer: no audio output could be opened (tried " + tried + "); it is silent.");
    return false;
}

bool SynthOutput::audioLost() const { return m_handles && m_handles->driver && g_audioFaults.load() != m_faultsAtOpen; }

bool SynthOutput::reopenAudio(const MidiSystem::Log& log, const std::vector<std::string>& drivers) {
    if (!m_handles || !m_handles->synth) return false;
    if (m_handles->driver) {
        delete_fluid_audio_driver(m_handles->driver);
        m_handles->driver = nullptr;
    }
    return openAudio(log, drivers);
}

SynthOutput::~SynthOutput() = default;

double SynthOutput::bufferMilliseconds() const {
    if (!m_handles || !m_handles->settings) return 0;
    int periods = 0, size = 0;
    double rate = 0;
    fluid_settings_getint(m_handles->settings, "audio.periods", &periods);
    fluid_settings_getint(m_handles->settings, "audio.period-size", &size);
    fluid_settings_getnum(m_handles->settings, "synth.sample-rate", &rate);
    return rate > 0 ? 1000.0 * periods * size / rate : 0;
}

int SynthOutput::send(ShortMessage message) noexcept {
    if (!m_handles || !m_handles->synth) return kMidiDeviceError;
    fluid_synth_t* synth = m_handles->synth;
    const int status = statusOf(message);
    const int channel = status & 0x0F;
    const int data1 = data1Of(message) & 0x7F;
    const int data2 = data2Of(message) & 0x7F;
    int result = FLUID_OK;
    switch (status & 0xF0) {
    case 0x80: result = fluid_synth_noteoff(synth, channel, data1); break;
    case 0x90:
        result = data2 ? fluid_synth_noteon(synth, channel, data1, data2) : fluid_synth_noteoff(synth, channel, data1);
        break;
    case 0xA0: result = fluid_synth_key_pressure(synth, channel, data1, data2); break;
    case 0xB0: result = fluid_synth_cc(synth, channel, data1, data2); break;
    case 0xC0: result = fluid_synth_program_change(synth, channel, data1); break;
    case 0xD0: result = fluid_synth_channel_pressure(synth, channel, data1); break;
    case 0xE0: result = fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7)); break;
    default:
        if (status == 0xFF) result = fluid_synth_system_reset(synth);
        break;
    }
    // A note-off for a key that is not sounding "fails" in FluidSynth; for us it is done.
    (void)result;
    return kMidiOk;
}

void SynthOutput::render(float* left, float* right, int frames) {
    if (!m_handles || !m_handles->synth) {
        for (int i = 0; i < frames; ++i) left[i] = right[i] = 0;
        return;
    }
    fluid_synth_write_float(m_handles->synth, frames, left, 0, 1, right, 0, 1);
}

namespace {

// The built-in synthesizer as an open output device: closing it silences the synthesizer, which
// itself stays open for the next Start.
class KeptSynthDevice : public MidiOutputDevice {
public:
    explicit KeptSynthDevice(std::shared_ptr<SynthOutput> synth) : m_synth(std::move(synth)) {}
    ~KeptSynthDevice() override {
        for (std::uint8_t channel = 0; channel < 16; ++channel) {
            m_synth->send(packShortMessage(std::uint8_t(0xB0 | channel), 123, 0));  // all notes off
            m_synth->send(packShortMessage(std::uint8_t(0xB0 | channel), 120, 0));  // all sound off
        }
    }
    int send(ShortMessage message) noexcept override { return m_synth->send(message); }
    bool failed() const noexcept override { return m_synth->audioLost(); }

private:
    std::shared_ptr<SynthOutput> m_synth;
};

}  // namespace

void SynthBackend::tellStatus() {
    if (!m_status || !m_synth->hasSoundFont()) return;
    if (m_audio == SynthOutput::Audio::Device && m_synth->audioDriver().empty()) return;  // already said why
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", m_synth->bufferMilliseconds());
    m_status("Built-in synthesizer: " + std::filesystem::path(m_synth->soundFont()).filename().string() +
             (m_audio == SynthOutput::Audio::Offline
                  ? std::string(" (offline)")
                  : " through " + m_synth->audioDriver() + ", " + buffer + " ms buffer") +
             ".");
}

void SynthBackend::prepare() {
    if (!m_synth) {
        m_synth = SynthOutput::open(m_audio, m_status, m_drivers);
        tellStatus();
        return;
    }
    // Only while no device of it is open: its sound must not change under a performance.
    const bool idle = m_synth.use_count() == 1;
    if (idle && m_audio == SynthOutput::Audio::Device && (m_synth->audioDriver().empty() || m_synth->audioLost())) {
        if (m_synth->reopenAudio(m_status, m_drivers)) tellStatus();
    }
}

std::vector<std::string> SynthBackend::outputNames() {
    prepare();
    return {kBuiltInSynthName};
}

std::unique_ptr<MidiOutputDevice> SynthBackend::openOutput(const std::string& name) {
    if (name != kBuiltInSynthName) return nullptr;
    prepare();
    return std::make_unique<KeptSynthDevice>(m_synth);
}

}  // namespace brv
