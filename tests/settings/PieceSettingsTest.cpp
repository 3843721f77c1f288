// Hand assignment, the voice balance editor and the quantisation options, through the session as
// the window runs them: real MIDI files, the real converter, a scripted port, the MIDI test double.

#include "settings/SessionFixture.h"
#include "settings/Session.h"
#include "tools/SmfBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace brv {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using Messages = std::vector<ShortMessage>;

// A track playing `pitches` one after another, `ticks` each, on `channel`.
std::string noteTrack(int channel, std::vector<int> pitches, int ticks) {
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
std::string twoVoices() {
    return smf::header(1, 3, 480) + smf::track("00 FF 58 04 02 02 18 08") + noteTrack(0, {72, 74, 76, 77}, 960) +
           noteTrack(1, {48, 50, 52, 53}, 960);
}

std::string fiveVoices() {
    std::string file = smf::header(1, 5, 480);
    for (int v = 0; v < 5; ++v) file += noteTrack(v, {60 + v}, 480);
    return file;
}

class PieceSettingsOps : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        port.setChecked(Control::Dont_map, true);  // as the window starts
        port.selected[Control::List2] = port.selected[Control::List3] = 0;
    }
    void open(const std::string& bytes, const std::string& name = "piece.mid") {
        openMidi(write(name, bytes));
        port.messages.clear();
    }
    std::string map(int bar) { return state([bar](PlayState& s) { return s.VoiceMapText[bar]; }); }
};

TEST_F(PieceSettingsOps, TwoHandsTakeTheVoicesAskedForAndCheckOnlyTheFirst) {
    session->SelectTwoHands();
    EXPECT_EQ(port.messages, std::vector<std::string>{"First Open a File"});
    open(twoVoices());
    port.messages.clear();
    port.answers = {"3", "1", "2-9"};
    session->SelectTwoHands();
    EXPECT_EQ(port.messages, std::vector<std::string>{"Voice 3 does not exist"});
    ASSERT_EQ(port.questions.size(), 3u);
    EXPECT_EQ(port.questions[0], "Right hand: Voice or from voice - to voice (none=0)\r\nExamples: 1, 1-2, 1-3\r\n"
                                 "(Actual Split Note=En4)");
    EXPECT_EQ(port.questions[2], "Left hand: Voice or from voice - to voice\r\nEx: 2, 3-5, 0 ");
    EXPECT_EQ(port.label(Label::Label5), "2-9");
    EXPECT_EQ(port.label(Label::Label6), "1");
    EXPECT_EQ(port.label(Label::Label9), "Split-Note: En4");
    EXPECT_EQ(port.label(Label::Label4), "Midi File: piece.mid");
    EXPECT_TRUE(port.isChecked(Control::Option2));
    EXPECT_FALSE(port.isChecked(Control::Option1));
    EXPECT_TRUE(port.isEnabled(Control::Command_var_hands));
    state([](PlayState& s) {
        EXPECT_EQ(s.piece->RightStepCount, 4);
        EXPECT_EQ(s.piece->LeftStepCount, 4);
        EXPECT_EQ(s.SplitNote, 64);
        EXPECT_TRUE(s.BalanceDisabled);  // "Don't use voice balance when using two hands" is marked
    });

    // Cancelled prompts give a hand no voices.
    port.answers.clear();
    session->SelectTwoHands();
    EXPECT_EQ(state([](PlayState& s) { return s.piece->RightStepCount + s.piece->LeftStepCount; }), 0);

    // The mark changes the balance only when two hands are chosen again; one hand always applies it.
    session->ToggleDontMap();
    EXPECT_FALSE(port.isChecked(Control::Dont_map));
    EXPECT_TRUE(state([](PlayState& s) { return s.BalanceDisabled; }));
    port.answers = {"1", "2"};
    session->SelectTwoHands();
    EXPECT_FALSE(state([](PlayState& s) { return s.BalanceDisabled; }));
    session->Option1Click();
    EXPECT_TRUE(port.isChecked(Control::Option1));
    EXPECT_FALSE(port.isEnabled(Control::Command_var_hands));
}

TEST_F(PieceSettingsOps, ANewSplitNoteActsAtOnceWithoutReading) {
    port.answers = {"60"};
    session->ChangeSplitNote();
    EXPECT_EQ(port.questions.back(), "Enter Split-Note number (when playing with two hands)\r\nC4=60, C#4=61, D4=62,...etc"
                                     "\r\nActual Split-Note number= 64 (En4)");
    EXPECT_EQ(session->piece().settings.SplitNoteText, "60");
    EXPECT_EQ(state([](PlayState& s) { return s.SplitNote; }), 60);
    port.answers = {"sixty"};
    session->ChangeSplitNote();
    EXPECT_EQ(session->piece().settings.SplitNoteText, "sixty");
    EXPECT_EQ(state([](PlayState& s) { return s.SplitNote; }), 0);
    EXPECT_EQ(port.label(Label::Label9), "");
}

TEST_F(PieceSettingsOps, JoinedBarsFollowTheirAnswers) {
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
        session->EditJoinedBars();
        std::vector<int> joined;
        for (int bar = 0; bar <= kMaxBar; ++bar)
            if (session->piece().settings.JoinedBar[bar] == 1) joined.push_back(bar);
        EXPECT_EQ(joined, c.joined) << c.answers.front();
        EXPECT_EQ(port.messages, c.messages) << c.answers.front();
    }
}

