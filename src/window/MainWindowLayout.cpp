// The window's controls at their places, its menus and its status line.

#include "MainWindow.h"
#include "WrappingLine.h"

#include "PlayViewWidget.h"
#include "PianoRollWidget.h"
#include "TapArea.h"
#include "MovementPanel.h"
#include "ViewColours.h"

#include "score/PieceKinds.h"
#include "score/TextHelpers.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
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
#include <QSplitter>
#include <QFontInfo>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QSignalBlocker>
#include <QApplication>

#include <array>

#include <algorithm>
#include <utility>
#include <cmath>

#ifndef BRV_VERSION
#define BRV_VERSION "0"
#endif

namespace brv {
namespace {

enum class Kind { Label, List, Check, Option, Text, LogText, Button };

struct ControlSpec {
    const char* name;
    Kind kind;
    const char* caption;
    int left, top, width, height;  // twips
};

// The window's controls, their captions and places, in twips of a 9000 x 7440 client area.
constexpr ControlSpec kControls[] = {
    {"Label1", Kind::Label, "Select Input Midi Device", 2760, 0, 2055, 255},
    {"List2", Kind::List, "", 2760, 240, 2775, 1035},
    {"Label2", Kind::Label, "Select Output Midi Device", 5640, 0, 2055, 255},
    {"List3", Kind::List, "", 5640, 240, 2775, 1035},
    {"Check2", Kind::Check, "Show notes and voices", 480, 1080, 2175, 255},
    {"Label4", Kind::Label, "", 600, 1440, 7815, 255},
    {"Text2", Kind::LogText, "", 480, 1800, 7935, 1935},
    {"Option1", Kind::Option, "All voices/all keyboard (default)", 600, 3840, 3495, 495},
    {"Text3", Kind::Text, "", 5400, 3960, 615, 375},
    {"Label7", Kind::Label, "Bar:", 4920, 4080, 375, 255},
    {"CompasEnrera", Kind::Button, "<", 6120, 3960, 375, 375},
    {"CompasEndavant", Kind::Button, ">", 6600, 3960, 375, 375},
    {"Check3", Kind::Check, "Playing all notes", 2760, 4320, 1935, 255},
    {"Option2", Kind::Option, "Left hand + Right hand", 600, 4680, 2175, 495},
    {"Label3", Kind::Label, "Right hand:", 4440, 4680, 855, 255},
    {"Text1", Kind::Text, "", 5400, 4560, 3015, 405},
    {"Command8", Kind::Button, "Change", 2640, 4800, 735, 255},
    {"ChooseHandsButton", Kind::Button, "Choose ...", 2640, 5460, 900, 255},
    {"Label6", Kind::Label, "", 600, 5160, 1035, 255},
    {"Label5", Kind::Label, "", 1680, 5160, 1035, 255},
    {"Label9", Kind::Label, "", 2760, 5160, 1455, 255},
    {"Label8", Kind::Label, "Left hand:", 4560, 5280, 735, 255},
    {"Text4", Kind::Text, "", 5400, 5160, 3015, 375},
    {"Command_var_hands", Kind::Button, "Variable Left/Right hands", 480, 5880, 1455, 495},
    {"Command1", Kind::Button, "Start playing", 2160, 5880, 3015, 495},
    {"Command4", Kind::Button, "Go to bar ..", 5400, 5880, 2295, 495},
    {"Text5", Kind::Text, "", 7800, 5880, 615, 495},
    {"Command9", Kind::Button, "Voice balance (map)", 480, 6480, 1455, 495},
    {"Command2", Kind::Button, "Stop playing", 2160, 6480, 3015, 495},
    {"Command3", Kind::Button, "Exit", 5400, 6480, 3015, 495},
};
constexpr int kClientWidth = 9000;
constexpr int kClientHeight = 7440;

constexpr const char* kTabOrder[] = {
    "Command1", "Command2",     "Command3",       "List2",  "List3",  "Text1",    "Command4",
    "Text2",    "Option1",      "Option2",        "Text3",  "Text4",  "Command8", "ChooseHandsButton",
    "Command9", "CompasEnrera", "CompasEndavant", "Check2", "Check3", "Text5",    "Command_var_hands"};

// The sizes of View > "Larger text", in percent of the desktop's own.
constexpr std::pair<int, const char*> kTextSizes[] = {
    {100, "Usual size"}, {125, "Larger (125 %)"}, {150, "Largest (150 %)"}};

struct MenuSpec {
    const char* name;
    const char* caption;
    std::vector<std::pair<const char*, const char*>> items;
};

const std::vector<MenuSpec>& menus() {
    static const std::vector<MenuSpec> kMenus = {
        {"mnuFileItem",
         "&File",
         {{"mnuOpenItem2", "Open Midi File"},
          {"mnuOpenItem3", "Open MidiXML File"},
          {"mnuOpenItem", "Open MusicXML File"},
          {"RecentPieces", "Recent pieces"},
          {"SavePerformance", kSavePerformanceCaption.data()},
          {"Quit", "Quit"}}},
        {"mapFileItem",
         "&VoiceMap",
         {{"mapLoadItem", "Load Map"},
          {"mapSaveItem", "Save Map"},
          {"mapSaveasItem", "Save Map As"},
          {"mapShowItem", "Show Map"},
          {"ShowVoices", "Show Voices"}}},
        {"optionsitem",
         "&Options",
         {{"ChooseHands", "Choose hands ..."},
          {"TimeSignature", "Time signature"},
          {"NotaMinima", "Minimum note/value"},
          {"Note_Split", "Change keyboard split"},
          {"Dont_map", "Don't use voice balance when using two hands"},
          {"PressPlays", kPressPlaysCaption.data()},
          {"LeftPlaysItself", kLeftPlaysItselfCaption.data()},
          {"EveryBeat", kEveryBeatCaption.data()},
          {"PlayRepeats", kPlayRepeatsCaption.data()},
          {"Ornaments", kOrnamentsCaption.data()},
          {"InputSettings", "Input ..."},
          {"RestToPlay", "Rest the pointer on the tap area to play"},
          {"LoopBars", kLoopBarsCaption.data()},
          {"RefreshDevices", kRefreshDevicesCaption.data()},
          {"AllNotesOff", kAllNotesOffCaption.data()}}},
        {"viewItem",
         "V&iew",
         {{"TextSize", "Larger text"},
          {"HighContrast", "High contrast"},
          {"ShowLog", "Show log"},
          {"RollZoom", "Zoom"}}},
        {"helpItem", "&Help", {{"HelpAbout", "About Brenvolada"}, {"HelpKeys", "Keys"}}},
    };
    return kMenus;
}

const char* controlName(Control c) {
    switch (c) {
    case Control::StartPlaying: return "Command1";
    case Control::StopPlaying: return "Command2";
    case Control::Exit: return "Command3";
    case Control::GoToBar: return "Command4";
    case Control::ChangeHands: return "Command8";
    case Control::VoiceBalance: return "Command9";
    case Control::VariableHands: return "Command_var_hands";
    case Control::PreviousBar: return "CompasEnrera";
    case Control::NextBar: return "CompasEndavant";
    case Control::InputDevices: return "List2";
    case Control::OutputDevices: return "List3";
    case Control::OneHand: return "Option1";
    case Control::TwoHands: return "Option2";
    case Control::ShowNotes: return "Check2";
    case Control::PlayAllNotes: return "Check3";
    case Control::BalanceOff: return "Dont_map";
    case Control::SavePerformance: return "SavePerformance";
    case Control::PressPlaysStep: return "PressPlaysStep";
    case Control::PressPlaysBeat: return "PressPlaysBeat";
    case Control::PressPlaysBar: return "PressPlaysBar";
    case Control::LeftPlaysItself: return "LeftPlaysItself";
    case Control::EveryBeat: return "EveryBeat";
    case Control::PlayRepeats: return "PlayRepeats";
    case Control::OrnamentsEach: return "OrnamentsEach";
    case Control::OrnamentsLeftOut: return "OrnamentsLeftOut";
    }
    return "";
}

}  // namespace

// A push button whose caption wraps onto a second line when the button is too narrow for it, as
// "Variable Left/Right hands" must; text() keeps the caption as it is.
class WrappingButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(rect().adjusted(3, 1, -3, -1), Qt::AlignCenter | Qt::TextWordWrap, text());
    }
};

