#pragma once

#include "app/MapFile.h"

namespace brv::testing {

// Last bar 3, 4 time units, divisor 64, voices 2 to 4 softer from bar 1, bars 2 and 3 joined.
inline MapContents exampleMap() {
    MapContents map;
    map.LastBar = 3;
    map.TimeUnitsPerBar = "4";
    map.NoteDivisor = 64;
    map.VoiceMapText[1] = ",2-15,3-15,4-15";
    map.JoinedBar[2] = map.JoinedBar[3] = 1;
    return map;
}

}  // namespace brv::testing
