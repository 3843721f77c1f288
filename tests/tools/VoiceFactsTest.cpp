// The piece's voices as the hand chooser shows them: names, counts, ranges, and the hands suggested,
// from small pieces written in the test and from the corpus.

#include "app/PieceReading.h"
#include "score/FileLines.h"
#include "score/MidiXmlReader.h"
#include "score/NoteCodes.h"
#include "score/VoiceFacts.h"
#include "score/VoiceNames.h"
#include "support/MidiXmlFixture.h"
#include "support/RecordingPort.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace brv {
namespace {

using namespace fixture;

// Reads MidiXML from text through a TextLineSource with a RecordingPort, so the tests need no file
// on disk.
Piece readMidiXml(const std::string& text) {
    RecordingPort port;
    PieceSettings settings;
    TextLineSource lines(text);
    return readMidiXml({"p.midxml", "p.mid", true}, settings, port, lines);
}

// A track named `name` playing `pitches`, a crotchet each.
std::string track(const std::string& name, std::initializer_list<int> pitches) {
    // An empty name writes no name event, leaving the track for the reader to name.
    std::string events = name.empty() ? std::string() : fixture::name(0, name);
    // Each note lasts 480 ticks, one crotchet at the Ticks="480" the tests declare.
    for (int p : pitches) events += note(0, p, 480);
    return "<TrackChunk>\n" + events + "</TrackChunk>\n";
}

// Gives "number name: count low-high mid median", or "-" in place of the range when the voice has
// no notes, so noteName is never called on a voice with no notes.
std::string summary(const VoiceFact& f) {
    return std::to_string(f.number) + " " + f.name + ": " + std::to_string(f.notes) + " " +
           (f.notes ? noteName(f.lowest) + "-" + noteName(f.highest) + " mid " + noteName(f.median) : "-");
}

TEST(VoiceFacts, MidiTracksGiveNamesRangesAndTheHandsTheirNamesSay) {
    // split is the expected splitNote, and exact is whether the suggestion fits the voices without
    // compromise.
    struct Case {
        const char* what;
        std::vector<std::string> tracks;
        std::vector<std::string> facts;
        std::string right, left;
        int split;
        bool exact;
    } cases[] = {
        {"names say the hands, in any case and spelling",
         {track("Piano LH", {48, 43, 55}), track("Piano R.H.", {72, 76, 79, 60})},
         {"1 Piano LH: 3 Gn2-Gn3 mid Cn3", "2 Piano R.H.: 4 Cn4-Gn5 mid Cn5"},
         "2",
         "1",
         57,
         true},
        {"no names: the middle note above middle C goes right",
         {track("", {72, 74}), track("", {60, 62, 64}), track("", {40, 47})},
         // (a track without a name is named by its instrument and channel)
         {"1 Acoustic Grand Piano, channel 1: 2 Cn5-Dn5 mid Cn5",
          "2 Acoustic Grand Piano, channel 1: 3 Cn4-En4 mid Dn4",
          "3 Acoustic Grand Piano, channel 1: 2 En2-Bn2 mid En2"},
         "1-2",
         "3",
         53,
         true},
        {"the best is no two ranges: the nearest that is",
         {track("Melody", {72}), track("Bass", {36}), track("Descant", {84}), track("Tenor", {50})},
         {"1 Melody: 1 Cn5-Cn5 mid Cn5", "2 Bass: 1 Cn2-Cn2 mid Cn2", "3 Descant: 1 Cn6-Cn6 mid Cn6",
          "4 Tenor: 1 Dn3-Dn3 mid Dn3"},
         "1",
         "2-4",
         61,  // the descant crosses above the melody: halfway between the hands' middle notes
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        for (const std::string& t : c.tracks) text += t;
        const Piece piece =
            readMidiXml("<?xml version=\"1.0\"?>\n<MidiFile Format=\"1\" Ticks=\"480\">\n" + text + "</MidiFile>\n");
        const auto facts = voiceFacts(piece);
        std::vector<std::string> got;
        for (const VoiceFact& f : facts) got.push_back(summary(f));
        EXPECT_EQ(got, c.facts);
        const HandSuggestion s = suggestHands(facts);
        EXPECT_EQ(s.choice.rightAnswer(), c.right);
        EXPECT_EQ(s.choice.leftAnswer(), c.left);
        EXPECT_EQ(s.choice.splitNote, c.split);
        EXPECT_EQ(s.exact, c.exact);
    }
}

TEST(VoiceFacts, CorpusScoresSuggestByStaffAndByPart) {
    const std::filesystem::path corpus = BRV_CORPUS_DIR;
    // Skipped rather than failed when the corpus is absent.
    if (!std::filesystem::exists(corpus / "musicxml")) GTEST_SKIP() << "no corpus at " << corpus << ": nothing to read";
    struct Case {
        const char* file;
        std::vector<std::string> named;  // the voices with notes
        std::string right, left, how;
    } cases[] = {
        {"musicxml/bach-prelude-c-major-bwv846.xml",
         {"1 Klavier, upper staff, voice 1: 415 Dn3-An5 mid En4", "5 Klavier, lower staff, voice 5: 68 Cn2-En4 mid Fn3",
          "6 Klavier, lower staff, voice 6: 66 Cn2-Cn4 mid Dn3"},
         "1",
         "5-6",
         "The upper staff to the right hand, the lower staff to the left."},
        {"musicxml/schumann-dichterliebe-01-song-piano.xml",
         {"1 Voice, voice 1: 62 F#4-Gn5 mid C#5", "2 Piano, upper staff, voice 1: 90 F#4-Ab5 mid C#5",
          "3 Piano, upper staff, voice 2: 25 C#4-Ab4 mid F#4",
          "4 Piano, lower staff, voice 3 + Piano, upper staff, voice 3: 121 C#3-En5 mid Bn3",
          "5 Piano, lower staff, voice 4: 51 En2-Bn3 mid Dn3", "6 Piano, lower staff, voice 5: 10 An3-C#4 mid Bn3"},
         "1",
         "2-6",
         "The top part (Voice) alone to the right hand (the melody), the rest to the left."},
        {"midi/bach-prelude-c-major-bwv846.mid",
         {"1 Acoustic Grand Piano, channel 1: 415 Dn3-An5 mid En4",
          "2 Acoustic Grand Piano, channel 1: 134 Cn2-En4 mid Fn3"},
         "1",
         "2",
         "The voices whose middle note is above middle C to the right hand, the others to the left."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ReadingOptions options;
        options.file = (corpus / c.file).string();
        PieceReading reading;
        ASSERT_EQ(readPieceFile(options, reading), "");
        const auto facts = voiceFacts(reading.piece);
        std::vector<std::string> named;
        // Only voices with notes are compared, so empty voices in a score do not enter the
        // expected lists.
        for (const VoiceFact& f : facts)
            if (f.notes > 0) named.push_back(summary(f));
        EXPECT_EQ(named, c.named);
        const HandSuggestion s = suggestHands(facts);
        EXPECT_EQ(s.choice.rightAnswer(), c.right);
        EXPECT_EQ(s.choice.leftAnswer(), c.left);
        EXPECT_EQ(s.how, c.how);
        // Every corpus case must give an exact suggestion, on top of the reason text in how.
        EXPECT_TRUE(s.exact);
    }
}

// Names a player can tell voices by: a part named only "1." or "Midi_1" (or hidden, or not at all)
// goes by its instrument, its abbreviation or "Piano"; an unnamed MIDI track by its instrument and
// channel; notes as players write them.
TEST(VoiceFacts, VoicesAreNamedAsPlayersKnowThem) {
    struct Case {
        const char* partList;
        std::string name;
    } cases[] = {
        {"<part-name>1.</part-name><part-abbreviation>Pno.</part-abbreviation>\n<score-instrument id=\"I1\">\n"
         "<instrument-name>Harpsichord</instrument-name>\n</score-instrument>",
         "Harpsichord, voice 1"},
        {"<part-name print-object=\"no\">Violin</part-name>\n<part-abbreviation>Vl.</part-abbreviation>",
         "Vl., voice 1"},
        {"<part-name>Midi_1</part-name>", "Piano, voice 1"},
        {"<part-name/>", "Piano, voice 1"},
        {"<part-name>Flauto 1</part-name>\n<part-abbreviation>Fl.</part-abbreviation>", "Flauto 1, voice 1"},
    };
    const auto dir = std::filesystem::temp_directory_path() / "brv-voice-names";
    std::filesystem::create_directories(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.partList);
        // A one-note score whose part-list entry is the case's text, so only the naming rules can
        // change the voice's name.
        const std::string text =
            std::string("<?xml version=\"1.0\"?>\n<score-partwise version=\"3.1\">\n<part-list>\n") +
            "<score-part id=\"P1\">\n" + c.partList + "\n</score-part>\n</part-list>\n" +
            "<part id=\"P1\">\n<measure number=\"1\">\n<attributes><divisions>1</divisions></attributes>\n"
            "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration>"
            "<voice>1</voice></note>\n</measure>\n</part>\n</score-partwise>\n";
        const auto path = dir / "names.xml";
        // Each case overwrites the same file. The directory is removed once, after the loop.
        std::ofstream(path) << text;
        ReadingOptions options;
        options.file = path.string();
        PieceReading reading;
        ASSERT_EQ(readPieceFile(options, reading), "");
        const auto facts = voiceFacts(reading.piece);
        ASSERT_EQ(facts.size(), 1u);
        EXPECT_EQ(facts[0].name, c.name);
    }
    std::filesystem::remove_all(dir);

    // Unnamed MIDI tracks: the instrument a program change chooses, the channel counted from 1.
    const Piece piece = readMidiXml(
        "<?xml version=\"1.0\"?>\n<MidiFile Format=\"1\" Ticks=\"480\">\n<TrackChunk>\n"
        "<Event DeltaTimeTicks=\"0\" Kind=\"ProgramChange\" Channel=\"1\" Data=\"28\"/>\n" +
        note(0, 72, 480) +
        "</TrackChunk>\n<TrackChunk>\n<Event DeltaTimeTicks=\"0\" Kind=\"NoteOn\" Channel=\"9\" Data=\"24 40\"/>\n"
        "<Event DeltaTimeTicks=\"480\" Kind=\"NoteOn\" Channel=\"9\" Data=\"24 00\"/>\n</TrackChunk>\n</MidiFile>\n");
    const auto facts = voiceFacts(piece);
    ASSERT_EQ(facts.size(), 2u);
    // Channels show counted from 1, so Channel="1" reads as channel 2 and Channel="9" as channel
    // 10.
    EXPECT_EQ(facts[0].name, "Violin, channel 2");
    EXPECT_EQ(facts[1].name, "Drums, channel 10");
    // A name built from instrument and channel does not count as the track's own name.
    EXPECT_FALSE(facts[0].named);

    // Numbers, "Midi_1", part ids, "Track 3" and the empty string do not name a part. Real names
    // do, including one holding non-ASCII bytes.
    for (const auto& [name, names] : std::vector<std::pair<std::string, bool>>{{"1.", false},
                                                                               {"Midi_1", false},
                                                                               {"P1", false},
                                                                               {"Track 3", false},
                                                                               {"", false},
                                                                               {"Piano", true},
                                                                               {"Sopran 1", true},
                                                                               {"Violon\xc2\xa0II", true}})
        EXPECT_EQ(namesAPart(name), names) << name;
    // Sharps are written "#", flats "b", and 60 is C4. Notes outside 0..127 give an empty string.
    for (const auto& [note, written] : std::vector<std::pair<int, std::string>>{
             {60, "C4"}, {66, "F#4"}, {58, "Bb3"}, {21, "A0"}, {0, "C-1"}, {127, "G9"}, {128, ""}, {-1, ""}})
        EXPECT_EQ(playerNoteName(note), written) << note;
}

}  // namespace
}  // namespace brv
