#pragma once

#include "MidiDevices.h"

#include <memory>
#include <string>

namespace brv {

// The back-ends of this platform, in the order their devices are listed: the built-in synthesizer
// first, then the system's MIDI ports. `synthStatus` gets the synthesizer's state when the devices
// are first listed and whenever it changes; MidiSystem::statusText() tells which MIDI systems were
// reached.
std::unique_ptr<MidiSystem> createSystemMidi(const MidiSystem::Log& synthStatus);

// "RtMidi 5.0.0, FluidSynth 2.3.1": the sound libraries in use, for the About box.
std::string soundLibraryVersions();

}  // namespace brv
