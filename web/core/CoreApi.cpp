// The core's JavaScript API (embind). Everything the page asks of the core goes through here, so
// the page never needs to know the core's types.

#include "app/PieceReading.h"
#include "Player.h"
#include "performance/MovementDetectors.h"
#include "performance/MovementKeys.h"
#include "performance/ComputerKeyboard.h"
#include "score/VoiceNames.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

// brenvolada-steps with the file's bytes handed over: {status, out, err} as the tool prints them.
emscripten::val steps(const emscripten::val& args, const emscripten::val& fileBytes) {
    // The page's array of command-line words is copied out one element at a time, its length read
    // first.
    std::vector<std::string> words;
    const auto count = args["length"].as<std::size_t>();
    for (std::size_t i = 0; i < count; ++i) words.push_back(args[i].as<std::string>());
    const std::string bytes = brv::bytesOf(fileBytes);
    std::string out, error;
    // The bytes are passed by pointer where the desktop tool passes nullptr; status, output and
    // error text come back unchanged for the page to show as the tool would print them.
    const int status = brv::runSteps(std::move(words), &bytes, out, error);
    emscripten::val result = emscripten::val::object();
    result.set("status", status);
    result.set("out", out);
    result.set("err", error);
    return result;
}

// The message a key of the computer keyboard sends, by its place (the desktop's rows and loudness):
// [status, key, velocity], or null for a place that plays nothing.
emscripten::val computerKey(int row, int column, bool down, bool twoHands, int splitNote) {
    const brv::ShortMessage m = brv::computerKeyMessage({row, column}, down, twoHands, splitNote);
    // A zero message means the place plays nothing, so the page gets null rather than an array.
    if (m == 0) return emscripten::val::null();
    emscripten::val out = emscripten::val::array();
    // The packed message is split into three plain ints, status then key then velocity, the same
    // layout messagesOf uses for each message.
    out.call<void>("push", int(brv::statusOf(m)), int(brv::data1Of(m)), int(brv::data2Of(m)));
    return out;
}

// The tap area's key for a new pointer, beside the keys the other pointers hold (an array).
int tapKey(bool left, int split, const emscripten::val& heldKeys) {
    std::vector<int> held;
    const auto count = heldKeys["length"].as<std::size_t>();
    for (std::size_t i = 0; i < count; ++i) held.push_back(heldKeys[i].as<int>());
    // The lambda answers whether a key is already held by another pointer, by a linear search of
    // the copied array; an empty array means no key counts as held.
    return brv::tapKey(left, split, [&](int key) { return std::find(held.begin(), held.end(), key) != held.end(); });
}

// The core's clock in milliseconds, the one the times of waiting notes are given on.
double clockNow() {
    // Milliseconds as a double so fractions of a millisecond survive; the value means something
    // only beside other times taken on PlayClock.
    return std::chrono::duration<double, std::milli>(brv::PlayClock::now().time_since_epoch()).count();
}

// The detectors' key messages, each [status, key, velocity].
emscripten::val messagesOf(const std::vector<brv::ShortMessage>& messages) {
    emscripten::val out = emscripten::val::array();
    for (const brv::ShortMessage m : messages) {
        emscripten::val one = emscripten::val::array();
        one.call<void>("push", int(brv::statusOf(m)), int(brv::data1Of(m)), int(brv::data2Of(m)));
        out.call<void>("push", one);
    }
    return out;
}

// A grey picture (a Uint8Array, row after row), or a block of sound (a Float32Array), from the page.
emscripten::val cameraFrame(brv::CameraKeys& keys, const emscripten::val& grey, int width, int height, double seconds) {
    const auto pixels = emscripten::convertJSArrayToNumberVector<std::uint8_t>(grey);
    // A frame with a non-positive size, or with fewer pixels than width times height (640 by 480
    // needs 307200), gives an empty array without reaching the detector; the product is taken in
    // size_t so large sizes cannot overflow int.
    if (width <= 0 || height <= 0 || pixels.size() < std::size_t(width) * std::size_t(height))
        return emscripten::val::array();
    // The row stride passed is the width, since the page hands rows packed one after another.
    return messagesOf(keys.frame(pixels.data(), width, height, width, seconds));
}
emscripten::val soundBlock(brv::SoundKeys& keys, const emscripten::val& block, double seconds) {
    const auto samples = emscripten::convertJSArrayToNumberVector<float>(block);
    // The whole block goes in at once, its sample count narrowed to int.
    return messagesOf(keys.samples(samples.data(), int(samples.size()), seconds));
}
emscripten::val zoneOf(const brv::CameraKeys& keys, int hand) {
    // The zone of the given hand is copied into a plain object with its four edges, the same order
    // setZone takes them in.
    const brv::Zone z = keys.zone(hand);
    emscripten::val out = emscripten::val::object();
    out.set("left", z.left);
    out.set("top", z.top);
    out.set("right", z.right);
    out.set("bottom", z.bottom);
    return out;
}

}  // namespace

