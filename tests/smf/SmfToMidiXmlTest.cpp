/*
 * Checks the converter that turns Standard MIDI File bytes into MidiXML text. It covers the exact
 * text written, how formats, unknown chunks and SMPTE divisions are read, the reason and byte
 * offset given for each broken file, and the notices for what is passed over. It also covers
 * event-text escaping and the file-to-file wrapper. Test files are built with header, track, be32
 * and bytes, and some tests feed the result to readMidiXml to show the reader accepts it.
 */
#include "smf/SmfToMidiXml.h"
#include "score/FileLines.h"
#include "score/MidiXmlReader.h"
#include "support/RecordingPort.h"
#include "support/SmfBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace brv {
namespace {

using namespace smf;

// Running status and a velocity-0 note-on are written as read: the E4 line is a NoteOn with Data
// "40 50", and the C4 release stays a NoteOn "3C 00" instead of becoming a NoteOff. Meta and sysex
// events carry no Channel, and only the track name gets element text. The text is compared whole,
// so any change of attribute order, spacing or line ends fails here.
TEST(ConvertSmfToMidiXml, WritesEveryEventOnALineTheReaderUnderstands) {
    const std::string file = header(1, 2, 480) + track(R"(00 FF 03 05 "Piano"        ; track name
                                      00 FF 58 04 03 02 18 08    ; 3/4
                                      00 FF 2F 00)") +
                             track(R"(00 C0 05                   ; program change
                                      00 90 3C 64                ; note-on C4
                                      00 40 50                   ; running status: E4
                                      83 60 3C 00                ; 480 ticks later, C4 off by velocity 0
                                      00 80 40 40                ; E4 off
                                      00 B0 40 7F                ; sustain pedal
                                      00 E0 00 40                ; pitch bend
                                      00 F0 03 7E 7F F7          ; sysex
                                      00 FF 2F 00)");
    const SmfConversion c = convertSmfToMidiXml(file);
    ASSERT_TRUE(c.ok()) << c.error;
    EXPECT_EQ(c.text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<MidiFile Format=\"1\" TrackCount=\"2\" Ticks=\"480\">\n"
                      "<TrackChunk>\n"
                      "<Event DeltaTimeTicks=\"0\" Kind=\"TrackName\" Data=\"03 05 50 69 61 6E 6F\">Piano</Event>\n"
                      "<Event DeltaTimeTicks=\"0\" Kind=\"TimeSignature\" Data=\"58 04 03 02 18 08\"/>\n"
                      "<Event DeltaTimeTicks=\"0\" Kind=\"EndOfTrack\" Data=\"2F 00\"/>\n"
                      "</TrackChunk>\n"
                      "<TrackChunk>\n"
                      "<Event DeltaTimeTicks=\"0\" Kind=\"ProgramChange\" Channel=\"0\" Data=\"05\"/>\n"
                      "<Event DeltaTimeTicks=\"0\" Kind=\"NoteOn\" Channel=\"0\" Data=\"3C 64\"/>\n"
                      "<Event DeltaTimeTicks=\"0\" Kind=\"NoteOn\" Channel=\"0\" Data=\"40 50\"/>\n"
                      "<Event DeltaTimeTicks=\"480\" Kind=\"NoteOn\" Channel=\"0\" Data=\"3C 00\"/>\n"
                      "<Event DeltaTimeTicks=\"0\" Kind=\"NoteOff\" Channel=\"0\" Data=\"40 40\"/>\n"
                      "<Event DeltaTimeTicks=\"0\" Kind=\"ControlChange\" Channel=\"0\" Data=\"40 7F\"/>\n"
                      "<Event DeltaTimeTicks=\"0\" Kind=\"PitchBend\" Channel=\"0\" Data=\"00 40\"/>\n"
                      "<Event DeltaTimeTicks=\"0\" Kind=\"SysEx\" Data=\"03 7E 7F F7\"/>\n"
                      "<Event DeltaTimeTicks=\"0\" Kind=\"EndOfTrack\" Data=\"2F 00\"/>\n"
                      "</TrackChunk>\n"
                      "</MidiFile>\n");

    // And the reader takes from it what the file says.
    RecordingPort port;
    // The converted text goes straight into the line reader, and its log is compared whole, CRLF
    // line ends included.
    PieceSettings settings;
    TextLineSource lines(c.text);
    const Piece piece = readMidiXml({"a.midxml", "a.mid", true}, settings, port, lines);
    EXPECT_EQ(piece.press(0, 1), "Cn4En4-11-11");
    EXPECT_EQ(piece.release(0, 1), "Cn4En4");
    EXPECT_EQ(piece.Title, "Piano");
    EXPECT_EQ(port.log, "Piano\r\n Time signature:  3 / 4\r\nBar: 1 Duration of the bar = 3\r\n"
                        "Number of tracks/voices: 1\r\nMeasures: 1\r\n");
}

// An unknown 3-byte chunk "XFIH" between header and track must be skipped by its declared length.
// The note-on after FF 2F must not appear, so reading a track stops at end-of-track even with
// bytes left in it.
TEST(ConvertSmfToMidiXml, ReadsEveryFormatSkipsUnknownChunksAndStopsAtTheEndOfATrack) {
    for (int format : {0, 1, 2}) {
        const std::string file = header(format, 1, 96) + "XFIH" + be32(3) + "abc" +
                                 track("00 90 3C 64 60 3C 00 00 FF 2F 00 00 90 3E 64");  // bytes after the end
        const SmfConversion c = convertSmfToMidiXml(file);
        ASSERT_TRUE(c.ok()) << c.error;
        EXPECT_NE(c.text.find("Format=\"" + std::to_string(format) + "\""), std::string::npos);
        EXPECT_EQ(c.text.find("abc"), std::string::npos);
        EXPECT_EQ(c.text.find("3E 64"), std::string::npos);
    }
}

// A time division with its top bit set is SMPTE: the high byte is the negative frame rate and the
// low byte the ticks per frame. Ticks per crotchet = frames × ticks per frame ÷ 2, so 25 × 40 =
// 1000 a second gives 500.
TEST(ConvertSmfToMidiXml, ConvertsSmpteTimeAtHalfASecondPerCrotchet) {
    // 25 frames a second (0xE7 = -25), 40 ticks a frame: 1000 ticks a second.
    const SmfConversion c = convertSmfToMidiXml(header(0, 1, 0xE728) + track("00 FF 2F 00"));
    ASSERT_TRUE(c.ok()) << c.error;
    EXPECT_NE(c.text.find("Ticks=\"500\" SmpteFramesPerSecond=\"25\" SmpteTicksPerFrame=\"40\""), std::string::npos);
    // 29.97 drop-frame counts 30 frames; an odd product keeps its half tick.
    EXPECT_NE(convertSmfToMidiXml(header(0, 1, 0xE301) + track("")).text.find("Ticks=\"15\""), std::string::npos);
    // 0xE7 with one tick a frame gives 25 × 1 ÷ 2 = 12.5, kept with its fraction; 0xE3 counts 30,
    // giving 15. track("") shows an empty track converts without an end-of-track event.
    EXPECT_NE(convertSmfToMidiXml(header(0, 1, 0xE701) + track("")).text.find("Ticks=\"12.5\""), std::string::npos);
}

TEST(ConvertSmfToMidiXml, RefusesBrokenFilesWithTheReasonAndThePlace) {
    struct Case {
        std::string bytes;
        const char* error;
    };
    // Offsets count from the file's first byte: "MThd" and its 4-byte length put the format at
    // byte 8 and the division at 12, and the 14-byte header plus "MTrk" and its length put the
    // first event at 22. So "00 3C 64" fails at 23, where 3C follows a delta with no status yet,
    // and "00 90 3C 64 00" fails at 26, a delta with no event after it.
    const Case cases[] = {
        {"", "the file is empty"},
        {"RIFF....", "not a Standard MIDI File: no \"MThd\" header at byte 0"},
        {"MThd", "truncated header chunk at byte 4"},
        {"MThd" + be32(6) + bytes("00 01 00"), "truncated header chunk at byte 8"},
        {"MThd" + be32(4) + bytes("00 01 00 01"), "header chunk shorter than 6 bytes at byte 4"},
        {header(3, 1, 96), "unknown MIDI file format 3 at byte 8"},
        {header(1, 1, 0), "time division of 0 ticks per crotchet at byte 12"},
        {header(1, 1, 0xE000 | 7), "bad SMPTE time division at byte 12"},
        {header(1, 1, 96) + track("FF FF FF FF 7F 90 3C 64"),
         "bad variable-length number (more than 4 bytes) at byte 22"},
        {header(1, 1, 96) + track("00 3C 64"), "running status with no previous status at byte 23"},
        {header(1, 1, 96) + track("00 90 3C"), "truncated event at byte 22"},
        {header(1, 1, 96) + track("00 90 3C 64 00"), "truncated event at byte 26"},
        {header(1, 1, 96) + track("00 FF 03 09 \"abc\""), "truncated event at byte 22"},
        {header(1, 1, 96) + track("00 F0 05 7E"), "truncated event at byte 22"},
        {header(1, 1, 96) + track("00 90 90 64"), "status byte where a data byte belongs at byte 24"},
    };
    // No partial text comes with an error.
    for (const Case& c : cases) {
        const SmfConversion result = convertSmfToMidiXml(c.bytes);
        EXPECT_EQ(result.error, c.error);
        EXPECT_TRUE(result.text.empty());
    }
}

// What files in the wild carry and tolerant readers pass over: the notes are read all the same, and
// each kind of thing passed over is said once.
TEST(ConvertSmfToMidiXml, PassesOverWhatOtherPlayersPassOverAndSaysSo) {
    const std::string notes = "00 90 3C 64 60 80 3C 00";  // C4 for 96 ticks
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> notices;
    };
    // Notices are grouped by status and listed in ascending status order, not the order met: the
    // second case meets F8, F8, F2, FE, F1 and expects F1, F2, F8 (counted as 2, in the plural),
    // then FE. The clock case shows a real-time byte does not end running status. A track whose
    // length overruns the file is read to the end, and its 3-byte half note-on is dropped.
    const Case cases[] = {
        {"a clean file", header(1, 1, 96) + track(notes), {}},
        {"real-time and system-common messages in a track",
         header(1, 1, 96) + track("00 F8 00 90 3C 64 00 F8 00 F2 01 02 00 FE 00 F1 05 60 80 3C 00"),
         {"1 event with status 0xF1 inside a track was skipped: such messages travel on a MIDI cable and have no "
          "place in a file.",
          "1 event with status 0xF2 inside a track was skipped: such messages travel on a MIDI cable and have no "
          "place in a file.",
          "2 events with status 0xF8 inside a track were skipped: such messages travel on a MIDI cable and have no "
          "place in a file.",
          "1 event with status 0xFE inside a track was skipped: such messages travel on a MIDI cable and have no "
          "place in a file."}},
        {"running status across a clock",
         header(1, 1, 96) + track("00 90 3C 64 00 F8 60 3C 00"),
         {"1 event with status 0xF8 inside a track was skipped: such messages travel on a MIDI cable and have no "
          "place in a file."}},
        {"stray bytes after the last chunk",
         header(1, 1, 96) + track(notes) + bytes("00 00 0A"),
         {"3 bytes after the last chunk are no chunk; they were ignored."}},
        {"padding that looks like no chunk",
         header(1, 1, 96) + track(notes) + std::string(16, '\0'),
         {"16 bytes after the last chunk are no chunk; they were ignored."}},
        {"a last track cut short",
         header(1, 1, 96) + "MTrk" + be32(100) + bytes(notes + " 00 90 3E"),
         {"The last track is cut short: it declares 100 bytes but only 11 follow; it was read up to where it ends."}},
    };
    // Every case must still convert, keep the C4 note and its release, hold no trace of a half
    // event, and close the track and the file.
    for (const Case& c : cases) {
        const SmfConversion result = convertSmfToMidiXml(c.bytes);
        ASSERT_TRUE(result.ok()) << c.what << ": " << result.error;
        EXPECT_EQ(result.notices, c.notices) << c.what;
        EXPECT_NE(result.text.find("Kind=\"NoteOn\" Channel=\"0\" Data=\"3C 64\""), std::string::npos) << c.what;
        EXPECT_NE(result.text.find("Data=\"3C 00\""), std::string::npos) << c.what;
        EXPECT_EQ(result.text.find("3E"), std::string::npos) << c.what;  // no half event
        EXPECT_NE(result.text.find("</TrackChunk>\n</MidiFile>\n"), std::string::npos) << c.what;
    }
}

