// The open commands and one-hand mode as the window runs them: real
// files in a folder of the test's own, the real converter process, a scripted port and the MIDI
// test double.

#include "support/SessionFixture.h"
#include "support/MidiXmlFixture.h"
#include "smf/SmfToMidiXml.h"
#include "app/Session.h"
#include "performance/PlayView.h"
#include "support/SmfBytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace brv {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using Messages = std::vector<ShortMessage>;

using OpenCommands = SessionTest;

TEST(SetPathFields, SplitsThePathAtItsLastSeparatorAndDot) {
    OpenPiece p;
    p.path = "/music/song.MID";
    setPathFields(p);
    EXPECT_EQ(p.folder, "/music/");
    EXPECT_EQ(p.fileName, "song.MID");
    EXPECT_EQ(p.pathWithoutExtension, "/music/song");
    EXPECT_EQ(p.extension, ".MID");
    p.path = "plain";  // no folder, no dot: the folder fields and the extension stay
    setPathFields(p);
    EXPECT_EQ(p.folder, "/music/");
    EXPECT_EQ(p.fileName, "song.MID");
    EXPECT_EQ(p.pathWithoutExtension, "plain");
    EXPECT_EQ(p.extension, ".MID");
    p.path = "/a.b/c";  // the last dot may stand in a folder name
    setPathFields(p);
    EXPECT_EQ(p.pathWithoutExtension, "/a");
    EXPECT_EQ(p.extension, ".b/c");
}

