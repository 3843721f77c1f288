/*
 * Supplies the colours the self-drawn views use, in a usual and a high-contrast set, plus the Qt
 * palette and style sheet the widgets get in high contrast. It also computes contrast ratios and
 * lists which colours are drawn on which. coloursFor hands out references to two function-local
 * static sets that are built once, on the first call. highContrastPalette and
 * highContrastStyleSheet build a fresh value on each call. A caller can loop over either
 * contrastPairs list and compare contrastRatio(front, back) with each pair's needed value.
 */
#include "ViewColours.h"

#include <algorithm>
#include <cmath>

namespace brv {

// The result refers to a function-local static, so it stays valid for the life of the program, and
// C++ initialises both sets once, even when the first calls come from several threads.
const ViewColours& coloursFor(bool highContrast) {
    // The designated initialisers must keep the order in which ViewColours declares its fields; a
    // field left out would be a default-constructed, invalid QColor.
    static const ViewColours kUsual{
        .right = QColor(0xf2, 0x8c, 0x28),
        .left = QColor(0x2f, 0x78, 0xd0),
        .rightSoft = QColor(0xf7, 0xc0, 0x8a),
        .leftSoft = QColor(0x9c, 0xbe, 0xea),
        .whiteKey = Qt::white,
        .blackKey = QColor(0x22, 0x22, 0x22),
        .keyEdge = QColor(0x70, 0x70, 0x70),
        .split = QColor(0xc0, 0x20, 0x20),
        .rulerBack = Qt::white,
        .rulerText = QColor(0x40, 0x40, 0x40),
        .rulerMark = QColor(0x80, 0x80, 0x80),
        .current = QColor(0xf2, 0x8c, 0x28),
        .loop = QColor(0x3a, 0x9a, 0x4a, 70),
        .loopLine = QColor(0x2a, 0x7a, 0x3a),
        .tapTop = QColor(0xf6, 0xd3, 0xa8),
        .tapBottom = QColor(0xfb, 0xf3, 0xe8),
        .tapPressed = QColor(0xf2, 0x8c, 0x28),
        .tapText = QColor(0x40, 0x40, 0x40),
        .tapEdge = QColor(0x90, 0x90, 0x90),
        .rollBack = QColor(0xfb, 0xfa, 0xf6),
        .rollBarLine = QColor(0x8a, 0x8a, 0x8a),
        .rollBeatLine = QColor(0xe2, 0xe0, 0xda),
        .rollText = QColor(0x40, 0x40, 0x40),
        .rollOutline = QColor(0x20, 0x20, 0x20),
        .rollLit = QColor(0xff, 0xd8, 0x40),
    };
    // Black ground, white text, hands in an orange and a blue dark enough for white keys and bright
    // enough for black ones.
    static const ViewColours kHigh{
        .right = QColor(0xe0, 0x60, 0x00),
        .left = QColor(0x1e, 0x78, 0xff),
        .rightSoft = QColor(0xa0, 0x48, 0x00),
        .leftSoft = QColor(0x1a, 0x5a, 0xc0),
        .whiteKey = Qt::white,
        .blackKey = Qt::black,
        .keyEdge = Qt::black,
        .split = QColor(0x00, 0x8a, 0x00),
        .rulerBack = Qt::white,
        .rulerText = Qt::black,
        .rulerMark = Qt::black,
        .current = QColor(0xe0, 0x60, 0x00),
        .loop = QColor(0x00, 0x8a, 0x00, 60),
        .loopLine = QColor(0x00, 0x8a, 0x00),
        .tapTop = Qt::white,
        .tapBottom = Qt::white,
        .tapPressed = QColor(0xff, 0xd4, 0x00),
        .tapText = Qt::black,
        .tapEdge = Qt::black,
        .rollBack = Qt::black,
        .rollBarLine = QColor(0xb0, 0xb0, 0xb0),
        .rollBeatLine = QColor(0x50, 0x50, 0x50),
        .rollText = Qt::white,
        .rollOutline = Qt::white,
        .rollLit = QColor(0xff, 0xd4, 0x00),
    };
    return highContrast ? kHigh : kUsual;
}

// Starts from a default QPalette, so any role not set here keeps that palette's colour.
QPalette highContrastPalette() {
    QPalette p;
    const QColor black(Qt::black), white(Qt::white), yellow(0xff, 0xd4, 0x00), grey(0xa0, 0xa0, 0xa0);
    // Active and Inactive get the same colours, so a window that loses focus looks the same; only
    // the Disabled group differs, below.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, black);
        p.setColor(group, QPalette::WindowText, white);
        p.setColor(group, QPalette::Base, black);
        p.setColor(group, QPalette::AlternateBase, QColor(0x20, 0x20, 0x20));
        p.setColor(group, QPalette::Text, white);
        p.setColor(group, QPalette::Button, black);
        p.setColor(group, QPalette::ButtonText, white);
        p.setColor(group, QPalette::Highlight, yellow);
        p.setColor(group, QPalette::HighlightedText, black);
        p.setColor(group, QPalette::ToolTipBase, black);
        p.setColor(group, QPalette::ToolTipText, white);
        p.setColor(group, QPalette::PlaceholderText, grey);
        p.setColor(group, QPalette::Link, QColor(0x7f, 0xc8, 0xff));
        // Light, Midlight, Mid, Dark and Shadow are the shades a style draws edges and bevels
        // from; white and grey keep those edges visible on the black ground.
        p.setColor(group, QPalette::Light, white);
        p.setColor(group, QPalette::Midlight, grey);
        p.setColor(group, QPalette::Mid, grey);
        p.setColor(group, QPalette::Dark, grey);
        p.setColor(group, QPalette::Shadow, white);
    }
    // What cannot be used now is still read: grey, not black, on black; a chosen item of a list
    // that cannot be used now is black on grey.
    p.setColor(QPalette::Disabled, QPalette::Highlight, grey);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, black);
    // The disabled grounds stay black, so the grey captions set next sit on the same black that
    // contrastPairs checks them against at a ratio of 3.
    p.setColor(QPalette::Disabled, QPalette::Window, black);
    p.setColor(QPalette::Disabled, QPalette::Base, black);
    p.setColor(QPalette::Disabled, QPalette::Button, black);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, grey);
    return p;
}

