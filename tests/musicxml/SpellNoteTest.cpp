#include "musicxml/SpellNote.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

TEST(SpellNote, KeepsTheWrittenAccidental) {
    struct Case {
        const char* step;
        int alter, octave;
        const char* code;
    };
    const Case cases[] = {
        {"E", 1, 4, "E#4"},
        {"G", 0, 0, "Gn0"},
        {"B", -2, 3, "BB3"},
        {"F", 2, 4, "Fx4"},
        {"D", -1, 4, "Db4"},
        {"C", 0, -1, "Cn-1"},
        // Beyond double sharps and flats: the sounding pitch, as the MIDI path names it.
        {"C", 3, 4, "Eb4"},
        {"B", 3, 4, "Dn5"},
        {"C", -3, 4, "An3"},
    };
    for (const Case& c : cases) EXPECT_EQ(spellNote(c.step, c.alter, c.octave), c.code) << c.step << c.alter;
}

}  // namespace
}  // namespace brv
