#include "PlayOrder.h"

#include "XmlLines.h"
#include "score/TextHelpers.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace brv {
namespace {

using xml::attribute;
using xml::elementAt;
using xml::npos;

std::string lowered(std::string_view text) {
    std::string out;
    for (const char c : text) out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "1, 2", "1,2" or "1 2": the passes an ending names.
std::vector<int> passesOf(std::string_view numbers) {
    std::vector<int> passes;
    std::string digits;
    for (std::size_t i = 0; i <= numbers.size(); ++i) {
        if (i < numbers.size() && std::isdigit(static_cast<unsigned char>(numbers[i]))) {
            digits += numbers[i];
        } else if (!digits.empty()) {
            if (digits.size() < 4) passes.push_back(std::stoi(digits));
            digits.clear();
        }
    }
    return passes;
}

// What the words of a direction say, where a score writes no <sound> for it.
void readWords(std::string_view text, WrittenMeasure& m, bool& toCodaSeen) {
    std::string words = lowered(text);
    std::erase_if(words, [](char c) { return c == ' ' || c == '\t'; });
    while (!words.empty() && (words.back() == '.' || words.back() == '!')) words.pop_back();
    const bool dc = words.starts_with("d.c") || words.starts_with("dacapo");
    const bool ds = words.starts_with("d.s") || words.starts_with("dalsegno");
    if (dc) m.daCapo = true;
    if (ds) m.dalSegno = true;
    if (dc || ds) return;  // "D.C. al Fine" names the fine; it is not one
    if (words == "fine") m.fine = true;
    if (words.find("tocoda") != std::string::npos) {
        m.toCoda = true;
        toCodaSeen = true;
    } else if (words == "coda") {
        m.coda = true;
    }
}

}  // namespace

std::vector<WrittenMeasure> ScanWrittenMeasures(const std::vector<std::string_view>& lines) {
    std::vector<WrittenMeasure> measures;
    bool inPart = false, toCodaSeen = false;
    std::vector<std::size_t> codaSigns;  // the measures with a coda sign (not words)
    for (const std::string_view line : lines) {
        if (elementAt(line, "<part") != npos) inPart = true;
        if (line.find("</part>") != npos) break;  // the first part gives the structure
        if (!inPart) continue;
        if (const auto at = elementAt(line, "<measure"); at != npos) {
            measures.emplace_back();
            measures.back().implicit = attribute(line, at, "implicit").value_or("") == "yes";
        }
        if (measures.empty()) continue;
        WrittenMeasure& m = measures.back();
        if (const auto at = elementAt(line, "<repeat"); at != npos) {
            const std::string_view direction = attribute(line, at, "direction").value_or("");
            if (direction == "forward") m.forward = true;
            if (direction == "backward") {
                const double times = LeadingNumber(attribute(line, at, "times").value_or("2"));
                m.backwardTimes = times >= 1 && times <= 16 ? int(times) : 2;
                m.repeatAfterJump = attribute(line, at, "after-jump").value_or("") == "yes";
            }
        }
        if (const auto at = elementAt(line, "<ending"); at != npos) {
            const std::string_view type = attribute(line, at, "type").value_or("");
            if (type == "start") m.ending = passesOf(attribute(line, at, "number").value_or(""));
            if (type == "stop" || type == "discontinue") m.endingEnds = true;
        }
        if (const auto at = elementAt(line, "<sound"); at != npos) {
            if (attribute(line, at, "dacapo").value_or("") == "yes") m.daCapo = true;
            if (attribute(line, at, "dalsegno")) m.dalSegno = true;
            if (attribute(line, at, "segno")) m.segno = true;
            if (attribute(line, at, "tocoda")) {
                m.toCoda = true;
                toCodaSeen = true;
            }
            if (attribute(line, at, "coda")) m.coda = true;
            if (attribute(line, at, "fine")) m.fine = true;
        }
        if (elementAt(line, "<segno") != npos) m.segno = true;
        if (elementAt(line, "<coda") != npos) {
            m.coda = true;
            if (codaSigns.empty() || codaSigns.back() != measures.size() - 1) codaSigns.push_back(measures.size() - 1);
        }
        if (const auto at = line.find("<words"); at != npos) {
            const auto gt = line.find('>', at);
            const auto end = line.find("</words>", gt == npos ? at : gt);
            if (gt != npos && end != npos && end > gt) readWords(line.substr(gt + 1, end - gt - 1), m, toCodaSeen);
        }
    }
    // Signs alone: the first of two coda signs is where the music leaves for the second.
    if (!toCodaSeen && codaSigns.size() >= 2) {
        measures[codaSigns[0]].toCoda = true;
        measures[codaSigns[0]].coda = false;
    }
    return measures;
}

std::vector<int> PlayOrder(const std::vector<WrittenMeasure>& m) {
    const int n = int(m.size());
    std::vector<int> order;
    if (n == 0) return order;

    // Each ending: the measure it ends at, the highest pass its group names, and whether it is the
    // last of its group (the endings that follow one another).
    std::vector<int> endingEnd(std::size_t(n), -1), groupMax(std::size_t(n), 0);
    std::vector<bool> lastOfGroup(std::size_t(n), false);
    for (int i = 0; i < n; ++i) {
        if (m[std::size_t(i)].ending.empty()) continue;
        int j = i;
        while (j < n && !m[std::size_t(j)].endingEnds && m[std::size_t(j)].backwardTimes == 0 &&
               (j + 1 >= n || m[std::size_t(j) + 1].ending.empty()))
            ++j;
        endingEnd[std::size_t(i)] = std::min(j, n - 1);
    }
    for (int i = 0; i < n;) {
        if (m[std::size_t(i)].ending.empty()) {
            ++i;
            continue;
        }
        std::vector<int> group;
        int k = i, highest = 0;
        while (k < n && !m[std::size_t(k)].ending.empty()) {
            group.push_back(k);
            for (const int pass : m[std::size_t(k)].ending) highest = std::max(highest, pass);
            k = endingEnd[std::size_t(k)] + 1;
        }
        for (const int g : group) groupMax[std::size_t(g)] = highest;
        lastOfGroup[std::size_t(group.back())] = true;
        i = k;
    }

    struct Frame {
        int start, pass;
    };
    std::vector<Frame> frames;  // the repeats under way, innermost last
    std::vector<int> taken(std::size_t(n), 0);
    int sectionEnd = 0;  // after the last repeat done: where a lone backward repeat goes
    bool jumped = false, returning = false;
    const std::size_t limit = std::size_t(n) * 16 + 64;
    int i = 0;
    while (i < n && order.size() < limit) {
        const WrittenMeasure& w = m[std::size_t(i)];
        if (w.forward && !(returning && !frames.empty() && frames.back().start == i)) frames.push_back({i, 1});
        returning = false;
        if (!w.ending.empty()) {
            const int pass = frames.empty() ? 1 : frames.back().pass;
            const bool named = std::find(w.ending.begin(), w.ending.end(), pass) != w.ending.end();
            const bool play = jumped ? lastOfGroup[std::size_t(i)]
                                     : named || (lastOfGroup[std::size_t(i)] && pass > groupMax[std::size_t(i)]);
            if (!play) {
                i = endingEnd[std::size_t(i)] + 1;
                continue;
            }
        }
        order.push_back(i);
        if (jumped && w.fine) break;
        if (jumped && w.toCoda) {
            int coda = i + 1;
            while (coda < n && !m[std::size_t(coda)].coda) ++coda;
            if (coda < n) {
                i = coda;
                continue;
            }
        }
        if (w.backwardTimes > 0) {
            if (frames.empty() || (frames.back().start > i)) frames.push_back({sectionEnd, 1});
            if ((!jumped || w.repeatAfterJump) && taken[std::size_t(i)] + 1 < w.backwardTimes) {
                ++taken[std::size_t(i)];
                ++frames.back().pass;
                i = frames.back().start;
                returning = true;
                continue;
            }
            taken[std::size_t(i)] = 0;
            frames.pop_back();
            sectionEnd = i + 1;
        }
        if (!jumped && (w.daCapo || w.dalSegno)) {
            jumped = true;
            int target = 0;
            if (w.dalSegno) {
                int sign = i;
                while (sign >= 0 && !m[std::size_t(sign)].segno) --sign;
                if (sign < 0)
                    sign = int(std::find_if(m.begin(), m.end(), [](const auto& x) { return x.segno; }) - m.begin());
                target = sign < n ? sign : 0;
            }
            frames.clear();
            sectionEnd = target;
            i = target;
            continue;
        }
        ++i;
    }
    return order;
}

}  // namespace brv
