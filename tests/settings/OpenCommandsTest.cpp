// The open commands, one-hand mode, the map file and the listings as the window runs them: real
// files in a folder of the test's own, the real converter process, a scripted port and the MIDI
// test double.

#include "settings/SessionFixture.h"
#include "score/MidiXmlFixture.h"
#include "SmfToMidiXml.h"
#include "settings/Listings.h"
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

// C4+E4 then D4, one crotchet each, no time signature: bars follow the map's time units.
std::string twoStepsMidi() {
    // The second track, named by a track-name meta event, holds the note later listed as C3; in
    // one-hand mode it joins C4 and E4 on the first step.
    return smf::header(1, 2, 480) + smf::track("00 90 3C 64 00 90 40 64 83 60 3C 00 00 40 00 00 90 3E 64 83 60 3E 00") +
           smf::track("00 FF 03 04 \"Bass\" 00 91 30 50 87 40 30 00");
}

using OpenCommands = SessionTest;

// Ruta runs through the last "/", FitxerMidi is what follows it, FitxerNoExt is everything before
// the last dot and Extensio runs from that dot on. With no separator or no dot, the matching
// fields keep their previous values.
TEST(SetPathFields, SplitsThePathAtItsLastSeparatorAndDot) {
    OpenPiece p;
    p.Fitxer = "/music/song.MID";
    SetPathFields(p);
    EXPECT_EQ(p.Ruta, "/music/");
    EXPECT_EQ(p.FitxerMidi, "song.MID");
    EXPECT_EQ(p.FitxerNoExt, "/music/song");
    EXPECT_EQ(p.Extensio, ".MID");
    p.Fitxer = "plain";  // no folder, no dot: the folder fields and the extension stay
    SetPathFields(p);
    EXPECT_EQ(p.Ruta, "/music/");
    EXPECT_EQ(p.FitxerMidi, "song.MID");
    EXPECT_EQ(p.FitxerNoExt, "plain");
    EXPECT_EQ(p.Extensio, ".MID");
    p.Fitxer = "/a.b/c";  // the last dot may stand in a folder name
    SetPathFields(p);
    EXPECT_EQ(p.FitxerNoExt, "/a");
    EXPECT_EQ(p.Extensio, ".b/c");
}

