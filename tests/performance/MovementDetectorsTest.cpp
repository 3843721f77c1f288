// The detectors that turn a movement, a sound or a resting pointer into presses, fed synthetic
// camera frames, sample blocks and pointer paths.

#include "performance/MovementDetectors.h"
#include "performance/MovementKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace brv {
namespace {

// --- Camera ------------------------------------------------------------------------------------

constexpr int kW = 160, kH = 120;
constexpr double kFrameSeconds = 1.0 / 30;

// A room: a fixed texture, sensor noise, a hand (a bright square) where it is, all under a light.
struct Scene {
    std::uint32_t noise = 12345;
    double light = 1.0;          // times the texture's brightness
    double added = 0;            // added to every pixel
    int handX = -1, handY = 50;  // the hand's left edge, -1 none

    std::vector<std::uint8_t> frame() {
        std::vector<std::uint8_t> pixels(std::size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                noise = noise * 1664525u + 1013904223u;
                const double texture = 60 + double((x * 37 + y * 91) % 130);
                double v = texture * light + added + double(int(noise >> 29) - 4);  // noise of -4..3
                if (handX >= 0 && x >= handX && x < handX + 30 && y >= handY && y < handY + 30) v = 235;
                pixels[std::size_t(y) * kW + std::size_t(x)] = std::uint8_t(std::clamp(v, 0.0, 255.0));
            }
        return pixels;
    }
};

TEST(MotionDetector, PressesForAMovementInTheZoneOnly) {
    // Each script: what the scene does at frame i of 150 (5 s); the presses it must give.
    const struct {
        const char* what;
        std::function<void(Scene&, int)> step;
        int presses;
    } cases[] = {
        {"stillness with sensor noise", [](Scene&, int) {}, 0},
        {"a hand waving into the zone and out, four times",
         [](Scene& s, int i) { s.handX = (i % 40 >= 10 && i % 40 < 14) ? 65 : -1; }, 4},
        {"the camera's exposure rising by a third at once", [](Scene& s, int i) { s.light = i < 60 ? 1.0 : 1.33; }, 0},
        {"a lamp switched on: every pixel brighter", [](Scene& s, int i) { s.added = i < 60 ? 0 : 25; }, 0},
        {"the daylight drifting slowly", [](Scene& s, int i) { s.added = i * 0.4; }, 0},
        {"a hand waving beside the zone", [](Scene& s, int i) { s.handX = (i % 40 >= 10 && i % 40 < 14) ? 5 : -1; }, 0},
    };
    for (const auto& c : cases) {
        MotionDetector detector;
        Scene scene;
        int presses = 0;
        for (int i = 0; i < 150; ++i) {
            c.step(scene, i);
            const std::vector<std::uint8_t> picture = scene.frame();
            if (const auto press = detector.frame(picture.data(), kW, kH, kW, i * kFrameSeconds)) {
                EXPECT_GE(*press, 1);
                EXPECT_LE(*press, 127);
                ++presses;
            }
        }
        EXPECT_EQ(presses, c.presses) << c.what;
    }
}

TEST(MotionDetector, CalibrationRaisesTheFloorAboveARestlessPicture) {
    // A flickering picture (a fan, a television behind the player) would press without the floor.
    MotionDetector detector(MotionSettings{.threshold = 0.02});
    Scene scene;
    auto flicker = [&](int i) {
        scene.handX = (i % 2) ? 130 : 125;  // outside the zone, but its light bleeds in
        scene.added = (i % 2) ? 6 : 0;
    };
    detector.calibrate();
    for (int i = 0; i < 100; ++i) {
        flicker(i);
        const auto picture = scene.frame();
        EXPECT_FALSE(detector.frame(picture.data(), kW, kH, kW, i * kFrameSeconds)) << i;
    }
    EXPECT_FALSE(detector.calibrating());
    EXPECT_GT(detector.noiseFloor(), 0);
    int presses = 0;
    for (int i = 100; i < 200; ++i) {
        flicker(i);
        if (i == 150) scene.handX = 65;  // then a hand comes into the zone
        if (i > 150) scene.handX = 65;
        const auto picture = scene.frame();
        presses += detector.frame(picture.data(), kW, kH, kW, i * kFrameSeconds).has_value();
    }
    EXPECT_EQ(presses, 1);
}

// The player moving in the zone for half a second of the three: the floor stays the stillness's.
TEST(MotionDetector, AMovementWhileCalibratingNeitherDeafensNorPassesUnsaid) {
    for (const bool moved : {false, true}) {
        CameraKeys keys;
        keys.calibrate();
        Scene scene;
        double t = 0;
        for (int i = 0; i < 95; ++i, t += kFrameSeconds) {
            scene.handX = moved && i >= 30 && i < 45 ? 40 + 3 * (i - 30) : -1;  // a hand sweeping through
            const auto picture = scene.frame();
            EXPECT_TRUE(keys.frame(picture.data(), kW, kH, kW, t).empty()) << i;
        }
        EXPECT_FALSE(keys.calibrating());
        EXPECT_EQ(keys.calibratedMessage(), moved ? kCalibrationDisturbedMessage : kCalibratedMessage);
        int presses = 0;
        for (int i = 0; i < 120; ++i, t += kFrameSeconds) {
            scene.handX = (i / 20) % 2 ? 65 : -1;  // into the zone and out: five movements
            const auto picture = scene.frame();
            for (const ShortMessage m : keys.frame(picture.data(), kW, kH, kW, t))
                presses += (statusOf(m) & 0xF0) == 0x90 && data2Of(m) > 0;
        }
        EXPECT_EQ(presses, 5) << moved;
    }
}

TEST(MotionDetector, TakesAnyFrameSizeAndRefusesNone) {
    MotionDetector detector;
    const std::vector<std::uint8_t> tiny(3 * 2, 100);
    EXPECT_FALSE(detector.frame(tiny.data(), 3, 2, 3, 0));
    EXPECT_FALSE(detector.frame(tiny.data(), 3, 2, 3, 0.1));  // still: nothing
    EXPECT_FALSE(detector.frame(nullptr, 3, 2, 3, 0.2));
    EXPECT_FALSE(detector.frame(tiny.data(), 3, 2, 2, 0.3));  // a row shorter than the picture
    EXPECT_FALSE(detector.frame(tiny.data(), 0, 2, 3, 0.4));
}

// --- Microphone --------------------------------------------------------------------------------

constexpr double kRate = 48000;

// Seconds of sound, 10 ms blocks, each sample what `at` gives for its time.
int presses(OnsetDetector& detector, double from, double seconds, const std::function<double(double)>& at) {
    int count = 0;
    std::vector<float> block(480);
    for (double t = from; t < from + seconds - 1e-9; t += 0.01) {
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = float(at(t + double(i) / kRate));
        count += detector.samples(block.data(), int(block.size()), t).has_value();
    }
    return count;
}

double room(double t) { return 0.0003 * std::sin(t * 2 * M_PI * 50) + 0.0002 * std::sin(t * 7919); }  // -70 dB
double burst(double t, double start, double length, double amplitude) {
    return t >= start && t < start + length ? amplitude * std::sin(t * 2 * M_PI * 1230) * std::sin(t * 977) : 0.0;
}

TEST(OnsetDetector, PressesForEachPuffClapOrHumOnce) {
    const struct {
        const char* what;
        std::function<double(double)> sound;  // over two seconds after the calibration
        int presses;
    } cases[] = {
        {"the room's quiet", [](double t) { return room(t); }, 0},
        {"three puffs",
         [](double t) {
             return room(t) + burst(t, 3.2, 0.08, 0.1) + burst(t, 3.8, 0.08, 0.1) + burst(t, 4.4, 0.08, 0.1);
         },
         3},
        {"four claps",
         [](double t) {
             return room(t) + burst(t, 3.1, 0.01, 0.5) + burst(t, 3.5, 0.01, 0.5) + burst(t, 3.9, 0.01, 0.5) +
                    burst(t, 4.3, 0.01, 0.5);
         },
         4},
        {"speech far off, under the threshold",
         [](double t) { return room(t) + 0.0008 * std::sin(t * 2 * M_PI * 180) * (1 + std::sin(t * 2 * M_PI * 4)); },
         0},
        {"a hum held for a second and a half",
         [](double t) { return room(t) + (t >= 3.2 && t < 4.7 ? 0.05 * std::sin(t * 2 * M_PI * 220) : 0.0); }, 1},
    };
    for (const auto& c : cases) {
        OnsetDetector detector(kRate);
        detector.calibrate();
        EXPECT_EQ(presses(detector, 0, 3.1, room), 0) << c.what;  // three seconds of quiet calibrate
        EXPECT_FALSE(detector.calibrating());
        EXPECT_LT(detector.floorDb(), -55) << c.what;
        EXPECT_EQ(presses(detector, 3.1, 2, c.sound), c.presses) << c.what;
    }
}

// One cough among the calibration's quiet must not become the floor: every clap after it still
// plays, and the player is told that calibration heard something.
TEST(OnsetDetector, ACoughWhileCalibratingNeitherDeafensNorPassesUnsaid) {
    for (const bool cough : {false, true}) {
        SoundKeys keys(kRate);
        OnsetDetector& detector = keys.detector();
        detector.calibrate();
        presses(detector, 0, 3.1, [&](double t) { return room(t) + (cough ? burst(t, 1.0, 0.3, 0.4) : 0.0); });
        EXPECT_FALSE(detector.calibrating());
        EXPECT_LT(detector.floorDb(), -55) << cough;
        EXPECT_EQ(keys.calibratedMessage(), cough ? kCalibrationDisturbedMessage : kCalibratedMessage);
        auto claps = [](double t) {
            double sound = room(t);
            for (int i = 0; i < 5; ++i) sound += burst(t, 3.2 + 0.4 * i, 0.01, 0.5);
            return sound;
        };
        EXPECT_EQ(presses(detector, 3.1, 2.2, claps), 5) << cough;
    }
}

TEST(OnsetDetector, TheProgramsOwnNoteDoesNotPlayItself) {
    OnsetDetector detector(kRate);
    detector.calibrate();
    presses(detector, 0, 3.1, room);
    detector.quietUntil(3.5);  // a note just played rings from 3.1 to 3.7
    auto note = [](double t) { return room(t) + (t >= 3.1 && t < 3.7 ? 0.2 * std::sin(t * 2 * M_PI * 440) : 0.0); };
    EXPECT_EQ(presses(detector, 3.1, 0.9, note), 0);
    EXPECT_EQ(presses(detector, 4, 1, [](double t) { return room(t) + burst(t, 4.3, 0.01, 0.5); }), 1);
}

// --- A resting pointer -------------------------------------------------------------------------

TEST(RestingPointer, PlaysOnceARestAndAgainAfterMovingAway) {
    RestingPointer pointer(RestSettings{.restSeconds = 0.8, .moveAway = 40, .stillWithin = 12});
    int plays = 0;
    auto rest = [&](double x, double y, double from, double seconds) {
        for (double t = from; t < from + seconds; t += 0.05)
            plays += pointer.moved(x + std::sin(t * 9) * 5, y, true, t);
    };
    rest(100, 100, 0, 0.5);
    EXPECT_EQ(plays, 0);
    EXPECT_GT(pointer.progress(0.45), 0.5);  // the ring more than half full
    rest(100, 100, 0.5, 3);                  // wandering a few pixels: one rest, one play
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(pointer.progress(3.4), 0);
    rest(160, 100, 3.5, 1);  // moved away: plays again
    EXPECT_EQ(plays, 2);
    EXPECT_FALSE(pointer.moved(0, 0, false, 4.6));  // left the area
    rest(160, 100, 4.7, 1);                         // back where it last played: a new rest
    EXPECT_EQ(plays, 3);
    EXPECT_TRUE(pointer.tick(4.7) == false);  // a rest that has played waits for the pointer to move

    RestingPointer quick(RestSettings{.restSeconds = 0.01});  // brought into 0.3 to 2 seconds
    quick.moved(0, 0, true, 0);
    EXPECT_FALSE(quick.tick(0.2));
    EXPECT_TRUE(quick.tick(0.3));
}

// --- As keys -----------------------------------------------------------------------------------

std::string describe(const std::vector<ShortMessage>& messages) {
    std::string text;
    for (const ShortMessage m : messages) {
        const bool on = (statusOf(m) & 0xF0) == 0x90 && data2Of(m) > 0;
        text += (on ? "on " : "off ") + std::to_string(data1Of(m)) + (on ? "" : " ") + "|";
    }
    return text;
}

TEST(MovementKeys, AMovementHoldsItsHandsKeyUntilItSettles) {
    // The hand at a place in the picture as the camera sees it (the player sees it mirrored).
    const struct {
        const char* what;
        bool twoHands;
        int handX;           // where the hand comes in, in the camera's picture
        const char* played;  // the messages, in order, over the frames
    } cases[] = {
        {"one hand: the middle of the picture plays above the split", false, 65, "on 60|off 60 |"},
        {"one hand: the player's left side plays nothing", false, 125, ""},
        {"two hands: the player's left (the camera's right) plays the left hand", true, 125, "on 59|off 59 |"},
        {"two hands: the player's right plays the right hand", true, 5, "on 60|off 60 |"},
        {"two hands: the middle is in neither zone", true, 65, ""},
    };
    for (const auto& c : cases) {
        CameraKeys keys;
        keys.setHands(c.twoHands, 59);
        Scene scene;
        std::string played;
        for (int i = 0; i < 40; ++i) {
            scene.handX = (i >= 10 && i < 14) ? c.handX : -1;
            const std::vector<std::uint8_t> picture = scene.frame();
            const auto messages = keys.frame(picture.data(), kW, kH, kW, i * kFrameSeconds);
            for (const ShortMessage m : messages) EXPECT_EQ(statusOf(m) & 0x0F, kMovementChannel) << c.what;
            played += describe(messages);
        }
        EXPECT_EQ(played, c.played) << c.what;
        EXPECT_TRUE(keys.releaseAll().empty()) << c.what;
    }
}

TEST(MovementKeys, AHeldHumHoldsItsStepAndTheNoteItPlaysDoesNotPlayAgain) {
    SoundKeys keys(kRate);
    keys.setHands(true, 59);  // the microphone plays the right hand
    keys.calibrate();
    std::string played;
    auto listen = [&](double from, double seconds, const std::function<double(double)>& at) {
        std::vector<float> block(480);
        for (double t = from; t < from + seconds - 1e-9; t += 0.01) {
            for (std::size_t i = 0; i < block.size(); ++i) block[i] = float(at(t + double(i) / kRate));
            played += describe(keys.samples(block.data(), int(block.size()), t));
        }
    };
    listen(0, 3.1, room);
    // A hum from 3.2 to 3.8; the note it played reaches the microphone at 3.3 and rings to 3.45.
    listen(3.1, 1, [](double t) {
        return room(t) + (t >= 3.2 && t < 3.8 ? 0.05 * std::sin(t * 2 * M_PI * 220) : 0.0) +
               (t >= 3.3 && t < 3.45 ? 0.1 * std::sin(t * 2 * M_PI * 440) : 0.0);
    });
    EXPECT_EQ(played, "on 60|off 60 |");
    // A click held down when the input closes is let go.
    listen(4.1, 0.2, [](double t) { return room(t) + (t >= 4.15 ? 0.05 * std::sin(t * 2 * M_PI * 220) : 0.0); });
    EXPECT_EQ(describe(keys.releaseAll()), "off 60 |");
    EXPECT_TRUE(keys.releaseAll().empty());
}

TEST(MovementKeys, SensitivityMovesTheThresholdBothWays) {
    EXPECT_DOUBLE_EQ(motionThresholdFor(0.5), MotionSettings{}.threshold);
    EXPECT_DOUBLE_EQ(motionThresholdFor(1), MotionSettings{}.threshold / 2);
    EXPECT_DOUBLE_EQ(motionThresholdFor(-3), MotionSettings{}.threshold * 2);  // brought into 0 to 1
    EXPECT_DOUBLE_EQ(soundThresholdDbFor(0), SoundSettings{}.thresholdDb + 10);
    EXPECT_DOUBLE_EQ(soundThresholdDbFor(1), SoundSettings{}.thresholdDb - 10);
}

}  // namespace
}  // namespace brv
