// brenvolada-perform: a rhythm tapped on any instrument becomes a rendition of the piece, and a
// script of window events gives a trace; bad input is one line and exit status 2.

#include "Perform.h"
#include "smf/SmfToMidiXml.h"
#include "score/FileLines.h"
#include "score/HandSteps.h"
#include "score/NoteCodes.h"
#include "support/MidiXmlFixture.h"
#include "support/MusicXmlFixture.h"
#include "support/SmfBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>

namespace brv {
namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / "brv-perform-test";
    fs::create_directories(dir);
    return dir / name;
}

PieceReading readPiece(const std::string& file) {
    ReadingOptions options;
    options.file = file;
    PieceReading reading;
    EXPECT_EQ(readPieceFile(options, reading), "");
    return reading;
}

TEST(Perform, OneTapPerStepPlaysThePieceStepByStep) {
    const PieceReading piece = readPiece(BRV_EXAMPLES_DIR "/ode-to-joy.mid");
    const int steps = piece.piece.RightStepCount;
    ASSERT_GT(steps, 10);
    // Middle C struck once a crotchet, a tempo change halfway, and a sustain pedal on the way.
    std::string track = "00 FF 51 03 07 A1 20";
    for (int s = 0; s < steps; ++s) {
        if (s == steps / 2) track += " 00 FF 51 03 0F 42 40 00 B0 40 7F";  // 1 s a crotchet from here
        track += " 00 90 3C 64 83 60 80 3C 00";
    }
    std::vector<TimedMessage> taps;
    ASSERT_EQ(readTaps(smf::header(0, 1, 480) + smf::track(track), taps), "");
    ASSERT_EQ(taps.size(), std::size_t(2 * steps + 1));
    EXPECT_EQ(taps[2 * (steps / 2) + 2].micros, (steps / 2) * 500000.0 + 1000000.0);  // tempo honoured

    const std::string rendition = performTaps(piece, {}, taps);
    const SmfConversion read = convertSmfToMidiXml(rendition);
    ASSERT_TRUE(read.ok()) << read.error;
    std::vector<int> played;
    const std::regex noteOn(R"re(Kind="NoteOn" Channel="0" Data="([0-9A-F]{2}) ([0-9A-F]{2})")re");
    for (std::sregex_iterator it(read.text.begin(), read.text.end(), noteOn), end; it != end; ++it)
        if ((*it)[2] != "00") played.push_back(std::stoi((*it)[1], nullptr, 16));
    std::vector<int> steps_;
    for (int s = 1; s <= steps; ++s) {
        const std::string_view press = piece.piece.press(kRightHand, s);
        for (std::size_t i = 0; i + 3 <= press.size() / 2; i += 3) steps_.push_back(noteNumber(press.substr(i, 3)));
    }
    EXPECT_EQ(played, steps_);
    EXPECT_NE(read.text.find("Kind=\"ControlChange\" Channel=\"0\" Data=\"40 7F\""), std::string::npos);
}

TEST(Perform, ABeatOrABarATapPlaysEveryNoteAtItsWrittenPlaceAndEndsIt) {
    const PieceReading piece = readPiece(BRV_EXAMPLES_DIR "/ode-to-joy.mid");
    const PieceTime& time = piece.piece.Time;
    ASSERT_EQ(time.tempo.size(), 1u);
    ASSERT_EQ(time.tempo[0].microsPerCrotchet, 500000);  // taps at the written tempo: nothing to catch up
    for (const PressPlays plays : {PressPlays::Beat, PressPlays::Bar}) {
        SCOPED_TRACE(std::string(pressPlaysName(plays)));
        PerformOptions options;
        options.plays = plays;
        const auto taps = unitTaps(piece.piece, plays, 500000);
        if (plays == PressPlays::Bar) {
            EXPECT_LT(taps.size(), std::size_t(piece.piece.RightStepCount));  // far fewer presses than steps
        }
        std::vector<std::pair<int, double>> heard, written;
        std::map<int, int> sounding;
        for (const auto& sent : playTaps(piece, options, taps)) {
            const int status = statusOf(sent.message) & 0xF0, pitch = data1Of(sent.message);
            if (status == 0x90 && data2Of(sent.message) > 0) {
                heard.push_back({pitch, std::round(sent.micros)});
                ++sounding[pitch];
            } else if (status == 0x80 || status == 0x90) {
                sounding[pitch] = 0;
            }
        }
        for (int step = 1; step <= piece.piece.RightStepCount; ++step) {
            const std::string_view press = piece.piece.press(kRightHand, step);
            for (std::size_t i = 0; i + 3 <= press.size() / 2; i += 3)
                written.push_back({noteNumber(press.substr(i, 3)),
                                   std::round(time.stepTick[0][std::size_t(step)] / time.ticksPerCrotchet * 500000)});
        }
        EXPECT_EQ(heard, written);
        for (const auto& [pitch, count] : sounding) EXPECT_EQ(count, 0) << "still sounding: " << pitch;
    }
}

