#pragma once

#include "performance/MidiMessage.h"

#include <QWidget>

#include <functional>
#include <map>

namespace brv {

// A place on screen to play with a mouse, a touch screen or a switch: pressing it is a key going
// down, letting go the key coming up. The height of the press sets the velocity (top loud, bottom
// soft); in two-hand mode the left half plays the left hand and the right half the right hand;
// several touches are several keys. It hands its messages to `play` (the computer keyboard input).
class TapArea : public QWidget {
public:
    explicit TapArea(QWidget* parent = nullptr);

    std::function<void(ShortMessage)> play;
    // The hand mode and split note the keys are made for.
    std::function<std::pair<bool, int>()> handsAndSplit;
    // The velocity of a press at height y (0 at the top) of the area.
    int velocityAt(double y) const;
    QSize sizeHint() const override { return {600, 56}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void down(int id, QPointF at);
    void up(int id);
    std::map<int, ShortMessage> m_down;  // pointer or touch id -> the note-off its release sends
};

}  // namespace brv
