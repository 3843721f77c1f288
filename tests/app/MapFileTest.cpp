// The map file's text both ways, and the map commands as the window runs them.

#include "app/Listings.h"
#include "app/MapFile.h"
#include "support/MapExample.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace brv {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using MapCommands = SessionTest;

const char* const kExampleFile = " 3 \r\n4\r\n 64 \r\n\r\n,2-15,3-15,4-15\r\n\r\n\r\n 0 \r\n 0 \r\n 1 \r\n 1 \r\n";

TEST(MapFile, WritesTheWorkedExampleByteForByte) { EXPECT_EQ(mapFileText(exampleMap()), kExampleFile); }

TEST(MapFile, ReadsBackWhatItWrote) {
    MapContents read;
    ASSERT_TRUE(readMapFileText(kExampleFile, read));
    EXPECT_EQ(mapFileText(read), kExampleFile);
    EXPECT_EQ(read.LastBar, 3);
    EXPECT_EQ(read.VoiceMapText[1], ",2-15,3-15,4-15");
    EXPECT_EQ(read.VoiceMapText[2], "");
    EXPECT_EQ(read.JoinedBar[3], 1);

    // Before any piece or map was read: five lines, line 1 empty, read back as last bar 0.
    MapContents fresh;
    fresh.TimeUnitsPerBar = "";
    const std::string text = mapFileText(fresh);
    EXPECT_EQ(text, "\r\n\r\n 64 \r\n\r\n 0 \r\n");
    MapContents back;
    ASSERT_TRUE(readMapFileText(text, back));
    EXPECT_EQ(back.LastBar, 0);
    EXPECT_EQ(back.NoteDivisor, 64);
}

TEST(MapFile, ReadsTheFlagsAsNumericFields) {
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"1\r\n\r\n64\r\n\r\n\r\n1,0\r\n", {1, 0}},              // two fields on one line
        {"1\r\n\r\n64\r\n\r\n\r\n  1  \r\n\r\n 1\r\n", {1, 1}},  // blanks and an empty line between
        {"1\r\n\r\n64\r\n\r\n\r\n1 0\n", {1, 0}},                // a blank ends a field; LF alone ends a line
        {"1\r\n\r\n64\r\n\r\n\r\n,1\r\n", {0, 1}},               // an empty field is 0
    };
    for (const auto& [text, flags] : cases) {
        MapContents map;
        EXPECT_TRUE(readMapFileText(text, map)) << text;
        EXPECT_EQ(map.JoinedBar[0], flags[0]) << text;
        EXPECT_EQ(map.JoinedBar[1], flags[1]) << text;
    }
}

TEST(MapFile, AFileThatEndsEarlyKeepsWhatWasRead) {
    MapContents map;
    map.VoiceMapText[2] = "untouched";
    EXPECT_FALSE(readMapFileText(" 3 \r\n2\r\n 32 \r\n,1-5\r\n,2-10\r\n", map));
    EXPECT_EQ(map.LastBar, 3);
    EXPECT_EQ(map.TimeUnitsPerBar, "2");
    EXPECT_EQ(map.NoteDivisor, 32);
    EXPECT_EQ(map.VoiceMapText[1], ",2-10");
    EXPECT_EQ(map.VoiceMapText[2], "untouched");

    MapContents empty;
    EXPECT_FALSE(readMapFileText("", empty));
    EXPECT_FALSE(empty.LastBar.has_value());
}

TEST(MapFile, ALastBarBeyondTheTablesReadsTheMapTextsAndStops) {
    std::string text = " 2500 \r\n4\r\n 64 \r\n";
    for (int bar = 0; bar <= 2500; ++bar) text += ",1-" + std::to_string(bar % 100) + "\r\n";
    for (int bar = 0; bar <= 2500; ++bar) text += " 1 \r\n";
    MapContents map;
    EXPECT_FALSE(readMapFileText(text, map));
    EXPECT_EQ(map.LastBar, kMaxBar);
    EXPECT_EQ(map.VoiceMapText[2000], ",1-0");
    EXPECT_EQ(map.JoinedBar[0], 0);  // no flag is read
}

