#pragma once

#include <string>
#include <string_view>

namespace brv {

// The note code of a written MusicXML note, keeping the accidental of the score: ("E", 1, 4) is
// "E#4", not "Fn4"; ("G", 0, 0) is the rest code "Gn0". `alter` and `octave` are the score's values
// rounded half to even.
//
// An alter beyond a double sharp or flat has no accidental letter: such a note is named by the
// pitch it sounds, as the MIDI path names it (C with alter 3 in octave 4 is "D#4"), so it plays
// the right key instead of reusing the accidental of the note before it.
std::string spellNote(std::string_view step, int alter, int octave);

}  // namespace brv