// The controls' own scroll area, above the roll: as tall as the controls where the window has room,
// and never shorter than their last rows (Start, Stop, Go to bar), so on a small screen or with
// larger text the log and the rows above them scroll away before the roll, the strip, the progress
// line or the tap area do.
class ControlsScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    int keep = 0;  // the height of the last rows, always shown

    QSize sizeHint() const override { return widget()->minimumSize() + QSize(extent(), 0); }
    QSize minimumSizeHint() const override {
        return {widget()->minimumWidth() + extent(), std::min(keep, widget()->minimumHeight())};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());  // the last rows in view
    }

private:
    int extent() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2; }
};

void MainWindow::buildControls() {
    // The controls keep the places of their table; below them the progress line and the keyboard
    // strip with its bar ruler. Growing the window grows the panes, the log, the strip and the ruler.
    // All of it scrolls when the screen is too small for it (larger text on a laptop).
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("WindowScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);  // "Start playing" keeps the first focus; tabbing scrolls to what it reaches
    setCentralWidget(scroll);
    auto* central = new QWidget(scroll);
    central->setObjectName(QStringLiteral("WindowContent"));
    m_content = central;
    scroll->setWidget(central);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(2);
    auto* area = new QWidget(central);
    m_area = area;
    area->setObjectName(QStringLiteral("Controls"));
    // The controls above the roll, a splitter between them: the log and the roll share the height.
    auto* splitter = new QSplitter(Qt::Vertical, central);
    splitter->setObjectName(QStringLiteral("LogRollSplitter"));
    splitter->setChildrenCollapsible(false);
    auto* controlsScroll = new ControlsScroll(splitter);
    controlsScroll->setObjectName(QStringLiteral("ControlsScroll"));
    controlsScroll->setFrameShape(QFrame::NoFrame);
    controlsScroll->setWidgetResizable(true);
    controlsScroll->setFocusPolicy(Qt::NoFocus);
    controlsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    controlsScroll->setWidget(area);
    m_controlsScroll = controlsScroll;
    splitter->addWidget(controlsScroll);
    m_roll = new PianoRollWidget(splitter);
    m_roll->onBarChosen = [this](int bar) { m_session->playback().goToBarNumber(bar); };
    m_roll->onZoom = [this](int bars) { chooseRollBars(bars); };
    splitter->addWidget(m_roll);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    m_splitter = splitter;
    column->addWidget(splitter, 1);
    // The strip right under the roll, key for key; the progress line and the tap area below it.
    m_strip = new PlayViewWidget(central);
    m_strip->onBarChosen = [this](int bar) { m_session->playback().goToBarNumber(bar); };
    column->addWidget(m_strip);
    // Two hands, a repeat and a way of playing make a long line: it wraps rather than widen the
    // window past a laptop's screen at larger text.
    m_progress = new WrappingLine(central);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->setContentsMargins(8, 0, 8, 0);
    column->addWidget(m_progress);
    m_tapArea = new TapArea(central);
    m_tapArea->play = [this](ShortMessage m) {
        if (m_computerKeys) m_computerKeys->play(m);
    };
    m_tapArea->handsAndSplit = [this] {
        return std::pair{m_session->choices().twoHands,
                         int(m_session->playState().with([](PlayState& s) { return s.SplitNote; }))};
    };
    column->addWidget(m_tapArea);
    m_movement = new MovementPanel(*m_midi, central);
    m_movement->handsAndSplit = m_tapArea->handsAndSplit;
    column->addWidget(m_movement);
    std::map<QString, QWidget*> byName;
    for (const ControlSpec& c : kControls) {
        QWidget* w = nullptr;
        const QString caption = QString::fromUtf8(c.caption);
        switch (c.kind) {
        case Kind::Label: w = new QLabel(caption, area); break;
        case Kind::List: w = new QListWidget(area); break;
        case Kind::Check: w = new QCheckBox(caption, area); break;
        case Kind::Option: w = new QRadioButton(caption, area); break;
        case Kind::Button: w = new WrappingButton(caption, area); break;
        case Kind::Text: w = new QLineEdit(area); break;
        case Kind::LogText: {
            auto* log = new QPlainTextEdit(area);
            // Long messages wrap so they are read whole; the pane still scrolls up and down.
            log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            w = m_log = log;
            break;
        }
        }
        w->setObjectName(QString::fromUtf8(c.name));
        if (c.kind == Kind::Label && (std::string_view(c.name) == "Label3" || std::string_view(c.name) == "Label7" ||
                                      std::string_view(c.name) == "Label8"))
            static_cast<QLabel*>(w)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        byName[w->objectName()] = w;
    }
    layoutControls();
    area->installEventFilter(this);

    // The panes the program writes are for reading; the bar box is for typing.
    for (const char* name : {"Text1", "Text3", "Text4"}) static_cast<QLineEdit*>(byName[name])->setReadOnly(true);
    // A bar number is digits: letters typed there would only stand in for keys that should play.
    static_cast<QLineEdit*>(byName["Text5"])
        ->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), byName["Text5"]));

    for (Control c :
         {Control::StartPlaying, Control::StopPlaying, Control::Exit, Control::GoToBar, Control::ChangeHands,
          Control::VoiceBalance, Control::VariableHands, Control::PreviousBar, Control::NextBar, Control::InputDevices,
          Control::OutputDevices, Control::OneHand, Control::TwoHands, Control::ShowNotes, Control::PlayAllNotes})
        m_controls[c] = byName[controlName(c)];
    m_panes = {{Pane::RightHand, byName["Text1"]},
               {Pane::Log, byName["Text2"]},
               {Pane::BarNumber, byName["Text3"]},
               {Pane::LeftHand, byName["Text4"]},
               {Pane::BarEntry, byName["Text5"]}};
    m_labels = {{Label::PieceHeading, static_cast<QLabel*>(byName["Label4"])},
                {Label::LeftVoices, static_cast<QLabel*>(byName["Label5"])},
                {Label::RightVoices, static_cast<QLabel*>(byName["Label6"])},
                {Label::SplitNote, static_cast<QLabel*>(byName["Label9"])}};
    for (std::size_t i = 1; i < std::size(kTabOrder); ++i)
        QWidget::setTabOrder(byName[kTabOrder[i - 1]], byName[kTabOrder[i]]);
}

