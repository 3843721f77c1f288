/*
 * Checks the text and number helpers: reading a leading number as users type it, rounding halves
 * to even, clamping rounded values into a range, writing signed numbers, reading voice ranges and
 * turning bytes into UTF-8.
 */
#include "score/TextHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brv {
namespace {

TEST(LeadingNumber, ReadsNumbersAsTypedByUsersAndFiles) {
    struct Case {
        const char* text;
        double value;
    };
    // Spaces inside a number are skipped, "d" works like "e", and an exponent mark without digits
    // is ignored. "&H" starts a hexadecimal number that stops at the first non-hex character, a
    // doubled sign gives 0, and "0x10" reads only its leading 0.
    const Case cases[] = {
        {"12", 12},     {"12-24", 12}, {"1 2", 12},    {"  -3", -3}, {"- 3", -3},  {"+5", 5},
        {"abc", 0},     {"", 0},       {"-", 0},       {".", 0},     {"1.5", 1.5}, {".5", 0.5},
        {"1.2.3", 1.2}, {"1e3", 1000}, {"1E-2", 0.01}, {"2d2", 200}, {"1e", 1},    {"1e+", 1},
        {"1 e 2", 100}, {"&H1F", 31},  {"&h 1 f", 31}, {"&H", 0},    {"&Hzz", 0},  {"&H3z", 3},
        {"12abc", 12},  {"\t7\n", 7},  {"--5", 0},     {"0x10", 0},  {"007", 7},   {"64 ", 64},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << '"' << c.text << '"';
    // An exponent too large for a double gives infinity rather than a clamped value.
    EXPECT_TRUE(std::isinf(leadingNumber("1e999")));
}

TEST(RoundHalfEven, RoundsHalvesToTheEvenNeighbour) {
    const double cases[][2] = {{12.5, 12}, {13.5, 14}, {-2.5, -2}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {-0.6, -1}};
    // Only exact halves go to the even neighbour: 2.4999 rounds down and -0.6 rounds to -1.
    for (const auto& c : cases) EXPECT_EQ(roundHalfEven(c[0]), c[1]) << c[0];
}

TEST(RoundToInt, ClampsWildValuesIntoTheRange) {
    EXPECT_EQ(roundToInt(12.5, 0, 100), 12);
    EXPECT_EQ(roundToInt(1e300, 0, 2000), 2000);
    EXPECT_EQ(roundToInt(-1e300, -5, 5), -5);
    // NaN gives 0 when 0 lies in the range, otherwise the low end: 3 for 3..9, 0 for -3..9.
    EXPECT_EQ(roundToInt(std::nan(""), 3, 9), 3);
    EXPECT_EQ(roundToInt(std::nan(""), -3, 9), 0);
    EXPECT_EQ(roundToInt(INFINITY, 0, 127), 127);
}

TEST(SignedNumberText, WritesTheSignPositionAndShortNumbers) {
    struct Case {
        double value;
        const char* text;
    };
    // Zero, even negative zero, and positive numbers get a leading space. Up to 15 significant
    // digits are kept, so 0.1 + 0.2 shows as 0.3. Very large or small values use E notation with a
    // signed two-digit exponent.
    const Case cases[] = {
        {12, " 12"},         {-3, "-3"},       {0, " 0"},
        {-0.0, " 0"},        {1.5, " 1.5"},    {0.5, " 0.5"},
        {-0.25, "-0.25"},    {2000, " 2000"},  {1.0 / 3, " 0.333333333333333"},
        {0.1 + 0.2, " 0.3"}, {1e20, " 1E+20"}, {123456789012345, " 123456789012345"},
        {0.00001, " 1E-05"},
    };
    for (const Case& c : cases) EXPECT_EQ(signedNumberText(c.value), c.text) << c.value;
}

TEST(ReadVoiceRange, ReadsOneVoiceOrAFirstAndLast) {
    struct Case {
        const char* text;
        double low, high;
    };
    // A missing or unreadable part reads as 0: "2-" gives high 0 and "a-5" gives low 0. Fractions
    // are kept as they are.
    const Case cases[] = {{"1-100", 1, 100}, {"3", 3, 3},   {"0", 0, 0},       {"", 0, 0},
                          {"2-", 2, 0},      {"a-5", 0, 5}, {" 4 - 6 ", 4, 6}, {"1.5-3", 1.5, 3}};
    for (const Case& c : cases) {
        const VoiceRange r = readVoiceRange(c.text);
        EXPECT_EQ(r.low, c.low) << c.text;
        EXPECT_EQ(r.high, c.high) << c.text;
    }
    // Both ends of the range are included: 100 is inside 1-100, 101 is not.
    EXPECT_TRUE(readVoiceRange("1-100").contains(100));
    EXPECT_FALSE(readVoiceRange("1-100").contains(101));
    EXPECT_FALSE(readVoiceRange("0").contains(1));
}

TEST(AsUtf8, KeepsUtf8AndReadsOtherBytesAsLatin1) {
    EXPECT_EQ(asUtf8("Caf\xC3\xA9"), "Caf\xC3\xA9");
    // A byte that starts no valid UTF-8 sequence is read as Latin-1: 0xE9 becomes the two bytes C3
    // A9. A cut-short sequence or an encoded surrogate is converted byte by byte in the same way.
    EXPECT_EQ(asUtf8("Caf\xE9"), "Caf\xC3\xA9");
    EXPECT_EQ(asUtf8("\xC3"), "\xC3\x83");                          // a sequence cut short
    EXPECT_EQ(asUtf8("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xC2\x80");  // a surrogate is no UTF-8
    EXPECT_EQ(asUtf8("\xF0\x9F\x8E\xB9"), "\xF0\x9F\x8E\xB9");
}

}  // namespace
}  // namespace brv
