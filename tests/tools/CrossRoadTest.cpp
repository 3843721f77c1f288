// The same music read from MusicXML and from MIDI gives the same steps: step by step, the notes
// each key press sounds and the notes each key release silences, as pitches (G flat equals F sharp).

#include "app/PieceReading.h"
#include "score/NoteCodes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>
#include <cmath>
#include <algorithm>
#include <set>

namespace brv {
namespace {

std::set<int> pitchesOf(std::string_view codes) {
    std::set<int> pitches;
    for (std::size_t i = 0; i + 3 <= codes.size(); i += 3) pitches.insert(noteNumber(codes.substr(i, 3)));
    return pitches;
}

Piece readOneHand(const std::filesystem::path& file) {
    ReadingOptions options;
    options.file = file.string();
    PieceReading reading;
    const std::string error = readPieceFile(options, reading);
    EXPECT_EQ(error, "");
    return reading.piece;
}

const std::filesystem::path kCorpus = BRV_CORPUS_DIR;
// Pieces of the corpus written both ways: MusicXML, and MIDI that MuseScore made of it.
constexpr const char* kPieces[] = {"bach-prelude-c-major-bwv846", "luca-gloria-q15"};

std::pair<Piece, Piece> bothRoads(const std::string& name) {
    return {readOneHand(kCorpus / "musicxml" / (name + ".xml")), readOneHand(kCorpus / "midi" / (name + ".mid"))};
}

TEST(CrossRoad, MusicXmlAndMidiOfOnePieceSoundAndSilenceTheSameNotesAtEachStep) {
    if (!std::filesystem::is_directory(kCorpus / "musicxml") || !std::filesystem::is_directory(kCorpus / "midi"))
        GTEST_SKIP() << "no corpus at " << kCorpus << ": nothing to compare";
    for (const char* name : kPieces) {
        const auto [xml, midi] = bothRoads(name);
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

// Both roads keep the same time: every step at the same place (in crotchets), its notes ending at the
// same places (the MIDI files, made by MuseScore, end each note one tick early: within a tick), the
// same tempo, the same bars.
TEST(CrossRoad, MusicXmlAndMidiOfOnePieceKeepTheSameTime) {
    if (!std::filesystem::is_directory(kCorpus / "musicxml") || !std::filesystem::is_directory(kCorpus / "midi"))
        GTEST_SKIP() << "no corpus at " << kCorpus << ": nothing to compare";
    for (const char* name : kPieces) {
        const auto [xml, midi] = bothRoads(name);
        const PieceTime &x = xml.Time, &m = midi.Time;
        ASSERT_TRUE(x.known() && m.known()) << name;
        ASSERT_EQ(x.stepTick[kRightHand].size(), m.stepTick[kRightHand].size()) << name;
        // A MIDI file holds whole microseconds; the score a number of crotchets a minute.
        EXPECT_EQ(std::llround(x.tempo.front().microsPerCrotchet), std::llround(m.tempo.front().microsPerCrotchet))
            << name;
        const double tick = 1 / m.ticksPerCrotchet;
        int placesDiffer = 0, endsDiffer = 0;
        for (std::size_t s = 1; s < x.stepTick[kRightHand].size(); ++s) {
            if (x.stepTick[kRightHand][s] / x.ticksPerCrotchet != m.stepTick[kRightHand][s] / m.ticksPerCrotchet)
                ++placesDiffer;
            std::vector<double> xe = x.noteEnds[kRightHand][s], me = m.noteEnds[kRightHand][s];
            std::sort(xe.begin(), xe.end());
            std::sort(me.begin(), me.end());
            bool same = xe.size() == me.size();
            for (std::size_t i = 0; same && i < xe.size(); ++i)
                same = std::abs(xe[i] / x.ticksPerCrotchet - me[i] / m.ticksPerCrotchet) <= tick + 1e-9;
            if (!same) ++endsDiffer;
        }
        EXPECT_EQ(placesDiffer, 0) << name;
        // Luca's voices share pitches: the MusicXML reading keeps one note of a unison and files note
        // ends by pitch, not voice, so 16 of its 390 steps end a shared pitch otherwise than the MIDI
        // road does (to be mended with the voices' own ends). Bach's voices never meet: every end agrees.
        EXPECT_EQ(endsDiffer, std::string_view(name) == "luca-gloria-q15" ? 16 : 0) << name;
        // The MIDI reading opens one more bar at its last tick, as it always has: the bars both have.
        ASSERT_GE(m.bars.size(), x.bars.size()) << name;
        ASSERT_GT(x.bars.size(), 1u) << name;
        for (std::size_t b = 1; b < x.bars.size(); ++b) {
            EXPECT_EQ(x.bars[b].tick / x.ticksPerCrotchet, m.bars[b].tick / m.ticksPerCrotchet) << name << " bar " << b;
            EXPECT_EQ(x.bars[b].beats, m.bars[b].beats) << name << " bar " << b;
        }
    }
}

// A piece of the corpus pairs, read as the steps tool reads it.
PieceReading readPair(const std::filesystem::path& file, bool playRepeats, Ornaments ornaments = Ornaments::LeftOut) {
    ReadingOptions options;
    options.file = file.string();
    options.playRepeats = playRepeats;
    options.ornaments = ornaments;
    PieceReading reading;
    EXPECT_EQ(readPieceFile(options, reading), "") << file;
    return reading;
}

// Scores with repeats, endings and a da capo, each with the MIDI made of it with its repeats
// played: read as it is played, the MusicXML gives the MIDI's steps far more closely than read as
// written, and closer still with its ornaments played out (grace notes, spread chords, trills are
// notes of the MIDI). (What still differs: overfull bars, and ornaments played otherwise.)
TEST(CrossRoad, PlayingRepeatsGivesTheStepsOfTheMidiWithItsRepeats) {
    const std::filesystem::path pairs = kCorpus / "pairs";
    if (!std::filesystem::exists(pairs)) GTEST_SKIP() << "no corpus pairs at " << pairs << ": nothing to compare";
    auto pressSteps = [](const std::filesystem::path& file, bool playRepeats,
                         Ornaments ornaments = Ornaments::LeftOut) {
        const PieceReading reading = readPair(file, playRepeats, ornaments);
        std::vector<std::set<int>> steps;
        for (int s = 1; s <= reading.piece.RightStepCount; ++s) {
            const std::string_view press = reading.piece.press(kRightHand, s);
            std::set<int> pitches = pitchesOf(press.substr(0, press.size() / 2));
            pitches.erase(noteNumber("Gn0"));  // a rest's code
            steps.push_back(pitches);
        }
        return steps;
    };
    // The steps equal in order: the longest common subsequence.
    auto common = [](const std::vector<std::set<int>>& a, const std::vector<std::set<int>>& b) {
        std::vector<int> row(b.size() + 1, 0), next(b.size() + 1, 0);
        for (std::size_t i = 1; i <= a.size(); ++i) {
            for (std::size_t j = 1; j <= b.size(); ++j)
                next[j] = a[i - 1] == b[j - 1] ? row[j - 1] + 1 : std::max(row[j], next[j - 1]);
            std::swap(row, next);
        }
        return row.back();
    };
    struct Pair {
        const char* name;
        double atLeast;  // the share of the MIDI's steps the unfolded reading gives in order
    } cases[] = {{"beethoven-piano-sonatas-11-3", 0.88},
                 {"haydn-keyboard-sonatas-39-1", 0.88},
                 {"mozart-piano-sonatas-11-3", 0.70},
                 {"schumann-kreisleriana-1", 0.85}};
    for (const Pair& c : cases) {
        SCOPED_TRACE(c.name);
        const auto midi = pressSteps(pairs / (std::string(c.name) + ".mid"), false);
        const auto unfolded = pressSteps(pairs / (std::string(c.name) + ".musicxml"), true);
        const auto written = pressSteps(pairs / (std::string(c.name) + ".musicxml"), false);
        const auto ornamented = pressSteps(pairs / (std::string(c.name) + ".musicxml"), true, Ornaments::EachAPress);
        const double share = double(common(unfolded, midi)) / double(midi.size());
        const double played = double(common(ornamented, midi)) / double(midi.size());
        std::printf("%s: %zu steps unfolded, %zu written, %zu with ornaments, the MIDI's %zu; %.1f %% of them in "
                    "order, %.1f %% with ornaments\n",
                    c.name, unfolded.size(), written.size(), ornamented.size(), midi.size(), 100 * share, 100 * played);
        EXPECT_GE(share, c.atLeast) << unfolded.size() << " steps against the MIDI's " << midi.size();
        EXPECT_GT(share, double(common(written, midi)) / double(midi.size()) + 0.2);
        EXPECT_GT(played, share);
    }
}

// Read with its repeats, a score keeps the time of the MIDI made of it: every bar where the MIDI has
// it, the pickup counted from its end (as bar 0 of the score and bar 1 of the MIDI), the bars a
// repeat sign or a jump splits as long as their notes. Where the two part (Haydn's bar split with no
// sign at all, Kreisleriana's overfull bars, which the MIDI plays in the signature's time) is said.
TEST(CrossRoad, PlayingRepeatsKeepsTheBarsOfTheMidi) {
    const std::filesystem::path pairs = kCorpus / "pairs";
    if (!std::filesystem::exists(pairs)) GTEST_SKIP() << "no corpus pairs at " << pairs << ": nothing to compare";
    auto barTicks = [](const std::filesystem::path& file, bool playRepeats) {
        const PieceReading reading = readPair(file, playRepeats);
        const PieceTime& time = reading.piece.Time;
        std::vector<double> crotchets;
        for (std::size_t b = std::size_t(firstBar(time)); b < time.bars.size(); ++b)
            crotchets.push_back(time.bars[b].tick / time.ticksPerCrotchet);
        return crotchets;
    };
    const std::pair<const char*, std::size_t> cases[] = {{"mozart-piano-sonatas-11-3", 241},
                                                         {"beethoven-piano-sonatas-11-3", 132},
                                                         {"haydn-keyboard-sonatas-39-1", 142},
                                                         {"schumann-kreisleriana-1", 57}};
    for (const auto& [name, agreeing] : cases) {
        SCOPED_TRACE(name);
        const auto score = barTicks(pairs / (std::string(name) + ".musicxml"), true);
        const auto midi = barTicks(pairs / (std::string(name) + ".mid"), false);
        std::size_t same = 0;
        while (same < score.size() && same < midi.size() && score[same] == midi[same]) ++same;
        std::printf("%s: the first %zu of %zu bars where the MIDI has them\n", name, same, midi.size());
        EXPECT_GE(same, agreeing);
    }
}

}  // namespace
}  // namespace brv
