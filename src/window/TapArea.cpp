/*
 * Turns mouse buttons, touches and a resting pointer into note-on and note-off messages handed to
 * play. Each source has an id: touch points keep Qt's ids, mouse buttons take negatives from
 * mouseButtonId, and the resting pointer takes kRestId. press picks a key with tapKey that no
 * other held id is sounding, stores that key's note-off in m_down under the id and sends the
 * note-on, its velocity from the press height; release sends the stored note-off and forgets the
 * id. A second press of an id already down, or a release of an unknown id, does nothing. For
 * resting, restMoved feeds each pointer move to m_rest and the 30 ms timer feeds elapsed time;
 * either can press kRestId, and the key is released once m_rest stops holding. Painting shows a
 * pressed colour while any id is down, the two hands' halves and the rest's progress ring.
 */
#include "TapArea.h"

#include "performance/ComputerKeyboard.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QTouchEvent>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace brv {

namespace {
// The key a resting pointer holds: apart from the mouse buttons' (negative from -1) and touches'.
constexpr int kRestId = -1000;
// One steady clock for every time handed to m_rest, so moves and timer ticks are measured alike.
double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

TapArea::TapArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TapArea"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    setMinimumHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setToolTip(QStringLiteral("Press here to play the next step: near the top loud, near the bottom soft"));
    m_restTimer = new QTimer(this);
    m_restTimer->setInterval(30);
    connect(m_restTimer, &QTimer::timeout, this, [this] {
        // A tick can complete a rest; the press lands at the last known pointer place, and the
        // repaint advances the ring.
        if (m_rest.tick(secondsNow())) press(kRestId, m_pointer);
        update();
    });
}

void TapArea::setRestToPlay(double seconds) {
    // Zero or below turns resting off; otherwise clamped, e.g. 0.1 gives 0.3 and 5 gives 2.
    m_restSeconds = seconds <= 0 ? 0 : std::clamp(seconds, 0.3, 2.0);
    // Moves without a button held arrive only while resting is on.
    setMouseTracking(m_restSeconds > 0);
    if (m_restSeconds > 0) m_rest.setSettings(RestSettings{.restSeconds = m_restSeconds});
    // Re-feeds the last point as outside, which stops the timer and releases a rest key that
    // m_rest no longer holds.
    restMoved(m_pointer, false);
}

void TapArea::restMoved(QPointF at, bool inside) {
    // Read before the move, so a change from holding to not holding gives exactly one release.
    const bool held = m_rest.holding();
    m_pointer = at;
    if (m_restSeconds > 0 && m_rest.moved(at.x(), at.y(), inside, secondsNow())) press(kRestId, at);
    if (held && !m_rest.holding()) release(kRestId);
    // The timer runs only while the pointer is inside and resting is on.
    if (inside && m_restSeconds > 0) {
        m_restTimer->start();
    } else {
        m_restTimer->stop();
    }
    update();
}

