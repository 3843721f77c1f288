#pragma once

#include "MidiMessage.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace brv {

// How the keys of an input device reach the engine, for players whose hands do not do what a
// keyboard expects: a key that bounces, a key that cannot be held, a strike that cannot be
// graded. The defaults hand every message on as it came.
struct InputSettings {
    // A press within this many milliseconds of the last press of the same key (or of any key) is
    // ignored, and so is its release: a tremor's bounce is one press. 0 turns it off; at most 300.
    int guardMillis = 0;
    bool guardAnyKey = false;
    // Each press first lets go of the key pressed before it (that step's notes end), and the
    // player's own releases are ignored: for a player who cannot hold a key.
    bool latch = false;
    // From the strike's velocity to the velocity the engine gets.
    enum class Loudness { AsPlayed, Softer, Harder, Fixed };
    Loudness loudness = Loudness::AsPlayed;
    int fixedVelocity = 80;  // for Fixed, 1..127
    int floor = 1;           // no press reaches the engine softer than this, 1..127

    bool operator==(const InputSettings&) const = default;
};

// The velocity the engine gets for a strike of `velocity` (1..127): as played; softer (a curve
// that keeps the quietest and the loudest strikes and brings the middle down, v^1.6); harder (the
// middle up, v^0.6); or always the fixed value. Never below the floor, never above 127.
int shapedVelocity(const InputSettings& settings, int velocity);

// Applies the settings to the messages of one input, in the order they come. Keys are notes (0x80,
// 0x90) on any channel; everything else passes untouched.
class InputShaper {
public:
    explicit InputShaper(InputSettings settings = {}) : m_settings(settings) {}
    const InputSettings& settings() const { return m_settings; }

    // What reaches the engine for `message`, received at `now`: nothing, the message (perhaps with
    // another velocity), or, with the latch, the release of the key before it and then the press.
    struct Out {
        std::array<ShortMessage, 2> messages{};
        int count = 0;
    };
    Out shape(ShortMessage message, std::chrono::steady_clock::time_point now);

private:
    InputSettings m_settings;
    std::array<std::chrono::steady_clock::time_point, 16 * 128> m_lastPress{};
    std::array<bool, 16 * 128> m_pressed{};            // a press of the key has been seen
    std::array<std::uint8_t, 16 * 128> m_swallowed{};  // presses ignored whose releases are still to come
    std::optional<std::chrono::steady_clock::time_point> m_lastAnyPress;
    std::optional<ShortMessage> m_latched;  // the key the latch holds down
};

}  // namespace brv
