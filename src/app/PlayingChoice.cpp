/*
 * Keeps each piece's way of playing in a small text file beside it (its path without extension
 * plus ".play") and puts that way of playing into playback. Each menu action changes one field of
 * c.playing, applies it through applyPlayingChoice, then writes or removes the file through
 * rememberChoice. Changing the repeats or ornaments choice also reads a MusicXML piece again.
 * readPiecePlaying resets the choice, loads the piece's file if there is one and applies it, while
 * keptPlaying only reads. The file is a fixed first line followed by key=value lines.
 */
#include "PlayingChoice.h"

#include "OpenCommands.h"
#include "score/AtomicFile.h"
#include "score/FileLines.h"

#include <filesystem>
#include <sstream>

namespace brv {
namespace {

constexpr std::string_view kFirstLine = "Brenvolada playing";

// Without a piece path nothing is kept. The default choice removes the file, and any other choice
// is written atomically. Either failure is shown as a message, and the choice stays in force
// regardless.
void rememberChoice(AppContext& c) {
    const std::string path = playingFilePath(c);
    if (path.empty()) return;
    std::error_code error;
    if (c.playing == PlayingChoice{}) {
        // The default needs no file: one left from before would only say the same thing wrongly.
        if (std::filesystem::exists(path, error)) std::filesystem::remove(path, error);
        if (error)
            c.port.showMessage("The way of playing could not be kept for this piece: " + path +
                               " could not be removed (" + error.message() + ").");
        return;
    }
    if (const std::string why = writeFileAtomically(path, playingFileText(c.playing)); !why.empty())
        c.port.showMessage("The way of playing could not be kept for this piece: " + why +
                           ". It holds until the piece is closed.");
}

}  // namespace

// Writes the fixed first line, then press-plays and left-hand-plays-by-itself always. The last
// three keys are written only in one of their two states, so a file without such a key reads back
// as whatever PlayingChoice starts with.
std::string playingFileText(const PlayingChoice& choice) {
    std::string text(kFirstLine);
    text += "\npress-plays=";
    text += pressPlaysName(choice.plays);
    text += "\nleft-hand-plays-by-itself=";
    text += choice.leftPlaysItself ? "yes" : "no";
    // Written only when chosen, so files of the two choices before it read as they always did.
    if (choice.everyBeat) text += "\nevery-beat-takes-a-press=yes";
    if (!choice.playRepeats) text += "\nplay-repeats=no";
    if (choice.ornamentsEach) text += "\nornaments=each";
    text += "\n";
    return text;
}

// The first line must match, with a trailing "\r" allowed for CRLF files. Lines are parsed into a
// fresh choice that is copied out only when every line is valid, so a bad file leaves choice
// untouched. Empty lines and unknown keys are skipped, and a repeated key keeps its last value.
std::string readPlayingFileText(std::string_view text, PlayingChoice& choice) {
    std::istringstream lines{std::string(text)};
    std::string line;
    if (!std::getline(lines, line) ||
        (!line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line) != kFirstLine)
        return "it is not a playing file of this program";
    PlayingChoice read;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const auto equals = line.find('=');
        const std::string key = line.substr(0, equals);
        // A line without "=" gets the whole line as its key and an empty value. For a known key
        // that value is refused.
        const std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
        if (key == "press-plays") {
            const auto plays = pressPlaysNamed(value);
            if (!plays) return "\"" + value + "\" is no way a press plays (step, beat or bar)";
            read.plays = *plays;
        } else if (key == "left-hand-plays-by-itself") {
            if (value != "yes" && value != "no") return "\"" + value + "\" is neither yes nor no";
            read.leftPlaysItself = value == "yes";
        } else if (key == "every-beat-takes-a-press") {
            if (value != "yes" && value != "no") return "\"" + value + "\" is neither yes nor no";
            read.everyBeat = value == "yes";
        } else if (key == "play-repeats") {
            if (value != "yes" && value != "no") return "\"" + value + "\" is neither yes nor no";
            read.playRepeats = value == "yes";
        } else if (key == "ornaments") {
            if (value != "each" && value != "left-out")
                return "\"" + value + "\" is no way of playing ornaments (each or left-out)";
            read.ornamentsEach = value == "each";
        }  // a line a later version wrote is left for it
    }
    choice = read;
    return {};
}

std::string playingFilePath(const AppContext& c) {
    // An empty path turns off both keeping and reading the choice.
    return c.piece.pathWithoutExtension.empty() ? std::string() : c.piece.pathWithoutExtension + ".play";
}

void choosePressPlays(AppContext& c, PressPlays plays) {
    c.playing.plays = plays;
    applyPlayingChoice(c);
    rememberChoice(c);
}

void toggleLeftPlaysItself(AppContext& c) {
    c.playing.leftPlaysItself = !c.playing.leftPlaysItself;
    applyPlayingChoice(c);
    rememberChoice(c);
}

void toggleEveryBeat(AppContext& c) {
    c.playing.everyBeat = !c.playing.everyBeat;
    applyPlayingChoice(c);
    rememberChoice(c);
}

void togglePlayRepeats(AppContext& c) {
    c.playing.playRepeats = !c.playing.playRepeats;
    applyPlayingChoice(c);
    rememberChoice(c);
    if (c.piece.IsMusicXmlSource) reloadPiece(c, ReloadOptions{});  // the score read again in the order chosen
}

void chooseOrnaments(AppContext& c, bool each) {
    // An unchanged choice returns at once: playback is not set again, the file is not written and
    // the score is not read again.
    if (c.playing.ornamentsEach == each) return;
    c.playing.ornamentsEach = each;
    applyPlayingChoice(c);
    rememberChoice(c);
    if (c.piece.IsMusicXmlSource) reloadPiece(c, ReloadOptions{});  // the score read again with its ornaments
}

// Reads the kept choice without touching c. A missing or invalid file silently gives the default.
PlayingChoice keptPlaying(const AppContext& c) {
    PlayingChoice choice;
    if (const std::string path = playingFilePath(c); !path.empty())
        if (const auto text = readWholeFile(path)) (void)readPlayingFileText(*text, choice);
    return choice;
}

void readPiecePlaying(AppContext& c) {
    // Reset first, so a piece without a file does not inherit the previous piece's choice. A file
    // that cannot be parsed leaves this default in place, since a failed parse does not change
    // c.playing.
    c.playing = {};
    if (const std::string path = playingFilePath(c); !path.empty()) {
        if (const auto text = readWholeFile(path)) {
            if (const std::string why = readPlayingFileText(*text, c.playing); !why.empty())
                c.port.showMessage("The way of playing kept in " + path + " could not be read: " + why +
                                   ". A press plays a step.");
        }
    }
    applyPlayingChoice(c);
}

void applyPlayingChoice(AppContext& c) {
    const bool twoHands = c.choices.twoHands;
    // The left hand plays by itself only in two-hand mode. The stored choice keeps its value, so
    // it comes back when two hands are chosen.
    c.playback.setPressPlays(c.playing.plays, c.playing.leftPlaysItself && twoHands, c.playing.everyBeat);
    showControls(c);
}

}  // namespace brv