TEST_F(OpenCommands, ConvertsReadsTheMapFirstAndEndsInOneHandMode) {
    const std::string mid = write("song.mid", twoStepsMidi());
    write("song.map", " 1 \r\n3\r\n 64 \r\n,2-50\r\n\r\n 0 \r\n 0 \r\n");
    openMidi(mid);
    EXPECT_TRUE(fs::exists(dir / "song.midxml"));
    ASSERT_FALSE(port.messages.empty());
    EXPECT_EQ(port.messages.back(), "The program has generated the midiXML file: song.midxml (in the same folder).\r\n"
                                    "From now you can open this file directly.");
    for (std::size_t i = 0; i + 1 < port.messages.size(); ++i) EXPECT_EQ(port.messages[i], kMicroPauseMessage);
    EXPECT_EQ(port.label(Label::PieceHeading), "Midi File: song.mid");
    EXPECT_EQ(port.fileFilters, std::vector<std::string>{"*.mid"});
    EXPECT_TRUE(port.isChecked(Control::OneHand));
    EXPECT_FALSE(port.isEnabled(Control::VariableHands));
    // The map's 3 time units shaped the bars; its map text is in force.
    EXPECT_NE(port.log.find("File map: " + (dir / "song.map").string() +
                            "   1 measures ( Number of 'time units'=3 "
                            "Value-NoteDivisor= 64 )\r\nBegin map"),
              std::string::npos);
    EXPECT_NE(port.log.find("Processing midiXML file\r\nBass\r\nBar: 1 Duration of the bar = 3\r\n"),
              std::string::npos);
    EXPECT_EQ(steps(), 2);
    session->playState().with([](PlayState& s) {
        EXPECT_EQ(s.VoiceMapText[0], ",2-50");
        EXPECT_EQ(s.SplitNote, 0);
    });
    EXPECT_EQ(session->piece().midiXmlPath, (dir / "song.midxml").string());

    // Opening it again converts afresh.
    fs::last_write_time(dir / "song.midxml", fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto before = fs::last_write_time(dir / "song.midxml");
    openMidi(mid);
    EXPECT_GT(fs::last_write_time(dir / "song.midxml"), before);
}

TEST_F(OpenCommands, RefusesOtherExtensions) {
    openMidi("/music/song.txt");
    port.fileChoices.push_back("/music/song.midi");
    session->openMidiXmlFile();  // a converted .midi gives .midixml, which MidiXML opening refuses
    EXPECT_EQ(port.messages, (std::vector<std::string>{std::string(kNotMidiExtensionMessage),
                                                       std::string(kNotMidiXmlExtensionMessage)}));
    EXPECT_EQ(steps(), 0);
    openMidi("");  // cancelled: the name is forgotten, nothing else changes
    EXPECT_EQ(session->piece().path, "");
}

// Names the program itself writes ("bach take 1.mid") and names from other systems open like any
// other: the converter gets them as arguments, never through a shell.
TEST_F(OpenCommands, OpensMidiFilesWhosePathsHoldSpacesQuotesAndOtherLetters) {
    fs::create_directories(dir / "my music (old)");
    for (const std::string name :
         {"my music (old)/ode to joy.mid", "it's \"quoted\".mid", "Für Elise; ünd $HOME `x`.mid"}) {
        port.messages.clear();
        const std::string path = write(name, twoStepsMidi());
        openMidi(path);
        EXPECT_EQ(session->piece().path, path) << name;
        EXPECT_EQ(steps(), 2) << name;
        EXPECT_TRUE(fs::exists(path + "xml")) << name;
        ASSERT_FALSE(port.messages.empty()) << name;
        EXPECT_EQ(port.messages.back().rfind("The program has generated the midiXML file: ", 0), 0u) << name;
    }
}

// A file other players open, with bytes after its last chunk: it opens, and the log says what the
// converter passed over.
TEST_F(OpenCommands, AMidiFileWithStrayBytesOpensAndTheLogSaysWhatWasPassedOver) {
    openMidi(write("stray.mid", twoStepsMidi() + std::string("\0\0\x0A", 3)));
    EXPECT_EQ(steps(), 2);
    EXPECT_NE(port.log.find("Processing midiXML file\r\ntomidxml: 3 bytes after the last chunk are no chunk; they "
                            "were ignored.\r\n"),
              std::string::npos)
        << port.log;
    // The log scrolls away as the piece is read: the status line keeps what was passed over.
    EXPECT_EQ(port.status[StatusPart::Notice],
              "Opened, but the file is damaged: 3 bytes after the last chunk are no chunk; they were ignored.");
    port.status.erase(StatusPart::Notice);
    const std::string whole = twoStepsMidi();
    openMidi(write("cut.mid", whole.substr(0, whole.size() - 4)));  // the bass track's end cut off
    EXPECT_EQ(port.status[StatusPart::Notice].rfind("Opened, but the file is damaged: The last track is cut short", 0),
              0u)
        << port.status[StatusPart::Notice];
}

// A file named on the command line opens through the File menu's operation for its extension.
TEST_F(OpenCommands, AFileFromTheCommandLineOpensByItsExtension) {
    const std::string xml = "<?xml version=\"1.0\"?>\n<score-partwise>\n<part id=\"P1\">\n<measure number=\"1\">\n"
                            "<attributes>\n<divisions>1</divisions>\n</attributes>\n<note>\n<pitch>\n<step>C</step>\n"
                            "<octave>4</octave>\n</pitch>\n<duration>1</duration>\n<voice>1</voice>\n</note>\n"
                            "</measure>\n</part>\n</score-partwise>\n";
    const std::string midiXml = *readWholeFile(BRV_EXAMPLES_DIR "/ode-to-joy.midxml");
    struct Case {
        const char* name;
        std::string bytes;
        bool musicXml;
    };
    const Case cases[] = {
        {"a.mid", twoStepsMidi(), false},
        {"b.MIDI", twoStepsMidi(), false},
        {"c.Kar", twoStepsMidi(), false},
        {"d.midxml", midiXml, false},
        {"e.XML", xml, true},
        {"f.musicxml", xml, true},
    };
    for (const Case& c : cases) {
        port.messages.clear();
        EXPECT_TRUE(session->openFile(write(c.name, c.bytes))) << c.name;
        EXPECT_EQ(session->piece().path, (dir / c.name).string()) << c.name;
        EXPECT_EQ(session->piece().IsMusicXmlSource, c.musicXml) << c.name;
        EXPECT_GT(steps(), 0) << c.name;
        EXPECT_TRUE(port.fileFilters.empty()) << c.name;  // no dialog was shown
    }
    // What cannot be opened says so once and changes nothing.
    const std::string open = session->piece().path;
    port.messages.clear();
    EXPECT_FALSE(session->openFile((dir / "missing.mid").string()));
    EXPECT_FALSE(session->openFile(write("notes.txt", "hello")));
    EXPECT_FALSE(session->openFile((dir).string()));
    ASSERT_EQ(port.messages.size(), 3u);
    EXPECT_EQ(port.messages[0],
              "The file " + (dir / "missing.mid").string() + " cannot be opened: it does not exist or cannot be read.");
    EXPECT_EQ(port.messages[1].rfind("Brenvolada opens MIDI files (.mid, .midi, .kar), MidiXML files (.midxml, "
                                     ".xmid) and MusicXML files (.xml, .musicxml, .mxl); ",
                                     0),
              0u);
    EXPECT_EQ(session->piece().path, open);
    // The dialog is back for the next opening from the menu.
    port.fileChoices = {""};
    session->openMidiFile();
    EXPECT_EQ(port.fileFilters, std::vector<std::string>{"*.mid"});
}

TEST_F(OpenCommands, ConvertsUpperCaseAndMidiExtensions) {
    openMidi(write("a.MID", twoStepsMidi()));
    EXPECT_TRUE(fs::exists(dir / "a.MIDxml"));
    openMidi(write("b.midi", twoStepsMidi()));
    EXPECT_TRUE(fs::exists(dir / "b.midixml"));
    EXPECT_EQ(steps(), 2);
}

TEST_F(OpenCommands, AFileNameIsNeverACommand) {
    for (const char* name : {"x;touch${IFS}PWNED.mid", "x$(touch${IFS}PWNED).mid", "x|touch${IFS}PWNED.mid",
                             "x&touch${IFS}PWNED&.mid", "x'\"`touch${IFS}PWNED`.mid"}) {
        port.messages.clear();
        openMidi(write(name, twoStepsMidi()));
        EXPECT_TRUE(fs::exists(dir / (std::string(name) + "xml"))) << name;
        EXPECT_EQ(steps(), 2) << name;
    }
    // Only the pieces and their conversions are there: no command ran to make a file of its own.
    for (const auto& entry : fs::directory_iterator(dir)) EXPECT_EQ(entry.path().filename().string()[0], 'x');
    EXPECT_FALSE(fs::exists(dir / "PWNED"));
    EXPECT_FALSE(fs::exists("PWNED"));
}

TEST_F(OpenCommands, AConverterThatFailsOrIsMissingIsReportedNotWaitedFor) {
    openMidi(write("broken.mid", "MThd" + smf::be32(6) + smf::bytes("00 01 00 01 01 E0") + smf::track("00 3C 64")));
    ASSERT_FALSE(port.messages.empty());
    EXPECT_EQ(port.messages.back().rfind("The MIDI file could not be converted.\r\ntomidxml: ", 0), 0u)
        << port.messages.back();
    EXPECT_NE(port.messages.back().find("running status with no previous status"), std::string::npos);
    EXPECT_EQ(port.label(Label::PieceHeading), "");

    ::setenv("BRENVOLADA_TOMIDXML", (dir / "no-such-converter").c_str(), 1);
    port.messages.clear();
    openMidi(write("song.mid", twoStepsMidi()));
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].rfind("The MIDI file could not be converted.\r\nThe converter ", 0), 0u)
        << port.messages[0];
}