TEST(Perform, OrnamentsPlayedOutSoundAtTheirPlacesATapABeat) {
    // A grace note before the beat, a trill, a spread chord and a mordent, read with their notes
    // played out, tapped a beat at a time at the written 120 crotchets a minute: every note sounds
    // where it is written, within a millisecond (a demisemiquaver is 62.5 ms; a spread of 30 ms is
    // the 6 ticks nearest to it, 31.25 ms).
    using namespace musicxml_fixture;
    const auto ornament = [](const std::string& sign) {
        return "<notations>\n<ornaments>\n" + sign + "\n</ornaments>\n</notations>\n";
    };
    const std::string spread = "<notations>\n<arpeggiate/>\n</notations>\n";
    const std::string bar1 = attributes(1) + note({.duration = 1}) +
                             "<note>\n<grace slash=\"yes\"/>\n<pitch>\n<step>E</step>\n<octave>4</octave>\n</pitch>\n"
                             "<voice>1</voice>\n<type>eighth</type>\n</note>\n" +
                             note({.step = 'D', .duration = 1}) +
                             note({.step = 'F', .duration = 2, .extra = ornament("<trill-mark/>")});
    const std::string bar2 = note({.step = 'G', .duration = 2, .extra = spread}) +
                             note({.step = 'B', .duration = 2, .extra = spread, .chord = true}) +
                             note({.step = 'A', .duration = 2, .extra = ornament("<mordent/>")});
    const std::string bar3 = note({.step = 'C', .octave = 5, .duration = 4});
    const fs::path file = scratch("ornaments.musicxml");
    std::ofstream(file) << score(part("P1", measure("1", bar1) + measure("2", bar2) + measure("3", bar3)));
    ReadingOptions options;
    options.file = file.string();
    options.ornaments = Ornaments::EachAPress;
    PieceReading piece;
    ASSERT_EQ(readPieceFile(options, piece), "");
    PerformOptions beat;
    beat.plays = PressPlays::Beat;
    std::vector<std::pair<int, double>> heard;
    for (const auto& sent : playTaps(piece, beat, unitTaps(piece.piece, PressPlays::Beat, 500000)))
        if ((statusOf(sent.message) & 0xF0) == 0x90 && data2Of(sent.message) > 0)
            heard.push_back({data1Of(sent.message), sent.micros / 1000});
    // In milliseconds: C, E a demisemiquaver before D's beat, D, the trill F G F G ..., G and B
    // spread, A's mordent A G A, C.
    std::vector<std::pair<int, double>> written = {{60, 0}, {64, 437.5}, {62, 500}};
    for (int i = 0; i < 16; ++i) written.push_back({i % 2 ? 67 : 65, 1000 + 62.5 * i});
    for (const auto& n : std::vector<std::pair<int, double>>{
             {67, 2000}, {71, 2031.25}, {69, 3000}, {67, 3062.5}, {69, 3125}, {72, 4000}})
        written.push_back(n);
    ASSERT_EQ(heard.size(), written.size());
    for (std::size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].first, written[i].first) << i;
        EXPECT_NEAR(heard[i].second, written[i].second, 1.0) << i;
    }
}

