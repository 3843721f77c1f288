#include "performance/VoiceBalance.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

VoiceReductionTable withVoice(int voice, int value) {
    VoiceReductionTable t{};
    t[voice] = std::int16_t(value);
    return t;
}

TEST(ApplyBarBalance, SetsTheNamedVoicesOutright) {
    struct Case {
        const char* text;
        std::vector<std::pair<int, int>> expected;  // voice, reduction; every other voice keeps 7
    };
    const Case cases[] = {
        {",2-15,3-15,4-15", {{2, 15}, {3, 15}, {4, 15}}},
        {",3-0", {{3, 0}}},
        {",5", {{5, 5}}},                 // no hyphen: the percentage is read from the item's start
        {",3,5-40", {{3, 40}, {5, 40}}},  // the first item's hyphen search runs past its comma
        {",2-10,2-30", {{2, 30}}},        // the later item wins
        {",2-12.5", {{2, 12}}},           // halves to even
        {",2-13.5%", {{2, 14}}},          // trailing characters are not read
        {"2-50", {}},                     // no comma, no item
        {",101-50,-1-50", {}},            // voices outside 0..100 change nothing
        {",100-99999", {{100, 32767}}},   // held at the limits of a 16-bit number
        {",0--99999", {{0, -32768}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        VoiceReductionTable t;
        t.fill(7);
        applyBarBalance(t, c.text);
        VoiceReductionTable expected;
        expected.fill(7);
        for (auto [voice, value] : c.expected) expected[voice] = std::int16_t(value);
        EXPECT_EQ(t, expected) << c.text;
    }
}

TEST(RebuildVoiceReduction, AppliesBarsInOrderUpToTheBar) {
    VoiceMap map{};
    map[0] = ",1-10";
    map[1] = ",1-20";
    map[3] = ",2-50";
    VoiceReductionTable t;
    t.fill(99);
    rebuildVoiceReduction(t, map, 1, false);
    EXPECT_EQ(t, withVoice(1, 20));  // bar 1 after bar 0; everything else back to 0
    rebuildVoiceReduction(t, map, 2, false);
    EXPECT_EQ(t, withVoice(1, 20));  // a bar without text leaves the balance of the bars before
    rebuildVoiceReduction(t, map, 5000, false);
    VoiceReductionTable both = withVoice(1, 20);
    both[2] = 50;
    EXPECT_EQ(t, both);
    rebuildVoiceReduction(t, map, 3, true);  // balance disabled: all at full loudness
    EXPECT_EQ(t, VoiceReductionTable{});
    rebuildVoiceReduction(t, map, -1, false);
    EXPECT_EQ(t, VoiceReductionTable{});
}

}  // namespace
}  // namespace brv
