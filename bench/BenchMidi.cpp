/*
 * Builds Standard MIDI File bytes in memory and finds the largest file of one extension in a
 * directory. generateSmf writes the header, then wraps the conductor and each track body with
 * chunk, which adds the MTrk tag and a big-endian length. Event delta times go through
 * appendVariableLength.
 */
#include "BenchMidi.h"

#include <cstdint>

namespace brv::bench {
namespace {

// Seven bits go in each byte, the high bit is set on every byte but the last, and the most
// significant byte comes first. The groups are gathered low-first, then emitted reversed. 400
// gives 0x83 0x10 (3*128+16); 80 gives one byte.
void appendVariableLength(std::string& out, std::uint32_t value) {
    char bytes[5];
    int n = 0;
    bytes[n++] = static_cast<char>(value & 0x7F);
    while (value >>= 7) bytes[n++] = static_cast<char>(0x80 | (value & 0x7F));
    while (n) out += bytes[--n];
}

void appendBe32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

std::string chunk(const std::string& body) {
    std::string out = "MTrk";
    appendBe32(out, static_cast<std::uint32_t>(body.size()));
    return out + body;
}

}  // namespace

std::string generateSmf(int notes, int tracks) {
    std::string file = "MThd";
    appendBe32(file, 6);
    const int chunks = tracks + 1;
    // Format 1, a 16-bit chunk count that includes the conductor, and 480 ticks per crotchet, all
    // big-endian.
    file += {0, 1, char(chunks >> 8), char(chunks & 0xFF), char(480 >> 8), char(480 & 0xFF)};

    std::string conductor;
    conductor += std::string("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);
    conductor += std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7);
    conductor += std::string("\x00\xFF\x2F\x00", 4);
    file += chunk(conductor);

    for (int t = 0; t < tracks; ++t) {
        // The first notes % tracks tracks take one extra note: 10 notes on 3 tracks give 4, 3 and
        // 3.
        const int count = notes / tracks + (t < notes % tracks ? 1 : 0);
        std::string body;
        body += std::string("\x00\xFF\x03\x05", 4) + "Voice";
        const char status = static_cast<char>(0x90 | (t % 16));
        appendVariableLength(body, static_cast<std::uint32_t>(t * 5));  // tracks start 5 ticks apart
        body += status;
        for (int i = 0; i < count; ++i) {
            // After the first note-on everything runs on running status; note-offs are note-ons
            // of velocity 0.
            if (i > 0) appendVariableLength(body, 80);
            // Onsets come 400 + 80 = 480 ticks apart. Pitch stays in 36..95 and velocity in
            // 64..103, so it is never 0.
            const char pitch = static_cast<char>(36 + (i * 7 + t * 5) % 60);
            body += pitch;
            body += static_cast<char>(64 + i % 40);
            appendVariableLength(body, 400);
            body += pitch;
            body += '\0';
        }
        body += std::string("\x00\xFF\x2F\x00", 4);
        file += chunk(body);
    }
    return file;
}

std::filesystem::path largestFile(const std::filesystem::path& dir, const std::string& extension) {
    std::filesystem::path largest;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return largest;
    // Strict > keeps the first-seen of equal sizes; the extension compared includes its dot.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == extension &&
            (largest.empty() || e.file_size() > std::filesystem::file_size(largest)))
            largest = e.path();
    return largest;
}

}  // namespace brv::bench