// The controls at the places of their table for the window's font. The table was drawn for an
// 8-point font whose lines are 13 pixels high at 96 dots per inch; the window keeps its proportions
// for the font it gets, so larger text makes a larger window. The desktop's own scaling (200 %)
// comes on top through Qt's device pixel ratio.
void MainWindow::layoutControls() {
    // The program's font as just set: the window's own follows it only once the change has gone round.
    QFont small = QApplication::font();
    small.setPointSizeF(textSizes().controls);
    m_area->setFont(small);
    const QFontMetrics fm(small);
    const double scale = std::max(1.0, fm.height() / 13.0) / 15.0;
    auto px = [scale](int twips) { return int(std::lround(twips * scale)); };

    std::map<QString, QWidget*> byName;
    for (const ControlSpec& c : kControls) {
        QWidget* w = m_area->findChild<QWidget*>(QString::fromUtf8(c.name), Qt::FindDirectChildrenOnly);
        const QString caption = QString::fromUtf8(c.caption);
        QRect place(px(c.left), px(c.top), px(c.width), px(c.height));
        const std::string_view name = c.name;
        if (name == "Label3" || name == "Label7" || name == "Label8") {
            // A heading left of its box grows towards its left, away from the box it names.
            // (Measured in the label's own font: a style sheet may give it another than the area's.)
            const int needed = std::max(fm.horizontalAdvance(caption), w->fontMetrics().horizontalAdvance(caption)) + 4;
            if (needed > place.width()) place.setLeft(place.right() - needed);
        } else if (c.kind == Kind::Label && *c.caption) {
            place.setWidth(std::max({place.width(), fm.horizontalAdvance(caption) + 4, w->sizeHint().width()}));
        } else if ((c.kind == Kind::Check || c.kind == Kind::Option) && *c.caption) {
            place.setWidth(std::max(place.width(), w->sizeHint().width()));
        }
        w->setGeometry(place);
        byName[w->objectName()] = w;
    }
    // With larger text the log starts no taller than with usual text (it takes what room the window
    // has), so the window still fits a laptop's screen: what lies below it moves up.
    int saved = 0;
    if (m_textScale > 1) {
        const QRect log = m_log->geometry();
        const int usualHeight = int(std::lround(log.height() / m_textScale));
        saved = std::max(0, log.height() - usualHeight);
        m_log->setGeometry(log.adjusted(0, 0, 0, -saved));
        for (auto& [name, w] : byName)
            if (w->y() > log.bottom()) w->move(w->x(), w->y() - saved);
    }
    QFont status = small;
    status.setPointSizeF(textSizes().heading);
    status.setBold(true);
    byName["Label4"]->setFont(status);
    // "Change" overlaps the box of "Left hand + Right hand" in the table; keep that caption visible.
    if (QWidget* change = byName["Command8"]; change->x() < byName["Option2"]->geometry().right() + 6)
        change->move(byName["Option2"]->geometry().right() + 6, change->y());
    // "Choose ..." goes under "Change" and the hands' labels, in the free band above the buttons
    // (beside "Change" it would cover "Right hand:").
    if (QWidget* choose = byName["ChooseHandsButton"]) {
        const QRect change = byName["Command8"]->geometry();
        const int top = byName["Label9"]->geometry().bottom() + 4;
        choose->setGeometry(change.x(), top, std::max(px(900), choose->sizeHint().width()),
                            std::min(change.height() + 6, byName["Command1"]->y() - top - 4));
    }
    // The places as laid out: the window grows from these.
    m_basePlaces.clear();
    for (QWidget* w : m_area->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        m_basePlaces.push_back({w, w->geometry()});
    m_baseArea = QSize(px(kClientWidth), px(kClientHeight) - saved);
    // Where the window is low, the log gives way first, down to three lines; without the log the
    // controls keep their own height and the roll takes the rest.
    const int cut = m_logShown ? 0 : m_log->height();
    m_logGives = m_logShown ? std::max(0, m_log->height() - (3 * QFontMetrics(m_log->font()).lineSpacing() + 12)) : 0;
    m_area->setMinimumSize(m_baseArea - QSize(0, cut + m_logGives));
    m_area->setMaximumHeight(m_logShown ? QWIDGETSIZE_MAX : m_baseArea.height() - cut);
    m_log->setVisible(m_logShown);
    auto* controlsScroll = static_cast<ControlsScroll*>(m_controlsScroll);
    controlsScroll->keep = m_baseArea.height() - byName["Command1"]->y() + px(60);
    controlsScroll->setMaximumHeight(m_logShown ? QWIDGETSIZE_MAX : m_baseArea.height() - cut);
    controlsScroll->updateGeometry();
    placeControls();
    fitToScreen();
}

void MainWindow::chooseRollBars(int bars) {
    m_roll->setBarsShown(bars);
    QSettings().setValue(QStringLiteral("view/rollBars"), m_roll->barsShown());
    markRollBars();
}

void MainWindow::markRollBars() {
    for (int choice : {1, 2, 4, 8, 16})
        if (auto* action = findChild<QAction*>(QStringLiteral("RollBars%1").arg(choice)))
            action->setChecked(choice == m_roll->barsShown());
}

void MainWindow::showLog(bool shown) {
    const bool changed = shown != m_logShown;
    const QList<int> sizes = m_splitter->sizes();
    m_logShown = shown;
    QSettings().setValue(QStringLiteral("view/showLog"), shown);
    if (auto* action = findChild<QAction*>(QStringLiteral("ShowLog"))) {
        const QSignalBlocker quiet(action);
        action->setChecked(shown);
    }
    layoutControls();
    // The splitter does not hand on room a child gives up by itself: the roll gets the log's room,
    // and gives it back when the log comes back.
    if (const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : 0; changed && total > 0) {
        if (!shown) {
            m_heightWithLog = sizes[0];
            m_splitter->setSizes({m_controlsScroll->maximumHeight(), total - m_controlsScroll->maximumHeight()});
        } else if (m_heightWithLog > 0) {
            m_splitter->setSizes({m_heightWithLog, std::max(1, total - m_heightWithLog)});
        }
    }
}

// The program's text sizes for View > "Larger text": the desktop's own size, scaled; the controls'
// table a point smaller, and its heading bold and larger.
TextSizes MainWindow::textSizes() const {
    static const double usual = QFontInfo(QApplication::font()).pointSizeF();
    TextSizes sizes;
    sizes.scale = m_textScale;
    sizes.program = usual * m_textScale;
    sizes.controls = std::max(8.0 * m_textScale, sizes.program - 1);
    sizes.heading = 12 * m_textScale;
    return sizes;
}

// View > "Larger text" and "High contrast": fonts and palette for the whole program (its dialogs
// too), the controls laid out again for the new font, the drawn parts in their colours and sizes.
void MainWindow::applyLook() {
    static const QPalette usualPalette = QApplication::palette();
    const TextSizes sizes = textSizes();
    QFont font = QApplication::font();
    font.setPointSizeF(sizes.program);
    QApplication::setFont(font);
    QApplication::setPalette(m_highContrast ? highContrastPalette() : usualPalette);
    qApp->setStyleSheet(m_highContrast ? highContrastStyleSheet(sizes, m_area->objectName(), QStringLiteral("Label4"))
                                       : QString());
    for (const auto& [percent, caption] : kTextSizes)
        if (auto* action = findChild<QAction*>(QStringLiteral("TextSize%1").arg(percent)))
            action->setChecked(std::lround(m_textScale * 100) == percent);
    if (auto* action = findChild<QAction*>(QStringLiteral("HighContrast"))) {
        const QSignalBlocker quiet(action);
        action->setChecked(m_highContrast);
    }
    m_strip->setLook(m_highContrast, m_textScale);
    m_tapArea->setLook(m_highContrast, m_textScale);
    m_movement->setLook(m_textScale);
    m_roll->setLook(m_highContrast, m_textScale);
    layoutControls();
}

namespace {

// A submenu of choices of which one holds at a time (checkable, in one group): (object name, caption)
// each, in order.
std::vector<QAction*> addChoices(QMenu* menu, const char* name, const char* caption,
                                 const std::vector<std::pair<QString, QString>>& choices) {
    QMenu* submenu = menu->addMenu(QString::fromUtf8(caption));
    submenu->setObjectName(QString::fromUtf8(name));
    auto* group = new QActionGroup(submenu);
    std::vector<QAction*> actions;
    for (const auto& [objectName, choice] : choices) {
        QAction* action = submenu->addAction(choice);
        action->setObjectName(objectName);
        action->setCheckable(true);
        action->setActionGroup(group);
        actions.push_back(action);
    }
    return actions;
}

}  // namespace

void MainWindow::buildMenus() {
    for (const MenuSpec& layout : menus()) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(layout.caption));
        menu->setObjectName(QString::fromUtf8(layout.name));
        for (const auto& [name, caption] : layout.items) {
            if (std::string_view(name) == "RecentPieces") {
                m_recentMenu = menu->addMenu(QString::fromUtf8(caption));
                m_recentMenu->setObjectName(QString::fromUtf8(name));
                continue;
            }
            if (std::string_view(name) == "TextSize") {
                std::vector<std::pair<QString, QString>> sizes;
                for (const auto& [percent, choice] : kTextSizes)
                    sizes.emplace_back(QStringLiteral("TextSize%1").arg(percent), QString::fromUtf8(choice));
                addChoices(menu, name, caption, sizes);  // applyLook checks the size in force
                continue;
            }
            if (std::string_view(name) == "RollZoom") {
                std::vector<std::pair<QString, QString>> zooms;
                for (int bars : {1, 2, 4, 8, 16})
                    zooms.emplace_back(QStringLiteral("RollBars%1").arg(bars),
                                       bars == 1 ? QStringLiteral("1 bar") : QStringLiteral("%1 bars").arg(bars));
                addChoices(menu, name, caption, zooms);
                continue;
            }
            if (std::string_view(name) == "RestToPlay") {  // for eye-gaze trackers and head mice
                std::vector<std::pair<QString, QString>> rests{{QStringLiteral("Rest0"), QStringLiteral("off")}};
                for (int ms : kRestMillis) rests.emplace_back(QStringLiteral("Rest%1").arg(ms), restCaption(ms));
                addChoices(menu, name, caption, rests);
                continue;
            }
            if (std::string_view(name) == "Ornaments") {
                const Control controls[] = {Control::OrnamentsEach, Control::OrnamentsLeftOut};
                const std::vector<QAction*> actions = addChoices(
                    menu, name, caption,
                    {{QString::fromUtf8(controlName(controls[0])), QStringLiteral("each note takes a press")},
                     {QString::fromUtf8(controlName(controls[1])), QStringLiteral("left out")}});
                for (std::size_t i = 0; i < actions.size(); ++i) m_actions[controls[i]] = actions[i];
                continue;
            }
            if (std::string_view(name) == "PressPlays") {
                const Control controls[] = {Control::PressPlaysStep, Control::PressPlaysBeat, Control::PressPlaysBar};
                const std::vector<QAction*> actions =
                    addChoices(menu, name, caption,
                               {{QString::fromUtf8(controlName(controls[0])), QStringLiteral("a step")},
                                {QString::fromUtf8(controlName(controls[1])), QStringLiteral("a beat")},
                                {QString::fromUtf8(controlName(controls[2])), QStringLiteral("a bar")}});
                for (std::size_t i = 0; i < actions.size(); ++i) m_actions[controls[i]] = actions[i];
                continue;
            }
            QAction* action = menu->addAction(QString::fromUtf8(caption));
            action->setObjectName(QString::fromUtf8(name));
            if (std::string_view(name) == "SavePerformance") m_actions[Control::SavePerformance] = action;
            if (std::string_view(name) == "Quit") action->setShortcut(QKeySequence::Quit);
            if (std::string_view(name) == "HelpKeys") action->setShortcut(QKeySequence(Qt::Key_F1));
            if (std::string_view(name) == "ChooseHands") action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
            if (std::string_view(name) == "HighContrast" || std::string_view(name) == "ShowLog")
                action->setCheckable(true);
            for (const Control kept : {Control::LeftPlaysItself, Control::EveryBeat, Control::PlayRepeats}) {
                if (std::string_view(name) != controlName(kept)) continue;
                action->setCheckable(true);
                m_actions[kept] = action;
            }
            if (std::string_view(name) == "Dont_map") {
                action->setCheckable(true);
                action->setChecked(true);
                m_actions[Control::BalanceOff] = action;
            }
        }
    }
}

