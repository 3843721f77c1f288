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
    void load(const DeviceChoice& devices = {});
    // Exit, or the window closing.
    void unload() {
        stopListening();
        m_playback.closeDown();
    }
    // Before Exit, Quit or closing the window: asks about an unsaved take or map. False when the
    // player chose to stay (the program must not close then).
    bool mayClose() { return letGoOfWork(m_app, Leaving::Program); }
    std::string changedMapQuestion(Leaving leaving) { return brv::changedMapQuestion(m_app, leaving); }

    void setShowNotes(bool on);                                         // "Show notes and voices"
    void setPlayAllNotes(bool on) { brv::setPlayAllNotes(m_app, on); }  // "Playing all notes"
    const Choices& choices() const { return m_app.choices; }
    void selectOneHand() { brv::selectOneHand(m_app); }
    void openMidiFile() { brv::openMidiFile(m_app); }
    void openMidiXmlFile() { brv::openMidiXmlFile(m_app); }
    void openMusicXmlFile() { brv::openMusicXmlFile(m_app); }
    bool openFile(const std::string& path) { return brv::openFile(m_app, path); }

    void selectTwoHands() { brv::selectTwoHands(m_app); }                                    // Option2, and "Change"
    void applyHandChoice(const HandChoice& choice) { brv::applyHandChoice(m_app, choice); }  // the chooser's OK
    std::vector<VoiceFact> voiceFactsOfPiece() { return pieceVoiceFacts(m_app); }
    // The chooser's "Listen": voices `first` to `last` alone for a few seconds through the chosen
    // output (opened for it while not playing), kept out of the take. False, with a message, where
    // no output is chosen or the voices have no notes.
    bool listen(int first, int last);
    void stopListening();
    bool listening() const { return m_preview.playing(); }
    void changeSplitNote() { brv::changeSplitNote(m_app); }  // "Change keyboard split": asks
    void setSplitNote(const std::string& answer) { brv::setSplitNote(m_app, answer); }
    void setBalanceOff(bool off) { brv::setBalanceOff(m_app, off); }  // "Don't use voice balance ..."
    void toggleDontMap() { setBalanceOff(!m_app.choices.balanceOff); }
    void editJoinedBars() { brv::editJoinedBars(m_app); }        // "Variable Left/Right hands"
    void editVoiceBalance() { brv::editVoiceBalance(m_app); }    // "Voice balance (map)"
    void changeNoteDivisor() { brv::changeNoteDivisor(m_app); }  // "Minimum note/value": asks
    void changeTimeUnits() { brv::changeTimeUnits(m_app); }      // "Time signature": asks
    void setNoteDivisor(int divisor) { brv::setNoteDivisor(m_app, divisor); }
    void setTimeUnits(const std::string& units) { brv::setTimeUnits(m_app, units); }

    bool startPlaying() { return startWithNewTake(m_app); }  // "Start playing"
    bool savePerformanceAs() { return brv::savePerformanceAs(m_app); }
    void updateTakeState() { brv::updateTakeState(m_app); }
    void refreshDevices() { brv::refreshDevices(m_app); }
    void choosePressPlays(PressPlays plays) { brv::choosePressPlays(m_app, plays); }  // Options > "A press plays"
    void toggleEveryBeat() { brv::toggleEveryBeat(m_app); }                 // Options > "Every beat takes a press"
    void togglePlayRepeats() { brv::togglePlayRepeats(m_app); }             // Options > "Play repeats"
    void chooseOrnaments(bool each) { brv::chooseOrnaments(m_app, each); }  // Options > "Ornaments"
    void toggleLeftPlaysItself() { brv::toggleLeftPlaysItself(m_app); }     // Options > "Left hand plays by itself"
    void loopBars() { askLoopBars(m_app); }  // Options > "Loop bars ...": asks for the bars
    Outcome loopBars(int first, int last) { return brv::loopBars(m_app, first, last); }
    void clearLoop() { brv::clearLoop(m_app); }
    void goToBar() { askGoToBar(m_app); }  // "Go to bar ..": asks for the bar until one is there
    void stop() { m_playback.stop(); }     // "Stop playing"
    bool checkDevices() { return brv::checkDevices(m_app); }
    void allNotesOff() { m_playback.allNotesOff(); }  // Options > "All notes off", Escape
    DeviceChoice chosenDevices() { return brv::chosenDevices(m_app); }
    // The player chose the device at `position` of the input (output) list shown; -1: none.
    void chooseInput(int position) { brv::chooseInput(m_app, position); }
    void chooseOutput(int position) { brv::chooseOutput(m_app, position); }

    void loadMap() { brv::loadMap(m_app); }
    bool saveMap() { return brv::saveMap(m_app); }
    bool saveMapAs() { return brv::saveMapAs(m_app); }
    void showMap() { brv::showMap(m_app); }
    void showVoices() { brv::showVoices(m_app); }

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
