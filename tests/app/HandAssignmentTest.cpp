// Hand assignment through the session as the window runs it: real MIDI files, the real converter,
// a scripted port, the MIDI test double.

#include "support/SessionFixture.h"
#include "app/Session.h"
#include "support/SmfBytes.h"
#include "app/PieceReading.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace brv {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using Messages = std::vector<ShortMessage>;

TEST_F(PieceOptions, TwoHandsTakeTheVoicesAskedForAndCheckOnlyTheFirst) {
    session->selectTwoHands();
    EXPECT_EQ(port.messages, std::vector<std::string>{"First Open a File"});
    open(twoVoices());
    port.messages.clear();
    port.answers = {"3", "1", "2-9"};
    session->selectTwoHands();
    EXPECT_EQ(port.messages, std::vector<std::string>{"Voice 3 does not exist"});
    ASSERT_EQ(port.questions.size(), 3u);
    EXPECT_EQ(port.questions[0], "Right hand: Voice or from voice - to voice (none=0)\r\nExamples: 1, 1-2, 1-3\r\n"
                                 "(Actual Split Note=En4)");
    EXPECT_EQ(port.questions[2], "Left hand: Voice or from voice - to voice\r\nEx: 2, 3-5, 0 ");
    EXPECT_EQ(port.label(Label::LeftVoices), "2-9");
    EXPECT_EQ(port.label(Label::RightVoices), "1");
    EXPECT_EQ(port.label(Label::SplitNote), "Split-Note: En4");
    EXPECT_EQ(port.label(Label::PieceHeading), "Midi File: piece.mid");
    EXPECT_TRUE(port.isChecked(Control::TwoHands));
    EXPECT_FALSE(port.isChecked(Control::OneHand));
    EXPECT_TRUE(port.isEnabled(Control::VariableHands));
    state([](PlayState& s) {
        EXPECT_EQ(s.piece->RightStepCount, 4);
        EXPECT_EQ(s.piece->LeftStepCount, 4);
        EXPECT_EQ(s.SplitNote, 64);
        EXPECT_TRUE(s.BalanceDisabled);  // "Don't use voice balance when using two hands" is marked
    });

    // Cancelled prompts give a hand no voices.
    port.answers.clear();
    session->selectTwoHands();
    EXPECT_EQ(state([](PlayState& s) { return s.piece->RightStepCount + s.piece->LeftStepCount; }), 0);

    // The mark changes the balance only when two hands are chosen again; one hand always applies it.
    session->toggleDontMap();
    EXPECT_FALSE(port.isChecked(Control::BalanceOff));
    EXPECT_TRUE(state([](PlayState& s) { return s.BalanceDisabled; }));
    port.answers = {"1", "2"};
    session->selectTwoHands();
    EXPECT_FALSE(state([](PlayState& s) { return s.BalanceDisabled; }));
    session->selectOneHand();
    EXPECT_TRUE(port.isChecked(Control::OneHand));
    EXPECT_FALSE(port.isEnabled(Control::VariableHands));
}

TEST_F(PieceOptions, ANewSplitNoteActsAtOnceWithoutReading) {
    port.answers = {"60"};
    session->changeSplitNote();
    EXPECT_EQ(port.questions.back(),
              "Enter Split-Note number (when playing with two hands)\r\nC4=60, C#4=61, D4=62,...etc"
              "\r\nActual Split-Note number= 64 (En4)");
    EXPECT_EQ(session->piece().settings.SplitNoteText, "60");
    EXPECT_EQ(state([](PlayState& s) { return s.SplitNote; }), 60);
    port.answers = {"sixty"};
    session->changeSplitNote();
    EXPECT_EQ(session->piece().settings.SplitNoteText, "sixty");
    EXPECT_EQ(state([](PlayState& s) { return s.SplitNote; }), 0);
    EXPECT_EQ(port.label(Label::SplitNote), "");
}

