#include "RtMidiBackend.h"

#include "SynthBackend.h"

#include <RtMidi.h>

#include <atomic>
#include <cstdlib>

namespace brv {
namespace {

// With an error callback RtMidi reports instead of throwing (constructors excepted, which are
// wrapped). Warnings such as "JACK server not running" are expected and kept quiet.
void ignoreRtMidiError(RtMidiError::Type, const std::string&, void*) {}

template <typename Client>
std::unique_ptr<Client> makeClient(int api, const std::string& name) {
    try {
        auto client = std::make_unique<Client>(static_cast<RtMidi::Api>(api), name);
        client->setErrorCallback(&ignoreRtMidiError, nullptr);
        return client;
    } catch (const RtMidiError&) {
        return nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

template <typename Client>
std::vector<std::string> portNames(Client* client) {
    std::vector<std::string> names;
    if (!client) return names;
    try {
        const unsigned count = client->getPortCount();
        for (unsigned i = 0; i < count; ++i) names.push_back(client->getPortName(i));
    } catch (const std::exception&) {
        names.clear();
    }
    return names;
}

template <typename Client>
bool openByName(Client& client, const std::string& name, const std::string& portName) {
    try {
        const unsigned count = client.getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            if (client.getPortName(i) == name) {
                client.openPort(i, portName);
                return client.isPortOpen();
            }
        }
    } catch (const std::exception&) {}
    return false;
}

class RtMidiInputDevice : public MidiInputDevice {
public:
    RtMidiInputDevice(std::unique_ptr<RtMidiIn> client, MidiInputCallback callback)
        : m_client(std::move(client)), m_callback(std::move(callback)) {
        try {
            m_client->ignoreTypes(true, false, false);  // see InputHandsOn: no system exclusive
            m_client->setCallback(&RtMidiInputDevice::received, this);
        } catch (const std::exception&) {}
    }
    ~RtMidiInputDevice() override {
        m_started = false;
        try {
            m_client->cancelCallback();
            m_client->closePort();
        } catch (const std::exception&) {}
        // Destroying the client joins its input thread (ALSA) or closes its JACK client, which
        // waits for the process callback: after this, no message arrives.
        m_client.reset();
    }
    int start() noexcept override {
        m_started = true;
        return kMidiOk;
    }
    int stop() noexcept override {
        m_started = false;
        return kMidiOk;
    }

private:
    static void received(double, std::vector<unsigned char>* bytes, void* self) {
        auto* device = static_cast<RtMidiInputDevice*>(self);
        if (!device->m_started || !bytes || bytes->empty() || bytes->size() > 3) return;
        ShortMessage message = 0;
        for (std::size_t i = 0; i < bytes->size(); ++i) message |= ShortMessage((*bytes)[i]) << (8 * i);
        if (!InputHandsOn(message)) return;
        try {
            device->m_callback(message);
        } catch (...) {
            // Nothing may leave a C callback.
        }
    }

    std::unique_ptr<RtMidiIn> m_client;
    MidiInputCallback m_callback;
    std::atomic<bool> m_started{false};
};

class RtMidiOutputDevice : public MidiOutputDevice {
public:
    explicit RtMidiOutputDevice(std::unique_ptr<RtMidiOut> client) : m_client(std::move(client)) {}
    ~RtMidiOutputDevice() override {
        try {
            m_client->closePort();
        } catch (const std::exception&) {}
    }
    int send(ShortMessage message) noexcept override {
        const int length = ShortMessageLength(StatusOf(message));
        if (length == 0) return kMidiDeviceError;
        const unsigned char bytes[3] = {StatusOf(message), Data1Of(message), Data2Of(message)};
        try {
            m_client->sendMessage(bytes, std::size_t(length));
            return kMidiOk;
        } catch (const std::exception&) {
            return kMidiDeviceError;
        }
    }

private:
    std::unique_ptr<RtMidiOut> m_client;
};

}  // namespace

struct RtMidiBackend::Probe {
    std::unique_ptr<RtMidiIn> in;
    std::unique_ptr<RtMidiOut> out;
};

RtMidiBackend::RtMidiBackend(int api, std::string clientName)
    : m_api(api), m_clientName(std::move(clientName)), m_probe(std::make_unique<Probe>()) {
    m_probe->in = makeClient<RtMidiIn>(m_api, m_clientName);
    m_probe->out = makeClient<RtMidiOut>(m_api, m_clientName);
    m_available = m_probe->in && m_probe->out;
}

RtMidiBackend::~RtMidiBackend() = default;

std::string RtMidiBackend::apiName() const { return RtMidi::getApiName(static_cast<RtMidi::Api>(m_api)); }

std::vector<std::string> RtMidiBackend::inputNames() { return portNames(m_probe->in.get()); }
std::vector<std::string> RtMidiBackend::outputNames() { return portNames(m_probe->out.get()); }

std::unique_ptr<MidiInputDevice> RtMidiBackend::openInput(const std::string& name, MidiInputCallback callback) {
    auto client = makeClient<RtMidiIn>(m_api, m_clientName);
    if (!client || !openByName(*client, name, "Keyboard in")) return nullptr;
    return std::make_unique<RtMidiInputDevice>(std::move(client), std::move(callback));
}

std::unique_ptr<MidiOutputDevice> RtMidiBackend::openOutput(const std::string& name) {
    auto client = makeClient<RtMidiOut>(m_api, m_clientName);
    if (!client || !openByName(*client, name, "Sound out")) return nullptr;
    return std::make_unique<RtMidiOutputDevice>(std::move(client));
}

std::unique_ptr<MidiSystem> CreateSystemMidi(const MidiSystem::Log& log) {
    // JACK must never start a server of its own: that hangs for seconds and leaves one running.
#ifndef _WIN32
    ::setenv("JACK_NO_START_SERVER", "1", 0);
#endif
    std::vector<std::unique_ptr<MidiBackend>> backends;
    backends.push_back(std::make_unique<SynthBackend>(log));

    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    bool midiSystem = false;
    for (RtMidi::Api api : apis) {
        if (api == RtMidi::RTMIDI_DUMMY || api == RtMidi::UNSPECIFIED) continue;
        auto backend = std::make_unique<RtMidiBackend>(int(api), "Brenvolada");
        if (!backend->available()) continue;
        // JACK answers even with no server running; only a real system counts as found.
        if (api != RtMidi::UNIX_JACK) midiSystem = true;
        backends.push_back(std::move(backend));
    }
    if (!midiSystem && log)
        log("No MIDI system was found: MIDI keyboards cannot be reached. The built-in "
            "synthesizer still plays.");
    auto system = std::make_unique<MidiSystem>(std::move(backends));
    system->enumerate();
    return system;
}

}  // namespace brv
