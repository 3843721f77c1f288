#include "MainWindow.h"

#include "PianoRollWidget.h"
#include "PlayViewWidget.h"
#include "TapArea.h"
#include "MovementPanel.h"

#include "score/PieceKinds.h"
#include "score/TextHelpers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QSplitter>
#include <QScreen>
#include <QMouseEvent>
#include <QKeySequence>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QRegularExpressionValidator>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QThread>
#include <QVBoxLayout>
#include <QScopedValueRollback>
#include <QTimer>
#include <QStatusBar>
#include <QShortcut>
#include <QSettings>

#include <algorithm>
#include <utility>
#include <cmath>

#ifndef BRV_VERSION
#define BRV_VERSION "0"
#endif

namespace brv {

QString fromCrLf(std::string_view text) {
    QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QString MainWindow::programName() { return QStringLiteral("Brenvolada"); }

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = size / 64.0;
        // Three white keys with two black ones, and a note floating above: any key plays the piece.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2b, 0x4a, 0x6f));
        p.drawRoundedRect(QRectF(0, 0, size, size), 10 * s, 10 * s);
        p.setBrush(Qt::white);
        for (int k = 0; k < 3; ++k) p.drawRoundedRect(QRectF((8 + k * 16.5) * s, 30 * s, 15 * s, 28 * s), 2 * s, 2 * s);
        p.setBrush(QColor(0x15, 0x15, 0x15));
        for (int k = 0; k < 2; ++k) p.drawRect(QRectF((19 + k * 16.5) * s, 30 * s, 9 * s, 16 * s));
        p.setBrush(QColor(0xf2, 0xb1, 0x34));
        p.drawEllipse(QRectF(30 * s, 16 * s, 11 * s, 8 * s));
        p.drawRect(QRectF(39 * s, 4 * s, 2.5 * s, 16 * s));
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Always queued, even on the window thread: the engine tells while it holds the play state (keys of
// the computer keyboard are played on the window thread), and the view reads the play state.
void MainWindow::playStateChanged() {
    if (m_viewPending.exchange(true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            drainPaneUpdates();  // the panes first, as the engine wrote them
            m_viewPending = false;
            refreshView();
        },
        Qt::QueuedConnection);
}

// The strip, the progress line and the title, from the play state as it is now.
void MainWindow::refreshView() {
    const bool twoHands = m_session->choices().twoHands;
    std::shared_ptr<const Piece> piece;
    RollMoment moment;
    const PlayView view = m_session->playState().with([&](PlayState& s) {
        piece = s.piece;
        moment = momentOf(s, twoHands);
        return viewOf(s, twoHands);
    });
    m_roll->setPiece(piece);
    markRollBars();  // a new piece may open closer than the zoom chosen
    m_roll->setMoment(moment);
    m_strip->setRange(m_roll->range());
    m_strip->setView(view);
    m_tapArea->update();  // its halves and their labels follow the hand mode
    m_progress->setText(QString::fromStdString(progressText(view)));
    QString title = programName() + QStringLiteral(" ") + QStringLiteral(BRV_VERSION);
    if (piece->RightStepCount + piece->LeftStepCount > 0) {
        const QString shown = QString::fromStdString(pieceName(m_session->piece(), piece->Title));
        if (!shown.isEmpty()) title = shown + QStringLiteral(" - ") + title;
    }
    setWindowTitle(title);
}

MainWindow::MainWindow(std::unique_ptr<MidiSystem> midi, LineSource* lines) : m_midi(std::move(midi)) {
    auto computerKeys = std::make_unique<ComputerKeyboardBackend>();
    m_computerKeys = computerKeys.get();
    m_midi->addFirst(std::move(computerKeys));
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(programName() + QStringLiteral(" ") + QStringLiteral(BRV_VERSION));
    setWindowIcon(programIcon());
    buildControls();
    buildMenus();
    m_session = std::make_unique<Session>(*this, *this, *m_midi, lines, nullptr,
                                          QCoreApplication::applicationDirPath().toStdString());
    buildStatusLine();
    nameForAssistiveTechnology();
    connectEvents();
    m_session->load(savedDevices());
    applyInputSettings();
    {
        const QSettings settings;
        m_textScale = std::clamp(settings.value(QStringLiteral("view/textSize"), 100).toInt(), 100, 150) / 100.0;
        m_highContrast = settings.value(QStringLiteral("view/highContrast"), false).toBool();
        m_logShown = settings.value(QStringLiteral("view/showLog"), true).toBool();
        m_roll->setBarsShown(settings.value(QStringLiteral("view/rollBars"), 4).toInt());
    }
    applyLook();
    showLog(m_logShown);
    chooseRollBars(m_roll->barsShown());
    chooseRestToPlay(QSettings().value(QStringLiteral("input/restMillis"), 0).toInt());
    m_splitter->restoreState(QSettings().value(QStringLiteral("view/splitter")).toByteArray());
    connect(m_splitter, &QSplitter::splitterMoved, this,
            [this] { QSettings().setValue(QStringLiteral("view/splitter"), m_splitter->saveState()); });
    // The first size: all the controls, and the roll as tall as it likes to be, if the screen has room.
    QSize first = minimumSize() +
                  QSize(0, m_roll->sizeHint().height() - m_roll->minimumSizeHint().height() +
                               m_controlsScroll->sizeHint().height() - m_controlsScroll->minimumSizeHint().height());
    first.setWidth(std::max(first.width(), 1000));  // the status line then fits on one or two lines
    if (const QScreen* shown = screen()) first = first.boundedTo(shown->availableGeometry().size() - QSize(16, 48));
    resize(first.expandedTo(minimumSize()));
    m_deviceWatch = new QTimer(this);
    m_deviceWatch->setInterval(500);
    connect(m_deviceWatch, &QTimer::timeout, this, [this] {
        if (!m_session->playback().playing()) return;
        m_session->checkDevices();
        m_session->updateTakeState();
    });
    m_deviceWatch->start();
    rebuildRecentMenu();
    QApplication::instance()->installEventFilter(this);
}

// --- Devices remembered between runs ---------------------------------------------------------

DeviceChoice MainWindow::savedDevices() const {
    QSettings settings;
    return {settings.value(QStringLiteral("devices/input")).toString().toStdString(),
            settings.value(QStringLiteral("devices/output")).toString().toStdString()};
}

void MainWindow::saveDevices() {
    if (m_listing) return;  // the program filling the lists is not the player choosing
    const DeviceChoice chosen = m_session->chosenDevices();
    QSettings settings;
    settings.setValue(QStringLiteral("devices/input"), QString::fromStdString(chosen.input));
    // An output that is not chosen is written as a line break: "none", not "never chosen".
    settings.setValue(QStringLiteral("devices/output"),
                      chosen.output.empty() ? QStringLiteral("\n") : QString::fromStdString(chosen.output));
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) releaseHeldKeys();
    // A keyboard plugged in while the program ran shows up when the player comes back to it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_session && !m_closed &&
        !m_session->playback().playing() && !QApplication::activeModalWidget())
        m_session->refreshDevices();
}

// The status line as high as its longest part needs at the window's width: Qt would size it for
// the narrowest its parts may be, many lines high.
void MainWindow::fitStatusLine() {
    if (!m_midiStatus) return;
    const int each = std::max(80, (std::max(width(), m_content->minimumSizeHint().width()) - 12) / 3);
    int high = fontMetrics().height();
    for (QLabel* part : {m_midiStatus, m_synthStatus, m_noticeStatus})
        if (!part->text().isEmpty()) high = std::max(high, part->heightForWidth(each));
    statusBar()->setFixedHeight(high + 6);
}

// The window is never smaller than what it holds, unless the screen is: then what it holds scrolls.
void MainWindow::fitToScreen() {
    if (auto* layout = m_content->layout()) layout->activate();
    QSize wanted = m_content->minimumSizeHint().expandedTo(m_content->minimumSize());
    fitStatusLine();
    wanted.rheight() += menuBar()->sizeHint().height() + statusBar()->height();
    if (const QScreen* shown = screen()) {
        // Room for the window's frame and title, which the window system adds around it.
        const QSize room = shown->availableGeometry().size() - QSize(16, 48);
        // Scrolling up and down takes a scroll bar's width beside what it holds.
        if (wanted.height() > room.height()) wanted.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
        wanted = wanted.boundedTo(room);
    }
    setMinimumSize(wanted);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    fitStatusLine();
}

MainWindow::~MainWindow() {
    if (!m_closed) m_session->unload();
    delete std::exchange(m_movement, nullptr);  // it closes its devices into inputs the MIDI layer owns
}

void MainWindow::connectEvents() {
    Playback& playback = m_session->playback();
    auto button = [this](const char* name) { return findChild<QPushButton*>(QString::fromUtf8(name)); };
    connect(button("Command1"), &QPushButton::clicked, this, [this] {
        // Start plays from the beginning: a bar left in the box would say otherwise.
        if (auto* box = static_cast<QLineEdit*>(m_panes.at(Pane::BarEntry)); !box->text().isEmpty()) {
            const QSignalBlocker quiet(box);
            box->clear();
            setStatus(StatusPart::Notice, "Playing from the beginning: the bar box was cleared (type a bar there "
                                          "while playing to go to it).");
        }
        m_session->startPlaying();
        focusWhereKeysPlay();
    });
    connect(button("Command2"), &QPushButton::clicked, this, [this] { m_session->stop(); });
    connect(button("Command3"), &QPushButton::clicked, this, [this] { quit(); });
    connect(button("Command4"), &QPushButton::clicked, this, [this] {
        m_session->goToBar();
        focusWhereKeysPlay();
    });
    connect(button("CompasEndavant"), &QPushButton::clicked, this, [this, &playback] {
        playback.nextBar();
        focusWhereKeysPlay();
    });
    connect(button("CompasEnrera"), &QPushButton::clicked, this, [this, &playback] {
        playback.previousBar();
        focusWhereKeysPlay();
    });
    auto* barBox = findChild<QLineEdit*>(QStringLiteral("Text5"));
    connect(barBox, &QLineEdit::textChanged, this,
            [&playback](const QString& text) { playback.barBoxChanged(text.toStdString()); });
    // Enter ends the bar number: the keys play again.
    connect(barBox, &QLineEdit::returnPressed, this, [this] { focusWhereKeysPlay(); });
    for (const char* name : {"List2", "List3"}) {
        auto* list = findChild<QListWidget*>(QString::fromUtf8(name));
        const bool inputs = std::string_view(name) == "List2";
        connect(list, &QListWidget::itemSelectionChanged, this, [this, list, inputs] {
            if (m_listing) return;  // the program filling the lists is not the player choosing
            const int row = list->selectedItems().isEmpty() ? -1 : list->row(list->selectedItems().front());
            if (inputs) {
                m_session->chooseInput(row);
            } else {
                m_session->chooseOutput(row);
            }
            saveDevices();
            applyInputSettings();
        });
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_session->playback().playing()) m_session->allNotesOff();
    });
    connect(findChild<QCheckBox*>(QStringLiteral("Check2")), &QCheckBox::clicked, this,
            [this](bool checked) { m_session->setShowNotes(checked); });
    auto menuItem = [this](const char* name, auto run) {
        connect(findChild<QAction*>(QString::fromUtf8(name)), &QAction::triggered, this, run);
    };
    menuItem("mnuOpenItem2", [this] { runOpen(0); });
    menuItem("mnuOpenItem3", [this] { runOpen(1); });
    menuItem("mnuOpenItem", [this] { runOpen(2); });
    menuItem("SavePerformance", [this] { m_session->savePerformanceAs(); });
    menuItem("Quit", [this] { quit(); });
    menuItem("HelpAbout", [this] { showAbout(); });
    menuItem("HelpKeys", [this] { showKeys(); });
    for (int percent : {100, 125, 150})
        menuItem(QStringLiteral("TextSize%1").arg(percent).toUtf8().constData(), [this, percent] {
            QSettings().setValue(QStringLiteral("view/textSize"), percent);
            m_textScale = percent / 100.0;
            applyLook();
        });
    connect(findChild<QAction*>(QStringLiteral("ShowLog")), &QAction::toggled, this, [this](bool on) { showLog(on); });
    for (int bars : {1, 2, 4, 8, 16})
        menuItem(QStringLiteral("RollBars%1").arg(bars).toUtf8().constData(), [this, bars] { chooseRollBars(bars); });
    for (int ms : {0, kRestMillis[0], kRestMillis[1], kRestMillis[2], kRestMillis[3]})
        menuItem(QStringLiteral("Rest%1").arg(ms).toUtf8().constData(), [this, ms] { chooseRestToPlay(ms); });
    connect(findChild<QAction*>(QStringLiteral("HighContrast")), &QAction::toggled, this, [this](bool on) {
        QSettings().setValue(QStringLiteral("view/highContrast"), on);
        m_highContrast = on;
        applyLook();
    });
    // Ctrl+O opens a piece of the kind opened last (a MIDI file the first time).
    auto* openAgain = new QShortcut(QKeySequence::Open, this);
    connect(openAgain, &QShortcut::activated, this,
            [this] { runOpen(QSettings().value(QStringLiteral("open/kind"), 0).toInt()); });
    menuItem("mapLoadItem", [this] { m_session->loadMap(); });
    menuItem("mapSaveItem", [this] { m_session->saveMap(); });
    menuItem("mapSaveasItem", [this] { m_session->saveMapAs(); });
    // A listing is written into the log: the log comes back to show it.
    menuItem("mapShowItem", [this] {
        showLog(true);
        m_session->showMap();
    });
    menuItem("ShowVoices", [this] {
        showLog(true);
        m_session->showVoices();
    });
    menuItem("NotaMinima", [this] { m_session->changeNoteDivisor(); });
    menuItem("TimeSignature", [this] { m_session->changeTimeUnits(); });
    menuItem("RefreshDevices", [this] { m_session->refreshDevices(); });
    menuItem("LoopBars", [this] { m_session->loopBars(); });
    menuItem("ChooseHands", [this] { chooseHands(); });
    menuItem("InputSettings", [this] { editInput(); });
    connect(button("ChooseHandsButton"), &QPushButton::clicked, this, [this] { chooseHands(); });
    menuItem("AllNotesOff", [this] { m_session->allNotesOff(); });
    menuItem("Note_Split", [this] { m_session->changeSplitNote(); });
    // The check mark is the Session's to flip: undo the one Qt made on its own.
    auto* dontMap = findChild<QAction*>(QStringLiteral("Dont_map"));
    connect(dontMap, &QAction::triggered, this, [this, dontMap](bool checked) {
        dontMap->setChecked(!checked);
        m_session->setBalanceOff(checked);
    });
    // The Session shows the way of playing in force on these items.
    for (const auto& [name, plays] :
         {std::pair{"PressPlaysStep", PressPlays::Step}, std::pair{"PressPlaysBeat", PressPlays::Beat},
          std::pair{"PressPlaysBar", PressPlays::Bar}})
        menuItem(name, [this, plays] { m_session->choosePressPlays(plays); });
    auto* everyBeat = findChild<QAction*>(QStringLiteral("EveryBeat"));
    connect(everyBeat, &QAction::triggered, this, [this, everyBeat](bool checked) {
        everyBeat->setChecked(!checked);  // the session sets the mark it keeps
        m_session->toggleEveryBeat();
    });
    auto* playRepeats = findChild<QAction*>(QStringLiteral("PlayRepeats"));
    connect(playRepeats, &QAction::triggered, this, [this, playRepeats](bool checked) {
        playRepeats->setChecked(!checked);
        m_session->togglePlayRepeats();
    });
    menuItem("OrnamentsEach", [this] { m_session->chooseOrnaments(true); });
    menuItem("OrnamentsLeftOut", [this] { m_session->chooseOrnaments(false); });
    auto* leftPlaysItself = findChild<QAction*>(QStringLiteral("LeftPlaysItself"));
    connect(leftPlaysItself, &QAction::triggered, this, [this, leftPlaysItself](bool checked) {
        leftPlaysItself->setChecked(!checked);
        m_session->toggleLeftPlaysItself();
    });
    connect(findChild<QRadioButton*>(QStringLiteral("Option1")), &QRadioButton::clicked, this,
            [this] { m_session->selectOneHand(); });
    connect(findChild<QRadioButton*>(QStringLiteral("Option2")), &QRadioButton::clicked, this,
            [this] { m_session->selectTwoHands(); });
    connect(button("Command8"), &QPushButton::clicked, this, [this] { m_session->selectTwoHands(); });
    connect(button("Command_var_hands"), &QPushButton::clicked, this, [this] { m_session->editJoinedBars(); });
    connect(button("Command9"), &QPushButton::clicked, this, [this] { m_session->editVoiceBalance(); });
    connect(findChild<QCheckBox*>(QStringLiteral("Check3")), &QCheckBox::clicked, this,
            [this](bool checked) { m_session->setPlayAllNotes(checked); });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!m_closed) {
        if (!m_session->mayClose()) {  // the player chose to stay with what they made
            event->ignore();
            return;
        }
        m_session->unload();
        m_closed = true;
    }
    event->accept();
}

