#pragma once

#include "AppContext.h"
#include "BalanceEditor.h"
#include "ConverterRunner.h"
#include "Devices.h"
#include "HandAssignment.h"
#include "Listings.h"
#include "MapFile.h"
#include "OpenCommands.h"
#include "PlayingChoice.h"
#include "Practice.h"
#include "Quantisation.h"
#include "Take.h"
#include "UnsavedWork.h"
#include "performance/KeyPressEngine.h"
#include "performance/MidiDevices.h"
#include "performance/Playback.h"
#include "performance/VoicePreview.h"
#include "score/FileLines.h"

#include <memory>

namespace brv {

// Everything behind the main window: it owns the play state shared with the key-press engine, the
// engine, playback and the file readers, and runs the operation of each control and menu item.
// The window forwards each event here; everything runs on the window thread.
class Session {
public:
    // `lines` reads piece files and `converter` converts MIDI files; by default the real ones,
    // with the converter looked for beside the program in `programDir`.
    // `dialogs` answers the prompting commands (a face without the desktop's dialogs passes
    // NoDialogs and calls the typed operations).
    Session(UserPort& port, Dialogs& dialogs, MidiSystem& midi, LineSource* lines = nullptr,
            ConverterRunner* converter = nullptr, std::string programDir = {});

    // Window load: idle state, device lists in device order with the devices of the last run
    // selected, start-up settings.
    void Load(const DeviceChoice& devices = {});
    // Exit, or the window closing.
    void Unload() {
        StopListening();
        m_playback.CloseDown();
    }
    // Before Exit, Quit or closing the window: asks about an unsaved take or map. False when the
    // player chose to stay (the program must not close then).
    bool MayClose() { return LetGoOfWork(m_app, Leaving::Program); }
    std::string ChangedMapQuestion(Leaving leaving) { return brv::ChangedMapQuestion(m_app, leaving); }

    void SetShowNotes(bool on);                                         // "Show notes and voices"
    void SetPlayAllNotes(bool on) { brv::SetPlayAllNotes(m_app, on); }  // "Playing all notes"
    const Choices& choices() const { return m_app.choices; }
    void SelectOneHand() { brv::SelectOneHand(m_app); }
    void OpenMidiFile() { brv::OpenMidiFile(m_app); }
    void OpenMidiXmlFile() { brv::OpenMidiXmlFile(m_app); }
    void OpenMusicXmlFile() { brv::OpenMusicXmlFile(m_app); }
    bool OpenFile(const std::string& path) { return brv::OpenFile(m_app, path); }

    void SelectTwoHands() { brv::SelectTwoHands(m_app); }                                    // Option2, and "Change"
    void ApplyHandChoice(const HandChoice& choice) { brv::ApplyHandChoice(m_app, choice); }  // the chooser's OK
    std::vector<VoiceFact> VoiceFactsOfPiece() { return PieceVoiceFacts(m_app); }
    // The chooser's "Listen": voices `first` to `last` alone for a few seconds through the chosen
    // output (opened for it while not playing), kept out of the take. False, with a message, where
    // no output is chosen or the voices have no notes.
    bool Listen(int first, int last);
    void StopListening();
    bool Listening() const { return m_preview.playing(); }
    void ChangeSplitNote() { brv::ChangeSplitNote(m_app); }  // "Change keyboard split": asks
    void SetSplitNote(const std::string& answer) { brv::SetSplitNote(m_app, answer); }
    void SetBalanceOff(bool off) { brv::SetBalanceOff(m_app, off); }  // "Don't use voice balance ..."
    void ToggleDontMap() { SetBalanceOff(!m_app.choices.balanceOff); }
    void EditJoinedBars() { brv::EditJoinedBars(m_app); }        // "Variable Left/Right hands"
    void EditVoiceBalance() { brv::EditVoiceBalance(m_app); }    // "Voice balance (map)"
    void ChangeNoteDivisor() { brv::ChangeNoteDivisor(m_app); }  // "Minimum note/value": asks
    void ChangeTimeUnits() { brv::ChangeTimeUnits(m_app); }      // "Time signature": asks
    void SetNoteDivisor(int divisor) { brv::SetNoteDivisor(m_app, divisor); }
    void SetTimeUnits(const std::string& units) { brv::SetTimeUnits(m_app, units); }

    bool StartPlaying() { return StartWithNewTake(m_app); }  // "Start playing"
    bool SavePerformanceAs() { return brv::SavePerformanceAs(m_app); }
    void UpdateTakeState() { brv::UpdateTakeState(m_app); }
    void RefreshDevices() { brv::RefreshDevices(m_app); }
    void ChoosePressPlays(PressPlays plays) { brv::ChoosePressPlays(m_app, plays); }  // Options > "A press plays"
    void ToggleEveryBeat() { brv::ToggleEveryBeat(m_app); }              // Options > "Every beat takes a press"
    void TogglePlayRepeats() { brv::TogglePlayRepeats(m_app); }          // Options > "Play repeats"
    void ToggleLeftPlaysItself() { brv::ToggleLeftPlaysItself(m_app); }  // Options > "Left hand plays by itself"
    void LoopBars() { AskLoopBars(m_app); }                              // Options > "Loop bars ...": asks for the bars
    Outcome LoopBars(int first, int last) { return brv::LoopBars(m_app, first, last); }
    void ClearLoop() { brv::ClearLoop(m_app); }
    void GoToBar() { AskGoToBar(m_app); }  // "Go to bar ..": asks for the bar until one is there
    void Stop() { m_playback.Stop(); }     // "Stop playing"
    bool CheckDevices() { return brv::CheckDevices(m_app); }
    void AllNotesOff() { m_playback.AllNotesOff(); }  // Options > "All notes off", Escape
    DeviceChoice chosenDevices() { return ChosenDevices(m_app); }
    // The player chose the device at `position` of the input (output) list shown; -1: none.
    void ChooseInput(int position) { brv::ChooseInput(m_app, position); }
    void ChooseOutput(int position) { brv::ChooseOutput(m_app, position); }

    void LoadMap() { brv::LoadMap(m_app); }
    bool SaveMap() { return brv::SaveMap(m_app); }
    bool SaveMapAs() { return brv::SaveMapAs(m_app); }
    void ShowMap() { brv::ShowMap(m_app); }
    void ShowVoices() { brv::ShowVoices(m_app); }

    Playback& playback() { return m_playback; }
    KeyPressEngine& engine() { return m_engine; }
    SharedPlayState& playState() { return m_shared; }
    OpenPiece& piece() { return m_app.piece; }
    AppContext& context() { return m_app; }
    const std::string& mapPath() const { return m_app.mapPath; }

    void publishPiece(std::shared_ptr<const Piece> piece) { m_app.publish(std::move(piece)); }
    void setSplitNote(double splitNote) { m_app.setSplitNote(splitNote); }

private:
    UserPort& m_port;
    MidiSystem& m_midi;
    std::unique_ptr<LineSource> m_ownLines;
    std::unique_ptr<ConverterRunner> m_ownConverter;
    SharedPlayState m_shared;
    KeyPressEngine m_engine;
    Playback m_playback;
    AppContext m_app;
    PreviewPlayer m_preview{[this](ShortMessage m) { m_midi.sendAside(m); }};
    bool m_previewOpenedOutput = false;
};

}  // namespace brv