void TapArea::mouseMoveEvent(QMouseEvent* event) {
    // Inside is judged against the widget's rectangle, so moves outside it count as leaving.
    restMoved(event->position(), rect().contains(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void TapArea::leaveEvent(QEvent* event) {
    // Leaving feeds the last known point as outside.
    restMoved(m_pointer, false);
    QWidget::leaveEvent(event);
}

QSize TapArea::sizeHint() const { return {600, int(std::lround(56 * m_scale))}; }

void TapArea::setLook(bool highContrast, double scale) {
    m_colours = &coloursFor(highContrast);
    m_scale = std::max(1.0, scale);
    setMinimumHeight(int(std::lround(44 * m_scale)));
    updateGeometry();
    update();
}

int TapArea::mouseButtonId(Qt::MouseButton button) {
    // Touch points count up from 0; mouse buttons take the negative numbers, one per button bit.
    int bit = 0;
    // Counts the shifts down to the lowest bit: left (0x1) gives -1, right (0x2) -2, middle (0x4)
    // -3.
    for (auto b = unsigned(button); b > 1; b >>= 1) ++bit;
    return -1 - bit;
}

int TapArea::velocityAt(double y) const { return tapVelocity(y, height()); }

void TapArea::press(int id, QPointF at) {
    // Without a handler nothing is stored, so there is never a note-off without its note-on.
    if (!play || m_down.count(id)) return;
    // Without handsAndSplit: one hand, split 0.
    const auto [twoHands, split] = handsAndSplit ? handsAndSplit() : std::pair{false, 0};
    // The left half only in two-hand mode; a press exactly at the middle plays the right hand.
    const bool left = twoHands && at.x() < width() / 2.0;
    // Each pointer its own key, so a key is never struck twice without its release in between.
    const int key = tapKey(left, split, [&](int candidate) {
        for (const auto& [other, off] : m_down)
            if (data1Of(off) == candidate) return true;
        return false;
    });
    // The note-off is stored before the note-on is sent: status 0x80 on the tap channel, velocity
    // 0.
    m_down[id] = packShortMessage(0x80 | kTapChannel, std::uint8_t(key), 0);
    play(packShortMessage(0x90 | kTapChannel, std::uint8_t(key), std::uint8_t(velocityAt(at.y()))));
    update();
}

void TapArea::release(int id) {
    const auto it = m_down.find(id);
    if (it == m_down.end()) return;
    const ShortMessage off = it->second;
    // Erased before sending, so the id is free for its next press.
    m_down.erase(it);
    if (play) play(off);
    update();
}

void TapArea::mousePressEvent(QMouseEvent* event) { press(mouseButtonId(event->button()), event->position()); }
void TapArea::mouseReleaseEvent(QMouseEvent* event) { release(mouseButtonId(event->button())); }

bool TapArea::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto* touch = static_cast<QTouchEvent*>(event);
        for (const QEventPoint& point : touch->points()) {
            if (point.state() == QEventPoint::Pressed) press(point.id(), point.position());
            // A cancel releases every point it lists; a point released in the same event it was
            // pressed in gets both.
            if (point.state() == QEventPoint::Released || event->type() == QEvent::TouchCancel) release(point.id());
        }
        // Accepting the touch keeps the rest of its sequence coming here.
        event->accept();
        return true;
    }
    default: return QWidget::event(event);
    }
}

void TapArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const ViewColours& c = *m_colours;
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, c.tapTop);
    shade.setColorAt(1, c.tapBottom);
    // Any id held shows the pressed colour instead of the gradient.
    p.fillRect(rect(), m_down.empty() ? QBrush(shade) : QBrush(c.tapPressed));
    p.setPen(QPen(c.tapEdge, m_scale));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const auto [twoHands, split] = handsAndSplit ? handsAndSplit() : std::pair{false, 0};
    p.setPen(c.tapText);
    if (twoHands) {
        // The dividing line sits at width / 2, the same place press uses to pick the hand.
        p.drawLine(width() / 2, 0, width() / 2, height());
        p.drawText(QRect(0, 0, width() / 2, height()), Qt::AlignCenter, QStringLiteral("Tap: left hand"));
        p.drawText(QRect(width() / 2, 0, width() / 2, height()), Qt::AlignCenter, QStringLiteral("Tap: right hand"));
    } else {
        p.drawText(rect(), Qt::AlignCenter,
                   QStringLiteral("Tap here to play (near the top: loud, near the bottom: soft)"));
    }
    // The rest under way: a ring fills round the pointer, so the player sees the press coming.
    if (const double done = m_restSeconds > 0 ? m_rest.progress(secondsNow()) : 0; done > 0) {
        // A ring of radius 14 * scale centred on the pointer.
        const double r = 14 * m_scale;
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(c.tapEdge, 2 * m_scale));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(m_pointer, r, r);
        p.setPen(QPen(c.tapText, 4 * m_scale));
        // Qt angles are sixteenths of a degree: it starts at 12 o'clock and a negative span runs
        // clockwise, e.g. done 0.25 gives -1440, a quarter turn.
        p.drawArc(QRectF(m_pointer.x() - r, m_pointer.y() - r, 2 * r, 2 * r), 90 * 16,
                  -int(std::lround(done * 360 * 16)));
    }
}

}  // namespace brv
