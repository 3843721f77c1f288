#include "score/HandSteps.h"
#include "score/MidiXmlReader.h"
#include "support/RecordingPort.h"
#include "support/MidiXmlFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace brv {
namespace {

using namespace fixture;
using Texts = std::vector<std::string>;
using Numbers = std::vector<int>;

struct Reading {
    Piece piece;
    RecordingPort port;
    PieceSettings settings;
};

Reading read(const std::string& text, PieceSettings settings = {}, bool oneHand = true) {
    Reading r;
    r.settings = std::move(settings);
    MidiXmlRequest request{"song.midxml", "song.mid", oneHand};
    TextLineSource lines(text);
    r.piece = readMidiXml(request, r.settings, r.port, lines);
    return r;
}

Texts presses(const Piece& p, int hand) {
    Texts t;
    for (int s = 1; s <= p.stepCount(hand); ++s) t.emplace_back(p.press(hand, s));
    return t;
}
Texts releases(const Piece& p, int hand) {
    Texts t;
    for (int s = 0; s <= p.stepCount(hand); ++s) t.emplace_back(p.release(hand, s));
    return t;
}
Numbers barStarts(const Piece& p, int hand) {
    Numbers n;
    for (int b = 1; b <= p.LastBar; ++b) {
        n.push_back(p.barStart(hand, kPressKind, b));
        EXPECT_EQ(p.barStart(hand, kPressKind, b), p.barStart(hand, kReleaseKind, b));
    }
    return n;
}
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(ReadMidiXml, BuildsStepsReleasesAndTheReport) {
    // Voice 1 plays C then D; voice 2 an E with C. The E ends by a note-on of velocity 0.
    const auto r = read(file(
        480, {chunk({name(0, "Melody"), note(0, 60, 480), note(0, 62, 480)}), chunk({on(0, 64), on(480, 64, 0)})}));
    EXPECT_EQ(presses(r.piece, 0), (Texts{"Cn4En4-11-12", "Dn4-11"}));
    EXPECT_EQ(releases(r.piece, 0), (Texts{"", "Cn4En4", "Dn4"}));
    EXPECT_EQ(r.piece.RightStepCount, 2);
    EXPECT_EQ(r.piece.LeftStepCount, 0);
    EXPECT_EQ(r.piece.VoiceCount, 2);
    EXPECT_EQ(r.piece.LastBar, 1);
    EXPECT_EQ(r.piece.BarCounter, 1);
    EXPECT_EQ(r.piece.Title, "Melody");
    EXPECT_EQ(r.port.log, "Melody\r\nBar: 1 Duration of the bar = 4\r\nNumber of tracks/voices: 2\r\nMeasures: 1\r\n");
    EXPECT_EQ(r.port.label(Label::PieceHeading), "Midi File: song.mid");
    EXPECT_TRUE(r.port.messages.empty());
}

TEST(ReadMidiXml, MergesNoteOnsWithinTheWindowOfTheGroupsFirstNote) {
    struct Case {
        std::initializer_list<int> ticks;  // each a note of voice 1, pitches 60, 62, 64, ...
        int divisor;
        std::size_t steps;
    };
    const Case cases[] = {
        {{0, 7}, 64, 1},                        // 480 / 64 = 7 ticks
        {{0, 8}, 64, 2},     {{5, 10}, 64, 2},  // 5 joins the group of tick 0 even though tick 0 holds nothing
        {{0, 5, 10}, 64, 2},                    // the window runs from the first note, not the previous one
        {{0, 1}, 960, 2},                       // a divisor above the ticks per crotchet merges nothing
        {{0, 1}, 0, 2},                         // nor does 0 (no division by zero) ...
        {{0, 1}, -64, 2},                       // ... or a negative divisor
    };
    for (const Case& c : cases) {
        std::string events;
        int previous = 0, pitch = 60;
        for (int t : c.ticks) {
            events += on(t - previous, pitch) + off(0, pitch);
            pitch += 2;
            previous = t;
        }
        PieceSettings settings;
        settings.NoteDivisor = c.divisor;
        const auto r = read(file(480, {chunk({events + off(100, 60)})}), settings);
        EXPECT_EQ(r.piece.RightStepCount, c.steps) << "divisor " << c.divisor << ", first tick " << *c.ticks.begin();
    }
}

TEST(ReadMidiXml, WithoutTimeSignatureBarsFollowTheTimeUnitsFromTheFirstNote) {
    // First note at tick 100: bar 1 from tick 0, bar 2 from tick 100, bar 3 four crotchets later.
    const std::string text = file(480, {chunk({note(100, 60, 100), note(1820, 62, 480)})});
    const auto four = read(text);
    EXPECT_EQ(barStarts(four.piece, 0), (Numbers{1, 1, 2}));
    EXPECT_EQ(count(four.port.log, "Duration of the bar = 4"), 2u);

    PieceSettings empty;
    empty.TimeUnitsPerBar = "";
    const auto none = read(file(480, {chunk({note(0, 60, 100), note(1900, 62, 480)})}),
                           empty);  // bar length 0: bars 1 and 2 at tick 0, then none
    EXPECT_EQ(none.piece.LastBar, 2);
    EXPECT_EQ(barStarts(none.piece, 0), (Numbers{1, 1}));
    EXPECT_EQ(none.piece.RightStepCount, 2);
}

TEST(ReadMidiXml, ATrackWithoutNotesUsesNoVoice) {
    const auto r = read(file(480, {chunk({name(0, "Conductor"), timeSignature(0, 3, 2)}),
                                   chunk({name(0, "Rock &amp; Roll"), note(0, 60, 480)})}));
    EXPECT_EQ(presses(r.piece, 0), Texts{"Cn4-11"});
    EXPECT_EQ(r.piece.VoiceCount, 1);
    EXPECT_EQ(r.piece.Title, "Rock & Roll");
    EXPECT_EQ(r.port.log.rfind(
                  "Conductor\r\n Time signature:  3 / 4\r\nRock & Roll\r\nBar: 1 Duration of the bar = 3\r\n", 0),
              0u);
}

TEST(ReadMidiXml, HandsTakeTheirVoicesAndJoinedBarsGiveEverythingToTheRight) {
    // 2/4 bars of 960 ticks; voice 1 and voice 2 play a note on every crotchet for three bars.
    std::string v1, v2;
    for (int i = 0; i < 6; ++i) {
        v1 += note(0, 72 + i, 480);
        v2 += note(0, 48 + i, 480);
    }
    const std::string text = file(480, {chunk({timeSignature(0, 2, 2)}), chunk({v1}), chunk({v2})});

    PieceSettings two;
    two.RightHandVoices = "1";
    two.LeftHandVoices = "2";
    two.JoinedBar[2] = 1;
    const auto r = read(text, two, false);
    EXPECT_EQ(presses(r.piece, 0), (Texts{"Cn5-11", "C#5-11", "Dn5Dn3-11-12", "Eb5Eb3-11-12", "En5-11", "Fn5-11"}));
    EXPECT_EQ(presses(r.piece, 1), (Texts{"Cn3-12", "C#3-12", "En3-12", "Fn3-12"}));
    EXPECT_EQ(barStarts(r.piece, 0), (Numbers{1, 3, 5, 7}));
    EXPECT_EQ(barStarts(r.piece, 1), (Numbers{1, 3, 3, 5}));
    // Notes that end in a joined bar are released by the right hand, which holds every voice there.
    EXPECT_EQ(releases(r.piece, 1), (Texts{"", "Cn3", "Eb3", "En3", "Fn3"}));
    EXPECT_EQ(r.piece.release(0, 2), "C#5C#3");

    // One-hand mode overrides the voice settings: the left hand is empty.
    const auto one = read(text, two, true);
    EXPECT_EQ(one.settings.RightHandVoices, "1-100");
    EXPECT_EQ(one.settings.LeftHandVoices, "0");
    EXPECT_EQ(one.piece.RightStepCount, 6);
    EXPECT_EQ(one.piece.LeftStepCount, 0);
}

TEST(ReadMidiXml, ANoteOffBelongsToTheLatestStepThatBeganBeforeIt) {
    // A note-off at tick 0 before any step goes to step 0; an off at the tick of a new step goes to
    // the step before it.
    const auto r =
        read(file(480, {chunk({on(0, 50, 0), note(0, 60, 480), note(0, 62, 240)}), chunk({note(240, 64, 240)})}));
    EXPECT_EQ(presses(r.piece, 0), (Texts{"Cn4-11", "En4-12", "Dn4-11"}));
    EXPECT_EQ(releases(r.piece, 0), (Texts{"Dn3", "", "Cn4En4", "Dn4"}));
}

// A note that ends where it begins is let go with the step that strikes it: in the group before,
// a player letting each key up before the next goes down would silence it before it sounds, and
// then it would sound for good. A repeated note's note-off at the tick of the next one (the off
// written first) still ends the earlier note, with the step before.
TEST(ReadMidiXml, AZeroLengthNoteIsLetGoWithItsOwnStep) {
    const auto r =
        read(file(480, {chunk({note(0, 60, 480), on(0, 62), off(0, 62), note(0, 64, 480), note(0, 64, 480)})}));
    EXPECT_EQ(presses(r.piece, 0), (Texts{"Cn4-11", "Dn4En4-11-11", "En4-11"}));
    EXPECT_EQ(releases(r.piece, 0), (Texts{"", "Cn4", "Dn4En4", "En4"}));
    const auto& ends = r.piece.Time.noteEnds[0];
    ASSERT_EQ(ends.size(), 4u);
    EXPECT_EQ(ends[2], (std::vector<double>{480, 960}));  // D4 ends where it begins
}

TEST(ReadMidiXml, PlayingAllNotesSpreadsChordsLowestFirst) {
    PieceSettings all;
    all.PlayAllNotes = true;
    all.NoteDivisor = 960;  // no merging, so tick 961 keeps its own note
    const auto r = read(file(480, {chunk({on(960, 67), on(0, 60), on(0, 64), off(480, 67), off(0, 60), off(0, 64)}),
                                   chunk({note(961, 72, 10)})}),
                        all);
    EXPECT_EQ(presses(r.piece, 0), (Texts{"Cn4-11", "Cn5-12", "Gn4-11"}));
    EXPECT_EQ(r.port.messages, Texts{std::string(kNoRoomMessage)});

    // A chord on the last ticks still gives every note a step, past the last tick of the file.
    const auto end =
        read(file(480, {chunk({on(0, 67), on(0, 60), on(0, 64), off(1, 67), off(0, 60), off(0, 64)})}), all);
    EXPECT_EQ(presses(end.piece, 0), (Texts{"Cn4-11", "En4-11", "Gn4-11"}));
    EXPECT_TRUE(end.port.messages.empty());
}

TEST(ReadMidiXml, TimeSignaturesAreTakenStrictlyInTableOrder) {
    // 4/4 at 0, 3/4 at bar 2 (tick 1920); a later track's 2/4 at tick 0 is never reached.
    const auto r =
        read(file(480, {chunk({timeSignature(0, 4, 2), timeSignature(1920, 3, 2)}),
                        chunk({timeSignature(0, 2, 2), note(0, 60, 1920), note(0, 62, 1440), note(0, 64, 1440)})}));
    EXPECT_EQ(barStarts(r.piece, 0), (Numbers{1, 2, 3, 4}));
    EXPECT_EQ(count(r.port.log, "Bar:"), 2u);
    EXPECT_NE(r.port.log.find("Bar: 2 Duration of the bar = 3\r\n"), std::string::npos);
}

TEST(ReadMidiXml, ABarLengthThatIsNoWholeNumberOfTicksNeverEndsABar) {
    // 25 ticks per crotchet in 3/8: bars of 37.5 ticks.
    const auto r = read(file(25, {chunk({timeSignature(0, 3, 3), note(0, 60, 40), note(0, 62, 40)})}));
    EXPECT_EQ(r.piece.LastBar, 1);
    EXPECT_NE(r.port.log.find("Bar: 1 Duration of the bar = 1.5\r\n"), std::string::npos);
}

TEST(ReadMidiXml, ATimeSignatureWithAHugeDenominatorIsLoggedAndCountsNoBeats) {
    // The power is one byte of the file: 2^31 and beyond is read without undefined behaviour.
    for (const int power : {31, 40, 255}) {
        const auto r = read(file(480, {chunk({timeSignature(0, 4, power), note(0, 60, 480), note(480, 62, 480)})}));
        EXPECT_EQ(presses(r.piece, 0), (Texts{"Cn4-11", "Dn4-11"})) << power;
        EXPECT_NE(r.port.log.find(" Time signature:  4 /"), std::string::npos) << power;
        ASSERT_GE(r.piece.Time.bars.size(), 2u) << power;
        EXPECT_EQ(r.piece.Time.bars[1].beats, 0) << power;
    }
}

TEST(ReadMidiXml, ABarWithoutStepsStartsAtTheNextStep) {
    const auto r = read(file(480, {chunk({timeSignature(0, 4, 2), note(0, 60, 480), note(3360, 62, 480)})}));
    EXPECT_EQ(barStarts(r.piece, 0), (Numbers{1, 2, 2}));
}

TEST(ReadMidiXml, StopsWithAMessageOnTextThatIsNoMidiXml) {
    struct Case {
        std::string text;
        std::string_view message;
    };
    const Case cases[] = {
        {"", kNotMidiXmlMessage},
        {"<score-partwise>\n<note>\n", kNotMidiXmlMessage},
        {file(0, {chunk({note(0, 60, 10)})}), kNotMidiXmlMessage},  // no ticks per crotchet
        {file(480, {chunk({note(0, 60, 10), note(3000000, 62, 1)})}), kTooLongMessage},
    };
    for (const Case& c : cases) {
        const auto r = read(c.text);
        EXPECT_EQ(r.port.messages, Texts{std::string(c.message)});
        EXPECT_EQ(r.piece.RightStepCount, 0);
        EXPECT_EQ(r.piece.LastBar, 0);
        EXPECT_EQ(r.port.label(Label::PieceHeading), "");  // left at the caller's "Processing file"
    }
}

TEST(ReadMidiXml, SkipsEventsWhoseDataCannotBeReadAndSaysSoOnce) {
    const auto r =
        read(file(480, {chunk({event(0, "NoteOn", " Channel=\"0\"/>"), event(0, "NoteOn", " Data=\"zz 40\"/>"),
                               event(-5, "TimeSignature", " Data=\"58 04\"/>"), note(0, 60, 480)})}));
    EXPECT_EQ(presses(r.piece, 0), Texts{"Cn4-11"});
    EXPECT_EQ(r.port.messages, Texts{std::string(kUnreadableEventMessage)});
}

TEST(ReadMidiXml, VoicesFrom90OnKeepTheirCodesAndWarnOnce) {
    std::string chunks = file(480, {});
    chunks.resize(chunks.find("</MidiFile>"));
    for (int v = 1; v <= 95; ++v) chunks += chunk({note(0, 60 + v % 12, 480)});
    chunks += "</MidiFile>\n";
    const auto r = read(chunks);
    ASSERT_EQ(r.piece.RightStepCount, 1);
    const std::string_view step = r.piece.press(0, 1);
    EXPECT_EQ(step.size(), 6u * 95);
    EXPECT_EQ(step.substr(step.size() - 18), "100101102103104105");
    EXPECT_EQ(r.piece.VoiceCount, 95);
    EXPECT_EQ(r.port.messages, Texts{std::string(kManyVoicesMessage)});
}

TEST(ReadMidiXml, BarsAfter2000JoinBar2000) {
    PieceSettings oneTick;
    oneTick.TimeUnitsPerBar = "1";
    const auto r = read(file(1, {chunk({note(0, 60, 1), note(2499, 62, 1)})}), oneTick);
    EXPECT_EQ(r.piece.LastBar, kMaxBar);
    EXPECT_EQ(r.piece.RightStepCount, 2);
    EXPECT_EQ(r.piece.barStart(0, kPressKind, 1999), 2);
    EXPECT_EQ(r.piece.barStart(0, kPressKind, 2000), 2);
    EXPECT_EQ(r.port.messages, Texts{std::string(kTooManyBarsMessage)});
}

TEST(ReadMidiXml, MoreThanAHundredTimeSignaturesAreAllTaken) {
    // Alternating 2/4 and 3/4 bars, 150 of them, each with one note.
    std::string events;
    for (int i = 0; i < 150; ++i) {
        const int beats = i % 2 ? 3 : 2;
        events += timeSignature(0, beats, 2) + note(0, 60, 480 * beats);
    }
    const auto r = read(file(480, {chunk({events})}));
    EXPECT_EQ(count(r.port.log, "Bar:"), 150u);
    EXPECT_EQ(r.piece.LastBar, 151);  // the last note-off opens one more bar
    const Numbers starts = barStarts(r.piece, 0);
    EXPECT_EQ(starts[149], 150);
}

}  // namespace
}  // namespace brv

