// A voice heard alone: from its first note, at the written tempo or 100 crotchets a minute, cut
// after a few seconds with every note ended.

#include "performance/VoicePreview.h"
#include "support/EngineRig.h"
#include "support/MidiXmlFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brv {
namespace {

using namespace fixture;
using namespace testing;

std::vector<std::string> heard(const std::vector<PreviewMessage>& messages) {
    std::vector<std::string> out;
    for (const PreviewMessage& m : messages)
        out.push_back(std::string((statusOf(m.message) & 0xF0) == 0x90 ? "on " : "off ") +
                      std::to_string(data1Of(m.message)) + " @" + std::to_string(std::lround(m.seconds * 1000)));
    return out;
}

TEST(VoicePreview, FromTheFirstNoteAtTheWrittenTempoOrAHundredAMinuteCutAfterAWhile) {
    // Voice 1 rests a bar, then crotchets; voice 2 a long note from the start.
    const std::string voices =
        chunk({note(1920, 72, 480), note(0, 74, 480), note(0, 76, 960)}) + chunk({note(0, 48, 7680)});
    const auto unwritten = readPiece("<MidiFile Ticks=\"480\">\n" + voices + "</MidiFile>\n");
    EXPECT_EQ(heard(voicePreview(*unwritten, 1, 1)),
              (std::vector<std::string>{"on 72 @0", "off 72 @600", "on 74 @600", "off 74 @1200", "on 76 @1200",
                                        "off 76 @2400"}));
    // At 60 a minute, cut after two seconds: the note still sounding ends a second later at most.
    const auto written =
        readPiece("<MidiFile Ticks=\"480\">\n" + chunk({tempo(0, 1000000)}) + voices + "</MidiFile>\n");
    EXPECT_EQ(heard(voicePreview(*written, 1, 2, 2)), (std::vector<std::string>{"on 48 @0", "off 48 @3000"}));
    EXPECT_EQ(heard(voicePreview(*written, 1, 1, 5.5)),
              (std::vector<std::string>{"on 72 @0", "off 72 @1000", "on 74 @1000", "off 74 @2000", "on 76 @2000",
                                        "off 76 @4000"}));
    EXPECT_TRUE(voicePreview(*written, 3, 9).empty());
}

}  // namespace
}  // namespace brv
