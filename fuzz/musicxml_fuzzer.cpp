// libFuzzer target: any text as MusicXML, in one-hand or two-hand mode by its first byte, made ready
// as a file is when it is opened (checked, laid out one element per line), then read.

#include "musicxml/MusicXmlReader.h"
#include "musicxml/MusicXmlSource.h"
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
    const brv::MusicXmlText text =
        brv::PrepareMusicXml(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    if (!text.ok()) return 0;
    brv::TextLineSource lines(text.text);
    const brv::MusicXmlReading read = brv::ReadMusicXml({"f.xml", "f.xml", oneHand}, settings, carry, port, lines);
    volatile int sink = read.piece.RightStepCount + read.piece.LeftStepCount + read.piece.LastBar;
    (void)sink;
    return 0;
}