// Exit and File > Quit: as closing the window, then the program ends.
void MainWindow::quit() {
    if (!m_closed) {
        if (!m_session->mayClose()) return;
        m_session->unload();
        m_closed = true;
    }
    hide();
    close();
    QApplication::quit();
}

void MainWindow::runOpen(int kind) {
    const std::string before = m_session->piece().path;
    switch (kind) {
    case 1: m_session->openMidiXmlFile(); break;
    case 2: m_session->openMusicXmlFile(); break;
    default: m_session->openMidiFile(); break;
    }
    if (!m_session->piece().path.empty() && m_session->piece().path != before) rememberOpened(kind);
}

void MainWindow::rememberOpened(int kind) {
    QSettings settings;
    settings.setValue(QStringLiteral("open/kind"), kind);
    QStringList recent = recentPieces();
    const QString path = QString::fromStdString(m_session->piece().path);
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > 8) recent.removeLast();
    settings.setValue(QStringLiteral("recent"), recent);
    rebuildRecentMenu();
}

QStringList MainWindow::recentPieces() const { return QSettings().value(QStringLiteral("recent")).toStringList(); }

void MainWindow::rebuildRecentMenu() {
    m_recentMenu->clear();
    const QStringList recent = recentPieces();
    for (const QString& path : recent) {
        QAction* action = m_recentMenu->addAction(QFileInfo(path).fileName());
        action->setToolTip(path);
        action->setData(path);
        connect(action, &QAction::triggered, this, [this, path] { openPiece(path.toStdString()); });
    }
    m_recentMenu->setEnabled(!recent.isEmpty());
}

