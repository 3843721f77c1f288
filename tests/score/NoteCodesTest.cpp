#include "score/NoteCodes.h"
#include "score/Piece.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

TEST(NoteNumber, ReadsEveryStepAccidentalAndOctave) {
    const std::pair<const char*, int>
        cases[] =
            {
                {"Cn4", 60},  {"F#4", 66}, {"Db4", 61},  {"Bb3", 58},  {"B#3", 60}, {"Cb4", 59},
                {"Fx4", 67},  {"EB4", 62}, {"An0", 21},  {"Cn8", 108}, {"Gn0", 19}, {"BB3", 57},
                {"Bx9", 133}, {"E#4", 65}, {"Cn10", 24},  // only the third character is the octave
                {"Cn-1", 12},                             // "-" is no digit: octave 0
                {"Cz4", 60},                              // an unknown accidental counts 0
                {"Hn4", 0},   {"cn4", 0},  {"", 0},      {"C", 12},
            };
    for (const auto& [code, number] : cases) EXPECT_EQ(noteNumber(code), number) << code;
}

TEST(NoteNumber, ReadsBackEveryNameOfTheMidiPath) {
    for (int note = kLowestPlayableNote; note <= kHighestPlayableNote; ++note)
        EXPECT_EQ(noteNumber(noteName(note)), note);
}

TEST(VoiceCode, ReadsBackEveryVoiceInThreeCharacters) {
    for (int voice = 0; voice <= kMaxVoice; ++voice) {
        const std::string code = voiceCode(voice);
        EXPECT_EQ(code.size(), 3u) << voice;
        EXPECT_EQ(voiceOfCode(code), voice) << code;
    }
    EXPECT_EQ(voiceOfCode("-11"), 1);
    EXPECT_EQ(voiceOfCode("100"), 90);
}

// The steps decoded once: each press note with its voice and written end in text order, each release
// note, and an empty step wherever the tables end.
TEST(DecodedSteps, GiveEachNoteItsPitchVoiceAndEnd) {
    Piece piece;
    piece.appendPress(kLeftHand, 1, "Cn4G#3-11100");  // C4 voice 1, G#3 voice 90
    piece.appendRelease(kLeftHand, 1, "G#3");
    piece.appendPress(kLeftHand, 2, "Bb2-12");
    piece.LeftStepCount = 2;
    piece.Time.noteEnds[kLeftHand] = {{}, {480, 240}};  // the second step kept no ends
    piece.decodeSteps();

    const DecodedStep& first = piece.step(kLeftHand, 1);
    ASSERT_EQ(first.press.size(), 2u);
    EXPECT_EQ(first.press[0].name(), "Cn4");
    EXPECT_EQ(first.press[0].pitch, 60);
    EXPECT_EQ(first.press[0].voice, 1);
    EXPECT_EQ(first.press[1].pitch, 56);
    EXPECT_EQ(first.press[1].voice, 90);
    EXPECT_TRUE(first.press[1].endKnown);
    EXPECT_EQ(first.press[1].end, 240);
    ASSERT_EQ(first.release.size(), 1u);
    EXPECT_EQ(first.release[0].pitch, 56);
    EXPECT_EQ(first.release[0].voice, -1);

    const DecodedStep& second = piece.step(kLeftHand, 2);
    ASSERT_EQ(second.press.size(), 1u);
    EXPECT_EQ(second.press[0].voice, 2);
    EXPECT_FALSE(second.press[0].endKnown);
    EXPECT_TRUE(second.release.empty());

    for (const auto& [hand, step] : {std::pair{kLeftHand, 3}, {kLeftHand, -1}, {2, 1}, {kRightHand, 1}})
        EXPECT_TRUE(piece.step(hand, step).press.empty()) << hand << " " << step;
}

}  // namespace
}  // namespace brv
