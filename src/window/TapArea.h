#pragma once

#include "performance/MidiMessage.h"
#include "ViewColours.h"
#include "performance/MovementDetectors.h"

#include <QWidget>

#include <functional>
#include <map>

namespace brv {

// The rests the window offers, in milliseconds, and how its menu names one ("after 0.8 s").
inline constexpr int kRestMillis[] = {500, 800, 1200, 2000};
inline QString restCaption(int millis) { return QStringLiteral("after %1 s").arg(millis / 1000.0); }

// A place on screen to play with a mouse, a touch screen or a switch: pressing it is a key going
// down, letting go the key coming up; every mouse button plays. The height of the press sets the velocity (top loud,
// bottom soft); in two-hand mode the left half plays the left hand and the right half the right hand; several touches
// are several keys. It hands its messages to `play` (the computer keyboard input).
class TapArea : public QWidget {
public:
    explicit TapArea(QWidget* parent = nullptr);

    std::function<void(ShortMessage)> play;
    // The hand mode and split note the keys are made for.
    std::function<std::pair<bool, int>()> handsAndSplit;
    // The velocity of a press at height y (0 at the top) of the area.
    int velocityAt(double y) const;
    QSize sizeHint() const override;
    // The colour set and the size (1 usual, larger for larger text) to draw in.
    void setLook(bool highContrast, double scale);

    // A press and its release made elsewhere (a mouse button over the window), as if at `at` here;
    // `id` tells presses apart (see MouseButtonId).
    void press(int id, QPointF at);
    void release(int id);
    // Each mouse button is a key of its own, so a switch on any of them plays and two held buttons
    // are two keys.
    static int mouseButtonId(Qt::MouseButton button);
    // A pointer resting still on the area this many seconds (0.3 to 2) plays, for an eye-gaze
    // tracker or a head mouse; the key it strikes is held until the pointer moves away or leaves.
    // 0 turns it off.
    void setRestToPlay(double seconds);
    double restToPlay() const { return m_restSeconds; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::map<int, ShortMessage> m_down;  // pointer or touch id -> the note-off its release sends
    const ViewColours* m_colours = &coloursFor(false);
    double m_scale = 1;
    double m_restSeconds = 0;
    RestingPointer m_rest;
    QPointF m_pointer;
    QTimer* m_restTimer = nullptr;  // the ring fills, and a rest completes, while the pointer is still
    void restMoved(QPointF at, bool inside);
};

}  // namespace brv