// Off, or a rest among those the menu offers (a setting from elsewhere is brought to the nearest).
void MainWindow::chooseRestToPlay(int millis) {
    int chosen = 0;
    for (int ms : kRestMillis)
        if (millis > 0 && (chosen == 0 || std::abs(ms - millis) < std::abs(chosen - millis))) chosen = ms;
    QSettings().setValue(QStringLiteral("input/restMillis"), chosen);
    m_tapArea->setRestToPlay(chosen / 1000.0);
    if (auto* action = findChild<QAction*>(QStringLiteral("Rest%1").arg(chosen))) action->setChecked(true);
}

void MainWindow::openPiece(const std::string& path) {
    const QString name = QString::fromStdString(path);
    if (!QFileInfo(name).isFile()) {
        QStringList recent = recentPieces();
        if (recent.removeAll(name) > 0) {
            QSettings().setValue(QStringLiteral("recent"), recent);
            rebuildRecentMenu();
            showMessage("The piece " + path + " is no longer there, so it leaves the list of recent pieces.");
            return;
        }
    }
    if (!m_session->openFile(path) || m_session->piece().path != path) return;
    // The next open dialog starts beside this piece, as it would after choosing it in one.
    QSettings().setValue(QStringLiteral("dialogs/folder"), QFileInfo(name).absolutePath());
    const PieceKind kind = kindOfPath(path);
    rememberOpened(kind == PieceKind::MidiXml ? 1 : kind == PieceKind::MusicXml ? 2 : 0);
}

