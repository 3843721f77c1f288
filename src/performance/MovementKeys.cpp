/*
 * Turns detector presses into key messages on the movement channel. The base MovementKeys keeps
 * one pending note-off per hand: update sends that note-off when the hand's detector has settled
 * or pressed again, then strikes a new key chosen by tapKey from the split. CameraKeys feeds every
 * frame to both motion detectors and re-mirrors the stored zones into the camera's orientation
 * whenever a zone or the hand mode changes. SoundKeys feeds sample blocks to its one onset
 * detector and keeps it quiet for a moment after each press.
 */
#include "MovementKeys.h"

#include "ComputerKeyboard.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace brv {

double motionThresholdFor(double sensitivity) {
    // The exponent runs from 1 to -1 as sensitivity goes from 0 to 1, so the default 0.05 becomes
    // 0.1 at 0, stays 0.05 at 0.5, and becomes 0.025 at 1; out-of-range values act as the nearer
    // end.
    return MotionSettings{}.threshold * std::pow(2.0, 1 - 2 * std::clamp(sensitivity, 0.0, 1.0));
}

double soundThresholdDbFor(double sensitivity) {
    // Linear in dB: 28 dB at sensitivity 0, the default 18 at 0.5, and 8 at 1.
    return SoundSettings{}.thresholdDb + 10 * (1 - 2 * std::clamp(sensitivity, 0.0, 1.0));
}

void MovementKeys::setHands(bool twoHands, int split) {
    m_twoHands = twoHands;
    // At most 126, so the note above the split is still within 0-127.
    m_split = std::clamp(split, 0, 126);
}

std::vector<ShortMessage> MovementKeys::releaseAll() {
    std::vector<ShortMessage> offs;
    // std::exchange hands back the stored note-off and zeroes the slot, so a second call returns
    // nothing.
    for (ShortMessage& held : m_held)
        if (held) offs.push_back(std::exchange(held, 0));
    return offs;
}

std::vector<ShortMessage> MovementKeys::update(int hand, std::optional<int> press, bool settled) {
    ShortMessage& held = m_held.at(std::size_t(hand & 1));
    std::vector<ShortMessage> out;
    // The old key goes first, so a new press while one is still held sends its note-off before the
    // new note-on; clearing `held` here also keeps the old key from counting as taken below.
    if (held && (settled || press)) out.push_back(std::exchange(held, 0));
    if (!press) return out;
    // In one-hand mode every press is taken as the right hand's.
    const bool left = m_twoHands && hand == 0;
    // The predicate tells tapKey whether either hand still holds `candidate`, read as data1 of the
    // stored note-off.
    const int key = tapKey(left, m_split, [&](int candidate) {
        return std::any_of(m_held.begin(), m_held.end(), [&](ShortMessage m) { return m && data1Of(m) == candidate; });
    });
    // The matching note-off (0x86) is kept with loudness 0, to be sent when this hand settles or
    // presses again.
    held = packShortMessage(0x80 | kMovementChannel, std::uint8_t(key), 0);
    out.push_back(packShortMessage(0x90 | kMovementChannel, std::uint8_t(key), std::uint8_t(*press)));
    return out;
}

// --- Camera ------------------------------------------------------------------------------------

CameraKeys::CameraKeys() { watchZones(); }

// Only a change of mode releases keys, since it changes which stored zones the detectors watch; a
// new split alone leaves held keys down.
std::vector<ShortMessage> CameraKeys::setHands(bool twoHands, int split) {
    std::vector<ShortMessage> offs;
    if (twoHands != m_twoHands) offs = releaseAll();
    MovementKeys::setHands(twoHands, split);
    watchZones();
    return offs;
}

void CameraKeys::watchZones() {
    for (int hand = 0; hand < 2; ++hand) {
        // In one-hand mode both detectors read slot 0; mirroring turns the left-hand zone
        // 0.04-0.36 into 0.64-0.96 across.
        const Zone zone = m_zones.at(slot(hand));
        // The camera's picture is the other way round from what the player sees.
        m_detectors.at(std::size_t(hand)).setZone(Zone{1 - zone.right, zone.top, 1 - zone.left, zone.bottom});
    }
}

void CameraKeys::setZone(int hand, Zone zone) {
    zone.left = std::clamp(zone.left, 0.0, 1.0);
    zone.right = std::clamp(zone.right, 0.0, 1.0);
    zone.top = std::clamp(zone.top, 0.0, 1.0);
    zone.bottom = std::clamp(zone.bottom, 0.0, 1.0);
    // Ordered after clamping, so a zone dragged from right to left still has left at most right.
    if (zone.left > zone.right) std::swap(zone.left, zone.right);
    if (zone.top > zone.bottom) std::swap(zone.top, zone.bottom);
    m_zones.at(slot(hand)) = zone;
    watchZones();
}

void CameraKeys::setSensitivity(double sensitivity) {
    // Built from defaults, so every other setting returns to its default value.
    MotionSettings settings;
    settings.threshold = motionThresholdFor(sensitivity);
    for (MotionDetector& detector : m_detectors) detector.setSettings(settings);
}

void CameraKeys::calibrate() {
    for (MotionDetector& detector : m_detectors) detector.calibrate();
}

std::string CameraKeys::calibratedMessage() const {
    const bool disturbed =
        m_detectors[0].calibrationDisturbed() || (m_twoHands && m_detectors[1].calibrationDisturbed());
    return disturbed ? kCalibrationDisturbedMessage : kCalibratedMessage;
}

bool CameraKeys::calibrating() const { return m_detectors[0].calibrating() || m_detectors[1].calibrating(); }

std::vector<ShortMessage> CameraKeys::frame(const std::uint8_t* grey, int width, int height, int stride,
                                            double seconds) {
    std::vector<ShortMessage> out;
    // Both zones watch all the time, so the second starts from a fresh picture when two hands begin.
    for (int hand = 0; hand < 2; ++hand) {
        MotionDetector& detector = m_detectors.at(std::size_t(hand));
        const std::optional<int> press = detector.frame(grey, width, height, stride, seconds);
        if (hand == 1 && !m_twoHands) continue;
        // Armed is passed as settled on every frame, but update only sends a note-off once, while
        // the hand holds a key.
        const std::vector<ShortMessage> messages = update(hand, press, detector.armed());
        out.insert(out.end(), messages.begin(), messages.end());
    }
    return out;
}

// --- Microphone --------------------------------------------------------------------------------

SoundKeys::SoundKeys(double sampleRate) : m_detector(sampleRate) {}

void SoundKeys::setSensitivity(double sensitivity) {
    SoundSettings settings;
    settings.thresholdDb = soundThresholdDbFor(sensitivity);
    m_detector.setSettings(settings);
}

std::vector<ShortMessage> SoundKeys::samples(const float* block, int count, double seconds) {
    const std::optional<int> press = m_detector.samples(block, count, seconds);
    // The quiet is measured from the block's start, so the 0.25 s covers the press's own note
    // arriving through the speakers.
    if (press) m_detector.quietUntil(seconds + kOwnSoundSeconds);
    // In two-hand mode the sound plays as hand 1, the right.
    return update(m_twoHands ? 1 : 0, press, m_detector.armed());
}

}  // namespace brv
