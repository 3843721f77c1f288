// The window's keys and mouse buttons as an instrument: the computer keyboard by where a key is,
// and a click where it does nothing else, while playing from the computer keyboard.
#include "MainWindow.h"

#include "PianoRollWidget.h"
#include "PlayViewWidget.h"
#include "TapArea.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace brv {

// --- The computer keyboard as an instrument ---------------------------------------------------

namespace {

// The rows of a US keyboard as Qt names its keys, for platforms that give no physical key code.
constexpr std::string_view kKeyRows[] = {"1234567890-=", "QWERTYUIOP[]", "ASDFGHJKL;'", "ZXCVBNM,./"};

// A key's physical place. Linux (X11, Wayland) and Windows report the keyboard's own scan code,
// the same for a key wherever a layout puts its letter; elsewhere the US letter stands in for it.
ComputerKey physicalKey(const QKeyEvent& event) {
    const QString platform = QGuiApplication::platformName();
    int code = -1;  // a Linux input event code (the PC scan code of these keys)
    if (platform == QLatin1String("xcb") || platform == QLatin1String("wayland")) {
        code = int(event.nativeScanCode()) - 8;
    } else if (platform == QLatin1String("windows")) {
        code = int(event.nativeScanCode());
    }
    if (code > 0) return computerKeyAtCode(code);
    if (event.key() == Qt::Key_Space) return {4, 0};
    if (event.key() == Qt::Key_Return) return {4, 1};
    if (event.key() == Qt::Key_Enter) return {4, 2};
    const QString text = QKeySequence(event.key()).toString();
    if (text.size() != 1) return {};
    for (int row = 0; row < 4; ++row)
        if (const auto column = kKeyRows[row].find(char(text[0].toUpper().toLatin1()));
            column != std::string_view::npos)
            return {row, int(column)};
    return {};
}

}  // namespace

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_area && event->type() == QEvent::Resize) {
        placeControls();
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
        event->type() == QEvent::MouseButtonRelease)
        return playMouseButton(watched, static_cast<QMouseEvent*>(event));
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QMainWindow::eventFilter(watched, event);
    // Keys play only while playing from the computer keyboard with this window in front, and never
    // while the player types a bar number.
    if (!m_computerKeys || !m_computerKeys->listening()) {
        m_heldKeys.clear();
        return false;
    }
    if (!isActiveWindow() || QApplication::activeModalWidget()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The bar box takes what a bar number needs; every other key plays, so a player whose focus
    // was left there never types letters into it in place of playing.
    if (QApplication::focusWidget() == m_panes.at(Pane::BarEntry) && barBoxTakes(*key)) return false;
    // Space and Enter on a focused button press it, so a player who uses only the keyboard can
    // always stop and move (Qt presses a main window's buttons with Space only).
    if (auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        button && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        if (key->key() == Qt::Key_Space) return false;
        if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) button->click();
        return true;
    }
    const ComputerKey place = physicalKey(*key);
    if (place.row < 0) return false;  // Escape and the rest keep their own meaning
    const int identity = key->nativeScanCode() ? int(key->nativeScanCode()) : key->key();
    if (key->isAutoRepeat()) return true;
    if (event->type() == QEvent::KeyPress) {
        if (m_heldKeys.count(identity)) return true;
        const bool twoHands = m_session->choices().twoHands;
        const int split = int(m_session->playState().with([](PlayState& s) { return s.SplitNote; }));
        const ShortMessage down = computerKeyMessage(place, true, twoHands, split);
        m_heldKeys[identity] = computerKeyMessage(place, false, twoHands, split);
        m_computerKeys->play(down);
    } else if (auto held = m_heldKeys.find(identity); held != m_heldKeys.end()) {
        const ShortMessage up = held->second;
        m_heldKeys.erase(held);
        m_computerKeys->play(up);
    }
    return true;
}

// What the bar box keeps while playing: digits and the keys that edit or leave it.
bool MainWindow::barBoxTakes(const QKeyEvent& key) {
    const QString text = key.text();
    if (text.size() == 1 && text[0].isDigit()) return true;
    switch (key.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter: return true;
    default: return false;
    }
}

// After a command that starts or moves the play, the focus leaves any box for the tap area, where
// every key plays.
void MainWindow::focusWhereKeysPlay() {
    if (m_tapArea && m_tapArea->isVisible()) m_tapArea->setFocus(Qt::OtherFocusReason);
}

// While the computer keyboard plays, a mouse button pressed where a click does nothing else (the
// window's ground, its captions, the progress line, the keyboard strip) plays as the tap area
// does, at the height of its middle: a switch that clicks can then play wherever the pointer rests.
bool MainWindow::playMouseButton(QObject* watched, QMouseEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this || !m_computerKeys || !m_computerKeys->listening() || !isActiveWindow() ||
        QApplication::activeModalWidget())
        return false;
    const bool idle = widget == this || widget == m_content || widget == m_area || widget == m_progress ||
                      (widget->parentWidget() == m_area && qobject_cast<QLabel*>(widget)) ||
                      (widget == m_strip && !m_strip->onRuler(event->position().toPoint())) ||
                      (widget == m_roll && !m_roll->onBar(event->position().toPoint()));
    if (!idle) return false;
    focusWhereKeysPlay();
    const int id = TapArea::mouseButtonId(event->button());
    if (event->type() == QEvent::MouseButtonRelease) {
        m_tapArea->release(id);
    } else {
        const QPointF at = m_tapArea->mapFromGlobal(event->globalPosition());
        m_tapArea->press(id, QPointF(at.x(), m_tapArea->height() / 2.0));
    }
    return true;
}

// Keys still down when the window loses the keyboard are let go, so no step hangs on them.
void MainWindow::releaseHeldKeys() {
    const auto held = std::exchange(m_heldKeys, {});
    if (m_computerKeys)
        for (const auto& [identity, up] : held) m_computerKeys->play(up);
}

}  // namespace brv
