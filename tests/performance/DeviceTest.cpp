// The real back-ends: the built-in synthesizer rendered offline, and the RtMidi back-end on real
// JACK ports with a JACK server on its dummy driver, played through the key-press engine.

#include "support/EngineRig.h"
#include "support/FakeMidiBackend.h"
#include "performance/RtMidiBackend.h"
#include "performance/SystemMidi.h"
#include "performance/SynthBackend.h"
#include "support/MidiXmlFixture.h"
#include "app/Session.h"

#include <RtMidi.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <thread>

extern char** environ;

namespace brv {
namespace {

using namespace fixture;
using namespace testing;
using Messages = std::vector<ShortMessage>;

TEST(SystemMidi, TheBuiltInSynthesizerIsAlwaysTheFirstOutput) {
    // A world of the test's own: a JACK server name that no server answers to, whatever runs beside.
    const char* before = std::getenv("JACK_DEFAULT_SERVER");
    const std::string kept = before ? before : "";
    ::setenv("JACK_DEFAULT_SERVER", ("brv-no-server-" + std::to_string(::getpid())).c_str(), 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    std::vector<std::string> status;
    auto system = createSystemMidi([&](const std::string& line) { status.push_back(line); });
    ASSERT_FALSE(system->outputNames().empty());
    EXPECT_EQ(system->outputNames().front(), kBuiltInSynthName);
    // The synthesizer says at once how it sounds, or why it cannot: once, on the first listing.
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].rfind("Built-in synthesizer: ", 0), 0u) << status[0];
    if (!std::filesystem::exists("/dev/snd/seq")) {
        // No ALSA sequencer and no JACK server here: no MIDI system could list a port.
        EXPECT_EQ(system->statusText(), kNoMidiSystemMessage);
    }
    system.reset();
    if (before) {
        ::setenv("JACK_DEFAULT_SERVER", kept.c_str(), 1);
    } else {
        ::unsetenv("JACK_DEFAULT_SERVER");
    }
}

double rms(const std::vector<float>& samples) {
    double sum = 0;
    for (float s : samples) sum += double(s) * s;
    return std::sqrt(sum / double(samples.size()));
}

TEST(BuiltInSynthesizer, ANoteSoundsAndDiesAwayAfterItsNoteOff) {
    std::vector<std::string> log;
    auto synth = SynthOutput::open(SynthOutput::Audio::Offline, [&](const std::string& l) { log.push_back(l); });
    if (!synth->hasSoundFont()) GTEST_SKIP() << "no General MIDI SoundFont installed: " << (log.empty() ? "" : log[0]);
    constexpr int kHalfSecond = 22050;
    std::vector<float> left(kHalfSecond), right(kHalfSecond);
    auto render = [&] {
        synth->render(left.data(), right.data(), kHalfSecond);
        return rms(left) + rms(right);
    };
    const double before = render();
    EXPECT_EQ(synth->send(packShortMessage(0xC0, 0)), kMidiOk);
    EXPECT_EQ(synth->send(NoteOn(60, 100)), kMidiOk);
    const double sounding = render();
    EXPECT_EQ(synth->send(noteOff(60)), kMidiOk);
    render();  // the release
    render();
    const double after = render();
    EXPECT_LT(before, 1e-6);
    EXPECT_GT(sounding, 1e-3);
    EXPECT_LT(after, sounding / 20);
    EXPECT_TRUE(log.empty()) << log[0];
}

// The synthesizer is made once and kept: Start after Stop plays on the same one, its state is told
// once, and Stop silences it at once (all sound off) instead of destroying it.
TEST(BuiltInSynthesizer, IsKeptAcrossStartAndStopAndStopSilencesIt) {
    std::vector<std::string> status;
    auto synthBackend =
        std::make_unique<SynthBackend>([&](const std::string& l) { status.push_back(l); }, SynthOutput::Audio::Offline);
    SynthBackend* backend = synthBackend.get();
    std::vector<std::unique_ptr<MidiBackend>> backends;
    backends.push_back(std::move(synthBackend));
    auto keys = std::make_unique<FakeMidiBackend>(std::vector<std::string>{"Keys"}, std::vector<std::string>{});
    FakeMidiBackend* fake = keys.get();
    backends.push_back(std::move(keys));
    MidiSystem midi(std::move(backends));
    RecordingPort port;
    TextLineSource lines(file(480, {chunk({note(0, 60, 1920), note(0, 62, 1920)})}));
    Session session(port, port, midi, &lines);
    session.load();
    port.fileChoices.push_back("/tmp/long-notes.midxml");
    session.openMidiXmlFile();
    session.chooseInput(0);
    EXPECT_EQ(port.selectedIndex(Control::OutputDevices), 0);  // chosen by itself on a first run

    constexpr int kTenthOfASecond = 4410;
    std::vector<float> left(kTenthOfASecond), right(kTenthOfASecond);
    auto loudness = [&] {
        backend->synth()->render(left.data(), right.data(), kTenthOfASecond);
        return rms(left) + rms(right);
    };
    session.playback().start();
    ASSERT_NE(backend->synth(), nullptr);
    if (!backend->synth()->hasSoundFont()) GTEST_SKIP() << "no General MIDI SoundFont installed";
    SynthOutput* first = backend->synth();
    fake->deliver("Keys", {NoteOn(70, 100)});
    const double sounding = loudness();
    EXPECT_GT(sounding, 1e-3);
    session.playback().stop();
    const double stopped = (loudness(), loudness());
    EXPECT_LT(stopped, sounding / 10);
    session.playback().start();
    session.playback().nextBar();
    fake->deliver("Keys", {NoteOn(70, 100)});
    EXPECT_GT(loudness(), 1e-3);
    session.playback().stop();
    EXPECT_EQ(backend->synth(), first);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].rfind("Built-in synthesizer: ", 0), 0u) << status[0];
}

