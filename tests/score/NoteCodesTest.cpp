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
    for (const auto& [code, number] : cases) EXPECT_EQ(NoteNumber(code), number) << code;
}

TEST(NoteNumber, ReadsBackEveryNameOfTheMidiPath) {
    for (int note = kLowestPlayableNote; note <= kHighestPlayableNote; ++note)
        EXPECT_EQ(NoteNumber(NoteName(note)), note);
}

TEST(VoiceCode, ReadsBackEveryVoiceInThreeCharacters) {
    for (int voice = 0; voice <= kMaxVoice; ++voice) {
        const std::string code = VoiceCode(voice);
        EXPECT_EQ(code.size(), 3u) << voice;
        EXPECT_EQ(VoiceOfCode(code), voice) << code;
    }
    EXPECT_EQ(VoiceOfCode("-11"), 1);
    EXPECT_EQ(VoiceOfCode("100"), 90);
}

}  // namespace
}  // namespace brv
