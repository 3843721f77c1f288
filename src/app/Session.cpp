/*
 * Builds a session's parts and runs start-up, the voice preview and the show-notes switch.
 */
#include "Session.h"

#include "score/TextHelpers.h"

namespace brv {

// Members are built in declaration order: the built-in line reader and converter are made only
// when none is passed, and both exist before m_app binds references to them.
Session::Session(UserPort& port, Dialogs& dialogs, MidiSystem& midi, LineSource* lines, ConverterRunner* converter,
                 std::string programDir)
    : m_port(port), m_midi(midi), m_ownLines(lines ? nullptr : std::make_unique<TimedFileLoader>()),
      m_ownConverter(converter ? nullptr : std::make_unique<ProcessConverterRunner>(std::move(programDir))),
      m_engine(m_shared, port), m_playback(port, midi, m_shared, m_engine),
      m_app(port, dialogs, midi, m_shared, m_playback, lines ? *lines : *m_ownLines,
            converter ? *converter : *m_ownConverter) {}

void Session::load(const DeviceChoice& devices) {
    // Start-up order: idle state, the device lists, default settings, the split note taken from
    // their text, then the playing choice.
    m_port.playingChanged(false);
    listDevices(m_app, devices);
    if (m_midi.statusText() == kNoMidiSystemMessage) m_port.insertLog(std::string(kNoMidiSystemMessage) + "\r\n");
    m_app.piece.settings = PieceSettings{};
    m_app.setSplitNote(leadingNumber(m_app.piece.settings.SplitNoteText));
    applyPlayingChoice(m_app);
}

bool Session::listen(int first, int last) {
    // Any preview already sounding is stopped first.
    stopListening();
    std::vector<PreviewMessage> messages =
        m_shared.with([&](PlayState& s) { return voicePreview(*s.piece, first, last); });
    if (messages.empty()) {
        m_port.showMessage(first == last ? "Voice " + std::to_string(first) + " has no notes to listen to."
                                         : "Voices " + std::to_string(first) + " to " + std::to_string(last) +
                                               " have no notes to listen to.");
        return false;
    }
    if (!m_midi.outputOpen()) {
        const int output = m_playback.outputPosition();
        // With no output open, the chosen one is opened for the preview; m_previewOpenedOutput
        // records this so that stopListening closes it again.
        if (output < 0 || m_midi.openOutput(output) != kMidiOk) {
            m_port.showMessage(kSelectOutputMessage);
            return false;
        }
        m_previewOpenedOutput = true;
    }
    m_preview.play(std::move(messages));
    return true;
}

void Session::stopListening() {
    m_preview.stop();
    // The output is closed only when the preview opened it and playback is not using it.
    if (m_previewOpenedOutput && !m_playback.playing()) m_midi.closeOutput();
    m_previewOpenedOutput = false;
}

void Session::setShowNotes(bool on) {
    // The choice is kept both in the app's choices and in the shared play state.
    m_app.choices.showNotes = on;
    m_shared.with([on](PlayState& s) { s.ShowNotesAndVoices = on; });
    showControls(m_app);
}

}  // namespace brv
