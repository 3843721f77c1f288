#pragma once

#include "score/FileLines.h"
#include "score/Piece.h"
#include "score/UserPort.h"

#include <string>
#include <string_view>

namespace brv {

// What one MusicXML reading leaves for the next: the reader keeps the divisions of the last part it
// read, the voice of the last note and the tie mark of the last note group until a file sets them.
struct MusicXmlCarry {
    double Divisions = 0;
    double DivisionScale = 0;
    double CurrentVoice = 0;
    bool PrevTieStart = false;
};

// What a reading does with the ornaments a score writes as signs: grace notes, arpeggiated chords,
// trills, mordents, turns and tremolos.
enum class Ornaments {
    LeftOut,    // as the score's plain notes: grace notes dropped, the signs not played
    EachAPress  // played out as notation programs play them, each of their notes a step
};

struct MusicXmlRequest {
    std::string path;       // the file to read
    std::string scoreName;  // its name, for Label4
    bool oneHandMode = true;
    Ornaments ornaments = Ornaments::LeftOut;
};

struct MusicXmlReading {
    Piece piece;
    std::string Composer;
    std::string Pag1;
};

inline constexpr std::string_view kDivisionsConflictMessage = "conflicte amb <divisions>";

// Reads a MusicXML file (score-partwise, one element per line as music editors write it) into a
// fresh piece: every part's notes placed by bar and tick (a tick is 1 / the largest <divisions> of a
// crotchet), voices numbered across parts, tied notes held to the end of their last continuation,
// then one step per start time in pitch order. Reports to the log pane and Label4; in one-hand mode
// it sets the hand voice settings to "1-100" and "0".
MusicXmlReading readMusicXml(const MusicXmlRequest& request, PieceSettings& settings, MusicXmlCarry& carry,
                             UserPort& port, LineSource& lines);

// The largest <divisions> value of the lines, 0 when there is none.
int findMaxDivisions(const FileLines& lines, double& divisions);

}  // namespace brv
