#include "MapFile.h"

#include "PlayingChoice.h"

#include "score/AtomicFile.h"
#include "score/FileLines.h"
#include "score/TextHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace brv {
namespace {

std::string numberLine(double value) { return signedNumberText(value) + " " + std::string(kCrLf); }

// The bars of a block: 0 up to the whole part of LastBar, within the tables.
int lastBlockBar(const MapContents& map) { return std::clamp(map.LastBar.value_or(0), 0, kMaxBar); }

// The flags block is a run of numeric fields: blanks before a field are skipped, and a field ends
// at a comma, a blank or the end of a line. Two commas in a row hold an empty field (0).
class FieldReader {
public:
    explicit FieldReader(std::string_view text) : m_text(text) {}
    std::optional<double> next() {
        skipBlanksAndLineEnds();
        if (m_pos >= m_text.size()) return std::nullopt;
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && !isDelimiter(m_text[m_pos])) ++m_pos;
        const std::string_view field = m_text.substr(start, m_pos - start);
        // Trailing blanks, then at most one comma, belong to this field's delimiter.
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t')) ++m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == ',') ++m_pos;
        return leadingNumber(field);
    }

private:
    static bool isDelimiter(char c) { return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    void skipBlanksAndLineEnds() {
        while (m_pos < m_text.size() &&
               (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r' || m_text[m_pos] == '\n'))
            ++m_pos;
    }
    std::string_view m_text;
    std::size_t m_pos = 0;
};

}  // namespace

std::string mapFileText(const MapContents& map) {
    std::string text;
    text += map.LastBar ? numberLine(*map.LastBar) : std::string(kCrLf);
    text += map.TimeUnitsPerBar;
    text += kCrLf;
    text += numberLine(map.NoteDivisor);
    const int last = lastBlockBar(map);
    for (int bar = 0; bar <= last; ++bar) {
        text += map.VoiceMapText[bar];
        text += kCrLf;
    }
    for (int bar = 0; bar <= last; ++bar) text += numberLine(map.JoinedBar[bar]);
    return text;
}

bool readMapFileText(std::string_view text, MapContents& map) {
    const std::vector<std::string_view> lines = splitLines(text);
    std::size_t next = 0;
    if (next >= lines.size()) return false;
    const double lastBar = leadingNumber(lines[next++]);
    // Bars run up to the whole part of line 1; beyond the tables nothing can be kept.
    const double whole = std::floor(lastBar);
    const bool tooLong = whole > kMaxBar;
    map.LastBar = whole < 0 ? 0 : int(std::min<double>(whole, kMaxBar));
    if (next >= lines.size()) return false;
    map.TimeUnitsPerBar = std::string(lines[next++]);
    if (next >= lines.size()) return false;
    map.NoteDivisor = roundToInt(leadingNumber(lines[next++]), std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max());
    const int last = *map.LastBar;
    for (int bar = 0; bar <= last; ++bar) {
        if (next >= lines.size()) return false;
        map.VoiceMapText[bar] = std::string(lines[next++]);
    }
    if (tooLong) return false;

    // The flags: numeric fields over the rest of the file.
    std::size_t offset = 0;
    for (std::size_t i = 0; i < next; ++i) offset = std::size_t(lines[i].data() + lines[i].size() - text.data());
    FieldReader fields(text.substr(offset));
    for (int bar = 0; bar <= last; ++bar) {
        const auto value = fields.next();
        if (!value) return false;
        map.JoinedBar[bar] = std::int16_t(
            roundToInt(*value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
    }
    return true;
}

std::string mapReadLine(const std::string& path, const MapContents& map) {
    return "File map: " + path + "  " + signedNumberText(map.LastBar.value_or(0)) + " measures" +
           " ( Number of 'time units'=" + map.TimeUnitsPerBar +
           " Value-NoteDivisor=" + signedNumberText(map.NoteDivisor) + " )" + std::string(kCrLf);
}

std::string showMapText(const MapContents& map) {
    const std::string crlf(kCrLf);
    std::string text = "Begin map..............................." + crlf;
    text +=
        "Num. 'Time units':" + map.TimeUnitsPerBar + " / Value-NoteDivisor:" + signedNumberText(map.NoteDivisor) + crlf;
    const int last = std::clamp(map.LastBar.value_or(0), 0, kMaxBar);
    for (int bar = 0; bar <= last; ++bar)
        if (!map.VoiceMapText[bar].empty()) text += "Bar" + signedNumberText(bar) + ": " + map.VoiceMapText[bar] + crlf;
    bool joining = false;
    for (int bar = 0; bar <= last; ++bar) {
        if (map.JoinedBar[bar] == 1 && !joining) {
            text += "Bar" + signedNumberText(bar) + ": Begin joining voices" + crlf;
            joining = true;
        } else if (map.JoinedBar[bar] != 1 && joining) {
            text += "Bar" + signedNumberText(bar - 1) + ": End joining voices" + crlf;
            joining = false;
        }
    }
    return text + "End map..............................." + crlf;
}

std::string balanceInWords(const MapContents& map) {
    const std::string crlf(kCrLf);
    std::string text;
    const int last = std::clamp(map.LastBar.value_or(0), 0, kMaxBar);
    for (int bar = 0; bar <= last; ++bar) {
        if (map.VoiceMapText[bar].empty()) continue;
        // What the bar's items set, read as the engine reads them: every voice they name, its last value.
        VoiceReductionTable set;
        set.fill(-1);
        applyBarBalance(set, map.VoiceMapText[bar]);
        std::map<int, std::vector<int>> voicesOf;  // percentage -> the voices set to it, rising
        for (int voice = 0; voice <= kMaxVoice; ++voice)
            if (set[std::size_t(voice)] != -1) voicesOf[set[std::size_t(voice)]].push_back(voice);
        if (voicesOf.empty()) continue;
        std::string said;
        for (const auto& [percent, voices] : voicesOf) {
            std::string list;
            for (std::size_t i = 0; i < voices.size();) {
                std::size_t j = i;
                while (j + 1 < voices.size() && voices[j + 1] == voices[j] + 1) ++j;
                if (!list.empty()) list += ", ";
                list += std::to_string(voices[i]) + (j > i ? "-" + std::to_string(voices[j]) : "");
                i = j + 1;
            }
            if (!said.empty()) said += "; ";
            said += (voices.size() > 1 ? "voices " : "voice ") + list +
                    (percent == 0 ? std::string(" at full loudness")
                                  : " softer by " + std::to_string(std::min<int>(percent, 100)) + " %");
        }
        text += "Bar " + std::to_string(bar) + ": " + said + crlf;
    }
    return text.empty() ? "Every voice plays at full loudness: no bar makes one softer." + crlf : text;
}

// --- The map commands -------------------------------------------------------------------------

namespace {

void applyMap(AppContext& c, const MapContents& map) {
    c.piece.settings.TimeUnitsPerBar = map.TimeUnitsPerBar;
    c.piece.settings.NoteDivisor = map.NoteDivisor;
    c.piece.settings.JoinedBar = map.JoinedBar;
    c.shared.with([&](PlayState& s) {
        // A map's last bar is a written one: a score played with its repeats keeps its played length.
        if (!s.piece || s.piece->WrittenBars.empty()) s.LastBar = map.LastBar;
        s.VoiceMapText = map.VoiceMapText;
    });
}

// Map texts and joined bars go before a map is read, so nothing of the previous one survives in
// what the new one leaves out.
MapContents clearMapTexts(AppContext& c) {
    MapContents map = currentMap(c);
    map.VoiceMapText = VoiceMap{};
    map.JoinedBar = JoinedBars{};
    applyMap(c, map);
    return map;
}

void reportMap(AppContext& c, const std::string& path, const MapContents& map) {
    c.port.insertLog(mapReadLine(path, map));
    c.port.insertLog(showMapText(map));
}

bool writeMap(AppContext& c) {
    const std::string error = writeFileAtomically(c.mapPath, mapFileText(currentMap(c)));
    if (!error.empty()) {
        c.port.showMessage("The map could not be saved: " + error);
        return false;
    }
    markMapSaved(c);
    return true;
}

}  // namespace

MapContents currentMap(AppContext& c) {
    MapContents map;
    map.TimeUnitsPerBar = c.piece.settings.TimeUnitsPerBar;
    map.NoteDivisor = c.piece.settings.NoteDivisor;
    map.JoinedBar = c.piece.settings.JoinedBar;
    c.shared.with([&](PlayState& s) {
        map.LastBar =
            s.piece && !s.piece->WrittenBars.empty() ? std::optional<int>(s.piece->lastWrittenBar()) : s.LastBar;
        map.VoiceMapText = s.VoiceMapText;
    });
    return map;
}

std::string mapEdits(AppContext& c) {
    MapContents map = currentMap(c);
    map.LastBar = kMaxBar;  // the piece's length is read, not made: only what the player set counts
    return mapFileText(map);
}

void markMapSaved(AppContext& c) { c.savedMapEdits = mapEdits(c); }

bool mapChanged(AppContext& c) { return !c.piece.path.empty() && mapEdits(c) != c.savedMapEdits; }

std::string partlyReadMapMessage(const std::string& path) {
    return "The map file " + path + " ends early or is too long: only part of it was read.";
}

void readPieceMap(AppContext& c) {
    MapContents map = clearMapTexts(c);
    const std::string path = c.piece.pathWithoutExtension + ".map";
    const auto text = readWholeFile(path);
    if (text) {  // most often there is none: this piece has no map yet
        const bool complete = readMapFileText(*text, map);
        applyMap(c, map);
        if (complete)
            reportMap(c, path, map);
        else  // a player who saved a map must hear that it did not come back whole
            c.port.setStatus(StatusPart::Notice, partlyReadMapMessage(path));
    }
    markMapSaved(c);
    readPiecePlaying(c);  // kept beside the map, read with it
}

void loadMap(AppContext& c) {
    const std::string path = c.dialogs.chooseFileToOpen(kMapFilter);
    c.mapPath = path;
    if (path.empty()) return;
    MapContents map = clearMapTexts(c);
    c.clearVoiceReduction();
    const auto text = readWholeFile(path);
    if (!text) {
        c.port.showMessage("The map file could not be read: " + path);
        return;
    }
    const bool complete = readMapFileText(*text, map);
    applyMap(c, map);
    markMapSaved(c);
    if (!complete) {
        c.port.showMessage(partlyReadMapMessage(path));
        return;
    }
    reportMap(c, path, map);
}

bool saveMap(AppContext& c) {
    if (!c.piece.pathWithoutExtension.empty()) {
        c.mapPath = c.piece.pathWithoutExtension + ".map";  // the piece's own map, whatever was loaded before
    } else if (c.mapPath.empty()) {
        const std::string chosen = c.dialogs.chooseFileToSave(kMapSaveFilter, {});
        if (chosen.empty()) return false;
        c.mapPath = chosen + ".map";
    }
    return writeMap(c);
}

bool saveMapAs(AppContext& c) {
    const std::string chosen = c.dialogs.chooseFileToSave(kMapSaveFilter, {});
    if (chosen.empty()) return false;
    c.mapPath = chosen + ".map";  // always added, so "x.map" becomes "x.map.map"
    return writeMap(c);
}

}  // namespace brv
