#pragma once

#include "musicxml/MusicXmlReader.h"
#include "score/Piece.h"
#include "score/UserPort.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brv {

// Readings done ahead of an opening, somewhere the player is not waiting (the page's reading
// worker opens the same file first, recording): each is kept with everything it read from, and an
// opening that comes to read exactly the same takes it as it was instead of reading it again. A
// reading from anything else (other settings, other bytes, what the last reading left) is read as
// always, so a reading taken ahead can make an opening faster but never different.
struct ReadingsAhead {
    bool recording = false;                   // keep every reading done, for another player to take
    std::map<std::string, std::string> done;  // what a reading read from -> what it gave, as bytes
    int taken = 0;                            // readings taken instead of read
};

// What a reading reads from, written out: the kind, the request, the settings and what the last
// MusicXML reading left, and a fingerprint of the text it reads.
std::string readingInputs(std::string_view kind, std::string_view request, const PieceSettings& settings,
                          const MusicXmlCarry& carry, std::string_view text);

// A reading: reads the piece, saying what it says through `port`, changing `settings` and `carry`
// as it does.
using Reading = std::function<Piece(UserPort& port, PieceSettings& settings, MusicXmlCarry& carry)>;

// Reads through the readings ahead: the one read from `inputs` is taken whole (what it said is said
// again, in order, to `port`), else `read` reads, and is kept when `ahead` is recording. `inputs` is
// asked only when there is a reading ahead to find or to keep.
std::shared_ptr<const Piece> readThrough(ReadingsAhead& ahead, const std::function<std::string()>& inputs,
                                         UserPort& port, PieceSettings& settings, MusicXmlCarry& carry,
                                         const Reading& read);

// The same for what an opening makes of a file before it reads it (a score made ready, a MIDI file
// converted): `make` gives the bytes made, or nothing where it failed (which is never kept). Ahead
// of an opening, it is found by what it was made from: `kind`, `request` and the file's own bytes.
std::optional<std::string> makeThrough(ReadingsAhead& ahead, std::string_view kind, const std::string& request,
                                       const std::string& file,
                                       const std::function<std::optional<std::string>()>& make);

// Where an opening's readings start from, beyond the file and its map: so another session (the
// page's reading worker) can open the same piece from where this one would.
struct ReadingStart {
    PieceSettings settings;
    MusicXmlCarry carry;
    bool oneHand = false;
    std::string playing;  // the piece's kept way of playing (its .play file), "" for none
};
std::string readingStartBytes(const ReadingStart& start);
[[nodiscard]] bool readingStartFromBytes(std::string_view bytes, ReadingStart& start);

// The readings as one byte string, and back (false for bytes that are no such readings: none is
// taken then).
std::string readingsBytes(const ReadingsAhead& ahead);
[[nodiscard]] bool readingsFromBytes(std::string_view bytes, ReadingsAhead& ahead);

}  // namespace brv
