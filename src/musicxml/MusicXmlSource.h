#pragma once

#include <string>
#include <string_view>

namespace brv {

// A MusicXML score made ready for the line reader, or why it cannot be read.
struct [[nodiscard]] MusicXmlText {
    std::string text;   // UTF-8, one element per line
    std::string error;  // one clear sentence for the player; empty when `text` can be read

    bool ok() const { return error.empty(); }
};

// The largest score an .mxl archive may hold, unpacked: a score is a few megabytes at most, and a
// tiny archive must not make the program unpack gigabytes.
inline constexpr std::size_t kMaxScoreBytes = 64u * 1024 * 1024;

// Brings a MusicXML file as notation programs write it today to the form the reader reads:
//  - a compressed archive (.mxl) gives its root file: the one META-INF/container.xml names, else
//    the first .xml or .musicxml file at the top of the archive;
//  - the XML must be well formed and a partwise score; otherwise the error names the line and the
//    reason, or what kind of document it is instead;
//  - a file not laid out one element per line (minified, hand-edited, UTF-16) is laid out so, each
//    start and end tag on a line of its own and a text-only element on one line, with its tags,
//    attributes and text as they were written. A UTF-8 file already so laid out is kept byte for
//    byte, so it reads exactly as it always did.
MusicXmlText prepareMusicXml(std::string_view bytes);

inline constexpr std::string_view kEmptyFileMessage = "This file is empty: nothing was read.";
inline constexpr std::string_view kBlankFileMessage = "This file holds nothing but blanks: nothing was read.";

// PrepareMusicXml on the file at `path`; a file that cannot be read gets its own error, and so does
// an .mxl file that is no zip archive.
MusicXmlText loadMusicXml(const std::string& path);

// The root score of an .mxl archive, or an error. Exposed for the tests and the fuzzer.
MusicXmlText extractMxlRoot(std::string_view archive);

// The version of the zip library that unpacks .mxl files, for the About box.
std::string zipLibraryVersion();

// Whether every line holds at most one tag, or one text-only element (`<step>C</step>`).
bool isOneElementPerLine(std::string_view xml);

}  // namespace brv
