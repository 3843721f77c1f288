// Keeping a take: what the output received since "Start playing" is saved as a MIDI file, asked
// about before a new Start lets it go, and a failed save loses nothing.

#include "SmfToMidiXml.h"
#include "app/Session.h"
#include "performance/TakeFile.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace brv {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using Messages = std::vector<ShortMessage>;

class Takes : public PieceOptions {
protected:
    void SetUp() override {
        PieceOptions::SetUp();
        // Six steps of two notes: C5 D5 E5 F5 G5 A5 over C3 D3 E3 F3 G3 A3.
        open(smf::header(1, 2, 480) + noteTrack(0, {72, 74, 76, 77, 79, 81}, 480) +
             noteTrack(1, {48, 50, 52, 53, 55, 57}, 480));
    }
    // The note messages of a saved file, in order, as the program's own converter reads them.
    Messages notesIn(const fs::path& file) {
        const SmfConversion converted = ConvertSmfToMidiXml(*ReadWholeFile(file.string()));
        EXPECT_TRUE(converted.ok()) << converted.error;
        Messages notes;
        const std::regex event(R"re(Kind="(NoteOn|NoteOff)" Channel="(\d+)" Data="([0-9A-F]{2}) ([0-9A-F]{2})")re");
        for (std::sregex_iterator it(converted.text.begin(), converted.text.end(), event), end; it != end; ++it)
            notes.push_back(PackShortMessage(std::uint8_t(((*it)[1] == "NoteOn" ? 0x90 : 0x80) | std::stoi((*it)[2])),
                                             std::uint8_t(std::stoi((*it)[3], nullptr, 16)),
                                             std::uint8_t(std::stoi((*it)[4], nullptr, 16))));
        return notes;
    }
};

TEST_F(Takes, WhatThePlayerPlayedIsSavedAndReadsBack) {
    EXPECT_FALSE(port.isEnabled(Control::SavePerformance));
    ASSERT_TRUE(session->StartPlaying());
    fake->deliver("Keys", {NoteOn(70, 100), PackShortMessage(0xB0, 64, 127), NoteOff(70), NoteOn(71, 80),
                           PackShortMessage(0xB0, 64, 0), NoteOff(71)});
    session->UpdateTakeState();
    EXPECT_TRUE(port.isEnabled(Control::SavePerformance));
    session->playback().Stop();
    Messages played;
    for (ShortMessage m : fake->sent("Synth"))
        if ((StatusOf(m) & 0xE0) == 0x80) played.push_back(m);
    ASSERT_EQ(played.size(), 8u);  // two steps of two notes, each sounded and silenced

    port.fileChoices = {(dir / "my take").string()};  // ".mid" is added
    session->SavePerformanceAs();
    EXPECT_TRUE(port.messages.empty()) << port.messages.front();
    EXPECT_EQ(notesIn(dir / "my take.mid"), played);
    EXPECT_EQ(port.fileFilters.back(), kPerformanceFilter);

    // A saved take goes without a question; the new take is empty.
    ASSERT_TRUE(session->StartPlaying());
    EXPECT_TRUE(port.questions.empty());
    EXPECT_EQ(TakeNoteCount(midi->take()), 0);
    session->playback().Stop();
}

TEST_F(Takes, AnUnsavedTakeOfSomeNotesIsAskedAboutBeforeANewStart) {
    ASSERT_TRUE(session->StartPlaying());
    for (int i = 0; i < 2; ++i) fake->deliver("Keys", {NoteOn(70, 100), NoteOff(70)});  // 4 notes
    session->playback().Stop();
    ASSERT_TRUE(session->StartPlaying());  // a few notes go without a question
    EXPECT_TRUE(port.questions.empty());
    for (int i = 0; i < 6; ++i) fake->deliver("Keys", {NoteOn(70, 100), NoteOff(70)});  // 12 notes
    session->playback().Stop();
    ASSERT_GT(TakeNoteCount(midi->take()), kTakeWorthKeeping);
    EXPECT_EQ(midi->takeNoteCount(), TakeNoteCount(midi->take()));  // the running count agrees

    port.confirmations = {false};  // No: the take stays and nothing starts
    EXPECT_FALSE(session->StartPlaying());
    ASSERT_EQ(port.questions.size(), 1u);
    EXPECT_EQ(port.questions[0].rfind("The performance you played (", 0), 0u) << port.questions[0];
    EXPECT_GT(TakeNoteCount(midi->take()), kTakeWorthKeeping);
    EXPECT_TRUE(port.isEnabled(Control::Command1));

    // A save that fails says why, and the take can still be saved.
    port.fileChoices = {(dir / "no-such-folder" / "take.mid").string()};
    session->SavePerformanceAs();
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].rfind("The performance could not be saved: ", 0), 0u) << port.messages[0];
    port.confirmations = {true};  // Yes: a new take
    EXPECT_TRUE(session->StartPlaying());
    EXPECT_EQ(TakeNoteCount(midi->take()), 0);
}

}  // namespace
}  // namespace brv