// --- UserPort -------------------------------------------------------------------------------

void MainWindow::insertLog(std::string_view text) { post({PaneUpdate::Insert, Pane::Log, std::string(text)}); }
void MainWindow::setPane(Pane pane, std::string_view text) { post({PaneUpdate::Replace, pane, std::string(text)}); }

void MainWindow::setLabel(Label label, std::string_view caption) {
    QString text = QString::fromUtf8(caption.data(), qsizetype(caption.size()));
    // The hands' voices say which hand they are.
    if (label == Label::RightVoices && !text.isEmpty()) text = QStringLiteral("Right: ") + text;
    if (label == Label::LeftVoices && !text.isEmpty()) text = QStringLiteral("Left: ") + text;
    m_labels.at(label)->setText(text);
}

QWidget* MainWindow::widgetOf(Control control) const {
    auto it = m_controls.find(control);
    return it == m_controls.end() ? nullptr : it->second;
}

void MainWindow::setEnabled(Control control, bool enabled) {
    if (auto it = m_actions.find(control); it != m_actions.end()) it->second->setEnabled(enabled);
    if (QWidget* w = widgetOf(control)) w->setEnabled(enabled);
}

bool MainWindow::isChecked(Control control) const {
    if (auto it = m_actions.find(control); it != m_actions.end()) return it->second->isChecked();
    if (auto* b = qobject_cast<QAbstractButton*>(widgetOf(control))) return b->isChecked();
    return false;
}

