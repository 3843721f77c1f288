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
// "|:" a forward repeat, "|:r" one written on the measure's right barline, ":|" or ":|3" a backward
// one (times), "[1" or "[1,2" an ending begins, "]" an ending stops, "S" a segno sign, "C" a coda
// sign, "DC" "DS" "TC" "FINE" the <sound> of da capo, dal segno, to coda and fine, "w:D.C._al_Fine"
// words (underscores for blanks, "|" for a line break inside them), "implicit" an implicit measure,
// "after-jump" a backward repeat taken after a jump too.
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
            if (m == "|:r") right += "<repeat direction=\"forward\"/>\n";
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
                std::replace(words.begin(), words.end(), '|', '\n');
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

// The same with a second part under the first, whose measures carry their own marks.
std::string scoreOf(const std::vector<std::string>& first, const std::vector<std::string>& second) {
    std::string text = scoreOf(first);
    const std::string lower = scoreOf(second);
    const auto part = lower.find("<part id=\"P1\">");
    text.insert(text.find("</score-partwise>"),
                "<part id=\"P2\">\n" + lower.substr(part + 15, lower.find("</score-partwise>") - part - 15));
    return text;
}

// The measures played, numbered from 1 as written.
std::vector<int> playedIn(const std::string& text) {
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
std::vector<int> played(const std::vector<std::string>& written) { return playedIn(scoreOf(written)); }

// A small score (as scoreOf takes it) and the measures it plays, in order.
struct OrderCase {
    const char* what;
    std::vector<std::string> measures;
    std::vector<int> order;
};

TEST(PlayOrder, RepeatsEndingsAndJumpsAsWritten) {
    const OrderCase cases[] = {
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
    for (const OrderCase& c : cases) EXPECT_EQ(played(c.measures), c.order) << c.what;
}

// Repeats written in ways real scores write them, each played as notation programs and players
// play it; the comment says which convention decides.
TEST(PlayOrder, RepeatsAsRealScoresWriteThem) {
    const OrderCase cases[] = {
        // An ending is played on the passes it names: a lone first ending is left out on the second
        // pass even with no second ending marked (Joplin's Maple Leaf Rag).
        {"a lone first ending", {"|:", "", "[1 ] :|", "", ""}, {1, 2, 3, 1, 2, 4, 5}},
        // With no times written, a repeat sounds once more than its ending names passes.
        {"endings 1, 2 and 3 without times", {"|:", "[1,2 ] :|", "[3 ]", ""}, {1, 2, 1, 2, 1, 3, 4}},
        // The second ending is chosen by the repeat it ends; the repeat it opens starts there.
        {"a second ending that opens a repeat", {"|:", "[1 ] :|", "[2 ] |:", ":|", ""}, {1, 2, 1, 3, 4, 3, 4, 5}},
        // A forward repeat belongs to the bar it opens, wherever its barline is written.
        {"a forward repeat on a right barline", {"", "|:r", ":|", ""}, {1, 2, 3, 3, 4}},
        // A repeat is over once its last ending is played: a later lone backward repeat goes back
        // to the bar after it, not to its forward sign.
        {"a lone backward repeat after a finished repeat",
         {"|:", "[1 ] :|", "[2 ]", "", ":|", ""},
         {1, 2, 1, 3, 4, 5, 4, 5, 6}},
        // A first ending runs to the backward repeat its bracket stops short of.
        {"a bracket that stops short", {"|:", "[1 ]", ":|", "[2 ]", ""}, {1, 2, 3, 1, 4, 5}},
        // ... but a last ending is not stretched to the repeat of the next brackets.
        {"a second ending, then a repeat with its own endings",
         {"|:", "[1 ] :|", "[2 ]", "", ":|", "[1 ]"},
         {1, 2, 1, 3, 4, 5, 4, 5, 6}},
        // A bracket's stop with no start began where it stops.
        {"a stop without a start", {"|:", "", "] :|", "[2 ]", ""}, {1, 2, 3, 1, 2, 4, 5}},
        // Jump words are read whole, over lines and after other words.
        {"D.C. al Fine over two lines", {"", "w:Fine", "w:D.C.|al_Fine"}, {1, 2, 3, 1, 2}},
        {"Menuetto D.C.", {"", "w:Fine", "w:Menuetto_D.C."}, {1, 2, 3, 1, 2}},
        {"Da Capo al Fine", {"", "w:Fine", "w:Da_Capo_al_Fine"}, {1, 2, 3, 1, 2}},
        {"D.C. al Coda", {"", "w:To_Coda", "w:D.C._al_Coda", "w:Coda"}, {1, 2, 3, 1, 2, 4}},
        {"Dal Segno al Fine", {"", "S", "w:Fine", "w:Dal_Segno_al_Fine"}, {1, 2, 3, 4, 2, 3}},
    };
    for (const OrderCase& c : cases) EXPECT_EQ(played(c.measures), c.order) << c.what;
    // A jump and its fine written in the lower part only (as over the bass staff) count as well.
    EXPECT_EQ(playedIn(scoreOf({"", "", ""}, {"", "w:Fine", "w:D.C._al_Fine"})), (std::vector<int>{1, 2, 3, 1, 2}));
    EXPECT_EQ(playedIn(scoreOf({"|:", ":|", ""}, {"", "", ""})), (std::vector<int>{1, 2, 1, 2, 3}));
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
