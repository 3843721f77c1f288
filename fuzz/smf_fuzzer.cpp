// libFuzzer target: any bytes as a Standard MIDI File; what converts is read as a piece too.

#include "smf/SmfToMidiXml.h"
#include "score/FileLines.h"
#include "score/MidiXmlReader.h"
#include "score/HeadlessPort.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const brv::SmfConversion conversion =
        brv::convertSmfToMidiXml(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!conversion.ok()) return 0;
    brv::HeadlessPort port;
    brv::PieceSettings settings;
    settings.PlayAllNotes = size % 2 == 1;
    brv::TextLineSource lines(conversion.text);
    const brv::Piece piece = brv::readMidiXml({"f.midxml", "f.mid", true}, settings, port, lines);
    volatile int sink = piece.RightStepCount + piece.LastBar;
    (void)sink;
    return 0;
}
