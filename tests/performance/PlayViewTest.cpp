// What the keyboard strip and the progress line show, as data: the keys sounding per hand, the
// keys of each hand's next step, and where the performance is.

#include "performance/PlayView.h"
#include "performance/StripLayout.h"
#include "support/EngineRig.h"
#include "support/MidiXmlFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brv {
namespace {

using namespace fixture;
using namespace testing;

std::bitset<128> keys(std::initializer_list<int> notes) {
    std::bitset<128> set;
    for (int n : notes) set.set(std::size_t(n));
    return set;
}

TEST(PlayView, FollowsTheEngineKeyByKey) {
    // Right hand (voice 1): C5 E5 with G5 then D5 over two 2/4 bars; left hand (voice 2): C3, G3. The
    // reader counts the bar where the last notes end as the last bar: 3.
    PieceSettings two;
    two.RightHandVoices = "1";
    two.LeftHandVoices = "2";
    EngineRig rig(readPiece(file(480, {chunk({timeSignature(0, 2, 2), note(0, 72, 480), on(0, 76), on(0, 79),
                                              off(480, 76), off(0, 79), note(0, 74, 960)}),
                                       chunk({note(0, 48, 960), note(0, 55, 960)})}),
                            two, false),
                  60);
    struct Case {
        const char* what;
        std::vector<ShortMessage> keys;
        std::bitset<128> rightSounding, rightNext, leftSounding, leftNext;
        int rightStep, leftStep, bar;
        const char* progress;
    };
    const Case cases[] = {
        {"before any key",
         {},
         {},
         keys({72}),
         {},
         keys({48}),
         0,
         0,
         0,
         "Bar 0 of 3   Right hand: step 0 of 3   Left hand: step 0 of 2"},
        {"right hand down",
         {NoteOn(70, 90)},
         keys({72}),
         keys({76, 79}),
         {},
         keys({48}),
         1,
         0,
         1,
         "Bar 1 of 3   Right hand: step 1 of 3   Left hand: step 0 of 2"},
        {"left hand down",
         {NoteOn(40, 90)},
         keys({72}),
         keys({76, 79}),
         keys({48}),
         keys({55}),
         1,
         1,
         1,
         "Bar 1 of 3   Right hand: step 1 of 3   Left hand: step 1 of 2"},
        {"right hand up",
         {noteOff(70)},
         {},
         keys({76, 79}),
         keys({48}),
         keys({55}),
         1,
         1,
         1,
         "Bar 1 of 3   Right hand: step 1 of 3   Left hand: step 1 of 2"},
        {"to the end",
         {NoteOn(70, 90), NoteOn(70, 90), NoteOn(41, 80)},
         keys({74, 76, 79}),
         {},
         keys({48, 55}),
         {},
         3,
         2,
         2,
         "Bar 2 of 3   Right hand: End of the piece: press Stop, or go to a bar   Left hand: End of the piece: "
         "press Stop, or go to a bar"},
    };
    for (const Case& c : cases) {
        rig.play(c.keys);
        const PlayView view = rig.state([](PlayState& s) { return viewOf(s, true); });
        EXPECT_EQ(view.hands[kRightHand].sounding, c.rightSounding) << c.what;
        EXPECT_EQ(view.hands[kRightHand].next, c.rightNext) << c.what;
        EXPECT_EQ(view.hands[kLeftHand].sounding, c.leftSounding) << c.what;
        EXPECT_EQ(view.hands[kLeftHand].next, c.leftNext) << c.what;
        EXPECT_EQ(view.hands[kRightHand].step, c.rightStep) << c.what;
        EXPECT_EQ(view.hands[kLeftHand].step, c.leftStep) << c.what;
        EXPECT_EQ(view.bar, c.bar) << c.what;
        EXPECT_EQ(view.splitNote, 60) << c.what;
        EXPECT_EQ(progressText(view), c.progress) << c.what;
    }
    // Silencing everything empties both hands; one-hand mode names no left hand.
    rig.state([](PlayState& s) { releaseSoundingNotes(s); });
    const PlayView silent = rig.state([](PlayState& s) { return viewOf(s, false); });
    EXPECT_TRUE(silent.hands[kRightHand].sounding.none() && silent.hands[kLeftHand].sounding.none());
    EXPECT_EQ(progressText(silent), "Bar 2 of 3   Steps: End of the piece: press Stop, or go to a bar");
    EXPECT_EQ(progressText(viewOf(PlayState{}, false)), kNothingToPlayText);  // no piece, or one being read
}

TEST(PlayView, TwoHandsNameTheirVoices) {
    using namespace fixture;
    PieceSettings two;
    two.RightHandVoices = "1-2";
    two.LeftHandVoices = "3-4";
    const auto piece =
        readPiece(file(480, {chunk({name(0, "Soprano"), note(0, 72, 480)}), chunk({name(0, "Alto"), note(0, 67, 480)}),
                             chunk({name(0, "Bass"), note(0, 48, 480)}), chunk({note(0, 43, 480)})}),
                  two, false);
    PlayState state;
    state.piece = piece;
    state.LastBar = 1;
    EXPECT_EQ(progressText(viewOf(state, true)),
              "Bar 0 of 1   Right hand (Soprano, Alto): step 0 of 1   Left hand (Bass): step 0 of 1");
    EXPECT_EQ(progressText(viewOf(state, false)), "Bar 0 of 1   Steps: step 0 of 1");
    // The way of playing, when it is not a step a press, follows.
    setPressPlays(state, PressPlays::Beat, true, true);
    EXPECT_EQ(progressText(viewOf(state, true)),
              "Bar 0 of 1   Right hand (Soprano, Alto): step 0 of 1   Left hand (Bass): step 0 of 1   A press plays a "
              "beat, every beat takes a press, the left hand plays by itself");
    setPressPlays(state, PressPlays::Bar, false, false);
    EXPECT_EQ(progressText(viewOf(state, false)), "Bar 0 of 1   Steps: step 0 of 1   A press plays a bar");
}

// The strip as every face lays it out: its keys under the roll's columns, the hand that sounds a
// key, the split, and a ruler whose every pixel chooses a bar and whose edges choose none.
TEST(StripLayout, PutsTheKeysUnderTheRollAndEveryRulerPixelOnABar) {
    PlayView view;
    view.hands[kRightHand].sounding = keys({64});
    view.hands[kLeftHand].sounding = keys({64, 49});  // the right hand wins a key both sound
    view.hands[kLeftHand].next = keys({50});
    view.twoHands = true;
    view.splitNote = 59;
    view.lastBar = 7;
    view.bar = 3;
    view.loopFirst = 0;  // bar 0 has no place on the ruler: the shade starts at bar 1
    view.loopLast = 9;   // and ends at the last bar
    view.writtenBars = std::make_shared<const std::vector<int>>(std::vector<int>{0, 1, 2, 1, 2, 3, 4, 5});
    const KeyboardRange range = rangeFor(48, 72, 59);
    const StripLayout s = stripOf(view, range, 703, 100, 1);

    ASSERT_EQ(s.keys.size(), std::size_t(range.highest - range.lowest + 1));
    bool blackSeen = false;
    for (const StripKey& k : s.keys) {
        blackSeen = blackSeen || k.black;
        EXPECT_FALSE(blackSeen && !k.black) << "a white key over a black one: " << k.note;
        const KeySpan column = keySpanOf(k.note, range, kRollInset, 703 - 2 * kRollInset);
        EXPECT_DOUBLE_EQ(k.x, column.left) << k.note;
        EXPECT_DOUBLE_EQ(k.w, column.width) << k.note;
        EXPECT_EQ(k.sounding, k.note == 64 ? kRightHand : k.note == 49 ? kLeftHand : -1) << k.note;
        EXPECT_EQ(k.nextLeft, k.note == 50) << k.note;
    }
    EXPECT_DOUBLE_EQ(s.splitX, lineAfter(59, range, kRollInset, 703 - 2 * kRollInset));
    EXPECT_LT(s.keysBottom, s.rulerY);

    ASSERT_TRUE(s.loop.has_value());
    EXPECT_DOUBLE_EQ(s.loop->first, s.rulerX);
    EXPECT_DOUBLE_EQ(s.loop->second, s.rulerX + s.rulerW);
    EXPECT_EQ(s.jumps, std::vector<double>{s.rulerX + 2 * s.perBar});  // played bar 3 goes back to bar 1
    const double y = s.rulerY + 1;
    for (double x = s.rulerX; x < s.rulerX + s.rulerW; x += 0.5) {
        const int bar = barAtStrip(s, x, y);
        ASSERT_GE(bar, 1) << x;
        ASSERT_LE(bar, 7) << x;
    }
    EXPECT_EQ(barAtStrip(s, s.rulerX + s.rulerW - 0.01, y), 7);
    for (const auto& [x, yy] : {std::pair{s.rulerX - 1, y},
                                {s.rulerX + s.rulerW, y},
                                {s.rulerX + 1, s.rulerY - 1},
                                {s.rulerX + 1, s.rulerY + s.rulerH}})
        EXPECT_EQ(barAtStrip(s, x, yy), -1) << x << "," << yy;

    view.lastBar = 0;  // no piece: a ruler with no bar on it
    EXPECT_EQ(barAtStrip(stripOf(view, range, 703, 100, 1), s.rulerX + 5, y), -1);
    for (const StripKey& k : stripOf(view, range, 0, 0, 1).keys) {  // a window not yet laid out
        EXPECT_TRUE(k.w >= 0 && k.h >= 0 && std::isfinite(k.x)) << k.note;
    }
}

}  // namespace
}  // namespace brv
