/*
 * Tells the kind of a piece from the file extension of its path, compared in lower case.
 */
#include "PieceKinds.h"

#include <cctype>

namespace brv {

std::string lowerExtension(std::string_view path) {
    // Both slash kinds end a folder, so a dot in a folder name, as in "a.b/song", is not taken for
    // an extension.
    const std::size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};  // ".map" alone is a hidden name, no extension
    std::string ext(name.substr(dot));
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

PieceKind kindOfPath(std::string_view path) {
    const std::string ext = lowerExtension(path);
    if (ext == ".mid" || ext == ".midi" || ext == ".kar") return PieceKind::Midi;
    if (ext == ".midxml" || ext == ".xmid") return PieceKind::MidiXml;
    if (ext == ".xml" || ext == ".musicxml" || ext == ".mxl") return PieceKind::MusicXml;
    return PieceKind::None;
}

}  // namespace brv
