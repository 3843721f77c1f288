#pragma once

#include "Piece.h"

#include <string>
#include <vector>

namespace brv {

// What a player needs to know of a voice to give it to a hand, from the piece as read: the number
// the prompts use, a name, how many notes it has and the notes it spans.
struct VoiceFact {
    int number = 0;
    // The track's name (MIDI; an unnamed track's instrument and channel, "Violin, channel 2"), or
    // "Piano, lower staff, voice 5" (MusicXML); may be empty.
    std::string name;
    bool named = false;  // the name is the file's own (a MIDI track's name)
    int notes = 0;
    int lowest = -1, highest = -1, median = -1;  // MIDI note numbers; -1 for a voice without notes
    std::vector<Piece::VoiceOrigin> origins;     // MusicXML: the parts, staves and voices numbered so
};

// Sets the piece's HandNames from the voices in each hand's steps: their track or part names,
// each once, at most three. Readers call it when the steps are made.
void nameHands(Piece& piece);

// Voices 1 to the piece's voice count, in that order.
std::vector<VoiceFact> voiceFacts(const Piece& piece);

// A choice of hands as the prompts take it: each hand one range of consecutive voices, or none.
struct HandChoice {
    int rightFirst = 0, rightLast = 0;  // 0 and 0: no voice
    int leftFirst = 0, leftLast = 0;
    int splitNote = 60;  // keys above it play the right hand
    bool operator==(const HandChoice&) const = default;
    // The answers to the prompts: "1-2", "3", or "0" for none.
    std::string rightAnswer() const;
    std::string leftAnswer() const;
};

// A split note between two hands' voices: halfway between the right hand's lowest note and the
// left hand's highest, rounded down, where the right hand lies above; where they cross, halfway
// between the hands' middle notes; middle C where a hand has no notes.
int suggestSplitNote(const std::vector<VoiceFact>& facts, const HandChoice& choice);

struct HandSuggestion {
    HandChoice choice;
    std::string how;             // what the suggestion went by, one line
    bool exact = true;           // false: the best choice was not two ranges of consecutive voices; this is the nearest
    std::vector<int> wanted[2];  // the voices the rule gave each hand ([0] right, [1] left)
};

// MusicXML: a keyboard part's upper staff to the right hand and lower staff to the left; for a song
// or ensemble, the top part alone to the right (the melody) and the rest to the left. MIDI: track
// names (right, left, RH, LH, treble, bass, upper, lower and the like), else the voices whose middle
// note is above middle C to the right.
HandSuggestion suggestHands(const std::vector<VoiceFact>& facts);

}  // namespace brv
