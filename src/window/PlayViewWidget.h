#pragma once

#include "performance/PianoRoll.h"
#include "performance/PlayView.h"
#include "performance/StripLayout.h"
#include "ViewColours.h"

#include <QWidget>

#include <functional>

namespace brv {

// A piano keyboard (A0 to C8, or the piece's range) with the keys each hand sounds lit (right hand orange, left hand
// blue) and the keys of each hand's next step marked, the split note shown in two-hand mode; under
// it a ruler of the piece's bars, the current one marked, where a click goes to a bar. It only
// draws the PlayView it is given, on the window thread, laid out as every face lays it out
// (StripOf).
class PlayViewWidget : public QWidget {
public:
    explicit PlayViewWidget(QWidget* parent = nullptr);

    void setView(const PlayView& view);
    // The keys shown: the whole keyboard, or the piece's range as the roll above shows it.
    void setRange(KeyboardRange range);
    KeyboardRange range() const { return m_range; }
    const PlayView& view() const { return m_view; }
    // Called with the bar a click on the ruler chose.
    std::function<void(int)> onBarChosen;
    // The bar under x on the ruler, -1 where there is none.
    int barAt(int x) const;
    // Whether `at` lies on the ruler (a click there goes to a bar).
    bool onRuler(QPoint at) const;
    QSize sizeHint() const override;
    // The colour set and the size (1 usual, larger for larger text) to draw in.
    void setLook(bool highContrast, double scale);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    StripLayout layout() const;
    PlayView m_view;
    KeyboardRange m_range = kFullKeyboard;
    const ViewColours* m_colours = &coloursFor(false);
    double m_scale = 1;
};

}  // namespace brv
