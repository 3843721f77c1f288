#include "PlayViewWidget.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace brv {
namespace {

constexpr int kRulerHeight = 26;

}  // namespace

PlayViewWidget::PlayViewWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("KeyboardStrip"));
    setMinimumHeight(80);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QSize PlayViewWidget::sizeHint() const { return {600, int(std::lround(96 * m_scale))}; }

void PlayViewWidget::setLook(bool highContrast, double scale) {
    m_colours = &ColoursFor(highContrast);
    m_scale = std::max(1.0, scale);
    setMinimumHeight(int(std::lround(80 * m_scale)));
    updateGeometry();
    update();
}

void PlayViewWidget::setRange(KeyboardRange range) {
    if (range == m_range) return;
    m_range = range;
    update();
}

void PlayViewWidget::setView(const PlayView& view) {
    m_view = view;
    update();
}

QRect PlayViewWidget::stripRect() const { return rect().adjusted(2, 2, -2, -rulerRect().height() - 4); }
QRect PlayViewWidget::rulerRect() const {
    const int high = int(std::lround(kRulerHeight * m_scale));
    return QRect(2, height() - high - 2, width() - 4, high);
}

int PlayViewWidget::barAt(int x) const {
    const QRect ruler = rulerRect();
    if (m_view.lastBar < 1 || x < ruler.left() || x > ruler.right()) return -1;
    const double perBar = double(ruler.width()) / m_view.lastBar;
    return std::clamp(1 + int((x - ruler.left()) / perBar), 1, m_view.lastBar);
}

void PlayViewWidget::mousePressEvent(QMouseEvent* event) {
    if (!rulerRect().contains(event->position().toPoint())) return;
    const int bar = barAt(int(event->position().x()));
    if (bar >= 1 && onBarChosen) onBarChosen(bar);
}

void PlayViewWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect strip = stripRect();
    const ViewColours& c = *m_colours;
    auto colourOf = [&](int note, QColor idle) {
        if (m_view.hands[kRightHand].sounding.test(std::size_t(note))) return c.right;
        if (m_view.hands[kLeftHand].sounding.test(std::size_t(note))) return c.left;
        return idle;
    };
    auto mark = [&](int note, const QRectF& key) {
        for (int hand : {kRightHand, kLeftHand}) {
            if (!m_view.hands[hand].next.test(std::size_t(note))) continue;
            const double d = std::max(4.0, key.width() * 0.55);
            p.setPen(Qt::NoPen);
            p.setBrush(hand == kRightHand ? c.right : c.left);
            p.drawEllipse(QPointF(key.center().x(), key.bottom() - d), d / 2, d / 2);
        }
    };
    // The same keys as the roll above, at the same places: white keys, then the black keys over them.
    auto keyRect = [&](int note) {
        const KeySpan span = KeySpanOf(note, m_range, strip.left(), strip.width());
        return QRectF(span.left, strip.top(), span.width, IsBlackKey(note) ? strip.height() * 0.6 : strip.height());
    };
    for (int note = m_range.lowest; note <= m_range.highest; ++note) {
        if (IsBlackKey(note)) continue;
        const QRectF key = keyRect(note);
        p.setPen(c.keyEdge);
        p.setBrush(colourOf(note, c.whiteKey));
        p.drawRect(key);
        mark(note, key);
    }
    for (int note = m_range.lowest; note <= m_range.highest; ++note) {
        if (!IsBlackKey(note)) continue;
        const QRectF key = keyRect(note);
        p.setPen(c.keyEdge);
        p.setBrush(colourOf(note, c.blackKey));
        p.drawRect(key);
        mark(note, key);
    }
    if (m_view.twoHands && m_view.splitNote >= m_range.lowest && m_view.splitNote < m_range.highest) {
        // The split: a line after the split note, the last key of the left hand.
        const double x = LineAfter(m_view.splitNote, m_range, strip.left(), strip.width());
        p.setPen(QPen(c.split, 3 * m_scale));
        p.drawLine(QPointF(x, strip.top() - 1), QPointF(x, strip.bottom() + 1));
    }

    // The bar ruler.
    const QRect ruler = rulerRect();
    p.setPen(c.rulerMark);
    p.setBrush(c.rulerBack);
    p.drawRect(ruler.adjusted(0, 0, -1, -1));
    if (m_view.lastBar < 1) return;
    const double perBar = double(ruler.width()) / m_view.lastBar;
    const int labelEvery = std::max(1, int(std::ceil(36 * m_scale / std::max(perBar, 1.0))));
    if (m_view.loopFirst >= 0 && m_view.loopLast >= m_view.loopFirst) {
        // The looped bars: shaded, with a green line under them.
        const double from = ruler.left() + (std::max(m_view.loopFirst, 1) - 1) * perBar;
        const double to = ruler.left() + std::min(m_view.loopLast, m_view.lastBar) * perBar;
        p.setPen(Qt::NoPen);
        p.setBrush(c.loop);
        p.drawRect(QRectF(from, ruler.top() + 1, std::max(to - from, 2.0), ruler.height() - 2));
        p.setBrush(c.loopLine);
        p.drawRect(QRectF(from, ruler.bottom() - 3, std::max(to - from, 2.0), 3));
    }
    for (int bar = 1; bar <= m_view.lastBar; ++bar) {
        const double x = ruler.left() + (bar - 1) * perBar;
        if (bar == m_view.bar) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.current);
            p.drawRect(QRectF(x, ruler.top() + 1, std::max(perBar, 2.0), ruler.height() - 2));
        }
    }
    const QFontMetricsF fm(p.font());
    // A score played with its repeats shows its passes in order, each bar by its written number,
    // with a taller mark where the music goes back or jumps.
    const auto* written = m_view.writtenBars.get();
    auto label = [&](int bar) {
        return QString::number(written && std::size_t(bar) < written->size() ? (*written)[std::size_t(bar)] : bar);
    };
    if (written) {
        p.setPen(QPen(c.rulerText, 2 * m_scale));
        for (int bar = 2; bar <= m_view.lastBar && std::size_t(bar) < written->size(); ++bar) {
            if ((*written)[std::size_t(bar)] == (*written)[std::size_t(bar) - 1] + 1) continue;
            const double x = ruler.left() + (bar - 1) * perBar;
            p.drawLine(QPointF(x, ruler.top()), QPointF(x, ruler.bottom()));
        }
    }
    p.setPen(c.rulerText);
    for (const auto& [bar, textLeft] : RulerLabels(ruler.left(), ruler.right(), m_view.lastBar, labelEvery,
                                                   [&](int n) { return fm.horizontalAdvance(label(n)); })) {
        const double x = ruler.left() + (bar - 1) * perBar;
        p.drawLine(QPointF(x, ruler.top()), QPointF(x, ruler.top() + 6));
        p.drawText(QRectF(textLeft, ruler.top(), fm.horizontalAdvance(label(bar)) + 2, ruler.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, label(bar));
    }
}

std::vector<std::pair<int, double>> PlayViewWidget::RulerLabels(double left, double right, int lastBar, int every,
                                                                const std::function<double(int)>& textWidth) {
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
