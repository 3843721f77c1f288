// What the piano roll shows, as data: the keys it spans (lined up with the strip's), the notes of the
// next bars as boxes of their written length falling towards the keys, which are lit, outlined or
// softened, the bar lines and the loop, and where the music stands as presses and the score clock
// move it.

#include "performance/PianoRoll.h"
#include "support/EngineRig.h"
#include "support/MidiXmlFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brv {
namespace {

using namespace fixture;
using namespace testing;

TEST(KeyboardPicture, RangesAndKeysLineUp) {
    struct Case {
        int lowest, highest, split;
        KeyboardRange range;
    } cases[] = {
        {21, 108, -1, {21, 108}}, {30, 100, -1, {24, 108}},  {60, 72, -1, {60, 84}},  // two octaves at least
        {60, 72, 48, {48, 72}},   {105, 108, -1, {84, 108}}, {0, 127, -1, {21, 108}},
        {128, -1, -1, {21, 108}},  // no notes: the whole keyboard
        {64, 65, 64, {60, 84}},
    };
    for (const Case& c : cases) {
        const KeyboardRange range = rangeFor(c.lowest, c.highest, c.split);
        EXPECT_EQ(range, c.range) << c.lowest << ".." << c.highest << " split " << c.split;
        EXPECT_FALSE(isBlackKey(range.lowest) || isBlackKey(range.highest));
    }
    // The white keys tile the picture; a black key sits on the line between its neighbours.
    for (const KeyboardRange range : {kFullKeyboard, KeyboardRange{48, 84}}) {
        const double left = 2, width = 1000;
        double x = left;
        for (int note = range.lowest; note <= range.highest; ++note) {
            const KeySpan key = keySpanOf(note, range, left, width);
            if (isBlackKey(note)) {
                EXPECT_NEAR(key.left + key.width / 2, keySpanOf(note + 1, range, left, width).left, 1e-9) << note;
                continue;
            }
            EXPECT_NEAR(key.left, x, 1e-9) << note;
            x = key.right();
        }
        EXPECT_NEAR(x, left + width, 1e-9);
    }
    EXPECT_EQ(whiteKeysIn(kFullKeyboard), 52);
    EXPECT_EQ(whiteKeysIn({48, 84}), 22);
}

// Right hand (voice 1): C5 E5 crotchets, then G5 a minim; left hand (voice 2): C3, G3 minims; 2/4.
std::shared_ptr<const Piece> twoHandPiece() {
    PieceSettings two;
    two.RightHandVoices = "1";
    two.LeftHandVoices = "2";
    return readPiece(file(480, {chunk({timeSignature(0, 2, 2), note(0, 72, 480), note(0, 76, 480), note(0, 79, 960)}),
                                chunk({note(0, 48, 960), note(0, 55, 960)})}),
                     two, false);
}

struct Box {
    int pitch;
    double x, y, h;
    bool next, lit, soft;
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "{" << b.pitch << " x" << b.x << " y" << b.y << " h" << b.h << (b.next ? " next" : "")
               << (b.lit ? " lit" : "") << (b.soft ? " soft" : "") << "}";
}
std::vector<Box> boxesOf(const Roll& roll) {
    std::vector<Box> boxes;
    for (const RollNoteBox& n : roll.notes)
        boxes.push_back({n.pitch, n.box.x, std::round(n.box.y * 100) / 100, std::round(n.box.h * 100) / 100, n.next,
                         n.lit, n.soft});
    return boxes;
}

// 22 white keys of 10 px (C3..C6), two 2/4 bars over 176 px above the line where the music stands:
// a crotchet is 44 px.
constexpr RollFrame kFrame{224, 200, 2, 0};

TEST(PianoRoll, PressesMoveItStepByStepAndLightWhatSounds) {
    EngineRig rig(twoHandPiece(), 60);
    const RollSource source = makeRollSource(rig.state([](PlayState& s) { return s.piece; }));
    ASSERT_TRUE(source.known);
    EXPECT_EQ(source.notes.size(), 5u);
    auto rollNow = [&] {
        const RollMoment moment = rig.state([](PlayState& s) { return momentOf(s, true); });
        return rollOf(source, moment, nowTick(source, moment, PlayClock::now()), kFrame);
    };
    struct Case {
        const char* what;
        std::vector<ShortMessage> keys;
        double now;
        std::vector<Box> boxes;  // in rising tick: C5 and C3, E5, G5 and G3 (each 2 px short at its end)
    } cases[] = {
        {"before any key",
         {},
         0,
         {{72, 142, 134, 42, true, false, false},
          {48, 2, 90, 86, true, false, false},
          {76, 162, 90, 42, false, false, false},
          {79, 182, 2, 86, false, false, false},
          {55, 42, 2, 86, false, false, false}}},
        {"the right hand plays C5: the left hand's C3 still waits, so the roll stays",
         {NoteOn(70, 90)},
         0,
         {{72, 142, 134, 42, false, true, false},
          {48, 2, 90, 86, true, false, false},
          {76, 162, 90, 42, true, false, false},
          {79, 182, 2, 86, false, false, false},
          {55, 42, 2, 86, false, false, false}}},
        {"the left hand plays C3: one crotchet on, both lit, cut at the bottom",
         {NoteOn(40, 90)},
         480,
         {{72, 142, 178, 22, false, true, false},
          {48, 2, 134, 66, false, true, false},
          {76, 162, 134, 42, true, false, false},
          {79, 182, 46, 86, false, false, false},
          {55, 42, 46, 86, true, false, false}}},
        {"both let go and E5 played: C5 and C3 no longer sound (C3's end still shows)",
         {noteOff(70), noteOff(40), NoteOn(71, 90)},
         960,
         {{48, 2, 178, 22, false, false, false},
          {76, 162, 178, 22, false, true, false},
          {79, 182, 90, 86, true, false, false},
          {55, 42, 90, 86, true, false, false}}},
    };
    for (const Case& c : cases) {
        rig.play(c.keys);
        const Roll roll = rollNow();
        EXPECT_EQ(roll.nowTick, c.now) << c.what;
        EXPECT_EQ(roll.range, (KeyboardRange{48, 84})) << c.what;
        EXPECT_EQ(boxesOf(roll), c.boxes) << c.what;
        EXPECT_EQ(roll.splitX, 2 + 8 * 10.0) << c.what;  // after C4, the left hand's last key
    }
}

TEST(PianoRoll, BarsLoopBalanceAndLookingAhead) {
    EngineRig rig(twoHandPiece(), 60);
    const RollSource source = makeRollSource(rig.state([](PlayState& s) { return s.piece; }));
    rig.state([](PlayState& s) {
        s.VoiceMapText[2] = ",1-50";  // the right hand's voice softer from bar 2
        s.loop = PlayState::Loop{2, 2};
    });
    const RollMoment moment = rig.state([](PlayState& s) { return momentOf(s, true); });
    Roll roll = rollOf(source, moment, 0, kFrame);
    ASSERT_EQ(roll.bars.size(), 3u);
    EXPECT_EQ(roll.bars[0].bar, 1);
    EXPECT_EQ(roll.bars[0].y, 176);
    EXPECT_FALSE(roll.bars[0].looped);
    EXPECT_EQ(roll.bars[1].bar, 2);
    EXPECT_EQ(roll.bars[1].y, 88);
    EXPECT_TRUE(roll.bars[1].looped);
    EXPECT_EQ(roll.bars[2].y, 0);
    EXPECT_EQ(roll.beats, (std::vector<double>{132, 44}));  // 2/4: a line on each bar's second crotchet
    ASSERT_TRUE(roll.loopShade);
    EXPECT_EQ(*roll.loopShade, (std::pair{0.0, 88.0}));
    for (const RollNoteBox& n : roll.notes) EXPECT_EQ(n.soft, n.pitch == 79) << n.pitch;  // G5, voice 1, bar 2
    EXPECT_EQ(barAtRoll(roll, 100, 89, 20, 12), 2);                                       // on the line
    EXPECT_EQ(barAtRoll(roll, 10, 80, 20, 12), 2);  // on its number, above the line
    EXPECT_EQ(barAtRoll(roll, 100, 60, 20, 12), -1);

    // Played in another order than written (as a repeat plays it): each bar line shows its written
    // number, and the map, which speaks of written bars, softens the bar that plays written bar 2.
    auto reordered = std::make_shared<Piece>(*source.piece);
    reordered->WrittenBars = {0, 2, 1};
    const Roll byWritten = rollOf(makeRollSource(reordered), moment, 0, kFrame);
    ASSERT_EQ(byWritten.bars.size(), 3u);
    EXPECT_EQ(byWritten.bars[0].written, 2);
    EXPECT_EQ(byWritten.bars[1].written, 1);
    for (const RollNoteBox& n : byWritten.notes) EXPECT_EQ(n.soft, n.pitch == 72 || n.pitch == 76) << n.pitch;

    // Looking a bar ahead: everything one bar (88 px) lower; the balance off: nothing softened.
    RollFrame ahead = kFrame;
    ahead.lookTicks = 960;
    RollMoment plain = moment;
    plain.balanceDisabled = true;
    roll = rollOf(source, plain, 0, ahead);
    ASSERT_EQ(roll.bars.size(), 2u);
    EXPECT_EQ(roll.bars[0].bar, 2);
    EXPECT_EQ(roll.bars[0].y, 176);
    for (const RollNoteBox& n : roll.notes) EXPECT_FALSE(n.soft);

    // One hand: no split line; no piece: a hint and nothing else.
    RollMoment oneHand = moment;
    oneHand.twoHands = false;
    EXPECT_EQ(rollOf(source, oneHand, 0, kFrame).splitX, -1);
    const RollSource none = makeRollSource(std::make_shared<const Piece>());
    const Roll empty = rollOf(none, RollMoment{}, 0, kFrame);
    EXPECT_EQ(empty.hint, kRollHint);
    EXPECT_TRUE(empty.notes.empty() && empty.bars.empty());
    EXPECT_EQ(empty.range, kFullKeyboard);
}

TEST(PianoRoll, TheScoreClockMovesItBetweenPressesUpToWhereTheMusicWaits) {
    EngineRig rig(twoHandPiece(), 60);
    const RollSource source = makeRollSource(rig.state([](PlayState& s) { return s.piece; }));
    RollMoment moment;
    moment.timed = true;
    const PlayClock::time_point t0 = PlayClock::now();
    moment.clocks[kRightHand] = {true, t0, 480, 0.001, 960};  // a tick a millisecond, waiting at bar 2
    EXPECT_DOUBLE_EQ(nowTick(source, moment, t0), 480);
    EXPECT_DOUBLE_EQ(nowTick(source, moment, t0 + std::chrono::milliseconds(200)), 680);
    EXPECT_TRUE(clockRuns(moment, t0 + std::chrono::milliseconds(200)));
    EXPECT_DOUBLE_EQ(nowTick(source, moment, t0 + std::chrono::seconds(2)), 960);
    EXPECT_FALSE(clockRuns(moment, t0 + std::chrono::seconds(2)));
    // No tempo yet: the clock stands where the press put it.
    moment.clocks[kRightHand].secondsPerTick = 0;
    EXPECT_DOUBLE_EQ(nowTick(source, moment, t0 + std::chrono::seconds(2)), 480);
    EXPECT_FALSE(clockRuns(moment, t0));
    // Not anchored yet: where the next steps are.
    moment.clocks[kRightHand].anchored = false;
    EXPECT_DOUBLE_EQ(nowTick(source, moment, t0), 0);
    // Both hands at their ends: the end of the last note.
    moment.timed = false;
    moment.twoHands = true;
    moment.pressCount = {3, 2};
    EXPECT_DOUBLE_EQ(nowTick(source, moment, t0), 1920);
}

// A key struck again at once shows as two notes: each box ends a little before the next begins.
TEST(PianoRoll, RepeatedNotesStayApart) {
    std::string notes = timeSignature(0, 4, 2);
    for (int i = 0; i < 8; ++i) notes += note(0, 72, 240);  // eight repeated C5 quavers
    const RollSource source = makeRollSource(readPiece(file(480, {chunk({notes})})));
    const Roll roll = rollOf(source, RollMoment{}, 0, {224, 400, 1, 0});
    ASSERT_EQ(roll.notes.size(), 8u);
    for (std::size_t i = 0; i + 1 < roll.notes.size(); ++i) {
        const RollBox& earlier = roll.notes[i].box;
        const RollBox& later = roll.notes[i + 1].box;  // higher up: it comes later
        EXPECT_GE(earlier.y - (later.y + later.h), kNoteGap - 1e-9) << i;
        EXPECT_GT(earlier.h, 10) << i;
    }
}

// A dense piece opens close enough for its shortest common note to be 6 px long; never further out
// than the player's zoom.
TEST(PianoRoll, TheFirstZoomFollowsThePiecesDensity) {
    auto source = [](int length) {
        std::string notes = timeSignature(0, 4, 2);
        for (int i = 0; i < 32; ++i) notes += note(0, 60 + i % 12, length);
        return makeRollSource(readPiece(file(480, {chunk({notes})})));
    };
    const RollSource semiquavers = source(120), crotchets = source(480);
    struct Case {
        const RollSource* source;
        double height;
        int preferred, bars;
    } cases[] = {
        {&semiquavers, 200, 4, 2}, {&semiquavers, 200, 1, 1}, {&semiquavers, 800, 16, 8}, {&semiquavers, 800, 4, 4},
        {&semiquavers, 50, 4, 1},  {&crotchets, 200, 16, 8},  {&crotchets, 200, 4, 4},    {&crotchets, 0, 4, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zoomFor(*c.source, c.height, c.preferred), c.bars) << c.height << " " << c.preferred;
    EXPECT_EQ(zoomFor(makeRollSource(nullptr), 300, 8), 8);  // no piece: the player's zoom
}

}  // namespace
}  // namespace brv
