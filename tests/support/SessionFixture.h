#pragma once

// A session as the window runs it, for tests: a folder of the test's own for pieces and maps, the
// real converter, a scripted port and the MIDI test double with one input and one output.

#include "support/EngineRig.h"
#include "app/Session.h"
#include "support/SmfBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace brv::testing {

// C4+E4 then D4, one crotchet each, and a bass voice; no time signature: bars follow the map's
// time units.
inline std::string twoStepsMidi() {
    return smf::header(1, 2, 480) + smf::track("00 90 3C 64 00 90 40 64 83 60 3C 00 00 40 00 00 90 3E 64 83 60 3E 00") +
           smf::track("00 FF 03 04 \"Bass\" 00 91 30 50 87 40 30 00");
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              (std::string("brv-session-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ::setenv("BRENVOLADA_TOMIDXML", BRV_TOMIDXML, 1);
        midi = makeFakeMidiSystem({"Keys"}, {"Synth"}, fake);
        session = std::make_unique<Session>(port, port, *midi);
        session->load();
    }
    void TearDown() override {
        session->unload();
        std::filesystem::remove_all(dir);
    }
    // Writes a file into the test's folder and gives its path.
    std::string write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
    // File > "Open Midi File" on `path`.
    void openMidi(const std::string& path) {
        port.fileChoices.push_back(path);
        session->openMidiFile();
    }
    template <typename F>
    decltype(auto) state(F&& f) {
        return session->playState().with(std::forward<F>(f));
    }
    int steps() {
        return state([](PlayState& s) { return s.piece->RightStepCount; });
    }

    std::filesystem::path dir;
    FakeMidiBackend* fake = nullptr;
    std::unique_ptr<MidiSystem> midi;
    RecordingPort port;
    std::unique_ptr<Session> session;
};

// A track playing `pitches` one after another, `ticks` each, on `channel`.
inline std::string noteTrack(int channel, std::vector<int> pitches, int ticks) {
    std::string body;
    auto vlq = [&](int v) {
        std::string out(1, char(v & 0x7F));
        while (v >>= 7) out.insert(out.begin(), char(0x80 | (v & 0x7F)));
        body += out;
    };
    for (int p : pitches) {
        vlq(0);
        body += {char(0x90 | channel), char(p), char(100)};
        vlq(ticks);
        body += {char(0x80 | channel), char(p), char(0)};
    }
    return "MTrk" + smf::be32(std::uint32_t(body.size())) + body;
}

// Four 2/4 bars: voice 1 plays C5 D5 E5 F5, voice 2 plays C3 D3 E3 F3, a minim each.
inline std::string twoVoices() {
    return smf::header(1, 3, 480) + smf::track("00 FF 58 04 02 02 18 08") + noteTrack(0, {72, 74, 76, 77}, 960) +
           noteTrack(1, {48, 50, 52, 53}, 960);
}

inline std::string fiveVoices() {
    std::string file = smf::header(1, 5, 480);
    for (int v = 0; v < 5; ++v) file += noteTrack(v, {60 + v}, 480);
    return file;
}

// A session as the window starts it, with the devices chosen, for the options that reshape a piece.
class PieceOptions : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        session->chooseInput(0);
        session->chooseOutput(0);
    }
    void open(const std::string& bytes, const std::string& name = "piece.mid") {
        openMidi(write(name, bytes));
        port.messages.clear();
    }
    std::string map(int bar) {
        return state([bar](PlayState& s) { return s.VoiceMapText[bar]; });
    }
};

}  // namespace brv::testing