// A conductor's taps on every beat, through the rests: with --every-beat the music keeps with them.
TEST(Perform, EveryBeatKeepsTheMusicWithTapsThroughTheRests) {
    // 2/4: C4, a crotchet rest, a bar of rest, then D4 and E4.
    const fs::path file = scratch("rests.midxml");
    std::ofstream(file) << fixture::file(480,
                                         {fixture::chunk({fixture::timeSignature(0, 2, 2), fixture::note(0, 60, 480),
                                                          fixture::note(1440, 62, 480), fixture::note(0, 64, 480)})});
    const PieceReading piece = readPiece(file.string());
    std::vector<TimedMessage> taps;
    for (int beat = 0; beat < 6; ++beat) {  // 750 ms a beat: slower than written
        taps.push_back({beat * 750000.0, packShortMessage(0x90, 72, 100), 0});
        taps.push_back({beat * 750000.0 + 100000, packShortMessage(0x80, 72, 0), 0});
    }
    auto onsets = [&](bool everyBeat) {
        PerformOptions options;
        options.plays = PressPlays::Beat;
        options.everyBeat = everyBeat;
        std::vector<std::pair<int, double>> heard;
        for (const auto& sent : playTaps(piece, options, taps))
            if ((statusOf(sent.message) & 0xF0) == 0x90 && data2Of(sent.message) > 0)
                heard.push_back({data1Of(sent.message), std::round(sent.micros)});
        return heard;
    };
    EXPECT_EQ(onsets(true), (std::vector<std::pair<int, double>>{{60, 0}, {62, 3000000}, {64, 3750000}}));
    EXPECT_EQ(onsets(false)[1], (std::pair<int, double>{62, 750000}));  // a tap on the rest played D4
}

// A pickup is the last beat of a bar counted from its end: one tap plays its four semiquavers, in a
// score (an implicit first measure) and in a MIDI file (a first bar of a metre of its own).
TEST(Perform, OneTapPlaysAPickupsWholeBeat) {
    namespace mx = musicxml_fixture;
    const fs::path score = scratch("pickup.musicxml"), midi = scratch("pickup.midxml");
    std::ofstream(score) << mx::score(mx::part(
        "P1", "<measure number=\"0\" implicit=\"yes\">\n" + mx::attributes(4, 2, 4) +
                  mx::note({.step = 'C', .duration = 1}) + mx::note({.step = 'D', .duration = 1}) +
                  mx::note({.step = 'E', .duration = 1}) + mx::note({.step = 'F', .duration = 1}) + "</measure>\n" +
                  mx::measure("1", mx::note({.step = 'G', .duration = 4}) + mx::note({.step = 'A', .duration = 4}))));
    std::ofstream(midi) << fixture::file(
        480, {fixture::chunk({fixture::timeSignature(0, 1, 2), fixture::note(0, 60, 120), fixture::note(0, 62, 120),
                              fixture::note(0, 64, 120), fixture::note(0, 65, 120), fixture::timeSignature(0, 2, 2),
                              fixture::note(0, 67, 480), fixture::note(0, 69, 480)})});
    std::vector<TimedMessage> taps;
    for (const double at : {0.0, 500000.0, 1000000.0}) {  // the written tempo: a crotchet in 500 ms
        taps.push_back({at, packShortMessage(0x90, 72, 100), 0});
        taps.push_back({at + 100000, packShortMessage(0x80, 72, 0), 0});
    }
    for (const fs::path& file : {score, midi}) {
        SCOPED_TRACE(file.string());
        const PieceReading piece = readPiece(file.string());
        const PieceTime& time = piece.piece.Time;
        const PieceTime::Bar& pickup = time.bars.at(std::size_t(firstBar(time)));
        EXPECT_EQ(pickup.tick / time.ticksPerCrotchet, -1.0);  // a crotchet before the piece: beat 2 of 2/4
        EXPECT_EQ(pickup.beats, 2);
        auto heard = [&](PressPlays plays, const std::vector<TimedMessage>& tapped) {
            PerformOptions options;
            options.plays = plays;
            std::vector<std::pair<int, double>> onsets;
            for (const auto& sent : playTaps(piece, options, tapped))
                if ((statusOf(sent.message) & 0xF0) == 0x90 && data2Of(sent.message) > 0)
                    onsets.push_back({data1Of(sent.message), std::round(sent.micros)});
            return onsets;
        };
        EXPECT_EQ(heard(PressPlays::Beat, taps),
                  (std::vector<std::pair<int, double>>{
                      {60, 0}, {62, 125000}, {64, 250000}, {65, 375000}, {67, 500000}, {69, 1000000}}));
        // A bar a tap: the pickup is a unit of its own, sounding at once.
        const std::vector<TimedMessage> twoTaps(taps.begin(), taps.begin() + 4);
        EXPECT_EQ(heard(PressPlays::Bar, twoTaps),
                  (std::vector<std::pair<int, double>>{
                      {60, 0}, {62, 125000}, {64, 250000}, {65, 375000}, {67, 500000}, {69, 1000000}}));
    }
}