// The five XML specials become entities, the lone byte 0xE9 is taken as Latin-1 and re-encoded as
// C3 A9 while valid UTF-8 stays, and each CR, LF or tab becomes one space, so "\r\n" gives two.
// Words matching kinds or attribute names get their first letter as a numeric reference.
TEST(EscapeEventText, KeepsNamesReadableWithoutPosingAsMarkers) {
    const std::pair<std::string, std::string> cases[] = {
        {"Rock & Roll <live>", "Rock &amp; Roll &lt;live&gt;"},
        {"\"quoted\" 'single'", "&quot;quoted&quot; &apos;single&apos;"},
        {"Caf\xE9", "Caf\xC3\xA9"},      // Latin-1
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},  // UTF-8 kept
        {"line\r\nbreak\ttab", "line  break tab"},
        {"NoteOn NoteOff Data Ticks", "&#78;oteOn &#78;oteOff &#68;ata &#84;icks"},
        {"TrackName TimeSignature", "&#84;rackName &#84;imeSignature"},
    };
    for (const auto& [raw, escaped] : cases) EXPECT_EQ(escapeEventText(raw), escaped) << raw;
}

// The name's 0x1A = 26 bytes spell a fake NoteOn with quotes and an ampersand. After escaping, the
// reader finds only the real note 3E, counting one step, and the title comes back unescaped.
TEST(ConvertSmfToMidiXml, ATrackNameCannotBecomeANote) {
    const SmfConversion c = convertSmfToMidiXml(
        header(1, 1, 480) + track("00 FF 03 1A \"NoteOn Data=\" 22 \"3C 64\" 22 \" & more\" 00 90 3E 64 60 3E 00"));
    ASSERT_TRUE(c.ok()) << c.error;
    RecordingPort port;
    PieceSettings settings;
    TextLineSource lines(c.text);
    const Piece piece = readMidiXml({"a.midxml", "a.mid", true}, settings, port, lines);
    EXPECT_EQ(piece.RightStepCount, 1);
    EXPECT_EQ(piece.press(0, 1), "Dn4-11");
    EXPECT_EQ(piece.Title, "NoteOn Data=\"3C 64\" & more");
}

