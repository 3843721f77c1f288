/*
 * Paints a keyboard strip and a bar ruler under it from the PlayView and KeyboardRange it is
 * given, and turns clicks on the ruler into bar choices. The setters only store their value and
 * ask for a repaint. Painting, clicks and the ruler hit test each rebuild a StripLayout with
 * stripOf from the current view, range, widget size and scale, so after a resize they all agree
 * without any cached layout. A click hands the bar that barAtStrip finds under it to onBarChosen.
 */
#include "PlayViewWidget.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace brv {

PlayViewWidget::PlayViewWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("KeyboardStrip"));
    setMinimumHeight(80);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// The preferred height grows with the text scale: at scale 1.5 it is lround(96 * 1.5) = 144.
QSize PlayViewWidget::sizeHint() const { return {600, int(std::lround(96 * m_scale))}; }

void PlayViewWidget::setLook(bool highContrast, double scale) {
    m_colours = &coloursFor(highContrast);
    m_scale = std::max(1.0, scale);
    // The floor follows the scale too (80 at 1, 120 at 1.5); updateGeometry lets the layout take
    // the new hints.
    setMinimumHeight(int(std::lround(80 * m_scale)));
    updateGeometry();
    update();
}

void PlayViewWidget::setRange(KeyboardRange range) {
    // An unchanged range costs no repaint.
    if (range == m_range) return;
    m_range = range;
    update();
}

void PlayViewWidget::setView(const PlayView& view) {
    m_view = view;
    update();
}

// Rebuilt on every call, so it always matches the current size and view.
StripLayout PlayViewWidget::layout() const { return stripOf(m_view, m_range, width(), height(), m_scale); }

int PlayViewWidget::barAt(int x) const {
    const StripLayout strip = layout();
    // It asks at the ruler's own top, so only x decides the bar.
    return barAtStrip(strip, x, strip.rulerY);
}

bool PlayViewWidget::onRuler(QPoint at) const {
    const StripLayout strip = layout();
    // Half-open bounds: x equal to rulerX + rulerW is already off the ruler.
    return at.x() >= strip.rulerX && at.x() < strip.rulerX + strip.rulerW && at.y() >= strip.rulerY &&
           at.y() < strip.rulerY + strip.rulerH;
}

void PlayViewWidget::mousePressEvent(QMouseEvent* event) {
    // Any mouse button counts; a result below 1 or a missing handler does nothing.
    const int bar = barAtStrip(layout(), event->position().toPoint().x(), event->position().toPoint().y());
    if (bar >= 1 && onBarChosen) onBarChosen(bar);
}

void PlayViewWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const StripLayout strip = layout();
    const ViewColours& c = *m_colours;
    // The same keys as the roll above, at the same places: white keys, then the black keys over them.
    for (const StripKey& key : strip.keys) {
        const QRectF box(key.x, key.y, key.w, key.h);
        p.setPen(c.keyEdge);
        // A sounding key takes its hand's colour over black or white, and the right hand is
        // checked first.
        p.setBrush(key.sounding == kRightHand  ? c.right
                   : key.sounding == kLeftHand ? c.left
                   : key.black                 ? c.blackKey
                                               : c.whiteKey);
        p.drawRect(box);
        for (const bool right : {true, false}) {
            if (!(right ? key.nextRight : key.nextLeft)) continue;
            // A next-step dot is 55% of the key's width but at least 4 pixels, e.g. 6.6 on a
            // 12-pixel key; its centre sits d above the key's bottom. The right hand's dot is
            // drawn first, so where both hands are marked the left one covers it.
            const double d = std::max(4.0, key.w * 0.55);
            p.setPen(Qt::NoPen);
            p.setBrush(right ? c.right : c.left);
            p.drawEllipse(QPointF(box.center().x(), box.bottom() - d), d / 2, d / 2);
        }
    }
    if (strip.splitX >= 0) {
        p.setPen(QPen(c.split, 3 * m_scale));
        p.drawLine(QPointF(strip.splitX, strip.keysTop - 1), QPointF(strip.splitX, strip.keysBottom));
    }

    // The bar ruler.
    const QRectF ruler(strip.rulerX, strip.rulerY, strip.rulerW, strip.rulerH);
    p.setPen(c.rulerMark);
    p.setBrush(c.rulerBack);
    // Shrunk by one pixel so the outline's right and bottom edges fall inside the ruler rectangle.
    p.drawRect(ruler.adjusted(0, 0, -1, -1));
    // With no bars the ruler stays an empty box: no loop, current bar, marks or labels.
    if (strip.lastBar < 1) return;
    const double perBar = strip.perBar;
    if (strip.loop) {
        // The looped bars: shaded, with a green line under them.
        const auto [from, to] = *strip.loop;
        p.setPen(Qt::NoPen);
        p.setBrush(c.loop);
        // The loop shade sits one pixel inside the outline at top and bottom; its line is 3 pixels
        // tall, ending one pixel above the ruler's bottom.
        p.drawRect(QRectF(from, ruler.top() + 1, to - from, ruler.height() - 2));
        p.setBrush(c.loopLine);
        p.drawRect(QRectF(from, ruler.bottom() - 4, to - from, 3));
    }
    if (strip.currentBar >= 1 && strip.currentBar <= strip.lastBar) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.current);
        // Bar n starts (n - 1) * perBar from the left, e.g. bar 3 at perBar 20 starts 40 pixels
        // in; at least 2 wide so very narrow bars still show.
        p.drawRect(QRectF(ruler.left() + (strip.currentBar - 1) * perBar, ruler.top() + 1, std::max(perBar, 2.0),
                          ruler.height() - 2));
    }
    const QFontMetricsF fm(p.font());
    // A score played with its repeats shows its passes in order, each bar by its written number,
    // with a taller mark where the music goes back or jumps.
    p.setPen(QPen(c.rulerText, 2 * m_scale));
    // Jump marks run the ruler's full height at twice the scaled pen width.
    for (const double x : strip.jumps) p.drawLine(QPointF(x, ruler.top()), QPointF(x, ruler.bottom() - 1));
    p.setPen(c.rulerText);
    // The same places the page gives them: the core's rule, for this font's digits.
    const double digitWidth = fm.horizontalAdvance(QStringLiteral("0123456789")) / 10;
    for (const RulerLabel& l : rulerLabelsOf(strip, m_view, digitWidth, m_scale)) {
        // The tick goes at the position of bar l.bar, while the text shows l.shown, which can
        // differ when repeats are played.
        const double x = ruler.left() + (l.bar - 1) * perBar;
        const QString label = QString::number(l.shown);
        p.drawLine(QPointF(x, ruler.top()), QPointF(x, ruler.top() + 6));
        // The text box starts at l.left and is 2 pixels wider than the label.
        p.drawText(QRectF(l.left, ruler.top(), fm.horizontalAdvance(label) + 2, ruler.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, label);
    }
}

}  // namespace brv
