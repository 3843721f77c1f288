#include "PlayOrder.h"

#include "XmlLines.h"
#include "score/TextHelpers.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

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

// What the words of a direction say, where a score writes no <sound> for it. A jump may stand after
// other words ("Menuetto D.C.", "Trio da capo"), so it is looked for anywhere in them.
void readWords(std::string_view text, WrittenMeasure& m, bool& toCodaSeen) {
    const std::string spaced = lowered(text);
    // A word of its own that begins "d.c" or "d.s" ("D.C.", "d.c.", "D.S.al"), or the words spelt out.
    bool dcWord = false, dsWord = false;
    for (std::size_t at = 0; at < spaced.size();) {
        while (at < spaced.size() && std::isspace(static_cast<unsigned char>(spaced[at]))) ++at;
        std::size_t end = at;
        while (end < spaced.size() && !std::isspace(static_cast<unsigned char>(spaced[end]))) ++end;
        const std::string_view word = std::string_view(spaced).substr(at, end - at);
        dcWord = dcWord || word.starts_with("d.c") || word == "dc";
        dsWord = dsWord || word.starts_with("d.s") || word == "ds";
        at = end;
    }
    std::string words = spaced;
    std::erase_if(words, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
    while (!words.empty() && (words.back() == '.' || words.back() == '!')) words.pop_back();
    const auto has = [&](std::string_view part) { return words.find(part) != std::string::npos; };
    const bool dc = dcWord || has("dacapo");
    const bool ds = dsWord || has("dalsegno");
    if (dc) m.daCapo = true;
    if (ds) m.dalSegno = true;
    if (dc || ds) return;  // "D.C. al Fine" names the fine; it is not one
    if (words == "fine") m.fine = true;
    if (has("tocoda")) {
        m.toCoda = true;
        toCodaSeen = true;
    } else if (words == "coda") {
        m.coda = true;
    }
}

// The marks of a jump that one part (or staff) writes; added to the measures the first part made.
void readJumpMarks(std::string_view line, WrittenMeasure& m, bool& toCodaSeen, bool& codaSign) {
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
        codaSign = true;
    }
}

}  // namespace

std::vector<WrittenMeasure> scanWrittenMeasures(const std::vector<std::string_view>& lines) {
    std::vector<WrittenMeasure> measures;
    int part = 0;             // 1 for the first part
    std::size_t measure = 0;  // the measure of that part the lines are in, from 1
    bool toCodaSeen = false;
    bool rightBarline = false;  // in a barline at the measure's end (where none is said, the right)
    bool forwardNext = false;   // a forward repeat on a right barline: it opens the next measure
    bool endingOpen = false;    // an ending started and not yet stopped (first part)
    std::string words;          // the words of a <words> written over several lines, as far as read
    bool inWords = false;
    std::vector<std::size_t> codaSigns;  // the measures with a coda sign (not words)
    for (const std::string_view line : lines) {
        if (elementAt(line, "<part") != npos && elementAt(line, "<part-") == npos) {
            ++part;
            measure = 0;
        }
        if (part == 0) continue;
        if (const auto at = elementAt(line, "<measure"); at != npos) {
            ++measure;
            if (part == 1) {
                measures.emplace_back();
                measures.back().implicit = attribute(line, at, "implicit").value_or("") == "yes";
                measures.back().forward = std::exchange(forwardNext, false);
            }
        }
        if (measure == 0 || measure > measures.size()) continue;  // a part longer than the first: no measure of it
        WrittenMeasure& m = measures[measure - 1];
        if (inWords) {  // the rest of words begun on a line before
            const auto end = line.find("</words>");
            words += ' ';
            words += line.substr(0, end);
            if (end != npos) {
                inWords = false;
                readWords(words, m, toCodaSeen);
            }
            continue;
        }
        bool codaSign = false;
        readJumpMarks(line, m, toCodaSeen, codaSign);
        if (codaSign && part == 1 && (codaSigns.empty() || codaSigns.back() != measure - 1))
            codaSigns.push_back(measure - 1);
        if (const auto at = line.find("<words"); at != npos) {
            const auto gt = line.find('>', at);
            if (gt != npos && line[gt - 1] != '/') {
                const auto end = line.find("</words>", gt);
                words = std::string(line.substr(gt + 1, end == npos ? npos : end - gt - 1));
                if (end == npos)
                    inWords = true;
                else
                    readWords(words, m, toCodaSeen);
            }
        }
        if (part != 1) continue;  // the repeats and endings: the first part's
        if (const auto at = elementAt(line, "<barline"); at != npos)
            rightBarline = attribute(line, at, "location").value_or("right") == "right";
        if (const auto at = elementAt(line, "<repeat"); at != npos) {
            const std::string_view direction = attribute(line, at, "direction").value_or("");
            // A forward repeat belongs to the measure it opens: written at a measure's end (as some
            // programs export it), it opens the next one.
            if (direction == "forward" && rightBarline)
                forwardNext = true;
            else if (direction == "forward")
                m.forward = true;
            if (direction == "backward") {
                const auto written = attribute(line, at, "times");
                const double times = leadingNumber(written.value_or("2"));
                m.backwardTimes = times >= 1 && times <= 16 ? int(times) : 2;
                m.timesWritten = written.has_value() && times >= 1 && times <= 16;
                m.repeatAfterJump = attribute(line, at, "after-jump").value_or("") == "yes";
            }
        }
        if (const auto at = elementAt(line, "<ending"); at != npos) {
            const std::string_view type = attribute(line, at, "type").value_or("");
            const std::vector<int> passes = passesOf(attribute(line, at, "number").value_or(""));
            if (type == "start") {
                m.ending = passes;
                endingOpen = true;
            }
            if (type == "stop" || type == "discontinue") {
                // A stop with no start before it: the bracket began here (its number says for which passes).
                if (!endingOpen && m.ending.empty()) m.ending = passes.empty() ? std::vector<int>{1} : passes;
                m.endingEnds = true;
                endingOpen = false;
            }
        }
    }
    // Signs alone: the first of two coda signs is where the music leaves for the second.
    if (!toCodaSeen && codaSigns.size() >= 2) {
        measures[codaSigns[0]].toCoda = true;
        measures[codaSigns[0]].coda = false;
    }
    return measures;
}

