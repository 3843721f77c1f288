#include "ComputerKeyboard.h"

#include <algorithm>

namespace brv {

class ComputerKeyboardInput : public MidiInputDevice {
public:
    ComputerKeyboardInput(ComputerKeyboardBackend& backend, MidiInputCallback callback)
        : m_backend(backend), m_callback(std::move(callback)) {}
    ~ComputerKeyboardInput() override { stop(); }
    int start() noexcept override {
        std::lock_guard lock(m_backend.m_mutex);
        m_backend.m_started = &m_callback;
        return kMidiOk;
    }
    int stop() noexcept override {
        std::lock_guard lock(m_backend.m_mutex);
        if (m_backend.m_started == &m_callback) m_backend.m_started = nullptr;
        return kMidiOk;
    }

private:
    ComputerKeyboardBackend& m_backend;
    MidiInputCallback m_callback;
};

std::unique_ptr<MidiInputDevice> ComputerKeyboardBackend::openInput(const std::string& name,
                                                                    MidiInputCallback callback) {
    if (name != kComputerKeyboardName) return nullptr;
    return std::make_unique<ComputerKeyboardInput>(*this, std::move(callback));
}

bool ComputerKeyboardBackend::play(ShortMessage message) {
    std::lock_guard lock(m_mutex);
    if (!m_started) return false;
    (*m_started)(message);
    return true;
}

bool ComputerKeyboardBackend::listening() const {
    std::lock_guard lock(m_mutex);
    return m_started != nullptr;
}

ShortMessage ComputerKeyMessage(ComputerKey key, bool down, bool twoHands, int splitNote) {
    static constexpr int kVelocity[] = {112, 96, 80, 60, 80};
    if (key.row < 0 || key.row > 4 || key.column < 0 || key.column > 13) return 0;
    const int split = std::clamp(splitNote, 0, 126);
    int number = 0;
    if (key.row == 4) {
        number = split + 1;  // the space bar: the right hand
    } else if (twoHands && key.column < kLeftHandColumns) {
        number = std::max(0, split - kLeftHandColumns + 1 + key.column);  // up to the split note itself
    } else {
        number = std::min(127, split + 1 + key.column);
    }
    const auto channel = std::uint8_t(key.row);
    return down ? PackShortMessage(std::uint8_t(0x90 | channel), std::uint8_t(number), std::uint8_t(kVelocity[key.row]))
                : PackShortMessage(std::uint8_t(0x80 | channel), std::uint8_t(number), 0);
}

}  // namespace brv