// A MIDI file of no notes (its header alone) or one too long to play is refused before anything
// changes: the piece that was open plays on, and nothing is left beside the refused file.
TEST_F(OpenCommands, AFileOfNoNotesOrTooLongKeepsThePieceThatWasOpen) {
    openMidi(write("song.mid", twoStepsMidi()));
    ASSERT_EQ(steps(), 2);
    const std::string open = session->piece().path;
    const std::string tooLong = smf::header(1, 1, 480) + smf::track("00 90 3C 64 BF FF FF 7F 80 3C 00");
    const struct {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"header.mid", smf::header(1, 0, 480), "This file holds no notes to play. The piece that was open stays."},
        {"long.mid", tooLong,
         "This piece is too long to be played: it lasts past the longest time a piece may (Sobrepasada la durada). "
         "The piece that was open stays."},
    };
    for (const auto& c : cases) {
        port.messages.clear();
        openMidi(write(c.name, c.bytes));
        EXPECT_EQ(port.messages, std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(session->piece().path, open) << c.name;
        EXPECT_EQ(steps(), 2) << c.name;
        EXPECT_FALSE(fs::exists(dir / (std::string(c.name) + "xml"))) << c.name;
    }
}

// A converter that answers as it is told: still running for the first `busyWaits` waits, then
// converting for real or failing with `failWith`. It counts the waits asked of it.
class ScriptedConverter : public ConverterRunner {
public:
    void start(const std::string& midi, const std::string& midiXml) override {
        m_midi = midi;
        m_out = midiXml;
        ++starts;
    }
    State state() override { return m_state; }
    State waitFor(std::chrono::milliseconds limit) override {
        waits.push_back(limit);
        if (int(waits.size()) <= busyWaits) return m_state = State::Running;
        if (!failWith.empty()) return m_state = State::Failed;
        if (!convertSmfFile(m_midi, m_out).empty()) return m_state = State::Failed;
        return m_state = State::Succeeded;
    }
    std::string failure() const override { return failWith; }

