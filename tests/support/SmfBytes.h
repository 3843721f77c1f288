#pragma once

// Standard MIDI File bytes written in a readable form: hex bytes, "quoted ASCII", and comments
// after ';' to the end of the line.
//   bytes("00 90 3C 64   ; note-on C4")

#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brv::smf {

inline std::string bytes(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == ';') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '"') {
            const auto close = text.find('"', i + 1);
            out.append(text.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (std::isxdigit(static_cast<unsigned char>(c))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
            i += 2;
        } else {
            ++i;
        }
    }
    return out;
}

inline std::string be32(std::uint32_t v) {
    return {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
}

inline std::string header(int format, int tracks, int division) {
    return "MThd" + be32(6) + std::string{char(format >> 8),   char(format & 0xFF), char(tracks >> 8),
                                          char(tracks & 0xFF), char(division >> 8), char(division & 0xFF)};
}

inline std::string track(std::string_view readable) {
    const std::string body = bytes(readable);
    return "MTrk" + be32(static_cast<std::uint32_t>(body.size())) + body;
}

}  // namespace brv::smf
