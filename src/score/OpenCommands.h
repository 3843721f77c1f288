#pragma once

#include "FileLines.h"
#include "Piece.h"
#include "UserPort.h"

#include <memory>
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
    std::string Title;
    bool IsMidiSource = false;
    bool IsMusicXmlSource = false;
    PieceSettings settings;
};

// Sets Ruta, FitxerMidi, FitxerNoExt and Extensio from Fitxer. A path without a folder separator
// keeps the previous Ruta and FitxerMidi; one without "." keeps the previous Extensio and makes
// FitxerNoExt the whole path. The separator is "/" (and "\" on Windows).
void SetPathFields(OpenPiece& piece);

// What the open commands need from the rest of the program.
class PieceHost {
public:
    virtual ~PieceHost() = default;
    virtual void publishPiece(std::shared_ptr<const Piece> piece) = 0;  // the piece the engine plays
    virtual void stopPlaying() = 0;                                      // the Stop action
    virtual void clearVoiceReduction() = 0;
    virtual void setSplitNote(double splitNote) = 0;
};

inline constexpr std::string_view kMidiXmlFilter = "*.midxml";
inline constexpr std::string_view kNotMidiXmlExtensionMessage =
    "This file has not extension '.midxml' nor '.xmid'. Try again or open as midi file";
inline constexpr std::string_view kProcessingFile = "Processing file";

// File > "Open MidiXML File": choose a MidiXML file and read it in one-hand mode, then stop.
void OpenMidiXmlFile(OpenPiece& piece, UserPort& port, PieceHost& host, LineSource& lines);

}  // namespace brv
