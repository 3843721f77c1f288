#pragma once

// A session as the window runs it, for tests: a folder of the test's own for pieces and maps, the
// real converter, a scripted port and the MIDI test double with one input and one output.

#include "performance/EngineRig.h"
#include "settings/Session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace brv::testing {

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              (std::string("brv-session-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ::setenv("BRENVOLADA_TOMIDXML", BRV_TOMIDXML, 1);
        auto backend = std::make_unique<FakeMidiBackend>(std::vector<std::string>{"Keys"}, std::vector<std::string>{"Synth"});
        fake = backend.get();
        std::vector<std::unique_ptr<MidiBackend>> backends;
        backends.push_back(std::move(backend));
        midi = std::make_unique<MidiSystem>(std::move(backends));
        session = std::make_unique<Session>(port, *midi);
        session->Load();
    }
    void TearDown() override {
        session->Unload();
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
        session->OpenMidiFile();
    }
    template <typename F>
    decltype(auto) state(F&& f) {
        return session->playState().with(std::forward<F>(f));
    }
    int steps() { return state([](PlayState& s) { return s.piece->RightStepCount; }); }

    std::filesystem::path dir;
    FakeMidiBackend* fake = nullptr;
    std::unique_ptr<MidiSystem> midi;
    RecordingPort port;
    std::unique_ptr<Session> session;
};

}  // namespace brv::testing
