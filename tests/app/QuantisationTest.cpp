// The minimum note value and the time units per bar, each reading the piece again.

#include "app/Session.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

using namespace testing;

TEST_F(PieceOptions, TheMinimumNoteAndTimeUnitsReadThePieceAgain) {
    struct Case {
        const char* answer;
        int divisor;
    };
    for (const Case& c : {Case{"", 64}, Case{"32.5", 32}, Case{"33.5", 34}, Case{"0", 64}, Case{"-8", -8}}) {
        port.answers = {c.answer};
        session->changeNoteDivisor();
        EXPECT_EQ(session->piece().settings.NoteDivisor, c.divisor) << c.answer;
        EXPECT_EQ(port.messages.back(), "First Open a File");
    }
    // C4 and E4 5 ticks apart: one step within the default window (480 / 64 = 7 ticks), two with 480.
    open(smf::header(0, 1, 480) + smf::track("00 90 3C 64 05 90 40 64 83 60 80 3C 00 00 80 40 00"));
    EXPECT_EQ(state([](PlayState& s) { return s.piece->RightStepCount; }), 1);
    port.answers = {"480"};
    session->changeNoteDivisor();
    // The log pane holds the new value alone, then the reader's report follows on the same line.
    EXPECT_EQ(port.log.rfind("Value-NoteDivisor= 480Bar: 1 ", 0), 0u) << port.log;
    EXPECT_EQ(state([](PlayState& s) { return s.piece->RightStepCount; }), 2);

    port.answers = {"1", "2"};
    session->selectTwoHands();
    port.answers = {"3"};
    session->changeTimeUnits();
    EXPECT_EQ(session->piece().settings.TimeUnitsPerBar, "3");
    EXPECT_NE(port.log.find("'time units': 3 / Remember to save map\r\n"), std::string::npos);
    EXPECT_TRUE(port.isChecked(Control::OneHand));
    EXPECT_EQ(state([](PlayState& s) { return s.SplitNote; }), 0);
}

}  // namespace
}  // namespace brv
