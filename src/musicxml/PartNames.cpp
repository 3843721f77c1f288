/*
 * Gives each part id in a score's part list a name, reading a score laid out one element per line
 * up to </part-list>. Each <score-part> line settles the part before it, then starts collecting
 * for its own id. For each of the three texts, only the first found is kept. settle takes the
 * first text namesAPart accepts, else "Piano", and never replaces an id already named, so a
 * repeated id keeps its first name.
 */
#include "PartNames.h"

#include "XmlLines.h"
#include "score/VoiceNames.h"

#include <optional>

namespace brv {

std::map<std::string, std::string> readPartNames(const FileLines& lines) {
    using namespace xml;
    std::map<std::string, std::string> names;
    std::string id, name, instrument, abbreviation;
    // nullopt when the tag is absent; an empty string when its end tag is not on the same line,
    // which leaves the field open for a later line.
    auto text = [](std::string_view line, std::string_view tag) -> std::optional<std::string> {
        const auto open = line.find("<" + std::string(tag));
        if (open == npos) return std::nullopt;
        const auto gt = line.find('>', open);
        const auto end = line.find("</" + std::string(tag) + ">");
        if (gt == npos || end == npos || end <= gt) return std::string();
        return std::string(line.substr(gt + 1, end - gt - 1));
    };
    auto settle = [&] {
        if (id.empty() || names.contains(id)) return;
        names[id] = namesAPart(name)           ? name
                    : namesAPart(instrument)   ? instrument
                    : namesAPart(abbreviation) ? abbreviation
                                               : std::string("Piano");
    };
    for (const std::string_view line : lines) {
        if (const auto part = elementAt(line, "<score-part"); part != npos) {
            settle();
            const auto value = attribute(line, part, "id");
            id = value ? std::string(*value) : std::string();
            name.clear();
            instrument.clear();
            abbreviation.clear();
        }
        // print-object="no" on the same line blanks the part name or abbreviation, so a hidden
        // name falls through to the next choice.
        const bool hidden = contains(line, "print-object=\"no\"");
        if (const auto found = text(line, "part-name"); found && name.empty()) name = hidden ? std::string() : *found;
        if (const auto found = text(line, "instrument-name"); found && instrument.empty()) instrument = *found;
        if (const auto found = text(line, "part-abbreviation"); found && abbreviation.empty())
            abbreviation = hidden ? std::string() : *found;
        if (contains(line, "</part-list>")) break;
    }
    settle();
    return names;
}

}  // namespace brv