    int busyWaits = 0;
    std::string failWith;
    int starts = 0;
    std::vector<std::chrono::milliseconds> waits;

private:
    std::string m_midi, m_out;
    State m_state = State::NotStarted;
};

TEST_F(OpenCommands, TheConverterIsWaitedForAndOnlyASlowOneAsksForPatience) {
    ScriptedConverter converter;
    Session patient(port, port, *midi, nullptr, &converter);
    patient.load();
    port.fileChoices.push_back(write("song.mid", twoStepsMidi()));
    patient.openMidiFile();  // done at the first wait: no box but the one saying it was converted
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].rfind("The program has generated the midiXML file: song.midxml", 0), 0u);
    EXPECT_EQ(converter.waits, std::vector<std::chrono::milliseconds>{std::chrono::seconds(1)});

    port.messages.clear();
    converter.waits.clear();
    converter.busyWaits = 2;  // still busy after one second, and after two
    port.fileChoices.push_back(write("song.mid", twoStepsMidi()));
    patient.openMidiFile();
    ASSERT_EQ(port.messages.size(), 3u);
    EXPECT_EQ(port.messages[0], kMicroPauseMessage);
    EXPECT_EQ(port.messages[1], kMicroPauseMessage);
    EXPECT_EQ(converter.waits.size(), 3u);
    EXPECT_EQ(patient.playState().with([](PlayState& s) { return s.piece->RightStepCount; }), 2);
    EXPECT_FALSE(fs::exists(dir / "song.midxml.converting"));
}

// A failed conversion changes nothing: the piece that was open, its map and its path fields stay,
// and reading it again (one hand, two hands, the options) reads that piece at once.
TEST_F(OpenCommands, AFailedConversionKeepsThePieceThatWasOpen) {
    ScriptedConverter converter;
    Session session2(port, port, *midi, nullptr, &converter);
    session2.load();
    port.fileChoices.push_back(write("song.mid", twoStepsMidi()));
    session2.openMidiFile();
    session2.playState().with([](PlayState& s) { s.VoiceMapText[1] = ",1-25"; });
    const OpenPiece before = session2.piece();
    const std::string converted = *readWholeFile((dir / "song.midxml").string());

    converter.failWith = "tomidxml: not a MIDI file";
    port.messages.clear();
    port.fileChoices.push_back(write("other.mid", "not midi"));
    session2.openMidiFile();
    EXPECT_EQ(port.messages,
              std::vector<std::string>{"The MIDI file could not be converted.\r\ntomidxml: not a MIDI file"});
    EXPECT_EQ(session2.piece().path, before.path);
    EXPECT_EQ(session2.piece().pathWithoutExtension, before.pathWithoutExtension);
    EXPECT_EQ(session2.piece().midiXmlPath, before.midiXmlPath);
    EXPECT_EQ(session2.playState().with([](PlayState& s) { return s.VoiceMapText[1]; }), ",1-25");
    EXPECT_EQ(session2.playState().with([](PlayState& s) { return s.piece->RightStepCount; }), 2);
    EXPECT_EQ(*readWholeFile((dir / "song.midxml").string()), converted);
    EXPECT_FALSE(fs::exists(dir / "other.midxml"));

    port.messages.clear();
    session2.selectOneHand();  // reads song.midxml again, at once and without a message
    EXPECT_TRUE(port.messages.empty());
    EXPECT_EQ(session2.playState().with([](PlayState& s) { return s.piece->RightStepCount; }), 2);
    EXPECT_EQ(converter.starts, 2);

    // A cancelled dialog and a refused name change nothing either.
    port.fileChoices = {"", (dir / "notes.txt").string()};
    session2.openMidiFile();
    session2.openMidiFile();
    EXPECT_EQ(session2.piece().path, before.path);
    EXPECT_EQ(session2.piece().extension, before.extension);
}

