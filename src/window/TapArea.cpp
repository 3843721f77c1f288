#include "TapArea.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>

namespace brv {
namespace {

constexpr int kLoudest = 120, kSoftest = 24;
constexpr int kMouse = -1;
constexpr std::uint8_t kTapChannel = 5;  // a channel of its own: its keys never meet the computer keys'

}  // namespace

TapArea::TapArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TapArea"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    setMinimumHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setToolTip(QStringLiteral("Press here to play the next step: near the top loud, near the bottom soft"));
}

int TapArea::velocityAt(double y) const {
    const double share = std::clamp(y / std::max(1, height() - 1), 0.0, 1.0);
    return int(std::lround(kLoudest - share * (kLoudest - kSoftest)));
}

void TapArea::down(int id, QPointF at) {
    if (!play || m_down.count(id)) return;
    const auto [twoHands, split] = handsAndSplit ? handsAndSplit() : std::pair{false, 0};
    const bool left = twoHands && at.x() < width() / 2.0;
    // Each pointer its own key, on the side of the split its hand plays.
    const int index = int(m_down.size());
    const int key = std::clamp(left ? split - index : split + 1 + index, 0, 127);
    m_down[id] = PackShortMessage(0x80 | kTapChannel, std::uint8_t(key), 0);
    play(PackShortMessage(0x90 | kTapChannel, std::uint8_t(key), std::uint8_t(velocityAt(at.y()))));
    update();
}

void TapArea::up(int id) {
    const auto it = m_down.find(id);
    if (it == m_down.end()) return;
    const ShortMessage off = it->second;
    m_down.erase(it);
    if (play) play(off);
    update();
}

void TapArea::mousePressEvent(QMouseEvent* event) { down(kMouse, event->position()); }
void TapArea::mouseReleaseEvent(QMouseEvent*) { up(kMouse); }

bool TapArea::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto* touch = static_cast<QTouchEvent*>(event);
        for (const QEventPoint& point : touch->points()) {
            if (point.state() == QEventPoint::Pressed) down(point.id(), point.position());
            if (point.state() == QEventPoint::Released || event->type() == QEvent::TouchCancel) up(point.id());
        }
        event->accept();
        return true;
    }
    default: return QWidget::event(event);
    }
}

void TapArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, QColor(0xf6, 0xd3, 0xa8));
    shade.setColorAt(1, QColor(0xfb, 0xf3, 0xe8));
    p.fillRect(rect(), m_down.empty() ? QBrush(shade) : QBrush(QColor(0xf2, 0x8c, 0x28)));
    p.setPen(QColor(0x90, 0x90, 0x90));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const auto [twoHands, split] = handsAndSplit ? handsAndSplit() : std::pair{false, 0};
    p.setPen(QColor(0x40, 0x40, 0x40));
    if (twoHands) {
        p.drawLine(width() / 2, 0, width() / 2, height());
        p.drawText(QRect(0, 0, width() / 2, height()), Qt::AlignCenter, QStringLiteral("Tap: left hand"));
        p.drawText(QRect(width() / 2, 0, width() / 2, height()), Qt::AlignCenter, QStringLiteral("Tap: right hand"));
    } else {
        p.drawText(rect(), Qt::AlignCenter,
                   QStringLiteral("Tap here to play (near the top: loud, near the bottom: soft)"));
    }
}

}  // namespace brv
