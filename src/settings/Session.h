#pragma once

#include "performance/KeyPressEngine.h"
#include "performance/MidiDevices.h"
#include "performance/Playback.h"
#include "score/FileLines.h"
#include "score/OpenCommands.h"
#include "score/TextHelpers.h"

#include <memory>

namespace brv {

// Everything behind the main window: the open piece and its settings, the play state shared with
// the key-press engine, playback, and the operations the window's controls and menus run. The
// window forwards each event here; everything runs on the window thread.
class Session : public PieceHost {
public:
    Session(UserPort& port, MidiSystem& midi, LineSource& lines = defaultLines());

    // Window load: idle state, device lists in device order, start-up settings.
    void Load();
    // Exit, or the window closing.
    void Unload() { m_playback.CloseDown(); }

    void Check2Click();  // "Show notes and voices"
    void OpenMidiXmlFile();

    Playback& playback() { return m_playback; }
    SharedPlayState& playState() { return m_shared; }
    OpenPiece& piece() { return m_piece; }

    // PieceHost
    void publishPiece(std::shared_ptr<const Piece> piece) override { m_playback.publish(std::move(piece)); }
    void stopPlaying() override { m_playback.Stop(); }
    void clearVoiceReduction() override;
    void setSplitNote(double splitNote) override;

private:
    static LineSource& defaultLines();

    UserPort& m_port;
    MidiSystem& m_midi;
    LineSource& m_lines;
    SharedPlayState m_shared;
    KeyPressEngine m_engine;
    Playback m_playback;
    OpenPiece m_piece;
};

}  // namespace brv
