#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brv {

// What a written measure says about the order it is played in: repeat signs, endings, and the
// jumps and marks of da capo, dal segno, coda and fine.
struct WrittenMeasure {
    bool implicit = false;         // implicit="yes": the rest of a bar a repeat sign split, or a pickup
    bool forward = false;          // a forward repeat at its start
    int backwardTimes = 0;         // a backward repeat at its end: how often the section sounds (0: none)
    bool timesWritten = false;     // ... as its times attribute says (else twice, or as its endings number)
    bool repeatAfterJump = false;  // the backward repeat is taken again after a da capo or dal segno
    std::vector<int> ending;       // an ending begins here: the passes it is played on
    bool endingEnds = false;       // an ending stops (or is discontinued) at its end
    bool segno = false;            // the sign a dal segno goes back to
    bool coda = false;             // the coda a "to coda" goes to
    bool daCapo = false;           // at its end: back to the beginning
    bool dalSegno = false;         // at its end: back to the sign
    bool toCoda = false;           // at its end, once a da capo or dal segno was taken: on to the coda
    bool fine = false;             // at its end, once a da capo or dal segno was taken: the end
};

// The written measures of a score, from MusicXML laid out one element per line: the repeats and
// endings as its first part gives them (every part writes the same repeat structure), the jumps and
// their marks from any part or staff (a da capo is often written over the lowest staff only):
// `<sound>` attributes first, and words ("D.C.", "Da Capo", "Menuetto D.C.", "D.S.", "Dal Segno",
// "al Fine", "al Coda", "Fine", "To Coda", "Coda", over one line or several) where a score writes
// only those.
std::vector<WrittenMeasure> scanWrittenMeasures(const std::vector<std::string_view>& lines);

// The written measures (indices into `measures`) in the order they are played. The rules are the
// ones notation programs play by: a backward repeat goes back to the last forward repeat, else to
// the measure after the last repeat taken before it, else to the beginning, as often as its times
// say (twice by default); an ending is played on the passes it names, and on a pass none names the
// section goes on after the last ending; a da capo or dal segno is taken once, and after it repeats
// are not taken again (unless the repeat says so) and the last ending of each is played; "fine" and
// "to coda" act only after such a jump. Never longer than a score could sensibly ask for: a
// malformed structure ends the walk rather than looping.
std::vector<int> playOrder(const std::vector<WrittenMeasure>& measures);

// A score with its measures written out in the order they are played, every part alike, numbered
// as played (from the first measure's number on); where the music jumps back to a measure whose
// divisions or time signature differ from those in force, they are written again there. The text
// is the reader's input as it was where nothing is repeated or jumped to.
struct UnfoldedScore {
    std::string text;
    std::vector<int> writtenBars;  // the written bar (as the reader numbers it) of each played bar, in order
    bool unfolded = false;         // the play order differs from the written one
    int firstNumber = 1;           // the number of the first played bar; the others follow it

    // [played bar]: the written bar it plays, for Piece::WrittenBars; empty where nothing unfolded.
    std::vector<int> writtenBarTable() const;
};
UnfoldedScore unfoldRepeats(const std::string& text);

}  // namespace brv
