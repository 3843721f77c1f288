// Where the notes a press leaves to sound by themselves go out: a player keeping perfect time (one
// tap per beat, then one per bar, at 120 crotchets a minute) plays each corpus MIDI file offline
// through brenvolada-perform's engine and clock, and every note-on of the piece's steps is compared
// with its place in the file at that tempo (its tick over the ticks per crotchet, times 0.5 s).
// The first press plays at the written tempo (nothing tells the player's yet): its unit's notes
// are compared with their written places after that press, or with the second tap where it comes
// first (it plays the rest at once); how many notes the first unit holds, and how far they stand
// from the 120-a-minute places, is printed beside. Notes the reading moved to its grid are
// compared with the moved place, and counted. Goal: every note within 1 ms, none missing or extra.
//   press_timing [CORPUS_MIDI_DIR]

#include "Perform.h"
#include "score/FileLines.h"
#include "score/NoteCodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace brv;

struct Result {
    std::size_t notes = 0, played = 0, wrong = 0;
    double max = 0, p99 = 0;
    std::size_t firstUnitNotes = 0;
    double firstUnitMax = 0;  // ms from the places at 120 a minute
};

Result measure(const PieceReading& reading, PressPlays plays) {
    const Piece& piece = reading.piece;
    const double tpq = piece.Time.ticksPerCrotchet;
    const std::vector<TimedMessage> taps = unitTaps(piece, plays, 500000);
    PerformOptions options;
    options.plays = plays;
    const auto sent = playTaps(reading, options, taps);
    const auto plan = makePressPlan(std::make_shared<const Piece>(piece), plays, false);
    // Where each note of each step belongs, in the order the engine sounds them.
    struct Note {
        int pitch;
        double micros;
        double steady;  // at 120 a minute
    };
    Result result;
    std::vector<Note> expected;
    const PressUnit& first = plan->units[kRightHand].front();
    const double firstMicros = first.tick / tpq * 500000;
    const double secondTap =
        plan->units[kRightHand].size() > 1 ? plan->units[kRightHand][1].tick / tpq * 500000 : 1e300;
    for (int step = 1; step <= piece.RightStepCount; ++step) {
        const double tick = plan->stepTick(kRightHand, step);
        const double steady = tick / tpq * 500000;
        const double written = firstMicros + (tick - first.tick) * plan->writtenSecondsPerTick(first.tick) * 1e6;
        const double micros = step <= first.lastStep ? std::min(written, secondTap) : steady;
        const std::string_view press = piece.press(kRightHand, step);
        for (std::size_t i = 0; i + 3 <= press.size() / 2; i += 3) {
            const int pitch = noteNumber(press.substr(i, 3));
            if (pitch < 0 || pitch > 127) continue;
            expected.push_back({pitch, micros, steady});
            if (step <= first.lastStep) ++result.firstUnitNotes;
        }
    }
    std::vector<Note> heard;
    for (const auto& s : sent)
        if ((statusOf(s.message) & 0xF0) == 0x90 && data2Of(s.message) > 0)
            heard.push_back({data1Of(s.message), s.micros, 0});
    result.notes = expected.size();
    result.played = heard.size();
    std::vector<double> errors;
    for (std::size_t i = 0; i < std::min(expected.size(), heard.size()); ++i) {
        if (expected[i].pitch != heard[i].pitch) ++result.wrong;
        errors.push_back(std::fabs(heard[i].micros - expected[i].micros) / 1000);
        if (i < result.firstUnitNotes)
            result.firstUnitMax = std::max(result.firstUnitMax, std::fabs(heard[i].micros - expected[i].steady) / 1000);
    }
    std::sort(errors.begin(), errors.end());
    if (!errors.empty()) {
        result.max = errors.back();
        result.p99 = errors[std::min(errors.size() - 1, std::size_t(0.99 * double(errors.size())))];
    }
    return result;
}

// Notes of the steps that stand where the file has no note-on of their pitch: moved by the reading.
std::size_t movedNotes(const PieceReading& reading, const std::string& file) {
    std::vector<TimedMessage> events;
    const auto bytes = readWholeFile(file);
    if (!bytes || !readTaps(*bytes, events).empty()) return 0;
    std::map<std::pair<int, long long>, int> onsets;  // (pitch, tick) -> how many
    for (const TimedMessage& e : events)
        if ((statusOf(e.message) & 0xF0) == 0x90 && data2Of(e.message) > 0)
            ++onsets[{data1Of(e.message), std::llround(e.tick)}];
    const Piece& piece = reading.piece;
    std::size_t moved = 0;
    for (int step = 1; step <= piece.RightStepCount; ++step) {
        const long long tick = std::llround(piece.Time.stepTick[kRightHand][std::size_t(step)]);
        const std::string_view press = piece.press(kRightHand, step);
        for (std::size_t i = 0; i + 3 <= press.size() / 2; i += 3) {
            auto it = onsets.find({noteNumber(press.substr(i, 3)), tick});
            if (it != onsets.end() && it->second > 0) {
                --it->second;
            } else {
                ++moved;
            }
        }
    }
    return moved;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = argc > 1 ? argv[1] : BRV_CORPUS_DIR "/midi";
    if (!std::filesystem::is_directory(dir)) {
        std::printf("press_timing: %s is not there, nothing to measure\n", dir.c_str());
        return 0;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".mid") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::printf("%-44s %5s %5s  %-22s %-22s %s\n", "file", "notes", "moved", "a beat a tap: p99/max",
                "a bar a tap: p99/max", "first unit: notes, max from 120/min (beat; bar)");
    bool allWell = true;
    for (const auto& path : files) {
        ReadingOptions options;
        options.file = path.string();
        PieceReading reading;
        if (const std::string error = readPieceFile(options, reading); !error.empty()) {
            std::printf("%-46s cannot be read: %s\n", path.filename().c_str(), error.c_str());
            allWell = false;
            continue;
        }
        const Result beat = measure(reading, PressPlays::Beat), bar = measure(reading, PressPlays::Bar);
        std::printf("%-44s %5zu %5zu", path.filename().c_str(), beat.notes, movedNotes(reading, path.string()));
        for (const Result& r : {beat, bar}) {
            const bool complete = r.notes == r.played && r.wrong == 0;
            allWell = allWell && complete && r.max <= 1.0;
            char cell[64];
            std::snprintf(cell, sizeof cell, "%.4f/%.4f ms%s", r.p99, r.max, complete ? "" : " MISSING/EXTRA");
            std::printf("  %-22s", cell);
        }
        std::printf(" %zu, %.1f ms; %zu, %.1f ms\n", beat.firstUnitNotes, beat.firstUnitMax, bar.firstUnitNotes,
                    bar.firstUnitMax);
    }
    std::printf(allWell ? "every note within 1 ms, none missing or extra\n" : "SOME NOTES MISSED THE GOAL\n");
    return allWell ? 0 : 1;
}