// A JACK server on the dummy driver, started and stopped by PID.
class JackServer {
public:
    JackServer() : m_name("brv-test-" + std::to_string(::getpid())) {
        if (!std::filesystem::exists("/usr/bin/jackd") || !std::filesystem::exists("/usr/bin/jack_lsp")) {
            m_skip = "jackd is not installed (Debian package jackd2)";
            return;
        }
        ::setenv("JACK_NO_START_SERVER", "1", 1);
        ::setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
        m_pid = spawn(
            {"/usr/bin/jackd", "-n", m_name, "-R", "-d", "dummy", "-r", "48000", "-p", "256", "-C", "0", "-P", "0"},
            true);
        for (int i = 0; i < 200; ++i) {
            if (run({"/usr/bin/jack_lsp", "-s", m_name}) == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        m_skip = "the JACK server did not start within 10 s";
    }
    ~JackServer() { stop(); }
    // The server dies, as when the player's JACK server is shut down.
    void stop() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
    }
    const std::string& skipReason() const { return m_skip; }

private:
    static pid_t spawn(std::vector<std::string> args, bool quiet) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (quiet) {
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        }
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    static int run(std::vector<std::string> args) {
        const pid_t pid = spawn(std::move(args), true);
        if (pid < 0) return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string m_name;
    std::string m_skip;
    pid_t m_pid = -1;
};

// Every test on real ports starts a JACK server of its own (its name is the test process's) and
// skips, saying why, where there can be none.
class JackPorts : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<JackServer>();
        if (!server->skipReason().empty()) GTEST_SKIP() << server->skipReason();
    }
    std::unique_ptr<JackServer> server;
};

// What arrives at the far end of the program's output.
struct Listener {
    Messages received;
    std::mutex mutex;
    std::condition_variable arrived;
    static void callback(double, std::vector<unsigned char>* bytes, void* self) {
        auto* l = static_cast<Listener*>(self);
        ShortMessage m = 0;
        for (std::size_t i = 0; i < bytes->size() && i < 3; ++i) m |= ShortMessage((*bytes)[i]) << (8 * i);
        {
            std::lock_guard lock(l->mutex);
            l->received.push_back(m);
        }
        l->arrived.notify_all();
    }
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(5), [&] { return received.size() >= count; });
    }
};

// A keyboard that sends and a sound module that listens, each on a JACK port of its own, and the
// program's MIDI layer on JACK to connect them.
struct FarEnds {
    FarEnds() : keyboard(RtMidi::UNIX_JACK, "brv-test-keyboard"), sound(RtMidi::UNIX_JACK, "brv-test-sound") {
        keyboard.openVirtualPort("keys");
        sound.ignoreTypes(false, false, false);  // the far end hears everything the program sends
        sound.setCallback(&Listener::callback, &listener);
        sound.openVirtualPort("in");
        std::vector<std::unique_ptr<MidiBackend>> backends;
        backends.push_back(std::make_unique<RtMidiBackend>(int(RtMidi::UNIX_JACK), "Brenvolada"));
        program = std::make_unique<MidiSystem>(std::move(backends));
    }
    Listener listener;
    RtMidiOut keyboard;
    RtMidiIn sound;
    std::unique_ptr<MidiSystem> program;
};

int indexContaining(const std::vector<std::string>& names, const std::string& part) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i].find(part) != std::string::npos) return int(i);
    return -1;
}