void MainWindow::buildStatusLine() {
    // Three parts side by side, each wrapping onto more lines rather than cutting a word off.
    for (QLabel** label : {&m_midiStatus, &m_synthStatus, &m_noticeStatus}) {
        *label = new QLabel(this);
        (*label)->setTextInteractionFlags(Qt::TextSelectableByMouse);
        (*label)->setWordWrap(true);
        (*label)->setMinimumWidth(80);
        statusBar()->addWidget(*label, 1);
    }
    m_midiStatus->setObjectName(QStringLiteral("MidiStatus"));
    m_synthStatus->setObjectName(QStringLiteral("SynthStatus"));
    m_noticeStatus->setObjectName(QStringLiteral("NoticeStatus"));
    statusBar()->setSizeGripEnabled(false);
}

// The controls at their places for the area's size: the log pane takes the extra height and
// width, the panes and lists the extra width, and what lies below the log moves down with it.
void MainWindow::placeControls() {
    int logBottom = 0, cut = 0;
    for (const auto& [w, place] : m_basePlaces)
        if (w == m_log) {
            logBottom = place.bottom();
            if (!m_logShown) cut = place.height();  // hidden: what lies below it moves up into its place
        }
    const int dx = std::max(0, m_area->width() - m_baseArea.width());
    const int dy = std::max(-m_logGives, m_area->height() - (m_baseArea.height() - cut)) - cut;
    for (const auto& [w, place] : m_basePlaces) {
        QRect r = place;
        const QString name = w->objectName();
        if (w == m_log) {
            r.setWidth(r.width() + dx);
            r.setHeight(std::max(0, r.height() + dy));
        } else if (name == QLatin1String("Label4") || name == QLatin1String("Text1") ||
                   name == QLatin1String("Text4")) {
            r.setWidth(r.width() + dx);
        } else if (name == QLatin1String("List2")) {
            r.setWidth(r.width() + dx / 2);
        } else if (name == QLatin1String("List3")) {
            r.translate(dx / 2, 0);
            r.setWidth(r.width() + dx - dx / 2);
        } else if (name == QLatin1String("Label2")) {
            r.translate(dx / 2, 0);
        }
        if (place.top() > logBottom) r.translate(0, dy);
        w->setGeometry(r);
    }
}

}  // namespace brv
