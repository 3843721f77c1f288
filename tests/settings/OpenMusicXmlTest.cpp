// Opening MusicXML files as the window runs it, and reading them again after a setting changes.

#include "musicxml/MusicXmlFixture.h"
#include "settings/SessionFixture.h"

namespace brv {
namespace {

using namespace musicxml_fixture;
using OpenMusicXml = testing::SessionTest;

std::string twoParts() {
    std::string right, left;
    for (char s : {'C', 'D', 'E', 'F'}) right += note({.step = s, .octave = 5, .duration = 1});
    for (char s : {'C', 'G'}) left += note({.step = s, .octave = 3, .duration = 2});
    return score(part("P1", measure("1", attributes(1) + right) + measure("2", right)) +
                 part("P2", measure("1", attributes(1) + left) + measure("2", left)));
}

TEST_F(OpenMusicXml, ReadsTheFileThenItsMapThenStops) {
    const std::string path = write("Air.xml", twoParts());
    write("Air.map", " 7 \r\n4\r\n 64 \r\n\r\n,2-40\r\n\r\n\r\n\r\n\r\n\r\n\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
    port.fileChoices.push_back(path);
    session->OpenMusicXmlFile();
    EXPECT_EQ(port.messages, std::vector<std::string>{std::string(kMusicXmlNotice)});
    EXPECT_EQ(port.fileFilters, std::vector<std::string>{"*.xml"});
    EXPECT_EQ(port.label(Label::Label4), "MusicXML File: Air.xml");
    EXPECT_EQ(session->piece().FitxerXML, "Air.xml");
    EXPECT_EQ(session->piece().FitxerNoExt, (dir / "Air").string());
    EXPECT_TRUE(session->piece().IsMusicXmlSource);
    EXPECT_FALSE(port.isEnabled(Control::Command_var_hands));
    EXPECT_EQ(steps(), 8);  // every crotchet of voice 1 starts a step; voice 2's minims fall on them
    state([](PlayState& s) {
        EXPECT_EQ(s.LastBar, 7);  // the map's line 1 decides, read after the piece
        EXPECT_EQ(s.VoiceMapText[1], ",2-40");
        EXPECT_EQ(s.SplitNote, 0);
    });
    EXPECT_NE(port.log.find("No. of voices: 2\r\nMeasures: 2\r\nFile map: "), std::string::npos);
}

TEST_F(OpenMusicXml, RefusesOtherExtensionsAndReadsAgainWithTwoHands) {
    port.fileChoices = {write("a.Xml", twoParts()), write("a.musicxml", twoParts())};
    session->OpenMusicXmlFile();
    session->OpenMusicXmlFile();
    EXPECT_EQ(std::count(port.messages.begin(), port.messages.end(), std::string(kNotXmlExtensionMessage)), 2);
    EXPECT_EQ(steps(), 0);

    port.fileChoices = {write("b.XML", twoParts())};
    session->OpenMusicXmlFile();
    EXPECT_EQ(steps(), 8);
    port.answers = {"1", "2"};
    session->SelectTwoHands();
    EXPECT_FALSE(port.isEnabled(Control::Command_var_hands));  // joined bars are for MIDI-derived pieces
    state([](PlayState& s) {
        EXPECT_EQ(s.piece->RightStepCount, 8);
        EXPECT_EQ(s.piece->LeftStepCount, 4);
        EXPECT_EQ(s.piece->press(kLeftHand, 2), "Gn3-12");
    });
    // "Playing all notes" is refused for it; the minimum note value leaves its steps as they are.
    port.messages.clear();
    port.setChecked(Control::Check3, true);
    session->Check3Click();
    EXPECT_EQ(port.messages, std::vector<std::string>{std::string(kNotWithMusicXmlMessage)});
    EXPECT_EQ(steps(), 8);
    port.answers = {"8"};
    session->ChangeNoteDivisor();
    EXPECT_EQ(steps(), 8);
}

}  // namespace
}  // namespace brv
