// libFuzzer target: any text as MusicXML, in one-hand or two-hand mode by its first byte.

#include "musicxml/MusicXmlReader.h"
#include "score/FileLines.h"
#include "score/HeadlessPort.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    brv::PieceSettings settings;
    const bool oneHand = data[0] & 1;
    settings.RightHandVoices = (data[0] & 2) ? "1" : "1-3";
    settings.LeftHandVoices = (data[0] & 4) ? "2-100" : "0";
    brv::MusicXmlCarry carry;
    brv::HeadlessPort port;
    brv::TextLineSource lines(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    const brv::MusicXmlReading read = brv::ReadMusicXml({"f.xml", "f.xml", oneHand}, settings, carry, port, lines);
    volatile int sink = read.piece.RightStepCount + read.piece.LeftStepCount + read.piece.LastBar;
    (void)sink;
    return 0;
}