std::vector<int> playOrder(const std::vector<WrittenMeasure>& m) {
    const int n = int(m.size());
    std::vector<int> order;
    if (n == 0) return order;

    // Each ending: the measure it ends at, the highest pass its group names, and whether it is the
    // last of its group (the endings that follow one another).
    std::vector<int> endingEnd(std::size_t(n), -1), groupMax(std::size_t(n), 0);
    std::vector<bool> lastOfGroup(std::size_t(n), false), alone(std::size_t(n), false);
    for (int i = 0; i < n; ++i) {
        if (m[std::size_t(i)].ending.empty()) continue;
        int j = i;
        while (j < n && !m[std::size_t(j)].endingEnds && m[std::size_t(j)].backwardTimes == 0 &&
               (j + 1 >= n || m[std::size_t(j) + 1].ending.empty()))
            ++j;
        endingEnd[std::size_t(i)] = std::min(j, n - 1);
    }
    // A bracket that stops a bar or more before the backward repeat it belongs with, the next ending
    // starting right after that repeat: the ending runs to the repeat (as notation programs read a
    // first ending whose bracket was drawn short).
    for (int i = 0; i < n; ++i) {
        const int end = endingEnd[std::size_t(i)];
        if (end < 0 || m[std::size_t(end)].backwardTimes > 0) continue;
        int j = end + 1;
        while (j < n && m[std::size_t(j)].ending.empty() && !m[std::size_t(j)].forward &&
               m[std::size_t(j)].backwardTimes == 0)
            ++j;
        // ... an ending of the same brackets: it names later passes than this one.
        const auto& mine = m[std::size_t(i)].ending;
        if (j + 1 < n && m[std::size_t(j)].ending.empty() && m[std::size_t(j)].backwardTimes > 0 &&
            !m[std::size_t(j) + 1].ending.empty() &&
            *std::min_element(m[std::size_t(j) + 1].ending.begin(), m[std::size_t(j) + 1].ending.end()) >
                *std::max_element(mine.begin(), mine.end()))
            endingEnd[std::size_t(i)] = j;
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
        alone[std::size_t(group.back())] = group.size() == 1;
        i = k;
    }
    // How often a repeat sounds where its times are not written: once more than the passes its
    // ending names ("1, 2" then "3": three times), else twice.
    std::vector<int> times(std::size_t(n), 0);
    for (int i = 0; i < n; ++i) times[std::size_t(i)] = m[std::size_t(i)].backwardTimes;
    for (int i = 0; i < n; ++i) {
        if (m[std::size_t(i)].ending.empty()) continue;
        const int last = *std::max_element(m[std::size_t(i)].ending.begin(), m[std::size_t(i)].ending.end());
        for (int j = i; j <= endingEnd[std::size_t(i)]; ++j)
            if (m[std::size_t(j)].backwardTimes > 0 && !m[std::size_t(j)].timesWritten)
                times[std::size_t(j)] = std::clamp(last + 1, 2, 16);
    }

    struct Frame {
        int start, pass;
    };
    std::vector<Frame> frames;  // the repeats under way, innermost last
    std::vector<int> taken(std::size_t(n), 0);
    int sectionEnd = 0;  // after the last repeat done: where a lone backward repeat goes
    bool jumped = false, returning = false;
    const std::size_t limit = std::size_t(n) * 16 + 64;
    int closeAt = -1;            // the last measure of the last ending being played: its repeat is over there
    std::size_t closeFrame = 0;  // ... the repeat it ends, in `frames`
    int i = 0;
    while (i < n && order.size() < limit) {
        const WrittenMeasure& w = m[std::size_t(i)];
        // An ending is chosen by the pass of the repeat it ends, before any repeat it opens itself
        // (a second ending that also begins a repeat).
        if (!w.ending.empty()) {
            const int pass = frames.empty() ? 1 : frames.back().pass;
            const bool named = std::find(w.ending.begin(), w.ending.end(), pass) != w.ending.end();
            // A pass no ending names goes on with the last of several endings; a lone first ending
            // (its second never marked, as in many rags) is played on its own passes only.
            const bool otherwise =
                lastOfGroup[std::size_t(i)] && !alone[std::size_t(i)] && pass > groupMax[std::size_t(i)];
            const bool play = jumped ? lastOfGroup[std::size_t(i)] : named || otherwise;
            if (!play) {
                i = endingEnd[std::size_t(i)] + 1;
                continue;
            }
            if (lastOfGroup[std::size_t(i)] && !frames.empty()) {
                closeAt = endingEnd[std::size_t(i)];
                closeFrame = frames.size() - 1;
            }
        }
        if (w.forward && !(returning && !frames.empty() && frames.back().start == i)) frames.push_back({i, 1});
        returning = false;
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
            if (closeAt == i) closeAt = -1;  // an ending that repeats again decides by its own sign
            if (frames.empty() || (frames.back().start > i)) frames.push_back({sectionEnd, 1});
            if ((!jumped || w.repeatAfterJump) && taken[std::size_t(i)] + 1 < times[std::size_t(i)]) {
                ++taken[std::size_t(i)];
                ++frames.back().pass;
                i = frames.back().start;
                returning = true;
                continue;
            }
            taken[std::size_t(i)] = 0;
            frames.pop_back();
            sectionEnd = i + 1;
        } else if (closeAt == i) {
            // The last ending played through: that repeat is done, and a lone backward repeat later
            // goes back to the measure after it, not to its forward sign.
            closeAt = -1;
            if (closeFrame < frames.size()) frames.erase(frames.begin() + std::ptrdiff_t(closeFrame));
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

namespace brv {
namespace {

std::vector<std::string_view> newlineSeparated(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        auto end = text.find('\n', at);
        if (end == npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// One part's measures: where each begins and ends (line indices, both inclusive).
struct PartLines {
    std::size_t open = 0, close = 0;  // the <part> and </part> lines
    std::vector<std::pair<std::size_t, std::size_t>> measures;
};

// The lines of the last element `name` (from "<name" to its closing line) at or before `measure`
// of the part, searching back from its end: what is in force there. Empty when none.
std::vector<std::string_view> lastElement(const std::vector<std::string_view>& lines, const PartLines& part,
                                          int measure, std::string_view name) {
    const std::string close = "</" + std::string(name.substr(1)) + ">";
    for (int m = measure; m >= 0; --m) {
        const auto [first, last] = part.measures[std::size_t(m)];
        for (std::size_t i = last + 1; i-- > first;) {
            if (elementAt(lines[i], name) == npos) continue;
            std::vector<std::string_view> block;
            for (std::size_t j = i; j <= last; ++j) {
                block.push_back(lines[j]);
                if (lines[j].find(close) != npos || lines[j].find("/>") != npos) break;
            }
            return block;
        }
    }
    return {};
}

}  // namespace

std::vector<int> UnfoldedScore::writtenBarTable() const {
    std::vector<int> table;
    if (!unfolded || firstNumber < 0 || firstNumber > 100000) return table;
    for (int b = 0; b < firstNumber; ++b) table.push_back(b);
    table.insert(table.end(), writtenBars.begin(), writtenBars.end());
    return table;
}

UnfoldedScore unfoldRepeats(const std::string& text) {
    UnfoldedScore out;
    out.text = text;
    const std::vector<std::string_view> lines = newlineSeparated(text);
    const std::vector<WrittenMeasure> measures = scanWrittenMeasures(lines);
    const std::vector<int> order = playOrder(measures);

    std::vector<PartLines> parts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (elementAt(lines[i], "<part") != npos) parts.push_back({i, i, {}});
        if (parts.empty()) continue;
        if (elementAt(lines[i], "<measure") != npos) parts.back().measures.push_back({i, i});
        if (lines[i].find("</measure>") != npos && !parts.back().measures.empty())
            parts.back().measures.back().second = i;
        if (lines[i].find("</part>") != npos) parts.back().close = i;
    }
    // The written bars as the reader numbers them: a measure's own number, else one more than the last.
    std::vector<int> written;
    double number = 0;
    if (!parts.empty())
        for (const auto& [first, last] : parts.front().measures) {
            const auto value = attribute(lines[first], elementAt(lines[first], "<measure"), "number");
            const bool numeric = value && !value->empty() && (*value)[0] >= '0' && (*value)[0] <= '9';
            number = numeric ? leadingNumber(*value) : number + 1;
            written.push_back(int(number));
        }
    for (const int index : order)
        if (std::size_t(index) < written.size()) out.writtenBars.push_back(written[std::size_t(index)]);
    bool identity = order.size() == measures.size();
    for (std::size_t i = 0; identity && i < order.size(); ++i) identity = order[i] == int(i);
    if (identity || parts.empty()) return out;

    out.unfolded = true;
    out.firstNumber = written.empty() ? 1 : written.front();
    std::string unfolded;
    auto emit = [&](std::string_view line) {
        unfolded.append(line);
        unfolded += '\n';
    };
    std::size_t at = 0;
    for (const PartLines& part : parts) {
        for (; at <= part.open && at < lines.size(); ++at) emit(lines[at]);
        const int first = written.empty() ? 1 : written.front();
        for (std::size_t p = 0; p < order.size(); ++p) {
            const int m = order[p];
            if (std::size_t(m) >= part.measures.size()) continue;
            const auto [begin, end] = part.measures[std::size_t(m)];
            // The <measure> line numbered as played. A measure written implicit (a pickup, the rest of
            // a bar a repeat sign split) stays so; one the music jumps from or to, and the first
            // measure played again (a pickup need not be marked), is marked as maybe part of a bar:
            // the reader lays it as long as its notes.
            std::string opening(lines[begin]);
            const auto element = elementAt(opening, "<measure");
            const auto tagEnd = opening.find('>', element);
            std::string tag = "<measure number=\"" + std::to_string(first + int(p)) + "\"";
            if (measures[std::size_t(m)].implicit) tag += " implicit=\"yes\"";
            const bool jumpsOff = p + 1 < order.size() && order[p + 1] != m + 1;
            if ((m == 0 && p > 0) || jumpsOff || (p > 0 && order[p - 1] + 1 != m)) tag += " part-of-bar=\"yes\"";
            const bool selfClosing = tagEnd != npos && tagEnd > 0 && opening[tagEnd - 1] == '/';
            tag += selfClosing ? "/>" : ">";
            opening = opening.substr(0, element) + tag + (tagEnd == npos ? std::string() : opening.substr(tagEnd + 1));
            emit(opening);
            // A jump to a measure whose divisions or metre differ from those in force: written again.
            if (p > 0 && order[p - 1] + 1 != m && std::size_t(order[p - 1]) < part.measures.size()) {
                std::vector<std::string_view> again;
                for (const std::string_view name : {"<divisions", "<time"}) {
                    const auto before = m > 0 ? lastElement(lines, part, m - 1, name) : std::vector<std::string_view>{};
                    if (!before.empty() && before != lastElement(lines, part, order[p - 1], name))
                        again.insert(again.end(), before.begin(), before.end());
                }
                if (!again.empty()) {
                    emit("<attributes>");
                    for (const std::string_view line : again) emit(line);
                    emit("</attributes>");
                }
            }
            for (std::size_t i = begin + 1; i <= end; ++i) emit(lines[i]);
        }
        at = part.measures.empty() ? part.open + 1 : part.measures.back().second + 1;
    }
    for (; at < lines.size(); ++at) emit(lines[at]);
    out.text = std::move(unfolded);
    return out;
}

}  // namespace brv
