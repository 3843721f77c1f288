/*
 * Runs the MidiXML open command. It asks for a file, splits its path into the piece's path fields
 * and checks the extension. It then resets the window to one-hand mode with an empty piece
 * published, and reads the file and publishes the result.
 */
#include "OpenCommands.h"

#include "MidiXmlReader.h"

namespace brv {
namespace {

std::size_t lastSeparator(std::string_view path) {
#ifdef _WIN32
    return path.find_last_of("/\\");
#else
    return path.rfind('/');
#endif
}

}  // namespace

void SetPathFields(OpenPiece& piece) {
    const std::string& path = piece.Fitxer;
    // For "/m/song.midxml", Ruta becomes "/m/" and FitxerMidi becomes "song.midxml".
    if (const auto slash = lastSeparator(path); slash != std::string::npos) {
        piece.Ruta = path.substr(0, slash + 1);
        piece.FitxerMidi = path.substr(slash + 1);
    }
    // Uses the last dot of the whole path, so FitxerNoExt becomes "/m/song" and Extensio becomes
    // ".midxml".
    if (const auto dot = path.rfind('.'); dot != std::string::npos) {
        piece.FitxerNoExt = path.substr(0, dot);
        piece.Extensio = path.substr(dot);
    } else {
        piece.FitxerNoExt = path;
    }
}

void OpenMidiXmlFile(OpenPiece& piece, UserPort& port, PieceHost& host, LineSource& lines) {
    port.setPane(Pane::Text2, " ");
    piece.Fitxer = port.chooseFileToOpen(kMidiXmlFilter);
    // An empty path means no file was chosen, and the piece's settings are left as they were.
    if (piece.Fitxer.empty()) return;
    SetPathFields(piece);
    if (piece.Extensio != ".midxml" && piece.Extensio != ".xmid") {
        port.showMessage(kNotMidiXmlExtensionMessage);
        return;
    }
    port.setPane(Pane::Text2, " ");
    port.setLabel(Label::Label4, kProcessingFile);
    host.clearVoiceReduction();
    // An empty piece is published first, so the engine holds no steps while the file is read.
    host.publishPiece(std::make_shared<const Piece>());
    piece.IsMusicXmlSource = false;
    piece.IsMidiSource = true;
    host.setSplitNote(0);
    piece.FitxerMidxml = piece.Fitxer;
    piece.settings.TimeUnitsPerBar = "";
    piece.settings.NoteDivisor = 64;

    // One-hand mode.
    port.setChecked(Control::Option1, true);
    port.setChecked(Control::Option2, false);
    port.setEnabled(Control::Command_var_hands, false);
    const Piece read = ReadMidiXml({piece.FitxerMidxml, piece.FitxerMidi, true}, piece.settings, port, lines);
    piece.Title = read.Title;
    // The read piece is published whole, after its Title is copied into the window's fields.
    host.publishPiece(std::make_shared<const Piece>(read));
    host.stopPlaying();
}

}  // namespace brv
