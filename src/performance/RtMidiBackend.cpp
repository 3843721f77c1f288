#include "RtMidiBackend.h"

#include <RtMidi.h>

#ifdef BRV_WITH_JACK
#include <jack/jack.h>
#endif

#include <atomic>
#include <cstdlib>

namespace brv {
namespace {

// Set once the server a JACK client belongs to has gone down. libjack crashes when such a client
// closes its ports, so a client of a dead server is let go without closing (a small leak, once).
using ServerGone = std::shared_ptr<std::atomic<bool>>;

template <typename Client>
void closeUnlessServerGone(std::unique_ptr<Client>& client, const ServerGone& gone) {
    if (gone && *gone) {
        (void)client.release();
    } else {
        client.reset();
    }
}

// With an error callback RtMidi reports instead of throwing (constructors excepted, which are
// wrapped). Warnings such as "JACK server not running" are expected and kept quiet.
void ignoreRtMidiError(RtMidiError::Type, const std::string&, void*) {}

bool isWarning(RtMidiError::Type type) { return type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING; }

// An open device is broken once its system reports an error (a warning is no fault).
void markFailed(RtMidiError::Type type, const std::string&, void* failed) {
    if (!isWarning(type)) static_cast<std::atomic<bool>*>(failed)->store(true);
}

// A listing client notes what kept it from the system ("JACK server not running?").
void noteProblem(RtMidiError::Type, const std::string& text, void* problem) {
    *static_cast<std::string*>(problem) = text;
}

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

class RtMidiInputDevice : public GatedMidiInput {
public:
    RtMidiInputDevice(std::unique_ptr<RtMidiIn> client, MidiInputCallback callback, ServerGone gone)
        : GatedMidiInput(std::move(callback)), m_client(std::move(client)), m_gone(std::move(gone)) {
        try {
            m_client->ignoreTypes(true, false, false);  // see InputHandsOn: no system exclusive
            m_client->setErrorCallback(&markFailed, &m_failed);
            m_client->setCallback(&RtMidiInputDevice::received, this);
        } catch (const std::exception&) {}
    }
    ~RtMidiInputDevice() override {
        stop();
        if (m_gone && *m_gone) {
            closeUnlessServerGone(m_client, m_gone);  // its server's threads are gone with it
            return;
        }
        try {
            m_client->cancelCallback();
            m_client->closePort();
        } catch (const std::exception&) {}
        // Destroying the client joins its input thread (ALSA) or closes its JACK client, which
        // waits for the process callback: after this, no message arrives.
        m_client.reset();
    }
    bool failed() const noexcept override { return m_failed || (m_gone && *m_gone); }

private:
    static void received(double, std::vector<unsigned char>* bytes, void* self) {
        auto* device = static_cast<RtMidiInputDevice*>(self);
        if (!device->started() || !bytes || bytes->empty() || bytes->size() > 3) return;
        ShortMessage message = 0;
        for (std::size_t i = 0; i < bytes->size(); ++i) message |= ShortMessage((*bytes)[i]) << (8 * i);
        try {
            device->deliver(message);
        } catch (...) {
            // Nothing may leave a C callback.
        }
    }