TEST_F(PieceOptions, JoinedBarsFollowTheirAnswers) {
    struct Case {
        std::deque<std::string> answers;
        std::vector<int> joined;  // bars set to 1 afterwards (from 0 to 2000)
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {{"12-12"}, {12}, {}},
        {{"24-12"}, {}, {"Second bar must be higher than first"}},
        {{"10-25", "20*24"}, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 25}, {}},
        {{"12-24*30"}, {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}, {}},
        {{"5-6", "abc"}, {}, {}},
        {{"5-6", "0-5", "7-8"}, {}, {}},  // "0-5" clears all and ends the dialog
        {{"1998-2500"}, {1998, 1999, 2000}, {}},
        {{"12"}, {}, {"Enter two bars joined by - to join them, or by * to part them (for example 12-24)"}},
    };
    for (const Case& c : cases) {
        session->piece().settings.JoinedBar.fill(0);
        port.messages.clear();
        port.answers = c.answers;
        session->editJoinedBars();
        std::vector<int> joined;
        for (int bar = 0; bar <= kMaxBar; ++bar)
            if (session->piece().settings.JoinedBar[bar] == 1) joined.push_back(bar);
        EXPECT_EQ(joined, c.joined) << c.answers.front();
        EXPECT_EQ(port.messages, c.messages) << c.answers.front();
    }
}

TEST_F(PieceOptions, TwoHandsJoinedBarsAndABalanceEndToEnd) {
    open(twoVoices());
    port.answers = {"60"};
    session->changeSplitNote();
    port.answers = {"1", "2"};
    session->selectTwoHands();
    port.answers = {"2-3", ""};
    session->editJoinedBars();
    session->toggleDontMap();  // let the balance apply in two-hand mode ...
    port.answers = {"1", "2"};
    session->selectTwoHands();  // ... from the next choice of two hands
    port.answers = {"2,2,50", ""};
    session->editVoiceBalance();
    EXPECT_EQ(map(2), ",2-50");

    session->playback().start();
    fake->clearSent();
    auto right = [] { return NoteOn(70, 100); };
    auto left = [] { return NoteOn(40, 100); };
    std::thread keys = fake->deliverFromThread("Keys", {right(), left(), right(), right(), left()});
    keys.join();
    // Bar 1: C5 right, C3 left. Bars 2 and 3 joined: the right hand plays both voices, voice 2 at
    // half from bar 2. Bar 4: F3 in the left hand, still at half.
    EXPECT_EQ(fake->sent("Synth"), (Messages{NoteOn(72, 100), NoteOn(48, 100), NoteOn(74, 100), NoteOn(50, 50),
                                             NoteOn(76, 100), NoteOn(52, 50), NoteOn(53, 50)}));

    port.answers = {"3"};
    session->goToBar();
    fake->clearSent();
    fake->deliver("Keys", {right()});
    EXPECT_EQ(fake->sent("Synth"), (Messages{NoteOn(76, 100), NoteOn(52, 50)}));

    session->saveMap();
    session->playback().stop();
    state([](PlayState& s) { s.VoiceMapText.fill({}); });
    session->piece().settings.JoinedBar.fill(0);
    open(twoVoices());
    EXPECT_EQ(map(2), ",2-50");
    EXPECT_EQ(session->piece().settings.JoinedBar[2], 1);
    EXPECT_EQ(session->piece().settings.JoinedBar[3], 1);
    EXPECT_EQ(session->piece().settings.JoinedBar[4], 0);
}

