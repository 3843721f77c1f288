/*
 * Checks the map file's text form and its two log listings. MapFileText writes a MapContents as
 * CRLF lines: last bar, time units, divisor, one voice-map line per bar, then one joined flag per
 * bar. ReadMapFileText parses that text back and returns false when lines run out. ShowMapText and
 * ShowVoicesText render a map and a read piece. Round trips compare exact bytes, so padding blanks
 * and line ends are part of the format.
 */
#include "score/MidiXmlFixture.h"
#include "performance/EngineRig.h"
#include "settings/Listings.h"
#include "settings/MapFile.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

// Last bar 3, 4 time units, divisor 64, voices 2 to 4 softer from bar 1, bars 2 and 3 joined.
MapContents example() {
    MapContents map;
    map.LastBar = 3;
    map.TimeUnitsPerBar = "4";
    map.NoteDivisor = 64;
    map.VoiceMapText[1] = ",2-15,3-15,4-15";
    map.JoinedBar[2] = map.JoinedBar[3] = 1;
    return map;
}

// Last bar and divisor are padded with one blank on each side, while the time units text is
// written as stored. LastBar + 1 = 4 map lines follow for bars 0 to 3, so bar 1's text is the
// fifth line, and the four flags read 0, 0, 1, 1.
const char* const kExampleFile = " 3 \r\n4\r\n 64 \r\n\r\n,2-15,3-15,4-15\r\n\r\n\r\n 0 \r\n 0 \r\n 1 \r\n 1 \r\n";

TEST(MapFile, WritesTheWorkedExampleByteForByte) { EXPECT_EQ(MapFileText(example()), kExampleFile); }

TEST(MapFile, ReadsBackWhatItWrote) {
    MapContents read;
    ASSERT_TRUE(ReadMapFileText(kExampleFile, read));
    EXPECT_EQ(MapFileText(read), kExampleFile);
    EXPECT_EQ(read.LastBar, 3);
    EXPECT_EQ(read.VoiceMapText[1], ",2-15,3-15,4-15");
    EXPECT_EQ(read.VoiceMapText[2], "");
    EXPECT_EQ(read.JoinedBar[3], 1);

    // Before any piece or map was read: five lines, line 1 empty, read back as last bar 0.
    MapContents fresh;
    fresh.TimeUnitsPerBar = "";
    const std::string text = MapFileText(fresh);
    EXPECT_EQ(text, "\r\n\r\n 64 \r\n\r\n 0 \r\n");
    MapContents back;
    ASSERT_TRUE(ReadMapFileText(text, back));
    EXPECT_EQ(back.LastBar, 0);
    EXPECT_EQ(back.NoteDivisor, 64);
}

// Flags are parsed as fields, not lines. Blanks around a value and empty lines add no field, but a
// comma with nothing before it yields a 0 field. Each case has last bar 1 and two empty map lines,
// so the fields fill JoinedBar[0] and [1].
TEST(MapFile, ReadsTheFlagsAsNumericFields) {
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"1\r\n\r\n64\r\n\r\n\r\n1,0\r\n", {1, 0}},          // two fields on one line
        {"1\r\n\r\n64\r\n\r\n\r\n  1  \r\n\r\n 1\r\n", {1, 1}},  // blanks and an empty line between
        {"1\r\n\r\n64\r\n\r\n\r\n1 0\n", {1, 0}},            // a blank ends a field; LF alone ends a line
        {"1\r\n\r\n64\r\n\r\n\r\n,1\r\n", {0, 1}},           // an empty field is 0
    };
    for (const auto& [text, flags] : cases) {
        MapContents map;
        EXPECT_TRUE(ReadMapFileText(text, map)) << text;
        EXPECT_EQ(map.JoinedBar[0], flags[0]) << text;
        EXPECT_EQ(map.JoinedBar[1], flags[1]) << text;
    }
}

