#include "OpenCommands.h"

#include "MapFile.h"
#include "score/MidiXmlReader.h"

#include <cstdio>
#include <filesystem>

namespace brv {
namespace {

std::size_t lastSeparator(std::string_view path) {
#ifdef _WIN32
    return path.find_last_of("/\\");
#else
    return path.rfind('/');
#endif
}

bool canOpen(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::fclose(file);
    return std::filesystem::is_regular_file(path);
}

// Steps 6 to 8 of both open commands: the caption, a clean slate, a MIDI-derived piece.
void beginReading(AppContext& c) {
    c.port.setPane(Pane::Text2, " ");
    c.port.setLabel(Label::Label4, kProcessingFile);
    c.clearVoiceReduction();
    c.publishEmptyPiece();
    c.piece.IsMusicXmlSource = false;
    c.piece.IsMidiSource = true;
    c.setSplitNote(0);
}

void readMidiXml(AppContext& c) {
    const Piece read = ReadMidiXml({c.piece.FitxerMidxml, c.piece.FitxerMidi, c.port.isChecked(Control::Option1)},
                                   c.piece.settings, c.port, c.lines);
    c.piece.Title = read.Title;
    c.publish(std::make_shared<const Piece>(read));
}

// Steps 1 to 3 of both MIDI-derived open commands: a blank log, the dialog, the path fields.
// False when the dialog was cancelled.
bool chooseFile(AppContext& c, std::string_view filter) {
    c.port.setPane(Pane::Text2, " ");
    c.piece.Fitxer = c.port.chooseFileToOpen(filter);
    if (c.piece.Fitxer.empty()) return false;
    SetPathFields(c.piece);
    return true;
}

// Steps 15 and 16: read in one-hand mode, then stop.
void readInOneHandMode(AppContext& c) {
    if (c.port.isChecked(Control::Option1)) {
        readMidiXml(c);
    } else {
        c.port.setChecked(Control::Option1, true);
        c.port.setChecked(Control::Option2, false);
        SelectOneHand(c);
    }
    c.stopPlaying();
}

}  // namespace

void SetPathFields(OpenPiece& piece) {
    const std::string& path = piece.Fitxer;
    if (const auto slash = lastSeparator(path); slash != std::string::npos) {
        piece.Ruta = path.substr(0, slash + 1);
        piece.FitxerMidi = path.substr(slash + 1);
    }
    if (const auto dot = path.rfind('.'); dot != std::string::npos) {
        piece.FitxerNoExt = path.substr(0, dot);
        piece.Extensio = path.substr(dot);
    } else {
        piece.FitxerNoExt = path;
    }
}

void DeleteOldConversion(const std::string& midiXmlPath) {
    if (!canOpen(midiXmlPath)) return;
    std::error_code ignored;
    std::filesystem::remove(midiXmlPath, ignored);
}

void OpenMidiFile(AppContext& c) {
    OpenPiece& piece = c.piece;
    if (!chooseFile(c, kMidiFilter)) return;
    if (piece.Fitxer.find(' ') != std::string::npos) {
        c.port.showMessage(kSpaceInPathMessage);
        return;
    }
    if (piece.Extensio != ".mid" && piece.Extensio != ".MID" && piece.Extensio != ".midi" &&
        piece.Extensio != ".MIDI") {
        c.port.showMessage(kNotMidiExtensionMessage);
        return;
    }
    beginReading(c);
    piece.FitxerMidxml = piece.Ruta + piece.FitxerMidi + "xml";
    DeleteOldConversion(piece.FitxerMidxml);
    c.converter.start(piece.Fitxer, piece.FitxerMidxml);
    piece.settings.TimeUnitsPerBar = "";
    piece.settings.NoteDivisor = 64;
    ReadPieceMap(c);

    // The converter runs on its own; wait, with the player's patience, until its file is there.
    // A converter that ended without a file (or never started) will not write one: say why
    // instead of asking the player to wait for ever.
    while (!canOpen(piece.FitxerMidxml)) {
        const ConverterRunner::State state = c.converter.state();
        if (state != ConverterRunner::State::Running) {
            if (canOpen(piece.FitxerMidxml)) break;
            const std::string why = state == ConverterRunner::State::Succeeded
                                        ? "The converter finished but wrote no file " + piece.FitxerMidxml + "."
                                        : c.converter.failure();
            c.port.showMessage("The MIDI file could not be converted.\r\n" + why);
            c.port.setLabel(Label::Label4, "");
            c.stopPlaying();
            return;
        }
        c.port.showMessage(kMicroPauseMessage);
    }
    c.port.showMessage("The program has generated the midiXML file: " + piece.FitxerMidi + "xml" +
                       " (in the same folder).\r\nFrom now you can open this file directly.");
    c.port.insertLog("Processing midiXML file\r\n");
    c.port.setLabel(Label::Label4, kProcessingFile);
    readInOneHandMode(c);
}

void OpenMidiXmlFile(AppContext& c) {
    OpenPiece& piece = c.piece;
    if (!chooseFile(c, kMidiXmlFilter)) return;
    if (piece.Extensio != ".midxml" && piece.Extensio != ".xmid") {
        c.port.showMessage(kNotMidiXmlExtensionMessage);
        return;
    }
    beginReading(c);
    piece.FitxerMidxml = piece.Fitxer;
    piece.settings.TimeUnitsPerBar = "";
    piece.settings.NoteDivisor = 64;
    ReadPieceMap(c);
    readInOneHandMode(c);
}

void OpenMusicXmlFile(AppContext& c) {
    OpenPiece& piece = c.piece;
    c.port.setEnabled(Control::Command_var_hands, false);  // joined bars are for MIDI-derived pieces
    c.port.showMessage(kMusicXmlNotice);
    c.port.setPane(Pane::Text2, " ");
    piece.Fitxer = c.port.chooseFileToOpen(kMusicXmlFilter);
    if (piece.Fitxer.empty()) return;
    if (const auto slash = lastSeparator(piece.Fitxer); slash != std::string::npos) {
        piece.FitxerXML = piece.Fitxer.substr(slash + 1);
        piece.Ruta = piece.Fitxer.substr(0, slash + 1);
    }
    if (const auto dot = piece.Fitxer.rfind('.'); dot != std::string::npos) {
        piece.FitxerNoExt = piece.Fitxer.substr(0, dot);
        piece.Extensio = piece.Fitxer.substr(dot);
    }
    if (piece.Extensio != ".xml" && piece.Extensio != ".XML") {
        c.port.showMessage(kNotXmlExtensionMessage);
        return;
    }
    if (piece.Fitxer.find('.') == std::string::npos) piece.FitxerNoExt = piece.Fitxer;
    c.port.setPane(Pane::Text2, " ");
    c.port.setLabel(Label::Label4, kProcessingFile);
    c.clearVoiceReduction();
    c.publishEmptyPiece();
    piece.IsMusicXmlSource = true;
    piece.IsMidiSource = false;
    c.setSplitNote(0);
    ReadOpenMusicXml(c);
    ReadPieceMap(c);
    c.stopPlaying();
}

void ReadOpenMusicXml(AppContext& c) {
    MusicXmlReading read = ReadMusicXml({c.piece.Fitxer, c.piece.FitxerXML, c.port.isChecked(Control::Option1)},
                                        c.piece.settings, c.musicXmlCarry, c.port, c.lines);
    c.piece.Title = read.piece.Title;
    c.publish(std::make_shared<const Piece>(std::move(read.piece)));
}

void ReloadPiece(AppContext& c, const ReloadOptions& options) {
    if (options.caption) c.port.setLabel(Label::Label4, kProcessingFile);
    c.publishEmptyPiece();
    if (options.splitNote) c.setSplitNote(*options.splitNote);
    if (options.stopBefore) c.stopPlaying();
    if (c.piece.IsMusicXmlSource && options.musicXml) ReadOpenMusicXml(c);
    if (c.piece.IsMidiSource) readMidiXml(c);
    if (!options.stopBefore) c.stopPlaying();
}

void SelectOneHand(AppContext& c) {
    c.port.setEnabled(Control::Command_var_hands, false);
    if (c.piece.Fitxer.empty()) {
        c.port.showMessage(kFirstOpenAFileMessage);
        return;
    }
    c.port.setChecked(Control::Option1, true);  // the mode in force, whoever chose it
    c.port.setChecked(Control::Option2, false);
    c.piece.settings.RightHandVoices = "1-100";
    c.piece.settings.LeftHandVoices = "0";
    c.port.setLabel(Label::Label4, kProcessingFile);
    c.port.setLabel(Label::Label5, "");
    c.port.setLabel(Label::Label6, "");
    c.port.setLabel(Label::Label9, "");
    ReloadPiece(c, {.caption = false, .splitNote = 0.0});
    c.setBalanceDisabled(false);
}

void Check3Click(AppContext& c) {
    const bool marked = c.port.isChecked(Control::Check3);
    if (marked && c.piece.IsMusicXmlSource) {
        c.port.showMessage(kNotWithMusicXmlMessage);
        // Clearing the mark is handled as a click of its own.
        c.port.setChecked(Control::Check3, false);
        Check3Click(c);
        return;
    }
    c.piece.settings.PlayAllNotes = marked;
    SelectOneHand(c);
}

}  // namespace brv
