#pragma once

#include <string>
#include <string_view>

namespace brv {

// The General MIDI name of a program (0..127, as a program change sends it); "" outside that.
std::string_view generalMidiName(int program);

// The name a MIDI track without a name of its own is shown by: its instrument (the name the track
// gives it, else the first program change's General MIDI name, the piano where none is sent, as
// players hear it) and its channel, counted from 1 as players count them ("Violin, channel 2").
// Channel 10 is the drums.
std::string unnamedTrackName(int program, int channel, std::string_view instrumentName = {});

// Whether a MusicXML part name can name a voice for a player: not empty, not only digits and
// punctuation ("1."), not a name an exporter made up ("Midi_1", "P1", "Track 3").
bool namesAPart(std::string_view name);

// A note as players write it: "C4", "F#4", "Bb3" (middle C is C4); "" outside 0..127.
std::string playerNoteName(int note);

}  // namespace brv
