/*
 * Tests the reading side of the steps tool: parseReadingOptions turns arguments into
 * ReadingOptions or an error string, readPieceFile and readPieceBytes load MIDI, MidiXML or
 * MusicXML into a PieceReading, pieceJson prints it, and runSteps drives the whole tool with its
 * output and error caught in strings. Every reading call returns an empty string on success and a
 * message otherwise, so each test asserts "" before it looks at the piece. Files the tests write
 * go to the system temp directory and are removed once read. Paths under BRV_EXAMPLES_DIR point at
 * the bundled demo files.
 */
#include "app/PieceReading.h"
#include "support/MidiXmlFixture.h"
#include "support/MusicXmlFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>

namespace brv {
namespace {

using Args = std::vector<std::string>;

TEST(ParseReadingOptions, TakesTheSettingsOfTheContract) {
    ReadingOptions o;
    // "--hands" takes the two arguments after it, right then left. An empty "--time-units" value
    // stays empty. Each "--join" adds one pair, and a single bar such as "7" becomes the pair 7-7.
    // The bare argument left over is the file.
    ASSERT_EQ(parseReadingOptions({"--hands", "1", "2-3", "--divisor", "32", "--time-units", "", "--all-notes",
                                   "--join", "2-3", "--join", "7", "piece.mid"},
                                  o),
              "");
    EXPECT_TRUE(o.twoHands);
    EXPECT_EQ(o.rightHandVoices, "1");
    EXPECT_EQ(o.leftHandVoices, "2-3");
    EXPECT_EQ(o.noteDivisor, 32);
    EXPECT_EQ(o.timeUnitsPerBar, "");
    EXPECT_TRUE(o.playAllNotes);
    // The joins keep the order they were given in, {2,3} before {7,7}.
    EXPECT_EQ(o.joinedBars, (std::vector<std::pair<int, int>>{{2, 3}, {7, 7}}));
    EXPECT_EQ(o.file, "piece.mid");
}

TEST(ParseReadingOptions, RefusesWhatItCannotUse) {
    // Each case pairs arguments with the exact message expected. An option's own fault is reported
    // even when no file is given, as "--hands 1" and a bare "--divisor" show. A join fails when A
    // > B ("3-2") or when B passes 2000 ("1-2001"). A trailing "--map" has no value to take.
    const std::pair<Args, const char*> cases[] = {
        {{}, "no FILE given"},
        {{"a.mid", "b.mid"}, "only one FILE can be read"},
        {{"--hands", "1"}, "--hands needs RIGHT and LEFT voice ranges"},
        {{"--divisor", "x", "a.mid"}, "--divisor needs a whole number, not \"x\""},
        {{"--divisor"}, "--divisor needs a number"},
        {{"--join", "3-2", "a.mid"}, "--join needs bars A-B with 0 <= A <= B <= 2000, not \"3-2\""},
        {{"--join", "1-2001", "a.mid"}, "--join needs bars A-B with 0 <= A <= B <= 2000, not \"1-2001\""},
        {{"--frobnicate", "a.mid"}, "unknown option --frobnicate"},
        {{"a.mid", "--map"}, "--map needs a map file"},
    };
    for (const auto& [args, error] : cases) {
        // A fresh ReadingOptions for each case, so nothing one case parses can reach the next.
        ReadingOptions o;
        EXPECT_EQ(parseReadingOptions(args, o), error);
    }
}

TEST(ReadPieceFile, TheDemoReadsTheSameFromMidiAndMidiXml) {
    ReadingOptions midi;
    midi.file = BRV_EXAMPLES_DIR "/ode-to-joy.mid";
    midi.twoHands = true;
    midi.rightHandVoices = "1";
    midi.leftHandVoices = "2";
    // The MidiXML options copy the MIDI ones and change only the file, so any difference in the
    // result comes from the format alone.
    ReadingOptions midiXml = midi;
    midiXml.file = BRV_EXAMPLES_DIR "/ode-to-joy.midxml";

    PieceReading a, b;
    ASSERT_EQ(readPieceFile(midi, a), "");
    ASSERT_EQ(readPieceFile(midiXml, b), "");
    // The demo read with voice 1 right and voice 2 left gives 30 right-hand steps and 16 left-hand
    // steps.
    EXPECT_EQ(a.piece.RightStepCount, 30);
    EXPECT_EQ(a.piece.LeftStepCount, 16);
    EXPECT_EQ(a.port.label(Label::PieceHeading), "Midi File: ode-to-joy.mid");
    EXPECT_EQ(b.port.label(Label::PieceHeading), "Midi File: ode-to-joy.midxml");
    // The heading names the file read, so the labels are made equal before the JSON is compared;
    // otherwise its label4 entry alone would differ.
    b.port.labels = a.port.labels;
    EXPECT_EQ(pieceJson(a), pieceJson(b));
}

TEST(ReadPieceFile, TheMapFileShapesTheReadingAsWhenOpening) {
    const auto dir = std::filesystem::temp_directory_path();
    // The map file has padded values, CRLF line endings and blank lines, and the reading below
    // still succeeds with it.
    std::ofstream(dir / "brv-steps.map") << " 2 \r\n2\r\n 64 \r\n\r\n\r\n\r\n 0 \r\n 1 \r\n 0 \r\n";
    ReadingOptions o;
    o.file = BRV_EXAMPLES_DIR "/ode-to-joy.mid";
    o.twoHands = true;
    o.rightHandVoices = "1";
    o.leftHandVoices = "2";
    o.mapFile = (dir / "brv-steps.map").string();
    PieceReading r;
    ASSERT_EQ(readPieceFile(o, r), "");
    // Bar 1 joined: the right hand plays the chord with the melody there; the left hand waits.
    EXPECT_EQ(r.piece.press(0, 1), "En4Cn3En3Gn3-11-12-12-12");
    EXPECT_EQ(r.piece.barStart(1, kPressKind, 2), 1);
    o.mapFile = (dir / "brv-no-such.map").string();
    // A map file that cannot be opened fails the whole reading, even though the piece file itself
    // exists.
    EXPECT_EQ(readPieceFile(o, r), "cannot read " + o.mapFile);
    // Removed only at the end, because the failed reading above points at a different path.
    std::filesystem::remove(dir / "brv-steps.map");
}

TEST(ReadPieceFile, SaysWhyAFileCannotBeRead) {
    PieceReading r;
    ReadingOptions o;
    o.file = "/nonexistent/piece.MID";
    // ".MID" in capitals gets as far as the read attempt, not the extension error, so extensions
    // match regardless of case.
    EXPECT_EQ(readPieceFile(o, r), "cannot read /nonexistent/piece.MID");
    o.file = "/nonexistent/score.xml";
    EXPECT_EQ(readPieceFile(o, r), "cannot read /nonexistent/score.xml");
    o.file = "notes.txt";
    // An unknown extension is refused before any read is tried, with the list of every accepted
    // extension.
    EXPECT_EQ(readPieceFile(o, r),
              "notes.txt: not one of the MIDI files (.mid, .midi, .kar), MidiXML files (.midxml, .xmid) and MusicXML "
              "files (.xml, .musicxml, .mxl)");
}

TEST(PieceJson, FollowsTheContract) {
    using namespace fixture;
    const auto path = std::filesystem::temp_directory_path() / "brv-json-contract.xmid";
    // 480 ticks per crotchet. The first chunk carries a name with a tab and quotes, an on() at
    // pitch 48 and a note at 60; the second chunk holds one note at 64 lasting 960 ticks.
    std::ofstream(path) << file(
        480, {chunk({name(0, "Tab\tand \"quote\""), on(0, 48, 0), note(0, 60, 480)}), chunk({note(0, 64, 960)})});
    ReadingOptions o;
    o.file = path.string();
    o.twoHands = true;
    o.rightHandVoices = "1";
    o.leftHandVoices = "2";
    o.timeUnitsPerBar = "4";  // the file states no time signature: bars of four crotchets
    PieceReading r;
    ASSERT_EQ(readPieceFile(o, r), "");
    // The file is removed before the JSON is built, so pieceJson works only from the reading in
    // memory.
    std::filesystem::remove(path);
    // Each hand's arrays hold stepCount + 1 entries, entry 0 coming before the first step. Strings
    // are escaped as JSON needs, with the tab shown as \t and the quotes as \". Messages is an
    // empty array when there are none.
    EXPECT_EQ(pieceJson(r), "{\n"
                            "  \"source\": \"midixml\",\n"
                            "  \"title\": \"Tab\\tand \\\"quote\\\"\",\n"
                            "  \"lastBar\": 1,\n"
                            "  \"voiceCount\": 2,\n"
                            "  \"barCounter\": 1,\n"
                            "  \"hands\": [\n"
                            "    {\n"
                            "      \"stepCount\": 1,\n"
                            "      \"press\": [\"\", \"Cn4-11\"],\n"
                            "      \"release\": [\"Cn3\", \"Cn4\"],\n"
                            "      \"barStartPress\": [0, 1],\n"
                            "      \"barStartRelease\": [0, 1]\n"
                            "    },\n"
                            "    {\n"
                            "      \"stepCount\": 1,\n"
                            "      \"press\": [\"\", \"En4-12\"],\n"
                            "      \"release\": [\"\", \"En4\"],\n"
                            "      \"barStartPress\": [0, 1],\n"
                            "      \"barStartRelease\": [0, 1]\n"
                            "    }\n"
                            "  ],\n"
                            "  \"log\": \"Tab\\tand \\\"quote\\\"\\r\\nBar: 1 Duration of the bar = 4\\r\\nNumber of "
                            "tracks/voices: 2\\r\\nMeasures: 1\\r\\n\",\n"
                            "  \"label4\": \"Midi File: brv-json-contract.xmid\",\n"
                            "  \"messages\": []\n"
                            "}\n");
}

TEST(PieceJson, WithPlayRepeatsTheScoreIsReadAsPlayedAndSaysItsOrder) {
    // Three measures of one crotchet each, the first two repeated.
    std::string measures;
    // Only measure 1 states divisions. The octave 3 + m makes the notes C4, C5 and C6, so each
    // measure can be told apart in the press list.
    for (int m = 1; m <= 3; ++m) {
        measures += "<measure number=\"" + std::to_string(m) + "\">\n";
        if (m == 1) measures += "<attributes>\n<divisions>1</divisions>\n</attributes>\n";
        measures += "<note>\n<pitch>\n<step>C</step>\n<octave>" + std::to_string(3 + m) +
                    "</octave>\n</pitch>\n<duration>4</duration>\n<voice>1</voice>\n</note>\n";
        // A backward repeat closes measure 2 and no forward repeat opens one, so playing the
        // repeats goes back to measure 1: 1, 2, 1, 2, 3.
        if (m == 2) measures += "<barline location=\"right\">\n<repeat direction=\"backward\"/>\n</barline>\n";
        measures += "</measure>\n";
    }
    const auto file = std::filesystem::temp_directory_path() / "brv-play-repeats.xml";
    std::ofstream(file) << "<?xml version=\"1.0\"?>\n<score-partwise>\n<part-list>\n<score-part id=\"P1\">\n"
                           "<part-name>Piano</part-name>\n</score-part>\n</part-list>\n<part id=\"P1\">\n"
                        << measures << "</part>\n</score-partwise>\n";
    std::string out, error;
    // runSteps returns 0 on success; on failure the error text is printed with the assertion.
    ASSERT_EQ(runSteps({"--play-repeats", file.string()}, nullptr, out, error), 0) << error;
    EXPECT_NE(out.find("\"playOrder\": [1, 2, 1, 2, 3]"), std::string::npos) << out;
    EXPECT_NE(out.find("\"press\": [\"\", \"Cn4-11\", \"Cn5-11\", \"Cn4-11\", \"Cn5-11\", \"Cn6-11\"]"),
              std::string::npos)
        << out;
    // Without the option the score is read as it stands, and the JSON is as it always was.
    ASSERT_EQ(runSteps({file.string()}, nullptr, out, error), 0) << error;
    // Without the option there is no playOrder key at all, not even an empty one.
    EXPECT_EQ(out.find("playOrder"), std::string::npos);
    EXPECT_NE(out.find("\"press\": [\"\", \"Cn4-11\", \"Cn5-11\", \"Cn6-11\"]"), std::string::npos) << out;
    std::filesystem::remove(file);
}

// 2/4 with an unmarked crotchet pickup, and a crotchet bar ending the repeated section (the two make
// one bar): read with its repeats, the pickup counts from its end wherever it is played, and the
// bars a repeat splits are as long as their notes, so the time runs as the score's does.
TEST(ReadPieceBytes, BarsARepeatSplitsAreAsLongAsTheirNotes) {
    namespace mx = musicxml_fixture;
    const std::string repeat = "<barline location=\"right\">\n<repeat direction=\"backward\"/>\n</barline>\n";
    const std::string score =
        mx::score(mx::part("P1", mx::measure("1", mx::attributes(1, 2, 4) + mx::note({.step = 'C', .duration = 1})) +
                                     mx::measure("2", mx::note({.step = 'D', .duration = 2})) +
                                     mx::measure("3", mx::note({.step = 'E', .duration = 1}) + repeat) +
                                     mx::measure("4", mx::note({.step = 'G', .duration = 2}))));
    // The same score is read both ways, and each failure is traced with the mode it came from.
    for (const bool playRepeats : {false, true}) {
        SCOPED_TRACE(playRepeats ? "with its repeats" : "as written");
        ReadingOptions options;
        options.file = "upbeat.musicxml";
        options.playRepeats = playRepeats;
        PieceReading reading;
        ASSERT_EQ(readPieceBytes(options, score, reading), "");
        const PieceTime& time = reading.piece.Time;
        std::vector<double> crotchets;
        // Bars are counted from firstBar. Dividing each bar's tick by ticksPerCrotchet gives its
        // start in crotchets, so the pickup starts at -1, one crotchet before zero.
        for (std::size_t b = std::size_t(firstBar(time)); b < time.bars.size(); ++b)
            crotchets.push_back(time.bars[b].tick / time.ticksPerCrotchet);
        // Playing the repeats adds three bar starts, 5, 7 and 8, and they run on from the four bar
        // starts of the score as written.
        EXPECT_EQ(crotchets,
                  playRepeats ? (std::vector<double>{-1, 1, 3, 4, 5, 7, 8}) : (std::vector<double>{-1, 1, 3, 4}));
    }
}

}  // namespace
}  // namespace brv

