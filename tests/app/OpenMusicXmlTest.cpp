// Opening MusicXML files as the window runs it, and reading them again after a setting changes.

#include "app/PlayingChoice.h"
#include "performance/PlayView.h"
#include "support/MusicXmlFixture.h"
#include "support/SessionFixture.h"

#include <algorithm>

namespace brv {
namespace {

using namespace musicxml_fixture;
namespace fs = std::filesystem;
using OpenMusicXml = testing::SessionTest;

std::string twoParts() {
    std::string right, left;
    for (char s : {'C', 'D', 'E', 'F'}) right += note({.step = s, .octave = 5, .duration = 1});
    for (char s : {'C', 'G'}) left += note({.step = s, .octave = 3, .duration = 2});
    return score(part("P1", measure("1", attributes(1) + right) + measure("2", right)) +
                 part("P2", measure("1", attributes(1) + left) + measure("2", left)));
}

TEST_F(OpenMusicXml, ReadsTheFileThenItsMapThenStops) {
    const std::string path = write("Air.xml", twoParts());
    write(
        "Air.map",
        " 7 \r\n4\r\n 64 \r\n\r\n,2-40\r\n\r\n\r\n\r\n\r\n\r\n\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
    port.fileChoices.push_back(path);
    session->openMusicXmlFile();
    EXPECT_EQ(port.messages, std::vector<std::string>{std::string(kMusicXmlNotice)});
    EXPECT_EQ(port.fileFilters, std::vector<std::string>{"*.xml *.musicxml *.mxl"});
    EXPECT_EQ(port.label(Label::PieceHeading), "MusicXML File: Air.xml");
    EXPECT_EQ(session->piece().scoreName, "Air.xml");
    EXPECT_EQ(session->piece().pathWithoutExtension, (dir / "Air").string());
    EXPECT_TRUE(session->piece().IsMusicXmlSource);
    EXPECT_FALSE(port.isEnabled(Control::VariableHands));
    EXPECT_EQ(steps(), 8);  // every crotchet of voice 1 starts a step; voice 2's minims fall on them
    state([](PlayState& s) {
        EXPECT_EQ(s.LastBar, 7);  // the map's line 1 decides, read after the piece
        EXPECT_EQ(s.VoiceMapText[1], ",2-40");
        EXPECT_EQ(s.SplitNote, 0);
    });
    EXPECT_NE(port.log.find("No. of voices: 2\r\nMeasures: 2\r\nFile map: "), std::string::npos);
}

// Three parts of one note each: G5, C4, C3.
std::string threeParts() {
    std::string parts;
    int n = 0;
    for (const auto& [step, octave] : {std::pair{'G', 5}, std::pair{'C', 4}, std::pair{'C', 3}})
        parts += part("P" + std::to_string(++n),
                      measure("1", attributes(1) + note({.step = step, .octave = octave, .duration = 4})));
    return score(parts);
}

TEST_F(OpenMusicXml, EveryPieceOpensInOneHandModeWhateverHandsTheOneBeforeHad) {
    // The hands chosen for one piece, then pieces of other voice counts, with and without a map:
    // the buttons, the labels, the split the engine uses and the steps all say one hand.
    const std::string map = " 1 \r\n4\r\n 64 \r\n\r\n,1-20\r\n 0 \r\n 0 \r\n";
    write("Trio with map.map", map);
    write("Song with map.map", map);
    const std::string pieces[] = {write("Trio.xml", threeParts()), write("Trio with map.xml", threeParts()),
                                  write("Song with map.mid", testing::twoVoices()), write("Air.xml", twoParts())};
    for (const std::string& path : pieces) {
        SCOPED_TRACE(path);
        openMidi(write("Duet.mid", testing::twoVoices()));
        port.answers = {"1", "2"};
        port.answers.push_back("");
        session->selectTwoHands();
        ASSERT_TRUE(port.isChecked(Control::TwoHands));
        ASSERT_EQ(state([](PlayState& s) { return s.SplitNote; }), 64);
        ASSERT_TRUE(session->openFile(path));
        EXPECT_TRUE(port.isChecked(Control::OneHand));
        EXPECT_FALSE(port.isChecked(Control::TwoHands));
        EXPECT_EQ(port.label(Label::LeftVoices) + port.label(Label::RightVoices) + port.label(Label::SplitNote), "");
        EXPECT_EQ(session->piece().settings.RightHandVoices, "1-100");
        EXPECT_EQ(session->piece().settings.LeftHandVoices, "0");
        state([](PlayState& s) {
            EXPECT_EQ(s.SplitNote, 0);
            EXPECT_FALSE(s.BalanceDisabled);
            EXPECT_EQ(s.piece->LeftStepCount, 0);
            ASSERT_GE(s.piece->RightStepCount, 1);
        });
        // Every voice of the piece sounds from the right hand's first step.
        const int voices = state([](PlayState& s) { return s.piece->VoiceCount; });
        const std::string first = state([](PlayState& s) { return std::string(s.piece->press(kRightHand, 1)); });
        EXPECT_EQ(int(first.size()) / 6, voices) << first;
    }
}

TEST_F(OpenMusicXml, RefusesOtherExtensionsAndReadsAgainWithTwoHands) {
    port.fileChoices = {write("a.txt", twoParts()), write("a.xml.bak", twoParts())};
    session->openMusicXmlFile();
    session->openMusicXmlFile();
    EXPECT_EQ(std::count(port.messages.begin(), port.messages.end(), std::string(kNotXmlExtensionMessage)), 2);
    EXPECT_EQ(steps(), 0);

    for (const char* name : {"b.XML", "b.MusicXML", "b.musicxml"}) {
        port.fileChoices = {write(name, twoParts())};
        session->openMusicXmlFile();
        EXPECT_EQ(steps(), 8) << name;
    }
    port.answers = {"1", "2"};
    session->selectTwoHands();
    EXPECT_FALSE(port.isEnabled(Control::VariableHands));  // joined bars are for MIDI-derived pieces
    state([](PlayState& s) {
        EXPECT_EQ(s.piece->RightStepCount, 8);
        EXPECT_EQ(s.piece->LeftStepCount, 4);
        EXPECT_EQ(s.piece->press(kLeftHand, 2), "Gn3-12");
    });
    // "Playing all notes" is refused for it; the minimum note value leaves its steps as they are.
    port.messages.clear();
    session->setPlayAllNotes(true);
    EXPECT_EQ(port.messages, std::vector<std::string>{std::string(kNotWithMusicXmlMessage)});
    EXPECT_EQ(steps(), 8);
    port.answers = {"8"};
    session->changeNoteDivisor();
    EXPECT_EQ(steps(), 8);
}

TEST_F(OpenMusicXml, EveryMusicXmlFileOfTheCorpusOpensFromTheMenuAndPlays) {
    const auto corpus = std::filesystem::path(BRV_CORPUS_DIR) / "musicxml";
    if (!std::filesystem::is_directory(corpus))
        GTEST_SKIP() << "no MusicXML corpus at " << corpus << ": nothing to check";
    session->chooseInput(0);
    session->chooseOutput(0);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (entry.path().extension() != ".xml") continue;
        ++files;
        const std::string name = entry.path().filename().string();
        port.messages.clear();
        port.fileChoices.push_back(entry.path().string());
        session->openMusicXmlFile();
        EXPECT_EQ(port.label(Label::PieceHeading), "MusicXML File: " + name);
        EXPECT_GT(steps(), 0) << name;
        session->playback().start();
        fake->clearSent();
        fake->deliver("Keys", {testing::NoteOn(70, 100), testing::noteOff(70)});
        EXPECT_FALSE(fake->sent("Synth").empty()) << name;
        session->playback().stop();
    }
    EXPECT_GT(files, 0);
}

// Bars 1 and 2 repeated, then bar 3: a whole note each, C5 D5 E5.
std::string repeatedAir() {
    const std::string repeat = "<barline location=\"right\">\n<repeat direction=\"backward\"/>\n</barline>\n";
    return score(part("P1", measure("1", attributes(1) + note({.step = 'C', .octave = 5, .duration = 4})) +
                                measure("2", note({.step = 'D', .octave = 5, .duration = 4}) + repeat) +
                                measure("3", note({.step = 'E', .octave = 5, .duration = 4}))));
}

// A score is played with its repeats, as a player counts it: the map's bars, "Go to bar" and the
// progress line speak of written bars; Options > "Play repeats" off reads it as it stands, and the
// piece keeps that choice.
TEST_F(OpenMusicXml, AScoreIsPlayedWithItsRepeatsAndSpokenOfByItsWrittenBars) {
    const std::string path = write("Air.xml", repeatedAir());
    write("Air.map", " 3 \r\n4\r\n 64 \r\n\r\n\r\n,1-50\r\n,1-0\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
    session->chooseInput(0);
    session->chooseOutput(0);
    ASSERT_TRUE(session->openFile(path));
    EXPECT_TRUE(port.isChecked(Control::PlayRepeats));
    EXPECT_TRUE(port.isEnabled(Control::PlayRepeats));
    EXPECT_EQ(steps(), 5);
    state([](PlayState& s) {
        EXPECT_EQ(s.piece->WrittenBars, (std::vector<int>{0, 1, 2, 1, 2, 3}));
        EXPECT_EQ(s.LastBar, 5);  // the played bars, whatever the map's written last bar
    });
    // The log counts the played bars as "Measures:", then says what they are in written bars.
    EXPECT_NE(port.log.find("Measures: 5\r\nPlayed with its repeats: written bars 1 to 3 make 5 bars as played; the "
                            "progress line names each by its written number and its pass\r\n"),
              std::string::npos)
        << port.log;
    session->playback().start();
    fake->clearSent();
    std::vector<std::string> progress;
    for (int press = 0; press < 5; ++press) {
        fake->deliver("Keys", {testing::NoteOn(70, 100), testing::noteOff(70)});
        progress.push_back(state([](PlayState& s) { return progressText(viewOf(s, false)).substr(0, 24); }));
    }
    std::vector<int> velocities;
    for (const std::uint32_t m : fake->sent("Synth"))
        if ((statusOf(m) & 0xF0) == 0x90 && data2Of(m) > 0) velocities.push_back(data2Of(m));
    // The map softens written bar 2 and lifts it again at bar 3, on both passes.
    EXPECT_EQ(velocities, (std::vector<int>{100, 50, 100, 50, 100}));
    EXPECT_EQ(progress, (std::vector<std::string>{"Bar 1 of 3   Steps: step", "Bar 2 of 3   Steps: step",
                                                  "Bar 1 of 3 (second time)", "Bar 2 of 3 (second time)",
                                                  "Bar 3 of 3   Steps: End "}));
    session->playback().barBoxChanged("2");  // the first pass of written bar 2
    state([](PlayState& s) { EXPECT_EQ(s.RightPressCount, 1); });
    EXPECT_EQ(port.pane(Pane::BarNumber), " 2");

    // Loop bars: written 2 and 3 once each, where they are played one after the other (the second
    // pass of 2, then 3), not 2, the repeat back to 1, 2 and 3.
    port.answers = {"2-3"};
    session->loopBars();
    state([](PlayState& s) {
        ASSERT_TRUE(s.loop);
        EXPECT_EQ(s.loop->first, 4);
        EXPECT_EQ(s.loop->last, 5);
    });
    // Bars 1-2 asked for while playing bar 3: playing moves to the loop's start.
    session->playback().barBoxChanged("3");
    fake->deliver("Keys", {testing::NoteOn(70, 100), testing::noteOff(70)});
    port.answers = {"1-2"};
    session->loopBars();
    EXPECT_TRUE(session->playback().playing());
    state([](PlayState& s) {
        EXPECT_EQ(s.loop->first, 1);
        EXPECT_EQ(s.loop->last, 2);
        EXPECT_EQ(s.BarCounter, 1);
        EXPECT_EQ(s.RightPressCount, 0);
    });

    session->togglePlayRepeats();
    EXPECT_FALSE(port.isChecked(Control::PlayRepeats));
    EXPECT_EQ(steps(), 3);
    EXPECT_TRUE(state([](PlayState& s) { return s.piece->WrittenBars.empty(); }));
    EXPECT_NE(readWholeFile((dir / "Air.play").string()).value_or("").find("\nplay-repeats=no\n"), std::string::npos);
    ASSERT_TRUE(session->openFile(path));
    EXPECT_FALSE(port.isChecked(Control::PlayRepeats));
    EXPECT_EQ(steps(), 3);
}

// Options > "Ornaments": a score read again with its grace notes and trills played out, each note a
// press, kept for the piece; a MIDI file (its notes already played out) is not offered the choice.
TEST_F(OpenMusicXml, OrnamentsAreLeftOutOrEachNoteTakesAPressAndThePieceKeepsTheChoice) {
    const std::string grace = "<note>\n<grace slash=\"yes\"/>\n<pitch>\n<step>E</step>\n<octave>5</octave>\n"
                              "</pitch>\n<voice>1</voice>\n<type>eighth</type>\n</note>\n";
    const std::string trill = "<notations>\n<ornaments>\n<trill-mark/>\n</ornaments>\n</notations>\n";
    const std::string path =
        write("Air.xml",
              score(part("P1", measure("1", attributes(1) + note({.step = 'C', .octave = 5, .duration = 2}) + grace +
                                                note({.step = 'D', .octave = 5, .duration = 2, .extra = trill})))));
    ASSERT_TRUE(session->openFile(path));
    EXPECT_TRUE(port.isChecked(Control::OrnamentsLeftOut));
    EXPECT_TRUE(port.isEnabled(Control::OrnamentsEach));
    EXPECT_EQ(steps(), 2);
    session->chooseOrnaments(true);
    EXPECT_TRUE(port.isChecked(Control::OrnamentsEach));
    EXPECT_FALSE(port.isChecked(Control::OrnamentsLeftOut));
    EXPECT_EQ(steps(), 2 + 1 + 15);  // the grace note, and the trill's demisemiquavers after D
    EXPECT_EQ(readWholeFile((dir / "Air.play").string()).value_or(""),
              "Brenvolada playing\npress-plays=step\nleft-hand-plays-by-itself=no\nornaments=each\n");

    openMidi(write("Duet.mid", testing::twoVoices()));
    EXPECT_FALSE(port.isEnabled(Control::OrnamentsEach));
    EXPECT_FALSE(port.isChecked(Control::OrnamentsEach));
    ASSERT_TRUE(session->openFile(path));
    EXPECT_TRUE(port.isChecked(Control::OrnamentsEach));
    EXPECT_EQ(steps(), 18);
    session->chooseOrnaments(false);
    EXPECT_EQ(steps(), 2);
    EXPECT_FALSE(fs::exists(dir / "Air.play"));  // the default needs no file

    PlayingChoice read;
    EXPECT_EQ(readPlayingFileText("Brenvolada playing\nornaments=some\n", read),
              "\"some\" is no way of playing ornaments (each or left-out)");
    EXPECT_FALSE(read.ornamentsEach);
}

// A pickup is bar 0, named so on every pass: the progress line, the bar box and the bar the ruler
// shows agree, from the first press on (it was "Bar 1" the first time and "Bar 0" on the repeat).
TEST_F(OpenMusicXml, APickupIsBarZeroOnEveryPass) {
    const std::string repeat = "<barline location=\"right\">\n<repeat direction=\"backward\"/>\n</barline>\n";
    const std::string piece =
        score(part("P1", "<measure implicit=\"yes\" number=\"0\">\n" + attributes(1) +
                             note({.step = 'G', .octave = 4, .duration = 1}) + "</measure>\n" +
                             measure("1", note({.step = 'C', .octave = 5, .duration = 4})) +
                             measure("2", note({.step = 'D', .octave = 5, .duration = 4}) + repeat)));
    ASSERT_TRUE(session->openFile(write("Pickup.xml", piece)));
    session->chooseInput(0);
    session->chooseOutput(0);
    const std::vector<int> played = state([](PlayState& s) { return s.piece->WrittenBars; });
    std::vector<std::string> progress{state([](PlayState& s) { return progressText(viewOf(s, false)).substr(0, 28); })};
    std::vector<std::string> box;
    session->playback().start();
    for (std::size_t press = 0; press < played.size(); ++press) {
        fake->deliver("Keys", {testing::NoteOn(70, 100), testing::noteOff(70)});
        progress.push_back(state([](PlayState& s) { return progressText(viewOf(s, false)).substr(0, 28); }));
        box.push_back(port.pane(Pane::BarNumber));
    }
    EXPECT_EQ(played, (std::vector<int>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(progress, (std::vector<std::string>{"Bar 0 of 2 (pickup)   Steps:", "Bar 0 of 2 (pickup)   Steps:",
                                                  "Bar 1 of 2   Steps: step 2 o", "Bar 2 of 2   Steps: step 3 o",
                                                  "Bar 0 of 2 (pickup, second t", "Bar 1 of 2 (second time)   S",
                                                  "Bar 2 of 2 (second time)   S"}));
    EXPECT_EQ(box, (std::vector<std::string>{" 0", " 1", " 2", " 0", " 1", " 2"}));
}

// A damaged file is refused with one message before anything is cleared: the piece that was open
// plays on, with its map and its name.
TEST_F(OpenMusicXml, ADamagedFileKeepsThePieceThatWasOpen) {
    port.fileChoices = {write("Air.xml", twoParts())};
    session->openMusicXmlFile();
    state([](PlayState& s) { s.VoiceMapText[1] = ",1-20"; });
    const std::string text = twoParts();
    port.fileChoices = {write("Cut.xml", text.substr(0, text.size() / 2))};
    port.messages.clear();
    const std::string log = port.log;
    session->openMusicXmlFile();
    EXPECT_EQ(port.log, log);             // what the log held stays beside the message
    ASSERT_EQ(port.messages.size(), 2u);  // the notice every opening shows, then why
    EXPECT_EQ(port.messages[1].rfind("This MusicXML file is damaged at line ", 0), 0u) << port.messages[1];
    EXPECT_EQ(session->piece().scoreName, "Air.xml");
    EXPECT_EQ(steps(), 8);
    EXPECT_EQ(state([](PlayState& s) { return s.VoiceMapText[1]; }), ",1-20");
}

// A compressed score opens under its own name: the map beside it is NAME.map.
TEST_F(OpenMusicXml, ACompressedScoreOpensUnderItsOwnName) {
    const fs::path corpus = std::filesystem::path(BRV_CORPUS_DIR) / "mxl" / "corelli-op3-no1-grave.mxl";
    if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no compressed corpus file " << corpus;
    const std::string path = write("Grave.MXL", *readWholeFile(corpus.string()));
    write("Grave.map", " 3 \r\n4\r\n 64 \r\n\r\n,1-30\r\n\r\n\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
    port.fileChoices = {path};
    session->openMusicXmlFile();
    EXPECT_EQ(port.label(Label::PieceHeading), "MusicXML File: Grave.MXL");
    EXPECT_EQ(steps(), 133);
    EXPECT_EQ(state([](PlayState& s) { return s.VoiceMapText[1]; }), ",1-30");
    session->saveMap();
    EXPECT_EQ(session->mapPath(), (dir / "Grave.map").string());
}

}  // namespace
}  // namespace brv
