/*
 * Builds what the face shows from the context: each operation changes the choices or the playing
 * mode, then calls showControls, which computes a fresh ControlState through controlsOf and sends
 * it to the port.
 */
#include "AppContext.h"

namespace brv {

void AppContext::setTwoHands(bool two) {
    // The two flags are set as opposites, so once this runs exactly one hand mode is chosen.
    choices.oneHand = !two;
    choices.twoHands = two;
    showControls(*this);
}

std::string pieceName(const OpenPiece& piece, const std::string& readTitle) {
    if (!readTitle.empty()) return readTitle;
    // With no title read, a score is named by its MusicXML file, anything else by the opened file.
    return piece.IsMusicXmlSource ? piece.scoreName : piece.fileName;
}

ControlState controlsOf(AppContext& c) {
    ControlState s;
    s.oneHand = c.choices.oneHand;
    s.twoHands = c.choices.twoHands;
    s.showNotes = c.choices.showNotes;
    s.playAllNotes = c.playAllNotes;
    s.balanceOff = c.choices.balanceOff;
    s.joinedBarsEditable = c.joinedBarsEditable;
    s.takeToSave = c.midi.takeNoteCount() > 0;
    s.pressPlays = int(c.playing.plays);
    s.leftPlaysItself = c.playing.leftPlaysItself;
    s.leftPlaysItselfOffered = c.choices.twoHands;
    s.everyBeat = c.playing.everyBeat;
    // Every beat is offered in every press mode except Step.
    s.everyBeatOffered = c.playing.plays != PressPlays::Step;
    // Only a score has repeats to play: elsewhere the box is neither offered nor ticked.
    s.playRepeats = c.playing.playRepeats && c.piece.IsMusicXmlSource;
    s.playRepeatsOffered = c.piece.IsMusicXmlSource;
    s.ornamentsEach = c.playing.ornamentsEach && c.piece.IsMusicXmlSource;
    s.ornamentsOffered = c.piece.IsMusicXmlSource;
    s.inputs = c.midi.inputNames();
    s.outputs = c.midi.outputNames();
    s.input = c.playback.inputPosition();
    s.output = c.playback.outputPosition();
    return s;
}

void showControls(AppContext& c) { c.port.controlsChanged(controlsOf(c)); }

}  // namespace brv
