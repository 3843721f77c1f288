#pragma once

#include "MapFile.h"
#include "musicxml/MusicXmlReader.h"
#include "performance/KeyPressEngine.h"
#include "performance/MidiDevices.h"
#include "performance/Playback.h"
#include "score/Converter.h"
#include "score/FileLines.h"
#include "score/OpenCommands.h"
#include "score/TextHelpers.h"

#include <memory>

namespace brv {

inline constexpr std::string_view kMapFilter = "*.map";
inline constexpr std::string_view kMapSaveFilter = "Metafiles *.map";

// Everything behind the main window: the open piece and its settings, the play state shared with
// the key-press engine, playback, and the operations the window's controls and menus run. The
// window forwards each event here; everything runs on the window thread.
class Session : public PieceHost {
public:
    // `lines` reads piece files and `converter` converts MIDI files; by default the real ones,
    // with the converter looked for beside the program in `programDir`.
    Session(UserPort& port, MidiSystem& midi, LineSource* lines = nullptr, ConverterRunner* converter = nullptr,
            std::string programDir = {});

    // Window load: idle state, device lists in device order, start-up settings.
    void Load();
    // Exit, or the window closing.
    void Unload() { m_playback.CloseDown(); }

    void Check2Click();  // "Show notes and voices"
    void Check3Click() { brv::Check3Click(m_context); }
    void Option1Click() { SelectOneHand(m_context); }
    void OpenMidiFile() { brv::OpenMidiFile(m_context); }
    void OpenMidiXmlFile() { brv::OpenMidiXmlFile(m_context); }
    void OpenMusicXmlFile() { brv::OpenMusicXmlFile(m_context); }

    // Hand assignment, the voice balance editor and the quantisation options.
    void SelectTwoHands();    // Option2, and "Change"
    void ChangeSplitNote();   // "Change keyboard split"
    void ToggleDontMap();     // "Don't use voice balance when using two hands"
    void EditJoinedBars();    // "Variable Left/Right hands"
    void EditVoiceBalance();  // "Voice balance (map)"
    void ChangeNoteDivisor(); // "Minimum note/value"
    void ChangeTimeUnits();   // "Time signature"

    // The map file and the listings.
    void LoadMap();
    void SaveMap();
    void SaveMapAs();
    void ShowMap();
    void ShowVoices();

    Playback& playback() { return m_playback; }
    SharedPlayState& playState() { return m_shared; }
    OpenPiece& piece() { return m_piece; }
    const std::string& FitxerMap() const { return m_fitxerMap; }

    // PieceHost
    void publishPiece(std::shared_ptr<const Piece> piece) override { m_playback.publish(std::move(piece)); }
    void stopPlaying() override { m_playback.Stop(); }
    void clearVoiceReduction() override;
    void setSplitNote(double splitNote) override;
    void setBalanceDisabled(bool disabled) override;
    void readPieceMap() override;
    void readMusicXml() override;

private:
    MapContents currentMap();
    void applyMap(const MapContents& map);
    void WriteMap();

    UserPort& m_port;
    MidiSystem& m_midi;
    std::unique_ptr<LineSource> m_ownLines;
    std::unique_ptr<ConverterRunner> m_ownConverter;
    SharedPlayState m_shared;
    KeyPressEngine m_engine;
    Playback m_playback;
    OpenPiece m_piece;
    OpenContext m_context;
    MusicXmlCarry m_musicXmlCarry;  // what one MusicXML reading leaves for the next
    std::string m_fitxerMap;
};

}  // namespace brv