// Found by the map-file fuzzer: a map read from any text is written so that it reads back whole;
// only the first writing may still settle (an empty or missing line 1 reads as bar 0).
TEST(MapFile, AnyTextIsWrittenBackInAFormThatStaysTheSame) {
    for (const char* text : {"", "\r\n", " 3 \r\n4\r\n", "x\r\ny\r\n 9e9 \r\n", " 2 \r\n\r\n 64 \r\n\r\n,1-5\r\n"}) {
        MapContents first;
        (void)readMapFileText(text, first);  // any text, whole or not: what it gives is written
        const std::string once = mapFileText(first);
        MapContents second;
        ASSERT_TRUE(readMapFileText(once, second)) << text;
        const std::string twice = mapFileText(second);
        MapContents third;
        ASSERT_TRUE(readMapFileText(twice, third)) << text;
        EXPECT_EQ(mapFileText(third), twice) << text;
    }
}

// The page shows the balance in words, read as the engine reads the items (",3,5-40" sets voices 3
// and 5 to 40; a later item wins), grouped by percentage with runs of voices.
TEST(MapFile, TheBalanceInWordsSaysWhatEachBarDoes) {
    const struct {
        std::vector<std::pair<int, std::string>> bars;
        std::string words;
    } cases[] = {
        {{}, "Every voice plays at full loudness: no bar makes one softer.\r\n"},
        {{{2, ",1-25"}}, "Bar 2: voice 1 softer by 25 %\r\n"},
        {{{1, ",2-15,3-15,4-15"}, {5, ",3-0"}},
         "Bar 1: voices 2-4 softer by 15 %\r\nBar 5: voice 3 at full loudness\r\n"},
        {{{3, ",3,5-40,1-40,9-10,1-20"}},
         "Bar 3: voice 9 softer by 10 %; voice 1 softer by 20 %; voices 3, 5 softer by 40 %\r\n"},
        {{{4, ",abc"}}, "Bar 4: voice 0 at full loudness\r\n"},  // no number: 0, as the engine takes it
    };
    for (const auto& c : cases) {
        MapContents map;
        for (const auto& [bar, text] : c.bars) map.VoiceMapText[std::size_t(bar)] = text;
        map.LastBar = 9;
        EXPECT_EQ(balanceInWords(map), c.words) << (c.bars.empty() ? "" : c.bars.front().second);
    }
}

TEST_F(MapCommands, SavedMapsComeBackWithThePiece) {
    const std::string mid = write("song.mid", twoStepsMidi());
    openMidi(mid);
    session->playState().with([](PlayState& s) { s.VoiceMapText[1] = ",1-25"; });
    session->piece().settings.JoinedBar[0] = 1;
    session->saveMap();
    EXPECT_EQ(session->mapPath(), (dir / "song.map").string());
    const auto saved = readWholeFile((dir / "song.map").string());
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, " 2 \r\n\r\n 64 \r\n\r\n,1-25\r\n\r\n 1 \r\n 0 \r\n 0 \r\n");

    session->playState().with([](PlayState& s) { s.VoiceMapText[1].clear(); });
    openMidi(mid);
    EXPECT_EQ(session->playState().with([](PlayState& s) { return s.VoiceMapText[1]; }), ",1-25");
    EXPECT_EQ(session->piece().settings.JoinedBar[0], 1);

    // Save Map As adds ".map" always; a cancelled dialog writes nothing.
    port.fileChoices = {(dir / "copy").string(), (dir / "other.map").string()};
    session->saveMapAs();
    session->saveMapAs();
    EXPECT_TRUE(fs::exists(dir / "copy.map"));
    EXPECT_TRUE(fs::exists(dir / "other.map.map"));
    session->saveMapAs();
    EXPECT_EQ(session->mapPath(), (dir / "other.map.map").string());

    // With a piece open, Save Map writes the piece's own map even after another was loaded.
    port.fileChoices = {(dir / "copy.map").string()};
    session->loadMap();
    session->saveMap();
    EXPECT_EQ(session->mapPath(), (dir / "song.map").string());
}