namespace brv {
namespace {

using namespace fixture;

std::string tempo(int delta, int micros) {
    return event(delta, "Tempo",
                 " Data=\"51 03 " + hex2(micros >> 16) + " " + hex2((micros >> 8) & 0xFF) + " " + hex2(micros & 0xFF) +
                     "\"/>");
}

// The piece's own time beside its steps: 6/8 (two dotted-crotchet beats a bar) at 96 ticks a
// crotchet, the tempo halved at the second bar; a melody C5 D5 E5, and a bass C3 then D3 struck one
// tick after D5, inside the merge window (96 / 64 = 1 tick), so its step stands at D5's tick while
// its end stays where it was written.
TEST(ReadMidiXml, KeepsThePiecesTimeBesideTheSteps) {
    const std::string text = file(96, {chunk({timeSignature(0, 6, 3), tempo(0, 500000), note(0, 72, 144),
                                              note(0, 74, 144), tempo(0, 1000000), note(0, 76, 288)}),
                                       chunk({note(0, 48, 145), note(0, 50, 287)})});
    PieceSettings two;
    two.RightHandVoices = "1";
    two.LeftHandVoices = "2";
    const Reading r = read(text, two, false);
    const PieceTime& time = r.piece.Time;
    ASSERT_TRUE(time.known());
    EXPECT_EQ(time.ticksPerCrotchet, 96);
    ASSERT_EQ(time.tempo.size(), 2u);
    EXPECT_EQ(time.tempo[1].tick, 288);
    EXPECT_EQ(time.tempo[1].microsPerCrotchet, 1000000);
    ASSERT_EQ(r.piece.LastBar, 3);  // the reading opens a bar at the last tick, as it always has
    ASSERT_EQ(time.bars.size(), 4u);
    for (int bar : {1, 2, 3}) {
        EXPECT_EQ(time.bars[std::size_t(bar)].tick, 288 * (bar - 1)) << bar;
        EXPECT_EQ(time.bars[std::size_t(bar)].length, 288) << bar;
        EXPECT_EQ(time.bars[std::size_t(bar)].beats, 2) << bar;         // compound: two beats
        EXPECT_EQ(time.bars[std::size_t(bar)].beatLength, 144) << bar;  // of a dotted crotchet
    }
    EXPECT_EQ(time.stepTick[kRightHand], (std::vector<double>{-1, 0, 144, 288}));
    EXPECT_EQ(time.noteEnds[kRightHand][1], std::vector<double>{144});
    EXPECT_EQ(time.noteEnds[kRightHand][3], std::vector<double>{576});
    EXPECT_EQ(time.stepTick[kLeftHand], (std::vector<double>{-1, 0, 144}));
    EXPECT_EQ(time.noteEnds[kLeftHand][1], std::vector<double>{145});
    EXPECT_EQ(time.noteEnds[kLeftHand][2], std::vector<double>{432});
    // Seconds through the tempo map: bar 2 begins at 1.5 s, the end at 1.5 + 3 crotchets of 1 s.
    EXPECT_DOUBLE_EQ(time.seconds(288), 1.5);
    EXPECT_DOUBLE_EQ(time.seconds(576), 4.5);
}

TEST(PieceTime, BeatsFollowTheMetre) {
    struct Case {
        int numerator, denominator, beats;
        double beatLength;
    };
    const Case cases[] = {{4, 4, 4, 480}, {3, 4, 3, 480},   {2, 2, 2, 960}, {6, 8, 2, 720},
                          {9, 8, 3, 720}, {12, 16, 4, 360}, {3, 8, 3, 240}, {5, 8, 5, 240}};
    for (const Case& c : cases) {
        const PieceTime::Bar bar = barOfMetre(0, c.numerator, c.denominator, 480);
        EXPECT_EQ(bar.beats, c.beats) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(bar.beatLength, c.beatLength) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(bar.length, c.numerator * 1920.0 / c.denominator) << c.numerator << "/" << c.denominator;
    }
    EXPECT_EQ(barOfMetre(0, 0, 4, 480).beats, 0);  // no metre: no beats
}

}  // namespace
}  // namespace brv
