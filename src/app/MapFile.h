#pragma once

#include "AppContext.h"
#include "performance/VoiceBalance.h"
#include "score/Piece.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brv {

using JoinedBars = std::array<std::int16_t, kMaxBar + 1>;

// What a map file holds: the per-piece settings kept from one use of the program to the next.
struct MapContents {
    std::optional<int> LastBar;  // unset: no piece or map has been read yet (line 1 empty)
    std::string TimeUnitsPerBar;
    std::int32_t NoteDivisor = 64;
    VoiceMap VoiceMapText{};
    JoinedBars JoinedBar{};
};

// The text of a map file: LastBar, TimeUnitsPerBar, NoteDivisor, then the map texts and the
// joined-bar flags of bars 0..LastBar; 2N + 5 lines, each ending in CR LF, numbers written
// with a sign position and a trailing blank (" 64 ").
std::string mapFileText(const MapContents& map);

// Reads a map file's text into `map`, line by line as the format says. Reading stops at the first
// line or field that is missing; what was read stays in `map`. Returns true when the whole file
// was read. A line 1 above 2000 reads the map texts of bars 0..2000 and stops there (false), with
// LastBar held at 2000, the size of the bar tables.
[[nodiscard]] bool readMapFileText(std::string_view text, MapContents& map);

// The report line of a map that was read: "File map: PATH  N measures ( Number of 'time units'=T
// Value-NoteDivisor= D )" and CR LF.
std::string mapReadLine(const std::string& path, const MapContents& map);

// The map listing (VoiceMap > "Show Map", and after a map is read): the settings a map file holds,
// the map text of each bar that has one, and the runs of joined bars.
std::string showMapText(const MapContents& map);
// The voice balance as a player reads it, a line a bar: "Bar 2: voice 1 softer by 25 %", "Bar 5:
// voices 1-3, 5 softer by 40 %; voice 4 at full loudness"; a line that says so when no bar has any.
std::string balanceInWords(const MapContents& map);

inline constexpr std::string_view kMapFilter = "*.map";
inline constexpr std::string_view kMapSaveFilter = "Metafiles *.map";

// The map as the program holds it now: the open piece's settings and the play state's map texts.
MapContents currentMap(AppContext& context);

// What the player is told of a map file that could not be read whole.
std::string partlyReadMapMessage(const std::string& path);
// Reads the map file beside the open piece (pathWithoutExtension + ".map") after clearing the map texts and
// joined bars; silent when there is none, as most pieces have no map yet, and said in the status
// line when it could be read only in part.
void readPieceMap(AppContext& context);
// VoiceMap > "Load Map": a map file chosen by the player, with a message when it cannot be read whole.
void loadMap(AppContext& context);
// VoiceMap > "Save Map": to the open piece's own map, else to the map name known, else one asked for.
// True when it was written.
bool saveMap(AppContext& context);
// VoiceMap > "Save Map As": to a name asked for, with ".map" always added. True when it was written.
bool saveMapAs(AppContext& context);

// What the player set in the map (time units, divisor, map texts, joined bars) as it stands now,
// for comparing; the piece's length is left out, since reading a piece sets it.
std::string mapEdits(AppContext& context);
// The map as it stands now is the one last read or saved.
void markMapSaved(AppContext& context);
// A piece is open and its map was changed since it was last read or saved.
bool mapChanged(AppContext& context);

}  // namespace brv
