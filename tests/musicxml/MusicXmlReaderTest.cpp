#include "musicxml/MusicXmlReader.h"
#include "score/HandSteps.h"
#include "support/RecordingPort.h"
#include "support/MusicXmlFixture.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

using namespace musicxml_fixture;
using Texts = std::vector<std::string>;

struct Reading {
    MusicXmlReading read;
    RecordingPort port;
    PieceSettings settings;
};

Reading read(const std::string& text, PieceSettings settings = {}, bool oneHand = true) {
    Reading r;
    r.settings = std::move(settings);
    MusicXmlCarry carry;
    TextLineSource lines(text);
    r.read = readMusicXml({"/s/x.xml", "x.xml", oneHand}, r.settings, carry, r.port, lines);
    return r;
}
Texts presses(const Piece& p, int hand = 0) {
    Texts t;
    for (int s = 1; s <= p.stepCount(hand); ++s) t.emplace_back(p.press(hand, s));
    return t;
}
Texts releases(const Piece& p, int hand = 0) {
    Texts t;
    for (int s = 1; s <= p.stepCount(hand); ++s) t.emplace_back(p.release(hand, s));
    return t;
}
std::string crotchets(std::initializer_list<char> steps, int voice = 1, int duration = 480) {
    std::string text;
    for (char s : steps) text += note({.step = s, .duration = duration, .voice = voice});
    return text;
}

TEST(ReadMusicXml, FourCrotchetsMakeFourStepsAndTheReport) {
    const auto r = read(score(part("P1", measure("1", attributes(480) + crotchets({'C', 'D', 'E', 'F'}))),
                              "<movement-title>Scale</movement-title>\n<identification>\n"
                              "<creator type=\"composer\">Anon</creator>\n</identification>\n"));
    const Piece& p = r.read.piece;
    EXPECT_EQ(presses(p), (Texts{"Cn4-11", "Dn4-11", "En4-11", "Fn4-11"}));
    EXPECT_EQ(releases(p), (Texts{"Cn4", "Dn4", "En4", "Fn4"}));
    EXPECT_EQ(p.barStart(0, kPressKind, 0), 1);
    EXPECT_EQ(p.barStart(0, kPressKind, 1), 1);
    EXPECT_EQ(p.LastBar, 1);
    EXPECT_EQ(p.VoiceCount, 1);
    EXPECT_EQ(p.Title, "Scale");
    EXPECT_EQ(r.read.Composer, "Anon");
    EXPECT_EQ(r.port.log, "Title: Scale\r\nComposer: Anon\r\nNo. of voices: 1\r\nMeasures: 1\r\n");
    EXPECT_EQ(r.port.label(Label::PieceHeading), "MusicXML File: x.xml");
    EXPECT_EQ(p.LeftStepCount, 0);
}

TEST(ReadMusicXml, ChordsAndVoicesShareTheirStartInPitchOrder) {
    // A chord written E4 then C4; then a whole C4 in voice 1 against four crotchets E F G A of voice 2.
    const auto chord = read(score(part(
        "P1", measure("1", attributes(480) + note({.step = 'E'}) + note({.step = 'C', .chord = true}) + rest(1440)))));
    EXPECT_EQ(presses(chord.read.piece), Texts{"Cn4En4-11-11"});

    const auto voices = read(score(part("P1", measure("1", attributes(480) + note({.duration = 1920}) + backup(1920) +
                                                               crotchets({'E', 'F', 'G', 'A'}, 2)))));
    EXPECT_EQ(presses(voices.read.piece), (Texts{"Cn4En4-11-12", "Fn4-12", "Gn4-12", "An4-12"}));
    EXPECT_EQ(releases(voices.read.piece), (Texts{"En4", "Fn4", "Gn4", "Cn4An4"}));

    // The same pitch in voices 2 and 1 at once: voice 1, written after, wins.
    const auto same = read(score(part(
        "P1", measure("1", attributes(1) + note({.duration = 4, .voice = 2}) + backup(4) + note({.duration = 4})))));
    EXPECT_EQ(presses(same.read.piece), Texts{"Cn4-11"});
}