namespace brv {
namespace {

// The view of each moment as the window computes it: what a press sounds is what the moment
// before showed next, the roll and the strip light exactly the keys sounding, and the name is the
// piece's.
TEST(ViewMoments, ShowWhatEachPressPlaysAndWhatComesNext) {
    using Json = nlohmann::json;
    std::string out, error;
    // "--view 6" asks for six presses. Moments also include the one before the first press, hence
    // the seven checked below.
    ASSERT_EQ(runSteps({"--hands", "1", "2", "--view", "6", BRV_EXAMPLES_DIR "/ode-to-joy.mid"}, nullptr, out, error),
              0)
        << error;
    const Json moments = Json::parse(out)["moments"];
    ASSERT_EQ(moments.size(), 7u);
    for (std::size_t m = 0; m < moments.size(); ++m) {
        const Json& now = moments[m];
        EXPECT_EQ(now["title"], "Ode to Joy");
        for (const std::string hand : {"right", "left"}) {
            if (m > 0) {
                // What a hand sounds at a press must equal what that hand showed as next at the
                // moment before; moment 0 has no predecessor.
                EXPECT_EQ(now[hand + "Sounding"], moments[m - 1][hand + "Next"]) << m;
            }
        }
        std::set<int> lit, sounding;
        for (const Json& box : now["rollNotes"])
            if (box[7] == 1) lit.insert(box[5].get<int>());
        for (const char* hand : {"rightSounding", "leftSounding"})
            for (const Json& key : now[hand]) sounding.insert(key.get<int>());
        EXPECT_EQ(lit, sounding) << m;
        std::set<int> stripLit;  // the strip under the roll lights the same keys
        for (const Json& key : now["stripKeys"])
            if (key[4] >= 0) stripLit.insert(key[0].get<int>());
        EXPECT_EQ(stripLit, sounding) << m;
    }
    // rfind with position 0 is a starts-with test: the progress text begins with "Bar 0 of 9".
    EXPECT_EQ(moments[0]["progress"].get<std::string>().rfind("Bar 0 of 9", 0), 0u);
    EXPECT_FALSE(moments[6]["rightSounding"].empty());
    // The ruler's numbers, as both faces place them: the first and the last bar, left to right.
    const Json& labels = moments[6]["rulerLabels"];
    ASSERT_GE(labels.size(), 2u);
    // A ruler label's first field is its bar number and its second field its position; the last
    // label is bar 9.
    EXPECT_EQ(labels.front()[0], 1);
    EXPECT_EQ(labels.back()[0], 9);
    EXPECT_EQ(labels.back()[2], 9);
    // Positions must strictly increase, so no two labels share a place.
    for (std::size_t i = 1; i < labels.size(); ++i)
        EXPECT_GT(labels[i][1].get<double>(), labels[i - 1][1].get<double>());

    // A negative press count is refused with exit code 2, and the error begins with the tool's
    // name.
    EXPECT_EQ(runSteps({"--view", "-1", BRV_EXAMPLES_DIR "/ode-to-joy.mid"}, nullptr, out, error), 2);
    EXPECT_EQ(error.rfind("brenvolada-steps: --view needs a number of presses", 0), 0u) << error;
}

}  // namespace
}  // namespace brv
