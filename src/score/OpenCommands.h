#pragma once

#include "Converter.h"
#include "FileLines.h"
#include "Piece.h"
#include "UserPort.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brv {

// The piece as the window knows it: its file and path fields, where it came from, and the
// settings that shape its steps.
struct OpenPiece {
    std::string Fitxer;        // the full path chosen in the dialog, "" while none is open
    std::string Ruta;          // its folder, with the separator at the end
    std::string FitxerMidi;    // file name with extension
    std::string FitxerNoExt;   // full path without the extension
    std::string Extensio;      // the extension with its dot
    std::string FitxerMidxml;  // the MidiXML text to read
    std::string FitxerXML;     // the MusicXML file's name, without folder
    std::string Title;
    bool IsMidiSource = false;
    bool IsMusicXmlSource = false;
    PieceSettings settings;
};

// Sets Ruta, FitxerMidi, FitxerNoExt and Extensio from Fitxer. A path without a folder separator
// keeps the previous Ruta and FitxerMidi; one without "." keeps the previous Extensio and makes
// FitxerNoExt the whole path. The separator is "/" (and "\" on Windows).
void SetPathFields(OpenPiece& piece);

// What the open commands and re-reading need from the rest of the program.
class PieceHost {
public:
    virtual ~PieceHost() = default;
    virtual void publishPiece(std::shared_ptr<const Piece> piece) = 0;  // the piece the engine plays
    virtual void stopPlaying() = 0;                                      // the Stop action
    virtual void clearVoiceReduction() = 0;
    virtual void setSplitNote(double splitNote) = 0;
    virtual void setBalanceDisabled(bool disabled) = 0;
    virtual void readPieceMap() = 0;  // the map file beside the piece, FitxerNoExt + ".map"
    virtual void readMusicXml() = 0;  // reads the open MusicXML piece and publishes it
};

// Everything an open command works with.
struct OpenContext {
    OpenPiece& piece;
    UserPort& port;
    PieceHost& host;
    LineSource& lines;
    ConverterRunner& converter;
};

inline constexpr std::string_view kMidiFilter = "*.mid";
inline constexpr std::string_view kMidiXmlFilter = "*.midxml";
inline constexpr std::string_view kSpaceInPathMessage =
    "Blanck space encountered.\r\nThe folders or filenames of midi files cannot have spaces in our software.\r\n"
    "Please copy the midi file inside the C:\\Brenvolada\\ folder or delete blanck spaces.";
inline constexpr std::string_view kNotMidiExtensionMessage =
    "This file has not extension '.mid' or '.midi'. Try again or open as MidiXML file";
inline constexpr std::string_view kNotMidiXmlExtensionMessage =
    "This file has not extension '.midxml' nor '.xmid'. Try again or open as midi file";
inline constexpr std::string_view kMicroPauseMessage =
    "I (the PC) need some micro pause, sorry\r\nYou can continue opening the midi/midiXML file now.....";
inline constexpr std::string_view kProcessingFile = "Processing file";
inline constexpr std::string_view kMusicXmlFilter = "*.xml";
inline constexpr std::string_view kMusicXmlNotice =
    "If you have a music editor that imports MusicXML files and exports Midi files try also doing this conversion. "
    "Probably the Midi file will work better with Brenvolada than the MusicXML file.";
inline constexpr std::string_view kNotXmlExtensionMessage =
    "This file has not extension '.xml'. Try again or open as MidiXML file";
inline constexpr std::string_view kFirstOpenAFileMessage = "First Open a File";
inline constexpr std::string_view kNotWithMusicXmlMessage = "Not possible with MusicXML files, convert to Midi";

// File > "Open Midi File": choose a MIDI file, convert it beside itself with the converter, read
// its map file and the converted text in one-hand mode, then stop.
void OpenMidiFile(OpenContext& context);
// File > "Open MidiXML File": the same for a MidiXML file, without conversion.
void OpenMidiXmlFile(OpenContext& context);
// File > "Open MusicXML File": choose a MusicXML file, read it with the hand mode in force, then its
// map file, then stop.
void OpenMusicXmlFile(OpenContext& context);

// Deletes the MidiXML file of an earlier conversion, if there is one, so the wait for the new one
// cannot find the old.
void DeleteOldConversion(const std::string& midiXmlPath);

// How a caller of ReloadPiece differs from the others.
struct ReloadOptions {
    bool caption = true;               // "Processing file" in Label4 first
    std::optional<double> splitNote;   // the split note to put in force, if any
    bool musicXml = true;              // read MusicXML pieces too
    bool stopBefore = false;           // stop playing before reading instead of after
};

// Reads the current piece again from its file with the current settings and publishes the new
// steps whole: a piece is never patched, and the engine never sees one half built.
void ReloadPiece(OpenContext& context, const ReloadOptions& options);

// One-hand mode (Option1): every voice to the right hand, the split note at 0, the piece read again.
void SelectOneHand(OpenContext& context);

// A click on "Playing all notes" (Check3).
void Check3Click(OpenContext& context);

}  // namespace brv
