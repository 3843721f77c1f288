// The map and voice listings, on worked examples and in a session that is playing.

#include "app/Listings.h"
#include "support/MidiXmlFixture.h"
#include "support/MapExample.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

using namespace testing;
using Messages = std::vector<ShortMessage>;
using ListingsInASession = SessionTest;

TEST(ShowMap, ListsTheWorkedExample) {
    EXPECT_EQ(showMapText(exampleMap()), "Begin map...............................\r\n"
                                         "Num. 'Time units':4 / Value-NoteDivisor: 64\r\n"
                                         "Bar 1: ,2-15,3-15,4-15\r\n"
                                         "Bar 2: Begin joining voices\r\n"
                                         "End map...............................\r\n");
    EXPECT_EQ(showMapText(MapContents{}),
              "Begin map...............................\r\nNum. 'Time units': / Value-NoteDivisor: 64\r\n"
              "End map...............................\r\n");

    MapContents runs;
    runs.LastBar = 12;
    runs.TimeUnitsPerBar = "4";
    for (int bar : {5, 6, 7, 10}) runs.JoinedBar[bar] = 1;
    const std::string text = showMapText(runs);
    EXPECT_NE(text.find("Bar 5: Begin joining voices\r\nBar 7: End joining voices\r\nBar 10: Begin joining voices\r\n"
                        "Bar 10: End joining voices\r\n"),
              std::string::npos);
}

TEST(ShowVoices, ListsTheWorkedExample) {
    using namespace fixture;
    // Voice 1: C4 and E4 in bar 1, G4 with C5 opening bar 2; voice 2 only in the left hand's range.
    auto piece = testing::readPiece(
        file(480, {chunk({timeSignature(0, 2, 2), note(0, 60, 480), note(0, 64, 480), on(0, 67), on(0, 72),
                          off(960, 67), off(0, 72)}),
                   chunk({note(0, 40, 10)})}),
        [] {
            PieceSettings s;
            s.RightHandVoices = "1";
            s.LeftHandVoices = "2";
            return s;
        }(),
        false);
    EXPECT_EQ(showVoicesText(*piece),
              "\r\n==============\r\nVoice: 1\r\n==============\r\n[[Bar 1=Cn4,En4,]]    [[Bar 2=Gn4Cn5,"
              "\r\n==============\r\nVoice: 2\r\n==============\r\n"  // never in the right hand: header only
              "\r\n==============\r\n");
    EXPECT_EQ(showVoicesText(Piece{}), "\r\n==============\r\n");
}

TEST_F(ListingsInASession, ListingVoicesWhilePlayingLeavesThePositionAlone) {
    openMidi(write("song.mid", twoStepsMidi()));
    session->chooseInput(0);
    session->chooseOutput(0);
    session->playback().start();
    fake->deliver("Keys", {NoteOn(70, 100)});
    port.log.clear();
    session->showVoices();
    // Bars 1 and 2 both begin at step 1 (no time units without a map): the header names bar 2.
    EXPECT_EQ(port.log, "\r\n==============\r\nVoice: 1\r\n==============\r\n[[Bar 2=Cn4En4,Dn4,"
                        "\r\n==============\r\nVoice: 2\r\n==============\r\n[[Bar 2=Cn3,"
                        "\r\n==============\r\n");
    fake->clearSent();
    fake->deliver("Keys", {NoteOn(70, 100)});
    EXPECT_EQ(fake->sent("Synth"), Messages{NoteOn(62, 100)});  // the right hand plays on
}

}  // namespace
}  // namespace brv
