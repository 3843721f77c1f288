#pragma once

#include <filesystem>
#include <string>

namespace brv::bench {

// A format-1 Standard MIDI File of `notes` notes spread over `tracks` tracks (plus a conductor track
// with a time signature), 480 ticks per crotchet, running status and velocity-0 note-offs as
// common notation programs write them. Each track plays a note every crotchet; the tracks start a
// few ticks apart, so some notes merge into chords and some stay apart.
std::string generateSmf(int notes, int tracks);

// The largest file with extension `extension` in `dir`; empty when there is none (no corpus here).
std::filesystem::path largestFile(const std::filesystem::path& dir, const std::string& extension);

}  // namespace brv::bench