// The map beside the piece is read before the converted file, so its 3 time units set each bar's
// length. Every message but the last is the micro-pause notice shown while the converter runs.
// Opening ends in one-hand mode: Option1 checked, the joined-bars command disabled and split note
// 0.
TEST_F(OpenCommands, ConvertsReadsTheMapFirstAndEndsInOneHandMode) {
    const std::string mid = write("song.mid", twoStepsMidi());
    write("song.map", " 1 \r\n3\r\n 64 \r\n,2-50\r\n\r\n 0 \r\n 0 \r\n");
    openMidi(mid);
    EXPECT_TRUE(fs::exists(dir / "song.midxml"));
    ASSERT_FALSE(port.messages.empty());
    EXPECT_EQ(port.messages.back(), "The program has generated the midiXML file: song.midxml (in the same folder).\r\n"
                                    "From now you can open this file directly.");
    for (std::size_t i = 0; i + 1 < port.messages.size(); ++i) EXPECT_EQ(port.messages[i], kMicroPauseMessage);
    EXPECT_EQ(port.label(Label::Label4), "Midi File: song.mid");
    EXPECT_EQ(port.fileFilters, std::vector<std::string>{"*.mid"});
    EXPECT_TRUE(port.isChecked(Control::Option1));
    EXPECT_FALSE(port.isEnabled(Control::Command_var_hands));
    // The map's 3 time units shaped the bars; its map text is in force.
    EXPECT_NE(port.log.find("File map: " + (dir / "song.map").string() + "   1 measures ( Number of 'time units'=3 "
                            "Value-NoteDivisor= 64 )\r\nBegin map"),
              std::string::npos);
    EXPECT_NE(port.log.find("Processing midiXML file\r\nBass\r\nBar: 1 Duration of the bar = 3\r\n"), std::string::npos);
    // The left track's note joins C4 and E4 on the first step, and D4 makes the second.
    EXPECT_EQ(steps(), 2);
    session->playState().with([](PlayState& s) {
        // The map file's fourth line is bar 0's voice-map text.
        EXPECT_EQ(s.VoiceMapText[0], ",2-50");
        EXPECT_EQ(s.SplitNote, 0);
    });
    EXPECT_EQ(session->piece().FitxerMidxml, (dir / "song.midxml").string());

    // Opening it again converts afresh.
    fs::last_write_time(dir / "song.midxml", fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto before = fs::last_write_time(dir / "song.midxml");
    openMidi(mid);
    EXPECT_GT(fs::last_write_time(dir / "song.midxml"), before);
}

TEST_F(OpenCommands, RefusesPathsWithSpacesAndOtherExtensions) {
    openMidi("/my music/song.mid");
    openMidi("/music/song.kar");
    port.fileChoices.push_back("/music/song.midi");
    session->OpenMidiXmlFile();  // a converted .midi gives .midixml, which MidiXML opening refuses
    EXPECT_EQ(port.messages, (std::vector<std::string>{std::string(kSpaceInPathMessage),
                                                       std::string(kNotMidiExtensionMessage),
                                                       std::string(kNotMidiXmlExtensionMessage)}));
    EXPECT_EQ(steps(), 0);
    openMidi("");  // cancelled: the name is forgotten, nothing else changes
    EXPECT_EQ(session->piece().Fitxer, "");
}

// The output name is the input name with "xml" appended, so the extension keeps its case and
// spelling.
TEST_F(OpenCommands, ConvertsUpperCaseAndMidiExtensions) {
    openMidi(write("a.MID", twoStepsMidi()));
    EXPECT_TRUE(fs::exists(dir / "a.MIDxml"));
    openMidi(write("b.midi", twoStepsMidi()));
    EXPECT_TRUE(fs::exists(dir / "b.midixml"));
    EXPECT_EQ(steps(), 2);
}

TEST_F(OpenCommands, AFileNameIsNeverACommand) {
    // Each name wraps a command in a shell separator, substitution, pipe, background mark or
    // quotes. Conversion must still produce the name plus "xml" and the usual two steps, which
    // holds only when the name is passed on as data.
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
    // The converter rejects this track with a running-status error. Its own text, after "tomidxml:
    // ", follows the fixed notice, and the file label stays empty.
    openMidi(write("broken.mid", "MThd" + smf::be32(6) + smf::bytes("00 01 00 01 01 E0") + smf::track("00 3C 64")));
    ASSERT_FALSE(port.messages.empty());
    EXPECT_EQ(port.messages.back().rfind("The MIDI file could not be converted.\r\ntomidxml: ", 0), 0u) << port.messages.back();
    EXPECT_NE(port.messages.back().find("running status with no previous status"), std::string::npos);
    EXPECT_EQ(port.label(Label::Label4), "");

    ::setenv("BRENVOLADA_TOMIDXML", (dir / "no-such-converter").c_str(), 1);
    port.messages.clear();
    openMidi(write("song.mid", twoStepsMidi()));
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].rfind("The MIDI file could not be converted.\r\nThe converter ", 0), 0u) << port.messages[0];
}

// A converter that takes its time: it writes the file only after being asked three times.
class SlowConverter : public ConverterRunner {
public:
    void start(const std::string& midi, const std::string& midiXml) override {
        m_midi = midi;
        m_out = midiXml;
        // Resetting the poll count lets one runner serve several conversions.
        m_polls = 0;
    }
    // The first two polls report Running and the third converts in process and reports success, so
    // a caller polling until done sees exactly two waits.
    State state() override {
        if (++m_polls < 3) return State::Running;
        ConvertSmfFile(m_midi, m_out);
        return State::Succeeded;
    }
    std::string failure() const override { return {}; }

private:
    std::string m_midi, m_out;
    int m_polls = 0;
};

