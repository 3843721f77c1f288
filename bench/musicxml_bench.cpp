// How long reading a MusicXML piece takes: the largest file of the shared corpus, a generated
// 2000-bar piano piece, and the longest score with repeats read as written and as played.

#include "BenchMidi.h"
#include "BenchMusicXml.h"
#include "musicxml/MusicXmlReader.h"
#include "musicxml/MusicXmlSource.h"
#include "musicxml/PlayOrder.h"
#include "score/FileLines.h"
#include "score/HeadlessPort.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

int readSteps(const std::string& text) {
    brv::HeadlessPort port;
    brv::PieceSettings settings;
    brv::MusicXmlCarry carry;
    brv::TextLineSource lines(text);
    return brv::readMusicXml({"b.xml", "b.xml", true}, settings, carry, port, lines).piece.RightStepCount;
}

void BM_ReadGenerated2000BarPiano(benchmark::State& state) {
    const std::string text = brv::bench::generatePianoMusicXml(2000);
    for (auto _ : state) state.counters["steps"] = readSteps(text);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadGenerated2000BarPiano)->Unit(benchmark::kMillisecond);

void BM_ReadLargestCorpusMusicXml(benchmark::State& state) {
    const std::filesystem::path largest = brv::bench::largestFile(BRV_CORPUS_DIR "/musicxml", ".xml");
    if (largest.empty()) {
        state.SkipWithError("no MusicXML corpus");
        return;
    }
    const std::string text = *brv::readWholeFile(largest.string());
    state.SetLabel(largest.filename().string());
    for (auto _ : state) state.counters["steps"] = readSteps(text);
}
BENCHMARK(BM_ReadLargestCorpusMusicXml)->Unit(benchmark::kMillisecond);

// Arg 0: as written; 1: with its repeats unfolded first (what the window does by default).
void BM_ReadLongestScoreWithRepeats(benchmark::State& state) {
    const std::filesystem::path longest = brv::bench::largestFile(BRV_CORPUS_DIR "/pairs", ".musicxml");
    if (longest.empty()) {
        state.SkipWithError("no corpus pairs");
        return;
    }
    const std::string bytes = *brv::readWholeFile(longest.string());
    state.SetLabel(longest.filename().string());
    for (auto _ : state) {
        brv::MusicXmlText text = brv::prepareMusicXml(bytes);
        if (state.range(0) == 1) text.text = brv::unfoldRepeats(text.text).text;
        state.counters["steps"] = readSteps(text.text);
    }
}
BENCHMARK(BM_ReadLongestScoreWithRepeats)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
