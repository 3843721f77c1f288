/*
 * Turns one input's messages into what the engine gets. Non-note messages pass unchanged. Presses
 * inside the guard window are dropped and counted, so their releases are dropped too. With the
 * latch on, releases are held back and each press is preceded by a note-off for the previously
 * latched key.
 */
#include "InputShaping.h"

#include <algorithm>
#include <cmath>

namespace brv {

int shapedVelocity(const InputSettings& settings, int velocity) {
    velocity = std::clamp(velocity, 1, 127);
    double shaped = velocity;
    switch (settings.loudness) {
    case InputSettings::Loudness::AsPlayed: break;
    // For a strike of 64, Softer gives about 42 and Harder about 84, while 1 and 127 stay where
    // they are.
    case InputSettings::Loudness::Softer: shaped = 127 * std::pow(velocity / 127.0, 1.6); break;
    case InputSettings::Loudness::Harder: shaped = 127 * std::pow(velocity / 127.0, 0.6); break;
    case InputSettings::Loudness::Fixed: shaped = settings.fixedVelocity; break;
    }
    // The floor is clamped into 1..127 first, so even a Fixed value of 0 comes out as a nonzero
    // note-on velocity.
    return std::clamp(int(std::lround(shaped)), std::clamp(settings.floor, 1, 127), 127);
}

InputShaper::Out InputShaper::shape(ShortMessage message, std::chrono::steady_clock::time_point now) {
    Out out;
    const std::uint8_t status = statusOf(message);
    if (status < 0x80 || status > 0x9F) {
        out.messages[0] = message;
        out.count = 1;
        return out;
    }
    // Each channel and key gets its own slot: channel 2, key 60 gives 2*128+60 = 316.
    const std::size_t key = std::size_t(status & 0x0F) * 128 + data1Of(message);
    // A note-on with velocity 0 counts as a release.
    const bool press = status >= 0x90 && data2Of(message) > 0;
    if (!press) {
        if (m_swallowed[key] > 0) {
            --m_swallowed[key];  // the release of a press that was ignored
            return out;
        }
        if (m_settings.latch) return out;  // the next press lets go instead
        out.messages[0] = message;
        out.count = 1;
        return out;
    }
    const int guard = std::clamp(m_settings.guardMillis, 0, 300);
    if (guard > 0) {
        const auto window = std::chrono::milliseconds(guard);
        const bool bounce = m_settings.guardAnyKey ? m_lastAnyPress && now - *m_lastAnyPress < window
                                                   : m_pressed[key] && now - m_lastPress[key] < window;
        if (bounce) {
            // The count is capped at 255 so the byte cannot wrap.
            if (m_swallowed[key] < 255) ++m_swallowed[key];
            return out;
        }
    }
    m_lastPress[key] = now;
    m_pressed[key] = true;
    m_lastAnyPress = now;
    if (m_settings.latch && m_latched) {
        // This release goes first, on the latched note's own channel, so the previous step ends
        // before the new press sounds.
        out.messages[out.count++] =
            packShortMessage(std::uint8_t(0x80 | (statusOf(*m_latched) & 0x0F)), data1Of(*m_latched), 0);
    }
    const ShortMessage shaped =
        packShortMessage(status, data1Of(message), std::uint8_t(shapedVelocity(m_settings, data2Of(message))));
    out.messages[out.count++] = shaped;
    if (m_settings.latch) m_latched = shaped;
    return out;
}

}  // namespace brv