// A map beside the piece that is garbage, or cut short, is said in the status line, not ignored.
TEST_F(MapCommands, AMapBesideThePieceThatCannotBeReadWholeIsSaid) {
    const std::string mid = write("song.mid", twoStepsMidi());
    for (const std::string& text : {std::string("\x89PNG garbage\r\n\x01\x02"), std::string(" 2 \r\n\r\n")}) {
        write("song.map", text);
        port.status.erase(StatusPart::Notice);
        openMidi(mid);
        EXPECT_EQ(port.status[StatusPart::Notice], partlyReadMapMessage((dir / "song.map").string()));
        EXPECT_EQ(session->playState().with([](PlayState& s) { return s.piece->RightStepCount; }), 2);
    }
    session->saveMap();  // a whole map is read without a word
    port.status.erase(StatusPart::Notice);
    openMidi(mid);
    EXPECT_EQ(port.status[StatusPart::Notice], "");
}

TEST_F(MapCommands, AFailedSaveSaysSoAndKeepsTheOldMap) {
    openMidi(write("song.mid", twoStepsMidi()));
    session->saveMap();
    const auto before = readWholeFile((dir / "song.map").string());
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    session->playState().with([](PlayState& s) { s.VoiceMapText[1] = ",3-99"; });
    session->saveMap();
    fs::permissions(dir, fs::perms::owner_all);
    if (::geteuid() == 0) {
        // root writes anyway; the failure is then shown with a folder that does not exist
        port.fileChoices = {(dir / "missing" / "x").string()};
        session->saveMapAs();
    } else {
        EXPECT_EQ(readWholeFile((dir / "song.map").string()), before);
    }
    ASSERT_FALSE(port.messages.empty());
    EXPECT_EQ(port.messages.back().rfind("The map could not be saved: ", 0), 0u) << port.messages.back();
}

TEST_F(MapCommands, SaveMapWithoutAPieceUsesTheKnownNameOrAsks) {
    port.fileChoices = {""};
    session->saveMap();  // nothing known, dialog cancelled: nothing written
    EXPECT_EQ(session->mapPath(), "");
    port.fileChoices = {(dir / "first").string()};
    session->saveMap();
    EXPECT_EQ(readWholeFile((dir / "first.map").string()), "\r\n4\r\n 64 \r\n\r\n 0 \r\n");
    session->saveMap();  // the name is known now: no dialog, same file
    EXPECT_TRUE(port.fileChoices.empty());
    EXPECT_EQ(session->mapPath(), (dir / "first.map").string());
}

TEST_F(MapCommands, LoadingAMapOfALongerPieceRaisesTheLastBar) {
    openMidi(write("song.mid", twoStepsMidi()));
    std::string text = " 9 \r\n4\r\n 32 \r\n";
    for (int bar = 0; bar <= 9; ++bar) text += bar == 9 ? ",1-40\r\n" : "\r\n";
    for (int bar = 0; bar <= 9; ++bar) text += " 0 \r\n";
    port.fileChoices = {write("long.map", text)};
    port.log.clear();
    session->loadMap();
    EXPECT_EQ(session->mapPath(), (dir / "long.map").string());
    EXPECT_EQ(port.log, mapReadLine((dir / "long.map").string(),
                                    [&] {
                                        MapContents m;
                                        (void)readMapFileText(text, m);  // the part read is listed
                                        return m;
                                    }()) +
                            showMapText([&] {
                                MapContents m;
                                (void)readMapFileText(text, m);  // the part read is listed
                                return m;
                            }()));
    session->chooseInput(0);
    session->chooseOutput(0);
    port.answers = {"12", "9"};
    session->goToBar();
    EXPECT_EQ(port.messages.back(), "Last bar is 9");

    port.fileChoices = {(dir / "nothing-here.map").string()};
    session->loadMap();
    EXPECT_EQ(port.messages.back(), "The map file could not be read: " + (dir / "nothing-here.map").string());
}

}  // namespace
}  // namespace brv
