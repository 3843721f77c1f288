#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "score/FileLines.h"
#include "score/TextHelpers.h"

// Reading MusicXML laid out one element per line (as the reader's input is made ready): finding an
// element on a line, its attributes and its text.
namespace brv::xml {

inline constexpr std::size_t npos = std::string_view::npos;

inline bool contains(std::string_view line, std::string_view text) { return line.find(text) != npos; }

// Where the element <name starts in the line: "<name" followed by a blank, ">" or "/", so that
// "<note" is not "<notehead" nor "<time" "<time-modification". npos when absent.
inline std::size_t elementAt(std::string_view line, std::string_view name) {
    for (std::size_t at = line.find(name); at != npos; at = line.find(name, at + 1)) {
        const std::size_t after = at + name.size();
        if (after >= line.size()) return at;
        const char c = line[after];
        if (c == ' ' || c == '\t' || c == '>' || c == '/') return at;
    }
    return npos;
}
inline bool hasElement(std::string_view line, std::string_view name) { return elementAt(line, name) != npos; }

// The number k characters after the first `marker` of the line (0 when the marker is absent or no
// number stands there).
inline double numberAfter(std::string_view line, std::string_view marker, std::size_t k) {
    const auto at = line.find(marker);
    if (at == npos || at + k >= line.size()) return 0;
    return leadingNumber(line.substr(at + k));
}

// The text between `open` and the first `close` after it, on one line; empty when either is missing.
inline std::string textBetween(std::string_view line, std::string_view open, std::string_view close) {
    const auto at = line.find(open);
    if (at == npos) return {};
    const auto start = at + open.size();
    const auto end = line.find(close, start);
    if (end == npos) return {};
    return std::string(line.substr(start, end - start));
}

// The value of attribute `name` of the element starting at `element`, whatever its quotes.
inline std::optional<std::string_view> attribute(std::string_view line, std::size_t element, std::string_view name) {
    const auto close = line.find('>', element);
    const std::string_view tag = line.substr(element, close == npos ? npos : close - element);
    for (std::size_t at = tag.find(name); at != npos; at = tag.find(name, at + 1)) {
        if (at == 0 || (tag[at - 1] != ' ' && tag[at - 1] != '\t')) continue;
        std::size_t p = at + name.size();
        while (p < tag.size() && (tag[p] == ' ' || tag[p] == '\t')) ++p;
        if (p >= tag.size() || tag[p] != '=') continue;
        ++p;
        while (p < tag.size() && (tag[p] == ' ' || tag[p] == '\t')) ++p;
        if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\'')) continue;
        const char quote = tag[p];
        const auto end = tag.find(quote, p + 1);
        if (end == npos) return std::nullopt;
        return tag.substr(p + 1, end - p - 1);
    }
    return std::nullopt;
}

// The metronome mark starting at line `j` (a beat unit, maybe dotted, so many a minute) as crotchets a
// minute; 0 for a mark that gives no number ("Allegro", a modulation of one unit to another).
inline double metronomeCrotchetsPerMinute(const FileLines& lines, std::size_t j) {
    static constexpr std::pair<std::string_view, double> kUnits[] = {
        {"breve", 8}, {"whole", 4}, {"half", 2}, {"quarter", 1}, {"eighth", 0.5}, {"16th", 0.25}, {"32nd", 0.125}};
    double unit = 0, perMinute = 0;
    bool dotted = false;
    for (std::size_t k = j; k < lines.size() && k < j + 12; ++k) {
        const std::string_view m = lines[k];
        if (const std::string name = textBetween(m, "<beat-unit>", "</beat-unit>"); !name.empty() && unit == 0)
            for (const auto& [unitName, crotchets] : kUnits)
                if (name == unitName) unit = crotchets;
        if (contains(m, "<beat-unit-dot")) dotted = true;
        if (contains(m, "<per-minute>")) perMinute = numberAfter(m, "<per-minute>", 12);
        if (contains(m, "</metronome>") || contains(m, "</measure>")) break;
    }
    return unit > 0 && perMinute > 0 ? perMinute * unit * (dotted ? 1.5 : 1) : 0;
}

}  // namespace brv::xml