TEST_F(OpenCommands, OneHandModeAndPlayingAllNotesReadThePieceAgain) {
    session->selectOneHand();
    EXPECT_EQ(port.messages, std::vector<std::string>{std::string(kFirstOpenAFileMessage)});
    session->setPlayAllNotes(true);  // sets the flag, then asks for a file
    EXPECT_TRUE(session->piece().settings.PlayAllNotes);
    EXPECT_EQ(port.messages.size(), 2u);

    openMidi(write("song.mid", twoStepsMidi()));
    EXPECT_EQ(steps(), 4);  // C4, E4 and C3 spread, then D4
    session->setPlayAllNotes(false);
    EXPECT_EQ(steps(), 2);
    session->context().setBalanceDisabled(true);
    session->selectOneHand();
    EXPECT_FALSE(session->playState().with([](PlayState& s) { return s.BalanceDisabled; }));

    // A MusicXML piece refuses "Playing all notes": the box is cleared and the piece read again.
    session->piece().IsMusicXmlSource = true;
    session->piece().IsMidiSource = false;
    port.messages.clear();
    session->setPlayAllNotes(true);
    ASSERT_EQ(port.messages.size(), 2u);
    EXPECT_EQ(port.messages[0], kNotWithMusicXmlMessage);
    // Read again as MusicXML, the MIDI file is refused as such rather than read as garbage.
    EXPECT_EQ(port.messages[1].rfind("This MusicXML file is damaged at line 1: ", 0), 0u) << port.messages[1];
    EXPECT_FALSE(port.isChecked(Control::PlayAllNotes));
    EXPECT_FALSE(session->piece().settings.PlayAllNotes);
}

TEST_F(OpenCommands, TheMainRoadFromAMidiFileToTheKeyboardAndBack) {
    const std::string mid = write("road.mid", twoStepsMidi());
    openMidi(mid);
    session->chooseInput(0);
    session->chooseOutput(0);
    session->playState().with([](PlayState& s) { s.VoiceMapText[1] = ",2-50"; });
    session->playback().start();
    fake->clearSent();
    std::thread keys = fake->deliverFromThread("Keys", {NoteOn(70, 100), NoteOn(72, 80), noteOff(70), noteOff(72)});
    keys.join();
    EXPECT_EQ(fake->sent("Synth"), (Messages{NoteOn(60, 100), NoteOn(64, 100), NoteOn(48, 50), NoteOn(62, 80),
                                             noteOff(60), noteOff(64), noteOff(62), noteOff(48)}));
    session->saveMap();
    session->playback().stop();
    session->playState().with([](PlayState& s) { s.VoiceMapText[1].clear(); });
    openMidi(mid);
    EXPECT_EQ(session->playState().with([](PlayState& s) { return s.VoiceMapText[1]; }), ",2-50");
}

