// The voice balance editor, answer by answer.

#include "app/Session.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

using namespace testing;

// The cases run in order on one session, so a bar keeps what earlier answers gave it: the second
// "2,2,15" adds another ",2-15" to bar 2 instead of replacing it.
TEST_F(PieceOptions, TheBalanceEditorFollowsItsWorkedAnswers) {
    open(fiveVoices());
    struct Case {
        const char* answer;
        int bar;
        const char* text;     // the bar's text afterwards
        const char* message;  // "" for none
    };
    // Answers that are refused leave the bar's text as it was, so "1,4-2,15" and "1,2-7,15" still
    // expect the text from the first case; the bar-2500 case checks that bar 2000 stays empty.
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
    // The messages are cleared on each pass, so only the message for the current answer is
    // compared.
    for (const Case& c : cases) {
        port.messages.clear();
        port.answers = {c.answer};
        session->editVoiceBalance();
        EXPECT_EQ(map(c.bar), c.text) << c.answer;
        EXPECT_EQ(port.messages, c.message[0] ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.answer;
    }
    // "bar,0" empties the bar and every reduction in force; "0" (or no number) the whole map.
    state([](PlayState& s) { s.VoiceReduction[3] = 40; });
    // The empty second answer ends the editor after "23,0" has cleared bar 23 and the reduction in
    // force.
    port.answers = {"23,0", ""};
    session->editVoiceBalance();
    EXPECT_EQ(map(23), "");
    EXPECT_EQ(map(1), ",2-15,3-15,4-15");
    EXPECT_EQ(state([](PlayState& s) { return s.VoiceReduction[3]; }), 0);
    // "x,2,15" has no bar number, so it clears the whole map and ends the editor, and "9,1,1" is
    // never read.
    port.answers = {"x,2,15", "9,1,1"};
    session->editVoiceBalance();
    EXPECT_EQ(map(1), "");
    EXPECT_EQ(port.answers.size(), 1u);  // the editor ended at once
}

}  // namespace
}  // namespace brv