// The frame width scales with sizes.scale but is never under 2 px, and the focus frame is one
// pixel wider. At scale 1 this gives frame 2, focus 3, tick 13 and a radius of (13 + 4) / 2 = 8 by
// integer division. At scale 1.5 it gives frame 3, focus 4, tick lround(19.5) = 20 and a radius of
// 13.
QString highContrastStyleSheet(const TextSizes& sizes, const QString& controls, const QString& heading) {
    const int frame = std::max(2, int(std::lround(2 * sizes.scale))), focus = frame + 1;
    const int tick = int(std::lround(13 * sizes.scale));
    // Each QString::arg fills the lowest-numbered marker still left, and it fills every copy of
    // that marker, so both "#%2" take the object name. The rule under that object name is more
    // specific than the bare QWidget rule, so the controls' size wins inside it. The chained
    // arguments must keep the order of the markers.
    return QStringLiteral("QWidget { font-size: %1pt; } #%2 QWidget { font-size: %3pt; } "
                          "#%2 QLabel#%4 { font-size: %5pt; font-weight: bold; }")
               .arg(sizes.program)
               .arg(controls)
               .arg(sizes.controls)
               .arg(heading)
               .arg(sizes.heading) +
           QStringLiteral(
               "QLineEdit, QListWidget, QPlainTextEdit { border: %1px solid #ffffff; }"
               "QPushButton { border: %1px solid #ffffff; border-radius: 3px; padding: 2px; background: #000000; }"
               "QPushButton:disabled, QLineEdit:disabled, QListWidget:disabled { border-color: #a0a0a0; }"
               "QLineEdit:focus, QListWidget:focus, QPlainTextEdit:focus, QPushButton:focus "
               "{ border: %2px solid #ffd400; }"
               "QPushButton:pressed { background: #ffd400; color: #000000; }"
               "QCheckBox::indicator, QRadioButton::indicator { width: %3px; height: %3px; "
               "border: %1px solid #ffffff; background: #000000; }"
               "QRadioButton::indicator { border-radius: %4px; }"
               "QCheckBox::indicator:checked, QRadioButton::indicator:checked { background: #ffd400; }"
               "QCheckBox::indicator:disabled, QRadioButton::indicator:disabled { border-color: #a0a0a0; }"
               "QCheckBox:focus, QRadioButton:focus { color: #ffd400; }"
               "QMenuBar::item:selected, QMenu::item:selected { background: #ffd400; color: #000000; }"
               "QMenu { border: %1px solid #ffffff; }"
               // The sensitivity slider: a white groove and a yellow handle, as every control here.
               "QSlider::groove:horizontal { border: %1px solid #ffffff; height: %4px; background: #000000; }"
               "QSlider::handle:horizontal { background: #ffd400; border: %1px solid #ffffff; width: %3px; "
               "margin: -%4px 0; }"
               "QSlider:focus::handle:horizontal { border-color: #ffd400; }")
               .arg(frame)
               .arg(focus)
               .arg(tick)
               .arg((tick + 2 * frame) / 2);
}

