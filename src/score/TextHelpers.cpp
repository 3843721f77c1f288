/*
 * Reads and writes the numbers and texts of a score reading. The number reader takes a decimal or
 * &H hexadecimal number from the start of a text, skipping blanks even between its characters, and
 * does whole numbers itself but gives anything else to strtod. Rounding goes half to even and
 * clamps into a range. Number text puts a blank or a minus before the magnitude. The UTF-8 helpers
 * keep valid sequences, turn each stray byte into a two-byte character and encode code points.
 */
#include "TextHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace brv {
namespace {

// Only space, tab and newline count; a carriage return ends a number.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

double leadingNumber(std::string_view text) {
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && isBlank(text[i])) ++i;
    };
    auto peek = [&]() -> char { return i < text.size() ? text[i] : '\0'; };

    skipBlanks();
    // A hexadecimal number has no sign and no fraction, and blanks may fall between its digits:
    // "&H 1F" gives 31, and "&H" with no digits gives 0.
    if (peek() == '&' && i + 1 < text.size() && (text[i + 1] == 'H' || text[i + 1] == 'h')) {
        i += 2;
        double value = 0;
        for (;;) {
            skipBlanks();
            const int d = hexDigitValue(peek());
            if (d < 0) break;
            value = value * 16 + d;
            ++i;
        }
        return value;
    }

    // Collect the characters of a decimal number, without blanks. Whole numbers of up to 15 digits
    // (every tick, note and voice of a file) are exact in a double and computed here; anything
    // else goes to strtod, so the result is correctly rounded.
    std::string number;  // short enough for the small-string buffer in all but odd inputs
    auto keep = [&](char c) { number += c; };
    bool negative = false;
    // The sign is kept in the text for strtod and remembered for the whole-number path.
    if (peek() == '+' || peek() == '-') {
        negative = peek() == '-';
        keep(peek());
        ++i;
    }
    bool anyDigit = false;
    bool seenPoint = false;
    int digits = 0;
    double whole = 0;
    for (;;) {
        skipBlanks();
        const char c = peek();
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            if (!seenPoint) {
                // Only digits before the point build `whole` and count toward the 15-digit limit.
                whole = whole * 10 + (c - '0');
                ++digits;
            }
            keep(c);
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
            keep(c);
        } else {
            break;
        }
        ++i;
    }
    // Without a digit, as in "-" or ".", the result is 0, whatever the sign.
    if (!anyDigit) return 0;

    skipBlanks();
    const char e = peek();
    bool exponent = false;
    // A D exponent is taken like E and written as 'e' for strtod: "1.5D2" gives 150.
    if (e == 'e' || e == 'E' || e == 'd' || e == 'D') {
        const std::size_t save = i;
        const std::size_t saveLength = number.size();
        ++i;
        keep('e');
        skipBlanks();
        if (peek() == '+' || peek() == '-') {
            keep(peek());
            ++i;
        }
        int expDigits = 0;
        for (;;) {
            skipBlanks();
            const char c = peek();
            if (c < '0' || c > '9') break;
            keep(c);
            ++expDigits;
            ++i;
        }
        if (expDigits > 0) {
            exponent = true;
        } else {
            // An exponent letter with no digits after it is not part of the number, so "12e" reads
            // as 12.
            i = save;
            number.resize(saveLength);
        }
    }
    // Example: "- 1 2" gives whole 12 and returns -12 without strtod; a point, an exponent or a
    // 16th digit sends the text to strtod.
    if (!seenPoint && !exponent && digits <= 15) return negative ? -whole : whole;
    return std::strtod(number.c_str(), nullptr);
}

double roundHalfEven(double value) {
    // nearbyint follows the current rounding mode, which is round-to-nearest-even unless someone
    // changed it; the program never does.
    return std::nearbyint(value);
}

int roundToInt(double value, int low, int high) {
    // NaN gives 0 clamped into the range: with low 1 and high 5 it gives 1.
    if (std::isnan(value)) return std::clamp(0, low, high);
    const double r = roundHalfEven(value);
    // The range is checked on the double before any cast, so an out-of-range value is never
    // converted; 2.5 rounds to 2, and 1e12 with high 127 gives 127.
    if (r <= low) return low;
    if (r >= high) return high;
    return static_cast<int>(r);
}

std::string signedNumberText(double value) {
    // Zero and negative zero both give " 0".
    if (value == 0) return " 0";  // also for -0
    const char sign = value < 0 ? '-' : ' ';
    const double magnitude = std::fabs(value);
    char buffer[64];
    // A whole magnitude below 1e15 prints with no fraction, so 3 gives " 3"; others print with 15
    // significant digits, so -2.5 gives "-2.5".
    if (std::isfinite(magnitude) && magnitude < 1e15 && magnitude == std::trunc(magnitude)) {
        std::snprintf(buffer, sizeof buffer, "%.0f", magnitude);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.15G", magnitude);
    }
    return sign + std::string(buffer);
}

namespace {

// Length of the valid UTF-8 sequence at `i`, or 0.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    unsigned min = 0;
    // Lead bytes C0, C1 and F5 and above only begin overlong or out-of-range sequences, so they
    // are refused at once.
    if (b0 >= 0xC2 && b0 <= 0xDF)
        n = 2, min = 0x80;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        n = 3, min = 0x800;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        n = 4, min = 0x10000;
    else
        return 0;
    if (i + n > s.size()) return 0;
    // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three and 0x07 for
    // four.
    unsigned code = b0 & (0x7Fu >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        code = (code << 6) | (b & 0x3Fu);
    }
    // Overlong forms, code points past U+10FFFF and UTF-16 surrogates all count as invalid.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::string asUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
        } else if (const std::size_t n = utf8SequenceLength(bytes, i)) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            // A stray byte is taken as the code point of the same value: 0xE9 alone becomes C3 A9.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
            ++i;
        }
    }
    return out;
}

void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

VoiceRange readVoiceRange(std::string_view text) {
    VoiceRange range;
    // `high` is read after the first dash, or from the whole text when there is none: "60-72"
    // gives 60 and 72, and "5" gives 5 and 5.
    range.low = leadingNumber(text);
    const auto dash = text.find('-');
    range.high = leadingNumber(dash == std::string_view::npos ? text : text.substr(dash + 1));
    return range;
}

}  // namespace brv