void MainWindow::setChecked(Control control, bool checked) {
    if (auto it = m_actions.find(control); it != m_actions.end()) it->second->setChecked(checked);
    if (auto* b = qobject_cast<QAbstractButton*>(widgetOf(control))) {
        // An option button of a group cannot be cleared while it is exclusive.
        const bool exclusive = b->autoExclusive();
        b->setAutoExclusive(false);
        b->setChecked(checked);
        b->setAutoExclusive(exclusive);
    }
}

int MainWindow::selectedIndex(Control list) const {
    auto* w = qobject_cast<QListWidget*>(widgetOf(list));
    if (!w || w->selectedItems().isEmpty()) return -1;
    return w->row(w->selectedItems().front());
}

// A list is filled again only when its devices changed, so a row the player is on stays put.
void MainWindow::fillList(Control list, const std::vector<std::string>& items, int chosen) {
    auto* w = qobject_cast<QListWidget*>(widgetOf(list));
    if (!w) return;
    const QScopedValueRollback<bool> listing(m_listing, true);
    bool same = w->count() == qsizetype(items.size());
    for (int row = 0; same && row < w->count(); ++row)
        same = w->item(row)->text() == QString::fromStdString(items[std::size_t(row)]);
    if (!same) {
        w->clear();
        for (const std::string& item : items) w->addItem(QString::fromStdString(item));
    }
    if (chosen >= 0 && chosen < w->count()) {
        w->setCurrentRow(chosen);
    } else {
        w->clearSelection();
        w->setCurrentRow(-1);
    }
}

