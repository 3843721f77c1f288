/*
 * Connects the window's events to the open piece, to the play state shared with the key-press
 * engine and playback, and to the map file of voice balance and bar settings. Piece settings live
 * in m_piece. The parts the engine reads (split note, voice map, last bar, display and balance
 * flags) are changed only through m_shared.with. currentMap and applyMap move a MapContents
 * between these two places. Both map-loading paths first clear the voice map and joined bars, then
 * read the file on top of what is left.
 */
#include "Session.h"

#include "Listings.h"
#include "score/AtomicFile.h"

namespace brv {

// When lines or converter is null, a default TimedFileLoader or ProcessConverterRunner is made and
// owned here, and m_context binds to whichever one is in use. This relies on the header's member
// order: m_ownLines and m_ownConverter are built before m_context refers to them, and m_shared
// before the engine and playback that take it.
Session::Session(UserPort& port, MidiSystem& midi, LineSource* lines, ConverterRunner* converter, std::string programDir)
    : m_port(port),
      m_midi(midi),
      m_ownLines(lines ? nullptr : std::make_unique<TimedFileLoader>()),
      m_ownConverter(converter ? nullptr : std::make_unique<ProcessConverterRunner>(std::move(programDir))),
      m_engine(m_shared, port),
      m_playback(port, midi, m_shared, m_engine),
      m_context{m_piece, port, *this, lines ? *lines : *m_ownLines, converter ? *converter : *m_ownConverter} {}

void Session::Load() {
    // Command2 and Command_var_hands start disabled; the device lists are filled only after
    // enumerate, so they show the devices found now.
    m_port.setEnabled(Control::Command2, false);
    m_port.setEnabled(Control::Command_var_hands, false);
    m_midi.enumerate();
    m_port.setListItems(Control::List2, m_midi.inputNames());
    m_port.setListItems(Control::List3, m_midi.outputNames());
    m_piece.settings = PieceSettings{};
    // The split note comes from the leading number of the default settings' text, so the play
    // state agrees with the settings from the start.
    m_shared.with([this](PlayState& s) { s.SplitNote = LeadingNumber(m_piece.settings.SplitNoteText); });
}

void Session::Check2Click() {
    const bool on = m_port.isChecked(Control::Check2);
    m_shared.with([on](PlayState& s) { s.ShowNotesAndVoices = on; });
}

void Session::clearVoiceReduction() {
    m_shared.with([](PlayState& s) { ClearVoiceReduction(s.VoiceReduction); });
}

void Session::setSplitNote(double splitNote) {
    m_shared.with([splitNote](PlayState& s) { s.SplitNote = splitNote; });
}

void Session::setBalanceDisabled(bool disabled) {
    m_shared.with([disabled](PlayState& s) { s.BalanceDisabled = disabled; });
}

// The reading gets the two file names and the one-hand option, and may change the settings and
// m_musicXmlCarry; its piece is titled here and then published to playback.
void Session::readMusicXml() {
    MusicXmlReading read = ReadMusicXml({m_piece.Fitxer, m_piece.FitxerXML, m_port.isChecked(Control::Option1)},
                                        m_piece.settings, m_musicXmlCarry, m_port, m_context.lines);
    m_piece.Title = read.piece.Title;
    publishPiece(std::make_shared<const Piece>(std::move(read.piece)));
}

// Builds a map from two places: bar length, note divisor and joined bars from the piece settings,
// and last bar and voice map from the shared play state.
MapContents Session::currentMap() {
    MapContents map;
    map.TimeUnitsPerBar = m_piece.settings.TimeUnitsPerBar;
    map.NoteDivisor = m_piece.settings.NoteDivisor;
    map.JoinedBar = m_piece.settings.JoinedBar;
    m_shared.with([&](PlayState& s) {
        map.LastBar = s.LastBar;
        map.VoiceMapText = s.VoiceMapText;
    });
    return map;
}

// The inverse of currentMap, writing each field back to the place it came from.
void Session::applyMap(const MapContents& map) {
    m_piece.settings.TimeUnitsPerBar = map.TimeUnitsPerBar;
    m_piece.settings.NoteDivisor = map.NoteDivisor;
    m_piece.settings.JoinedBar = map.JoinedBar;
    m_shared.with([&](PlayState& s) {
        s.LastBar = map.LastBar;
        s.VoiceMapText = map.VoiceMapText;
    });
}

// Reads the map stored beside the piece (its path without extension, plus ".map"). The voice map
// and joined bars are cleared first, so a piece with no map keeps none of the previous piece's
// values; the bar and divisor settings stay as defaults the file can overwrite.
void Session::readPieceMap() {
    MapContents map = currentMap();
    map.VoiceMapText = VoiceMap{};
    map.JoinedBar = JoinedBars{};
    applyMap(map);
    const std::string path = m_piece.FitxerNoExt + ".map";
    const auto text = ReadWholeFile(path);
    if (!text) return;  // most often: this piece has no map yet
    // ReadMapFileText fills map as far as it gets; what was read is applied even when incomplete,
    // but only a complete map is logged.
    const bool complete = ReadMapFileText(*text, map);
    applyMap(map);
    if (!complete) return;
    m_port.insertLog(MapReadLine(path, map));
    m_port.insertLog(ShowMapText(map));
}

// Like readPieceMap, but from a file the user picks. It also clears the voice reduction, and tells
// the user when the file is unreadable or only partly read.
void Session::LoadMap() {
    const std::string path = m_port.chooseFileToOpen(kMapFilter);
    // The path is stored even when the dialog was cancelled, so m_fitxerMap is then empty and
    // SaveMap without a piece will ask for a file.
    m_fitxerMap = path;
    if (path.empty()) return;
    MapContents map = currentMap();
    map.VoiceMapText = VoiceMap{};
    map.JoinedBar = JoinedBars{};
    applyMap(map);
    clearVoiceReduction();
    const auto text = ReadWholeFile(path);
    if (!text) {
        m_port.showMessage("The map file could not be read: " + path);
        return;
    }
    const bool complete = ReadMapFileText(*text, map);
    applyMap(map);
    if (!complete) {
        m_port.showMessage("The map file " + path + " ends early or is too long: only part of it was read.");
        return;
    }
    m_port.insertLog(MapReadLine(path, map));
    m_port.insertLog(ShowMapText(map));
}

void Session::WriteMap() {
    // An empty error text from the atomic writer means the map was saved.
    const std::string error = WriteFileAtomically(m_fitxerMap, MapFileText(currentMap()));
    if (!error.empty()) m_port.showMessage("The map could not be saved: " + error);
}

// With a piece open, this saves to the piece's own map. Otherwise it saves to the last map path,
// asking for a name only when there is none; ".map" is appended to the chosen name.
void Session::SaveMap() {
    if (!m_piece.FitxerNoExt.empty()) {
        m_fitxerMap = m_piece.FitxerNoExt + ".map";  // the piece's own map, whatever was loaded before
    } else if (m_fitxerMap.empty()) {
        const std::string chosen = m_port.chooseFileToSave(kMapSaveFilter);
        if (chosen.empty()) return;
        m_fitxerMap = chosen + ".map";
    }
    WriteMap();
}

void Session::SaveMapAs() {
    const std::string chosen = m_port.chooseFileToSave(kMapSaveFilter);
    if (chosen.empty()) return;
    m_fitxerMap = chosen + ".map";  // always added, so "x.map" becomes "x.map.map"
    WriteMap();
}

void Session::ShowMap() { m_port.insertLog(ShowMapText(currentMap())); }

void Session::ShowVoices() {
    // The piece pointer is copied out of the shared state, so the listing is built outside
    // m_shared.with.
    const auto piece = m_shared.with([](PlayState& s) { return s.piece; });
    m_port.insertLog(ShowVoicesText(*piece));
}

}  // namespace brv
