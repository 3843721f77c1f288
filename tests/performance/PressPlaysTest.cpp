#include "support/EngineRig.h"
#include "support/MidiXmlFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace brv {
namespace {

using namespace fixture;
using namespace testing;
using Heard = std::vector<std::string>;

PlayClock::time_point at(double ms) {
    return PlayClock::time_point(
        std::chrono::duration_cast<PlayClock::duration>(std::chrono::duration<double, std::milli>(ms)));
}
double msOf(PlayClock::time_point t) { return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count(); }

// The engine on a clock of the test's own: keys go in at given times, the waiting notes sound as
// that clock passes their times, and each message sent is heard as "on 60 @500" (ms, rounded).
struct TimedRig : EngineRig {
    TimedRig(std::shared_ptr<const Piece> piece, PressPlays plays, bool leftFollows = false, double split = 0)
        : EngineRig(std::move(piece), split) {
        engine.setTimeSource([this] { return at(nowMs); });
        state([&](PlayState& s) { setPressPlays(s, plays, leftFollows); });
    }
    void runTo(double ms) {
        for (;;) {
            const auto next = engine.soundDue(at(nowMs));
            collect();
            if (!next || msOf(*next) > ms) break;
            nowMs = msOf(*next);
        }
        nowMs = ms;
    }
    void key(double ms, int key, int velocity = 100) {
        runTo(ms);
        play({velocity > 0 ? NoteOn(key, velocity) : noteOff(key)});
        collect();
    }
    void collect() {
        const auto all = sent();
        for (; seen < all.size(); ++seen) {
            const ShortMessage m = all[seen];
            const bool on = (statusOf(m) & 0xF0) == 0x90 && data2Of(m) > 0;
            const bool off = (statusOf(m) & 0xF0) == 0x80 || (statusOf(m) & 0xF0) == 0x90;
            heard.push_back(std::string(on    ? "on "
                                        : off ? "off "
                                              : "msg ") +
                            std::to_string(data1Of(m)) + " @" + std::to_string(std::lround(nowMs)));
        }
    }
    double nowMs = 0;
    std::size_t seen = 0;
    Heard heard;
};

// 4/4, a crotchet 480 ticks at the written 120 a minute: C4 crotchet; D4 E4 quavers; a crotchet
// rest; a quaver rest then F4; bar 2 a whole G4.
std::shared_ptr<const Piece> melody() {
    return readPiece(file(480, {chunk({timeSignature(0, 4, 2), note(0, 60, 480), note(0, 62, 240), note(0, 64, 240),
                                       note(720, 65, 240), note(0, 67, 1920)})}));
}

// 6/8, two bars of six quavers (60..65, 67..72): two beats a bar, a dotted crotchet each.
std::shared_ptr<const Piece> jig() {
    std::string notes = timeSignature(0, 6, 3);
    for (int pitch : {60, 61, 62, 63, 64, 65, 67, 68, 69, 70, 71, 72}) notes += note(0, pitch, 240);
    return readPiece(file(480, {"<TrackChunk>\n" + notes + "</TrackChunk>\n"}));
}

Heard scaled(const Heard& heard, double factor) {
    Heard out;
    for (const std::string& line : heard) {
        const auto at = line.find('@');
        out.push_back(line.substr(0, at + 1) + std::to_string(std::lround(std::stod(line.substr(at + 1)) * factor)));
    }
    return out;
}

TEST(PressPlays, ABeatAPressTheRestAtTheTempoThePressesGive) {
    // Beat by beat: the empty third beat needs no press and the press on the fourth counts it.
    const Heard atWrittenTempo = {"on 60 @0",     "off 60 @500", "on 62 @500",   "off 62 @750", "on 64 @750",
                                  "off 64 @1000", "on 65 @1750", "off 65 @2000", "on 67 @2000"};
    for (const double factor : {1.0, 1.5, 0.5}) {
        SCOPED_TRACE(factor);
        TimedRig rig(melody(), PressPlays::Beat);
        for (const double press : {0, 500, 1500, 2000}) rig.key(press * factor, 80);
        Heard wanted = scaled(atWrittenTempo, factor);
        // The first beat goes at the written tempo, and C4 ends where it is written, on the line
        // where the music waits for the slower player's next press.
        if (factor > 1) wanted[1] = "off 60 @500";
        EXPECT_EQ(rig.heard, wanted);
        rig.state([](PlayState& s) {
            EXPECT_EQ(s.RightPressCount, 5);
            EXPECT_EQ(s.CurrentBar, 2);  // the steps that begin bars show them, as a press of a step does
        });
        EXPECT_EQ(rig.port.pane(Pane::RightHand), "Gn4 on");
    }
}

TEST(PressPlays, ABarAPressWaitsAtTheBarsEndForTheNext) {
    TimedRig rig(melody(), PressPlays::Bar);
    rig.key(0, 80);
    rig.runTo(10000);  // the player waits: F4 ends with the bar, where it is written
    EXPECT_EQ(rig.heard, (Heard{"on 60 @0", "off 60 @500", "on 62 @500", "off 62 @750", "on 64 @750", "off 64 @1000",
                                "on 65 @1750", "off 65 @2000"}));
    rig.heard.clear();
    rig.key(10000, 80, 0);  // key releases end nothing: notes end where they are written
    rig.key(12000, 80);
    EXPECT_EQ(rig.heard, (Heard{"on 67 @12000"}));
}

TEST(PressPlays, NotesGoingPastTheWaitingPlaceAreHeldAtMostABar) {
    // A semiquaver C5 and a quaver pair end inside the first beat or on its line; a whole A3 goes on
    // past it. The player taps once and stops: the first end where written, A3 a bar after the line.
    auto piece = readPiece(file(480, {chunk({timeSignature(0, 4, 2), note(0, 72, 120), note(360, 74, 480)}),
                                      chunk({note(0, 57, 1920)}), chunk({note(0, 60, 240), note(0, 64, 240)})}));
    TimedRig rig(piece, PressPlays::Beat);
    rig.key(0, 80);
    rig.runTo(20000);
    Heard ends;
    for (const std::string& line : rig.heard)
        if (line.rfind("off ", 0) == 0) ends.push_back(line);
    EXPECT_EQ(ends, (Heard{"off 72 @125", "off 60 @250", "off 64 @500", "off 57 @2500"}));
    rig.heard.clear();
    rig.key(20500, 80);  // the next beat: its note, and nothing left from before
    rig.runTo(30000);
    EXPECT_EQ(rig.heard, (Heard{"on 74 @20500", "off 74 @21000"}));
}

TEST(PressPlays, EveryBeatTakesAPressWhenChosenAndTheTempoComesFromEach) {
    // A conductor's taps on every beat, the silent third one too, at 700 ms a beat: the music
    // keeps with them. Without the choice the tap on the rest would play the fourth beat early.
    auto conducted = [](bool everyBeat) {
        TimedRig rig(melody(), PressPlays::Beat);
        rig.state([&](PlayState& s) { setPressPlays(s, PressPlays::Beat, false, everyBeat); });
        for (const double press : {0, 700, 1400, 2100, 2800}) rig.key(press, 80);
        rig.runTo(3000);
        return rig.heard;
    };
    EXPECT_EQ(conducted(true), (Heard{"on 60 @0", "off 60 @500", "on 62 @700", "off 62 @1050", "on 64 @1050",
                                      "off 64 @1400", "on 65 @2450", "off 65 @2800", "on 67 @2800"}));
    EXPECT_NE(conducted(false), conducted(true));
    // A bar with rests before its first note asks presses for them from Start on.
    auto piece = readPiece(file(480, {chunk({timeSignature(0, 2, 2), note(480, 60, 480), note(0, 62, 960)})}));
    TimedRig rig(piece, PressPlays::Beat);
    rig.state([](PlayState& s) {
        s.BarCounter = 1;
        setPressPlays(s, PressPlays::Beat, false, true);
    });
    rig.key(0, 80);
    EXPECT_EQ(rig.heard, Heard{});
    rig.key(500, 80);
    EXPECT_EQ(rig.heard, Heard{"on 60 @500"});
}

// A press after the piece's last unit (a player who goes on tapping) sounds what still waits, but
// the last note still ends where it is written, at the tempo the presses gave.
TEST(PressPlays, APressAfterTheEndLeavesTheLastNoteItsLength) {
    for (const bool everyBeat : {false, true}) {
        TimedRig rig(melody(), PressPlays::Beat);
        rig.state([&](PlayState& s) { setPressPlays(s, PressPlays::Beat, false, everyBeat); });
        const std::vector<double> presses =
            everyBeat ? std::vector<double>{0, 700, 1400, 2100, 2800} : std::vector<double>{0, 700, 2100, 2800};
        for (const double press : presses) rig.key(press, 80);
        rig.key(3300, 80);  // after the whole note began: nothing is left to play
        rig.runTo(9000);
        EXPECT_EQ(rig.heard.back(), "off 67 @5600") << everyBeat;  // four beats of 700 ms
        EXPECT_EQ(std::count(rig.heard.begin(), rig.heard.end(), "off 67 @3300"), 0) << everyBeat;
    }
}

TEST(PressPlays, CompoundMetresBeatInDottedNotes) {
    TimedRig rig(jig(), PressPlays::Beat);
    // The first press plays at the written tempo (a quaver 250 ms); the next ones at the player's, a
    // dotted crotchet every 1200 ms: quavers 400 ms apart.
    for (const double press : {0, 1200, 2400, 3600}) rig.key(press, 80);
    rig.runTo(6000);
    Heard ons;
    for (const std::string& line : rig.heard)
        if (line.rfind("on ", 0) == 0) ons.push_back(line);
    EXPECT_EQ(ons, (Heard{"on 60 @0", "on 61 @250", "on 62 @500", "on 63 @1200", "on 64 @1600", "on 65 @2000",
                          "on 67 @2400", "on 68 @2800", "on 69 @3200", "on 70 @3600", "on 71 @4000", "on 72 @4400"}));
}

TEST(PressPlays, AnEarlyPressPlaysTheRestAtOnceInOrderThenItsUnit) {
    TimedRig rig(jig(), PressPlays::Beat);
    rig.key(0, 80);
    rig.key(300, 81);
    EXPECT_EQ(rig.heard, (Heard{"on 60 @0", "off 60 @250", "on 61 @250", "off 61 @300", "on 62 @300", "off 62 @300",
                                "on 63 @300"}));
}

TEST(PressPlays, TheFirstPressPlaysAtTheWrittenTempo) {
    // A crotchet at 60 a minute: the second quaver of the beat a half second after the press.
    auto piece =
        readPiece(file(480, {chunk({timeSignature(0, 4, 2), tempo(0, 1000000), note(0, 60, 240), note(0, 62, 240)})}));
    TimedRig rig(piece, PressPlays::Beat);
    rig.key(100, 80);
    rig.runTo(5000);
    EXPECT_EQ(rig.heard, (Heard{"on 60 @100", "off 60 @600", "on 62 @600", "off 62 @1100"}));
}

TEST(PressPlays, TheTempoFollowsTheLastTwoIntervalsAndAPauseLeavesIt) {
    // Beats of two quavers: when the second quaver of each pressed beat sounds tells the tempo.
    std::string notes = timeSignature(0, 4, 2);
    for (int beat = 0; beat < 8; ++beat) notes += note(0, 60 + beat, 240) + note(0, 72 + beat, 240);
    const auto piece = readPiece(file(480, {"<TrackChunk>\n" + notes + "</TrackChunk>\n"}));
    struct Case {
        const char* what;
        std::vector<double> presses;
        std::vector<double> secondQuaver;  // ms after each press
    } cases[] = {
        {"a steady player", {0, 800, 1600, 2400, 3200}, {250, 400, 400, 400, 400}},
        {"one uneven press moves the tempo half as far", {0, 900, 1800, 2400}, {250, 450, 450, 375}},
        {"a pause keeps the tempo, the next interval sets it", {0, 900, 1800, 8000, 8600}, {250, 450, 450, 450, 300}},
        {"two pauses in a row keep the tempo",
         {0, 500, 1000, 4000, 7000, 7500, 8000},
         {250, 250, 250, 250, 250, 250, 250}},
        {"three long intervals that agree are a slower tempo",
         {0, 900, 4000, 7000, 10000, 13000},
         {250, 450, 450, 450, 1500, 1500}},
        {"a pause after the first press", {0, 5000, 5600}, {250, 250, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimedRig rig(piece, PressPlays::Beat);
        for (const double press : c.presses) rig.key(press, 80);
        rig.runTo(c.presses.back() + 5000);
        std::vector<double> offsets;
        for (std::size_t i = 0; i < c.presses.size(); ++i) {
            const std::string wanted = "on " + std::to_string(72 + i) + " @";
            for (const std::string& line : rig.heard)
                if (line.rfind(wanted, 0) == 0) offsets.push_back(std::stod(line.substr(wanted.size())) - c.presses[i]);
        }
        EXPECT_EQ(offsets, c.secondQuaver);
    }
}

TEST(PressPlays, ALoopStartsOverSilencingWhatWaitedAndKeepsTheTempo) {
    TimedRig rig(jig(), PressPlays::Beat);
    rig.state([](PlayState& s) { s.loop = PlayState::Loop{1, 1}; });
    rig.key(0, 80);
    rig.key(750, 80);
    rig.key(1200, 80);  // early: the bar after the loop would begin, so bar 1 begins again; F4 never sounds
    EXPECT_EQ(rig.heard, (Heard{"on 60 @0", "off 60 @250", "on 61 @250", "off 61 @500", "on 62 @500", "off 62 @750",
                                "on 63 @750", "off 63 @1000", "on 64 @1000", "off 64 @1200", "on 60 @1200"}));
    rig.heard.clear();
    rig.runTo(5000);  // at the tempo the presses gave, not back to the written one; D4 ends on the beat's line
    EXPECT_EQ(rig.heard, (Heard{"off 60 @1450", "on 61 @1450", "off 61 @1700", "on 62 @1700", "off 62 @1950"}));
}

TEST(PressPlays, TheSameKeyStruckAgainEndsFirstAndItsOldEndIsPassedOver) {
    // C4 held across the beat while C4 sounds again on the second quaver of the next.
    auto piece = readPiece(
        file(480, {chunk({timeSignature(0, 4, 2), note(0, 60, 960)}), chunk({note(720, 60, 240), note(0, 64, 480)})}));
    TimedRig rig(piece, PressPlays::Beat);
    for (const double press : {0, 500, 1000}) rig.key(press, 80);
    rig.runTo(3000);
    EXPECT_EQ(rig.heard,
              (Heard{"on 60 @0", "off 60 @750", "on 60 @750", "off 60 @1000", "on 64 @1000", "off 64 @1500"}));
}

// Two hands split at 64: the right hand a crotchet melody, the left quavers.
std::shared_ptr<const Piece> song(int leftRest) {
    PieceSettings two;
    two.RightHandVoices = "1";
    two.LeftHandVoices = "2";
    return readPiece(file(480, {chunk({timeSignature(0, 4, 2), note(480, 72, 480), note(0, 74, 480), note(0, 76, 480)}),
                                chunk({note(leftRest, 48, 240), note(0, 52, 240), note(0, 55, 240), note(0, 52, 240),
                                       note(0, 48, 240)})}),
                     two, false);
}

TEST(PressPlays, TheLeftHandFollowsTheRightHandsClock) {
    // A step a press: the right hand plays as ever, the left hand's quavers on the right hand's clock.
    TimedRig rig(song(480), PressPlays::Step, true, 64);
    rig.key(0, 80);
    rig.key(300, 40);  // a left-hand key plays nothing of the piece: it sounds as it is
    rig.key(400, 80, 0);
    rig.key(900, 80);  // a slower tempo: 900 ms a crotchet
    rig.key(1000, 80, 0);
    rig.runTo(5000);
    // The left hand's E3 ends where the right hand's next step begins: where it is written.
    EXPECT_EQ(rig.heard,
              (Heard{"on 72 @0", "on 48 @0", "off 48 @250", "on 52 @250", "on 40 @300", "off 72 @400", "off 52 @500",
                     "on 74 @900", "on 55 @900", "off 74 @1000", "off 55 @1350", "on 52 @1350", "off 52 @1800"}));
}

// The player's own left-hand keys sound as they are; one still down when the engine stops passing
// its release on (another way of playing, Stop) is silenced then, not left sounding for good.
TEST(PressPlays, ThePlayersOwnLeftKeyIsSilencedWhenItsReleaseWouldNoLongerPass) {
    for (const bool stop : {false, true}) {
        TimedRig rig(song(480), PressPlays::Beat, true, 64);
        rig.key(0, 40);
        rig.state([&](PlayState& s) {
            if (stop)
                releaseSoundingNotes(s);  // what Stop does before the devices close
            else
                setPressPlays(s, PressPlays::Bar, false, false);
        });
        rig.collect();
        EXPECT_EQ(rig.heard, (Heard{"on 40 @0", "off 40 @0"})) << stop;
        rig.key(100, 40, 0);  // now a release of the left hand's steps, or passed on again: nothing sounds
        EXPECT_EQ(std::count_if(rig.heard.begin(), rig.heard.end(), [](const std::string& h) { return h[1] == 'n'; }),
                  1)
            << stop;
    }
}

TEST(PressPlays, AFirstPressStartsTheLeftHandWhereItBeginsBeforeTheRight) {
    // The left hand begins a beat before the right: beat by beat, the first press plays its first
    // beat and the music waits for the right hand's.
    TimedRig rig(song(0), PressPlays::Beat, true, 64);
    rig.key(0, 80);
    rig.runTo(2000);
    EXPECT_EQ(rig.heard, (Heard{"on 48 @0", "off 48 @250", "on 52 @250", "off 52 @500"}));
    rig.heard.clear();
    rig.key(2500, 80);  // after a wait: still the written tempo
    rig.key(3000, 80);  // then a half second a crotchet
    rig.runTo(3300);
    EXPECT_EQ(rig.heard, (Heard{"on 72 @2500", "on 55 @2500", "off 55 @2750", "on 52 @2750", "off 72 @3000",
                                "off 52 @3000", "on 74 @3000", "on 48 @3000", "off 48 @3250"}));
}

TEST(PressPlays, WithTwoHandsEachHandKeepsItsOwnClock) {
    TimedRig rig(song(480), PressPlays::Beat, false, 64);
    rig.key(0, 80);    // right: D5's beat
    rig.key(0, 40);    // left: C3 then E3 at the written tempo
    rig.key(400, 41);  // left again, sooner: its quavers 200 ms apart
    rig.runTo(650);
    EXPECT_EQ(rig.heard, (Heard{"on 72 @0", "on 48 @0", "off 48 @250", "on 52 @250", "off 52 @400", "on 55 @400",
                                "off 72 @500", "off 55 @600", "on 52 @600"}));
    rig.state([](PlayState& s) {
        EXPECT_EQ(s.RightPressCount, 1);  // the right hand waits for its next press
        EXPECT_EQ(s.LeftPressCount, 4);
    });
}

}  // namespace
}  // namespace brv
