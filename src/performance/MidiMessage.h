#pragma once

#include <cstdint>

namespace brv {

// A MIDI short message packed as the program passes it around: status in bits 0-7, first data
// byte in bits 8-15, second data byte in bits 16-23.
using ShortMessage = std::uint32_t;

constexpr ShortMessage packShortMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2 = 0) {
    return ShortMessage(status) | (ShortMessage(data1) << 8) | (ShortMessage(data2) << 16);
}
constexpr std::uint8_t statusOf(ShortMessage m) { return m & 0xFF; }
constexpr std::uint8_t data1Of(ShortMessage m) { return (m >> 8) & 0xFF; }
constexpr std::uint8_t data2Of(ShortMessage m) { return (m >> 16) & 0xFF; }

// How many bytes the message with this status byte has on the wire (1 to 3); 0 for a status that
// starts no short message (system exclusive, or a data byte).
constexpr int shortMessageLength(std::uint8_t status) {
    if (status < 0x80) return 0;
    if (status < 0xF0) return (status & 0xE0) == 0xC0 ? 2 : 3;  // program change, channel pressure: 2
    switch (status) {
    case 0xF1:
    case 0xF3: return 2;
    case 0xF2: return 3;
    case 0xF0:
    case 0xF7: return 0;
    default: return 1;
    }
}

// Where the engine's note-ons, note-offs and passed-through messages go. Implementations take
// messages from any thread and send each at once, in the order they were given.
class MidiSender {
public:
    virtual ~MidiSender() = default;
    // 0 when the message went out, else the device layer's error code.
    virtual int send(ShortMessage message) noexcept = 0;
};

}  // namespace brv
