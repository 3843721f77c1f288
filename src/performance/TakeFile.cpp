#include "TakeFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace brv {
namespace {

void bigEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += char((value >> (8 * i)) & 0xFF);
}

void variableLength(std::string& out, std::uint32_t value) {
    char bytes[5];
    int n = 0;
    bytes[n++] = char(value & 0x7F);
    while (value >>= 7) bytes[n++] = char(0x80 | (value & 0x7F));
    while (n > 0) out += bytes[--n];
}

std::uint32_t ticksOf(std::chrono::steady_clock::duration elapsed) {
    const double micros = double(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
    const double ticks = std::round(std::max(0.0, micros) * kTakeTicksPerCrotchet / kTakeMicrosecondsPerCrotchet);
    return std::uint32_t(std::min(ticks, double(0x0FFFFFFF)));  // the largest delta a file can hold
}

// Only what a file can hold and another player should repeat: channel messages, but not the
// channel-mode controllers (120-127: all sound off, local control, all notes off ...) that the
// program sends around playing, on every channel.
bool belongsInFile(ShortMessage message) {
    const std::uint8_t status = statusOf(message);
    if (status < 0x80 || status >= 0xF0) return false;
    return (status & 0xF0) != 0xB0 || data1Of(message) < 120;
}

}  // namespace

int takeNoteCount(const std::vector<SentMessage>& take) {
    return int(std::count_if(take.begin(), take.end(), [](const SentMessage& m) {
        return (statusOf(m.message) & 0xF0) == 0x90 && data2Of(m.message) > 0;
    }));
}

std::string takeToSmf(const std::vector<SentMessage>& take, std::chrono::steady_clock::time_point start,
                      std::string_view title) {
    // The file begins one crotchet (half a second) before the first note, however long the player
    // waited after Start; what was sent before that moment stands at its very beginning.
    std::chrono::steady_clock::time_point origin = start;
    const auto firstNote = std::find_if(take.begin(), take.end(), [](const SentMessage& m) {
        return (statusOf(m.message) & 0xF0) == 0x90 && data2Of(m.message) > 0;
    });
    if (firstNote != take.end()) origin = firstNote->at - std::chrono::microseconds(kTakeMicrosecondsPerCrotchet);

    std::string track;
    variableLength(track, 0);
    track += "\xFF\x03";
    const std::string_view name = title.substr(0, 0x0FFFFFFF);
    variableLength(track, std::uint32_t(name.size()));
    track += name;
    variableLength(track, 0);
    track += std::string("\xFF\x58\x04\x04\x02\x18\x08", 7);  // 4/4, so readers find bars of four crotchets
    variableLength(track, 0);
    track += "\xFF\x51\x03";
    bigEndian(track, kTakeMicrosecondsPerCrotchet, 3);
    std::uint32_t now = 0;
    for (const SentMessage& sent : take) {
        if (!belongsInFile(sent.message)) continue;
        const std::uint8_t status = statusOf(sent.message);
        const std::uint32_t at = std::max(now, ticksOf(sent.at - origin));
        variableLength(track, at - now);
        now = at;
        const int length = shortMessageLength(status);
        track += char(status);
        if (length > 1) track += char(data1Of(sent.message) & 0x7F);
        if (length > 2) track += char(data2Of(sent.message) & 0x7F);
    }
    variableLength(track, 0);
    track += std::string("\xFF\x2F\x00", 3);

    std::string file = "MThd";
    bigEndian(file, 6, 4);
    bigEndian(file, 0, 2);  // format 0
    bigEndian(file, 1, 2);  // one track
    bigEndian(file, kTakeTicksPerCrotchet, 2);
    file += "MTrk";
    bigEndian(file, std::uint32_t(track.size()), 4);
    return file + track;
}

}  // namespace brv
