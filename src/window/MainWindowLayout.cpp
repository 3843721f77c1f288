// The window's controls at their places, its menus and its status line.

#include "MainWindow.h"

#include "PlayViewWidget.h"
#include "TapArea.h"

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
          {"InputSettings", "Input ..."},
          {"LoopBars", kLoopBarsCaption.data()},
          {"RefreshDevices", kRefreshDevicesCaption.data()},
          {"AllNotesOff", kAllNotesOffCaption.data()}}},
        {"helpItem", "&Help", {{"HelpAbout", "About Brenvolada"}, {"HelpKeys", "Keys"}}},
    };
    return kMenus;
}

const char* controlName(Control c) {
    switch (c) {
    case Control::Command1: return "Command1";
    case Control::Command2: return "Command2";
    case Control::Command3: return "Command3";
    case Control::Command4: return "Command4";
    case Control::Command8: return "Command8";
    case Control::Command9: return "Command9";
    case Control::Command_var_hands: return "Command_var_hands";
    case Control::CompasEnrera: return "CompasEnrera";
    case Control::CompasEndavant: return "CompasEndavant";
    case Control::List2: return "List2";
    case Control::List3: return "List3";
    case Control::Option1: return "Option1";
    case Control::Option2: return "Option2";
    case Control::Check2: return "Check2";
    case Control::Check3: return "Check3";
    case Control::Dont_map: return "Dont_map";
    case Control::SavePerformance: return "SavePerformance";
    case Control::PressPlaysStep: return "PressPlaysStep";
    case Control::PressPlaysBeat: return "PressPlaysBeat";
    case Control::PressPlaysBar: return "PressPlaysBar";
    case Control::LeftPlaysItself: return "LeftPlaysItself";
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

void MainWindow::buildControls() {
    // The controls keep the places of their table; below them the progress line and the keyboard
    // strip with its bar ruler. Growing the window grows the panes, the log, the strip and the ruler.
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(2);
    auto* area = new QWidget(central);
    m_area = area;
    column->addWidget(area, 1);
    m_progress = new QLabel(central);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->setContentsMargins(8, 0, 8, 0);
    column->addWidget(m_progress);
    m_tapArea = new TapArea(central);
    m_tapArea->play = [this](ShortMessage m) {
        if (m_computerKeys) m_computerKeys->play(m);
    };
    m_tapArea->handsAndSplit = [this] {
        return std::pair{isChecked(Control::Option2),
                         int(m_session->playState().with([](PlayState& s) { return s.SplitNote; }))};
    };
    column->addWidget(m_tapArea);
    m_strip = new PlayViewWidget(central);
    m_strip->onBarChosen = [this](int bar) { m_session->playback().GoToBarNumber(bar); };
    column->addWidget(m_strip);
    // The table was drawn for an 8-point font whose lines are 13 pixels high at 96 dots per inch;
    // the window keeps its proportions for the font it gets. The desktop's own scaling (200 %)
    // comes on top through Qt's device pixel ratio.
    QFont small = font();
    small.setPointSizeF(std::max(8.0, small.pointSizeF() - 1));
    area->setFont(small);
    const QFontMetrics fm(small);
    const double scale = std::max(1.0, fm.height() / 13.0) / 15.0;
    auto px = [scale](int twips) { return int(std::lround(twips * scale)); };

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
        QRect place(px(c.left), px(c.top), px(c.width), px(c.height));
        const std::string_view name = c.name;
        if (name == "Label3" || name == "Label7" || name == "Label8") {
            // A heading left of its box grows towards its left, away from the box it names.
            const int needed = fm.horizontalAdvance(caption) + 4;
            if (needed > place.width()) place.setLeft(place.right() - needed);
            static_cast<QLabel*>(w)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        } else if (c.kind == Kind::Label && *c.caption) {
            place.setWidth(std::max(place.width(), fm.horizontalAdvance(caption) + 4));
        } else if ((c.kind == Kind::Check || c.kind == Kind::Option) && *c.caption) {
            place.setWidth(std::max(place.width(), w->sizeHint().width()));
        }
        w->setGeometry(place);
        byName[w->objectName()] = w;
    }
    area->setMinimumSize(px(kClientWidth), px(kClientHeight));
    // "Change" overlaps the box of "Left hand + Right hand" in the table; keep that caption visible.
    if (QWidget* change = byName["Command8"]; change->x() < byName["Option2"]->geometry().right() + 6)
        change->move(byName["Option2"]->geometry().right() + 6, change->y());
    // "Choose ..." goes under "Change" and the hands' labels, in the free band above the buttons
    // (beside "Change" it would cover "Right hand:").
    if (QWidget* choose = byName["ChooseHandsButton"]) {
        const QRect change = byName["Command8"]->geometry();
        const int top = byName["Label9"]->geometry().bottom() + 4;
        choose->setGeometry(change.x(), top, std::max(choose->width(), choose->sizeHint().width()),
                            std::min(change.height() + 6, byName["Command1"]->y() - top - 4));
    }
    // The places as laid out: the window grows from these.
    for (QWidget* w : area->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        m_basePlaces.push_back({w, w->geometry()});
    m_baseArea = area->minimumSize();
    area->installEventFilter(this);

    // The panes the program writes are for reading; the bar box is for typing.
    for (const char* name : {"Text1", "Text3", "Text4"}) static_cast<QLineEdit*>(byName[name])->setReadOnly(true);
    QFont status = byName["Label4"]->font();
    status.setPointSize(12);
    status.setBold(true);
    byName["Label4"]->setFont(status);

    for (Control c :
         {Control::Command1, Control::Command2, Control::Command3, Control::Command4, Control::Command8,
          Control::Command9, Control::Command_var_hands, Control::CompasEnrera, Control::CompasEndavant, Control::List2,
          Control::List3, Control::Option1, Control::Option2, Control::Check2, Control::Check3})
        m_controls[c] = byName[controlName(c)];
    m_panes = {{Pane::Text1, byName["Text1"]},
               {Pane::Text2, byName["Text2"]},
               {Pane::Text3, byName["Text3"]},
               {Pane::Text4, byName["Text4"]},
               {Pane::Text5, byName["Text5"]}};
    m_labels = {{Label::Label4, static_cast<QLabel*>(byName["Label4"])},
                {Label::Label5, static_cast<QLabel*>(byName["Label5"])},
                {Label::Label6, static_cast<QLabel*>(byName["Label6"])},
                {Label::Label9, static_cast<QLabel*>(byName["Label9"])}};
    for (std::size_t i = 1; i < std::size(kTabOrder); ++i)
        QWidget::setTabOrder(byName[kTabOrder[i - 1]], byName[kTabOrder[i]]);
}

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
            if (std::string_view(name) == "PressPlays") {
                QMenu* plays = menu->addMenu(QString::fromUtf8(caption));
                plays->setObjectName(QString::fromUtf8(name));
                auto* group = new QActionGroup(plays);
                for (const auto& [control, choice] :
                     {std::pair{Control::PressPlaysStep, "a step"}, std::pair{Control::PressPlaysBeat, "a beat"},
                      std::pair{Control::PressPlaysBar, "a bar"}}) {
                    QAction* action = plays->addAction(QString::fromUtf8(choice));
                    action->setObjectName(QString::fromUtf8(controlName(control)));
                    action->setCheckable(true);
                    action->setActionGroup(group);
                    m_actions[control] = action;
                }
                continue;
            }
            QAction* action = menu->addAction(QString::fromUtf8(caption));
            action->setObjectName(QString::fromUtf8(name));
            if (std::string_view(name) == "SavePerformance") m_actions[Control::SavePerformance] = action;
            if (std::string_view(name) == "Quit") action->setShortcut(QKeySequence::Quit);
            if (std::string_view(name) == "HelpKeys") action->setShortcut(QKeySequence(Qt::Key_F1));
            if (std::string_view(name) == "ChooseHands") action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
            if (std::string_view(name) == "LeftPlaysItself") {
                action->setCheckable(true);
                m_actions[Control::LeftPlaysItself] = action;
            }
            if (std::string_view(name) == "Dont_map") {
                action->setCheckable(true);
                action->setChecked(true);
                m_actions[Control::Dont_map] = action;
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
    const int dx = std::max(0, m_area->width() - m_baseArea.width());
    const int dy = std::max(0, m_area->height() - m_baseArea.height());
    int logBottom = 0;
    for (const auto& [w, place] : m_basePlaces)
        if (w == m_log) logBottom = place.bottom();
    for (const auto& [w, place] : m_basePlaces) {
        QRect r = place;
        const QString name = w->objectName();
        if (w == m_log) {
            r.setWidth(r.width() + dx);
            r.setHeight(r.height() + dy);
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
