// libFuzzer target: any bytes as a compressed MusicXML archive, unpacked as an opened .mxl file is,
// then read.

#include "musicxml/MusicXmlReader.h"
#include "musicxml/MusicXmlSource.h"
#include "score/FileLines.h"
#include "score/HeadlessPort.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const brv::MusicXmlText text = brv::prepareMusicXml(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!text.ok()) return 0;
    brv::PieceSettings settings;
    brv::MusicXmlCarry carry;
    brv::HeadlessPort port;
    brv::TextLineSource lines(text.text);
    const brv::MusicXmlReading read = brv::readMusicXml({"f.mxl", "f.mxl", true}, settings, carry, port, lines);
    volatile int sink = read.piece.RightStepCount + read.piece.LastBar;
    (void)sink;
    return 0;
}
