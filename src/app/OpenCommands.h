#pragma once

#include "AppContext.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brv {

// Sets folder, fileName, pathWithoutExtension and extension from path. A path without a folder separator
// keeps the previous folder and fileName; one without "." keeps the previous extension and makes
// pathWithoutExtension the whole path. The separator is "/" (and "\" on Windows).
void setPathFields(OpenPiece& piece);

inline constexpr std::string_view kMidiFilter = "*.mid";
inline constexpr std::string_view kMidiXmlFilter = "*.midxml";
inline constexpr std::string_view kNotMidiExtensionMessage =
    "This file has not extension '.mid' or '.midi'. Try again or open as MidiXML file";
inline constexpr std::string_view kNotMidiXmlExtensionMessage =
    "This file has not extension '.midxml' nor '.xmid'. Try again or open as midi file";
inline constexpr std::string_view kMicroPauseMessage =
    "I (the PC) need some micro pause, sorry\r\nYou can continue opening the midi/midiXML file now.....";
inline constexpr std::string_view kProcessingFile = "Processing file";
inline constexpr std::string_view kMusicXmlFilter = "*.xml *.musicxml *.mxl";
inline constexpr std::string_view kMusicXmlNotice =
    "If you have a music editor that imports MusicXML files and exports Midi files try also doing this conversion. "
    "Probably the Midi file will work better with Brenvolada than the MusicXML file.";
inline constexpr std::string_view kNotXmlExtensionMessage =
    "This file has not extension '.xml'. Try again or open as MidiXML file";
inline constexpr std::string_view kFirstOpenAFileMessage = "First Open a File";
inline constexpr std::string_view kStoppedForNewSettingNotice =
    "Playing stopped: the piece was read again with the new setting. Press \"Start playing\" to go on.";
inline constexpr std::string_view kNotWithMusicXmlMessage = "Not possible with MusicXML files, convert to Midi";

// File > "Open Midi File": choose a MIDI file, convert it beside itself with the converter, read
// its map file and the converted text in one-hand mode, then stop. When the conversion fails the
// open piece, its map and its path fields stay as they were.
void openMidiFile(AppContext& context);
// Why opening `path` (a MIDI or MidiXML file) would be refused, in the words the open commands say
// it; "" when it would open, and for any other kind of file. Nothing of an open piece is touched, so
// a face can check a file away from its player (the page, in a worker) and then open it with
// `checkedFile` set: the opening does not read it a second time for the same answer.
std::string refusalOfFile(const std::string& path, LineSource& lines, ConverterRunner& converter);
// File > "Open MidiXML File": the same for a MidiXML file, without conversion.
void openMidiXmlFile(AppContext& context);
// File > "Open MusicXML File": choose a MusicXML file (.xml, .musicxml or compressed .mxl, in any
// case), read it with the hand mode in force, then its map file, then stop. A file that cannot be
// read (damaged, not a partwise score, a bad archive) gets one message and the open piece stays.
void openMusicXmlFile(AppContext& context);

// How a caller of ReloadPiece differs from the others.
struct ReloadOptions {
    bool caption = true;              // "Processing file" in Label4 first
    std::optional<double> splitNote;  // the split note to put in force, if any
    bool musicXml = true;             // read MusicXML pieces too
    bool stopBefore = false;          // stop playing before reading instead of after
};

// Reads the current piece again from its file with the current settings and publishes the new
// steps whole: a piece is never patched, and the engine never sees one half built.
void reloadPiece(AppContext& context, const ReloadOptions& options);

// Opens the file named on the command line (or given by the file manager) through the File menu's
// operation for its extension (.mid, .midi, .kar; .midxml; .xml, .musicxml, .mxl; any case), as
// if it had been chosen in that operation's dialog. A missing, unreadable or unknown file gets one
// message and nothing else happens. False then.
bool openFile(AppContext& context, const std::string& path);

// Reads the open MusicXML piece with the hand mode in force and publishes it. A file that can no
// longer be read is said so and nothing is published.
void readOpenMusicXml(AppContext& context);

// One-hand mode (Option1): every voice to the right hand, the split note at 0, the piece read again.
void selectOneHand(AppContext& context);

// "Playing all notes" (Check3) marked or not: the piece read again in one-hand mode with every note
// of a chord kept or not. A MusicXML score cannot: it says so and keeps the mark off.
void setPlayAllNotes(AppContext& context, bool on);

// The log's line for a score read with its repeats: its written bars and the bars they make as played.
std::string repeatsLogLine(const Piece& piece);

}  // namespace brv