namespace {

// WCAG relative luminance: each channel, from 0 to 1, is linearised with the sRGB curve and the
// results are weighted by 0.2126, 0.7152 and 0.0722; white gives 1 and black gives 0.
double luminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

}  // namespace

// The lighter luminance always goes on top, so the order of the arguments does not matter. White
// on black gives 1.05 / 0.05 = 21, and two equal colours give 1.
double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Text pairs need 4.5 and shapes need 3. rulerText is checked on both rulerBack and current,
// because the current bar's number is drawn on its highlight. The hand colours are checked on both
// key colours and on the roll's ground.
std::vector<ColourPair> contrastPairs(const ViewColours& c) {
    return {
        {"right hand on a white key", c.right, c.whiteKey, 3},
        {"right hand on a black key", c.right, c.blackKey, 3},
        {"left hand on a white key", c.left, c.whiteKey, 3},
        {"left hand on a black key", c.left, c.blackKey, 3},
        {"key edges", c.keyEdge, c.whiteKey, 3},
        {"split line", c.split, c.whiteKey, 3},
        {"bar numbers on the ruler", c.rulerText, c.rulerBack, 4.5},
        {"bar number of the current bar", c.rulerText, c.current, 4.5},
        {"current bar on the ruler", c.current, c.rulerBack, 3},
        {"ruler marks", c.rulerMark, c.rulerBack, 3},
        {"loop line on the ruler", c.loopLine, c.rulerBack, 3},
        {"tap area text", c.tapText, c.tapTop, 4.5},
        {"tap area text, bottom", c.tapText, c.tapBottom, 4.5},
        {"tap area text, pressed", c.tapText, c.tapPressed, 4.5},
        {"tap area edge", c.tapEdge, c.tapBottom, 3},
        {"roll: right hand", c.right, c.rollBack, 3},
        {"roll: left hand", c.left, c.rollBack, 3},
        {"roll: right hand, softened voice", c.rightSoft, c.rollBack, 3},
        {"roll: left hand, softened voice", c.leftSoft, c.rollBack, 3},
        {"roll: bar lines", c.rollBarLine, c.rollBack, 3},
        {"roll: bar numbers", c.rollText, c.rollBack, 4.5},
        {"roll: next step's outline", c.rollOutline, c.rollBack, 3},
        {"roll: notes sounding now", c.rollLit, c.rollBack, 3},
    };
}

// Only the Active and Disabled groups are read, so Inactive colours are not checked here.
std::vector<ColourPair> contrastPairs(const QPalette& p) {
    return {
        {"window text", p.color(QPalette::Active, QPalette::WindowText), p.color(QPalette::Active, QPalette::Window),
         4.5},
        {"text in boxes", p.color(QPalette::Active, QPalette::Text), p.color(QPalette::Active, QPalette::Base), 4.5},
        {"button captions", p.color(QPalette::Active, QPalette::ButtonText),
         p.color(QPalette::Active, QPalette::Button), 4.5},
        {"chosen item", p.color(QPalette::Active, QPalette::HighlightedText),
         p.color(QPalette::Active, QPalette::Highlight), 4.5},
        {"tool tips", p.color(QPalette::Active, QPalette::ToolTipText),
         p.color(QPalette::Active, QPalette::ToolTipBase), 4.5},
        {"links", p.color(QPalette::Active, QPalette::Link), p.color(QPalette::Active, QPalette::Base), 4.5},
        {"chosen item of an unavailable list", p.color(QPalette::Disabled, QPalette::HighlightedText),
         p.color(QPalette::Disabled, QPalette::Highlight), 4.5},
        {"unavailable captions", p.color(QPalette::Disabled, QPalette::ButtonText),
         p.color(QPalette::Disabled, QPalette::Button), 3},
    };
}

}  // namespace brv
