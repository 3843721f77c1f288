/*
 * Wires a KeyPressEngine for tests: readPiece turns MidiXML text into a shared Piece, NoteOn and
 * noteOff pack short messages, and EngineRig owns the fake MIDI system, the shared play state and
 * the engine. A test plays messages into input "Keys" and reads what the engine sent to output
 * "Synth".
 */
#pragma once

// A key-press engine wired as the program wires it (engine as the input callback of the MIDI layer,
// the MIDI layer as its output), with the test double for devices and a piece read from MidiXML.

#include "support/FakeMidiBackend.h"
#include "performance/KeyPressEngine.h"
#include "score/FileLines.h"
#include "score/MidiXmlReader.h"
#include "support/RecordingPort.h"

#include <memory>

namespace brv::testing {

// The reader's log goes to a local port and is dropped; oneHand is passed as the third field of
// the file description.
inline std::shared_ptr<const Piece> readPiece(const std::string& midiXml, PieceSettings settings = {},
                                              bool oneHand = true) {
    RecordingPort port;
    TextLineSource lines(midiXml);
    return std::make_shared<const Piece>(readMidiXml({"p.midxml", "p.mid", oneHand}, settings, port, lines));
}

inline ShortMessage NoteOn(int key, int velocity, int channel = 0) {
    return packShortMessage(std::uint8_t(0x90 | channel), std::uint8_t(key), std::uint8_t(velocity));
}
inline ShortMessage noteOff(int key, int velocity = 0, int channel = 0) {
    return packShortMessage(std::uint8_t(0x80 | channel), std::uint8_t(key), std::uint8_t(velocity));
}

// Members are built in declaration order, so shared and port exist before engine takes them. After
// enumerate, index 0 is "Keys" for input and "Synth" for output, and the engine is set as the
// input callback before input starts.
struct EngineRig {
    explicit EngineRig(std::shared_ptr<const Piece> piece, double splitNote = 0) {
        system = makeFakeMidiSystem({"Keys"}, {"Synth"}, fake);
        system->enumerate();
        system->openOutput(0);
        system->openInput(0, [this](ShortMessage m) { engine.onMidiInput(m); });
        system->startInput();
        shared.with([&](PlayState& s) {
            s.piece = std::move(piece);
            s.SplitNote = splitNote;
            s.BarCounter = 1;
            s.output = system.get();
            s.inputEnabled = true;
        });
    }
    // This body runs before any member is destroyed, so input is disabled and closed while engine
    // still exists.
    ~EngineRig() {
        shared.with([](PlayState& s) { s.inputEnabled = false; });
        system->closeInput();
    }

    // deliver joins its thread, so every message has reached the engine when play returns.
    void play(std::vector<ShortMessage> messages) { fake->deliver("Keys", std::move(messages)); }
    std::vector<ShortMessage> sent() const { return fake->sent("Synth"); }
    template <typename F>
    decltype(auto) state(F&& f) {
        return shared.with(std::forward<F>(f));
    }

    FakeMidiBackend* fake = nullptr;
    std::unique_ptr<MidiSystem> system;
    SharedPlayState shared;
    RecordingPort port;
    KeyPressEngine engine{shared, port};
};

}  // namespace brv::testing
