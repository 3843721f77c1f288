#include "Session.h"

namespace brv {

Session::Session(UserPort& port, MidiSystem& midi, LineSource& lines)
    : m_port(port), m_midi(midi), m_lines(lines), m_engine(m_shared, port), m_playback(port, midi, m_shared, m_engine) {}

LineSource& Session::defaultLines() {
    static TimedFileLoader loader;
    return loader;
}

void Session::Load() {
    m_port.setEnabled(Control::Command2, false);
    m_port.setEnabled(Control::Command_var_hands, false);
    m_midi.enumerate();
    m_port.setListItems(Control::List2, m_midi.inputNames());
    m_port.setListItems(Control::List3, m_midi.outputNames());
    m_piece.settings = PieceSettings{};
    m_shared.with([this](PlayState& s) { s.SplitNote = LeadingNumber(m_piece.settings.SplitNoteText); });
}

void Session::Check2Click() {
    const bool on = m_port.isChecked(Control::Check2);
    m_shared.with([on](PlayState& s) { s.ShowNotesAndVoices = on; });
}

void Session::OpenMidiXmlFile() { brv::OpenMidiXmlFile(m_piece, m_port, *this, m_lines); }

void Session::clearVoiceReduction() {
    m_shared.with([](PlayState& s) { ClearVoiceReduction(s.VoiceReduction); });
}

void Session::setSplitNote(double splitNote) {
    m_shared.with([splitNote](PlayState& s) { s.SplitNote = splitNote; });
}

}  // namespace brv
