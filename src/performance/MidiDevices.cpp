/*
 * Implements the MIDI layer. enumerate() flattens every back-end's device names into one list of
 * entries, and a device number opens the entry at that position through its own back-end, by name.
 * Received messages pass through an InputShaper per open input before they reach the caller's
 * callback. Sent messages pass one mutex that guards the output device, its entry and the take;
 * while a take is recorded, each successful kept send is appended with a time, read when the
 * received message that caused it arrived if it was sent from inside the input callback. The
 * device calls store their result code in MidiResult.
 */
#include "MidiDevices.h"

#include <algorithm>

namespace brv {
namespace {

// While a take is recorded, the clock is read once per received message, on the MIDI layer's
// thread, and every message the engine sends for it carries that time: the notes of one step go
// out within the same microsecond, and one clock read instead of ten keeps recording cheap.
thread_local const std::chrono::steady_clock::time_point* t_receivedAt = nullptr;

}  // namespace

MidiSystem::~MidiSystem() {
    // The input closes first: once its callback can no longer run, no send from inside it can
    // reach the output while the output closes.
    closeInput();
    closeOutput();
}

void MidiSystem::enumerate() {
    m_inputs.clear();
    m_outputs.clear();
    // Entries hold raw pointers to back-ends owned by m_backends. addFirst and addLast move the
    // unique_ptrs but not the back-ends, so open devices' entries stay valid.
    for (const auto& backend : m_backends) {
        for (auto& name : backend->inputNames()) m_inputs.push_back({backend.get(), std::move(name)});
        for (auto& name : backend->outputNames()) m_outputs.push_back({backend.get(), std::move(name)});
    }
    m_inputNames.clear();
    m_outputNames.clear();
    // The name lists run parallel to the entries, so a position in inputNames() is the device
    // number openInput takes.
    for (const auto& e : m_inputs) m_inputNames.push_back(e.name);
    for (const auto& e : m_outputs) m_outputNames.push_back(e.name);
    MidiResult = kMidiOk;
}

int MidiSystem::openInput(int deviceNumber, MidiInputCallback callback) {
    // Closing first means a failed open leaves no input open, rather than the previous one.
    closeInput();
    // With three inputs listed, both 3 and -1 give kMidiNoDevice.
    if (deviceNumber < 0 || std::size_t(deviceNumber) >= m_inputs.size()) return MidiResult = kMidiNoDevice;
    const Entry& e = m_inputs[std::size_t(deviceNumber)];
    // Each open input shapes its own keys (its bounces, its latched key), by the settings of the
    // moment: a change takes effect from the next message.
    auto shaper = std::make_shared<InputShaper>(inputSettings());
    // Shaper and version sit behind shared pointers because the callback is a const lambda held in
    // a std::function: it cannot change its captures, only what they point at. The version is
    // compared on every message, and the settings mutex is taken only after setInputSettings
    // raised it. A rebuilt shaper starts without the old one's state.
    auto version = std::make_shared<int>(m_inputSettingsVersion.load());
    m_in = e.backend->openInput(e.name, [this, shaper, version, callback = std::move(callback)](ShortMessage message) {
        if (const int now = m_inputSettingsVersion.load(); now != *version) {
            *shaper = InputShaper(inputSettings());
            *version = now;
        }
        const bool recording = m_recording.load(std::memory_order_relaxed);
        // The clock is read only when a take needs the time or the shaper's guard needs it;
        // otherwise the shaper gets a default time point.
        const bool timed = recording || shaper->settings().guardMillis > 0;
        const auto at = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
        const InputShaper::Out out = shaper->shape(message, at);
        // t_receivedAt points at the local `at` only while the callback runs, and is cleared
        // before `at` goes out of scope. Being thread_local, it marks only sends made on this
        // thread from inside the callback.
        if (recording) t_receivedAt = &at;
        for (int i = 0; i < out.count; ++i) callback(out.messages[std::size_t(i)]);
        t_receivedAt = nullptr;
    });
    // The entry is kept by value, so lostDevice can still ask the back-end that opened the device
    // after a later enumerate().
    m_openIn = m_in ? e : Entry{nullptr, {}};
    return MidiResult = m_in ? kMidiOk : kMidiDeviceError;
}

void MidiSystem::setInputSettings(const InputSettings& settings) {
    {
        std::lock_guard lock(m_inputSettingsMutex);
        m_inputSettings = settings;
    }
    // The version rises only after the new settings are stored, so an input that sees the new
    // number reads them.
    ++m_inputSettingsVersion;
}

InputSettings MidiSystem::inputSettings() const {
    std::lock_guard lock(m_inputSettingsMutex);
    return m_inputSettings;
}

int MidiSystem::openOutput(int deviceNumber) {
    closeOutput();
    if (deviceNumber < 0 || std::size_t(deviceNumber) >= m_outputs.size()) return MidiResult = kMidiNoDevice;
    const Entry& e = m_outputs[std::size_t(deviceNumber)];
    // The device opens outside the send lock, so a slow open holds up no sends; only the swap is
    // locked.
    auto device = e.backend->openOutput(e.name);
    std::lock_guard lock(m_sendMutex);
    m_out = std::move(device);
    m_openOut = m_out ? e : Entry{nullptr, {}};
    m_sendFailed = false;
    return MidiResult = m_out ? kMidiOk : kMidiDeviceError;
}

int MidiSystem::startInput() { return MidiResult = m_in ? m_in->start() : kMidiNoDevice; }
int MidiSystem::stopInput() { return MidiResult = m_in ? m_in->stop() : kMidiNoDevice; }

int MidiSystem::closeInput() {
    if (!m_in) return MidiResult = kMidiNoDevice;
    m_in.reset();
    m_openIn = {nullptr, {}};
    return MidiResult = kMidiOk;
}

int MidiSystem::closeOutput() {
    // The old device is moved out under the lock and destroyed when `closing` leaves scope, after
    // the lock is released.
    std::unique_ptr<MidiOutputDevice> closing;
    {
        std::lock_guard lock(m_sendMutex);
        closing = std::move(m_out);
        m_openOut = {nullptr, {}};
    }
    return MidiResult = closing ? kMidiOk : kMidiNoDevice;
}

bool MidiSystem::outputOpen() const {
    std::lock_guard lock(m_sendMutex);
    return m_out != nullptr;
}

int MidiSystem::send(ShortMessage message) noexcept { return send(message, true); }

int MidiSystem::sendAside(ShortMessage message) noexcept { return send(message, false); }

int MidiSystem::send(ShortMessage message, bool kept) noexcept {
    std::lock_guard lock(m_sendMutex);
    const int result = m_out ? m_out->send(message) : kMidiNoDevice;
    // With no output open the result is kMidiNoDevice and no failure is marked, so lostDevice
    // reports only failures of a device that was open.
    if (m_out && result != kMidiOk) m_sendFailed = true;
    if (kept && result == kMidiOk && m_recording.load(std::memory_order_relaxed)) {
        m_take.push_back({t_receivedAt ? *t_receivedAt : std::chrono::steady_clock::now(), message});
        // Status 0x90..0x9F with velocity above 0 is a note-on; a note-on with velocity 0, which
        // acts as a note-off, is not counted.
        if ((statusOf(message) & 0xF0) == 0x90 && data2Of(message) > 0) ++m_takeNotes;
    }
    return MidiResult = result;
}

void MidiSystem::beginTake() {
    std::lock_guard lock(m_sendMutex);
    m_take.clear();
    m_takeNotes = 0;
    m_take.reserve(1 << 18);  // 4 MB: a long evening of ten-note chords before it ever grows
    m_takeStart = std::chrono::steady_clock::now();
    // The flag is set last, under the same lock every send takes, so no send keeps anything in a
    // half-reset take.
    m_recording = true;
}

int MidiSystem::takeNoteCount() const {
    std::lock_guard lock(m_sendMutex);
    return m_takeNotes;
}

std::vector<SentMessage> MidiSystem::take() const {
    std::lock_guard lock(m_sendMutex);
    // Returns a copy the caller can read while sends keep appending.
    return m_take;
}

std::chrono::steady_clock::time_point MidiSystem::takeStart() const {
    std::lock_guard lock(m_sendMutex);
    return m_takeStart;
}

std::string MidiSystem::lostDevice() {
    auto listed = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // The input is checked first and, when lost, reported alone. It is lost when it reports
    // failure or its back-end no longer lists its name.
    if (m_in && (m_in->failed() || !listed(m_openIn.backend->inputNames(), m_openIn.name))) return m_openIn.name;
    Entry out{nullptr, {}};
    bool broken = false;
    {
        std::lock_guard lock(m_sendMutex);
        // Only the output's entry and state are read under the lock; the back-end listing runs
        // after it is released.
        if (!m_out) return {};
        out = m_openOut;
        broken = m_out->failed() || m_sendFailed;
    }
    if (broken || !listed(out.backend->outputNames(), out.name)) return out.name;
    return {};
}

std::string MidiSystem::statusText() const {
    std::string working, problems;
    for (const auto& backend : m_backends) {
        const std::string name = backend->systemName();
        // Back-ends with no system name are skipped, so with only the built-in synthesizer or a
        // test double the result is kNoMidiSystemMessage.
        if (name.empty()) continue;
        const std::string problem = backend->problem();
        std::string& list = problem.empty() ? working : problems;
        // Working systems are joined by commas and problems by semicolons. For example, two
        // working systems and one problem give "MIDI devices through ALSA, JACK (problem)".
        if (!list.empty()) list += problem.empty() ? ", " : "; ";
        list += problem.empty() ? name : problem;
    }
    if (working.empty()) return std::string(kNoMidiSystemMessage);
    return "MIDI devices through " + working + (problems.empty() ? "" : " (" + problems + ")");
}

void MidiSystem::sendLocalControl(int value) {
    // n runs from 1 to 16, and n & 0x0F turns 16 into 0, so channels 0xB1..0xBF go first and 0xB0
    // last. The value is cut to 7 bits, so 128 sends 0. Each send is kept in a running take.
    for (int n = 1; n <= 16; ++n)
        send(packShortMessage(std::uint8_t(0xB0 | (n & 0x0F)), 122, std::uint8_t(value & 0x7F)));
}

}  // namespace brv
