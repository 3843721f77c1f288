#include "OpenCommands.h"

#include "PlayingChoice.h"

#include "MapFile.h"
#include "UnsavedWork.h"
#include "musicxml/MusicXmlSource.h"
#include "musicxml/PlayOrder.h"
#include "score/AtomicFile.h"
#include "score/HeadlessPort.h"
#include "score/PieceBytes.h"
#include "score/MidiXmlReader.h"
#include "score/PieceKinds.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>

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

// The first steps of reading in every open command, once the file is taken: the caption, a clean
// slate, where the piece comes from.
void beginReading(AppContext& c, bool musicXml) {
    c.port.setPane(Pane::Log, " ");
    c.port.setLabel(Label::PieceHeading, kProcessingFile);
    c.port.setPane(Pane::BarEntry, "");        // a bar typed for the piece before is no bar of this one
    c.port.setStatus(StatusPart::Notice, "");  // what was said of the piece before
    c.clearVoiceReduction();
    c.publishEmptyPiece();
    c.piece.IsMusicXmlSource = musicXml;
    c.piece.IsMidiSource = !musicXml;
    c.setSplitNote(0);
}

// A MIDI-derived piece reads its map before the piece, from the settings an opening starts with, so
// that the map's time units and divisor shape the reading.
void readMapBeforeMidiXml(AppContext& c, std::string midiXml) {
    c.piece.midiXmlPath = std::move(midiXml);
    c.piece.settings.TimeUnitsPerBar = "";
    c.piece.settings.NoteDivisor = 64;
    readPieceMap(c);
}

void readMidiXml(AppContext& c) {
    const MidiXmlRequest request{c.piece.midiXmlPath, c.piece.fileName, c.choices.oneHand};
    const auto inputs = [&] {
        return readingInputs("midixml",
                             request.midiXmlPath + '\n' + request.fileName + '\n' + (request.oneHandMode ? "1" : "0"),
                             c.piece.settings, {}, readWholeFile(request.midiXmlPath).value_or(""));
    };
    MusicXmlCarry untouched;  // what a MusicXML reading left is no MidiXML reading's
    std::shared_ptr<const Piece> read = readThrough(c.readingsAhead, inputs, c.port, c.piece.settings, untouched,
                                                    [&](UserPort& port, PieceSettings& settings, MusicXmlCarry&) {
                                                        return readMidiXml(request, settings, port, c.lines);
                                                    });
    c.piece.Title = read->Title;
    c.publish(std::move(read));
}

// A file that reads to no note at all, or whose reading stops (too long, or no MidiXML), would leave
// an empty piece in place of the one open: it is refused before anything changes, in words a player
// understands beside the reading's own.
std::string refusalOfReading(LineSource& lines, const std::string& midiXml, const std::string& shownName) {
    HeadlessPort quiet;
    PieceSettings settings;
    settings.TimeUnitsPerBar = "";
    const Piece read = readMidiXml({midiXml, shownName, true}, settings, quiet, lines);
    const auto said = [&](std::string_view text) {
        return std::find(quiet.messages.begin(), quiet.messages.end(), text) != quiet.messages.end();
    };
    if (said(kTooLongMessage))
        return "This piece is too long to be played: it lasts past the longest time a piece may (" +
               std::string(kTooLongMessage) + "). The piece that was open stays.";
    if (said(kNotMidiXmlMessage)) return std::string(kNotMidiXmlMessage) + "\r\nThe piece that was open stays.";
    if (read.RightStepCount + read.LeftStepCount == 0)
        return "This file holds no notes to play. The piece that was open stays.";
    return {};
}

// Whether the opening of `path` still has to read it to know it is no refusal: a face may have read
// it already, away from the player (RefusalOfFile), and says so once.
bool stillToCheck(AppContext& c, const std::string& path) { return std::exchange(c.checkedFile, {}) != path; }

