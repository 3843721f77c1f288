#include "PianoRollWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace brv {
namespace {

// The choices of View > Zoom; Ctrl+wheel steps through them.
constexpr int kBarChoices[] = {1, 2, 4, 8, 16};

double glideShare(PlayClock::duration elapsed) {
    const double t = std::chrono::duration<double, std::milli>(elapsed).count() / PianoRollWidget::kGlideMillis;
    if (t >= 1) return 1;
    const double s = std::max(0.0, t);
    return 1 - (1 - s) * (1 - s);  // fast at first, settling: the next notes arrive at once
}

}  // namespace

PianoRollWidget::PianoRollWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PianoRoll"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_source = std::make_shared<const RollSource>(makeRollSource(nullptr));
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        requestFrame();
        keepMoving();
    });
    m_renderer = std::make_unique<RollRenderer>([this](QImage image) {
        QMetaObject::invokeMethod(
            this,
            [this, image = std::move(image)]() mutable {
                m_frameImage = std::move(image);
                update();
            },
            Qt::QueuedConnection);
    });
}

RollJob PianoRollWidget::jobNow() const {
    return {m_source, m_moment, shownTick(), frameNow(), m_colours, m_scale, devicePixelRatioF()};
}

void PianoRollWidget::requestFrame() {
    if (!isVisible() || width() <= 0 || height() <= 0) {
        m_frameImage = QImage();  // out of date: drawn afresh when shown
        return;
    }
    m_renderer->request(jobNow());
}

void PianoRollWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    requestFrame();
}

QSize PianoRollWidget::sizeHint() const { return {600, int(std::lround(220 * m_scale))}; }
// At its least the roll shows the next notes coming, whatever the text size: on a laptop at larger
// text its room goes to the controls a player reads.
QSize PianoRollWidget::minimumSizeHint() const { return {200, 90}; }

void PianoRollWidget::setPiece(const std::shared_ptr<const Piece>& piece) {
    if (m_source->piece == piece) return;
    m_source = std::make_shared<const RollSource>(makeRollSource(piece));
    // A dense piece opens closer, so its short notes are not mere dashes; the player's zoom is
    // the most it shows.
    m_frame.barsShown = zoomFor(*m_source, height() - 2 * kRollInset, m_preferredBars);
    m_gliding = false;
    m_frame.lookTicks = 0;
    m_target = nowTick(*m_source, m_moment, PlayClock::now());
    requestFrame();
}

void PianoRollWidget::setMoment(const RollMoment& moment) {
    const PlayClock::time_point now = PlayClock::now();
    const double shown = shownTick();
    const bool wasPlaying = m_moment.playing;
    const int pressedBefore = m_moment.pressCount[0] + m_moment.pressCount[1];
    m_moment = moment;
    const double target = nowTick(*m_source, m_moment, now);
    if (target != m_target || wasPlaying != moment.playing) m_frame.lookTicks = 0;
    if (target != m_target) {
        // A press of each hand at most, forward by less than a bar, glides there; anything else
        // (navigation, the ruler, the loop going round, a clock running) is where the roll stands
        // at once.
        const int pressed = moment.pressCount[0] + moment.pressCount[1] - pressedBefore;
        const double bar = m_source->piece ? 4 * m_source->piece->Time.ticksPerCrotchet : 0;
        m_gliding = moment.playing && wasPlaying && pressed >= 1 && pressed <= 2 && !clockRuns(m_moment, now) &&
                    target > shown && target - shown <= bar;
        m_glideFrom = shown;
        m_glideStart = now;
        m_target = target;
    }
    requestFrame();
    keepMoving();
}

void PianoRollWidget::keepMoving() {
    const PlayClock::time_point now = PlayClock::now();
    if (m_gliding && now - m_glideStart >= std::chrono::milliseconds(kGlideMillis)) m_gliding = false;
    const bool moving = m_gliding || clockRuns(m_moment, now);
    if (moving && !m_timer->isActive()) m_timer->start();
    if (!moving && m_timer->isActive()) m_timer->stop();
}

