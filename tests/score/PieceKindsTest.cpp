/*
 * Checks that a path's extension picks the piece kind in any letter case. A bare ".mid" gives
 * None, and so does an extension that belongs to a folder rather than to the file name.
 */
#include "score/PieceKinds.h"

#include <gtest/gtest.h>

#include <utility>

namespace brv {
namespace {

TEST(PieceKinds, OneListOfExtensionsInAnyCase) {
    const std::pair<const char*, PieceKind> cases[] = {
        {"/m/a.mid", PieceKind::Midi},       {"a.MIDI", PieceKind::Midi},    {"take 1.Kar", PieceKind::Midi},
        {"a.midxml", PieceKind::MidiXml},    {"A.XMID", PieceKind::MidiXml}, {"a.xml", PieceKind::MusicXml},
        {"a.MusicXML", PieceKind::MusicXml}, {"a.mxl", PieceKind::MusicXml}, {"a.map", PieceKind::None},
        {"/a.mid/notes", PieceKind::None},   {".mid", PieceKind::None},      {"", PieceKind::None},
    };
    for (const auto& [path, kind] : cases) EXPECT_EQ(kindOfPath(path), kind) << path;
    // Backslashes also separate folders, and the extension comes back in lower case.
    EXPECT_EQ(lowerExtension("C:\\Music\\Song.MID"), ".mid");
}

}  // namespace
}  // namespace brv
