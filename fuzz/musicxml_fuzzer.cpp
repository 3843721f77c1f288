// libFuzzer target: any text as MusicXML, in one-hand or two-hand mode by its first byte, made ready
// as a file is when it is opened (checked, laid out one element per line), unfolded in the order it
// is played when the first byte says so (as the window does by default), then read, with its
// ornaments played out where the first byte says so.

#include "musicxml/MusicXmlReader.h"
#include "musicxml/MusicXmlSource.h"
#include "musicxml/PlayOrder.h"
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
        brv::prepareMusicXml(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    if (!text.ok()) return 0;
    brv::UnfoldedScore unfolded;
    if (data[0] & 8) unfolded = brv::unfoldRepeats(text.text);
    brv::TextLineSource lines(unfolded.unfolded ? unfolded.text : text.text);
    const brv::Ornaments ornaments = (data[0] & 16) ? brv::Ornaments::EachAPress : brv::Ornaments::LeftOut;
    brv::MusicXmlReading read = brv::readMusicXml({"f.xml", "f.xml", oneHand, ornaments}, settings, carry, port, lines);
    read.piece.WrittenBars = unfolded.writtenBarTable();
    volatile int sink = read.piece.RightStepCount + read.piece.LeftStepCount + read.piece.LastBar +
                        read.piece.lastWrittenBar() + read.piece.passOf(read.piece.LastBar) +
                        read.piece.firstPassOf(1) + read.piece.ornamentStep(brv::kRightHand, 1);
    (void)sink;
    return 0;
}
