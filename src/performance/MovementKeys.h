#pragma once

#include "MidiMessage.h"
#include "MovementDetectors.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brv {

// The inputs for players who cannot press a key, as the input lists name them. Each is the
// computer's own: a face opens the camera or the microphone only while its input is chosen.
inline constexpr const char* kCameraInputName = "Camera (movement)";
inline constexpr const char* kMicrophoneInputName = "Microphone (breath or sound)";
// Their keys sound on a channel of their own, apart from the computer keys' and the tap area's.
inline constexpr std::uint8_t kMovementChannel = 6;

// What a face says when a calibration ends.
inline constexpr const char* kCalibratedMessage = "Calibrated: the room's stillness is the new zero";
inline constexpr const char* kCalibrationDisturbedMessage =
    "Something moved (or sounded) while calibrating: calibrate again when all is still";

// Sensitivity from 0 (least) to 1 (most); the middle is the detectors' usual threshold, and each
// end halves or doubles it (for the microphone, 10 dB either way).
double motionThresholdFor(double sensitivity);
double soundThresholdDbFor(double sensitivity);

// Presses made by the detectors, as the key messages every input sends: a detector's press strikes
// a key on its hand's side of the split note, held until the movement or the sound has settled
// again, so a held hum holds its step as a held key would.
class MovementKeys {
public:
    // The hand mode and split note the keys are made for. Two hands: the camera watches two zones,
    // the first for the left hand; one hand: the first zone alone.
    void setHands(bool twoHands, int split);
    bool twoHands() const { return m_twoHands; }
    // The note-offs of the keys still down: the input closing, or the hands changing.
    std::vector<ShortMessage> releaseAll();

protected:
    // A detector for `hand` (0 left) pressed, or settled: the message to send, or none.
    std::vector<ShortMessage> update(int hand, std::optional<int> press, bool settled);
    bool m_twoHands = false;
    int m_split = 59;
    std::array<ShortMessage, 2> m_held{};  // the note-off of each hand's key down, 0 for none
};

// A camera's picture as presses. Zones are given in the picture as the player sees it: mirrored,
// as in a looking glass, so a hand moving to the player's left moves to the left on screen.
class CameraKeys : public MovementKeys {
public:
    CameraKeys();
    // Each hand mode keeps its own zones. The note-offs of the keys down when the mode changes:
    // a key struck for one hand's zone is not left to the other's.
    std::vector<ShortMessage> setHands(bool twoHands, int split);
    std::vector<ShortMessage> frame(const std::uint8_t* grey, int width, int height, int stride, double seconds);
    // The zone a hand's movement plays in, in the hand mode now (0: the only zone, or the left
    // hand's; 1: the right hand's).
    void setZone(int hand, Zone zone);
    Zone zone(int hand) const { return m_zones.at(slot(hand)); }
    void setSensitivity(double sensitivity);
    void calibrate();
    bool calibrating() const;
    // What to say now that calibrating has ended.
    std::string calibratedMessage() const;
    double level(int hand) const { return m_detectors.at(std::size_t(hand & 1)).level(); }

    // The zones a camera starts with: the middle third for one hand; a zone each side for two.
    static constexpr Zone kLeftZone{0.04, 0.25, 0.36, 0.75};
    static constexpr Zone kRightZone{0.64, 0.25, 0.96, 0.75};

private:
    std::size_t slot(int hand) const { return m_twoHands ? 1 + std::size_t(hand & 1) : 0; }
    void watchZones();
    std::array<MotionDetector, 2> m_detectors;
    std::array<Zone, 3> m_zones{kMiddleThird, kLeftZone, kRightZone};  // one hand's, then two hands'
};

// A microphone's sound as presses, for one hand (the right in two-hand mode, as the tap area's
// right half plays). Its own notes' sound is kept from playing: for a while after each press
// (the program's note reaching the microphone through the speakers) nothing presses, and a
// sound still ringing must fall before the next press.
class SoundKeys : public MovementKeys {
public:
    explicit SoundKeys(double sampleRate);
    std::vector<ShortMessage> samples(const float* block, int count, double seconds);
    void setSensitivity(double sensitivity);
    void calibrate() { m_detector.calibrate(); }
    bool calibrating() const { return m_detector.calibrating(); }
    std::string calibratedMessage() const {
        return m_detector.calibrationDisturbed() ? kCalibrationDisturbedMessage : kCalibratedMessage;
    }
    double level() const { return m_detector.level(); }
    OnsetDetector& detector() { return m_detector; }
    static constexpr double kOwnSoundSeconds = 0.25;

private:
    OnsetDetector m_detector;
};

}  // namespace brv