TEST(ReadMusicXml, TiedNotesSoundOnAsOne) {
    // Half C4 tied to a crotchet C4, then D4.
    const auto inBar =
        read(score(part("P1", measure("1", attributes(480) + note({.duration = 960, .extra = tieStart()}) +
                                               note({.extra = tieStop()}) + note({.step = 'D'})))));
    EXPECT_EQ(presses(inBar.read.piece), (Texts{"Cn4-11", "Dn4-11"}));
    EXPECT_EQ(releases(inBar.read.piece), (Texts{"Cn4", "Dn4"}));

    // A whole C4 tied over the barline, then a whole D4.
    const auto across =
        read(score(part("P1", measure("1", attributes(480) + note({.duration = 1920, .extra = tieStart()})) +
                                  measure("2", note({.duration = 1920, .extra = tieStop()})) +
                                  measure("3", note({.step = 'D', .duration = 1920})))));
    const Piece& p = across.read.piece;
    EXPECT_EQ(presses(p), (Texts{"Cn4-11", "Dn4-11"}));
    EXPECT_EQ(p.barStart(0, kPressKind, 2), 2);
    EXPECT_EQ(p.barStart(0, kPressKind, 3), 2);
    EXPECT_NE(p.release(0, 1).find("Cn4"), std::string::npos);
}

// A note's end is filed with the step sounding when it comes, as the MIDI road files a note-off:
// a long note under moving voices, and one tied over the barline, sound until their own end.
TEST(ReadMusicXml, EachNoteEndsWithTheStepSoundingWhenItEnds) {
    auto crotchets = [](std::string steps) {
        std::string text;
        for (char step : steps) text += note({.step = step, .octave = 5, .voice = 2});
        return text;
    };
    const auto read1 = read(score(
        part("P1", measure("1", attributes(480) + note({.duration = 1920, .extra = tieStart()}) + backup(1920) +
                                    crotchets("EFGA")) +
                       measure("2", note({.duration = 1920, .extra = tieStop()}) + backup(1920) + crotchets("BCDE")))));
    const Piece& p = read1.read.piece;
    EXPECT_EQ(releases(p), (Texts{"En5", "Fn5", "Gn5", "An5", "Bn5", "Cn5", "Dn5", "Cn4En5"}));
    for (int bar = 0; bar <= 2; ++bar) EXPECT_EQ(p.barStart(0, kReleaseKind, bar), p.barStart(0, kPressKind, bar));
}

TEST(ReadMusicXml, APickupIsBarZero) {
    const std::string text =
        score(part("P1", "<measure implicit=\"yes\" number=\"0\">\n" + attributes(1, 4, 4) +
                             note({.step = 'G', .octave = 3, .duration = 1}) + "</measure>\n" +
                             measure("1", crotchets({'C'}, 1, 1) + note({.step = 'E', .duration = 3}))));
    const Piece& p = read(text).read.piece;
    EXPECT_EQ(presses(p), (Texts{"Gn3-11", "Cn4-11", "En4-11"}));
    EXPECT_EQ(p.barStart(0, kPressKind, 0), 1);
    EXPECT_EQ(p.barStart(0, kPressKind, 1), 2);
}

// A bar holding more than its signature is as long as its longest voice: nothing written is lost,
// the bar after it begins later, and the reader still says so in the log.
TEST(ReadMusicXml, OverfullMeasuresKeepTheirNotesAndGraceNotesAreNotStored) {
    const auto r =
        read(score(part("P1", measure("12", attributes(1) + crotchets({'C', 'D', 'E', 'F', 'G'}, 1, 1)) +
                                  measure("13", "<note>\n<grace/>\n<pitch>\n<step>B</step>\n<octave>5</octave>\n"
                                                "</pitch>\n<voice>7</voice>\n</note>\n" +
                                                    note({.duration = 4})))));
    const Piece& p = r.read.piece;
    EXPECT_EQ(presses(p), (Texts{"Cn4-11", "Dn4-11", "En4-11", "Fn4-11", "Gn4-11", "Cn4-11"}));
    EXPECT_EQ(p.release(0, 4), "Fn4");  // F ends on the signature's barline, where G begins
    EXPECT_EQ(p.release(0, 5), "Gn4");
    ASSERT_EQ(p.Time.bars.size(), 14u);
    EXPECT_EQ(p.Time.bars[12].length, 5.0);
    EXPECT_EQ(p.Time.bars[13].tick, p.Time.bars[12].tick + 5);
    EXPECT_EQ(p.Time.stepTick[0][6], p.Time.bars[13].tick);
    EXPECT_EQ(r.port.log.find("en el compàs 12 hi ha més notes\r\n") != std::string::npos, true);
    EXPECT_EQ(r.read.piece.VoiceCount, 1);  // the grace note's voice 7 does not count
}

