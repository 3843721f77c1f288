#pragma once

#include "RollRenderer.h"
#include "ViewColours.h"
#include "performance/PianoRoll.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class QTimer;

namespace brv {

// The notes of the next bars falling towards the keyboard strip, key for key above it: what
// RollOf gives for the play state, drawn. In step mode it glides to the next step in a short
// animation (what is lit and outlined always shows the state as it is); in the beat and bar modes
// it runs with the score clock. A click on a bar line or number goes to that bar; the wheel looks
// ahead or back while not playing; Ctrl+wheel shows more or fewer bars. Its frames are drawn on a
// thread of their own and only copied to the screen here, so a key never waits for a frame.
class PianoRollWidget : public QWidget {
public:
    explicit PianoRollWidget(QWidget* parent = nullptr);

    // The piece whose notes it shows (its notes are gathered once per piece).
    void setPiece(const std::shared_ptr<const Piece>& piece);
    // What of the play state to show, as of now.
    void setMoment(const RollMoment& moment);
    void setLook(bool highContrast, double scale);
    void setBarsShown(int bars);
    int barsShown() const { return m_frame.barsShown; }
    int preferredBars() const { return m_preferredBars; }

    // The roll as it would be drawn now, and the keys it spans (the strip takes the same).
    Roll currentRoll() const;
    KeyboardRange range() const;
    // Where the music stands (NowTick), and where the roll shows it standing now (behind it only
    // while gliding there, at most kGlideMillis).
    double targetTick() const;
    double shownTick() const;
    bool gliding() const;
    static constexpr int kGlideMillis = 120;

    std::function<void(int)> onBarChosen;
    std::function<void(int)> onZoom;  // the number of bars Ctrl+wheel chose
    // Whether a click at `at` chooses a bar (elsewhere a click does nothing here).
    bool onBar(QPoint at) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int m_preferredBars = 4;  // the zoom the player chose; a dense piece may open closer
    int barAt(QPointF at) const;
    void keepMoving();
    RollFrame frameNow() const;
    RollJob jobNow() const;
    void requestFrame();  // the roll as it is now, drawn off this thread, shown when done

    std::shared_ptr<const RollSource> m_source;
    RollMoment m_moment;
    RollFrame m_frame;
    double m_glideFrom = 0, m_target = 0;
    PlayClock::time_point m_glideStart{};
    bool m_gliding = false;
    QTimer* m_timer = nullptr;
    const ViewColours* m_colours = &coloursFor(false);
    double m_scale = 1;
    QImage m_frameImage;                       // the newest frame drawn
    std::unique_ptr<RollRenderer> m_renderer;  // last: stopped first, before what it reads goes
};

// Draws `roll` filling `area`: the bench draws frames with it as the widget does.
void paintRoll(class QPainter& painter, const Roll& roll, const ViewColours& colours, double scale, const QRectF& area);

}  // namespace brv
