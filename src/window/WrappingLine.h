#pragma once

#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

namespace brv {

// A label that wraps its text and asks for the lines it needs at the width it has, without telling
// its layout that its height follows its width: the window's scroll area would then size the whole
// window to its preferred height and scroll the roll, the strip and the progress line away.
class WrappingLine : public QLabel {
public:
    explicit WrappingLine(QWidget* parent) : QLabel(parent) { setWordWrap(true); }
    bool hasHeightForWidth() const override { return false; }
    QSize minimumSizeHint() const override { return {QLabel::minimumSizeHint().width(), neededHeight()}; }
    QSize sizeHint() const override { return {QLabel::sizeHint().width(), neededHeight()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        if (event->size().width() != event->oldSize().width()) updateGeometry();
    }

private:
    int neededHeight() const { return heightForWidth(std::max(width(), 100)); }
};

}  // namespace brv