// The names the page calls differ from the C++ ones in places: noteName is playerNoteName, and the
// frame, samples and zone methods go through the wrappers above so the page sees plain arrays and
// objects instead of the core's types.
EMSCRIPTEN_BINDINGS(brenvolada_core) {
    emscripten::function("steps", &steps);
    emscripten::function("refusalOfPiece", &brv::refusalOfPiece);
    emscripten::function("computerKey", &computerKey);
    emscripten::function("tapKey", &tapKey);
    emscripten::function("clockNow", &clockNow);
    emscripten::function("tapVelocity", &brv::tapVelocity);
    emscripten::function("noteName", &brv::playerNoteName);
    // A pointer resting on the tap area plays, as on the desktop (seconds on the page's clock).
    emscripten::class_<brv::RestingPointer>("RestingPointer")
        .constructor(
            +[](double restSeconds) { return new brv::RestingPointer({.restSeconds = restSeconds}); },
            emscripten::allow_raw_pointers())
        .function("moved", &brv::RestingPointer::moved)
        .function("tick", &brv::RestingPointer::tick)
        .function("progress", &brv::RestingPointer::progress)
        .function("holding", &brv::RestingPointer::holding);
    // Copied into std::string so the page reads them as ordinary strings, for matching against the
    // names of its inputs.
    emscripten::constant("cameraInputName", std::string(brv::kCameraInputName));
    emscripten::constant("microphoneInputName", std::string(brv::kMicrophoneInputName));
    // setHands and releaseAll return the key messages they cause as arrays, which the page has to
    // pass on; setZone builds the Zone from four separate numbers in left, top, right, bottom
    // order.
    emscripten::class_<brv::CameraKeys>("CameraKeys")
        .constructor<>()
        .function("frame", &cameraFrame)
        .function(
            "setHands", +[](brv::CameraKeys& k, bool two, int split) { return messagesOf(k.setHands(two, split)); })
        .function(
            "twoHands", +[](const brv::CameraKeys& k) { return k.twoHands(); })
        .function(
            "setZone",
            +[](brv::CameraKeys& k, int hand, double left, double top, double right, double bottom) {
                k.setZone(hand, brv::Zone{left, top, right, bottom});
            })
        .function("zone", &zoneOf)
        .function("setSensitivity", &brv::CameraKeys::setSensitivity)
        .function("calibrate", &brv::CameraKeys::calibrate)
        .function("calibrating", &brv::CameraKeys::calibrating)
        .function("calibratedMessage", &brv::CameraKeys::calibratedMessage)
        .function("level", &brv::CameraKeys::level)
        .function(
            "releaseAll", +[](brv::CameraKeys& k) { return messagesOf(k.releaseAll()); });
    // Unlike the camera, the sound detector's setHands gives nothing back, and it is built from a
    // single number the page supplies.
    emscripten::class_<brv::SoundKeys>("SoundKeys")
        .constructor<double>()
        .function("samples", &soundBlock)
        .function(
            "setHands", +[](brv::SoundKeys& k, bool two, int split) { k.setHands(two, split); })
        .function("setSensitivity", &brv::SoundKeys::setSensitivity)
        .function("calibrate", &brv::SoundKeys::calibrate)
        .function("calibrating", &brv::SoundKeys::calibrating)
        .function("calibratedMessage", &brv::SoundKeys::calibratedMessage)
        .function("level", &brv::SoundKeys::level)
        .function(
            "releaseAll", +[](brv::SoundKeys& k) { return messagesOf(k.releaseAll()); });
    // The Player is built from a page value and exposes its methods by their C++ names unchanged.
    emscripten::class_<brv::Player>("Player")
        .constructor<emscripten::val>()
        .function("setDevices", &brv::Player::setDevices)
        .function("choose", &brv::Player::choose)
        .function("devices", &brv::Player::devices)
        .function("inputSettings", &brv::Player::inputSettings)
        .function("open", &brv::Player::open)
        .function("readingStart", &brv::Player::readingStart)
        .function("readAhead", &brv::Player::readAhead)
        .function("takeReadings", &brv::Player::takeReadings)
        .function("readingsTaken", &brv::Player::readingsTaken)
        .function("mapToLetGo", &brv::Player::mapToLetGo)
        .function("start", &brv::Player::start)
        .function("stop", &brv::Player::stop)
        .function("allNotesOff", &brv::Player::allNotesOff)
        .function("key", &brv::Player::key)
        .function("soundDue", &brv::Player::soundDue)
        .function("goToBar", &brv::Player::goToBar)
        .function("goToWrittenBar", &brv::Player::goToWrittenBar)
        .function("playRepeats", &brv::Player::playRepeats)
        .function("ornaments", &brv::Player::ornaments)
        .function("previousBar", &brv::Player::previousBar)
        .function("nextBar", &brv::Player::nextBar)
        .function("loop", &brv::Player::loop)
        .function("oneHand", &brv::Player::oneHand)
        .function("twoHands", &brv::Player::twoHands)
        .function("voices", &brv::Player::voices)
        .function("pressPlays", &brv::Player::pressPlays)
        .function("view", &brv::Player::view)
        .function("roll", &brv::Player::roll)
        .function("strip", &brv::Player::strip)
        .function("barAtStrip", &brv::Player::barAtStrip)
        .function("listen", &brv::Player::listen)
        .function("take", &brv::Player::take)
        .function("balance", &brv::Player::balance)
        .function("mapText", &brv::Player::mapText)
        .function("mapFile", &brv::Player::mapFile)
        .function("log", &brv::Player::log);
}
