#pragma once

#include <string>

namespace brv::bench {

// A piano piece of `bars` 4/4 bars as a music editor writes MusicXML: two staves, the right hand in
// crotchet chords, the left hand a minim tied over into the next crotchet, joined by a backup.
std::string generatePianoMusicXml(int bars);

}  // namespace brv::bench
