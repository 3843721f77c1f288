// Keeping a take: what the output received since "Start playing" is saved as a MIDI file, asked
// about before a new Start lets it go, and a failed save loses nothing.

#include "smf/SmfToMidiXml.h"
#include "app/Session.h"
#include "performance/TakeFile.h"
#include "score/AtomicFile.h"
#include "support/SessionFixture.h"
#include "app/PieceReading.h"

#include <gtest/gtest.h>

#include <deque>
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
        const SmfConversion converted = convertSmfToMidiXml(*readWholeFile(file.string()));
        EXPECT_TRUE(converted.ok()) << converted.error;
        Messages notes;
        const std::regex event(R"re(Kind="(NoteOn|NoteOff)" Channel="(\d+)" Data="([0-9A-F]{2}) ([0-9A-F]{2})")re");
        for (std::sregex_iterator it(converted.text.begin(), converted.text.end(), event), end; it != end; ++it)
            notes.push_back(packShortMessage(std::uint8_t(((*it)[1] == "NoteOn" ? 0x90 : 0x80) | std::stoi((*it)[2])),
                                             std::uint8_t(std::stoi((*it)[3], nullptr, 16)),
                                             std::uint8_t(std::stoi((*it)[4], nullptr, 16))));
        return notes;
    }
};

TEST_F(Takes, WhatThePlayerPlayedIsSavedAndReadsBack) {
    EXPECT_FALSE(port.isEnabled(Control::SavePerformance));
    ASSERT_TRUE(session->startPlaying());
    fake->deliver("Keys", {NoteOn(70, 100), packShortMessage(0xB0, 64, 127), noteOff(70), NoteOn(71, 80),
                           packShortMessage(0xB0, 64, 0), noteOff(71)});
    session->updateTakeState();
    EXPECT_TRUE(port.isEnabled(Control::SavePerformance));
    session->playback().stop();
    Messages played;
    for (ShortMessage m : fake->sent("Synth"))
        if ((statusOf(m) & 0xE0) == 0x80) played.push_back(m);
    ASSERT_EQ(played.size(), 8u);  // two steps of two notes, each sounded and silenced

    port.fileChoices = {(dir / "my take").string()};  // ".mid" is added
    session->savePerformanceAs();
    EXPECT_TRUE(port.messages.empty()) << port.messages.front();
    EXPECT_EQ(notesIn(dir / "my take.mid"), played);
    EXPECT_EQ(port.fileFilters.back(), kPerformanceFilter);

    // A saved take goes without a question; the new take is empty.
    ASSERT_TRUE(session->startPlaying());
    EXPECT_TRUE(port.questions.empty());
    EXPECT_EQ(takeNoteCount(midi->take()), 0);
    session->playback().stop();
}

// A face that keeps the take itself (the page downloads it) gets the bytes the save dialog would
// have written, under the name it offers; with nothing played, the desktop's words.
TEST_F(Takes, AFaceGetsTheTakesBytesToKeepItself) {
    EXPECT_EQ(takeAsFile(session->context()).outcome.refusal, kNothingToSaveMessage);
    ASSERT_TRUE(session->startPlaying());
    for (int i = 0; i < 6; ++i) fake->deliver("Keys", {NoteOn(70, 100), noteOff(70)});
    session->playback().stop();
    const TakeBytes take = takeAsFile(session->context());
    ASSERT_TRUE(take.outcome.done());
    EXPECT_EQ(take.name, fs::path(suggestedTakeName(session->context())).filename().string());
    EXPECT_TRUE(takeUnsaved(session->context()));
    takeKept(session->context());
    EXPECT_FALSE(takeUnsaved(session->context()));
    port.fileChoices = {(dir / "saved.mid").string()};
    ASSERT_TRUE(session->savePerformanceAs());
    EXPECT_EQ(*readWholeFile((dir / "saved.mid").string()), take.bytes);
}

