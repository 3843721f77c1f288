#pragma once

#include <string>
#include <string_view>

namespace brv {

// A Standard MIDI File turned into MidiXML text (the dialect is described in docs/midixml.md).
// `error` is empty on success; otherwise it says in one line what is wrong and where (byte offset),
// and `text` is empty.
struct SmfConversion {
    std::string text;
    std::string error;
    bool ok() const { return error.empty(); }
};

// Reads format 0, 1 and 2 files with running status, meta and sysex events; chunks of unknown
// type are skipped. SMPTE time division is converted at one crotchet per half second (the tempo a
// file without tempo events plays at), since the steps only need the rhythm, not the clock time.
SmfConversion ConvertSmfToMidiXml(std::string_view bytes);

// Converts the file at `midiPath` and writes the result to `midiXmlPath` through a temporary file
// renamed into place, so a reader polling for the output never sees half of it. Returns an empty text
// on success, else the one-line reason; on failure no output file is left behind.
std::string ConvertSmfFile(const std::string& midiPath, const std::string& midiXmlPath);

// The text of a MIDI text event as it goes between XML tags: UTF-8 (bytes that are not UTF-8 read as
// Latin-1), XML-escaped, control characters as blanks, and the words the MidiXML reader looks for
// ("NoteOn", "Data", ...) broken by a character reference so a name can never pose as an event.
std::string EscapeEventText(std::string_view bytes);

}  // namespace brv
