#pragma once

#include "PianoRoll.h"
#include "PlayView.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace brv {

// One key of the strip where a face draws it.
struct StripKey {
    int note = 0;
    bool black = false;
    double x = 0, y = 0, w = 0, h = 0;
    int sounding = -1;                         // the hand sounding it (kRightHand, kLeftHand), -1 none
    bool nextRight = false, nextLeft = false;  // of that hand's next step: a dot on the key
};

// The keyboard strip and the bar ruler under it, in the pixels of a picture `width` x `height`,
// as every face draws them: the keys the roll above shows, at the roll's places; the split; the
// ruler's current bar, loop and the marks where a score's played order jumps. The bars' numbers
// are placed by the face, which knows its text's width (RulerLabels).
struct StripLayout {
    std::vector<StripKey> keys;  // the white keys, then the black keys drawn over them
    double keysTop = 0, keysBottom = 0;
    double splitX = -1;  // two-hand mode: the line after the split note, the left hand's last key
    double rulerX = 0, rulerY = 0, rulerW = 0, rulerH = 0;
    double perBar = 0;  // the width of a bar on the ruler; 0 without bars
    int lastBar = 0;
    int currentBar = 0;
    std::optional<std::pair<double, double>> loop;  // the looped bars' left and right x
    std::vector<double> jumps;                      // x of each taller mark
};

// `scale` is 1 as usual, larger for larger text (a taller ruler, a wider split line).
StripLayout stripOf(const PlayView& view, KeyboardRange range, double width, double height, double scale);
// The bar a press at (x, y) on the ruler chooses, -1 off the ruler or without bars.
int barAtStrip(const StripLayout& strip, double x, double y);

// Where the ruler's bar numbers stand, as (bar, left edge): bar 1 and every `every`-th bar that
// fits clear of the next label, and the last bar always, drawn inside the ruler's right end.
// `textWidth` gives a number's width.
// The ruler's numbers for a face whose text has digits `digitWidth` wide: each bar numbered, where
// its number starts, and the number shown (a score played with its repeats shows each bar's
// written number).
struct RulerLabel {
    int bar = 0;
    double left = 0;
    int shown = 0;
};
std::vector<RulerLabel> rulerLabelsOf(const StripLayout& strip, const PlayView& view, double digitWidth, double scale);

// How many bars apart the ruler's numbers stand (besides the first and the last), for bars
// `perBar` wide and text `scale` times the usual size.
inline int rulerLabelEvery(double perBar, double scale) {
    return std::max(1, int(std::ceil(36 * scale / std::max(perBar, 1.0))));
}

template <typename TextWidth>
std::vector<std::pair<int, double>> rulerLabels(double left, double right, int lastBar, int every,
                                                TextWidth textWidth) {
    std::vector<std::pair<int, double>> labels;
    if (lastBar < 1 || right <= left) return labels;
    const double perBar = (right - left) / lastBar;
    // The last bar's number ends inside the ruler, however narrow its bar.
    const double lastLeft =
        std::max(left + 2, std::min(left + (lastBar - 1) * perBar + 2, right - 2 - textWidth(lastBar)));
    for (int bar = 1; bar < lastBar; ++bar) {
        if (bar != 1 && bar % every != 0) continue;
        const double at = left + (bar - 1) * perBar + 2;
        if (at + textWidth(bar) + 4 > lastLeft) break;
        labels.push_back({bar, at});
    }
    labels.push_back({lastBar, lastLeft});
    return labels;
}

}  // namespace brv