// Values are stored as they are read. Last bar 3 asks for four map lines but only two come, so
// bars 0 and 1 take them, bar 2 keeps its old text and the read returns false.
TEST(MapFile, AFileThatEndsEarlyKeepsWhatWasRead) {
    MapContents map;
    map.VoiceMapText[2] = "untouched";
    EXPECT_FALSE(ReadMapFileText(" 3 \r\n2\r\n 32 \r\n,1-5\r\n,2-10\r\n", map));
    EXPECT_EQ(map.LastBar, 3);
    EXPECT_EQ(map.TimeUnitsPerBar, "2");
    EXPECT_EQ(map.NoteDivisor, 32);
    EXPECT_EQ(map.VoiceMapText[1], ",2-10");
    EXPECT_EQ(map.VoiceMapText[2], "untouched");

    MapContents empty;
    EXPECT_FALSE(ReadMapFileText("", empty));
    EXPECT_FALSE(empty.LastBar.has_value());
}

TEST(MapFile, ALastBarBeyondTheTablesReadsTheMapTextsAndStops) {
    std::string text = " 2500 \r\n4\r\n 64 \r\n";
    for (int bar = 0; bar <= 2500; ++bar) text += ",1-" + std::to_string(bar % 100) + "\r\n";
    for (int bar = 0; bar <= 2500; ++bar) text += " 1 \r\n";
    MapContents map;
    // The last bar is capped at kMaxBar and map lines fill bars up to it. Bar 2000 gets ",1-0"
    // since 2000 % 100 is 0. The surplus lines are not taken as flags, and the read ends with
    // false.
    EXPECT_FALSE(ReadMapFileText(text, map));
    EXPECT_EQ(map.LastBar, kMaxBar);
    EXPECT_EQ(map.VoiceMapText[2000], ",1-0");
    EXPECT_EQ(map.JoinedBar[0], 0);  // no flag is read
}

// Only bars with map text get a line, and a joined run gets a begin line at its first bar. Here
// the run of bars 2 and 3 reaches the last bar and gets no end line.
TEST(ShowMap, ListsTheWorkedExample) {
    EXPECT_EQ(ShowMapText(example()),
              "Begin map...............................\r\n"
              "Num. 'Time units':4 / Value-NoteDivisor: 64\r\n"
              "Bar 1: ,2-15,3-15,4-15\r\n"
              "Bar 2: Begin joining voices\r\n"
              "End map...............................\r\n");
    EXPECT_EQ(ShowMapText(MapContents{}),
              "Begin map...............................\r\nNum. 'Time units': / Value-NoteDivisor: 64\r\n"
              "End map...............................\r\n");

    MapContents runs;
    runs.LastBar = 12;
    runs.TimeUnitsPerBar = "4";
    for (int bar : {5, 6, 7, 10}) runs.JoinedBar[bar] = 1;
    const std::string text = ShowMapText(runs);
    // Bars 5 to 7 form one run, named by its first and last bar; lone bar 10 is a run of one, so
    // both its lines name bar 10.
    EXPECT_NE(text.find("Bar 5: Begin joining voices\r\nBar 7: End joining voices\r\nBar 10: Begin joining voices\r\n"
                        "Bar 10: End joining voices\r\n"),
              std::string::npos);
}

TEST(ShowVoices, ListsTheWorkedExample) {
    using namespace fixture;
    // Voice 1: C4 and E4 in bar 1, G4 with C5 opening bar 2; voice 2 only in the left hand's range.
    auto piece = testing::ReadPiece(file(480, {chunk({timeSignature(0, 2, 2), note(0, 60, 480), note(0, 64, 480),
                                                      on(0, 67), on(0, 72), off(960, 67), off(0, 72)}),
                                               chunk({note(0, 40, 10)})}),
                                    [] {
                                        PieceSettings s;
                                        s.RightHandVoices = "1";
                                        s.LeftHandVoices = "2";
                                        return s;
                                    }(),
                                    false);
    // Each voice gets a banner, then its bars as "[[Bar n=" with steps ended by commas and notes
    // struck together written side by side (Gn4Cn5). A finished bar closes with "]]" and four
    // blanks. One closing rule line ends the listing, and it is all an empty Piece gives.
    EXPECT_EQ(ShowVoicesText(*piece),
              "\r\n==============\r\nVoice: 1\r\n==============\r\n[[Bar 1=Cn4,En4,]]    [[Bar 2=Gn4Cn5,"
              "\r\n==============\r\nVoice: 2\r\n==============\r\n"  // never in the right hand: header only
              "\r\n==============\r\n");
    EXPECT_EQ(ShowVoicesText(Piece{}), "\r\n==============\r\n");
}

}  // namespace
}  // namespace brv
