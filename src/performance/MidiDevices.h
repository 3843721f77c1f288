#pragma once

#include "InputShaping.h"
#include "MidiMessage.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brv {

// The input and output devices a player chose, by name ("" for none): positions shift when
// devices come and go.
struct DeviceChoice {
    std::string input;
    std::string output;
    bool operator==(const DeviceChoice&) const = default;
};

// Where `name` stands in a device list; -1 for "" or a name not listed.
inline int devicePosition(const std::vector<std::string>& names, const std::string& name) {
    if (name.empty()) return -1;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return int(i);
    return -1;
}

// Result codes of the device calls, kept in MidiSystem::MidiResult.
enum MidiResultCode : int {
    kMidiOk = 0,
    kMidiNoDevice = 1,     // no such device, or none open
    kMidiDeviceError = 2,  // the system refused the call
};

// Which received messages an input device hands on, for every back-end alike (the test double
// too, so that a test through it tells what a real keyboard does): every short message, real-time
// ones (clock, start, continue, stop, active sensing) included, since everything that is not a key
// passes through to the sound. System exclusive arrives as a long message of any length, which
// the engine has no way to pass on whole: it is never handed on.
constexpr bool inputHandsOn(ShortMessage message) { return shortMessageLength(statusOf(message)) != 0; }

// Says nothing of the built-in synthesizer: its own part of the status line tells whether it sounds.
inline constexpr std::string_view kNoMidiSystemMessage = "No MIDI system was found: MIDI keyboards cannot be reached.";

// Called on the MIDI layer's own thread for every short message received, one at a time.
using MidiInputCallback = std::function<void(ShortMessage)>;

// An open input device. Destroying it closes it; once the destructor returns the callback is
// never called again.
class MidiInputDevice {
public:
    virtual ~MidiInputDevice() = default;
    virtual int start() noexcept = 0;  // delivery of received messages begins
    virtual int stop() noexcept = 0;   // delivery ends
    // True once the system reported the device broken (it may be called from any thread).
    virtual bool failed() const noexcept { return false; }
};

// The gate every input back-end puts before its callback: start() opens it, stop() closes it, and
// deliver() hands on only, while it is open, the messages an input hands on (InputHandsOn). The
// flag may be flipped on one thread while messages arrive on another.
class GatedMidiInput : public MidiInputDevice {
public:
    explicit GatedMidiInput(MidiInputCallback callback) : m_callback(std::move(callback)) {}
    int start() noexcept override {
        m_open = true;
        return kMidiOk;
    }
    int stop() noexcept override {
        m_open = false;
        return kMidiOk;
    }
    bool started() const noexcept { return m_open; }
    // True when the message went to the callback.
    bool deliver(ShortMessage message) {
        if (!m_open || !inputHandsOn(message)) return false;
        m_callback(message);
        return true;
    }

private:
    MidiInputCallback m_callback;
    std::atomic<bool> m_open{false};
};

// An open output device. Destroying it closes it. send() is called under MidiSystem's lock.
class MidiOutputDevice {
public:
    virtual ~MidiOutputDevice() = default;
    virtual int send(ShortMessage message) noexcept = 0;
    // True once the system reported the device broken (it may be called from any thread).
    virtual bool failed() const noexcept { return false; }
};

// One source of devices (the system's MIDI ports, the built-in synthesizer, a test double).
// Devices are named; a back-end lists them in a fixed order and opens them by name, so a device
// that came or went between listing and opening cannot make it open the wrong one.
// No method throws.
class MidiBackend {
public:
    virtual ~MidiBackend() = default;
    virtual std::vector<std::string> inputNames() = 0;
    virtual std::vector<std::string> outputNames() = 0;
    virtual std::unique_ptr<MidiInputDevice> openInput(const std::string& name, MidiInputCallback callback) = 0;
    virtual std::unique_ptr<MidiOutputDevice> openOutput(const std::string& name) = 0;
    // The system this back-end reaches ("ALSA", "JACK"), for the status line; empty for one that
    // is no MIDI system (the built-in synthesizer, a test double).
    virtual std::string systemName() const { return {}; }
    // Why the last listing could not reach that system, empty when it could.
    virtual std::string problem() const { return {}; }
};

