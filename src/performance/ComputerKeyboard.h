#pragma once

#include "MidiDevices.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace brv {

inline constexpr const char* kComputerKeyboardName = "Computer keyboard";

// The computer's own keyboard (or the on-screen tap area) as a MIDI input device, so a piece can be
// played on any computer: the window turns key presses into messages and hands them in here, and
// they reach the engine through the MIDI layer like those of any keyboard.
// The same stands for any input the window makes presses for itself (a camera, a microphone),
// each under a name of its own.
class ComputerKeyboardBackend : public MidiBackend {
public:
    explicit ComputerKeyboardBackend(std::string name = kComputerKeyboardName) : m_name(std::move(name)) {}
    std::vector<std::string> inputNames() override { return {m_name}; }
    std::vector<std::string> outputNames() override { return {}; }
    std::unique_ptr<MidiInputDevice> openInput(const std::string& name, MidiInputCallback callback) override;
    std::unique_ptr<MidiOutputDevice> openOutput(const std::string&) override { return nullptr; }

    // Hands `message` to the open, started input; false (nothing done) while there is none.
    bool play(ShortMessage message);
    // Whether the input is open and started: keys are played only then.
    bool listening() const;

private:
    friend class ComputerKeyboardInput;
    std::string m_name;
    mutable std::mutex m_mutex;        // held while a message is handed in, so the input cannot close meanwhile
    GatedMidiInput* m_open = nullptr;  // the input open now, if any
};

// Where a key of the computer keyboard plays, by its physical place: `row` 0 is the number row,
// 1 the top letter row, 2 the home row, 3 the bottom row, 4 the keys a switch interface types
// (column 0 the space bar, 1 Enter, 2 the keypad's Enter); `column` counts from the left (0 for
// "1", "Q", "A", "Z"). Rows sound from loud to soft (112, 96, 80, 60; row 4 80). In two-hand mode
// the left half of each row plays key numbers at or below the split note and the right half, and
// row 4, above it; in one-hand mode every key plays above it. Each key
// has a channel of its own row, so no two keys share a (channel, key) pair.
struct ComputerKey {
    int row = -1;
    int column = -1;
};
// The place of the key with a Linux input event code (the PC scan code: Windows reports the same
// numbers); no place for a key that plays nothing.
ComputerKey computerKeyAtCode(int code);
// The message a key sends going down (velocity > 0) or coming up (note-off); 0 for a key that
// plays nothing.
ShortMessage computerKeyMessage(ComputerKey key, bool down, bool twoHands, int splitNote);

// The columns of each row that belong to the left hand in two-hand mode.
inline constexpr int kLeftHandColumns = 5;

// The tap area, the same on every face: a press `y` down an area `height` high strikes from 120
// (its top) to 24 (its bottom); each pointer strikes its own key on its hand's side of the split
// (`left`: at or below the split note, else above it), the nearest one no pointer holds (`held`),
// within 0..127; on a channel of its own, so its keys never meet the computer keys'.
int tapVelocity(double y, double height);
int tapKey(bool left, int split, const std::function<bool(int key)>& held);
inline constexpr std::uint8_t kTapChannel = 5;

}  // namespace brv