void PianoRollWidget::setLook(bool highContrast, double scale) {
    m_colours = &coloursFor(highContrast);
    m_scale = std::max(1.0, scale);
    updateGeometry();
    requestFrame();
}

void PianoRollWidget::setBarsShown(int bars) {
    m_frame.barsShown = m_preferredBars = std::clamp(bars, 1, 16);
    requestFrame();
}

double PianoRollWidget::targetTick() const { return nowTick(*m_source, m_moment, PlayClock::now()); }

bool PianoRollWidget::gliding() const {
    return m_gliding && PlayClock::now() - m_glideStart < std::chrono::milliseconds(kGlideMillis);
}

double PianoRollWidget::shownTick() const {
    const PlayClock::time_point now = PlayClock::now();
    const double target = nowTick(*m_source, m_moment, now);
    if (!m_gliding || target != m_target) return target;
    return m_glideFrom + (target - m_glideFrom) * glideShare(now - m_glideStart);
}

RollFrame PianoRollWidget::frameNow() const {
    RollFrame frame = m_frame;
    frame.width = width();
    frame.height = height();
    return frame;
}

Roll PianoRollWidget::currentRoll() const { return rollOf(*m_source, m_moment, shownTick(), frameNow()); }

KeyboardRange PianoRollWidget::range() const {
    return rangeFor(m_source->lowest, m_source->highest, m_moment.twoHands ? m_moment.splitNote : -1);
}

int PianoRollWidget::barAt(QPointF at) const {
    const QFontMetricsF fm(font());
    return barAtRoll(currentRoll(), at.x(), at.y(), fm.horizontalAdvance(QStringLiteral("0000")) + 6, fm.height() + 2);
}

bool PianoRollWidget::onBar(QPoint at) const { return barAt(at) >= 1; }

void PianoRollWidget::mousePressEvent(QMouseEvent* event) {
    const int bar = barAt(event->position());
    if (bar >= 1 && onBarChosen) onBarChosen(bar);
}

void PianoRollWidget::wheelEvent(QWheelEvent* event) {
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0) return;
    if (event->modifiers() & Qt::ControlModifier) {
        // Up shows fewer bars (closer), down more.
        const auto* at = std::find(std::begin(kBarChoices), std::end(kBarChoices), m_frame.barsShown);
        int index = at == std::end(kBarChoices) ? 2 : int(at - std::begin(kBarChoices));
        index = std::clamp(index - notches, 0, int(std::size(kBarChoices)) - 1);
        setBarsShown(kBarChoices[index]);
        if (onZoom) onZoom(m_frame.barsShown);
        event->accept();
        return;
    }
    if (m_moment.playing || !m_source->piece || !m_source->known) return;
    // A notch looks a quarter of the view further ahead (up) or back, never before the start.
    const Roll roll = currentRoll();
    if (roll.pixelsPerTick <= 0) return;
    const double quarter = roll.nowY / roll.pixelsPerTick / 4;
    m_frame.lookTicks = std::max(-roll.nowTick, m_frame.lookTicks + notches * quarter);
    event->accept();
    requestFrame();
}

void PianoRollWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const qreal ratio = devicePixelRatioF();
    const QSize wanted(int(std::lround(width() * ratio)), int(std::lround(height() * ratio)));
    if (m_frameImage.size() == wanted && m_frameImage.devicePixelRatio() == ratio) {
        p.drawImage(QPointF(0, 0), m_frameImage);
        return;
    }
    // No frame of this size yet (the first paint, a resize): drawn here once, then off this thread.
    paintRoll(p, currentRoll(), *m_colours, m_scale, QRectF(rect()));
    requestFrame();
}