// The file dialog, or the file named on the command line in its place.
std::string chooseToOpen(AppContext& c, std::string_view filter) {
    if (!c.fileToOpen.empty()) return std::exchange(c.fileToOpen, {});
    return c.dialogs.chooseFileToOpen(filter);
}

// The start of both MIDI-derived open commands: the dialog, the path fields. They are filled in
// a copy: the open piece changes only once the chosen file is taken, so a cancelled dialog, a
// refused name or a failed conversion leaves it (and where its map is saved) as it was. The log is
// blanked only then too (beginReading), so a refusal's message stands beside what it held.
std::optional<OpenPiece> chooseFile(AppContext& c, std::string_view filter) {
    OpenPiece chosen = c.piece;
    chosen.path = chooseToOpen(c, filter);
    if (chosen.path.empty()) return std::nullopt;
    setPathFields(chosen);
    return chosen;
}

// Converts `midi` into `midiXml` through a file of its own beside it, so the conversion of an
// earlier opening stays whole until the new one is complete. Returns why it failed, or "".
std::string convert(ConverterRunner& converter, UserPort& port, const std::string& midi, const std::string& midiXml) {
    const std::string part = midiXml + ".converting";
    converter.start(midi, part);
    // Most files take milliseconds; a converter still busy after a second asks for patience.
    ConverterRunner::State state;
    while ((state = converter.waitFor(std::chrono::seconds(1))) == ConverterRunner::State::Running)
        port.showMessage(kMicroPauseMessage);
    std::string why;
    std::error_code error;
    if (state != ConverterRunner::State::Succeeded) {
        why = converter.failure();
    } else if (!canOpen(part)) {
        why = "The converter finished but wrote no file " + part + ".";
    } else if (std::filesystem::rename(part, midiXml, error); error) {
        why = "The converted file could not be saved as " + midiXml + ": " + error.message();
    }
    if (!why.empty()) std::filesystem::remove(part, error);
    return why;
}

// The score at `path` made ready for the reader, or made ready ahead of the opening.
MusicXmlText loadThrough(AppContext& c, const std::string& path) {
    std::optional<MusicXmlText> loaded;
    std::optional<std::string> made = makeThrough(c.readingsAhead, "score", path, path, [&] {
        loaded = loadMusicXml(path);
        if (!loaded->ok()) return std::optional<std::string>();
        return std::optional(c.readingsAhead.recording ? loaded->text : std::string());  // kept for no one
    });
    if (loaded) return std::move(*loaded);
    return {std::move(made).value_or(""), {}};
}

// Converts as convert() does, or takes what was converted ahead of the opening; `notes` gets what
// the converter passed over in the file.
std::string convertThrough(AppContext& c, const std::string& midi, const std::string& midiXml, std::string& notes) {
    std::string why;
    bool converted = false;
    const auto conversion = [&]() -> std::optional<std::string> {
        converted = true;
        why = convert(c.converter, c.port, midi, midiXml);
        notes = c.converter.notes();
        if (!why.empty()) return std::nullopt;
        if (!c.readingsAhead.recording) return std::string();  // kept for no one
        const std::optional<std::string> text = readWholeFile(midiXml);
        if (!text) return std::nullopt;
        ByteWriter out;
        out.text(*text);
        out.text(notes);
        return std::move(out.bytes);
    };
    const std::optional<std::string> made =
        makeThrough(c.readingsAhead, "converted", midi + '\n' + midiXml, midi, conversion);
    if (converted) return why;
    const std::string taken = made.value_or("");
    ByteReader in(taken);
    std::string text;
    if (in.text(text) && in.text(notes) && in.done()) return writeFileAtomically(midiXml, text);
    (void)conversion();  // bytes that are no conversion: it is made here after all
    return why;
}