// The hand chooser's OK does exactly what typing its answers into the prompts does: the same
// steps, settings, labels and split, whatever the piece's kind.
TEST_F(PieceOptions, TheChoosersChoiceEqualsTheSameAnswersTyped) {
    struct Outcome {
        std::string steps, right, left, split, labels;
        double splitNote;
        bool twoHands;
        bool operator==(const Outcome&) const = default;
    };
    auto outcome = [&] {
        Outcome o;
        state([&](PlayState& s) {
            PieceReading reading;
            reading.piece = *s.piece;
            o.steps = pieceJson(reading);
            o.splitNote = s.SplitNote;
        });
        const PieceSettings& settings = session->piece().settings;
        o.right = settings.RightHandVoices;
        o.left = settings.LeftHandVoices;
        o.split = settings.SplitNoteText;
        o.labels =
            port.label(Label::LeftVoices) + "|" + port.label(Label::RightVoices) + "|" + port.label(Label::SplitNote);
        o.twoHands = port.isChecked(Control::TwoHands);
        return o;
    };
    const HandChoice choices[] = {{1, 1, 2, 2, 57}, {2, 2, 1, 1, 70}, {1, 2, 0, 0, 60}, {0, 0, 1, 2, 40}};
    for (const HandChoice& choice : choices) {
        SCOPED_TRACE(choice.rightAnswer() + " / " + choice.leftAnswer());
        open(twoVoices());
        port.answers = {std::to_string(choice.splitNote)};
        session->changeSplitNote();
        port.answers = {choice.rightAnswer(), choice.leftAnswer()};
        session->selectTwoHands();
        const Outcome typed = outcome();
        ASSERT_TRUE(typed.twoHands);

        open(twoVoices());
        session->applyHandChoice(choice);
        EXPECT_EQ(outcome(), typed);
        EXPECT_TRUE(port.answers.empty());
    }
    // The voices the chooser lists come from the piece whatever hands play it.
    const auto facts = session->voiceFactsOfPiece();
    ASSERT_EQ(facts.size(), 2u);
    EXPECT_EQ(facts[0].notes, 4);
    EXPECT_EQ(facts[1].notes, 4);
}

// "Listen" plays the chosen voices alone through the chosen output, kept out of the take, and lets
// the output go again; without an output or notes it says why.
TEST_F(PieceOptions, ListeningPlaysTheVoicesAloneAndKeepsNoTake) {
    // Two crotchets in each of two voices at 600 a minute: a tenth of a second each.
    open(smf::header(1, 3, 480) + smf::track("00 FF 51 03 01 86 A0") + noteTrack(0, {72, 74}, 480) +
         noteTrack(1, {48, 50}, 480));
    midi->beginTake();
    ASSERT_TRUE(session->listen(2, 2));
    ASSERT_TRUE(fake->waitForSent("Synth", 4, std::chrono::seconds(10)));
    for (int i = 0; i < 500 && session->listening(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(session->listening());
    EXPECT_EQ(fake->sent("Synth"), (Messages{NoteOn(48, 90), noteOff(48), NoteOn(50, 90), noteOff(50)}));
    EXPECT_TRUE(midi->take().empty());
    EXPECT_EQ(fake->openOutputs(), 1);
    session->stopListening();
    EXPECT_EQ(fake->openOutputs(), 0);

    EXPECT_FALSE(session->listen(3, 3));
    EXPECT_EQ(port.messages, std::vector<std::string>{"Voice 3 has no notes to listen to."});
    session->chooseOutput(-1);
    EXPECT_FALSE(session->listen(1, 2));
    EXPECT_EQ(port.messages.back(), "Please select an Output Device");
}

// An answer that names no voice of the piece leaves its hand silent: the status line says so; "0"
// for one hand is a choice and is not told.
TEST_F(PieceOptions, AHandLeftWithoutNotesIsToldOnTheStatusLine) {
    open(twoVoices());
    const struct {
        std::vector<std::string> answers;
        std::string notice;
    } cases[] = {
        {{"abc", "2"}, "The right hand (\"abc\") has no notes: no voice of this piece is in its answer."},
        {{"1", "2-1"}, "The left hand (\"2-1\") has no notes: no voice of this piece is in its answer."},
        {{"0", "0"},
         "The right hand (\"0\") and the left hand (\"0\") have no notes: no voice of this piece is in their "
         "answers."},
        {{"1-2", "0"}, ""},
    };
    for (const auto& c : cases) {
        port.status[StatusPart::Notice].clear();
        port.answers = {c.answers.begin(), c.answers.end()};
        session->selectTwoHands();
        EXPECT_EQ(port.status[StatusPart::Notice], c.notice) << c.answers[0] << " / " << c.answers[1];
    }
}

}  // namespace
}  // namespace brv