// The MIDI layer: the back-ends' devices in one fixed order (back-end by back-end, each in its
// own order), at most one input and one output open at a time. A device number is a position in
// the lists of the last enumerate().
//
// Thread use: everything on the window thread, except send(), which the engine also calls on the
// MIDI thread; sends are serialised.
// One message the program sent to the output device, with the time it went out.
struct SentMessage {
    std::chrono::steady_clock::time_point at;
    ShortMessage message;
};

class MidiSystem : public MidiSender {
public:
    using Log = std::function<void(const std::string&)>;
    explicit MidiSystem(std::vector<std::unique_ptr<MidiBackend>> backends) : m_backends(std::move(backends)) {}
    ~MidiSystem() override;

    // Puts `backend` before the others (its devices are listed first from the next enumerate()).
    void addFirst(std::unique_ptr<MidiBackend> backend) { m_backends.insert(m_backends.begin(), std::move(backend)); }
    // Puts `backend` after the others.
    void addLast(std::unique_ptr<MidiBackend> backend) { m_backends.push_back(std::move(backend)); }

    // Lists the devices afresh; inputNames() and outputNames() then give them.
    void enumerate();
    const std::vector<std::string>& inputNames() const { return m_inputNames; }
    const std::vector<std::string>& outputNames() const { return m_outputNames; }

    // The callback gets the input's messages as the input settings shape them.
    int openInput(int deviceNumber, MidiInputCallback callback);
    // How keys reach the engine from now on (the open input takes them from its next message).
    void setInputSettings(const InputSettings& settings);
    InputSettings inputSettings() const;
    int openOutput(int deviceNumber);
    int startInput();
    int stopInput();
    int closeInput();  // waits until no callback is running: never call it holding a lock the callback takes
    int closeOutput();
    bool inputOpen() const { return m_in != nullptr; }
    bool outputOpen() const;

    int send(ShortMessage message) noexcept override;
    // The same, kept out of the take: a voice heard on its own while choosing hands is no playing.
    int sendAside(ShortMessage message) noexcept;

    // The name of the open input or output that is gone (no longer listed by its back-end) or that
    // its system reported broken, or that a send failed on; empty while both are fine. Lists the
    // devices of the back-ends that have one open: call it on the window thread.
    std::string lostDevice();
    // One line for the status line: the MIDI systems that could list their ports and why the
    // others could not, or kNoMidiSystemMessage when none could. As of the last enumerate().
    std::string statusText() const;

    // Local control (controller 122) to value v on all sixteen channels, 0xB1..0xBF, then 0xB0.
    void sendLocalControl(int value);

    // A take: from beginTake() on, every message that goes out to an open output device is kept
    // with the time it was sent (a monotonic clock, read when the received message that caused it
    // arrived, else at the send; kept under the send lock every send takes anyway, in room made
    // beforehand for many thousands of messages, so the engine does not allocate per message). A
    // new take replaces the last.
    void beginTake();
    // The note-ons (velocity above 0) of the take so far, counted as they are sent.
    int takeNoteCount() const;
    // The take so far, and the time it began.
    std::vector<SentMessage> take() const;
    std::chrono::steady_clock::time_point takeStart() const;

    std::atomic<int> MidiResult{kMidiOk};  // result of the most recent call, from either thread

private:
    struct Entry {
        MidiBackend* backend;
        std::string name;
    };
    std::vector<std::unique_ptr<MidiBackend>> m_backends;
    std::vector<Entry> m_inputs, m_outputs;
    std::vector<std::string> m_inputNames, m_outputNames;
    std::unique_ptr<MidiInputDevice> m_in;    // MidiInHandle
    std::unique_ptr<MidiOutputDevice> m_out;  // MidiOutHandle
    Entry m_openIn{nullptr, {}}, m_openOut{nullptr, {}};
    int send(ShortMessage message, bool kept) noexcept;

    mutable std::mutex m_inputSettingsMutex;
    InputSettings m_inputSettings;
    std::atomic<int> m_inputSettingsVersion{0};
    std::atomic<bool> m_sendFailed{false};
    mutable std::mutex m_sendMutex;        // guards m_out, m_openOut and the take
    std::atomic<bool> m_recording{false};  // set once, under the send lock; read by the input wrapper
    std::chrono::steady_clock::time_point m_takeStart;
    std::vector<SentMessage> m_take;
    int m_takeNotes = 0;
};

}  // namespace brv