TEST_F(JackPorts, AKeyboardPlaysThePieceThroughTheEngine) {

    // The far ends: a keyboard that sends and a sound module that listens.
    FarEnds ends;
    RtMidiOut& keyboard = ends.keyboard;
    Listener& listener = ends.listener;

    MidiSystem& system = *ends.program;
    system.enumerate();
    const int in = indexContaining(system.inputNames(), "brv-test-keyboard");
    const int out = indexContaining(system.outputNames(), "brv-test-sound");
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);

    SharedPlayState shared;
    RecordingPort panes;
    KeyPressEngine engine(shared, panes);
    shared.with([&](PlayState& s) {
        s.piece = readPiece(file(480, {chunk({note(0, 60, 480), note(0, 62, 480)}), chunk({note(0, 64, 480)})}));
        s.SplitNote = 0;
        s.BarCounter = 1;
        s.output = &system;
        s.inputEnabled = true;
    });
    ASSERT_EQ(system.openOutput(out), kMidiOk);
    ASSERT_EQ(system.openInput(in, [&](ShortMessage m) { engine.onMidiInput(m); }), kMidiOk);
    ASSERT_EQ(system.startInput(), kMidiOk);

    const std::vector<std::vector<unsigned char>> played = {
        {0x91, 70, 100},                       // a key on channel 1
        {0xB2, 64, 127},                       // sustain pedal on channel 2
        {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7},  // system exclusive: never passed on
        {0xF8},                                // timing clock
        {0xFA},                                // start
        {0xFE},                                // active sensing
        {0x81, 70, 40},                        // key released
        {0x91, 50, 50},                        // the next key
    };
    for (const auto& m : played) keyboard.sendMessage(&m);
    ASSERT_TRUE(listener.waitFor(9)) << "only " << listener.received.size() << " messages arrived";

    shared.with([](PlayState& s) { s.inputEnabled = false; });
    system.closeInput();
    system.closeOutput();
    std::lock_guard lock(listener.mutex);
    EXPECT_EQ(listener.received, (Messages{NoteOn(60, 100), NoteOn(64, 100), packShortMessage(0xB2, 64, 127), 0xF8,
                                           0xFA, 0xFE, noteOff(60), noteOff(64), NoteOn(62, 50)}));
    EXPECT_EQ(panes.pane(Pane::RightHand), "Dn4 on");
}

TEST_F(JackPorts, TheStatusLineNamesTheMidiSystemThatAnswers) {
    auto system = createSystemMidi({});
    const std::string status = system->statusText();
    EXPECT_EQ(status.rfind("MIDI devices through ", 0), 0u) << status;
    EXPECT_NE(status.find("Jack"), std::string::npos) << status;  // RtMidi's own name for it
    if (!std::filesystem::exists("/dev/snd/seq")) {
        EXPECT_NE(status.find("ALSA could not be opened"), std::string::npos) << status;
    }
}

TEST_F(JackPorts, TheBuiltInSynthesizerFindsAnAudioOutput) {
    std::vector<std::string> log;
    auto synth = SynthOutput::open(SynthOutput::Audio::Device, [&](const std::string& l) { log.push_back(l); });
    if (!synth->hasSoundFont()) GTEST_SKIP() << "no General MIDI SoundFont installed";
    // PulseAudio or ALSA where a desktop has them, else the JACK server started here.
    EXPECT_FALSE(synth->audioDriver().empty()) << (log.empty() ? "" : log[0]);
    EXPECT_LE(synth->bufferMilliseconds(), 6.0);
    std::printf("built-in synthesizer: %s, %.1f ms buffer requested\n", synth->audioDriver().c_str(),
                synth->bufferMilliseconds());
    EXPECT_EQ(synth->send(NoteOn(60, 100)), kMidiOk);
    EXPECT_EQ(synth->send(noteOff(60)), kMidiOk);
}