TEST_F(OpenCommands, ASlowConverterIsWaitedForWithThePlayersPatience) {
    SlowConverter slow;
    // The fourth argument replaces the real converter. Load runs before opening, and the two
    // Running polls give two micro-pause notices ahead of the final message.
    Session patient(port, *midi, nullptr, &slow);
    patient.Load();
    port.fileChoices.push_back(write("song.mid", twoStepsMidi()));
    patient.OpenMidiFile();
    ASSERT_EQ(port.messages.size(), 3u);
    EXPECT_EQ(port.messages[0], kMicroPauseMessage);
    EXPECT_EQ(port.messages[1], kMicroPauseMessage);
    EXPECT_EQ(patient.playState().with([](PlayState& s) { return s.piece->RightStepCount; }), 2);
}

TEST_F(OpenCommands, OneHandModeAndPlayingAllNotesReadThePieceAgain) {
    session->Option1Click();
    EXPECT_EQ(port.messages, std::vector<std::string>{std::string(kFirstOpenAFileMessage)});
    port.setChecked(Control::Check3, true);
    session->Check3Click();  // sets the flag, then asks for a file
    EXPECT_TRUE(session->piece().settings.PlayAllNotes);
    EXPECT_EQ(port.messages.size(), 2u);

    openMidi(write("song.mid", twoStepsMidi()));
    EXPECT_EQ(steps(), 4);  // C4, E4 and C3 spread, then D4
    port.setChecked(Control::Check3, false);
    session->Check3Click();
    EXPECT_EQ(steps(), 2);
    session->setBalanceDisabled(true);
    // Choosing one hand clears the balance-disabled flag set just before.
    session->Option1Click();
    EXPECT_FALSE(session->playState().with([](PlayState& s) { return s.BalanceDisabled; }));

    // A MusicXML piece refuses "Playing all notes": the box is cleared and the piece read again.
    session->piece().IsMusicXmlSource = true;
    session->piece().IsMidiSource = false;
    port.messages.clear();
    port.setChecked(Control::Check3, true);
    session->Check3Click();
    EXPECT_EQ(port.messages, std::vector<std::string>{std::string(kNotWithMusicXmlMessage)});
    EXPECT_FALSE(port.isChecked(Control::Check3));
    EXPECT_FALSE(session->piece().settings.PlayAllNotes);
}

TEST_F(OpenCommands, SavedMapsComeBackWithThePiece) {
    const std::string mid = write("song.mid", twoStepsMidi());
    openMidi(mid);
    session->playState().with([](PlayState& s) { s.VoiceMapText[1] = ",1-25"; });
    session->piece().settings.JoinedBar[0] = 1;
    session->SaveMap();
    EXPECT_EQ(session->FitxerMap(), (dir / "song.map").string());
    const auto saved = ReadWholeFile((dir / "song.map").string());
    ASSERT_TRUE(saved);
    // Last bar 2 and blank time units, as the piece has no time signature and no map, then divisor
    // 64. Three map lines and three flags follow for bars 0 to 2, holding bar 1's text and bar 0's
    // flag set above.
    EXPECT_EQ(*saved, " 2 \r\n\r\n 64 \r\n\r\n,1-25\r\n\r\n 1 \r\n 0 \r\n 0 \r\n");

    session->playState().with([](PlayState& s) { s.VoiceMapText[1].clear(); });
    openMidi(mid);
    EXPECT_EQ(session->playState().with([](PlayState& s) { return s.VoiceMapText[1]; }), ",1-25");
    EXPECT_EQ(session->piece().settings.JoinedBar[0], 1);

    // Save Map As adds ".map" always; a cancelled dialog writes nothing.
    port.fileChoices = {(dir / "copy").string(), (dir / "other.map").string()};
    session->SaveMapAs();
    session->SaveMapAs();
    EXPECT_TRUE(fs::exists(dir / "copy.map"));
    EXPECT_TRUE(fs::exists(dir / "other.map.map"));
    // With both queued names used, this call finds no choice and the map name stays other.map.map.
    session->SaveMapAs();
    EXPECT_EQ(session->FitxerMap(), (dir / "other.map.map").string());

    // With a piece open, Save Map writes the piece's own map even after another was loaded.
    port.fileChoices = {(dir / "copy.map").string()};
    // LoadMap makes copy.map the map name, yet SaveMap with a piece open goes back to the piece's
    // own map name.
    session->LoadMap();
    session->SaveMap();
    EXPECT_EQ(session->FitxerMap(), (dir / "song.map").string());
}

