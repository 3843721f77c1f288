// How long converting and reading a piece takes: a generated 100,000-note file on 16 tracks, and
// the largest file of the shared MIDI corpus when it is there.

#include "BenchMidi.h"
#include "smf/SmfToMidiXml.h"
#include "score/FileLines.h"
#include "score/MidiXmlReader.h"
#include "score/HeadlessPort.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

// Runs the whole pipeline once: the SMF bytes are converted to MidiXml text, then read into a
// Piece with default settings and a headless port.
brv::Piece convertAndRead(const std::string& smf) {
    brv::SmfConversion conversion = brv::convertSmfToMidiXml(smf);
    brv::HeadlessPort port;
    brv::PieceSettings settings;
    brv::TextLineSource lines(std::move(conversion.text));
    return brv::readMidiXml({"b.midxml", "b.mid", true}, settings, port, lines);
}

void BM_Convert100kNotes(benchmark::State& state) {
    // Generated once, before the timed loop, so only conversion is measured.
    const std::string smf = brv::bench::generateSmf(100000, 16);
    for (auto _ : state) benchmark::DoNotOptimize(brv::convertSmfToMidiXml(smf));
    // Throughput counts the SMF input bytes of every iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(smf.size()));
}
BENCHMARK(BM_Convert100kNotes)->Unit(benchmark::kMillisecond);

void BM_ConvertAndRead100kNotes(benchmark::State& state) {
    const std::string smf = brv::bench::generateSmf(100000, 16);
    for (auto _ : state) {
        const brv::Piece piece = convertAndRead(smf);
        benchmark::DoNotOptimize(piece.RightStepCount);
        // Each iteration reads the same input, so it sets the same step count.
        state.counters["steps"] = piece.RightStepCount;
    }
}
BENCHMARK(BM_ConvertAndRead100kNotes)->Unit(benchmark::kMillisecond);

void BM_ConvertAndReadLargestCorpusFile(benchmark::State& state) {
    // The directory is the build's corpus path joined with /midi at compile time; with no .mid
    // file there the benchmark is skipped.
    const std::filesystem::path largest = brv::bench::largestFile(BRV_CORPUS_DIR "/midi", ".mid");
    if (largest.empty()) {
        state.SkipWithError("no MIDI corpus");
        return;
    }
    // Read once, outside the timed loop.
    const std::string smf = *brv::readWholeFile(largest.string());
    state.SetLabel(largest.filename().string());
    for (auto _ : state) benchmark::DoNotOptimize(convertAndRead(smf).RightStepCount);
}
BENCHMARK(BM_ConvertAndReadLargestCorpusFile)->Unit(benchmark::kMicrosecond);

}  // namespace