// Each test gets a fresh folder named after it, emptied in SetUp and removed in TearDown, so
// fileCount sees only what the test wrote.
class ConvertSmfFileTest : public ::testing::Test {
protected:
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        (std::string("brv-convert-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void write(const std::string& name, const std::string& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
    }
    std::size_t fileCount() const {
        return std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator());
    }
};

// Only the successful conversion leaves an output, byte for byte equal to convertSmfToMidiXml's
// text. The bad file, a missing input and an output in a missing folder each return a non-empty
// error.
TEST_F(ConvertSmfFileTest, WritesTheWholeOutputOrNothing) {
    write("good.mid", header(0, 1, 480) + track("00 90 3C 64 60 3C 00"));
    write("bad.mid", header(0, 1, 480) + track("00 3C 64"));
    const std::string out = (dir / "good.midxml").string();
    EXPECT_EQ(convertSmfFile((dir / "good.mid").string(), out), "");
    EXPECT_EQ(readWholeFile(out), convertSmfToMidiXml(*readWholeFile((dir / "good.mid").string())).text);

    const std::string error = convertSmfFile((dir / "bad.mid").string(), (dir / "bad.midxml").string());
    EXPECT_NE(error.find("running status with no previous status"), std::string::npos) << error;
    EXPECT_NE(convertSmfFile((dir / "missing.mid").string(), (dir / "missing.midxml").string()).find("cannot read"),
              std::string::npos);
    EXPECT_EQ(convertSmfFile((dir / "good.mid").string(), (dir / "no-such-folder" / "x.midxml").string()).empty(),
              false);
    EXPECT_EQ(fileCount(), 3u);  // good.mid, bad.mid, good.midxml: no temporary file left behind
}

}  // namespace
}  // namespace brv
