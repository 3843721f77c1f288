#pragma once

#include "AppContext.h"

#include <string>

namespace brv {

// The input and output devices a player chose, by name (positions shift when devices come and go).
struct DeviceChoice {
    std::string input;
    std::string output;
};

inline constexpr std::string_view kRefreshDevicesCaption = "Refresh MIDI devices";
inline constexpr std::string_view kAllNotesOffCaption = "All notes off";

// Lists the devices afresh into List2 and List3 and selects `wanted` where it is listed; with no
// output wanted at all, the built-in synthesizer, so a first run sounds at once, and with no input
// wanted and no MIDI keyboard there, the computer keyboard. The status line
// tells which MIDI systems answered.
void ListDevices(AppContext& context, const DeviceChoice& wanted);
// The devices selected now, by name ("" for none).
DeviceChoice ChosenDevices(AppContext& context);
// Lists the devices afresh keeping the selections by name; only while not playing.
void RefreshDevices(AppContext& context);
// While playing: when the open input or output is gone (unplugged, its server stopped, a failed
// send), stops playing (no note left sounding), says so, and lists the devices afresh. True when
// it stopped.
bool CheckDevices(AppContext& context);

}  // namespace brv