// Reads MusicXML text made ready for the reader, in the order it is played where the player
// chose so, and publishes the piece.
void readMusicXmlText(AppContext& c, const std::string& text) {
    const MusicXmlRequest request{c.piece.path, c.piece.scoreName, c.choices.oneHand,
                                  c.playing.ornamentsEach ? Ornaments::EachAPress : Ornaments::LeftOut};
    const bool repeats = c.playing.playRepeats;
    const auto inputs = [&] {
        return readingInputs(std::string(repeats ? "musicxml played" : "musicxml") +
                                 (request.ornaments == Ornaments::EachAPress ? " ornaments" : ""),
                             request.path + '\n' + request.scoreName + '\n' + (request.oneHandMode ? "1" : "0"),
                             c.piece.settings, c.musicXmlCarry, text);
    };
    std::shared_ptr<const Piece> read = readThrough(c.readingsAhead, inputs, c.port, c.piece.settings, c.musicXmlCarry,
                                                    [&](UserPort& port, PieceSettings& settings, MusicXmlCarry& carry) {
                                                        UnfoldedScore unfolded;
                                                        if (repeats) unfolded = unfoldRepeats(text);
                                                        TextLineSource lines(unfolded.unfolded ? unfolded.text : text);
                                                        MusicXmlReading reading =
                                                            readMusicXml(request, settings, carry, port, lines);
                                                        reading.piece.WrittenBars = unfolded.writtenBarTable();
                                                        if (unfolded.unfolded)
                                                            port.insertLog(repeatsLogLine(reading.piece));
                                                        return std::move(reading.piece);
                                                    });
    c.piece.Title = read->Title;
    c.publish(std::move(read));
}

// The settings of one-hand mode, and the window showing them, before a reading.
void enterOneHandMode(AppContext& c) {
    c.joinedBarsEditable = false;
    c.setTwoHands(false);
    c.piece.settings.giveEveryVoiceToTheRightHand();
    c.port.setLabel(Label::LeftVoices, "");
    c.port.setLabel(Label::RightVoices, "");
    c.port.setLabel(Label::SplitNote, "");
}

// The end of an open command: read in one-hand mode, then stop.
void readInOneHandMode(AppContext& c) {
    if (c.choices.oneHand) {
        readMidiXml(c);
    } else {
        c.setTwoHands(false);
        selectOneHand(c);
    }
    c.stopPlaying();
}

}  // namespace

std::string refusalOfFile(const std::string& path, LineSource& lines, ConverterRunner& converter) {
    const std::string shownName = path.substr(lastSeparator(path) + 1);
    switch (kindOfPath(path)) {
    case PieceKind::MidiXml: return refusalOfReading(lines, path, shownName);
    case PieceKind::Midi: {
        HeadlessPort quiet;
        const std::string midiXml = path + "xml";
        if (const std::string why = convert(converter, quiet, path, midiXml); !why.empty())
            return "The MIDI file could not be converted.\r\n" + why;
        std::string why = refusalOfReading(lines, midiXml, shownName);
        std::error_code ignored;
        std::filesystem::remove(midiXml, ignored);
        return why;
    }
    default: return {};
    }
}

void setPathFields(OpenPiece& piece) {
    const std::string& path = piece.path;
    if (const auto slash = lastSeparator(path); slash != std::string::npos) {
        piece.folder = path.substr(0, slash + 1);
        piece.fileName = path.substr(slash + 1);
    }
    if (const auto dot = path.rfind('.'); dot != std::string::npos) {
        piece.pathWithoutExtension = path.substr(0, dot);
        piece.extension = path.substr(dot);
    } else {
        piece.pathWithoutExtension = path;
    }
}