void paintRoll(QPainter& p, const Roll& roll, const ViewColours& c, double scale, const QRectF& area) {
    p.save();
    p.translate(area.topLeft());
    const double width = area.width(), height = area.height();
    p.fillRect(QRectF(0, 0, width, height), c.rollBack);
    if (!roll.hint.empty()) {
        p.setPen(c.rollText);
        p.drawText(QRectF(8, 0, width - 16, height), Qt::AlignCenter | Qt::TextWordWrap,
                   QString::fromUtf8(roll.hint.c_str()));
        p.restore();
        return;
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    const double left = kRollInset, inner = std::max(1.0, width - 2 * kRollInset);
    if (roll.loopShade)
        p.fillRect(QRectF(0, roll.loopShade->first, width, roll.loopShade->second - roll.loopShade->first), c.loop);
    // Each C's line, to find one's place on the keys; the beats, faint; the bars, strong.
    // Lines as filled pixel rows and columns, the very pixels an aliased pen of a whole width
    // gives, many times faster: a whole frame of the gliding roll stays within a millisecond.
    const auto first = [](double at, int thick) { return int(std::floor(at + 0.5 - thick / 2.0)); };
    for (int note = (roll.range.lowest + 11) / 12 * 12; note <= roll.range.highest; note += 12) {
        const double x = keySpanOf(note, roll.range, left, inner).left;
        p.fillRect(QRect(first(x, 1), 0, 1, int(std::ceil(height))), c.rollBeatLine);
    }
    for (double y : roll.beats) p.fillRect(QRect(0, first(y, 1), int(std::ceil(width)), 1), c.rollBeatLine);
    const double barPen = std::max(1.0, scale);
    if (barPen == std::floor(barPen)) {
        for (const RollBarLine& bar : roll.bars)
            p.fillRect(QRect(0, first(bar.y, int(barPen)), int(std::ceil(width)), int(barPen)), c.rollBarLine);
    } else {
        p.setPen(QPen(c.rollBarLine, barPen));
        for (const RollBarLine& bar : roll.bars) p.drawLine(QPointF(0, bar.y), QPointF(width, bar.y));
    }

    const QColor hands[2] = {c.right, c.left}, soft[2] = {c.rightSoft, c.leftSoft};
    const double outline = std::max(2.0, 2 * scale);
    for (const RollNoteBox& n : roll.notes) {
        const int hand = std::clamp(n.hand, 0, 1);
        const QRectF box(n.box.x + 0.5, n.box.y, std::max(1.0, n.box.w - 1), n.box.h);
        p.fillRect(box, n.lit ? c.rollLit : n.soft ? soft[hand] : hands[hand]);
        if (n.lit) {
            p.setPen(QPen(hands[hand], outline));
            p.setBrush(Qt::NoBrush);
            p.drawRect(box.adjusted(outline / 2, outline / 2, -outline / 2, -outline / 2));
        } else if (n.next) {
            p.setPen(QPen(c.rollOutline, outline));
            p.setBrush(Qt::NoBrush);
            p.drawRect(box.adjusted(outline / 2, outline / 2, -outline / 2, -outline / 2));
        }
    }
    // Where the music stands, and the split between the hands.
    p.setPen(QPen(c.rollOutline, 1, Qt::DashLine));
    p.drawLine(QPointF(0, roll.nowY), QPointF(width, roll.nowY));
    if (roll.splitX >= 0) {
        p.setPen(QPen(c.split, std::max(2.0, 2 * scale), Qt::DashLine));
        p.drawLine(QPointF(roll.splitX, 0), QPointF(roll.splitX, height));
    }
    // The bars' numbers above their lines, on the roll's ground so notes never hide them.
    const QFontMetricsF fm(p.font());
    p.setPen(c.rollText);
    for (const RollBarLine& bar : roll.bars) {
        const QString number = QString::number(bar.written);
        const QRectF label(2, bar.y - fm.height() - 1, fm.horizontalAdvance(number) + 6, fm.height());
        if (label.bottom() < 0 || label.top() > height) continue;
        p.fillRect(label, c.rollBack);
        p.drawText(label, Qt::AlignCenter, number);
    }
    p.restore();
}

}  // namespace brv
