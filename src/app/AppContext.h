#pragma once

#include "ConverterRunner.h"
#include "Dialogs.h"
#include "ReadAhead.h"
#include "musicxml/MusicXmlReader.h"
#include "performance/Playback.h"
#include "performance/PlayState.h"
#include "score/FileLines.h"
#include "score/Piece.h"
#include "score/UserPort.h"

#include <memory>
#include <string>

namespace brv {

// The piece as the window knows it: its file and path fields, where it came from, and the
// settings that shape its steps.
struct OpenPiece {
    std::string path;                  // the full path chosen in the dialog, "" while none is open
    std::string folder;                // its folder, with the separator at the end
    std::string fileName;              // file name with extension
    std::string pathWithoutExtension;  // full path without the extension
    std::string extension;             // the extension with its dot
    std::string midiXmlPath;           // the MidiXML text to read
    std::string scoreName;             // the MusicXML file's name, without folder
    std::string Title;
    bool IsMidiSource = false;
    bool IsMusicXmlSource = false;
    PieceSettings settings;
};

// How every face names the open piece: the title its reading found (`readTitle`), or else the
// file's name as it was opened, its extension kept so a score stands apart from a MIDI file of
// the same piece; "" while none is open.
std::string pieceName(const OpenPiece& piece, const std::string& readTitle);

// How a piece is played: what a press plays, and whether the left hand plays by itself (in
// two-hand mode).
struct PlayingChoice {
    PressPlays plays = PressPlays::Step;
    bool leftPlaysItself = false;
    bool everyBeat = false;      // a beat (bar) with no note takes a press too
    bool playRepeats = true;     // a MusicXML score is played as it is played: repeats, da capo, coda
    bool ornamentsEach = false;  // a MusicXML score's ornaments played out, each of their notes a step
    bool operator==(const PlayingChoice&) const = default;
};

// The choices a player makes on the window's check marks and option buttons, kept here: the
// operations read them, and tell the face whenever one changes so it shows the one in force.
struct Choices {
    // The hands: one (every voice to the right hand) or two; neither is chosen before the first
    // piece is read, which reads it as one.
    bool oneHand = false;
    bool twoHands = false;
    bool showNotes = false;  // "Show notes and voices" in the log
    bool balanceOff = true;  // "Don't use voice balance when using two hands", marked at start
};

// Everything the program's operations work on: the person (port, and the dialogs of a face that
// has them, for the prompting commands), the play state shared with the key-press engine,
// playback, the file readers, and the open piece with its map name. The Session owns the parts;
// every operation takes this and runs on the window thread.
struct AppContext {
    AppContext(UserPort& userPort, Dialogs& faceDialogs, MidiSystem& midiSystem, SharedPlayState& playState,
               Playback& play, LineSource& fileLines, ConverterRunner& midiConverter)
        : port(userPort), dialogs(faceDialogs), midi(midiSystem), shared(playState), playback(play), lines(fileLines),
          converter(midiConverter) {}

    UserPort& port;
    Dialogs& dialogs;
    MidiSystem& midi;
    SharedPlayState& shared;
    Playback& playback;
    LineSource& lines;
    ConverterRunner& converter;
    OpenPiece piece;
    MusicXmlCarry musicXmlCarry;  // what one MusicXML reading leaves for the next
    std::string mapPath;          // the map file last loaded or saved, "" before any
    bool takeSaved = false;       // the take since the last Start was saved
    OpenPiece takePiece;          // the piece the take was played from (another may be open since)
    std::string savedMapEdits;    // mapEdits() when the map was last read or saved
    std::string fileToOpen;       // answers the next open dialog instead of the player (the command line)
    std::string checkedFile;      // found no refusal by RefusalOfFile, for the next opening of that path
    ReadingsAhead readingsAhead;  // readings done before the opening that comes to them
    PlayingChoice playing;        // how the open piece is played
    Choices choices;
    bool playAllNotes = false;        // "Playing all notes" as shown (a MusicXML score never plays them)
    bool joinedBarsEditable = false;  // a MIDI-derived piece read in two hands

    void setTwoHands(bool two);

    // Makes `read` the piece the engine plays.
    void publish(std::shared_ptr<const Piece> read) { playback.publish(std::move(read)); }
    void publishEmptyPiece() { publish(std::make_shared<const Piece>()); }
    void stopPlaying() { playback.stop(); }
    void clearVoiceReduction() {
        shared.with([](PlayState& s) { brv::clearVoiceReduction(s.VoiceReduction); });
    }
    void setSplitNote(double splitNote) {
        shared.with([splitNote](PlayState& s) { s.SplitNote = splitNote; });
    }
    void setBalanceDisabled(bool disabled) {
        shared.with([disabled](PlayState& s) { s.BalanceDisabled = disabled; });
    }
    int voiceCount() {
        return shared.with([](PlayState& s) { return s.piece->VoiceCount; });
    }
};

// What the face shows of the choices and commands, computed from the context as it stands.
ControlState controlsOf(AppContext& context);
// Sends the face the whole ControlState; every operation that changes part of it calls this.
void showControls(AppContext& context);

}  // namespace brv
