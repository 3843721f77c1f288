/*
 * Lays out the keyboard strip and bar ruler in pixels from a PlayView, so each face only draws.
 * stripOf places keys, split, loop and jump marks. barAtStrip and rulerLabelsOf then read the
 * resulting StripLayout back for clicks and bar numbers.
 */
#include "StripLayout.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace brv {

namespace {
constexpr double kRulerHeight = 26;
}  // namespace

StripLayout stripOf(const PlayView& view, KeyboardRange range, double width, double height, double scale) {
    StripLayout s;
    // Whole pixels, as the window's rectangles fall: a 2-pixel margin, the ruler at the bottom with
    // 4 pixels between it and the keys.
    const double rulerH = std::lround(kRulerHeight * std::max(1.0, scale));
    s.rulerX = 2;
    s.rulerY = height - rulerH - 2;
    s.rulerW = std::max(0.0, width - 4);
    s.rulerH = rulerH;
    s.keysTop = 2;
    // The max keeps the keys' height from going negative in a very short picture.
    s.keysBottom = std::max(s.keysTop, height - rulerH - 6 + 2);
    const double keysLeft = 2, keysWidth = std::max(0.0, width - 4), keysHeight = s.keysBottom - s.keysTop;
    // White keys come first so the black keys, pushed later, draw over them.
    for (const bool black : {false, true}) {
        for (int note = range.lowest; note <= range.highest; ++note) {
            if (isBlackKey(note) != black) continue;
            const KeySpan span = keySpanOf(note, range, keysLeft, keysWidth);
            StripKey key;
            key.note = note;
            key.black = black;
            key.x = span.left;
            key.y = s.keysTop;
            key.w = span.width;
            key.h = black ? keysHeight * 0.6 : keysHeight;
            const std::size_t n = std::size_t(note);
            // When both hands sound a note, the right hand wins.
            key.sounding = view.hands[kRightHand].sounding.test(n)  ? kRightHand
                           : view.hands[kLeftHand].sounding.test(n) ? kLeftHand
                                                                    : -1;
            key.nextRight = view.hands[kRightHand].next.test(n);
            key.nextLeft = view.hands[kLeftHand].next.test(n);
            s.keys.push_back(key);
        }
    }
    // No split line after the top key, which has no key beyond it.
    if (view.twoHands && view.splitNote >= range.lowest && view.splitNote < range.highest)
        s.splitX = lineAfter(view.splitNote, range, keysLeft, keysWidth);
    s.lastBar = std::max(0, view.lastBar);
    s.currentBar = view.bar;
    // Without bars, perBar stays 0 and no loop or jump is placed.
    if (s.lastBar < 1) return s;
    s.perBar = s.rulerW / s.lastBar;
    if (view.loopFirst >= 0 && view.loopLast >= view.loopFirst) {
        const double from = s.rulerX + (std::max(view.loopFirst, 1) - 1) * s.perBar;
        // Example: rulerW 600, 30 bars, perBar 20; loop 3–5 spans rulerX+40 to rulerX+100, and it
        // is at least 2 pixels wide.
        const double to = s.rulerX + std::min(view.loopLast, s.lastBar) * s.perBar;
        s.loop = std::pair{from, std::max(to, from + 2.0)};
    }
    if (const auto* written = view.writtenBars.get()) {
        for (int bar = 2; bar <= s.lastBar && std::size_t(bar) < written->size(); ++bar)
            if ((*written)[std::size_t(bar)] != (*written)[std::size_t(bar) - 1] + 1)
                s.jumps.push_back(s.rulerX + (bar - 1) * s.perBar);
    }
    return s;
}

int barAtStrip(const StripLayout& s, double x, double y) {
    if (s.lastBar < 1 || y < s.rulerY || y >= s.rulerY + s.rulerH || x < s.rulerX || x >= s.rulerX + s.rulerW)
        return -1;
    // Example: perBar 20, x 45 past rulerX gives bar 3; the clamp holds the edges to bars 1 and
    // lastBar.
    return std::clamp(1 + int((x - s.rulerX) / s.perBar), 1, s.lastBar);
}

std::vector<RulerLabel> rulerLabelsOf(const StripLayout& strip, const PlayView& view, double digitWidth, double scale) {
    const auto* written = view.writtenBars.get();
    auto shown = [&](int bar) {
        // Played bars beyond writtenBars show their own number.
        return written && bar >= 0 && std::size_t(bar) < written->size() ? (*written)[std::size_t(bar)] : bar;
    };
    std::vector<RulerLabel> labels;
    for (const auto& [bar, left] :
         rulerLabels(strip.rulerX, strip.rulerX + strip.rulerW - 1, strip.lastBar, rulerLabelEvery(strip.perBar, scale),
                     [&](int n) { return double(std::to_string(shown(n)).size()) * digitWidth; }))
        labels.push_back({bar, left, shown(bar)});
    return labels;
}

}  // namespace brv
