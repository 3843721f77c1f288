// Keys shaped before the engine: a bounce is one press, a latched key lets go with the next press,
// and the strike's loudness follows the chosen curve; by default every message passes as it came.

#include "performance/ComputerKeyboard.h"
#include "performance/InputShaping.h"
#include "support/EngineRig.h"
#include "support/MidiXmlFixture.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

using namespace fixture;
using namespace testing;
using Messages = std::vector<ShortMessage>;
using Loudness = InputSettings::Loudness;

TEST(InputShaping, LoudnessCurvesKeepTheEndsAndHonourTheFloor) {
    struct Case {
        Loudness loudness;
        int fixed, floor;
        std::vector<int> shaped;  // for strikes of 1, 32, 64, 100, 127
    } cases[] = {
        {Loudness::AsPlayed, 80, 1, {1, 32, 64, 100, 127}},   {Loudness::Softer, 80, 1, {1, 14, 42, 87, 127}},
        {Loudness::Harder, 80, 1, {7, 56, 84, 110, 127}},     {Loudness::Fixed, 80, 1, {80, 80, 80, 80, 80}},
        {Loudness::AsPlayed, 80, 40, {40, 40, 64, 100, 127}},  // no press is silent
        {Loudness::Fixed, 20, 40, {40, 40, 40, 40, 40}},
    };
    for (const Case& c : cases) {
        InputSettings settings;
        settings.loudness = c.loudness;
        settings.fixedVelocity = c.fixed;
        settings.floor = c.floor;
        std::vector<int> shaped;
        for (int v : {1, 32, 64, 100, 127}) shaped.push_back(shapedVelocity(settings, v));
        EXPECT_EQ(shaped, c.shaped) << int(c.loudness) << " floor " << c.floor;
    }
}

TEST(InputShaping, ABounceIsOnePressWithItsRelease) {
    using namespace std::chrono;
    const steady_clock::time_point t0{};
    auto run = [&](InputSettings settings, std::vector<std::pair<int, ShortMessage>> timed) {
        InputShaper shaper(settings);
        Messages out;
        for (const auto& [ms, m] : timed) {
            const auto shaped = shaper.shape(m, t0 + milliseconds(ms));
            for (int i = 0; i < shaped.count; ++i) out.push_back(shaped.messages[std::size_t(i)]);
        }
        return out;
    };
    const std::vector<std::pair<int, ShortMessage>> bouncing = {
        {0, NoteOn(60, 90)},   {20, noteOff(60)},    {30, NoteOn(60, 70)},
        {45, noteOff(60)},     {50, NoteOn(62, 80)}, {60, noteOff(62)},
        {200, NoteOn(60, 90)}, {210, noteOff(60)},   {215, packShortMessage(0xB0, 64, 127)}};
    InputSettings sameKey;
    sameKey.guardMillis = 80;
    EXPECT_EQ(run(sameKey, bouncing), (Messages{NoteOn(60, 90), noteOff(60), NoteOn(62, 80), noteOff(62),
                                                NoteOn(60, 90), noteOff(60), packShortMessage(0xB0, 64, 127)}));
    InputSettings anyKey = sameKey;
    anyKey.guardAnyKey = true;  // the neighbouring key struck by the same tremor goes too
    EXPECT_EQ(run(anyKey, bouncing),
              (Messages{NoteOn(60, 90), noteOff(60), NoteOn(60, 90), noteOff(60), packShortMessage(0xB0, 64, 127)}));
    EXPECT_EQ(run(InputSettings{}, bouncing).size(), bouncing.size());  // off: everything passes
}

// Through the MIDI layer into the engine, as a player's keys arrive.
TEST(InputShaping, TheEngineGetsTheShapedKeys) {
    // C4 D4 E4 F4, a crotchet each.
    auto piece =
        readPiece(file(480, {chunk({note(0, 60, 480), note(0, 62, 480), note(0, 64, 480), note(0, 65, 480)})}));
    {
        // A bounce of a tenth of a millisecond within a 300 ms guard: one step.
        EngineRig rig(piece);
        InputSettings guard;
        guard.guardMillis = 300;
        rig.system->setInputSettings(guard);
        rig.play({NoteOn(70, 100), NoteOn(70, 100), noteOff(70), noteOff(70)});
        EXPECT_EQ(rig.sent(), (Messages{NoteOn(60, 100), noteOff(60)}));
    }
    {
        // The latch: no key held, each press ends the step before; loudness fixed at 50.
        EngineRig rig(piece);
        InputSettings latch;
        latch.latch = true;
        latch.loudness = Loudness::Fixed;
        latch.fixedVelocity = 50;
        rig.system->setInputSettings(latch);
        rig.play({NoteOn(70, 120), noteOff(70), NoteOn(71, 10), NoteOn(72, 127), noteOff(71)});
        EXPECT_EQ(rig.sent(), (Messages{NoteOn(60, 50), noteOff(60), NoteOn(62, 50), noteOff(62), NoteOn(64, 50)}));
        rig.state([](PlayState& s) {
            EXPECT_EQ(s.RightPressCount, 3);
            EXPECT_EQ(s.RightReleaseCount, 2);
        });
    }
}

// The keys a switch interface types (space, Enter, the digits, the keypad's too) each play on a
// key of their own, so the re-press guard and the held-key bookkeeping never take two for one.
TEST(ComputerKeys, SwitchKeysPlayEachOnAKeyOfItsOwn) {
    struct Case {
        int code;
        int row, column;
        int number;  // the key number it sends with the split at 60, one hand
    } cases[] = {
        {2, 0, 0, 61},  {11, 0, 9, 70}, {79, 0, 0, 61}, {82, 0, 9, 70},  {73, 0, 8, 69},  // 1, 0, keypad 1, 0, 9
        {57, 4, 0, 61}, {28, 4, 1, 62}, {96, 4, 2, 63},                                   // space, Enter, keypad Enter
        {16, 1, 0, 61}, {53, 3, 9, 70}, {1, -1, -1, 0}, {58, -1, -1, 0}, {0, -1, -1, 0},  // Q, /, Escape, Caps Lock
    };
    for (const Case& c : cases) {
        const ComputerKey key = computerKeyAtCode(c.code);
        EXPECT_EQ(key.row, c.row) << c.code;
        EXPECT_EQ(key.column, c.column) << c.code;
        const ShortMessage down = computerKeyMessage(key, true, false, 60);
        EXPECT_EQ(down == 0 ? 0 : int(data1Of(down)), c.number) << c.code;
    }
    // Enter is on the right hand's side of the split in two-hand mode, as the space bar is.
    EXPECT_EQ(int(data1Of(computerKeyMessage({4, 1}, true, true, 60))), 62);
    EXPECT_EQ(computerKeyMessage({4, 1}, false, true, 127), packShortMessage(0x84, 127, 0));
}

}  // namespace
}  // namespace brv