TEST_F(PieceSettingsOps, TheBalanceEditorFollowsItsWorkedAnswers) {
    open(fiveVoices());
    struct Case {
        const char* answer;
        int bar;
        const char* text;     // the bar's text afterwards
        const char* message;  // "" for none
    };
    const Case cases[] = {
        {"1,2-4,15", 1, ",2-15,3-15,4-15", ""},
        {"23,2,0", 23, ",2-0", ""},
        {"23,1,17", 23, ",2-0,1-17", ""},
        {"1,4-2,15", 1, ",2-15,3-15,4-15", "Error with the data entered. Please enter again"},
        {"1,2-7,15", 1, ",2-15,3-15,4-15", "Voice 7 does not exist"},
        {"5", 5, "", ""},
        {"2,2,15", 2, ",2-15", ""},
        {"2,2,15", 2, ",2-15,2-15", ""},
        {"3, 2-4, 15", 3, ",2-15,3-15,4-15", ""},
        {"5,3", 5, ",3-3", ""},
        {"6,2-,15", 6, ",2-15", ""},
        {"7,2,12.5", 7, ",2-12.5", ""},
        {"2500,1,10", 2000, "", "Bar 2500 does not exist"},
        {"8,-2,15", 8, "", "Voice-2 does not exist"},
    };
    for (const Case& c : cases) {
        port.messages.clear();
        port.answers = {c.answer};
        session->EditVoiceBalance();
        EXPECT_EQ(map(c.bar), c.text) << c.answer;
        EXPECT_EQ(port.messages, c.message[0] ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.answer;
    }
    // "bar,0" empties the bar and every reduction in force; "0" (or no number) the whole map.
    state([](PlayState& s) { s.VoiceReduction[3] = 40; });
    port.answers = {"23,0", ""};
    session->EditVoiceBalance();
    EXPECT_EQ(map(23), "");
    EXPECT_EQ(map(1), ",2-15,3-15,4-15");
    EXPECT_EQ(state([](PlayState& s) { return s.VoiceReduction[3]; }), 0);
    port.answers = {"x,2,15", "9,1,1"};
    session->EditVoiceBalance();
    EXPECT_EQ(map(1), "");
    EXPECT_EQ(port.answers.size(), 1u);  // the editor ended at once
}

TEST_F(PieceSettingsOps, TheMinimumNoteAndTimeUnitsReadThePieceAgain) {
    struct Case {
        const char* answer;
        int divisor;
    };
    for (const Case& c : {Case{"", 64}, Case{"32.5", 32}, Case{"33.5", 34}, Case{"0", 64}, Case{"-8", -8}}) {
        port.answers = {c.answer};
        session->ChangeNoteDivisor();
        EXPECT_EQ(session->piece().settings.NoteDivisor, c.divisor) << c.answer;
        EXPECT_EQ(port.messages.back(), "First Open a File");
    }
    // C4 and E4 5 ticks apart: one step within the default window (480 / 64 = 7 ticks), two with 480.
    open(smf::header(0, 1, 480) + smf::track("00 90 3C 64 05 90 40 64 83 60 80 3C 00 00 80 40 00"));
    EXPECT_EQ(state([](PlayState& s) { return s.piece->RightStepCount; }), 1);
    port.answers = {"480"};
    session->ChangeNoteDivisor();
    // The log pane holds the new value alone, then the reader's report follows on the same line.
    EXPECT_EQ(port.log.rfind("Value-NoteDivisor= 480Bar: 1 ", 0), 0u) << port.log;
    EXPECT_EQ(state([](PlayState& s) { return s.piece->RightStepCount; }), 2);

    port.answers = {"1", "2"};
    session->SelectTwoHands();
    port.answers = {"3"};
    session->ChangeTimeUnits();
    EXPECT_EQ(session->piece().settings.TimeUnitsPerBar, "3");
    EXPECT_NE(port.log.find("'time units': 3 / Remember to save map\r\n"), std::string::npos);
    EXPECT_TRUE(port.isChecked(Control::Option1));
    EXPECT_EQ(state([](PlayState& s) { return s.SplitNote; }), 0);
}

TEST_F(PieceSettingsOps, TwoHandsJoinedBarsAndABalanceEndToEnd) {
    open(twoVoices());
    port.answers = {"60"};
    session->ChangeSplitNote();
    port.answers = {"1", "2"};
    session->SelectTwoHands();
    port.answers = {"2-3", ""};
    session->EditJoinedBars();
    session->ToggleDontMap();  // let the balance apply in two-hand mode ...
    port.answers = {"1", "2"};
    session->SelectTwoHands();  // ... from the next choice of two hands
    port.answers = {"2,2,50", ""};
    session->EditVoiceBalance();
    EXPECT_EQ(map(2), ",2-50");

    session->playback().Start();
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
    session->playback().GoToBar();
    fake->clearSent();
    fake->deliver("Keys", {right()});
    EXPECT_EQ(fake->sent("Synth"), (Messages{NoteOn(76, 100), NoteOn(52, 50)}));

    session->SaveMap();
    session->playback().Stop();
    state([](PlayState& s) { s.VoiceMapText.fill({}); });
    session->piece().settings.JoinedBar.fill(0);
    open(twoVoices());
    EXPECT_EQ(map(2), ",2-50");
    EXPECT_EQ(session->piece().settings.JoinedBar[2], 1);
    EXPECT_EQ(session->piece().settings.JoinedBar[3], 1);
    EXPECT_EQ(session->piece().settings.JoinedBar[4], 0);
}

}  // namespace
}  // namespace brv