TEST_F(OpenCommands, AFailedSaveSaysSoAndKeepsTheOldMap) {
    openMidi(write("song.mid", twoStepsMidi()));
    session->SaveMap();
    const auto before = ReadWholeFile((dir / "song.map").string());
    // Leaving only read and search permission on the folder makes the save fail; full permission
    // is restored before the checks.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    session->playState().with([](PlayState& s) { s.VoiceMapText[1] = ",3-99"; });
    session->SaveMap();
    fs::permissions(dir, fs::perms::owner_all);
    if (::geteuid() == 0) {
        // root writes anyway; the failure is then shown with a folder that does not exist
        port.fileChoices = {(dir / "missing" / "x").string()};
        session->SaveMapAs();
    } else {
        EXPECT_EQ(ReadWholeFile((dir / "song.map").string()), before);
    }
    ASSERT_FALSE(port.messages.empty());
    EXPECT_EQ(port.messages.back().rfind("The map could not be saved: ", 0), 0u) << port.messages.back();
}

TEST_F(OpenCommands, SaveMapWithoutAPieceUsesTheKnownNameOrAsks) {
    port.fileChoices = {""};
    session->SaveMap();  // nothing known, dialog cancelled: nothing written
    EXPECT_EQ(session->FitxerMap(), "");
    port.fileChoices = {(dir / "first").string()};
    session->SaveMap();
    EXPECT_EQ(ReadWholeFile((dir / "first.map").string()), "\r\n4\r\n 64 \r\n\r\n 0 \r\n");
    session->SaveMap();  // the name is known now: no dialog, same file
    EXPECT_TRUE(port.fileChoices.empty());
    EXPECT_EQ(session->FitxerMap(), (dir / "first.map").string());
}

TEST_F(OpenCommands, LoadingAMapOfALongerPieceRaisesTheLastBar) {
    openMidi(write("song.mid", twoStepsMidi()));
    std::string text = " 9 \r\n4\r\n 32 \r\n";
    for (int bar = 0; bar <= 9; ++bar) text += bar == 9 ? ",1-40\r\n" : "\r\n";
    for (int bar = 0; bar <= 9; ++bar) text += " 0 \r\n";
    port.fileChoices = {write("long.map", text)};
    port.log.clear();
    session->LoadMap();
    EXPECT_EQ(session->FitxerMap(), (dir / "long.map").string());
    // After LoadMap the log holds exactly the map-read line followed by the map listing, both
    // built from the same parse of the text.
    EXPECT_EQ(port.log, MapReadLine((dir / "long.map").string(), [&] {
                  MapContents m;
                  ReadMapFileText(text, m);
                  return m;
              }()) + ShowMapText([&] {
                  MapContents m;
                  ReadMapFileText(text, m);
                  return m;
              }()));
    port.selected[Control::List2] = port.selected[Control::List3] = 0;
    port.answers = {"12", "9"};
    session->playback().GoToBar();
    EXPECT_EQ(port.messages.back(), "Last bar is 9");

    port.fileChoices = {(dir / "nothing-here.map").string()};
    session->LoadMap();
    EXPECT_EQ(port.messages.back(), "The map file could not be read: " + (dir / "nothing-here.map").string());
}

