#include "Session.h"

#include "score/TextHelpers.h"

namespace brv {

Session::Session(UserPort& port, MidiSystem& midi, LineSource* lines, ConverterRunner* converter,
                 std::string programDir)
    : m_port(port), m_midi(midi), m_ownLines(lines ? nullptr : std::make_unique<TimedFileLoader>()),
      m_ownConverter(converter ? nullptr : std::make_unique<ProcessConverterRunner>(std::move(programDir))),
      m_engine(m_shared, port), m_playback(port, midi, m_shared, m_engine),
      m_app(port, midi, m_shared, m_playback, lines ? *lines : *m_ownLines, converter ? *converter : *m_ownConverter) {}

void Session::Load(const DeviceChoice& devices) {
    m_port.setEnabled(Control::Command2, false);
    m_port.setEnabled(Control::Command_var_hands, false);
    m_port.setEnabled(Control::SavePerformance, false);
    ListDevices(m_app, devices);
    if (m_midi.statusText() == kNoMidiSystemMessage) m_port.insertLog(std::string(kNoMidiSystemMessage) + "\r\n");
    m_app.piece.settings = PieceSettings{};
    m_app.setSplitNote(LeadingNumber(m_app.piece.settings.SplitNoteText));
    ApplyPlayingChoice(m_app);
}

void Session::Check2Click() {
    const bool on = m_port.isChecked(Control::Check2);
    m_shared.with([on](PlayState& s) { s.ShowNotesAndVoices = on; });
}

}  // namespace brv