TEST(Perform, AShortScriptGivesItsTrace) {
    // Two crotchets in 2/4, C4 then D4: one bar.
    const fs::path piece = scratch("two.midxml");
    std::ofstream(piece) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MidiFile Format=\"1\" TrackCount=\"1\" "
                            "Ticks=\"480\">\n<TrackChunk>\n"
                            "<Event DeltaTimeTicks=\"0\" Kind=\"TimeSignature\" Data=\"58 04 02 02 18 08\"/>\n"
                            "<Event DeltaTimeTicks=\"0\" Kind=\"NoteOn\" Channel=\"0\" Data=\"3C 64\"/>\n"
                            "<Event DeltaTimeTicks=\"480\" Kind=\"NoteOn\" Channel=\"0\" Data=\"3C 00\"/>\n"
                            "<Event DeltaTimeTicks=\"0\" Kind=\"NoteOn\" Channel=\"0\" Data=\"3E 64\"/>\n"
                            "<Event DeltaTimeTicks=\"480\" Kind=\"NoteOn\" Channel=\"0\" Data=\"3E 00\"/>\n"
                            "<Event DeltaTimeTicks=\"0\" Kind=\"EndOfTrack\" Data=\"2F 00\"/>\n</TrackChunk>\n"
                            "</MidiFile>\n";
    std::string trace;
    ASSERT_EQ(runScript(readPiece(piece.string()), {},
                        R"({"settings": {"voiceMap": {"1": ",1-50"}},
                            "events": [{"op": "start"}, {"op": "key", "msg": [144, 70, 100]},
                                       {"op": "key", "msg": [128, 99, 0]}, {"op": "goto", "answers": []},
                                       {"op": "goto", "answers": ["0"]}]})",
                        trace),
              "");
    const std::string lc0 = "[177, 122, 0], [178, 122, 0], [179, 122, 0], [180, 122, 0], [181, 122, 0], [182, 122, "
                            "0], [183, 122, 0], [184, 122, 0], [185, 122, 0], [186, 122, 0], [187, 122, 0], [188, "
                            "122, 0], [189, 122, 0], [190, 122, 0], [191, 122, 0], [176, 122, 0]";
    std::string lc127 = std::regex_replace(lc0, std::regex(", 0\\]"), ", 127]");
    const std::string expected =
        "{\"readingMessages\": [], \"lastBar\": 2, \"rightSteps\": 2, \"leftSteps\": 0, \"trace\": [\n"
        "    {\"sent\": [" +
        lc0 +
        "], \"boxes\": [], \"prompts\": [], \"Text1\": \"\", \"Text2+\": \"\", \"Text3\": \"\", "
        "\"Text4\": \"\", \"RightPressCount\": 0, \"RightReleaseCount\": 0, \"LeftPressCount\": 0, "
        "\"LeftReleaseCount\": 0, \"BarCounter\": 1, \"CurrentBar\": 0, \"VoiceReduction\": {\"1\": 50}, "
        "\"devices\": [1, 1]},\n"
        "    {\"sent\": [[144, 60, 50]], \"boxes\": [], \"prompts\": [], \"Text1\": \"Cn4 on\", \"Text2+\": \"\", "
        "\"Text3\": \" 1\", \"Text4\": \"\", \"RightPressCount\": 1, \"RightReleaseCount\": 0, \"LeftPressCount\": 0, "
        "\"LeftReleaseCount\": 0, \"BarCounter\": 2, \"CurrentBar\": 1, \"VoiceReduction\": {\"1\": 50}, "
        "\"devices\": [1, 1]},\n"
        // A release of a key the engine never saw pressed is passed over.
        "    {\"sent\": [], \"boxes\": [], \"prompts\": [], \"Text1\": \"Cn4 on\", \"Text2+\": \"\", \"Text3\": \" 1\", "
        "\"Text4\": \"\", \"RightPressCount\": 1, \"RightReleaseCount\": 0, \"LeftPressCount\": 0, "
        "\"LeftReleaseCount\": 0, \"BarCounter\": 2, \"CurrentBar\": 1, \"VoiceReduction\": {\"1\": 50}, "
        "\"devices\": [1, 1]},\n"
        // "Go to bar .." cancelled: playing goes on where it was.
        "    {\"sent\": [], \"boxes\": [], \"prompts\": [\"Bar Number?\"], \"Text1\": \"Cn4 on\", \"Text2+\": \"\", "
        "\"Text3\": \" 1\", \"Text4\": \"\", \"RightPressCount\": 1, \"RightReleaseCount\": 0, \"LeftPressCount\": 0, "
        "\"LeftReleaseCount\": 0, \"BarCounter\": 2, \"CurrentBar\": 1, \"VoiceReduction\": {\"1\": 50}, "
        "\"devices\": [1, 1]},\n"
        // Bar 0, which holds no step: every counter stands before step 1, and ">" would go on from 0.
        "    {\"sent\": [[128, 60, 0], " +
        lc127 + ", " + lc0 +
        "], \"boxes\": [], \"prompts\": [\"Bar Number?\"], "
        "\"Text1\": \"\", \"Text2+\": \"\", \"Text3\": \" 0\", \"Text4\": \"\", \"RightPressCount\": -1, "
        "\"RightReleaseCount\": -1, \"LeftPressCount\": -1, \"LeftReleaseCount\": -1, \"BarCounter\": 0, "
        "\"CurrentBar\": 0, \"VoiceReduction\": {}, \"devices\": [1, 1]}\n"
        "  ], \"Text2\": \"\"}\n";
    EXPECT_EQ(trace, expected);
}

