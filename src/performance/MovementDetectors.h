#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace brv {

// Detectors that turn a movement seen by a camera, a sound heard by a microphone or a pointer
// resting on the tap area into presses, for players who cannot press a key. Each is fed by a face
// (frames, sample blocks, pointer positions, each with its time in seconds on one clock) and
// answers with the loudness of a press when there is one; the input settings (guard, latch,
// loudness) then apply as for any input. Nothing seen or heard is kept beyond the last frame.

// A part of the picture, in fractions of its width and height (0 to 1).
struct Zone {
    double left = 0, top = 0, right = 1, bottom = 1;
};
inline constexpr Zone kMiddleThird{1.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3};

// What a calibration learns from what it measured (a movement a frame, or a sound's level a window).
// The floor is a high percentile, not the loudest, so one cough or one movement among the quiet
// does not deafen the detector to everything after; `disturbed` when something rose a threshold
// above the quiet's middle, which a player is told.
struct Calibration {
    double floor = 0;
    bool disturbed = false;
};
Calibration calibrate(std::vector<double> measured, double threshold);

struct MotionSettings {
    // The movement that presses, in the mean change of a pixel's grey (0 to 1) above the noise
    // floor; lower is more sensitive.
    double threshold = 0.05;
    double rearmShare = 0.5;      // the movement must fall below this share of the threshold
    double rearmSeconds = 0.2;    // and this long must pass, before the next press
    double calibrateSeconds = 3;  // of stillness, to set the noise floor
};

// Movement inside a zone of a camera's picture. Frames of any size are scaled down to 80 x 60
// grey; the change against the previous frame is measured after the whole picture's brightness
// is brought to the previous frame's, so a lamp switched on or the camera's own exposure does not
// press.
class MotionDetector {
public:
    static constexpr int kWidth = 80, kHeight = 60;

    explicit MotionDetector(MotionSettings settings = {}, Zone zone = kMiddleThird);
    // One frame of grey values (0-255, row after row, `stride` bytes from a row to the next). The
    // loudness (1-127) of a press when the movement just rose past the threshold.
    std::optional<int> frame(const std::uint8_t* grey, int width, int height, int stride, double seconds);
    // From the next frame on, `calibrateSeconds` of stillness set the noise floor.
    void calibrate() { m_calibrateUntil = -1; }
    bool calibrating() const { return m_calibrateUntil != 0; }
    // The last calibration saw a movement that would have pressed: the floor comes from the
    // stillness around it, but the player had better calibrate again.
    bool calibrationDisturbed() const { return m_calibrationDisturbed; }
    // The movement in the zone above the floor, in the threshold's units: the meter (1 presses).
    double level() const { return m_level; }
    double noiseFloor() const { return m_floor; }
    // False from a press until the movement has settled again: the key it struck is held meanwhile.
    bool armed() const { return m_armed; }
    void setZone(Zone zone) { m_zone = zone; }
    void setSettings(MotionSettings settings) { m_settings = settings; }

private:
    MotionSettings m_settings;
    Zone m_zone;
    std::vector<float> m_previous;  // the last frame, scaled; empty before the first
    double m_floor = 0;
    double m_level = 0;
    bool m_armed = true;
    double m_lastPress = -1e9;
    double m_calibrateUntil = 0;  // -1: starts with the next frame; 0: not calibrating
    std::vector<double> m_calibrationChanges;
    bool m_calibrationDisturbed = false;
};

struct SoundSettings {
    double thresholdDb = 18;  // how far above the floor a sound must rise to press
    double riseDb = 9;        // and by how much within `riseSeconds`: an onset, not a swell
    double riseSeconds = 0.03;
    double rearmDb = 6;  // it must fall this far below the threshold before the next press
    double rearmSeconds = 0.15;
    double calibrateSeconds = 3;  // of quiet, to set the floor
};

// An onset in a microphone's sound: a puff, a clap, a tap, a hum's start. The level is the RMS of
// 5 ms windows in dB; a press when it rises quickly past the floor plus the threshold. A held
// sound presses once. While the program's own notes ring (`quietUntil`), nothing presses.
class OnsetDetector {
public:
    explicit OnsetDetector(double sampleRate, SoundSettings settings = {});
    // A block of samples (-1 to 1) whose first sample was heard at `seconds`. The loudness (1-127)
    // of a press when an onset ended the block's last window; at most one press a block.
    std::optional<int> samples(const float* block, int count, double seconds);
    void quietUntil(double seconds) { m_quietUntil = seconds; }
    void calibrate() { m_calibrateUntil = -1; }
    bool calibrating() const { return m_calibrateUntil != 0; }
    // The last calibration heard a sound that would have pressed (see MotionDetector).
    bool calibrationDisturbed() const { return m_calibrationDisturbed; }
    double levelDb() const { return m_levelDb; }  // the meter
    double floorDb() const { return m_floorDb; }
    // The meter in the threshold's units (1 presses), from the floor up.
    double level() const { return std::max(0.0, (m_levelDb - m_floorDb) / std::max(1e-6, m_settings.thresholdDb)); }
    bool armed() const { return m_armed; }
    void setSettings(SoundSettings settings) { m_settings = settings; }

private:
    std::optional<int> window(double db, double seconds);

    SoundSettings m_settings;
    int m_windowSize;
    double m_sum = 0;  // of squares, in the window being filled
    int m_filled = 0;
    std::vector<std::pair<double, double>> m_recent;  // (seconds, dB) of the windows in the rise time
    double m_floorDb = -60;
    double m_levelDb = -120;
    bool m_armed = true;
    double m_lastPress = -1e9;
    double m_quietUntil = -1e9;
    double m_calibrateUntil = 0;
    std::vector<double> m_calibrationLevels;  // dB of the windows heard while calibrating
    bool m_calibrationDisturbed = false;
};

struct RestSettings {
    double restSeconds = 0.8;  // 0.3 to 2
    double moveAway = 40;      // pixels the pointer must move (or leave the area) to play again
    double stillWithin = 12;   // pixels it may wander while resting
};

// A pointer resting on the tap area (an eye-gaze tracker, a head mouse) plays once.
class RestingPointer {
public:
    explicit RestingPointer(RestSettings settings = {});
    // Where the pointer is now, and whether on the area. True when this rest just played.
    bool moved(double x, double y, bool inside, double seconds);
    // Time passing with the pointer still: true when the rest is complete now.
    bool tick(double seconds);
    // How far the rest has come, 0 to 1, for the ring that fills; 0 when none is under way.
    double progress(double seconds) const;
    // A rest has played and the pointer is still there: the key it struck is held until it moves away.
    bool holding() const { return m_inside && m_played; }
    void setSettings(RestSettings settings);

private:
    RestSettings m_settings;
    bool m_inside = false;
    bool m_played = false;  // played here: it re-arms once the pointer moves away or leaves
    double m_x = 0, m_y = 0;
    double m_since = 0;
};

}  // namespace brv
