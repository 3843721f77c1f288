#pragma once

#include <string>
#include <string_view>

namespace brv {

// A note code is three characters: step letter "A".."G", accidental ("B" double flat, "b" flat,
// "n" natural, "#" sharp, "x" double sharp) and the octave digit; MIDI note 60 is "Cn4".

// MIDI notes whose three-character note code fits the step layout: Cn0 (12) to Gn9 (127).
inline constexpr int kLowestPlayableNote = 12;
inline constexpr int kHighestPlayableNote = 127;

// The note code of a MIDI note number: pitch-class name and octave, 60 -> "Cn4", 61 -> "C#4".
// Notes below 12 give a four-character code ("Cn-1"); the step builders leave such notes out.
std::string noteName(int note);

// The voice code of a voice 0..100: three characters whose leading number, without its sign,
// minus 10 is the voice. Voices up to 89 are written "-11".."-99"; 90..100 as "100".."110", which
// keeps the three-character layout that a signed code would break.
std::string voiceCode(int voice);
// The voice a voice code names: its leading number without its sign, minus 10 ("-11" 1, "100" 90).
int voiceOfCode(std::string_view code);

// The MIDI note number of a note code: 12 x (octave + 1) + step + accidental, where the octave is
// the third character alone (a digit, else 0) and an unknown accidental counts 0. 0 when the first
// character is no step letter. Cn4 60, B#3 60, EB4 62, Bx9 133 (above MIDI: callers check).
// Safe from any thread.
int noteNumber(std::string_view code);

}  // namespace brv
