// How late the scheduling thread sends the notes a press leaves to sound by themselves, on this
// machine's real clock: a player keeping perfect time (one tap per beat) plays a whole corpus
// piece through the engine, the scheduling thread and the MIDI layer into the test double, and
// each scheduled send is measured against its due time. Goal: p99 under 1 ms, max under 5 ms.
//   press_live [PIECE.mid] [SPEED] [--no-real-time]
//   (SPEED 2: taps at 240 crotchets a minute; default 1, at 120. --no-real-time: the scheduling
//   thread does not ask for real-time priority, as where the system refuses it.)

#include "Perform.h"
#include "support/FakeMidiBackend.h"
#include "performance/NoteScheduler.h"
#include "PanePort.h"
#include "score/HeadlessPort.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

int main(int argc, char** argv) {
    using namespace brv;
    const std::string file = argc > 1 && *argv[1] ? argv[1] : BRV_CORPUS_DIR "/midi/bach-prelude-c-major-bwv846.mid";
    const double speed = argc > 2 ? std::max(0.1, std::atof(argv[2])) : 1.0;
    const bool realTime = !(argc > 3 && std::string(argv[3]) == "--no-real-time");
    if (!std::filesystem::exists(file)) {
        std::printf("press_live: %s is not there, nothing to measure\n", file.c_str());
        return 0;
    }
    ReadingOptions options;
    options.file = file;
    PieceReading reading;
    if (const std::string error = readPieceFile(options, reading); !error.empty()) {
        std::printf("press_live: %s\n", error.c_str());
        return 1;
    }
    const auto piece = std::make_shared<const Piece>(reading.piece);
    const std::vector<TimedMessage> taps = unitTaps(*piece, PressPlays::Beat, 500000 / speed);

    FakeMidiBackend* fake = nullptr;
    const auto midi = makeFakeMidiSystem({"Keys"}, {"Synth"}, fake);
    midi->enumerate();
    midi->openOutput(0);
    SharedPlayState shared;
    PanePort panes;
    KeyPressEngine engine(shared, panes);
    NoteScheduler scheduler(engine);
    scheduler.keepLateness(true);
    scheduler.askRealTime(realTime);
    shared.with([&](PlayState& s) {
        s.piece = piece;
        s.SplitNote = 0;
        s.BarCounter = 1;
        s.output = midi.get();
        s.inputEnabled = true;
        setPressPlays(s, PressPlays::Beat, false);
    });
    midi->openInput(0, [&engine](ShortMessage m) { engine.onMidiInput(m); });
    midi->startInput();
    scheduler.start();
    const auto start = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    for (const TimedMessage& tap : taps) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(std::llround(tap.micros)));
        fake->deliverHere("Keys", tap.message);
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the last unit plays out
    scheduler.stop();
    midi->closeInput();

    std::vector<double> ms;
    for (const double seconds : scheduler.lateness()) ms.push_back(seconds * 1000);
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) {
        std::printf("press_live: nothing was scheduled\n");
        return 1;
    }
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))]; };
    std::printf("%s, a beat a tap at %.0f crotchets a minute: %zu taps, %zu scheduled sends (note-ons and ends)\n",
                std::filesystem::path(file).filename().c_str(), 120 * speed, taps.size() / 2, ms.size());
    std::printf("scheduling thread %s real-time priority\n", scheduler.gotRealTime() ? "with" : "without");
    std::printf(
        "lateness after the due time: p50 %.3f ms  p90 %.3f ms  p99 %.3f ms  max %.3f ms  (goal p99 < 1 ms, max "
        "< 5 ms)\n",
        at(0.5), at(0.9), at(0.99), ms.back());
    return at(0.99) < 1 && ms.back() < 5 ? 0 : 1;
}