TEST_F(Takes, AnUnsavedTakeOfSomeNotesIsAskedAboutBeforeANewStart) {
    ASSERT_TRUE(session->startPlaying());
    for (int i = 0; i < 2; ++i) fake->deliver("Keys", {NoteOn(70, 100), noteOff(70)});  // 4 notes
    session->playback().stop();
    ASSERT_TRUE(session->startPlaying());  // a few notes go without a question
    EXPECT_TRUE(port.questions.empty());
    for (int i = 0; i < 6; ++i) fake->deliver("Keys", {NoteOn(70, 100), noteOff(70)});  // 12 notes
    session->playback().stop();
    ASSERT_GT(takeNoteCount(midi->take()), kTakeWorthKeeping);
    EXPECT_EQ(midi->takeNoteCount(), takeNoteCount(midi->take()));  // the running count agrees

    port.saveChoices = {SaveChoice::Cancel};  // the take stays and nothing starts
    EXPECT_FALSE(session->startPlaying());
    ASSERT_EQ(port.questions.size(), 1u);
    EXPECT_EQ(port.questions[0], "The performance you played of piece.mid (12 notes) has not been saved.\r\nSave "
                                 "keeps it as \"piece take 1.mid\" beside the piece and starts a new one; Discard "
                                 "lets it go and starts.");
    EXPECT_GT(takeNoteCount(midi->take()), kTakeWorthKeeping);
    EXPECT_TRUE(port.isEnabled(Control::StartPlaying));

    // A save that fails says why, and the take can still be saved.
    port.fileChoices = {(dir / "no-such-folder" / "take.mid").string()};
    session->savePerformanceAs();
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].rfind("The performance could not be saved: ", 0), 0u) << port.messages[0];
    port.saveChoices = {SaveChoice::Discard};  // let it go: a new take
    EXPECT_TRUE(session->startPlaying());
    EXPECT_EQ(takeNoteCount(midi->take()), 0);
}

// Save, the answer Enter gives (a switch that sends Enter can start), keeps the take beside the
// piece it was played from, even when another piece is open now, and starts.
TEST_F(Takes, StartsQuestionKeepsTheTakeOfItsOwnPieceAndStarts) {
    ASSERT_TRUE(session->startPlaying());
    const std::vector<ShortMessage> keys = {NoteOn(70, 100), noteOff(70)};
    for (int i = 0; i < 6; ++i) fake->deliver("Keys", keys);
    session->playback().stop();
    const std::vector<SentMessage> take = midi->take();
    fs::create_directory(dir / "other");
    openMidi(write("other/Other piece.mid", twoVoices()));
    port.questions.clear();
    port.saveChoices = {SaveChoice::Save};
    ASSERT_TRUE(session->startPlaying());
    ASSERT_EQ(port.questions.size(), 1u);
    EXPECT_EQ(port.questions[0].rfind("The performance you played of piece.mid (12 notes)", 0), 0u);
    EXPECT_TRUE(fs::exists(dir / "piece take 1.mid"));
    EXPECT_EQ(port.status[StatusPart::Notice], "Performance saved as " + (dir / "piece take 1.mid").string());
    EXPECT_EQ(takeNoteCount(midi->take()), 0);
    EXPECT_TRUE(session->playback().playing());
    EXPECT_EQ(takeNoteCount(take), 12);
}

// A saved take opens in the program (its name holds spaces), and the program reads it as the steps
// tool reads the same file: the same steps and the same bars.
TEST_F(Takes, ASavedTakeOpensAndReadsAsTheToolsReadIt) {
    ASSERT_TRUE(session->startPlaying());
    for (int i = 0; i < 6; ++i) fake->deliver("Keys", {NoteOn(70, 100), noteOff(70)});
    session->playback().stop();
    port.fileChoices = {""};
    session->savePerformanceAs();  // cancelled, after the suggestion
    EXPECT_EQ(port.suggestedNames.back(), (dir / "piece take 1.mid").string());
    port.fileChoices = {(dir / "piece take 1.mid").string()};
    ASSERT_TRUE(session->savePerformanceAs());
    EXPECT_EQ(port.status[StatusPart::Notice], "Performance saved as " + (dir / "piece take 1.mid").string());
    EXPECT_EQ(suggestedTakeName(session->context()), (dir / "piece take 2.mid").string());

    // A take played in time (the test double delivers at once): six crotchets, after a long wait.
    const auto start = std::chrono::steady_clock::now();
    std::vector<SentMessage> played;
    for (int i = 0; i < 6; ++i) {
        const auto at = start + std::chrono::milliseconds(9000 + 500 * i);
        played.push_back({at, NoteOn(std::uint8_t(60 + i), 90)});
        played.push_back({at + std::chrono::milliseconds(400), noteOff(std::uint8_t(60 + i))});
    }
    const std::string take = (dir / "piece take 2.mid").string();
    ASSERT_EQ(writeFileAtomically(take, takeToSmf(played, start, "piece")), "");
    port.messages.clear();
    ASSERT_TRUE(session->openFile(take));
    const auto opened = state([](PlayState& s) { return s.piece; });
    ASSERT_EQ(opened->RightStepCount, 6);
    EXPECT_EQ(opened->LastBar, 2);  // a crotchet of wait and six crotchets: two bars of 4/4

    ReadingOptions options;
    options.file = take;
    PieceReading reading;
    ASSERT_EQ(readPieceFile(options, reading), "");
    EXPECT_EQ(reading.piece.LastBar, opened->LastBar);
    for (int step = 1; step <= 6; ++step) {
        EXPECT_EQ(reading.piece.press(kRightHand, step), opened->press(kRightHand, step)) << step;
        EXPECT_EQ(reading.piece.release(kRightHand, step), opened->release(kRightHand, step)) << step;
    }
    for (int bar = 1; bar <= opened->LastBar; ++bar)
        EXPECT_EQ(reading.piece.barStart(kRightHand, kPressKind, bar), opened->barStart(kRightHand, kPressKind, bar));
}

