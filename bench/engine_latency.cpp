// How long the key-press engine takes to handle one key: a piece of 10-note chords, each key press
// coming in through the MIDI layer and sounding one chord through it into the test double, each
// release silencing it; plain, with the notes-and-voices echo, and with the take recorded.
// Prints the distribution of single-message times. Goal: a press within 20 us at the 99th
// percentile.
//   engine_latency [PRESSES]

#include "support/FakeMidiBackend.h"
#include "performance/KeyPressEngine.h"
#include "score/FileLines.h"
#include "score/MidiXmlReader.h"
#include "PanePort.h"
#include "score/HeadlessPort.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Chords `spacing` ticks apart, each 100 ticks long.
std::string chordPiece(int chords, int spacing) {
    std::string text = "<MidiFile Ticks=\"480\">\n";
    for (int voice = 0; voice < 10; ++voice) {
        text += "<TrackChunk>\n";
        for (int c = 0; c < chords; ++c) {
            char line[160];
            const int note = 40 + voice * 4 + c % 3;
            std::snprintf(line, sizeof line,
                          "<Event DeltaTimeTicks=\"%d\" Kind=\"NoteOn\" Data=\"%02X 50\"/>\n"
                          "<Event DeltaTimeTicks=\"100\" Kind=\"NoteOn\" Data=\"%02X 00\"/>\n",
                          c == 0 ? 0 : spacing - 100, note, note);
            text += line;
        }
        text += "</TrackChunk>\n";
    }
    return text + "</MidiFile>\n";
}

void report(const char* what, std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) { return micros[std::min(micros.size() - 1, std::size_t(q * double(micros.size())))]; };
    std::printf("%-34s n=%zu  p50 %.2f us  p90 %.2f us  p99 %.2f us  p99.9 %.2f us  max %.2f us\n", what, micros.size(),
                at(0.5), at(0.9), at(0.99), at(0.999), micros.back());
}

}  // namespace

int main(int argc, char** argv) {
    const int presses = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    brv::HeadlessPort readerPort;
    brv::PieceSettings settings;
    auto read = [&](int chords, int spacing) {
        brv::TextLineSource lines(chordPiece(chords, spacing));
        return std::make_shared<const brv::Piece>(
            brv::readMidiXml({"bench.midxml", "bench.mid", true}, settings, readerPort, lines));
    };
    const auto piece = read(presses, 100);
    const auto beats = read(std::min(presses, 6000), 480);  // a chord a beat, within the 2000 bars a piece holds

    brv::FakeMidiBackend* fake = nullptr;
    const auto midi = brv::makeFakeMidiSystem({"Keys"}, {"Synth"}, fake);
    brv::MidiSystem& system = *midi;
    system.enumerate();
    system.openOutput(0);

    // Plain; with the notes-and-voices echo; a press playing a beat (the chord at once, its ends left
    // waiting for their time); and with the take being recorded (last: a take cannot be ended).
    struct Run {
        bool echo, recording, beat;
    };
    for (const auto& [echo, recording, beat] :
         {Run{false, false, false}, Run{true, false, false}, Run{false, false, true}, Run{false, true, false}}) {
        if (recording) system.beginTake();
        brv::SharedPlayState shared;
        brv::PanePort panes;
        brv::KeyPressEngine engine(shared, panes);
        shared.with([&](brv::PlayState& s) {
            s.piece = beat ? beats : piece;
            s.SplitNote = 0;
            s.BarCounter = 1;
            s.output = &system;
            s.inputEnabled = true;
            s.ShowNotesAndVoices = echo;
            s.VoiceReduction[3] = 25;
            if (beat) brv::setPressPlays(s, brv::PressPlays::Beat, false);
        });
        // Keys come in through the MIDI layer, as on the MIDI thread, but on this thread.
        system.openInput(0, [&engine](brv::ShortMessage m) { engine.onMidiInput(m); });
        system.startInput();
        std::vector<double> press, release;
        press.reserve(std::size_t(presses));
        release.reserve(std::size_t(presses));
        const brv::Piece& played = beat ? *beats : *piece;
        const int count = std::min(presses, played.RightStepCount);  // a piece holds 2000 bars at most
        for (int i = 0; i < count; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            fake->deliverHere("Keys", brv::packShortMessage(0x90, 70, 100));
            auto t1 = std::chrono::steady_clock::now();
            fake->deliverHere("Keys", brv::packShortMessage(0x80, 70, 0));
            auto t2 = std::chrono::steady_clock::now();
            press.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            release.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
            // The chord's ends go out when due, as the scheduling thread sends them, not with the next press.
            if (beat) engine.soundDue(t2 + std::chrono::hours(1));
            if (i % 1000 == 999) fake->clearSent();
        }
        std::printf("steps %d (10 notes each), notes-and-voices echo %s, recording %s, a press plays %s\n",
                    played.RightStepCount, echo ? "on" : "off", recording ? "on" : "off", beat ? "a beat" : "a step");
        if (beat) {
            report("press (10 note-ons, 10 ends to wait)", press);
            report("release (nothing to do)", release);
        } else {
            report("press (10 note-ons)", press);
            report("release (10 note-offs)", release);
        }
        system.closeInput();
    }
    return 0;
}
