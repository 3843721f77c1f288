#include "Devices.h"

#include "performance/ComputerKeyboard.h"
#include "performance/MovementKeys.h"
#include "performance/SynthBackend.h"

#include <algorithm>

namespace brv {

void listDevices(AppContext& c, const DeviceChoice& wanted) {
    c.midi.enumerate();
    // A first run on a computer with no MIDI keyboard plays from the computer's own keyboard.
    const std::vector<std::string>& inputs = c.midi.inputNames();
    // (The camera and the microphone are the computer's own too, but not where a first run starts.)
    const bool onlyComputerKeys =
        std::find(inputs.begin(), inputs.end(), kComputerKeyboardName) != inputs.end() &&
        std::all_of(inputs.begin(), inputs.end(), [](const std::string& name) {
            return name == kComputerKeyboardName || name == kCameraInputName || name == kMicrophoneInputName;
        });
    const int input =
        devicePosition(inputs, wanted.input.empty() && onlyComputerKeys ? kComputerKeyboardName : wanted.input);
    const int output =
        devicePosition(c.midi.outputNames(), wanted.output.empty() ? std::string(kBuiltInSynthName) : wanted.output);
    c.playback.chooseInput(input);
    c.playback.chooseOutput(output);
    showControls(c);
    c.port.setStatus(StatusPart::Midi, c.midi.statusText());
}

DeviceChoice chosenDevices(AppContext& c) { return c.playback.chosenDevices(); }

void chooseInput(AppContext& c, int position) {
    c.playback.chooseInput(position);
    showControls(c);
}

void chooseOutput(AppContext& c, int position) {
    c.playback.chooseOutput(position);
    showControls(c);
}

void refreshDevices(AppContext& c) {
    if (c.playback.playing()) return;  // the open devices' positions must not move under them
    DeviceChoice chosen = chosenDevices(c);
    // An output left unchosen stays so: only a first run picks the synthesizer by itself.
    if (chosen.output.empty()) chosen.output.assign(1, '\n');
    listDevices(c, chosen);
}

bool checkDevices(AppContext& c) {
    if (!c.playback.playing()) return false;
    const std::string lost = c.midi.lostDevice();
    if (lost.empty()) return false;
    const DeviceChoice chosen = chosenDevices(c);
    c.stopPlaying();
    if (lost == kBuiltInSynthName) {
        c.port.setStatus(StatusPart::Synth, kSynthSilentStatus);
        c.port.showMessage(kSynthAudioLostMessage);
    } else {
        c.port.showMessage("The MIDI device \"" + lost +
                           "\" is no longer there, so playing has stopped. Choose a device and press \"Start "
                           "playing\".");
    }
    listDevices(c, chosen.output.empty() ? DeviceChoice{chosen.input, std::string(1, '\n')} : chosen);
    return true;
}

}  // namespace brv
