#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brv {

// Every number the user types or a file holds is read this way: blanks are skipped wherever
// they stand ("1 2" is 12), then an optional sign, decimal digits with one point and an optional
// exponent, or a hexadecimal number after "&H". Reading stops at the first other character; a text
// without digits gives 0, so "12-24" gives 12 and "abc" gives 0. Overflowing exponents give +-inf.
double leadingNumber(std::string_view text);

// The value of one hexadecimal digit (either case), -1 for any other character.
int hexDigitValue(char c);

// Nearest whole number, halves to the even neighbour (12.5 -> 12, 13.5 -> 14).
double roundHalfEven(double value);

// RoundHalfEven, then clamped into [low, high]; NaN gives the value nearest 0 in the range.
// This is how a number becomes an index, so a wild value can never address outside a table.
int roundToInt(double value, int low, int high);

// The number with its sign position: " 12", "-3", " 1.5", " 0.5". Non-whole numbers keep up to 15
// significant digits without trailing zeros.
std::string signedNumberText(double value);

// A voice range text: one voice ("3"), or first and last voice joined by "-" ("1-100"); "0" names no
// voice. The low voice is the leading number of the text, the high voice the leading number of
// what follows the first "-" (or of the whole text when there is no "-").
struct VoiceRange {
    double low = 0;
    double high = 0;
    bool contains(double voice) const { return low <= voice && voice <= high; }
};
VoiceRange readVoiceRange(std::string_view text);

// The bytes as UTF-8: valid UTF-8 sequences are kept, every other byte is read as Latin-1.
std::string asUtf8(std::string_view bytes);

// Appends the UTF-8 bytes of the code point `code` (at most 0x10FFFF) to `out`.
void appendUtf8(std::string& out, std::uint32_t code);

// Line end of every text the program writes for the user (log pane, map files).
inline constexpr std::string_view kCrLf = "\r\n";

}  // namespace brv
