// How soon a movement seen by a camera, or a sound heard by a microphone, sounds: a picture's
// arrival to its note-on handed to the output (the detector on the whole picture, the key through
// the MIDI layer, the engine), for the picture sizes a webcam gives and the page's 160 x 120; and
// from a clap's first sample to the press, for the page's 128-sample blocks and the window's 10 ms
// ones (the time the detector needs to hear it, and its work on the block).
// Goals: a picture to its note-on under 5 ms; a sound's onset to its note-on under 15 ms.
//   movement_latency [PRESSES]

#include "support/FakeMidiBackend.h"
#include "performance/ComputerKeyboard.h"
#include "performance/KeyPressEngine.h"
#include "performance/MovementKeys.h"
#include "score/FileLines.h"
#include "score/MidiXmlReader.h"
#include "PanePort.h"
#include "score/HeadlessPort.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

void report(const char* what, std::vector<double>& millis) {
    if (millis.empty()) {
        std::printf("%-52s none\n", what);
        return;
    }
    std::sort(millis.begin(), millis.end());
    auto at = [&](double q) { return millis[std::min(millis.size() - 1, std::size_t(q * double(millis.size())))]; };
    std::printf("%-52s n=%zu  p50 %.3f ms  p99 %.3f ms  max %.3f ms\n", what, millis.size(), at(0.5), at(0.99),
                millis.back());
}

std::string melody(int notes) {
    std::string text = "<MidiFile Ticks=\"480\">\n<TrackChunk>\n";
    for (int n = 0; n < notes; ++n) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "<Event DeltaTimeTicks=\"0\" Kind=\"NoteOn\" Data=\"%02X 50\"/>\n"
                      "<Event DeltaTimeTicks=\"240\" Kind=\"NoteOn\" Data=\"%02X 00\"/>\n",
                      60 + n % 12, 60 + n % 12);
        text += line;
    }
    return text + "</TrackChunk>\n</MidiFile>\n";
}

}  // namespace

int main(int argc, char** argv) {
    const int presses = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    brv::HeadlessPort readerPort;
    brv::PieceSettings settings;
    brv::TextLineSource lines(melody(std::min(presses * 4, 4000)));
    const auto piece = std::make_shared<const brv::Piece>(
        brv::readMidiXml({"bench.midxml", "bench.mid", true}, settings, readerPort, lines));

    brv::FakeMidiBackend* fake = nullptr;
    auto midi = brv::makeFakeMidiSystem({}, {"Synth"}, fake);
    auto camera = std::make_unique<brv::ComputerKeyboardBackend>(brv::kCameraInputName);
    brv::ComputerKeyboardBackend& cameraInput = *camera;
    midi->addLast(std::move(camera));
    midi->enumerate();
    midi->openOutput(0);
    brv::SharedPlayState shared;
    brv::PanePort panes;
    brv::KeyPressEngine engine(shared, panes);
    shared.with([&](brv::PlayState& s) {
        s.piece = piece;
        s.SplitNote = 0;
        s.BarCounter = 1;
        s.output = midi.get();
        s.inputEnabled = true;
    });
    midi->openInput(0, [&engine](brv::ShortMessage m) { engine.onMidiInput(m); });
    midi->startInput();

    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{320, 240}, std::pair{160, 120}}) {
        brv::CameraKeys keys;
        keys.setHands(false, 0);
        std::vector<std::uint8_t> still(std::size_t(w) * std::size_t(h)), hand;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) still[std::size_t(y * w + x)] = std::uint8_t(60 + (x * 37 + y * 91) % 130);
        hand = still;
        for (int y = h * 3 / 8; y < h * 5 / 8; ++y)
            for (int x = w * 2 / 5; x < w * 3 / 5; ++x) hand[std::size_t(y * w + x)] = 235;
        std::vector<double> toNoteOn, stillFrame;
        double seconds = 0;
        const int steps = std::min(presses, (piece->RightStepCount - 1) / 3);  // each size its share of the piece
        for (int i = 0; i < steps; ++i) {
            // Still pictures between, so the detector settles and re-arms.
            for (int k = 0; k < 8; ++k) {
                const auto t0 = Clock::now();
                for (const auto m : keys.frame(still.data(), w, h, w, seconds += 1.0 / 30)) cameraInput.play(m);
                stillFrame.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
            const std::size_t before = fake->sent("Synth").size();
            const auto t0 = Clock::now();
            for (const auto m : keys.frame(hand.data(), w, h, w, seconds += 1.0 / 30)) cameraInput.play(m);
            const auto t1 = Clock::now();
            if (fake->sent("Synth").size() > before)
                toNoteOn.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            if (i % 100 == 99) fake->clearSent();
        }
        char what[96];
        std::snprintf(what, sizeof what, "camera %dx%d: a picture to its note-on", w, h);
        report(what, toNoteOn);
        std::snprintf(what, sizeof what, "camera %dx%d: a still picture (nothing to play)", w, h);
        report(what, stillFrame);
    }

    // A clap 1 ms after a block starts, after a quiet second; the press's block end minus the clap.
    constexpr double kRate = 48000;
    for (const int block : {128, 480}) {
        std::vector<double> heard, work;
        for (int i = 0; i < std::min(presses, 200); ++i) {
            brv::SoundKeys keys(kRate);
            std::vector<float> samples(static_cast<std::size_t>(block));
            const double clap = 1.0 + 0.001 + (i % 7) * 0.0013;
            for (double t = 0;; t += block / kRate) {
                for (int s = 0; s < block; ++s) {
                    const double at = t + s / kRate;
                    samples[std::size_t(s)] = float(0.0003 * std::sin(at * 2 * M_PI * 50) +
                                                    (at >= clap && at < clap + 0.01 ? 0.5 * std::sin(at * 7000) : 0));
                }
                const auto t0 = Clock::now();
                const bool pressed = !keys.samples(samples.data(), block, t).empty();
                work.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                if (pressed) {
                    heard.push_back((t + block / kRate - clap) * 1000);
                    break;
                }
                if (t > 2) break;
            }
        }
        char what[96];
        std::snprintf(what, sizeof what, "microphone, %d-sample blocks: a clap to its press", block);
        report(what, heard);
        std::snprintf(what, sizeof what, "microphone, %d-sample blocks: the work on a block", block);
        report(what, work);
    }
    midi->closeInput();
    return 0;
}