// Exit asks before an unsaved take or a changed map goes: Save saves it, Discard lets it go, and
// Cancel (or a save that does not happen) keeps everything as it was.
TEST_F(Takes, ExitAndOpeningAskBeforeATakeOrAChangedMapGoes) {
    ASSERT_TRUE(session->startPlaying());
    for (int i = 0; i < 6; ++i) fake->deliver("Keys", {NoteOn(70, 100), noteOff(70)});
    session->playback().stop();
    state([](PlayState& s) { s.VoiceMapText[1] = ",2-50"; });  // the map is changed

    struct Case {
        const char* what;
        std::deque<SaveChoice> choices;
        std::deque<std::string> files;
        bool mayClose;
        int questions;
    };
    const Case cases[] = {
        {"Cancel at the take", {SaveChoice::Cancel}, {}, false, 1},
        {"Save, then the save dialog cancelled", {SaveChoice::Save}, {""}, false, 1},
        {"Discard the take, Cancel at the map", {SaveChoice::Discard, SaveChoice::Cancel}, {}, false, 2},
        {"Discard both", {SaveChoice::Discard, SaveChoice::Discard}, {}, true, 2},
    };
    for (const Case& c : cases) {
        port.questions.clear();
        port.saveChoices = c.choices;
        port.fileChoices = c.files;
        EXPECT_EQ(session->mayClose(), c.mayClose) << c.what;
        ASSERT_EQ(int(port.questions.size()), c.questions) << c.what;
        EXPECT_EQ(port.questions[0], "The performance you played (12 notes) has not been saved.\r\nSave it before "
                                     "Brenvolada closes?")
            << c.what;
        if (c.questions > 1) {
            EXPECT_EQ(port.questions[1], "The voice map of piece.mid has changed since it was last saved.\r\nSave it "
                                         "before Brenvolada closes?")
                << c.what;
        }
        EXPECT_FALSE(fs::exists(dir / "piece.map")) << c.what;  // nothing saved, nothing lost
        EXPECT_EQ(map(1), ",2-50") << c.what;
    }

    // Save both: the take under the name chosen, the map beside the piece; nothing more to ask.
    port.questions.clear();
    port.saveChoices = {SaveChoice::Save, SaveChoice::Save};
    port.fileChoices = {(dir / "kept.mid").string()};
    EXPECT_TRUE(session->mayClose());
    EXPECT_TRUE(fs::exists(dir / "kept.mid"));
    EXPECT_TRUE(fs::exists(dir / "piece.map"));
    port.questions.clear();
    EXPECT_TRUE(session->mayClose());
    EXPECT_TRUE(port.questions.empty());

    // Opening another piece asks about a changed map only; Cancel keeps the piece open.
    state([](PlayState& s) { s.VoiceMapText[2] = ",1-30"; });
    port.saveChoices = {SaveChoice::Cancel};
    port.fileChoices = {(dir / "other.mid").string()};
    session->openMidiFile();
    ASSERT_EQ(port.questions.size(), 1u);
    EXPECT_EQ(port.questions[0].rfind("The voice map of piece.mid has changed", 0), 0u);
    EXPECT_EQ(port.fileChoices.size(), 1u);  // no dialog was shown
    EXPECT_EQ(session->piece().fileName, "piece.mid");
    EXPECT_EQ(map(2), ",1-30");
}

}  // namespace
}  // namespace brv
