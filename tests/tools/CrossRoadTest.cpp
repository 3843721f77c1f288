// The same music read from MusicXML and from MIDI gives the same steps: step by step, the notes
// each key press sounds and the notes each key release silences, as pitches (G flat equals F sharp).

#include "PieceReading.h"
#include "score/NoteCodes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace brv {
namespace {

std::set<int> pitchesOf(std::string_view codes) {
    std::set<int> pitches;
    for (std::size_t i = 0; i + 3 <= codes.size(); i += 3) pitches.insert(NoteNumber(codes.substr(i, 3)));
    return pitches;
}

Piece readOneHand(const std::filesystem::path& file) {
    ReadingOptions options;
    options.file = file.string();
    PieceReading reading;
    const std::string error = ReadPieceFile(options, reading);
    EXPECT_EQ(error, "");
    return reading.piece;
}

TEST(CrossRoad, MusicXmlAndMidiOfOnePieceSoundAndSilenceTheSameNotesAtEachStep) {
    const std::filesystem::path corpus = BRV_CORPUS_DIR;
    if (!std::filesystem::is_directory(corpus / "musicxml") || !std::filesystem::is_directory(corpus / "midi"))
        GTEST_SKIP() << "no corpus at " << corpus << ": nothing to compare";
    for (const char* name : {"bach-prelude-c-major-bwv846", "luca-gloria-q15"}) {
        const Piece xml = readOneHand(corpus / "musicxml" / (std::string(name) + ".xml"));
        const Piece midi = readOneHand(corpus / "midi" / (std::string(name) + ".mid"));
        ASSERT_EQ(xml.RightStepCount, midi.RightStepCount) << name;
        ASSERT_GT(xml.RightStepCount, 0) << name;
        int pressDiffer = 0, releaseDiffer = 0;
        for (int step = 0; step <= xml.RightStepCount; ++step) {
            const std::string_view xmlPress = xml.press(kRightHand, step), midiPress = midi.press(kRightHand, step);
            if (pitchesOf(xmlPress.substr(0, xmlPress.size() / 2)) !=
                pitchesOf(midiPress.substr(0, midiPress.size() / 2)))
                ++pressDiffer;
            if (pitchesOf(xml.release(kRightHand, step)) != pitchesOf(midi.release(kRightHand, step))) {
                ++releaseDiffer;
                ADD_FAILURE() << name << " release " << step << ": MusicXML " << xml.release(kRightHand, step)
                              << ", MIDI " << midi.release(kRightHand, step);
            }
        }
        EXPECT_EQ(pressDiffer, 0) << name;
        EXPECT_EQ(releaseDiffer, 0) << name;
        for (int bar = 0; bar <= std::min(xml.LastBar, kMaxBar); ++bar)
            EXPECT_EQ(xml.barStart(kRightHand, kReleaseKind, bar), xml.barStart(kRightHand, kPressKind, bar))
                << name << " bar " << bar;
    }
}

}  // namespace
}  // namespace brv
