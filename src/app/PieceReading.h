#pragma once

#include "app/MapFile.h"
#include "musicxml/MusicXmlReader.h"
#include "score/Piece.h"
#include "score/HeadlessPort.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brv {

// What the command-line tools read a piece with: the settings of a fresh window, changed by options.
struct ReadingOptions {
    std::string file;
    bool twoHands = false;  // without it: one-hand mode
    std::string rightHandVoices;
    std::string leftHandVoices;
    int noteDivisor = 64;
    std::string timeUnitsPerBar;  // empty, as opening a MIDI or MidiXML piece leaves it before its map
    bool playAllNotes = false;
    std::vector<std::pair<int, int>> joinedBars;
    std::string mapFile;       // read before the MidiXML reader, as the open commands read a piece's map
    bool playRepeats = false;  // MusicXML: the measures in the order they are played (repeats, jumps)
    Ornaments ornaments = Ornaments::LeftOut;  // MusicXML: grace notes, trills and the rest played out
};

struct PieceReading {
    std::string source;  // "midixml" or "musicxml"
    Piece piece;
    HeadlessPort port;
    std::optional<MapContents> map;  // the map file read with --map, if any
    std::vector<int> playOrder;      // with playRepeats: the written bar of each played bar
};

// Reads one piece as the window would with the same settings. Returns an empty text and fills
// `reading`, or returns the one-line reason the file cannot be read at all. A reading that stopped
// early with a message to the user is a reading: its messages are in `reading.port`.
[[nodiscard]] std::string readPieceFile(const ReadingOptions& options, PieceReading& reading);
// The same with the file's bytes given (the browser hands them over; `options.file` still names the
// file, for its kind and the reading's messages).
[[nodiscard]] std::string readPieceBytes(const ReadingOptions& options, std::string_view bytes, PieceReading& reading);

inline constexpr const char* kStepsUsage =
    "usage: brenvolada-steps [--times | --voices | --view N] [--hands RIGHT LEFT] [--divisor N] [--time-units T] [--all-notes]\n"
    "                        [--join A-B]... [--map MAPFILE] [--play-repeats] [--ornaments each|none] FILE\n"
    "FILE is a Standard MIDI File (.mid, .midi, .kar), a MidiXML file (.midxml, .xmid) or a MusicXML file\n"
    "(.xml, .musicxml, .mxl). With --times it prints the piece's time (ticks, tempo, bars and beats, when\n"
    "each step begins and each note ends) instead of the steps; with --voices the piece's voices (names,\n"
    "notes, ranges) and the hands suggested for them; with --view N what the window shows at the start\n"
    "and after each of N presses (progress, name, keys, the roll's boxes). With --play-repeats a MusicXML\n"
    "score is read in the order it is played (repeats, endings, da capo, dal segno, coda) and the steps gain\n"
    "\"playOrder\", the written bar of each played bar. With --ornaments each a MusicXML score's grace notes,\n"
    "spread chords, trills, mordents, turns and tremolos are played out, each of their notes a step, and the\n"
    "steps gain \"ornaments\" per hand: the steps that strike ornament notes only, with \"next\" (grace notes)\n"
    "or \"previous\" (the rest), the step they go with; none (the default) reads them as the score's plain notes.\n";

// brenvolada-steps as a function: its arguments, the file's bytes when they are given (else the file
// is read), what it prints on standard output and on standard error; returns its exit status.
int runSteps(std::vector<std::string> args, const std::string* bytes, std::string& out, std::string& error);

// Parses the options of the tools; an empty text when they are usable, else the usage error.
[[nodiscard]] std::string parseReadingOptions(const std::vector<std::string>& args, ReadingOptions& options);

// The piece as one JSON object (the steps tool's output contract).
std::string pieceJson(const PieceReading& reading);

// The piece's time as one JSON object (`brenvolada-steps --times`): "ticksPerCrotchet" (0 when the
// reading kept no time), "tempo" as [tick, microseconds per crotchet] pairs, "bars" from bar 1 as
// {"tick", "length", "beats", "beatLength"}, and per hand "stepTick" and "noteEnds" from step 1 (the
// ticks where each step begins and where each note of its press text ends); "bar0" before "bars" where
// the score numbers a bar 0 (a pickup, counted from its end: it begins before tick 0).
std::string timesJson(const PieceReading& reading);

// The piece's voices as one JSON object (`brenvolada-steps --voices`): "voices", one per voice in
// order, {"number", "name", "notes", "lowest", "highest", "median"} (note names, "" for a voice
// without notes) with "origins" for MusicXML ({"part", "partName", "staff", "staves", "voice"});
// then "suggestion": {"right", "left" (the prompts' answers), "split", "how", "exact"}.
std::string voicesJson(const PieceReading& reading);

// `raw` as a JSON string (quotes, escapes, UTF-8), appended to `out`.
void appendJsonString(std::string& out, std::string_view raw);

}  // namespace brv