void openMidiFile(AppContext& c) {
    if (!letGoOfWork(c, Leaving::Piece)) return;
    std::optional<OpenPiece> chosen = chooseFile(c, kMidiFilter);
    if (!chosen) return;
    // No refusal of spaces in the path: the converter is started with an argument list, so a
    // space, a quote or a parenthesis is only ever part of a file name.
    if (kindOfPath(chosen->path) != PieceKind::Midi) {
        c.port.showMessage(kNotMidiExtensionMessage);
        return;
    }
    const std::string midiXml = chosen->folder + chosen->fileName + "xml";
    std::string passedOver;  // what the converter passed over in the file
    if (const std::string why = convertThrough(c, chosen->path, midiXml, passedOver); !why.empty()) {
        c.port.showMessage("The MIDI file could not be converted.\r\n" + why);
        return;
    }
    if (const std::string why =
            stillToCheck(c, chosen->path) ? refusalOfReading(c.lines, midiXml, chosen->fileName) : "";
        !why.empty()) {
        std::error_code ignored;
        std::filesystem::remove(midiXml, ignored);  // what was converted for it is no use
        c.port.showMessage(why);
        return;
    }
    c.piece = std::move(*chosen);
    beginReading(c, false);
    readMapBeforeMidiXml(c, midiXml);
    c.port.showNotice("midixml-generated", "The program has generated the midiXML file: " + c.piece.fileName + "xml" +
                                               " (in the same folder).\r\nFrom now you can open this file directly.");
    c.port.insertLog("Processing midiXML file\r\n");
    // What the converter passed over in the file, in the log as it said it ("tomidxml: ...").
    std::string notes;
    for (const char ch : passedOver) {
        if (ch == '\n' && (notes.empty() || notes.back() != '\r')) notes += '\r';
        notes += ch;
    }
    if (!notes.empty()) {
        c.port.insertLog(notes);
        // The log scrolls on as the piece is read: the status line keeps it where the player looks.
        std::string first = notes.substr(0, notes.find_first_of("\r\n"));
        if (first.rfind("tomidxml: ", 0) == 0) first.erase(0, 10);
        c.port.setStatus(StatusPart::Notice, "Opened, but the file is damaged: " + first);
    }
    c.port.setLabel(Label::PieceHeading, kProcessingFile);
    readInOneHandMode(c);
}

void openMidiXmlFile(AppContext& c) {
    if (!letGoOfWork(c, Leaving::Piece)) return;
    std::optional<OpenPiece> chosen = chooseFile(c, kMidiXmlFilter);
    if (!chosen) return;
    if (chosen->extension != ".midxml" && chosen->extension != ".xmid") {
        c.port.showMessage(kNotMidiXmlExtensionMessage);
        return;
    }
    if (const std::string why =
            stillToCheck(c, chosen->path) ? refusalOfReading(c.lines, chosen->path, chosen->fileName) : "";
        !why.empty()) {
        c.port.showMessage(why);
        return;
    }
    c.piece = std::move(*chosen);
    beginReading(c, false);
    readMapBeforeMidiXml(c, c.piece.path);
    readInOneHandMode(c);
}

void openMusicXmlFile(AppContext& c) {
    if (!letGoOfWork(c, Leaving::Piece)) return;
    c.joinedBarsEditable = false;  // joined bars are for MIDI-derived pieces
    showControls(c);
    c.port.showNotice("musicxml-advice", kMusicXmlNotice);
    OpenPiece piece = c.piece;  // taken only once the file is accepted, as in chooseFile
    piece.path = chooseToOpen(c, kMusicXmlFilter);
    if (piece.path.empty()) return;
    if (const auto slash = lastSeparator(piece.path); slash != std::string::npos) {
        piece.scoreName = piece.path.substr(slash + 1);
        piece.folder = piece.path.substr(0, slash + 1);
    }
    if (const auto dot = piece.path.rfind('.'); dot != std::string::npos) {
        piece.pathWithoutExtension = piece.path.substr(0, dot);
        piece.extension = piece.path.substr(dot);
    }
    if (kindOfPath(piece.path) != PieceKind::MusicXml) {
        c.port.showMessage(kNotXmlExtensionMessage);
        return;
    }
    if (piece.path.find('.') == std::string::npos) piece.pathWithoutExtension = piece.path;
    // A damaged file, or one that is no partwise score, is refused before anything is cleared.
    MusicXmlText text = loadThrough(c, piece.path);
    if (!text.ok()) {
        c.port.showMessage(text.error);
        return;
    }
    c.piece = std::move(piece);
    beginReading(c, true);
    // A new piece has voices of its own: the hands chosen for the last one would leave some of its
    // voices in neither hand, and with the split at 0 a left hand no key reaches. It opens in
    // one-hand mode, as a MIDI-derived piece does, so what is shown is what plays.
    enterOneHandMode(c);
    const PlayingChoice kept = keptPlaying(c);
    c.playing.playRepeats = kept.playRepeats;
    c.playing.ornamentsEach = kept.ornamentsEach;
    readMusicXmlText(c, text.text);
    readPieceMap(c);
    c.setBalanceDisabled(false);
    c.stopPlaying();
}

