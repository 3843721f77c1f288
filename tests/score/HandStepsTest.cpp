#include "score/HandSteps.h"
#include "support/RecordingPort.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

TEST(NoteName, NamesEveryPitchClassAndOctave) {
    const std::pair<int, const char*> cases[] = {
        {60, "Cn4"}, {61, "C#4"},  {62, "Dn4"},  {63, "Eb4"}, {64, "En4"}, {65, "Fn4"},
        {66, "F#4"}, {67, "Gn4"},  {68, "Ab4"},  {69, "An4"}, {70, "Bb4"}, {71, "Bn4"},
        {12, "Cn0"}, {127, "Gn9"}, {11, "Bn-1"}, {0, "Cn-1"}, {23, "Bn0"}, {-1, "Bn-2"},
    };
    for (const auto& [note, name] : cases) EXPECT_EQ(noteName(note), name) << note;
}

TEST(VoiceCode, KeepsThreeCharactersForEveryVoiceUpTo100) {
    const std::pair<int, const char*> cases[] = {{1, "-11"}, {0, "-10"}, {89, "-99"}, {90, "100"}, {100, "110"}};
    for (const auto& [voice, code] : cases) EXPECT_EQ(voiceCode(voice), code) << voice;
}

struct StepCase {
    const char* list;
    HandRanges ranges;
    StepKind kind;
    int hand;
    const char* expected;
};

TEST(BuildHandStep, KeepsTheNotesOfTheHandInListOrder) {
    const HandRanges all{1, 100, 0, 0};
    const StepCase cases[] = {
        {"60-1,64-2,", all, StepKind::Press, 0, "Cn4En4-11-12"},
        {"60-1,64-2,", {2, 2, 0, 0}, StepKind::Press, 0, "En4-12"},
        {"60-1,64-2,", all, StepKind::Release, 0, "Cn4En4"},
        {"60-3,", {1, 2, 0, 0}, StepKind::Press, 0, ""},
        {"60-1,64-2,", {1, 1, 2, 2}, StepKind::Press, 1, "En4-12"},   // the left pass uses the left range
        {"67-1,60-2,", all, StepKind::Press, 0, "Gn4Cn4-11-12"},      // no sorting by pitch
        {"60-1,60-2,", all, StepKind::Press, 0, "Cn4Cn4-11-12"},      // the same note in two voices
        {"60-1,0-1,64-1,", all, StepKind::Press, 0, "Cn4En4-11-11"},  // a later note 0 is skipped
        {"60-95,", {1, 100, 0, 0}, StepKind::Press, 0, "Cn4105"},     // voices from 90 keep 3 characters
        {"60-1,64-2", all, StepKind::Press, 0, "Cn4En4-11-12"},       // no closing comma
        {"", all, StepKind::Press, 0, ""},
    };
    for (const StepCase& c : cases) {
        RecordingPort port;
        ReaderNotices notices(port);
        EXPECT_EQ(buildHandStep(c.list, c.ranges, c.kind, c.hand, notices), c.expected) << c.list;
    }
}

TEST(BuildHandStep, WarnsOnceAboutVoicesAbove89EvenOfTheOtherHand) {
    RecordingPort port;
    ReaderNotices notices(port);
    const HandRanges ranges{1, 1, 90, 100};
    EXPECT_EQ(buildHandStep("60-1,64-92,", ranges, StepKind::Press, 0, notices), "Cn4-11");
    EXPECT_EQ(buildHandStep("60-1,64-93,", ranges, StepKind::Press, 0, notices), "Cn4-11");
    EXPECT_EQ(port.messages, std::vector<std::string>{std::string(kManyVoicesMessage)});
    // A release or an empty step gives no warning.
    RecordingPort quiet;
    ReaderNotices quietNotices(quiet);
    buildHandStep("60-95,", ranges, StepKind::Release, 0, quietNotices);
    buildHandStep("60-95,", {1, 1, 0, 0}, StepKind::Press, 0, quietNotices);
    EXPECT_TRUE(quiet.messages.empty());
}

TEST(BuildHandStep, LeavesOutNotesThatNoCodeCanHoldAndSaysSoOnce) {
    RecordingPort port;
    ReaderNotices notices(port);
    const HandRanges wide{0, 500, 0, 0};
    // Note 0 as first entry, note 11 (octave -1), note 128 and above: no three-character code.
    EXPECT_EQ(buildHandStep("0-1,64-1,", wide, StepKind::Press, 0, notices), "En4-11");
    EXPECT_EQ(buildHandStep("11-1,128-1,12-1,", wide, StepKind::Press, 0, notices), "Cn0-11");
    EXPECT_EQ(port.messages, std::vector<std::string>{std::string(kUnplayableNoteMessage)});
    // A voice above 100 has no loudness entry: left out when a range reaches it.
    EXPECT_EQ(buildHandStep("60-101,62-100,", wide, StepKind::Press, 0, notices), "Dn4110");
    EXPECT_EQ(port.messages,
              (std::vector<std::string>{std::string(kUnplayableNoteMessage), std::string(kVoiceOutOfRangeMessage),
                                        std::string(kManyVoicesMessage)}));
}

TEST(SpreadChord, FilesEachEntryUnderItsPitch) {
    RecordingPort port;
    ReaderNotices notices(port);
    PitchSlots slots;
    slots[5] = "stale";
    spreadChord("67-1,60-2,64-1,", slots, notices);
    EXPECT_EQ(slots[67], "67-1,");
    EXPECT_EQ(slots[60], "60-2,");
    EXPECT_EQ(slots[64], "64-1,");
    EXPECT_EQ(slots[5], "");
    spreadChord("60-1,60-2,120-3,", slots, notices);  // a repeated pitch: the later entry wins
    EXPECT_EQ(slots[60], "60-2,");
    EXPECT_EQ(slots[120], "120-3,");  // above the old 112 limit, still a MIDI note
    EXPECT_TRUE(port.messages.empty());
    spreadChord("200-1,0-2,", slots, notices);
    EXPECT_EQ(port.messages, std::vector<std::string>{std::string(kUnplayableNoteMessage)});
}

}  // namespace
}  // namespace brv
