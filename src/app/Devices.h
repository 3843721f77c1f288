#pragma once

#include "AppContext.h"

#include <string>

namespace brv {

inline constexpr std::string_view kRefreshDevicesCaption = "Refresh MIDI devices";
inline constexpr std::string_view kAllNotesOffCaption = "All notes off";

// Lists the devices afresh (shown in List2 and List3) and chooses `wanted` where it is listed; with no
// output wanted at all, the built-in synthesizer, so a first run sounds at once, and with no input
// wanted and no MIDI keyboard there, the computer keyboard. The status line
// tells which MIDI systems answered.
void listDevices(AppContext& context, const DeviceChoice& wanted);
// The devices chosen now, by name ("" for none).
DeviceChoice chosenDevices(AppContext& context);
// The player chose the input (output) at `position` of the lists last shown; outside them, none.
void chooseInput(AppContext& context, int position);
void chooseOutput(AppContext& context, int position);
// Lists the devices afresh keeping the selections by name; only while not playing.
void refreshDevices(AppContext& context);
// While playing: when the open input or output is gone (unplugged, its server stopped, a failed
// send), stops playing (no note left sounding), says so, and lists the devices afresh. True when
// it stopped.
bool checkDevices(AppContext& context);

}  // namespace brv
