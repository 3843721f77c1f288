#pragma once

#include <QColor>
#include <QPalette>

#include <vector>

namespace brv {

// The colours of what the window draws itself (keyboard strip, bar ruler, tap area, piano roll), in
// two sets: the usual one and a high-contrast one for players who see poorly. Every pair that must
// be told apart is listed in ContrastPairs, so a test can hold the high-contrast set to the ratios
// readers with low vision need.
struct ViewColours {
    QColor right, left;          // each hand's notes: sounding keys, roll bars, next-step marks
    QColor rightSoft, leftSoft;  // notes of voices the balance map softens
    QColor whiteKey, blackKey, keyEdge, split;
    QColor rulerBack, rulerText, rulerMark, current, loop, loopLine;
    QColor tapTop, tapBottom, tapPressed, tapText, tapEdge;
    QColor rollBack, rollBarLine, rollBeatLine, rollText, rollOutline, rollLit;
};

const ViewColours& coloursFor(bool highContrast);

// The palette the widgets get in high contrast: black ground, white text, yellow focus.
QPalette highContrastPalette();

// The style sheet that draws every box, button and tick box with a white frame (the usual style
// draws frames in shades of the ground, which vanish on black) and the focused control in yellow.
// A style sheet decides the fonts of what it styles, so it carries the text sizes in points: the
// program's, that of the controls in `controls` (an object name) and the bold heading's.
struct TextSizes {
    double scale = 1;  // of the usual size, for the frames' widths
    double program = 9, controls = 8, heading = 12;
};
QString highContrastStyleSheet(const TextSizes& sizes, const QString& controls, const QString& heading);

// The contrast ratio of two colours as the Web Content Accessibility Guidelines define it, from 1
// (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// The pairs of colours drawn on one another, with the least ratio each needs: 4.5 for text, 3 for
// shapes a player must see (WCAG AA).
struct ColourPair {
    const char* what;
    QColor front, back;
    double needed;
};
std::vector<ColourPair> contrastPairs(const ViewColours& colours);
std::vector<ColourPair> contrastPairs(const QPalette& palette);

}  // namespace brv