bool openFile(AppContext& c, const std::string& path) {
    void (*open)(AppContext&) = nullptr;
    switch (kindOfPath(path)) {
    case PieceKind::Midi: open = openMidiFile; break;
    case PieceKind::MidiXml: open = openMidiXmlFile; break;
    case PieceKind::MusicXml: open = openMusicXmlFile; break;
    case PieceKind::None:
        c.port.showMessage("Brenvolada opens " + std::string(kPieceKindsText) + "; " + path + " is none of these.");
        return false;
    }
    if (!canOpen(path)) {
        c.port.showMessage("The file " + path + " cannot be opened: it does not exist or cannot be read.");
        return false;
    }
    c.fileToOpen = path;
    open(c);
    c.fileToOpen.clear();
    return true;
}

void readOpenMusicXml(AppContext& c) {
    const MusicXmlText text = loadThrough(c, c.piece.path);
    if (!text.ok()) {
        c.port.showMessage(text.error);
        return;
    }
    readMusicXmlText(c, text.text);
}

void reloadPiece(AppContext& c, const ReloadOptions& options) {
    // A new setting always stops playing; a player in the middle of a piece is told why.
    if (c.playback.playing()) c.port.setStatus(StatusPart::Notice, kStoppedForNewSettingNotice);
    if (options.caption) c.port.setLabel(Label::PieceHeading, kProcessingFile);
    c.publishEmptyPiece();
    if (options.splitNote) c.setSplitNote(*options.splitNote);
    if (options.stopBefore) c.stopPlaying();
    if (c.piece.IsMusicXmlSource && options.musicXml) readOpenMusicXml(c);
    if (c.piece.IsMidiSource) readMidiXml(c);
    if (!options.stopBefore) c.stopPlaying();
}

void selectOneHand(AppContext& c) {
    c.joinedBarsEditable = false;
    showControls(c);
    if (c.piece.path.empty()) {
        c.port.showMessage(kFirstOpenAFileMessage);
        return;
    }
    enterOneHandMode(c);  // the mode in force, whoever chose it
    c.port.setLabel(Label::PieceHeading, kProcessingFile);
    reloadPiece(c, {.caption = false, .splitNote = 0.0});
    c.setBalanceDisabled(false);
    applyPlayingChoice(c);
}

void setPlayAllNotes(AppContext& c, bool on) {
    if (on && c.piece.IsMusicXmlSource) {
        c.port.showMessage(kNotWithMusicXmlMessage);
        on = false;
    }
    c.playAllNotes = on;
    showControls(c);
    c.piece.settings.PlayAllNotes = on;
    selectOneHand(c);
}

std::string repeatsLogLine(const Piece& piece) {
    // "Measures:" above counts the bars as played; a player counts the written ones and their passes.
    const int played = piece.LastBar + (piece.hasPickup() ? 1 : 0);
    return "Played with its repeats: written bars " + std::to_string(piece.hasPickup() ? 0 : 1) + " to " +
           std::to_string(piece.lastWrittenBar()) + " make " + std::to_string(played) +
           " bars as played; the progress line names each by its written number and its pass\r\n";
}

}  // namespace brv
