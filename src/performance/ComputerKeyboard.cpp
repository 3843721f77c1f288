/*
 * Carries the key presses the window makes into the MIDI layer: the backend keeps a pointer to the
 * input it opened last, guarded by its mutex, and play hands each message to that input while it
 * exists. The free functions turn a scan code into a row and column, a row and column into a note
 * message, and a tap into its velocity and key.
 */
#include "ComputerKeyboard.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace brv {

class ComputerKeyboardInput : public GatedMidiInput {
public:
    ComputerKeyboardInput(ComputerKeyboardBackend& backend, MidiInputCallback callback)
        : GatedMidiInput(std::move(callback)), m_backend(backend) {
        std::lock_guard lock(m_backend.m_mutex);
        // Opening a second input replaces the first as the one play reaches.
        m_backend.m_open = this;
    }
    ~ComputerKeyboardInput() override {
        std::lock_guard lock(m_backend.m_mutex);
        // The pointer is cleared only while it still names this input, so closing an older input
        // leaves a newer one reachable.
        if (m_backend.m_open == this) m_backend.m_open = nullptr;
    }

private:
    ComputerKeyboardBackend& m_backend;
};

std::unique_ptr<MidiInputDevice> ComputerKeyboardBackend::openInput(const std::string& name,
                                                                    MidiInputCallback callback) {
    if (name != m_name) return nullptr;
    return std::make_unique<ComputerKeyboardInput>(*this, std::move(callback));
}

bool ComputerKeyboardBackend::play(ShortMessage message) {
    std::lock_guard lock(m_mutex);
    // The lock is held through deliver, so the input's destructor waits and cannot free it
    // mid-call.
    return m_open && m_open->deliver(message);
}

bool ComputerKeyboardBackend::listening() const {
    std::lock_guard lock(m_mutex);
    return m_open && m_open->started();
}

ComputerKey computerKeyAtCode(int code) {
    if (code >= 2 && code <= 13) return {0, code - 2};
    // Example: code 16 gives row 1, column 0.
    if (code >= 16 && code <= 27) return {1, code - 16};
    if (code >= 30 && code <= 40) return {2, code - 30};
    if (code >= 44 && code <= 53) return {3, code - 44};
    if (code == 57) return {4, 0};  // space
    if (code == 28) return {4, 1};  // Enter
    if (code == 96) return {4, 2};  // the keypad's Enter
    // The keypad's digits play as the number row's, for switch interfaces that type them.
    static constexpr std::pair<int, int> kKeypad[] = {{79, 1}, {80, 2}, {81, 3}, {75, 4}, {76, 5},
                                                      {77, 6}, {71, 7}, {72, 8}, {73, 9}, {82, 0}};
    for (const auto& [keypad, digit] : kKeypad)
        if (code == keypad) return {0, digit == 0 ? 9 : digit - 1};
    return {};
}

ShortMessage computerKeyMessage(ComputerKey key, bool down, bool twoHands, int splitNote) {
    static constexpr int kVelocity[] = {112, 96, 80, 60, 80};
    if (key.row < 0 || key.row > 4 || key.column < 0 || key.column > 13) return 0;
    const int split = std::clamp(splitNote, 0, 126);
    int number = 0;
    if (key.row == 4) {
        number = std::min(127, split + 1 + key.column);  // the space bar and Enter: the right hand
    } else if (twoHands && key.column < kLeftHandColumns) {
        // Example: split 60, column 0 gives 56 and column 4 gives 60.
        number = std::max(0, split - kLeftHandColumns + 1 + key.column);  // up to the split note itself
    } else {
        // Example: split 60, column 0 gives 61.
        number = std::min(127, split + 1 + key.column);
    }
    const auto channel = std::uint8_t(key.row);
    return down ? packShortMessage(std::uint8_t(0x90 | channel), std::uint8_t(number), std::uint8_t(kVelocity[key.row]))
                : packShortMessage(std::uint8_t(0x80 | channel), std::uint8_t(number), 0);
}

int tapVelocity(double y, double height) {
    constexpr int kLoudest = 120, kSoftest = 24;
    // Example: height 101 and y 50 give share 0.5, so velocity 72.
    const double share = std::clamp(y / std::max(1.0, height - 1), 0.0, 1.0);
    return int(std::lround(kLoudest - share * (kLoudest - kSoftest)));
}

int tapKey(bool left, int split, const std::function<bool(int key)>& held) {
    auto key = [&](int index) { return std::clamp(left ? split - index : split + 1 + index, 0, 127); };
    int index = 0;
    while (index < 127 && held(key(index))) ++index;
    return key(index);
}

}  // namespace brv