TEST(ReadMusicXml, AnOverfullBarEndsTiesWithinItAndIsMeasuredByTheNotesItKeeps) {
    // A bar as long as its longest voice: a tie that goes on within it ends there, wherever its first
    // note ends; a note dropped for reaching past many bars makes it no longer.
    const auto tied = [](char step) {
        return note({.step = step, .duration = 1, .extra = tieStart()}) +
               note({.step = step, .duration = 1, .extra = tieStop()});
    };
    const std::string bar2 = measure("2", note({.step = 'B', .duration = 4}));
    struct Case {
        const char* what;
        std::string bar1;
        Texts presses, releases;
        double length;
    };
    const Case cases[] = {
        {"the tie begins past the signature",
         crotchets({'C', 'D', 'E', 'F'}, 1, 1) + tied('G') + crotchets({'A'}, 1, 1),
         {"Cn4-11", "Dn4-11", "En4-11", "Fn4-11", "Gn4-11", "An4-11", "Bn4-11"},
         {"Cn4", "Dn4", "En4", "Fn4", "Gn4", "An4", "Bn4"},
         7},
        {"the tie crosses the signature",
         crotchets({'C', 'D', 'E'}, 1, 1) + tied('F') + crotchets({'G'}, 1, 1),
         {"Cn4-11", "Dn4-11", "En4-11", "Fn4-11", "Gn4-11", "Bn4-11"},
         {"Cn4", "Dn4", "En4", "Fn4", "Gn4", "Bn4"},
         6},
        {"a note too long to keep",
         crotchets({'C', 'D', 'E', 'F', 'G'}, 1, 1) + backup(5) +
             note({.step = 'A', .octave = 3, .duration = 1000, .voice = 2}),
         {"Cn4-11", "Dn4-11", "En4-11", "Fn4-11", "Gn4-11", "Bn4-11"},
         {"Cn4", "Dn4", "En4", "Fn4", "Gn4", "Bn4"},
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = read(score(part("P1", measure("1", attributes(1) + c.bar1) + bar2)));
        const Piece& p = r.read.piece;
        EXPECT_EQ(presses(p), c.presses);
        EXPECT_EQ(releases(p), c.releases);
        ASSERT_GE(p.Time.bars.size(), 2u);
        EXPECT_EQ(p.Time.bars[1].length, c.length);
    }
}

std::string grace(char step, bool slash, const std::string& type = "eighth", bool chord = false) {
    return std::string("<note>\n") + (slash ? "<grace slash=\"yes\"/>\n" : "<grace/>\n") + (chord ? "<chord/>\n" : "") +
           "<pitch>\n<step>" + step + "</step>\n<octave>4</octave>\n</pitch>\n<voice>1</voice>\n<type>" + type +
           "</type>\n</note>\n";
}
std::string sign(const std::string& lines) {
    return "<notations>\n<ornaments>\n" + lines + "</ornaments>\n</notations>\n";
}

TEST(ReadMusicXml, OrnamentsArePlayedOutAsNotationProgramsPlayThem) {
    // At 96 ticks a crotchet (the score's 1 division made finer) and 120 crotchets a minute: a
    // demisemiquaver is 12 ticks, 30 ms 5.76. Each ornament note is a step, marked as going with the
    // note it ornaments: "<" with the next step (grace notes), ">" with the step before.
    struct Case {
        const char* what;
        std::string notes;  // one 4/4 bar, in divisions of a crotchet
        std::string steps;  // each step: its pitches, "@" its tick, and its mark
    };
    const std::string arpeggio = "<notations>\n<arpeggiate/>\n</notations>\n";
    const std::string down = "<notations>\n<arpeggiate direction=\"down\"/>\n</notations>\n";
    const Case cases[] = {
        {"a slashed grace note, a demisemiquaver before the beat",
         note({.duration = 1}) + grace('E', true) + note({.step = 'D', .duration = 3}), "Cn4@0 En4@84< Dn4@96"},
        {"a slashed grace note on the bar's first beat, where it has no room before it",
         grace('E', true) + note({.duration = 4}), "En4@0< Cn4@12"},
        {"an appoggiatura takes its written value from its note",
         note({.duration = 1}) + grace('E', false) + note({.step = 'D', .duration = 3}), "Cn4@0 En4@96< Dn4@144"},
        {"never more than half of it",
         grace('E', false, "half") + note({.duration = 1}) + note({.step = 'D', .duration = 3}),
         "En4@0< Cn4@48 Dn4@96"},
        {"three grace notes before a minim",
         grace('E', false, "16th") + grace('F', false, "16th") + grace('G', false, "16th") + note({.duration = 2}) +
             note({.step = 'D', .duration = 2}),
         "En4@0< Fn4@24< Gn4@48< Cn4@72 Dn4@192"},
        {"a grace chord before a chord",
         note({.duration = 1}) + grace('E', true) + grace('G', true, "eighth", true) +
             note({.step = 'D', .duration = 3}) + note({.step = 'F', .duration = 3, .chord = true}),
         "Cn4@0 En4Gn4@84< Dn4Fn4@96"},
        {"a chord spread upwards",
         note({.duration = 4, .extra = arpeggio}) +
             note({.step = 'E', .duration = 4, .extra = arpeggio, .chord = true}) +
             note({.step = 'G', .duration = 4, .extra = arpeggio, .chord = true}),
         "Cn4@0 En4@6> Gn4@12>"},
        {"a chord spread downwards",
         note({.duration = 4, .extra = down}) + note({.step = 'E', .duration = 4, .extra = down, .chord = true}) +
             note({.step = 'G', .duration = 4, .extra = down, .chord = true}),
         "Gn4@0 En4@6> Cn4@12>"},
        {"a trill, in demisemiquavers from its note",
         note({.duration = 1, .extra = sign("<trill-mark/>\n")}) + note({.step = 'E', .duration = 3}),
         "Cn4@0 Dn4@12> Cn4@24> Dn4@36> Cn4@48> Dn4@60> Cn4@72> Dn4@84> En4@96"},
        {"a trill over a tie, with its sharp written",
         note({.duration = 2,
               .extra =
                   tieStart() +
                   sign("<trill-mark/>\n<wavy-line type=\"start\"/>\n<accidental-mark>sharp</accidental-mark>\n")}) +
             note({.duration = 1, .extra = tieStop()}) + note({.step = 'E', .duration = 1}),
         "Cn4@0 D#4@12> Cn4@24> D#4@36> Cn4@48> D#4@60> Cn4@72> D#4@84> Cn4@96> D#4@108> Cn4@120> D#4@132> Cn4@144> "
         "D#4@156> Cn4@168> D#4@180> Cn4@192> D#4@204> Cn4@216> D#4@228> Cn4@240> D#4@252> Cn4@264> D#4@276> En4@288"},
        {"a mordent", note({.duration = 2, .extra = sign("<mordent/>\n")}) + note({.step = 'E', .duration = 2}),
         "Cn4@0 Bn3@12> Cn4@24> En4@192"},
        {"an inverted mordent, in the key of G",
         "<attributes>\n<key>\n<fifths>1</fifths>\n</key>\n</attributes>\n" +
             note({.step = 'E', .duration = 2, .extra = sign("<inverted-mordent/>\n")}) + note({.duration = 2}),
         "En4@0 F#4@12> En4@24> Cn4@192"},
        {"a turn", note({.duration = 2, .extra = sign("<turn/>\n")}) + note({.step = 'E', .duration = 2}),
         "Dn4@0 Cn4@48> Bn3@96> Cn4@144> En4@192"},
        {"an inverted turn",
         note({.duration = 2, .extra = sign("<inverted-turn/>\n")}) + note({.step = 'E', .duration = 2}),
         "Bn3@0 Cn4@48> Dn4@96> Cn4@144> En4@192"},
        {"a tremolo of two strokes, in semiquavers",
         note({.duration = 1,
               .extra =
                   "<notations>\n<ornaments>\n<tremolo type=\"single\">2</tremolo>\n</ornaments>\n</notations>\n"}) +
             note({.step = 'E', .duration = 3}),
         "Cn4@0 Cn4@24> Cn4@48> Cn4@72> En4@96"},
        {"a two-note tremolo of three strokes, its notes alternating through both",
         note(
             {.duration = 1,
              .extra = "<notations>\n<ornaments>\n<tremolo type=\"start\">3</tremolo>\n</ornaments>\n</notations>\n"}) +
             note({.step = 'E',
                   .duration = 1,
                   .extra =
                       "<notations>\n<ornaments>\n<tremolo type=\"stop\">3</tremolo>\n</ornaments>\n</notations>\n"}) +
             note({.step = 'G', .duration = 2}),
         "Cn4@0 En4@12> Cn4@24> En4@36> Cn4@48> En4@60> Cn4@72> En4@84> Cn4@96> En4@108> Cn4@120> En4@132> Cn4@144> "
         "En4@156> Cn4@168> En4@180> Gn4@192"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reading r;
        MusicXmlCarry carry;
        TextLineSource lines(score(part("P1", measure("1", attributes(1) + c.notes))));
        r.read = readMusicXml({"/s/x.xml", "x.xml", true, Ornaments::EachAPress}, r.settings, carry, r.port, lines);
        const Piece& p = r.read.piece;
        std::string steps;
        for (int s = 1; s <= p.RightStepCount; ++s) {
            const std::string_view press = p.press(kRightHand, s);
            steps += (s > 1 ? " " : "") + std::string(press.substr(0, press.size() / 2)) + "@" +
                     std::to_string(int(p.Time.stepTick[kRightHand][std::size_t(s)])) +
                     (p.ornamentStep(kRightHand, s) > 0   ? "<"
                      : p.ornamentStep(kRightHand, s) < 0 ? ">"
                                                          : "");
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(p.Time.ticksPerCrotchet, 96);
    }
    // Read as the score's plain notes, the same bar has no grace notes and no ornament steps.
    const auto plain =
        read(score(part("P1", measure("1", attributes(1) + note({.duration = 1}) + grace('E', true) +
                                               note({.step = 'D', .duration = 3, .extra = sign("<trill-mark/>\n")})))));
    EXPECT_EQ(presses(plain.read.piece), (Texts{"Cn4-11", "Dn4-11"}));
    EXPECT_TRUE(plain.read.piece.OrnamentSteps[kRightHand].empty());
}

TEST(ReadMusicXml, ANoteWithoutAVoiceIsInVoiceOneOfItsPart) {
    // <voice> may be left out (MusicXML then means voice 1): such notes sound, alone or beside
    // notes that name their voice, and a tie between them holds as written.
    struct Case {
        const char* what;
        std::string part1, part2;
        Texts presses;
        int voices;
    };
    const std::string none = crotchets({'C', 'D', 'E', 'F'}, 0);
    const std::string some = crotchets({'C', 'D'}, 1) + crotchets({'E', 'F'}, 0) + crotchets({'G'}, 1) +
                             note({.step = 'A', .duration = 240, .voice = 0}) + note({.step = 'B', .duration = 240});
    const std::string tied = note({.duration = 960, .voice = 0, .extra = tieStart()}) +
                             note({.duration = 960, .voice = 0, .extra = tieStop()});
    const Case cases[] = {
        {"no note names its voice", none, "", {"Cn4-11", "Dn4-11", "En4-11", "Fn4-11"}, 1},
        {"some do", some, "", {"Cn4-11", "Dn4-11", "En4-11", "Fn4-11", "Gn4-11", "An4-11", "Bn4-11"}, 1},
        {"a tie", tied, "", {"Cn4-11"}, 1},
        {"two parts, neither names a voice",
         none,
         crotchets({'G'}, 0, 1920),
         {"Cn4Gn4-11-12", "Dn4-11", "En4-11", "Fn4-11"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string parts = part("P1", measure("1", attributes(480) + c.part1));
        if (!c.part2.empty()) parts += part("P2", measure("1", attributes(480) + c.part2));
        const auto r = read(score(parts));
        EXPECT_EQ(presses(r.read.piece), c.presses);
        EXPECT_EQ(r.read.piece.VoiceCount, c.voices);
    }
}

TEST(ReadMusicXml, PartsShareBarsAndNumberTheirVoicesOnwards) {
    // Divisions 2 and 3: the common tick is a third of a crotchet, the first part's 1.5 ticks a division.
    const std::string text =
        score(part("P1", measure("1", attributes(2) + note({.duration = 8}))) +
              part("P2", measure("1", attributes(3) + note({.step = 'E', .octave = 3, .duration = 6}) +
                                          note({.step = 'G', .octave = 3, .duration = 6}))));
    const auto one = read(text);
    EXPECT_EQ(one.port.messages, Texts{std::string(kDivisionsConflictMessage)});
    EXPECT_EQ(presses(one.read.piece), (Texts{"En3Cn4-12-11", "Gn3-12"}));
    EXPECT_EQ(one.read.piece.VoiceCount, 2);

    PieceSettings two;
    two.RightHandVoices = "1";
    two.LeftHandVoices = "2";
    const auto hands = read(text, two, false);
    EXPECT_EQ(presses(hands.read.piece, 0), Texts{"Cn4-11"});
    EXPECT_EQ(presses(hands.read.piece, 1), (Texts{"En3-12", "Gn3-12"}));
}

TEST(ReadMusicXml, MarkersNameWholeElementsWhateverTheLayout) {
    // Attributes in another order with single quotes, a first measure numbered 0 without "implicit",
    // no <time> at all (4/4 then), <time-modification>, <measure-style> and a composer credit that is
    // not the creator line.
    const std::string text =
        "<score-partwise>\n<credit page=\"1\">\n<credit-type>composer</credit-type>\n<credit-words x=\"1\">By me</credit-words>\n"
        "</credit>\n<movement-title>Untitled\n<part id=\"P1\">\n<measure width='90' number='0'>\n<attributes>\n"
        "<divisions>3</divisions>\n<measure-style>\n</measure-style>\n</attributes>\n"
        "<note default-x=\"1\">\n<pitch>\n<step>C</step>\n<octave>4</octave>\n</pitch>\n<duration>2</duration>\n"
        "<voice>1</voice>\n<time-modification>\n<actual-notes>3</actual-notes>\n</time-modification>\n</note>\n" +
        note({.step = 'D', .duration = 2}) + note({.step = 'E', .duration = 8}) +
        "</measure>\n</part>\n</score-partwise>\n";
    const auto r = read(text);
    EXPECT_EQ(presses(r.read.piece), (Texts{"Cn4-11", "Dn4-11", "En4-11"}));
    EXPECT_EQ(r.read.piece.Title, "");  // its closing marker is missing
    EXPECT_EQ(r.read.Composer, "");
    EXPECT_EQ(r.read.Pag1, "By me");
    EXPECT_EQ(r.port.log.find("Composer"), std::string::npos);
}

TEST(ReadMusicXml, EveryPartIsReadOnceWhateverItsLayout) {
    // A part line that also opens its first measure, and a second part with no measure at all.
    const std::string text = "<score-partwise>\n<part id=\"P1\"><measure number=\"1\">\n" + attributes(1) +
                             note({.duration = 4}) +
                             "</measure>\n</part>\n<part id=\"P2\">\n</part>\n</score-partwise>\n";
    const auto r = read(text);
    EXPECT_EQ(presses(r.read.piece), Texts{"Cn4-11"});
}

TEST(ReadMusicXml, AMeasureNumberThatIsNoNumberContinuesTheCount) {
    // "X1" between 1 and 2: bars 1, 2 and 3, each with its own step.
    const auto r = read(score(part("P1", measure("1", attributes(1) + note({.duration = 4})) +
                                             measure("X1", note({.step = 'D', .duration = 4})) +
                                             measure("2", note({.step = 'E', .duration = 4})))));
    EXPECT_EQ(presses(r.read.piece), (Texts{"Cn4-11", "Dn4-11", "En4-11"}));
    EXPECT_EQ(r.read.piece.LastBar, 3);
    EXPECT_EQ(r.read.piece.barStart(0, kPressKind, 3), 3);
}

TEST(ReadMusicXml, ValuesAtTheLimitsHaveADefinedResult) {
    // Voice 95 keeps a three-character code; G9 is the top MIDI note; B double sharp 9 is above it.
    const auto high = read(
        score(part("P1", measure("1", attributes(1) + note({.step = 'G', .octave = 9, .duration = 1, .voice = 95}) +
                                          note({.step = 'B', .octave = 9, .duration = 1, .alter = 2}) + rest(2)))));
    EXPECT_EQ(presses(high.read.piece), (Texts{"Gn9105"}));
    EXPECT_EQ(high.port.messages, Texts{std::string(kUnplayableNoteMessage)});

    // A beat type of 0 and a divisions of 0 are ignored; a file without divisions counts 1 a crotchet.
    const auto zero =
        read(score(part("P1", measure("1", "<attributes>\n<divisions>0</divisions>\n<time>\n<beats>4</beats>\n"
                                           "<beat-type>0</beat-type>\n</time>\n</attributes>\n" +
                                               crotchets({'C', 'D'})))));
    EXPECT_EQ(presses(zero.read.piece).size(), 0u);  // durations of 480 divisions of 1 overflow a 4/4 measure
    EXPECT_NE(zero.port.log.find("en el compàs 1 hi ha més notes"), std::string::npos);
    const auto none = read(score(part("P1", measure("1", note({.duration = 1}) + note({.step = 'D', .duration = 1})))));
    EXPECT_EQ(presses(none.read.piece), (Texts{"Cn4-11", "Dn4-11"}));

    // Bars above 2000 are played as part of bar 2000.
    const auto far = read(score(part("P1", measure("2500", attributes(1) + note({.duration = 4})))));
    EXPECT_EQ(far.read.piece.LastBar, kMaxBar);
    EXPECT_EQ(far.read.piece.RightStepCount, 1);
    EXPECT_EQ(far.port.messages, Texts{std::string(kTooManyBarsMessage)});
}

// Tempo from metronome marks (a beat unit, dotted or not, so many a minute) where no <sound tempo>
// gives it; a <sound tempo> beside a mark is the one kept; a mark without a number gives none.
TEST(ReadMusicXml, KeepsTheTempoOfMetronomeMarksAndSoundTempo) {
    auto mark = [](const std::string& unit, bool dotted, const std::string& perMinute, const std::string& sound) {
        return "<direction>\n<direction-type>\n<metronome parentheses=\"no\">\n<beat-unit>" + unit + "</beat-unit>\n" +
               (dotted ? "<beat-unit-dot/>\n" : "") + perMinute + "</metronome>\n</direction-type>\n" + sound +
               "</direction>\n";
    };
    const std::string quavers = crotchets({'C', 'D', 'E'}, 1, 1);
    const auto r = read(score(part(
        "P1",
        measure("1", attributes(2, 6, 8) + mark("quarter", true, "<per-minute>60</per-minute>\n", "") + quavers +
                         mark("half", false, "", "") + quavers) +
            measure("2", quavers + mark("half", false, "<per-minute>80</per-minute>\n", "<sound tempo=\"100\"/>\n") +
                             quavers))));
    const PieceTime& time = r.read.piece.Time;
    ASSERT_EQ(time.ticksPerCrotchet, 2);
    ASSERT_EQ(time.tempo.size(), 2u);
    EXPECT_EQ(time.tempo[0].tick, 0);
    EXPECT_NEAR(time.tempo[0].microsPerCrotchet, 60e6 / 90, 1e-6);  // a dotted crotchet 60 a minute
    EXPECT_EQ(time.tempo[1].tick, 9);
    EXPECT_EQ(time.tempo[1].microsPerCrotchet, 600000);
    ASSERT_EQ(time.bars.size(), 3u);
    EXPECT_EQ(time.bars[2].tick, 6);
    EXPECT_EQ(time.bars[2].beats, 2);
    EXPECT_EQ(time.bars[2].beatLength, 3);
}

}  // namespace
}  // namespace brv