void MainWindow::playingChanged(bool playing) {
    setEnabled(Control::InputDevices, !playing);
    setEnabled(Control::OutputDevices, !playing);
    setEnabled(Control::StartPlaying, !playing);
    setEnabled(Control::StopPlaying, playing);
}

void MainWindow::controlsChanged(const ControlState& s) {
    const std::pair<Control, bool> marks[] = {
        {Control::OneHand, s.oneHand},
        {Control::TwoHands, s.twoHands},
        {Control::ShowNotes, s.showNotes},
        {Control::PlayAllNotes, s.playAllNotes},
        {Control::BalanceOff, s.balanceOff},
        {Control::PressPlaysStep, s.pressPlays == int(PressPlays::Step)},
        {Control::PressPlaysBeat, s.pressPlays == int(PressPlays::Beat)},
        {Control::PressPlaysBar, s.pressPlays == int(PressPlays::Bar)},
        {Control::LeftPlaysItself, s.leftPlaysItself},
        {Control::EveryBeat, s.everyBeat},
        {Control::PlayRepeats, s.playRepeats},
        {Control::OrnamentsEach, s.ornamentsEach},
        {Control::OrnamentsLeftOut, !s.ornamentsEach},
    };
    const std::pair<Control, bool> offered[] = {
        {Control::VariableHands, s.joinedBarsEditable},       {Control::SavePerformance, s.takeToSave},
        {Control::LeftPlaysItself, s.leftPlaysItselfOffered}, {Control::EveryBeat, s.everyBeatOffered},
        {Control::PlayRepeats, s.playRepeatsOffered},         {Control::OrnamentsEach, s.ornamentsOffered},
        {Control::OrnamentsLeftOut, s.ornamentsOffered},
    };
    for (const auto& [control, on] : marks) setChecked(control, on);
    for (const auto& [control, on] : offered) setEnabled(control, on);
    fillList(Control::InputDevices, s.inputs, s.input);
    fillList(Control::OutputDevices, s.outputs, s.output);
    if (m_movement) {
        // The camera's or the microphone's set-up takes the tap area's place: it plays only for
        // the computer keyboard.
        m_movement->setInput(s.input >= 0 && s.input < int(s.inputs.size()) ? s.inputs[std::size_t(s.input)] : "");
        if (m_tapArea->isHidden() != !m_movement->isHidden()) {
            m_tapArea->setHidden(!m_movement->isHidden());
            fitToScreen();
        }
    }
}

