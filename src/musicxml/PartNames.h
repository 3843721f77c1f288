#pragma once

#include "score/FileLines.h"

#include <map>
#include <string>

namespace brv {

// The names of a score's parts, by id, from its part list (MusicXML laid out one element per line):
// the part's name where it names the part for a player (shown, and not "1." or "Midi_1"), else the
// instrument's name, the part's abbreviation, or "Piano".
std::map<std::string, std::string> readPartNames(const FileLines& lines);

}  // namespace brv