std::pair<int, std::string> runTool(const std::string& arguments) {
    const std::string command = std::string(BRV_PERFORM) + " " + arguments + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
    const int status = ::pclose(pipe.release());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// A reading that warned (a note below C0 left out) still plays what it read, as the program does,
// with the warning in the trace; and a split typed as -1 stays -1, so key 0 plays the right hand.
TEST(Perform, PlaysAWarnedReadingAndKeepsTheSplitsSign) {
    const fs::path piece = scratch("low.midxml");
    // C4 for a crotchet, and a note below C0 (MIDI 5) beside it, which the reading leaves out.
    std::ofstream(piece) << fixture::file(
        480, {fixture::chunk({fixture::on(0, 5), fixture::note(0, 60, 480), fixture::off(0, 5)})});
    const fs::path script = scratch("split.json");
    std::ofstream(script) << R"({"settings": {}, "events": [{"op": "split", "value": -1}, {"op": "start"},
                                {"op": "key", "msg": [144, 0, 100]}]})";
    const auto [status, output] = runTool(piece.string() + " --hands 1 0 --script " + script.string());
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output.rfind("{\"readingMessages\": [\"" + std::string(kUnplayableNoteMessage.substr(0, 20)), 0), 0u)
        << output;
    EXPECT_NE(output.find("{\"sent\": [[144, 60, 100]]"), std::string::npos) << output;  // key 0 is above -1
}

TEST(Perform, BadInputIsOneLineAndStatusTwoAndWritesNothing) {
    const std::string demo = BRV_EXAMPLES_DIR "/ode-to-joy.mid";
    const fs::path out = scratch("never.mid");
    fs::remove(out);
    std::ofstream(scratch("not.json")) << "{\"settings\": {}, \"events\": [";
    std::ofstream(scratch("shape.json")) << "{\"events\": []}";
    std::ofstream(scratch("op.json")) << "{\"settings\": {}, \"events\": [{\"op\": \"dance\"}]}";
    std::ofstream(scratch("taps.mid")) << "not a MIDI file";
    const std::pair<std::string, std::string> cases[] = {
        {"/no/such/piece.mid --taps x.mid -o " + out.string(), "cannot read /no/such/piece.mid"},
        {demo + " --taps " + scratch("taps.mid").string() + " -o " + out.string(), "taps.mid: "},
        {demo + " --taps " + demo, "--taps needs -o OUT.mid"},
        {demo, "give either --taps TAPS.mid -o OUT.mid or --script EVENTS.json"},
        {demo + " --script " + scratch("not.json").string(), "the script is not JSON"},
        {demo + " --script " + scratch("shape.json").string(), "the script must be an object"},
        {demo + " --script " + scratch("op.json").string(), "event 1: unknown op \"dance\""},
        {demo + " --press-plays minuet --script " + scratch("op.json").string(),
         "--press-plays takes step, beat or bar, not \"minuet\""},
    };
    for (const auto& [arguments, reason] : cases) {
        const auto [status, output] = runTool(arguments);
        EXPECT_EQ(status, 2) << arguments;
        EXPECT_EQ(output.rfind("brenvolada-perform: ", 0), 0u) << output;
        EXPECT_NE(output.find(reason), std::string::npos) << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    }
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace brv