void MainWindow::setStatus(StatusPart part, std::string_view text) {
    const QString line = fromCrLf(text);
    QLabel* label = part == StatusPart::Midi    ? m_midiStatus
                    : part == StatusPart::Synth ? m_synthStatus
                                                : m_noticeStatus;
    auto show = [this, label, line] {
        label->setText(line);
        label->setToolTip(line);
        fitToScreen();  // the status line may need more lines, the window more height
    };
    if (QThread::currentThread() == thread()) {
        show();
    } else {
        QMetaObject::invokeMethod(this, show, Qt::QueuedConnection);
    }
}

// --- Pane updates ---------------------------------------------------------------------------

void MainWindow::post(PaneUpdate update) {
    if (QThread::currentThread() == thread()) {
        drainPaneUpdates();  // what the MIDI thread wrote before comes first
        apply(update);
        return;
    }
    std::lock_guard lock(m_updatesMutex);
    m_updates.push_back(std::move(update));
    if (!m_drainPosted) {
        m_drainPosted = true;
        QMetaObject::invokeMethod(
            this, [this] { drainPaneUpdates(); }, Qt::QueuedConnection);
    }
}

void MainWindow::drainPaneUpdates() {
    std::vector<PaneUpdate> updates;
    {
        std::lock_guard lock(m_updatesMutex);
        updates.swap(m_updates);
        m_drainPosted = false;
    }
    for (const PaneUpdate& u : updates) apply(u);
}

void MainWindow::apply(const PaneUpdate& update) {
    const QString text = fromCrLf(update.text);
    if (update.pane == Pane::Log) {
        if (update.kind == PaneUpdate::Insert) {
            QTextCursor cursor = m_log->textCursor();
            cursor.insertText(text);  // replaces a selection and leaves the insertion point behind it
            m_log->setTextCursor(cursor);
            m_log->ensureCursorVisible();
        } else {
            m_log->setPlainText(text);
            m_log->moveCursor(QTextCursor::End);
        }
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(m_panes.at(update.pane))) {
        const QSignalBlocker quiet(line);  // the program writing Text5 is not the player typing
        line->setText(text);
    }
}

}  // namespace brv
