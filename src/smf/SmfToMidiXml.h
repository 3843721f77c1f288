#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brv {

// A Standard MIDI File turned into MidiXML text (the dialect is described in docs/midixml.md).
// `error` is empty on success; otherwise it says in one line what is wrong and where (byte offset),
// and `text` is empty.
struct [[nodiscard]] SmfConversion {
    std::string text;
    std::string error;
    // What a tolerant reading passed over (system messages inside a track, bytes after the last
    // chunk, a last track cut short), one line per kind; the text is still complete.
    std::vector<std::string> notices;
    bool ok() const { return error.empty(); }
};

// Reads format 0, 1 and 2 files with running status, meta and sysex events; chunks of unknown
// type are skipped. It reads what other players read: system-common and real-time messages inside
// a track are skipped, bytes after the last chunk that are no chunk are ignored, and a last track
// cut short is read up to where it ends (each said in `notices`). An empty file, or one without
// the "MThd" header, is an error. SMPTE time division is converted at one crotchet per half second (the tempo a
// file without tempo events plays at), since the steps only need the rhythm, not the clock time.
SmfConversion convertSmfToMidiXml(std::string_view bytes);

// Converts the file at `midiPath` and writes the result to `midiXmlPath` through a temporary file
// renamed into place, so a reader polling for the output never sees half of it. Returns an empty text
// on success, else the one-line reason; on failure no output file is left behind.
[[nodiscard]] std::string convertSmfFile(const std::string& midiPath, const std::string& midiXmlPath,
                                         std::vector<std::string>* notices = nullptr);

// The text of a MIDI text event as it goes between XML tags: UTF-8 (bytes that are not UTF-8 read as
// Latin-1), XML-escaped, control characters as blanks, and the words the MidiXML reader looks for
// ("NoteOn", "Data", ...) broken by a character reference so a name can never pose as an event.
std::string escapeEventText(std::string_view bytes);

}  // namespace brv
