#pragma once

#include "PlayState.h"

#include <array>
#include <bitset>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brv {

// --- The keys of a keyboard picture, shared by the strip and the roll so they line up key for key.

// The keys shown, lowest and highest, both white keys.
struct KeyboardRange {
    int lowest = 21, highest = 108;  // A0 .. C8
    bool operator==(const KeyboardRange&) const = default;
};
inline constexpr KeyboardRange kFullKeyboard{};

bool isBlackKey(int note);
int whiteKeysIn(KeyboardRange range);
// Where a key lies across a picture `width` wide starting at `left`: the white keys share the width
// equally; a black key is 0.6 of a white key, centred on the line between its white neighbours.
struct KeySpan {
    double left, width;
    double right() const { return left + width; }
};
KeySpan keySpanOf(int note, KeyboardRange range, double left, double width);
// The x of the line after `note` (the split line after the left hand's last key).
double lineAfter(int note, KeyboardRange range, double left, double width);
// The keys a piece needs: from the C at or below its lowest note to the C at or above its highest,
// two octaves at least, the split note included in two-hand mode (`split` < 0: none); the full
// 88 keys when that is no narrower, or when the piece has no notes (lowest > highest).
KeyboardRange rangeFor(int lowestNote, int highestNote, int split);

// --- The piano roll: what comes next, as bars of their written length falling towards the keys.

// One written note as a hand plays it: from its step's tick to its own end.
struct RollNote {
    double tick, end;
    int pitch, hand, voice, step, bar;
};

// What of a piece the roll draws from, made once when the piece is read.
struct RollSource {
    std::shared_ptr<const Piece> piece;
    std::vector<RollNote> notes;  // in rising tick
    double longest = 0;           // the longest note's ticks, to find the notes that reach into a view
    double shortCommon = 0;       // a length that one note in ten is shorter than: the shortest common note
    double barTicks = 0;          // the length of the piece's first bar
    int lowest = 128, highest = -1;
    bool known = false;  // the reading kept the piece's time (else there is nothing to draw)
};
RollSource makeRollSource(std::shared_ptr<const Piece> piece);

// The bars a roll `height` pixels high first shows for a piece: the most of 16, 8, 4, 2 or 1, but
// no more than the player's `preferred`, that still draws the shortest common note at least 6
// pixels long (1 where even one bar cannot).
int zoomFor(const RollSource& source, double height, int preferred);
inline constexpr double kShortestNotePixels = 6;
// The gap left at the end of a note's box, so notes struck again on one key stay apart.
inline constexpr double kNoteGap = 2;

// What of the play state the roll shows, taken under the play state's lock.
struct RollMoment {
    std::array<int, 2> pressCount{};  // steps played so far, per hand
    std::array<std::bitset<128>, 2> sounding;
    bool twoHands = false;
    bool playing = false;
    int splitNote = 64;
    std::optional<PlayState::Loop> loop;
    std::vector<std::pair<int, std::string>> balance;  // the voice map's non-empty bars, rising
    bool balanceDisabled = false;
    // In the beat and bar modes, each hand's score clock.
    bool timed = false;
    std::array<ScoreClock, 2> clocks;
};
RollMoment momentOf(const PlayState& state, bool twoHands);

// Where the music stands at `at`: in step mode the tick of the earliest next step of the hands in
// play; in the beat and bar modes, the score clock as it runs (never past where it waits).
double nowTick(const RollSource& source, const RollMoment& moment, PlayClock::time_point at);
// Whether NowTick moves by itself (a score clock runs): the roll is then redrawn as time passes.
bool clockRuns(const RollMoment& moment, PlayClock::time_point at);

// The picture's size and what the player chose to see.
struct RollFrame {
    double width = 0, height = 0;
    int barsShown = 4;
    double lookTicks = 0;  // how far ahead (or back, < 0) of the music the player looks
};
inline constexpr double kRollInset = 2;  // the strip's keys begin 2 px in from the edges; so do the roll's

struct RollBox {
    double x, y, w, h;
};
struct RollNoteBox {
    RollBox box;
    int hand, pitch, bar;
    bool soft;  // the balance map makes its voice softer
    bool next;  // of the hand's next step
    bool lit;   // sounding now
};
struct RollBarLine {
    double y;
    int bar;  // the played bar
    bool looped;
    int written = 0;  // its number as the score writes it (the played one where nothing repeats)
};
struct Roll {
    KeyboardRange range;
    double nowY = 0;  // where the music stands: a note reaching it is played
    double nowTick = 0;
    double pixelsPerTick = 0;
    std::vector<RollNoteBox> notes;  // earlier notes first
    std::vector<RollBarLine> bars;
    std::vector<double> beats;                           // the y of each beat inside the bars shown, to count by
    std::optional<std::pair<double, double>> loopShade;  // top and bottom y of the looped bars
    double splitX = -1;                                  // two-hand mode: the line after the split note
    std::string hint;                                    // nothing to draw: what to do
};
inline constexpr const char* kRollHint =
    "Open a piece (File menu): its notes come down here towards the keys, one colour per hand";
inline constexpr const char* kRollNoTimeHint = "This piece was read without its timing: there is nothing to show here";

// The roll at `nowTick` for a frame: a plain function, so what the window draws is tested as data.
Roll rollOf(const RollSource& source, const RollMoment& moment, double nowTick, const RollFrame& frame);
// The bar whose line or number lies at (x, y) of the roll, -1 where none does.
int barAtRoll(const Roll& roll, double x, double y, double numberWidth, double numberHeight);

}  // namespace brv