TEST_F(OpenCommands, ListingVoicesWhilePlayingLeavesThePositionAlone) {
    openMidi(write("song.mid", twoStepsMidi()));
    port.selected[Control::List2] = port.selected[Control::List3] = 0;
    session->playback().Start();
    // One press advances playback before the listing, so the next press must still find D4.
    fake->deliver("Keys", {NoteOn(70, 100)});
    port.log.clear();
    session->ShowVoices();
    // Bars 1 and 2 both begin at step 1 (no time units without a map): the header names bar 2.
    EXPECT_EQ(port.log, "\r\n==============\r\nVoice: 1\r\n==============\r\n[[Bar 2=Cn4En4,Dn4,"
                        "\r\n==============\r\nVoice: 2\r\n==============\r\n[[Bar 2=Cn3,"
                        "\r\n==============\r\n");
    fake->clearSent();
    fake->deliver("Keys", {NoteOn(70, 100)});
    EXPECT_EQ(fake->sent("Synth"), Messages{NoteOn(62, 100)});  // the right hand plays on
}

TEST_F(OpenCommands, TheMainRoadFromAMidiFileToTheKeyboardAndBack) {
    const std::string mid = write("road.mid", twoStepsMidi());
    openMidi(mid);
    port.selected[Control::List2] = port.selected[Control::List3] = 0;
    session->playState().with([](PlayState& s) { s.VoiceMapText[1] = ",2-50"; });
    session->playback().Start();
    fake->clearSent();
    std::thread keys = fake->deliverFromThread("Keys", {NoteOn(70, 100), NoteOn(72, 80), NoteOff(70), NoteOff(72)});
    keys.join();
    // In one-hand mode each press plays the next step at the key's velocity. Key 70 at 100 gives
    // C4, E4 and the voice-2 note at 50, halved by bar 1's ",2-50", and key 72 gives D4 at 80. The
    // voice-2 note's off comes last.
    EXPECT_EQ(fake->sent("Synth"), (Messages{NoteOn(60, 100), NoteOn(64, 100), NoteOn(48, 50), NoteOn(62, 80),
                                             NoteOff(60), NoteOff(64), NoteOff(62), NoteOff(48)}));
    session->SaveMap();
    session->playback().Stop();
    session->playState().with([](PlayState& s) { s.VoiceMapText[1].clear(); });
    openMidi(mid);
    // SaveMap stored bar 1's text in song.map, so reopening the piece restores it.
    EXPECT_EQ(session->playState().with([](PlayState& s) { return s.VoiceMapText[1]; }), ",2-50");
}

TEST_F(OpenCommands, EveryMidiFileOfTheCorpusOpensFromTheMenuAndPlays) {
    // BRV_CORPUS_DIR is a macro naming the corpus root; without a midi folder there the test is
    // skipped.
    const fs::path corpus = fs::path(BRV_CORPUS_DIR) / "midi";
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no MIDI corpus at " << corpus << ": nothing to check";
    port.selected[Control::List2] = port.selected[Control::List3] = 0;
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
        EXPECT_EQ(port.label(Label::Label4), "Midi File: " + name);
        EXPECT_GT(steps(), 0) << name;
        session->playback().Start();
        fake->clearSent();
        fake->deliver("Keys", {NoteOn(70, 100), NoteOff(70)});
        const Messages sent = fake->sent("Synth");
        EXPECT_FALSE(sent.empty()) << name;
        // A press and release must send only note-on and note-off statuses, whatever the piece
        // holds.
        for (ShortMessage m : sent) EXPECT_TRUE(StatusOf(m) == 0x90 || StatusOf(m) == 0x80) << name;
        session->playback().Stop();
    }
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace brv
