// The order written measures are played in: repeats, endings, da capo, dal segno, coda and fine,
// from small scores written in the test, one per construct.

#include "musicxml/PlayOrder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace brv {
namespace {

// A score of one part from written measures, one string each, of space-separated marks:
// "|:" a forward repeat, ":|" or ":|3" a backward one (times), "[1" or "[1,2" an ending begins,
// "]" an ending stops, "S" a segno sign, "C" a coda sign, "DC" "DS" "TC" "FINE" the <sound> of
// da capo, dal segno, to coda and fine, "w:D.C._al_Fine" words (underscores for blanks),
// "implicit" an implicit measure, "after-jump" a backward repeat taken after a jump too.
std::string scoreOf(const std::vector<std::string>& written) {
    std::string text = "<?xml version=\"1.0\"?>\n<score-partwise>\n<part-list>\n<score-part id=\"P1\">\n"
                       "<part-name>Piano</part-name>\n</score-part>\n</part-list>\n<part id=\"P1\">\n";
    int number = 0;
    for (const std::string& measure : written) {
        std::vector<std::string> marks;
        std::istringstream in(measure);
        for (std::string mark; in >> mark;) marks.push_back(mark);
        auto has = [&](const std::string& m) { return std::find(marks.begin(), marks.end(), m) != marks.end(); };
        text += "<measure number=\"" + std::to_string(++number) + "\"" + (has("implicit") ? " implicit=\"yes\"" : "") +
                ">\n";
        std::string left, right, before, after;
        for (const std::string& m : marks) {
            if (m == "|:") left += "<repeat direction=\"forward\"/>\n";
            if (m.starts_with(":|"))
                right += "<repeat direction=\"backward\"" + (m.size() > 2 ? " times=\"" + m.substr(2) + "\"" : "") +
                         (has("after-jump") ? " after-jump=\"yes\"" : "") + "/>\n";
            if (m.starts_with("[")) left = "<ending number=\"" + m.substr(1) + "\" type=\"start\"/>\n" + left;
            if (m == "]") right = "<ending number=\"1\" type=\"stop\"/>\n" + right;
            if (m == "S") before += "<direction>\n<direction-type>\n<segno/>\n</direction-type>\n</direction>\n";
            if (m == "C") before += "<direction>\n<direction-type>\n<coda/>\n</direction-type>\n</direction>\n";
            if (m == "DC") after += "<direction>\n<sound dacapo=\"yes\"/>\n</direction>\n";
            if (m == "DS") after += "<direction>\n<sound dalsegno=\"segno\"/>\n</direction>\n";
            if (m == "TC") after += "<direction>\n<sound tocoda=\"coda\"/>\n</direction>\n";
            if (m == "FINE") after += "<direction>\n<sound fine=\"yes\"/>\n</direction>\n";
            if (m.starts_with("w:")) {
                std::string words = m.substr(2);
                std::replace(words.begin(), words.end(), '_', ' ');
                after +=
                    "<direction>\n<direction-type>\n<words>" + words + "</words>\n</direction-type>\n</direction>\n";
            }
        }
        if (!left.empty()) text += "<barline location=\"left\">\n" + left + "</barline>\n";
        text += before +
                "<note>\n<pitch>\n<step>C</step>\n<octave>4</octave>\n</pitch>\n<duration>4</duration>\n</note>\n" +
                after;
        if (!right.empty()) text += "<barline location=\"right\">\n" + right + "</barline>\n";
        text += "</measure>\n";
    }
    return text + "</part>\n</score-partwise>\n";
}

// The measures played, numbered from 1 as written.
std::vector<int> played(const std::vector<std::string>& written) {
    const std::string text = scoreOf(written);
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text.find('\n', at);
        lines.push_back(std::string_view(text).substr(at, end - at));
        at = end + 1;
    }
    std::vector<int> order;
    for (const int index : playOrder(scanWrittenMeasures(lines))) order.push_back(index + 1);
    return order;
}

TEST(PlayOrder, RepeatsEndingsAndJumpsAsWritten) {
    struct Case {
        const char* what;
        std::vector<std::string> measures;
        std::vector<int> order;
    } cases[] = {
        {"no repeat", {"", "", ""}, {1, 2, 3}},
        {"a simple repeat", {"|:", ":|", ""}, {1, 2, 1, 2, 3}},
        {"a repeat played three times", {"|:", ":|3", ""}, {1, 2, 1, 2, 1, 2, 3}},
        {"first and second endings", {"|:", "", "[1 ] :|", "[2 ]", ""}, {1, 2, 3, 1, 2, 4, 5}},
        {"three endings", {"|:", "[1 ] :|", "[2 ] :|", "[3 ]", ""}, {1, 2, 1, 3, 1, 4, 5}},
        {"an ending for two passes", {"|:", "[1,2 ] :|3", "[3 ]"}, {1, 2, 1, 2, 1, 3}},
        {"nested repeats", {"|:", "|:", ":|", ":|", ""}, {1, 2, 3, 2, 3, 4, 1, 2, 3, 2, 3, 4, 5}},
        {"a backward repeat alone goes back to the beginning", {"", ":|", ""}, {1, 2, 1, 2, 3}},
        {"... or to the end of the repeat before it", {"|:", ":|", "", ":|"}, {1, 2, 1, 2, 3, 4, 3, 4}},
        {"D.C. al Fine", {"", "FINE", "", "DC"}, {1, 2, 3, 4, 1, 2}},
        {"D.S. al Coda", {"", "S", "TC", "DS", "C", ""}, {1, 2, 3, 4, 2, 3, 5, 6}},
        {"words only: D.C. al Fine", {"", "w:Fine", "w:D.C._al_Fine"}, {1, 2, 3, 1, 2}},
        {"words only: D.S. al Coda", {"S", "w:To_Coda", "w:D.S._al_Coda", "w:Coda", ""}, {1, 2, 3, 1, 2, 4, 5}},
        {"signs only: the first coda sign leaves for the second", {"S", "C", "DS", "C"}, {1, 2, 3, 1, 2, 4}},
        {"no repeat again after a da capo", {"|:", ":|", "DC"}, {1, 2, 1, 2, 3, 1, 2, 3}},
        {"... unless the repeat says so", {"|:", ":| after-jump", "DC"}, {1, 2, 1, 2, 3, 1, 2, 1, 2, 3}},
        {"after a da capo the last ending", {"|:", "[1 ] :|", "[2 ]", "DC"}, {1, 2, 1, 3, 4, 1, 3, 4}},
        {"a bar split by a repeat sign", {"|:", ":|", "implicit |:", ":|", ""}, {1, 2, 1, 2, 3, 4, 3, 4, 5}},
        {"a pickup with a repeat back to the beginning", {"implicit", "", ":|", ""}, {1, 2, 3, 1, 2, 3, 4}},
        {"fine and to coda mean nothing before the jump", {"FINE", "TC", "C"}, {1, 2, 3}},
        {"a dal segno without a sign goes back to the beginning", {"", "DS"}, {1, 2, 1, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(played(c.measures), c.order) << c.what;
}

TEST(PlayOrder, AMalformedStructureEndsInsteadOfLooping) {
    // Backward repeats that send the music back over one another, sixteen times each.
    const std::vector<int> order = played({"|:", ":|16", "|:", ":|16", "DC", ":|16"});
    EXPECT_LE(order.size(), 6u * 16 + 64);
    EXPECT_EQ(order.front(), 1);
    EXPECT_TRUE(playOrder({}).empty());
}

}  // namespace
}  // namespace brv