TEST_F(OpenCommands, EveryMidiFileOfTheCorpusOpensFromTheMenuAndPlays) {
    const fs::path corpus = fs::path(BRV_CORPUS_DIR) / "midi";
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no MIDI corpus at " << corpus << ": nothing to check";
    session->chooseInput(0);
    session->chooseOutput(0);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (entry.path().extension() != ".mid") continue;
        ++files;
        const std::string name = entry.path().filename().string();
        fs::copy_file(entry.path(), dir / name);  // the conversion is written beside the piece
        port.messages.clear();
        openMidi((dir / name).string());
        ASSERT_FALSE(port.messages.empty()) << name;
        EXPECT_EQ(port.messages.back().rfind("The program has generated the midiXML file: ", 0), 0u) << name;
        EXPECT_EQ(port.label(Label::PieceHeading), "Midi File: " + name);
        EXPECT_GT(steps(), 0) << name;
        session->playback().start();
        fake->clearSent();
        fake->deliver("Keys", {NoteOn(70, 100), noteOff(70)});
        const Messages sent = fake->sent("Synth");
        EXPECT_FALSE(sent.empty()) << name;
        for (ShortMessage m : sent) EXPECT_TRUE(statusOf(m) == 0x90 || statusOf(m) == 0x80) << name;
        session->playback().stop();
    }
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace brv

namespace brv {
namespace {

using Views = testing::PieceOptions;

// Every view is made from the state as it is after each change: Stop at the end, All notes off, a
// loop, and another piece opened (its bars, not the old piece's).
TEST_F(Views, FollowEveryChangeOfPieceAndPosition) {
    auto view = [&] { return state([](PlayState& s) { return viewOf(s, false); }); };
    open(testing::twoVoices());  // four 2/4 bars of two-note chords
    ASSERT_TRUE(session->startPlaying());
    for (int i = 0; i < 4; ++i) fake->deliver("Keys", {NoteOn(70, 100)});
    EXPECT_EQ(view().bar, 4);
    EXPECT_TRUE(view().hands[kRightHand].sounding.any());
    session->allNotesOff();  // Escape
    EXPECT_TRUE(view().hands[kRightHand].sounding.none());
    EXPECT_EQ(port.pane(Pane::RightHand), "");
    port.answers = {"2-3"};
    session->loopBars();
    EXPECT_EQ(view().loopFirst, 2);
    EXPECT_EQ(view().loopLast, 3);
    session->playback().stop();
    EXPECT_EQ(progressText(view()), "Bar 1 of 5   Steps: step 0 of 4");  // where the next Start begins

    // A new setting while playing stops it, and the status line says why.
    ASSERT_TRUE(session->startPlaying());
    session->selectOneHand();
    EXPECT_FALSE(session->playback().playing());
    EXPECT_EQ(port.status[StatusPart::Notice], kStoppedForNewSettingNotice);

    ASSERT_TRUE(session->startPlaying());
    fake->deliver("Keys", {NoteOn(70, 100), noteOff(70), NoteOn(70, 100)});
    open(testing::fiveVoices(), "five.mid");
    EXPECT_EQ(progressText(view()), "Bar 1 of 2   Steps: step 0 of 1");  // the new piece, not bar 2 of the old
    EXPECT_EQ(view().loopFirst, -1);
}

}  // namespace
}  // namespace brv

namespace brv {
namespace {

// Both faces name the open piece by one rule: the title it has (whole, a slash and all), or the
// file's own name, where a score and a MIDI file of one piece stay apart.
TEST(PieceName, IsTheTitleOrTheFileAsOpened) {
    OpenPiece midi;
    midi.fileName = "tune.mid";
    midi.IsMidiSource = true;
    OpenPiece score;
    score.scoreName = "tune.musicxml";
    score.fileName = "older.mid";  // left from a MIDI file opened before
    score.IsMusicXmlSource = true;
    const struct {
        const OpenPiece& piece;
        const char* title;
        const char* shown;
    } cases[] = {
        {midi, "Prelude 1/2", "Prelude 1/2"},
        {midi, "", "tune.mid"},
        {score, "", "tune.musicxml"},
        {OpenPiece{}, "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(pieceName(c.piece, c.title), c.shown) << c.title;
}

}  // namespace
}  // namespace brv