// The built-in synthesizer sounding through JACK, and the JACK server stops: playing stops with the
// message, the status line says the sound is gone; with the server back, Refresh finds the audio
// output again and Start plays.
TEST_F(JackPorts, TheBuiltInSynthesizerStopsWhenItsAudioGoesAndComesBackWithIt) {
    if (findSoundFont().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
    RecordingPort port;
    std::vector<std::unique_ptr<MidiBackend>> backends;
    backends.push_back(
        std::make_unique<SynthBackend>([&](const std::string& line) { port.setStatus(StatusPart::Synth, line); },
                                       SynthOutput::Audio::Device, std::vector<std::string>{"jack"}));
    FakeMidiBackend* keys = nullptr;
    {
        auto fake = std::make_unique<FakeMidiBackend>(std::vector<std::string>{"Keys"}, std::vector<std::string>{});
        keys = fake.get();
        backends.push_back(std::move(fake));
    }
    MidiSystem system(std::move(backends));
    TextLineSource lines(file(480, {chunk({note(0, 62, 960), note(0, 64, 960)})}));
    Session session(port, port, system, &lines);
    session.load();
    EXPECT_NE(port.status[StatusPart::Synth].find(" through jack, "), std::string::npos)
        << port.status[StatusPart::Synth];
    port.fileChoices.push_back("/tmp/two-minims.midxml");
    session.openMidiXmlFile();
    session.chooseInput(0);  // "Keys"
    session.chooseOutput(0);
    ASSERT_TRUE(session.startPlaying());
    keys->deliver("Keys", {NoteOn(60, 100)});
    EXPECT_FALSE(session.checkDevices());

    server->stop();
    bool stopped = false;  // the server's end reaches the synthesizer on JACK's own thread
    for (int i = 0; i < 100 && !stopped; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stopped = session.checkDevices();
    }
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(session.playback().playing());
    EXPECT_EQ(port.messages.back(), kSynthAudioLostMessage);
    // Silent, and why: the lost output, or (the devices listed again) no output to be had now.
    EXPECT_NE(port.status[StatusPart::Synth].find("silent"), std::string::npos) << port.status[StatusPart::Synth];

    server = std::make_unique<JackServer>();
    ASSERT_EQ(server->skipReason(), "");
    session.refreshDevices();
    EXPECT_NE(port.status[StatusPart::Synth].find(" through jack, "), std::string::npos)
        << port.status[StatusPart::Synth];
    session.chooseInput(0);  // "Keys"
    session.chooseOutput(0);
    ASSERT_TRUE(session.startPlaying());
    keys->deliver("Keys", {NoteOn(60, 100)});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(session.checkDevices());
    session.unload();
}

TEST_F(JackPorts, StartStopAndBarNavigationDriveTheRealPorts) {
    FarEnds ends;
    RtMidiOut& keyboard = ends.keyboard;
    Listener& listener = ends.listener;

    MidiSystem& system = *ends.program;
    RecordingPort port;
    // Three 2/4 bars of one minim each: D4, E4, F4.
    TextLineSource lines(
        file(480, {chunk({timeSignature(0, 2, 2), note(0, 62, 960), note(0, 64, 960), note(0, 65, 960)})}));
    Session session(port, port, system, &lines);
    session.load();
    session.chooseInput(indexContaining(system.inputNames(), "brv-test-keyboard"));
    session.chooseOutput(indexContaining(system.outputNames(), "brv-test-sound"));
    ASSERT_GE(port.selectedIndex(Control::InputDevices), 0);
    ASSERT_GE(port.selectedIndex(Control::OutputDevices), 0);
    port.fileChoices.push_back("/tmp/three-bars.midxml");
    session.openMidiXmlFile();

    auto key = [&](unsigned char status, unsigned char note, unsigned char velocity) {
        const std::vector<unsigned char> m = {status, note, velocity};
        keyboard.sendMessage(&m);
    };
    session.playback().start();  // 16 local control messages
    key(0x90, 60, 100);          // D4
    ASSERT_TRUE(listener.waitFor(17));
    port.answers = {"3"};
    session.goToBar();   // Stop: D4 silenced, local control on; Start again: local control off
    key(0x90, 60, 90);   // F4, the first step of bar 3
    key(0xB0, 64, 127);  // the sustain pedal goes down and stays down
    ASSERT_TRUE(listener.waitFor(17 + 1 + 16 + 16 + 2));
    session.playback().stop();
    ASSERT_TRUE(listener.waitFor(17 + 1 + 16 + 16 + 2 + 2 + 16));

    std::lock_guard lock(listener.mutex);
    const Messages& got = listener.received;
    EXPECT_EQ(got[0], 0x7AB1u);   // local control off, channel 1 first ...
    EXPECT_EQ(got[15], 0x7AB0u);  // ... channel 0 last
    EXPECT_EQ(got[16], NoteOn(62, 100));
    EXPECT_EQ(got[17], noteOff(62));  // silenced by the Stop that navigation runs
    EXPECT_EQ(got[18], 0x7F7AB1u);    // then local control back on
    EXPECT_EQ(got[34], 0x7AB1u);      // playing again from bar 3
    EXPECT_EQ(got[50], NoteOn(65, 90));
    EXPECT_EQ(got[51], packShortMessage(0xB0, 64, 127));
    EXPECT_EQ(got[52], noteOff(65));                    // Stop silences it
    EXPECT_EQ(got[53], packShortMessage(0xB0, 64, 0));  // and lifts the pedal before local control
    EXPECT_EQ(got[54], 0x7F7AB1u);
    EXPECT_EQ(got.back(), 0x7F7AB0u);
    EXPECT_EQ(port.pane(Pane::BarNumber), "");
}

// The keyboard's port goes away while playing (a cable pulled), then, playing again, the JACK
// server itself dies: each time the window stops playing with a message, and the note sounding
// when the keyboard went got its note-off.
TEST_F(JackPorts, ADeviceThatGoesAwayStopsPlaying) {
    auto ends = std::make_unique<FarEnds>();
    MidiSystem& system = *ends->program;
    {
        RecordingPort port;
        TextLineSource lines(file(480, {chunk({note(0, 62, 960), note(0, 64, 960)})}));
        Session session(port, port, system, &lines);
        session.load();
        port.fileChoices.push_back("/tmp/two-minims.midxml");
        session.openMidiXmlFile();
        session.chooseInput(indexContaining(system.inputNames(), "brv-test-keyboard"));
        session.chooseOutput(indexContaining(system.outputNames(), "brv-test-sound"));
        session.playback().start();
        const std::vector<unsigned char> key = {0x90, 60, 100};
        ends->keyboard.sendMessage(&key);
        ASSERT_TRUE(ends->listener.waitFor(17));
        EXPECT_FALSE(session.checkDevices());

        ends->keyboard.closePort();
        EXPECT_TRUE(session.checkDevices());
        EXPECT_EQ(port.messages.back().rfind("The MIDI device \"brv-test-keyboard", 0), 0u) << port.messages.back();
        EXPECT_TRUE(port.isEnabled(Control::StartPlaying));
        ASSERT_TRUE(ends->listener.waitFor(17 + 1 + 16));
        {
            std::lock_guard lock(ends->listener.mutex);
            EXPECT_EQ(ends->listener.received[17], noteOff(62));
        }

        ends->keyboard.openVirtualPort("keys");
        session.refreshDevices();
        session.chooseInput(indexContaining(system.inputNames(), "brv-test-keyboard"));
        session.chooseOutput(indexContaining(system.outputNames(), "brv-test-sound"));
        session.playback().start();
        EXPECT_TRUE(session.playback().playing());
        server->stop();
        EXPECT_TRUE(session.checkDevices());
        EXPECT_FALSE(session.playback().playing());
        session.unload();
    }
    ends->program.reset();  // the program's MIDI layer closes without a crash
    // The test's own far ends are RtMidi clients of the dead server, which libjack cannot close.
    (void)ends.release();
}

TEST_F(JackPorts, AMidiFileOpenedThroughTheConverterPlaysOnRealPorts) {
    const auto dir = std::filesystem::temp_directory_path() / "brv-jack-road";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ::setenv("BRENVOLADA_TOMIDXML", BRV_TOMIDXML, 1);
    std::filesystem::copy_file(BRV_EXAMPLES_DIR "/ode-to-joy.mid", dir / "ode.mid");

    FarEnds ends;
    RtMidiOut& keyboard = ends.keyboard;
    Listener& listener = ends.listener;
    MidiSystem& system = *ends.program;
    RecordingPort port;
    Session session(port, port, system);
    session.load();
    session.chooseInput(indexContaining(system.inputNames(), "brv-test-keyboard"));
    session.chooseOutput(indexContaining(system.outputNames(), "brv-test-sound"));
    port.fileChoices.push_back((dir / "ode.mid").string());
    session.openMidiFile();
    ASSERT_EQ(port.label(Label::PieceHeading), "Midi File: ode.mid");
    session.playState().with([](PlayState& s) { s.VoiceMapText[1] = ",2-50"; });
    session.saveMap();

    session.playback().start();
    const std::vector<unsigned char> press = {0x90, 70, 100};
    keyboard.sendMessage(&press);
    ASSERT_TRUE(listener.waitFor(16 + 4));
    session.playback().stop();
    {
        std::lock_guard lock(listener.mutex);
        // E4 of the melody at full strength, the C major chord of voice 2 at half.
        EXPECT_EQ(Messages(listener.received.begin() + 16, listener.received.begin() + 20),
                  (Messages{NoteOn(64, 100), NoteOn(48, 50), NoteOn(52, 50), NoteOn(55, 50)}));
    }
    session.playState().with([](PlayState& s) { s.VoiceMapText[1].clear(); });
    port.fileChoices.push_back((dir / "ode.mid").string());
    session.openMidiFile();
    EXPECT_EQ(session.playState().with([](PlayState& s) { return s.VoiceMapText[1]; }), ",2-50");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace brv
