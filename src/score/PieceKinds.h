#pragma once

#include <string>
#include <string_view>

namespace brv {

// The kinds of file a piece comes from, told by the name's extension in any letter case: the one
// list the open commands, the command line, the take and the tools go by.
enum class PieceKind { None, Midi, MidiXml, MusicXml };

// The extension of the file name in `path`, with its dot, in lower case ("" when it has none).
std::string lowerExtension(std::string_view path);

// Midi: .mid, .midi, .kar; MidiXml: .midxml, .xmid; MusicXml: .xml, .musicxml, .mxl; else None.
PieceKind kindOfPath(std::string_view path);

// The kinds and their extensions, as a sentence says them.
inline constexpr std::string_view kPieceKindsText =
    "MIDI files (.mid, .midi, .kar), MidiXML files (.midxml, .xmid) and MusicXML files (.xml, .musicxml, .mxl)";

}  // namespace brv
