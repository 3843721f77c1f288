#pragma once

#include "AppContext.h"
#include "performance/PressPlan.h"

#include <string>
#include <string_view>

namespace brv {

inline constexpr std::string_view kPressPlaysCaption = "A press plays";
inline constexpr std::string_view kLeftPlaysItselfCaption = "Left hand plays by itself";
inline constexpr std::string_view kEveryBeatCaption = "Every beat takes a press (rests too)";
inline constexpr std::string_view kPlayRepeatsCaption = "Play repeats";
inline constexpr std::string_view kOrnamentsCaption = "Ornaments";

// The choice is kept per piece in a small file beside its map, "PIECE.play", so that the map file
// stays as every version of the program reads it.
std::string playingFileText(const PlayingChoice& choice);
// Reads the text of a playing file into `choice`; "" or what in it cannot be read (then `choice`
// is left as it was).
[[nodiscard]] std::string readPlayingFileText(std::string_view text, PlayingChoice& choice);
// The playing file of the open piece, "" while none is open.
std::string playingFilePath(const AppContext& c);

// Options > "A press plays" > a step / a beat / a bar, and Options > "Left hand plays by itself":
// the engine plays so from the hands' places on, and the open piece remembers it.
void choosePressPlays(AppContext& c, PressPlays plays);
void toggleLeftPlaysItself(AppContext& c);
// Options > "Every beat takes a press (rests too)": for players who beat time through the rests.
void toggleEveryBeat(AppContext& c);
// Options > "Play repeats": a MusicXML score read again, in the order it is played (on) or as its
// measures stand (off).
void togglePlayRepeats(AppContext& c);
// Options > "Ornaments" > "each note takes a press" (`each`) or "left out": a MusicXML score read
// again with its grace notes, spread chords, trills, mordents, turns and tremolos played out, or as
// its plain notes.
void chooseOrnaments(AppContext& c, bool each);
// The choice the piece about to be read keeps in its playing file, for how it is read (a file that
// cannot be read says so when the piece's choice is read after it).
PlayingChoice keptPlaying(const AppContext& c);
// The choice the open piece remembers (the default where it has none), on opening it.
void readPiecePlaying(AppContext& c);
// Hands the choice to the engine as the hand mode allows (the left hand plays by itself only with
// two hands) and shows it on the menu.
void applyPlayingChoice(AppContext& c);

}  // namespace brv