    std::unique_ptr<RtMidiIn> m_client;
    std::atomic<bool> m_failed{false};
    ServerGone m_gone;
};

class RtMidiOutputDevice : public MidiOutputDevice {
public:
    RtMidiOutputDevice(std::unique_ptr<RtMidiOut> client, ServerGone gone)
        : m_client(std::move(client)), m_gone(std::move(gone)) {
        m_client->setErrorCallback(&markFailed, &m_failed);
    }
    ~RtMidiOutputDevice() override {
        if (m_gone && *m_gone) {
            closeUnlessServerGone(m_client, m_gone);
            return;
        }
        try {
            m_client->closePort();
        } catch (const std::exception&) {}
    }
    int send(ShortMessage message) noexcept override {
        const int length = shortMessageLength(statusOf(message));
        if (length == 0) return kMidiDeviceError;
        const unsigned char bytes[3] = {statusOf(message), data1Of(message), data2Of(message)};
        try {
            m_client->sendMessage(bytes, std::size_t(length));
            return m_failed ? kMidiDeviceError : kMidiOk;
        } catch (const std::exception&) {
            return kMidiDeviceError;
        }
    }
    bool failed() const noexcept override { return m_failed || (m_gone && *m_gone); }

private:
    std::unique_ptr<RtMidiOut> m_client;
    std::atomic<bool> m_failed{false};
    ServerGone m_gone;
};

#ifdef BRV_WITH_JACK
// RtMidi goes on listing the ports of a JACK server that has died, and sends into it without a
// word. A client of our own hears the server go down, so the devices on it count as gone.
class JackWatch {
public:
    enum class Server { Up, Back, Down };
    ~JackWatch() { close(); }
    // Whether a server answers now; Back when it answers again after it was down (or never up).
    Server check() {
        if (m_client && !*m_gone) return Server::Up;
        close();
        m_client = jack_client_open("Brenvolada watch", JackNoStartServer, nullptr);
        if (!m_client) return Server::Down;
        m_gone = std::make_shared<std::atomic<bool>>(false);
        jack_on_shutdown(m_client, &JackWatch::shutdown, this);
        jack_activate(m_client);
        return Server::Back;
    }
    // The flag of the server answering now, for the clients made while it runs.
    const ServerGone& gone() const { return m_gone; }

private:
    static void shutdown(void* self) { *static_cast<JackWatch*>(self)->m_gone = true; }
    void close() {
        if (m_client && !*m_gone) jack_client_close(m_client);
        m_client = nullptr;
    }
    jack_client_t* m_client = nullptr;
    ServerGone m_gone = std::make_shared<std::atomic<bool>>(true);
};
#else
class JackWatch {
public:
    const ServerGone& gone() const { return m_none; }

private:
    ServerGone m_none;
};
#endif

}  // namespace

struct RtMidiBackend::Probe {
    std::unique_ptr<RtMidiIn> in;
    std::unique_ptr<RtMidiOut> out;
    std::string problem;              // what the system said during the last listing
    std::unique_ptr<JackWatch> jack;  // for the JACK back-end
    bool jackDown = false;
    ServerGone gone;  // the server the listing clients belong to
    ~Probe() {
        closeUnlessServerGone(in, gone);
        closeUnlessServerGone(out, gone);
    }
};

RtMidiBackend::RtMidiBackend(int api, std::string clientName)
    : m_api(api), m_clientName(std::move(clientName)), m_probe(std::make_unique<Probe>()) {
    m_probe->in = makeClient<RtMidiIn>(m_api, m_clientName);
    m_probe->out = makeClient<RtMidiOut>(m_api, m_clientName);
#ifdef BRV_WITH_JACK
    if (m_api == RtMidi::UNIX_JACK) m_probe->jack = std::make_unique<JackWatch>();
#endif
    openProbes();
}

void RtMidiBackend::openProbes() {
    closeUnlessServerGone(m_probe->in, m_probe->gone);
    closeUnlessServerGone(m_probe->out, m_probe->gone);
    m_probe->gone = m_probe->jack ? m_probe->jack->gone() : nullptr;
    m_probe->in = makeClient<RtMidiIn>(m_api, m_clientName);
    m_probe->out = makeClient<RtMidiOut>(m_api, m_clientName);
    m_available = m_probe->in && m_probe->out;
    for (RtMidi* client : {static_cast<RtMidi*>(m_probe->in.get()), static_cast<RtMidi*>(m_probe->out.get())})
        if (client) client->setErrorCallback(&noteProblem, &m_probe->problem);
}

bool RtMidiBackend::serverDown() {
#ifdef BRV_WITH_JACK
    if (m_probe->jack) {
        const JackWatch::Server server = m_probe->jack->check();
        // RtMidi's listing clients belong to the server they first met: a new server needs new ones.
        if (server == JackWatch::Server::Back) openProbes();
        m_probe->jackDown = server == JackWatch::Server::Down;
        return m_probe->jackDown;
    }
#endif
    return false;
}

RtMidiBackend::~RtMidiBackend() = default;

std::string RtMidiBackend::apiName() const { return RtMidi::getApiName(static_cast<RtMidi::Api>(m_api)); }

std::string RtMidiBackend::systemName() const { return RtMidi::getApiDisplayName(static_cast<RtMidi::Api>(m_api)); }

std::string RtMidiBackend::problem() const {
    if (!m_available) return systemName() + " could not be opened";
    if (m_probe->jackDown) return systemName() + " has no server running";
    if (!m_probe->problem.empty()) return systemName() + " could not list its ports";
    return {};
}

std::vector<std::string> RtMidiBackend::inputNames() {
    m_probe->problem.clear();
    if (serverDown()) return {};
    return portNames(m_probe->in.get());
}
std::vector<std::string> RtMidiBackend::outputNames() {
    if (serverDown()) return {};
    return portNames(m_probe->out.get());
}

std::unique_ptr<MidiInputDevice> RtMidiBackend::openInput(const std::string& name, MidiInputCallback callback) {
    auto client = makeClient<RtMidiIn>(m_api, m_clientName);
    if (!client || !openByName(*client, name, "Keyboard in")) return nullptr;
    return std::make_unique<RtMidiInputDevice>(std::move(client), std::move(callback),
                                               m_probe->jack ? m_probe->jack->gone() : nullptr);
}

std::unique_ptr<MidiOutputDevice> RtMidiBackend::openOutput(const std::string& name) {
    auto client = makeClient<RtMidiOut>(m_api, m_clientName);
    if (!client || !openByName(*client, name, "Sound out")) return nullptr;
    return std::make_unique<RtMidiOutputDevice>(std::move(client), m_probe->jack ? m_probe->jack->gone() : nullptr);
}

}  // namespace brv
