// libFuzzer target: any text as MidiXML, read with settings taken from its first bytes.

#include "score/FileLines.h"
#include "score/MidiXmlReader.h"
#include "score/HeadlessPort.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Reads fuzz input as MidiXML text after byte 3, with the first three bytes choosing the settings:
// bit flags of byte 0 pick all notes, one hand and the voice ranges, byte 1 the divisor, byte 2
// the time units per bar and a joined bar.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Fewer than three bytes cannot fill the settings, so such input is skipped.
    if (size < 3) return 0;
    brv::PieceSettings settings;
    settings.PlayAllNotes = data[0] & 1;
    const bool oneHand = data[0] & 2;
    settings.NoteDivisor = static_cast<std::int8_t>(data[1]);
    settings.RightHandVoices = (data[0] & 4) ? "1" : "1-100";
    settings.LeftHandVoices = (data[0] & 8) ? "2-100" : "0";
    // Byte 2 serves twice: 17 gives units "8" and joined bar 1.
    settings.TimeUnitsPerBar = std::to_string(data[2] % 9);
    settings.JoinedBar[data[2] % 8] = 1;
    brv::HeadlessPort port;
    brv::TextLineSource lines(std::string(reinterpret_cast<const char*>(data) + 3, size - 3));
    const brv::Piece piece = brv::readMidiXml({"f.midxml", "f.mid", oneHand}, settings, port, lines);
    volatile int sink = piece.RightStepCount + piece.LeftStepCount + piece.LastBar;
    (void)sink;
    return 0;
}
