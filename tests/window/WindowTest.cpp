// The real window under the offscreen platform: its controls and menus, one real dialog, and a
// piece played from a second thread with the panes following on the window thread.

#include "support/EngineRig.h"
#include "support/MidiXmlFixture.h"
#include "performance/SynthBackend.h"
#include "window/MainWindow.h"
#include "window/HandChooser.h"
#include "window/MovementPanel.h"
#include "window/PianoRollWidget.h"
#include "window/PlayViewWidget.h"
#include "window/TapArea.h"
#include "window/ViewColours.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QSpinBox>
#include <QTableWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>
#include <functional>
#include <QtTest>

namespace brv {
namespace {

std::unique_ptr<MidiSystem> fakeMidi(FakeMidiBackend*& fake) {
    return makeFakeMidiSystem({"Keys"}, {"Synth", "Other synth"}, fake);
}

// A copy of the demo piece as "ode.midxml" in a fresh folder of its own under the temporary folder;
// empty when it could not be made.
QString demoCopy(const char* folderName) {
    const QString folder = QDir::temp().absoluteFilePath(QString::fromUtf8(folderName));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString piece = folder + QStringLiteral("/ode.midxml");
    return QFile::copy(QStringLiteral(BRV_EXAMPLES_DIR "/ode-to-joy.midxml"), piece) ? piece : QString();
}

std::string firstLine(std::string_view text) { return std::string(text.substr(0, text.find('\r'))); }

// Answers the real modal dialogs an operation opens: `handle` gets each one as it appears and
// answers it (true) or leaves it (false); whatever is still open after two seconds is closed, so a
// failed check never leaves a test hanging on a dialog. Counts the dialogs handled.
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<bool(QWidget*)> handle) : m_handle(std::move(handle)) {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ++m_ticks;
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && m_handle(modal)) {
                ++handled;
            } else if (modal && m_ticks > 100) {
                modal->close();
            }
        });
        m_timer.start();
    }
    int handled = 0;

private:
    std::function<bool(QWidget*)> m_handle;
    QTimer m_timer;
    int m_ticks = 0;
};

// The real window with its dialogs answered at once and written down ("ask: <first line>",
// "message: <first line>", "open: <filter>", "save: <filter>"), so a test sees every dialog an
// operation opens.
class ScriptedWindow : public MainWindow {
public:
    using MainWindow::MainWindow;
    void showMessage(std::string_view text) override { dialogs.push_back("message: " + firstLine(text)); }
    std::string ask(std::string_view prompt) override {
        dialogs.push_back("ask: " + firstLine(prompt));
        return {};
    }
    std::optional<std::string> askOrCancel(std::string_view prompt) override {
        dialogs.push_back("ask: " + firstLine(prompt));
        return std::nullopt;
    }
    std::string chooseFileToOpen(std::string_view filter) override {
        dialogs.push_back("open: " + std::string(filter));
        if (files.empty()) return {};
        std::string file = files.front();
        files.pop_front();
        return file;
    }
    std::string chooseFileToSave(std::string_view filter, std::string_view) override {
        dialogs.push_back("save: " + std::string(filter));
        return {};
    }
    void showNotice(std::string_view, std::string_view text) override { showMessage(text); }
    void showPage(const QString& title, const QString&) override { dialogs.push_back("page: " + title.toStdString()); }
    int runDialog(QDialog& dialog) override {
        dialogs.push_back("dialog: " + dialog.objectName().toStdString());
        return dialogScript ? dialogScript(dialog) : int(QDialog::Rejected);
    }
    std::function<int(QDialog&)> dialogScript;  // plays the part of the player in a dialog of the window's own
    SaveChoice askToSave(std::string_view question) override {
        dialogs.push_back("save?: " + firstLine(question));
        return saveChoice;
    }
    std::vector<std::string> dialogs;
    std::deque<std::string> files;                // what the open dialogs answer, then cancelled
    SaveChoice saveChoice = SaveChoice::Discard;  // what "Save before it goes?" answers
};

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    // Every test starts as a first run: no devices remembered, and nothing written outside the test.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { QSettings().clear(); }

    void everyControlAndMenuIsThere() {
        FakeMidiBackend* fake = nullptr;
        MainWindow window(fakeMidi(fake));
        QCOMPARE(window.objectName(), QStringLiteral("Form1"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Brenvolada " BRV_VERSION));
        QVERIFY(!window.windowIcon().isNull());

        struct Expected {
            const char* name;
            const char* kind;
            const char* caption;
            bool enabled;
        };
        const Expected controls[] = {
            {"Label1", "QLabel", "Select Input Midi Device", true},
            {"List2", "QListWidget", "", true},
            {"Label2", "QLabel", "Select Output Midi Device", true},
            {"List3", "QListWidget", "", true},
            {"Check2", "QCheckBox", "Show notes and voices", true},
            {"Label4", "QLabel", "", true},
            {"Text2", "QPlainTextEdit", "", true},
            {"Option1", "QRadioButton", "All voices/all keyboard (default)", true},
            {"Text3", "QLineEdit", "", true},
            {"Label7", "QLabel", "Bar:", true},
            {"CompasEnrera", "QPushButton", "<", true},
            {"CompasEndavant", "QPushButton", ">", true},
            {"Check3", "QCheckBox", "Playing all notes", true},
            {"Option2", "QRadioButton", "Left hand + Right hand", true},
            {"Label3", "QLabel", "Right hand:", true},
            {"Text1", "QLineEdit", "", true},
            {"Command8", "QPushButton", "Change", true},
            {"ChooseHandsButton", "QPushButton", "Choose ...", true},
            {"Label5", "QLabel", "", true},
            {"Label6", "QLabel", "", true},
            {"Label9", "QLabel", "", true},
            {"Label8", "QLabel", "Left hand:", true},
            {"Text4", "QLineEdit", "", true},
            {"Command_var_hands", "QPushButton", "Variable Left/Right hands", false},
            {"Command1", "QPushButton", "Start playing", true},
            {"Command4", "QPushButton", "Go to bar ..", true},
            {"Text5", "QLineEdit", "", true},
            {"Command9", "QPushButton", "Voice balance (map)", true},
            {"Command2", "QPushButton", "Stop playing", false},
            {"Command3", "QPushButton", "Exit", true},
        };
        for (const Expected& e : controls) {
            auto* w = window.findChild<QWidget*>(QString::fromUtf8(e.name));
            QVERIFY2(w, e.name);
            QVERIFY2(w->inherits(e.kind), e.name);
            QCOMPARE(w->isEnabled(), e.enabled);
            QString text;
            if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
            if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                text = button->text();
                QVERIFY2(!button->isChecked(), e.name);
            }
            if (auto* line = qobject_cast<QLineEdit*>(w)) text = line->text();
            QCOMPARE(text, QString::fromUtf8(e.caption));
            // Every caption fits its control.
            if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
                QVERIFY2(w->sizeHint().width() <= w->width() + 1, e.name);
        }
        QCOMPARE(window.findChild<QListWidget*>("List3")->count(), 2);
        QCOMPARE(window.findChild<QListWidget*>("List3")->item(1)->text(), QStringLiteral("Other synth"));

        const std::vector<std::pair<QString, QStringList>> menus = {
            {"&File",
             {"Open Midi File", "Open MidiXML File", "Open MusicXML File", "Recent pieces", "Save Performance As ...",
              "Quit"}},
            {"&VoiceMap", {"Load Map", "Save Map", "Save Map As", "Show Map", "Show Voices"}},
            {"&Options",
             {"Choose hands ...", "Time signature", "Minimum note/value", "Change keyboard split",
              "Don't use voice balance when using two hands", "A press plays", "Left hand plays by itself",
              "Every beat takes a press (rests too)", "Play repeats", "Ornaments", "Input ...",
              "Rest the pointer on the tap area to play", "Loop bars ...", "Refresh MIDI devices", "All notes off"}},
            {"V&iew", {"Larger text", "High contrast", "Show log", "Zoom"}},
            {"&Help", {"About Brenvolada", "Keys"}},
        };
        const auto bar = window.menuBar()->actions();
        QCOMPARE(bar.size(), qsizetype(menus.size()));
        for (std::size_t m = 0; m < menus.size(); ++m) {
            QCOMPARE(bar[qsizetype(m)]->text(), menus[m].first);
            QStringList items;
            for (QAction* a : bar[qsizetype(m)]->menu()->actions()) items << a->text();
            QCOMPARE(items, menus[m].second);
        }
        for (const char* name :
             {"mnuOpenItem2", "mnuOpenItem3", "mnuOpenItem", "mapLoadItem", "mapSaveItem", "mapSaveasItem",
              "mapShowItem", "ShowVoices", "TimeSignature", "NotaMinima", "Note_Split"})
            QVERIFY2(window.findChild<QAction*>(name), name);
        auto* dontMap = window.findChild<QAction*>("Dont_map");
        QVERIFY(dontMap && dontMap->isCheckable() && dontMap->isChecked());
        // A press plays a step until the player chooses otherwise; the left hand plays by itself
        // only with two hands.
        QStringList plays;
        for (QAction* a : window.findChild<QMenu*>("PressPlays")->actions())
            plays << a->text() + (a->isChecked() ? "*" : "");
        QCOMPARE(plays, (QStringList{"a step*", "a beat", "a bar"}));
        auto* leftPlaysItself = window.findChild<QAction*>("LeftPlaysItself");
        QVERIFY(leftPlaysItself && leftPlaysItself->isCheckable() && !leftPlaysItself->isChecked() &&
                !leftPlaysItself->isEnabled());
        auto* everyBeat = window.findChild<QAction*>("EveryBeat");  // for beats and bars only
        QVERIFY(everyBeat && everyBeat->isCheckable() && !everyBeat->isChecked() && !everyBeat->isEnabled());
        auto* playRepeats = window.findChild<QAction*>("PlayRepeats");  // a score's only: unticked without one
        QVERIFY(playRepeats && playRepeats->isCheckable() && !playRepeats->isChecked() && !playRepeats->isEnabled());

        // Tab order, labels aside.
        const QStringList order = {
            "Command1", "Command2",     "Command3",       "List2",  "List3",  "Text1",    "Command4",
            "Text2",    "Option1",      "Option2",        "Text3",  "Text4",  "Command8", "ChooseHandsButton",
            "Command9", "CompasEnrera", "CompasEndavant", "Check2", "Check3", "Text5",    "Command_var_hands"};
        QWidget* w = window.findChild<QWidget*>("Command1");
        for (const QString& name : order) {
            QCOMPARE(w->objectName(), name);
            w = w->nextInFocusChain();
            while (!order.contains(w->objectName()) && w != window.findChild<QWidget*>("Command1"))
                w = w->nextInFocusChain();
        }
    }

    // Each control and menu item runs its own operation, once: the dialogs it opens (in order) or,
    // for those that open none, the one thing it changes.
    void everyControlAndMenuItemRunsItsOperationOnce() {
        using Asked = std::vector<std::string>;
        const std::string noInput = "message: Please select an Input Device";
        const std::string noFile = "message: First Open a File";
        struct Row {
            const char* name;
            Asked dialogs;
            std::function<void(ScriptedWindow&)> before = {};
            std::function<bool(ScriptedWindow&)> after = {};
        };
        auto log = [](ScriptedWindow& w) { return w.findChild<QPlainTextEdit*>("Text2")->toPlainText(); };
        const Row rows[] = {
            {"Command1", {noInput}},
            {"Command2",
             {},
             [](ScriptedWindow& w) { w.setEnabled(Control::StopPlaying, true); },
             [](ScriptedWindow& w) { return !w.findChild<QPushButton*>("Command2")->isEnabled(); }},
            {"Command3", {}, {}, [](ScriptedWindow& w) { return !w.isVisible(); }},
            {"Command4", {"ask: Bar Number?"}},  // cancelled: nothing changes
            {"CompasEndavant", {noInput}},
            {"CompasEnrera",
             {noInput},
             [](ScriptedWindow& w) { w.session().playState().with([](PlayState& s) { s.CurrentBar = 1; }); }},
            {"Text5", {"message: Last bar is 0", noInput}},
            {"Check2",
             {},
             {},
             [](ScriptedWindow& w) {
                 return w.session().playState().with([](PlayState& s) { return s.ShowNotesAndVoices; });
             }},
            {"Check3", {noFile}},
            {"Option1", {noFile}},
            {"Option2", {noFile}},
            {"Command8", {noFile}},
            {"Command_var_hands",
             {"ask: Join all voices in specific bars."},
             [](ScriptedWindow& w) { w.setEnabled(Control::VariableHands, true); }},
            {"Command9", {"ask: Bar , Voice(-Voice) , % (to finish enter nothing)"}},
            {"mnuOpenItem2", {"open: *.mid"}},
            {"mnuOpenItem3", {"open: *.midxml"}},
            {"mnuOpenItem",
             {"message: If you have a music editor that imports MusicXML files and exports Midi files try "
              "also doing this conversion. Probably the Midi file will work better with Brenvolada than "
              "the MusicXML file.",
              "open: *.xml *.musicxml *.mxl"}},
            {"SavePerformance",
             {"message: Nothing has been played since \"Start playing\": there is no performance to save."},
             [](ScriptedWindow& w) { w.setEnabled(Control::SavePerformance, true); }},
            {"mapLoadItem", {"open: *.map"}},
            {"mapSaveItem", {"save: Metafiles *.map"}},
            {"mapSaveasItem", {"save: Metafiles *.map"}},
            {"mapShowItem", {}, {}, [&](ScriptedWindow& w) { return log(w).count("Begin map") == 1; }},
            {"ShowVoices", {}, {}, [&](ScriptedWindow& w) { return log(w) == QStringLiteral("\n==============\n"); }},
            {"TimeSignature",
             {"ask: Number of 'time units' per bar (only if this information is not included in the file)", noFile}},
            {"NotaMinima", {"ask: Minimum note/value (for midi/midixml files)", noFile}},
            {"Note_Split", {"ask: Enter Split-Note number (when playing with two hands)"}},
            {"Dont_map", {}, {}, [](ScriptedWindow& w) { return !w.isChecked(Control::BalanceOff); }},
            {"RefreshDevices",
             {},
             [](ScriptedWindow& w) { w.findChild<QListWidget*>("List2")->clear(); },
             [](ScriptedWindow& w) { return w.findChild<QListWidget*>("List2")->count() == 4; }},
            {"AllNotesOff", {}, {}, {}},
            {"PressPlaysBeat",
             {},
             {},
             [](ScriptedWindow& w) {
                 return w.isChecked(Control::PressPlaysBeat) && !w.isChecked(Control::PressPlaysStep) &&
                        w.session().playState().with([](PlayState& s) { return s.timed.plays == PressPlays::Beat; });
             }},
            {"LeftPlaysItself",
             {},
             [](ScriptedWindow& w) { w.setEnabled(Control::LeftPlaysItself, true); },
             [](ScriptedWindow& w) { return w.isChecked(Control::LeftPlaysItself); }},
            {"EveryBeat",
             {},
             [](ScriptedWindow& w) { w.setEnabled(Control::EveryBeat, true); },
             [](ScriptedWindow& w) { return w.isChecked(Control::EveryBeat); }},
            {"PlayRepeats",
             {},
             [](ScriptedWindow& w) { w.setEnabled(Control::PlayRepeats, true); },
             [](ScriptedWindow& w) { return !w.isChecked(Control::PlayRepeats); }},
            {"OrnamentsEach",
             {},
             [](ScriptedWindow& w) { w.setEnabled(Control::OrnamentsEach, true); },
             [](ScriptedWindow& w) { return w.session().context().playing.ornamentsEach; }},
            {"LoopBars", {"ask: Loop bars: first bar - last bar (for example 5-8)"}},
            {"Quit", {}, {}, [](ScriptedWindow& w) { return !w.isVisible(); }},
            {"HelpAbout", {"page: About Brenvolada"}},
            {"HelpKeys", {"page: Keys"}},
            {"ChooseHands", {noFile}},
            {"InputSettings", {"message: Please select an Input Device"}},
            {"ChooseHandsButton", {noFile}},
        };
        for (const Row& row : rows) {
            QSettings().clear();
            FakeMidiBackend* fake = nullptr;
            ScriptedWindow window(fakeMidi(fake));
            window.show();
            if (row.before) row.before(window);
            QObject* target = window.findChild<QObject*>(QString::fromUtf8(row.name));
            QVERIFY2(target, row.name);
            if (auto* action = qobject_cast<QAction*>(target)) {
                action->trigger();
            } else if (auto* line = qobject_cast<QLineEdit*>(target)) {
                QTest::keyClicks(line, QStringLiteral("3"));
            } else {
                auto* control = qobject_cast<QAbstractButton*>(target);
                QVERIFY2(control && control->isEnabled(), row.name);
                QTest::mouseClick(control, Qt::LeftButton);
            }
            QCoreApplication::processEvents();
            QVERIFY2(window.dialogs == row.dialogs,
                     qPrintable(QString::fromUtf8(row.name) + QStringLiteral(": ") + QString::fromStdString([&] {
                                    std::string all;
                                    for (const auto& d : window.dialogs) all += "[" + d + "] ";
                                    return all;
                                }())));
            if (row.after) QVERIFY2(row.after(window), row.name);
        }
    }

    // The devices chosen are remembered by name for the next run; a first run chooses the built-in
    // synthesizer; a keyboard plugged in later appears on "Refresh MIDI devices" and when the
    // window is activated while idle, with the choices kept.
    void devicesAreRememberedAndRefreshed() {
        const std::string synth(kBuiltInSynthName);
        auto rowOf = [](MainWindow& w, const char* list) { return w.findChild<QListWidget*>(list)->currentRow(); };
        {
            FakeMidiBackend* fake = nullptr;
            MainWindow first(makeFakeMidiSystem({"Keys", "Pads"}, {synth, "Other synth"}, fake));
            QCOMPARE(rowOf(first, "List2"), -1);
            QCOMPARE(rowOf(first, "List3"), 0);
            first.findChild<QListWidget*>("List2")->setCurrentRow(
                2);  // the player chooses Pads (the computer keyboard is first)
            first.findChild<QListWidget*>("List3")->setCurrentRow(1);  // and the other synthesizer
        }
        FakeMidiBackend* fake = nullptr;
        ScriptedWindow next(makeFakeMidiSystem({"New keys", "Pads", "Keys"}, {"Other synth", synth}, fake));
        next.show();
        QCOMPARE(rowOf(next, "List2"), 2);
        QCOMPARE(rowOf(next, "List3"), 0);

        fake->unplug("New keys");
        fake->plugIn("Drums", "");
        next.findChild<QAction*>("RefreshDevices")->trigger();
        auto* inputs = next.findChild<QListWidget*>("List2");
        QCOMPARE(inputs->count(), 6);  // with the computer's keyboard, camera and microphone
        QCOMPARE(inputs->currentItem()->text(), QStringLiteral("Pads"));
        QCOMPARE(next.findChild<QLabel*>("MidiStatus")->text(), QStringLiteral("MIDI devices through test ports"));

        fake->plugIn("Later keys", "");
        QApplication::setActiveWindow(nullptr);
        QApplication::setActiveWindow(&next);
        QTRY_COMPARE(inputs->count(), 7);
        QCOMPARE(inputs->currentItem()->text(), QStringLiteral("Pads"));
        QVERIFY(next.dialogs.empty());
    }

    // With no MIDI keyboard the computer keyboard is chosen and plays: rows from loud to soft, the
    // space bar, both hands split at the split note, auto-repeat ignored, keys let go when the
    // window loses the keyboard, and the bar box keeps its digits.
    void theComputerKeyboardPlaysThePiece() {
        using namespace fixture;
        FakeMidiBackend* fake = nullptr;
        ScriptedWindow window(makeFakeMidiSystem({}, {"Synth"}, fake));
        window.show();
        QApplication::setActiveWindow(&window);
        auto* inputs = window.findChild<QListWidget*>("List2");
        QCOMPARE(inputs->count(), 3);  // the keyboard, the camera and the microphone
        QCOMPARE(inputs->currentItem()->text(), QStringLiteral("Computer keyboard"));
        window.findChild<QListWidget*>("List3")->setCurrentRow(0);
        // Eight crotchets, one voice: C4 D4 E4 F4 G4 A4 B4 C5.
        std::string melody = timeSignature(0, 4, 2);
        for (int n : {60, 62, 64, 65, 67, 69, 71, 72}) melody += note(0, n, 480);
        window.session().publishPiece(testing::readPiece(file(480, {chunk({melody})})));
        window.session().setSplitNote(0);
        QTest::mouseClick(window.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QVERIFY(window.session().playback().playing());

        auto sentSince = [&](std::size_t from) {
            const auto all = fake->sent("Synth");
            return std::vector<ShortMessage>(all.begin() + qsizetype(from), all.end());
        };
        // A key as the platform delivers it, to the window's native window first: played once.
        std::size_t mark = fake->sent("Synth").size();
        QTest::keyPress(window.windowHandle(), Qt::Key_P);
        QTest::keyRelease(window.windowHandle(), Qt::Key_P);
        QCOMPARE(sentSince(mark), (std::vector<ShortMessage>{testing::NoteOn(60, 96), testing::noteOff(60)}));
        mark = fake->sent("Synth").size();
        QTest::keyPress(&window, Qt::Key_Q);  // top row: 96
        QTest::keyRelease(&window, Qt::Key_Q);
        QTest::keyPress(&window, Qt::Key_1);  // number row: 112
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"), true);
        QApplication::sendEvent(&window, &repeat);  // held down: ignored
        QTest::keyRelease(&window, Qt::Key_1);
        QTest::keyPress(&window, Qt::Key_Z);      // bottom row: 60
        QTest::keyPress(&window, Qt::Key_Space);  // the space bar: 80, while Z is still down
        QCOMPARE(sentSince(mark),
                 (std::vector<ShortMessage>{testing::NoteOn(62, 96), testing::noteOff(62), testing::NoteOn(64, 112),
                                            testing::noteOff(64), testing::NoteOn(65, 60), testing::NoteOn(67, 80)}));
        mark = fake->sent("Synth").size();
        QApplication::setActiveWindow(nullptr);  // both keys let go with the window
        QCOMPARE(sentSince(mark), (std::vector<ShortMessage>{testing::noteOff(65), testing::noteOff(67)}));

        // Typing a bar number is typing, not playing.
        QApplication::setActiveWindow(&window);
        auto* barBox = window.findChild<QLineEdit*>("Text5");
        barBox->setFocus();
        mark = fake->sent("Synth").size();
        QTest::keyClick(barBox, Qt::Key_2);
        QCOMPARE(barBox->text(), QStringLiteral("2"));
        QCOMPARE(window.session().playState().with([](PlayState& s) { return s.BarCounter; }), 2);
        // ... but only digits: a letter or the space bar plays, and leaves the box as it was.
        mark = fake->sent("Synth").size();
        QTest::keyClick(barBox, Qt::Key_J);
        QTest::keyClick(barBox, Qt::Key_Space);
        QCOMPARE(barBox->text(), QStringLiteral("2"));
        QCOMPARE(sentSince(mark).size(), std::size_t(4));
        // Enter ends the number: the focus goes where every key plays.
        QTest::keyClick(barBox, Qt::Key_Return);
        QVERIFY(QApplication::focusWidget() != barBox);
        mark = fake->sent("Synth").size();
        QTest::keyClick(&window, Qt::Key_J);
        QCOMPARE(sentSince(mark).size(), std::size_t(2));
        // A click on the window's ground plays and takes the focus out of the box too.
        barBox->setFocus();
        QTest::mouseClick(window.findChild<QWidget*>("Progress"), Qt::LeftButton);
        QVERIFY(QApplication::focusWidget() != barBox);
        // A focused button takes Space and Enter and nothing plays: Enter on "<" goes back a bar, Space
        // on "Stop playing" stops.
        auto* previousBar = window.findChild<QPushButton*>("CompasEnrera");
        previousBar->setFocus();
        const int barBefore = window.session().playState().with([](PlayState& s) { return s.CurrentBar; });
        QVERIFY(barBefore >= 1);
        mark = fake->sent("Synth").size();
        QTest::keyClick(previousBar, Qt::Key_Return);
        QCOMPARE(window.session().playState().with([](PlayState& s) { return s.CurrentBar; }), barBefore - 1);
        auto* stop = window.findChild<QPushButton*>("Command2");
        stop->setFocus();
        QTest::keyClick(stop, Qt::Key_Space);
        QVERIFY(!window.session().playback().playing());
        for (const ShortMessage m : sentSince(mark))  // Stop silences; nothing was struck
            QVERIFY(!((statusOf(m) & 0xF0) == 0x90 && data2Of(m) > 0));
        // Start plays from the beginning, so the bar left in the box goes, and the player is told.
        QTest::mouseClick(window.findChild<QPushButton*>("Command2"), Qt::LeftButton);
        QTest::mouseClick(window.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QCOMPARE(barBox->text(), QString());
        QCOMPARE(window.session().playState().with([](PlayState& s) { return s.RightPressCount; }), 0);

        // Two hands: the left half of a row plays at or below the split note.
        window.findChild<QLineEdit*>("Text1")->setFocus();  // away from the bar box
        window.session().context().setTwoHands(true);
        window.session().setSplitNote(60);
        mark = fake->sent("Synth").size();
        QTest::keyPress(&window, Qt::Key_A);  // home row, left half: the left hand has no steps here
        QTest::keyPress(&window, Qt::Key_J);  // home row, right half
        const auto twoHands = sentSince(mark);
        QCOMPARE(twoHands.size(), std::size_t(1));
        QCOMPARE(int(statusOf(twoHands[0])), 0x90);
        QCOMPARE(int(data2Of(twoHands[0])), 80);
        QTest::keyRelease(&window, Qt::Key_A);
        QTest::keyRelease(&window, Qt::Key_J);
        QTest::mouseClick(window.findChild<QPushButton*>("Command2"), Qt::LeftButton);
        mark = fake->sent("Synth").size();
        QTest::keyPress(&window, Qt::Key_K);  // stopped: nothing plays
        QCOMPARE(sentSince(mark).size(), std::size_t(0));
    }

    // The tap area: a press plays the next step, louder near the top; letting go releases; in two-hand
    // mode its halves are the hands; two touches are two keys.
    void theTapAreaPlaysWithTheMouseAndTouches() {
        using namespace fixture;
        FakeMidiBackend* fake = nullptr;
        MainWindow window(makeFakeMidiSystem({}, {"Synth"}, fake));
        window.show();
        window.findChild<QListWidget*>("List3")->setCurrentRow(0);
        PieceSettings two;
        two.RightHandVoices = "1";
        two.LeftHandVoices = "2";
        window.session().publishPiece(testing::readPiece(
            file(480, {chunk({timeSignature(0, 4, 2), note(0, 72, 480), note(0, 74, 480), note(0, 76, 480)}),
                       chunk({note(0, 48, 480), note(0, 50, 480)})}),
            two, false));
        window.session().setSplitNote(60);
        QTest::mouseClick(window.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        auto* tap = window.findChild<TapArea*>("TapArea");
        QVERIFY(tap);
        auto sentSince = [&](std::size_t from) {
            const auto all = fake->sent("Synth");
            return std::vector<ShortMessage>(all.begin() + qsizetype(from), all.end());
        };
        std::size_t mark = fake->sent("Synth").size();
        QTest::mousePress(tap, Qt::LeftButton, {}, QPoint(tap->width() / 2, 0));  // one hand: any place
        QTest::mouseRelease(tap, Qt::LeftButton, {}, QPoint(tap->width() / 2, 0));
        QTest::mousePress(tap, Qt::LeftButton, {}, QPoint(10, tap->height() - 1));
        QCOMPARE(sentSince(mark),
                 (std::vector<ShortMessage>{testing::NoteOn(72, 120), testing::noteOff(72), testing::NoteOn(74, 24)}));
        QTest::mouseRelease(tap, Qt::LeftButton, {}, QPoint(10, tap->height() - 1));

        window.session().context().setTwoHands(true);  // two hands: the left half plays the left hand
        mark = fake->sent("Synth").size();
        QPointingDevice* screen = QTest::createTouchDevice();
        QTest::touchEvent(tap, screen).press(1, QPoint(20, tap->height() / 2)).press(2, QPoint(tap->width() - 20, 0));
        QTest::touchEvent(tap, screen)
            .release(1, QPoint(20, tap->height() / 2))
            .release(2, QPoint(tap->width() - 20, 0));
        const auto touched = sentSince(mark);
        QCOMPARE(touched.size(), std::size_t(4));
        QCOMPARE(touched[0], testing::NoteOn(48, tap->velocityAt(tap->height() / 2)));
        QCOMPARE(touched[1], testing::NoteOn(76, 120));
        QCOMPARE(touched[2], testing::noteOff(48));
        QCOMPARE(touched[3], testing::noteOff(76));
    }

    // Options > "Rest the pointer on the tap area to play": a pointer held still there plays the next
    // step once, holds it while it rests, lets go when it moves away; off by default, remembered.
    void aRestingPointerPlaysOnTheTapArea() {
        using namespace fixture;
        FakeMidiBackend* fake = nullptr;
        MainWindow window(makeFakeMidiSystem({}, {"Synth"}, fake));
        window.show();
        window.findChild<QListWidget*>("List3")->setCurrentRow(0);
        window.session().publishPiece(testing::readPiece(file(480, {chunk({note(0, 72, 480), note(0, 74, 480)})})));
        window.session().setSplitNote(0);
        QTest::mouseClick(window.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        auto* tap = window.findChild<TapArea*>("TapArea");
        const QPoint middle(tap->width() / 2, tap->height() / 2);
        const std::size_t before = fake->sent("Synth").size();
        QTest::mouseMove(tap, middle);
        QTest::qWait(700);
        QCOMPARE(fake->sent("Synth").size(), before);  // off: resting plays nothing

        window.findChild<QAction*>("Rest500")->trigger();
        QCOMPARE(QSettings().value("input/restMillis").toInt(), 500);
        QTest::mouseMove(tap, middle + QPoint(2, 0));
        QTest::qWait(250);
        QCOMPARE(fake->sent("Synth").size(), before);  // not yet: the ring is filling
        QTRY_COMPARE_WITH_TIMEOUT(fake->sent("Synth").size(), before + 1, 1000);
        QCOMPARE(fake->sent("Synth").back(), testing::NoteOn(72, tap->velocityAt(middle.y())));
        QTest::qWait(700);  // still resting: the step sounds on, and nothing more plays
        QCOMPARE(fake->sent("Synth").size(), before + 1);
        QTest::mouseMove(tap, middle + QPoint(80, 0));  // moved away: the key comes up
        QCOMPARE(fake->sent("Synth").back(), testing::noteOff(72));
        QTRY_COMPARE_WITH_TIMEOUT(fake->sent("Synth").back(), testing::NoteOn(74, tap->velocityAt(middle.y())), 1000);

        window.findChild<QAction*>("Rest0")->trigger();
        QVERIFY(!tap->hasMouseTracking());
    }

    // The camera and the microphone are inputs like the others: chosen, their set-up shows (and
    // they open); a movement in the zone, or a clap, plays the next step; another input closes them.
    void theCameraAndTheMicrophonePlayWhileChosen() {
        using namespace fixture;
        FakeMidiBackend* fake = nullptr;
        MainWindow window(makeFakeMidiSystem({}, {"Synth"}, fake));
        window.show();
        auto* inputs = window.findChild<QListWidget*>("List2");
        QCOMPARE(inputs->count(), 3);
        QCOMPARE(inputs->item(1)->text(), QString("Camera (movement)"));
        QCOMPARE(inputs->item(2)->text(), QString("Microphone (breath or sound)"));
        window.findChild<QListWidget*>("List3")->setCurrentRow(0);
        window.session().publishPiece(testing::readPiece(file(480, {chunk({note(0, 72, 480), note(0, 74, 480)})})));
        auto* panel = window.findChild<MovementPanel*>("MovementPanel");
        QVERIFY(panel->isHidden());

        inputs->setCurrentRow(1);
        QVERIFY(!panel->isHidden());
        QVERIFY(!window.findChild<QWidget*>("CameraPicture")->isHidden());
        QVERIFY(window.findChild<TapArea*>("TapArea")->isHidden());  // the set-up takes its place
        // A textured room with a bright hand coming into the middle of the picture for four frames,
        // twice: the first time just before "Start playing", the second after it.
        const double start = MovementPanel::now();
        const int w = 160, h = 120;
        std::vector<std::uint8_t> picture(std::size_t(w) * h);
        std::size_t started = 0;
        for (int i = 0; i < 50; ++i) {
            if (i == 12) {
                QTest::mouseClick(window.findChild<QPushButton*>("Command1"), Qt::LeftButton);
                started = fake->sent("Synth").size();
            }
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool hand =
                        ((i >= 8 && i < 12) || (i >= 22 && i < 26)) && x >= 65 && x < 95 && y >= 45 && y < 75;
                    picture[std::size_t(y * w + x)] = std::uint8_t(hand ? 235 : 60 + (x * 37 + y * 91) % 130);
                }
            panel->takeGrey(picture.data(), w, h, w, start + i / 30.0);
            // The movement before the start played nothing, and its settling lets go of nothing.
            if (i == 21) QCOMPARE(fake->sent("Synth").size(), started);
        }
        QCOMPARE(fake->sent("Synth").size(), started + 2);
        QCOMPARE(fake->sent("Synth")[started] & 0xFFFF, testing::NoteOn(72, 1) & 0xFFFF);
        QCOMPARE(fake->sent("Synth").back(), testing::noteOff(72));
        QVERIFY(!panel->picture().isNull());
        window.findChild<QPushButton*>("Command2")->click();

        inputs->setCurrentRow(2);
        QVERIFY(!panel->isHidden());
        QVERIFY(window.findChild<QWidget*>("CameraPicture")->isHidden());
        QTest::mouseClick(window.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        const std::size_t before = fake->sent("Synth").size();
        // Three seconds of a quiet room teach the floor; then a clap.
        const double rate = 48000;
        std::vector<float> block(480);
        for (int b = 0; b < 400; ++b) {
            const double t = start + b * 0.01;
            for (std::size_t i = 0; i < block.size(); ++i) {
                const double at = t + double(i) / rate;
                const bool clap = b >= 350 && b < 352;
                block[i] =
                    float(0.0003 * std::sin(at * 2 * M_PI * 50) + (clap ? 0.5 * std::sin(at * 2 * M_PI * 1230) : 0));
            }
            panel->takeSound(block.data(), int(block.size()), rate, t);
        }
        QCOMPARE(fake->sent("Synth").size(), before + 2);
        QCOMPARE(fake->sent("Synth")[before] & 0xFFFF, testing::NoteOn(72, 1) & 0xFFFF);
        window.findChild<QPushButton*>("Command2")->click();

        inputs->setCurrentRow(0);
        QVERIFY(panel->isHidden());
        QVERIFY(!window.findChild<TapArea*>("TapArea")->isHidden());

        // A file standing in for a camera (YUV4MPEG2, as a developer or the screenshot script gives):
        // its pictures arrive on their clock, the hand in the zone plays.
        QTemporaryDir dir;
        const QString y4m = dir.filePath("room.y4m");
        {
            QFile out(y4m);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("YUV4MPEG2 W160 H120 F30:1 Ip A1:1 C420jpeg\n");
            for (int f = 0; f < 30; ++f) {
                QByteArray y(w * h, '\0');
                for (int r = 0; r < h; ++r)
                    for (int x = 0; x < w; ++x)
                        y[r * w + x] = char(f >= 10 && f < 14 && x >= 65 && x < 95 && r >= 45 && r < 75
                                                ? 235
                                                : 60 + (x * 37 + r * 91) % 130);
                out.write("FRAME\n" + y + QByteArray(w * h / 2, char(128)));
            }
        }
        qputenv("BRV_CAMERA_FILE", y4m.toLocal8Bit());
        inputs->setCurrentRow(1);
        QTest::mouseClick(window.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        const std::size_t fromFile = fake->sent("Synth").size();
        QTRY_VERIFY_WITH_TIMEOUT(fake->sent("Synth").size() >= fromFile + 1, 3000);
        QCOMPARE(fake->sent("Synth")[fromFile] & 0xFFFF, testing::NoteOn(72, 1) & 0xFFFF);
        window.findChild<QPushButton*>("Command2")->click();
        inputs->setCurrentRow(0);
        qunsetenv("BRV_CAMERA_FILE");
        QTest::qWait(200);  // closed: no picture arrives any more, and the last is forgotten
        QVERIFY(panel->picture().isNull());
        QVERIFY(panel->isHidden());
    }

    // The strip, the progress line and the ruler follow the engine; a click on the ruler goes to its
    // bar; a larger window gives the panes, the log and the strip the room; the title names the piece.
    void theViewFollowsThePlayAndTheWindowGrows() {
        using namespace fixture;
        FakeMidiBackend* fake = nullptr;
        MainWindow window(makeFakeMidiSystem({"Keys"}, {"Synth"}, fake));
        window.show();
        std::string melody = timeSignature(0, 2, 2) + name(0, "Little tune");
        for (int n : {60, 62, 64, 65, 67, 69}) melody += note(0, n, 480);
        window.session().publishPiece(testing::readPiece(file(480, {chunk({melody})})));
        window.session().setSplitNote(0);
        window.findChild<QListWidget*>("List2")->setCurrentRow(1);  // Keys
        window.findChild<QListWidget*>("List3")->setCurrentRow(0);
        QTest::mouseClick(window.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        fake->deliver("Keys", {testing::NoteOn(70, 100)});
        auto* strip = window.findChild<PlayViewWidget*>("KeyboardStrip");
        auto* progress = window.findChild<QLabel*>("Progress");
        QVERIFY(strip && progress);
        QTRY_COMPARE(progress->text(), QStringLiteral("Bar 1 of 4   Steps: step 1 of 6"));
        QVERIFY(strip->view().hands[kRightHand].sounding.test(60));
        QVERIFY(strip->view().hands[kRightHand].next.test(62));
        QCOMPARE(window.windowTitle(), QStringLiteral("Little tune - Brenvolada " BRV_VERSION));

        // A click on the ruler at bar 3 plays from there, as "Go to bar .." does.
        int x = 0;
        while (x < strip->width() && strip->barAt(x) != 3) ++x;
        QVERIFY(x < strip->width());
        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(x + 2, strip->height() - 10));
        QCOMPARE(window.findChild<QLineEdit*>("Text3")->text(), QStringLiteral(" 3"));
        QTRY_COMPARE(progress->text(), QStringLiteral("Bar 3 of 4   Steps: step 4 of 6"));
        QVERIFY(window.session().playback().playing());

        // Growing: the log, the panes and the strip take the room, the buttons keep their size and order.
        // (From a window that holds all: the test's screen may be smaller than the window's content.)
        auto* content = window.findChild<QWidget*>("WindowContent");
        window.resize(window.size().expandedTo(content->minimumSizeHint() + QSize(0, 120)));
        QTRY_VERIFY(content->height() == content->parentWidget()->height());  // nothing to scroll
        auto* log = window.findChild<QPlainTextEdit*>("Text2");
        auto* roll = window.findChild<PianoRollWidget*>("PianoRoll");
        auto* start = window.findChild<QPushButton*>("Command1");
        const QSize before = window.size(), logBefore = log->size(), buttonBefore = start->size();
        const int stripBefore = strip->width(), rollBefore = roll->height();
        window.resize(before + QSize(300, 200));
        QTRY_VERIFY(log->width() > logBefore.width() + 250);
        QVERIFY(roll->height() > rollBefore + 150);  // the roll takes the new height
        QVERIFY(strip->width() > stripBefore + 250);
        QCOMPARE(roll->width(), strip->width());  // key for key above the strip
        QCOMPARE(start->size(), buttonBefore);
        QVERIFY(window.findChild<QLineEdit*>("Text1")->width() > 300);
        // The splitter gives the log height from the roll; the buttons move down under it.
        auto* splitter = window.findChild<QSplitter*>("LogRollSplitter");
        const int startYBefore = start->y(), logHeight = log->height();
        splitter->setSizes({splitter->sizes()[0] + 150, splitter->sizes()[1] - 150});
        QTRY_VERIFY(log->height() > logHeight + 140);
        QVERIFY(start->y() > startYBefore + 140);
        // Made small, the window keeps what it holds whole, and shrinks below that only as far as the
        // screen is too small for it: then it scrolls.
        window.resize(100, 100);
        const QSize screen = window.screen()->availableGeometry().size();
        QTRY_VERIFY(window.width() >= std::min(content->minimumSizeHint().width(), screen.width() - 16));
        QVERIFY(window.height() >= std::min(content->minimumSizeHint().height(), screen.height() - 48));
        QCOMPARE(content->size(), content->size().expandedTo(content->minimumSizeHint()));
        auto* scroll = window.findChild<QScrollArea*>("WindowScroll");
        if (content->height() > scroll->viewport()->height())
            QCOMPARE(scroll->verticalScrollBar()->maximum(), content->height() - scroll->viewport()->height());
    }

    void aRealPromptAnswersAndAlwaysCloses() {
        FakeMidiBackend* fake = nullptr;
        MainWindow window(fakeMidi(fake));
        QString label, title;
        int tries = 0;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++tries;
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QInputDialog*>(modal)) {
                label = dialog->labelText();
                title = dialog->windowTitle();
                dialog->setTextValue(QStringLiteral("7"));
                dialog->accept();
            } else if (modal && tries > 100) {
                modal->close();  // whatever happens, the test never hangs on a dialog
            }
        });
        timer.start();
        const std::string answer = window.ask("Bar Number?\r\nSecond line");
        timer.stop();
        QCOMPARE(QString::fromStdString(answer), QStringLiteral("7"));
        QCOMPARE(label, QStringLiteral("Bar Number?\nSecond line"));
        QCOMPARE(title, QStringLiteral("Brenvolada"));
    }

    // The real dialogs of the conveniences: a notice that may be hidden for good, Save / Discard /
    // Cancel, and a save dialog that keeps a name typed in quotes in the folder it shows.
    void realDialogsRememberNoticesAndKeepNamesInTheirFolder() {
        FakeMidiBackend* fake = nullptr;
        MainWindow window(fakeMidi(fake));
        const QString folder = QDir::temp().absoluteFilePath(QStringLiteral("brv-window-dialogs"));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QSettings().setValue(QStringLiteral("dialogs/folder"), folder);
        {
            QString never;
            ModalAnswerer answer([&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                if (!box || !box->checkBox()) return false;
                never = box->checkBox()->text();
                box->checkBox()->setChecked(true);
                box->accept();
                return true;
            });
            window.showNotice("advice", "Some advice");
            QCOMPARE(never, QStringLiteral("Do not show this again"));
            window.showNotice("advice", "Some advice");  // not shown again
            QCoreApplication::processEvents();
            QCOMPARE(answer.handled, 1);
        }
        {
            ModalAnswerer answer([](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                if (!box || !box->button(QMessageBox::Discard)) return false;
                box->button(QMessageBox::Cancel)->click();
                return true;
            });
            QVERIFY(window.askToSave("Save it?") == SaveChoice::Cancel);
        }
        for (const auto& [typed, expected] : {std::pair{QStringLiteral("\"bach\""), QStringLiteral("bach")},
                                              std::pair{QString(), QStringLiteral("piece take 1.mid")}}) {
            QString offered;
            ModalAnswerer answer([&, typed = typed](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                if (!dialog) return false;
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!name) return false;
                offered = name->text();
                if (!typed.isEmpty()) name->setText(typed);
                QMetaObject::invokeMethod(dialog, "accept");
                return true;
            });
            const std::string chosen = window.chooseFileToSave(
                "MIDI files *.mid", (folder + QStringLiteral("/piece take 1.mid")).toStdString());
            QCOMPARE(offered, QStringLiteral("piece take 1.mid"));
            QCOMPARE(QString::fromStdString(chosen), folder + QLatin1Char('/') + expected);
        }
        // A piece named on the command line: the next open dialog starts in its folder.
        const QString piece = demoCopy("brv-window-command-line");
        QVERIFY(!piece.isEmpty());
        window.openPiece(piece.toStdString());
        QString shown;
        ModalAnswerer answer([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) return false;
            shown = dialog->directory().absolutePath();
            QMetaObject::invokeMethod(dialog, "reject");
            return true;
        });
        QVERIFY(window.chooseFileToOpen("*.mid").empty());
        QCOMPARE(shown, QFileInfo(piece).absolutePath());
        QDir(folder).removeRecursively();
    }

    // File > "Recent pieces" holds what was opened, opens it again, and forgets a piece that is gone;
    // closing the window with a changed map asks, and Cancel keeps the window.
    void recentPiecesAndClosingWithAChangedMap() {
        FakeMidiBackend* fake = nullptr;
        ScriptedWindow window(fakeMidi(fake));
        window.show();
        const QString piece = demoCopy("brv-window-recent");
        QVERIFY(!piece.isEmpty());
        const QString folder = QFileInfo(piece).absolutePath();
        window.files = {piece.toStdString()};
        window.findChild<QAction*>("mnuOpenItem3")->trigger();
        QCOMPARE(window.recentPieces(), QStringList{piece});
        QCOMPARE(QSettings().value(QStringLiteral("open/kind")).toInt(), 1);  // Ctrl+O opens MidiXML next
        auto* recent = window.findChild<QMenu*>("RecentPieces");
        QVERIFY(recent && recent->isEnabled());
        QCOMPARE(recent->actions().size(), qsizetype(1));
        QCOMPARE(recent->actions().front()->text(), QStringLiteral("ode.midxml"));

        // Closing with a changed map asks; Cancel keeps the window and the map.
        window.session().playState().with([](PlayState& s) { s.VoiceMapText[1] = ",1-50"; });
        window.saveChoice = SaveChoice::Cancel;
        window.dialogs.clear();
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(window.dialogs, (std::vector<std::string>{"save?: The voice map of ode.midxml has changed since it "
                                                           "was last saved."}));
        window.saveChoice = SaveChoice::Discard;

        // The piece is gone: its entry says so and leaves the list.
        QFile::remove(piece);
        window.dialogs.clear();
        recent->actions().front()->trigger();
        QCOMPARE(window.dialogs.size(), std::size_t(1));  // nothing to open: nothing to ask before it
        QVERIFY(window.dialogs[0].find("is no longer there, so it leaves the list of recent pieces") !=
                std::string::npos);
        QVERIFY(window.recentPieces().isEmpty());
        QVERIFY(!recent->isEnabled());
        QDir(folder).removeRecursively();
    }

    // The hand chooser lists the voices, plays one alone, suggests, and its OK applies the hands as
    // the prompts would; Cancel changes nothing.
    void theHandChooserListsListensSuggestsAndApplies() {
        FakeMidiBackend* fake = nullptr;
        ScriptedWindow window(fakeMidi(fake));
        window.show();
        const QString piece = demoCopy("brv-window-hands");
        QVERIFY(!piece.isEmpty());
        const QString folder = QFileInfo(piece).absolutePath();
        window.files = {piece.toStdString()};
        window.findChild<QAction*>("mnuOpenItem3")->trigger();
        window.findChild<QListWidget*>("List3")->setCurrentRow(0);  // the "Synth" output

        QStringList rows;
        HandChoice offered;
        window.dialogScript = [&](QDialog& dialog) {
            auto* table = dialog.findChild<QTableWidget*>("Voices");
            for (int r = 0; r < table->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < 5; ++c) cells << table->item(r, c)->text();
                rows << cells.join(QStringLiteral(" | "));
            }
            offered = static_cast<HandChooser&>(dialog).choice();  // not in two-hand mode: the suggestion
            dialog.findChild<QPushButton*>("Listen2")->click();
            fake->waitForSent("Synth", 2, std::chrono::seconds(10));
            dialog.findChild<QPushButton*>("StopListening")->click();
            dialog.findChild<QSpinBox*>("SplitNote")->setValue(59);
            return int(QDialog::Accepted);
        };
        window.dialogs.clear();
        window.findChild<QAction*>("ChooseHands")->trigger();
        QCOMPARE(window.dialogs, std::vector<std::string>{"dialog: HandChooser"});
        QCOMPARE(rows, (QStringList{"1 | Piano, channel 1 | C4 | G4 | 30", "2 | Piano, channel 2 | G2 | G3 | 48"}));
        QVERIFY((offered == HandChoice{1, 1, 2, 2, 57}));
        // Voice 2 alone: its first chord (C3 E3 G3), and nothing of voice 1's E4.
        const auto heard = fake->sent("Synth");
        QVERIFY(heard.size() >= 2);
        QCOMPARE(data1Of(heard[0]), std::uint8_t(48));
        for (ShortMessage m : heard) QVERIFY(data1Of(m) != 64);
        const PieceSettings& settings = window.session().piece().settings;
        QCOMPARE(settings.RightHandVoices, std::string("1"));
        QCOMPARE(settings.LeftHandVoices, std::string("2"));
        QCOMPARE(settings.SplitNoteText, std::string("59"));
        QVERIFY(window.isChecked(Control::TwoHands));
        QCOMPARE(window.session().playState().with([](PlayState& s) { return s.SplitNote; }), 59.0);
        QCOMPARE(window.findChild<QLabel*>("Label6")->text(), QStringLiteral("Right: 1"));  // which hand is which
        QCOMPARE(window.findChild<QLabel*>("Label5")->text(), QStringLiteral("Left: 2"));

        // In two-hand mode it offers the hands in force; Cancel leaves them.
        window.dialogScript = [&](QDialog& dialog) {
            offered = static_cast<HandChooser&>(dialog).choice();
            static_cast<HandChooser&>(dialog).suggest();
            return int(QDialog::Rejected);
        };
        window.findChild<QPushButton*>("ChooseHandsButton")->click();
        QVERIFY((offered == HandChoice{1, 1, 2, 2, 59}));
        QCOMPARE(settings.SplitNoteText, std::string("59"));
        QDir(folder).removeRecursively();
    }

    // Options > "Input ...": the chosen device's settings reach the MIDI layer, are remembered for
    // that device alone, and come back when it is chosen again.
    void inputSettingsAreKeptPerDevice() {
        FakeMidiBackend* fake = nullptr;
        ScriptedWindow window(makeFakeMidiSystem({"Keys", "Switch/1"}, {"Synth"}, fake));
        window.show();
        auto* inputs = window.findChild<QListWidget*>("List2");
        const int keys = inputs->row(inputs->findItems(QStringLiteral("Keys"), Qt::MatchExactly).front());
        const int pads = inputs->row(inputs->findItems(QStringLiteral("Switch/1"), Qt::MatchExactly).front());
        inputs->setCurrentRow(pads);
        window.dialogScript = [](QDialog& dialog) {
            dialog.findChild<QSpinBox*>("GuardMillis")->setValue(120);
            dialog.findChild<QCheckBox*>("Latch")->setChecked(true);
            dialog.findChild<QComboBox*>("Loudness")->setCurrentIndex(3);
            dialog.findChild<QSpinBox*>("FixedVelocity")->setValue(70);
            return int(QDialog::Accepted);
        };
        window.findChild<QAction*>("InputSettings")->trigger();
        auto applied = [&] { return window.session().context().midi.inputSettings(); };
        InputSettings wanted;
        wanted.guardMillis = 120;
        wanted.latch = true;
        wanted.loudness = InputSettings::Loudness::Fixed;
        wanted.fixedVelocity = 70;
        QVERIFY(applied() == wanted);
        inputs->setCurrentRow(keys);
        QVERIFY(applied() == InputSettings{});
        inputs->setCurrentRow(pads);
        QVERIFY(applied() == wanted);
        // Cancel keeps what there was.
        window.dialogScript = [](QDialog& dialog) {
            dialog.findChild<QCheckBox*>("Latch")->setChecked(false);
            return int(QDialog::Rejected);
        };
        window.findChild<QAction*>("InputSettings")->trigger();
        QVERIFY(applied() == wanted);
    }

    // For a one-switch player: every mouse button plays on the tap area and where a click does
    // nothing else (the progress line, the window's ground), two held buttons are two keys, and
    // Enter and the keypad play as the space bar and the digits do; a click on a control keeps its
    // own meaning.
    void anyButtonAndSwitchKeyPlays() {
        using namespace fixture;
        FakeMidiBackend* fake = nullptr;
        MainWindow window(makeFakeMidiSystem({}, {"Synth"}, fake));
        window.show();
        QApplication::setActiveWindow(&window);
        window.findChild<QListWidget*>("List3")->setCurrentRow(0);
        std::string melody = timeSignature(0, 4, 2);
        for (int n = 60; n < 72; ++n) melody += note(0, n, 480);
        window.session().publishPiece(testing::readPiece(file(480, {chunk({melody})})));
        window.session().setSplitNote(0);
        QTest::mouseClick(window.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QVERIFY(window.session().playback().playing());
        auto sentSince = [&](std::size_t from) {
            const auto all = fake->sent("Synth");
            return std::vector<ShortMessage>(all.begin() + qsizetype(from), all.end());
        };
        auto onsOf = [](const std::vector<ShortMessage>& sent) {
            std::vector<int> notes;
            for (ShortMessage m : sent)
                if (statusOf(m) == 0x90 && data2Of(m) > 0) notes.push_back(data1Of(m));
            return notes;
        };
        auto* tap = window.findChild<TapArea*>("TapArea");
        const QPoint middle(tap->width() / 2, tap->height() / 2);
        std::size_t mark = fake->sent("Synth").size();
        QTest::mousePress(tap, Qt::RightButton, {}, middle);
        QTest::mousePress(tap, Qt::MiddleButton, {}, middle);  // while the right one is held: a second key
        QTest::mouseRelease(tap, Qt::RightButton, {}, middle);
        QTest::mousePress(tap, Qt::ExtraButton1, {}, middle);
        QTest::mouseRelease(tap, Qt::MiddleButton, {}, middle);
        QTest::mouseRelease(tap, Qt::ExtraButton1, {}, middle);
        QCOMPARE(onsOf(sentSince(mark)), (std::vector<int>{60, 61, 62}));
        QCOMPARE(sentSince(mark).size(), std::size_t(6));  // and each let go

        mark = fake->sent("Synth").size();
        auto* progress = window.findChild<QLabel*>("Progress");
        QTest::mousePress(progress, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(progress, Qt::LeftButton, {}, QPoint(5, 5));
        auto* barLabel = window.findChild<QLabel*>("Label7");
        QTest::mouseClick(barLabel, Qt::RightButton);
        QCOMPARE(sentSince(mark), (std::vector<ShortMessage>{testing::NoteOn(63, tap->velocityAt(tap->height() / 2.0)),
                                                             testing::noteOff(63),
                                                             testing::NoteOn(64, tap->velocityAt(tap->height() / 2.0)),
                                                             testing::noteOff(64)}));
        mark = fake->sent("Synth").size();
        QTest::mouseClick(window.findChild<QPushButton*>("CompasEndavant"), Qt::LeftButton);  // a control: its own
        QCOMPARE(onsOf(sentSince(mark)), std::vector<int>{});
        QCOMPARE(window.findChild<QLineEdit*>("Text3")->text(), QStringLiteral(" 3"));

        mark = fake->sent("Synth").size();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyPress(&window, key);
            QTest::keyRelease(&window, key);
        }
        QTest::keyPress(&window, Qt::Key_7, Qt::KeypadModifier);
        QTest::keyRelease(&window, Qt::Key_7, Qt::KeypadModifier);
        QCOMPARE(onsOf(sentSince(mark)), (std::vector<int>{68, 69, 70}));
        QCOMPARE(sentSince(mark).size(), std::size_t(6));
        QVERIFY(window.session().playback().playing());  // Enter did not press the focused button

        // Stopped: the mouse over the window is the mouse again.
        QTest::mouseClick(window.findChild<QPushButton*>("Command2"), Qt::LeftButton);
        mark = fake->sent("Synth").size();
        QTest::mouseClick(progress, Qt::LeftButton);
        QCOMPARE(sentSince(mark).size(), std::size_t(0));
    }

    // View > "Larger text" grows every font, the controls' places, the strip and the tap area, is
    // remembered, and every caption still fits; "High contrast" gives the widgets and the drawn
    // parts colours that meet the contrast ratios readers with low vision need.
    void largerTextAndHighContrast() {
        for (const auto& pair : contrastPairs(coloursFor(true)))
            QVERIFY2(contrastRatio(pair.front, pair.back) >= pair.needed,
                     qPrintable(QStringLiteral("%1: %2").arg(pair.what).arg(contrastRatio(pair.front, pair.back))));
        for (const auto& pair : contrastPairs(highContrastPalette()))
            QVERIFY2(contrastRatio(pair.front, pair.back) >= pair.needed, pair.what);
        QCOMPARE(contrastRatio(Qt::black, Qt::white), 21.0);
        QCOMPARE(contrastRatio(QColor(0x77, 0x77, 0x77), QColor(0x77, 0x77, 0x77)), 1.0);
        QVERIFY(std::abs(contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white) - 4.54) < 0.01);

        FakeMidiBackend* fake = nullptr;
        const QFont usual = QApplication::font();
        QSize usualArea, usualStrip, usualTap;
        {
            MainWindow window(fakeMidi(fake));
            window.show();
            auto* area = window.findChild<QLabel*>("Label1")->parentWidget();
            usualArea = area->minimumSize();
            usualStrip = window.findChild<PlayViewWidget*>("KeyboardStrip")->minimumSize();
            usualTap = window.findChild<TapArea*>("TapArea")->minimumSize();
            window.findChild<QAction*>("TextSize150")->trigger();
            window.findChild<QAction*>("HighContrast")->trigger();
            QCOMPARE(QApplication::font().pointSizeF(), usual.pointSizeF() * 1.5);
            QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(Qt::black));
        }
        {
            MainWindow window(fakeMidi(fake));  // remembered
            window.show();
            QVERIFY(window.findChild<QAction*>("TextSize150")->isChecked());
            QVERIFY(window.findChild<QAction*>("HighContrast")->isChecked());
            QCOMPARE(QApplication::font().pointSizeF(), usual.pointSizeF() * 1.5);
            auto* area = window.findChild<QLabel*>("Label1")->parentWidget();
            QVERIFY(area->minimumWidth() > usualArea.width() * 1.3);
            QVERIFY(area->minimumHeight() > usualArea.height() * 1.3);
            QVERIFY(window.findChild<QWidget*>("WindowContent")->width() >= area->minimumWidth());
            QVERIFY(window.findChild<PlayViewWidget*>("KeyboardStrip")->minimumHeight() >= usualStrip.height() * 1.5);
            QVERIFY(window.findChild<TapArea*>("TapArea")->minimumHeight() >= usualTap.height() * 1.5 - 1);
            for (QWidget* w : area->findChildren<QWidget*>()) {
                if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
                    QVERIFY2(w->sizeHint().width() <= w->width() + 1, qPrintable(w->objectName()));
                if (qobject_cast<QPushButton*>(w))  // a caption wraps, but its lines fit the height
                    QVERIFY2(w->height() >= w->fontMetrics().height() + 4, qPrintable(w->objectName()));
            }
            // Back to the usual size and colours.
            window.findChild<QAction*>("TextSize100")->trigger();
            window.findChild<QAction*>("HighContrast")->trigger();
            QCOMPARE(QApplication::font(), usual);
            QCOMPARE(area->minimumSize(), usualArea);
            QVERIFY(QApplication::palette().color(QPalette::Window) != QColor(Qt::black));
        }
    }

    // The ruler's numbers: the last bar's always, inside the ruler; the others clear of it.
    void theRulersLastBarNumberIsNeverCut() {
        const auto width = [](int n) { return 7.0 * QString::number(n).size(); };
        struct Case {
            double right;
            int lastBar, every;
            std::vector<int> bars;
        } cases[] = {
            {500, 9, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
            {500,
             456,
             20,
             {1,   20,  40,  60,  80,  100, 120, 140, 160, 180, 200,
              220, 240, 260, 280, 300, 320, 340, 360, 380, 400, 456}},  // 420 would touch 456, drawn inside the end
            {60, 120, 50, {1, 120}},
            {30, 1, 1, {1}},
        };
        for (const Case& c : cases) {
            const auto labels = rulerLabels(0, c.right, c.lastBar, c.every, width);
            std::vector<int> bars;
            for (const auto& [bar, left] : labels) {
                bars.push_back(bar);
                QVERIFY(left >= 0 && left + width(bar) <= c.right);
            }
            QCOMPARE(bars, c.bars);
            for (std::size_t i = 1; i < labels.size(); ++i)
                QVERIFY(labels[i - 1].second + width(labels[i - 1].first) < labels[i].second);
        }
    }

    // On a 1366 x 768 laptop screen, at every text size, what a player needs while playing is in view
    // without scrolling: Start, Stop, the roll, the strip, the progress line and the tap area. The
    // log and the rows above the buttons give way first.
    // Also at the longest: 150 % in high contrast, two hands with their voices' names, a press of a
    // beat with the left hand by itself, and a status line of two long messages; the progress line
    // wraps and nothing needs a sideways scroll bar.
    void theEssentialsFitALaptopScreenAtEveryTextSize() {
        const QString piece = demoCopy("brv-window-laptop");
        QVERIFY(!piece.isEmpty());
        enum class Setup { Fresh, Longest, Camera };
        const struct {
            int percent;
            Setup setup;
        } cases[] = {
            {100, Setup::Fresh}, {125, Setup::Fresh}, {150, Setup::Fresh}, {150, Setup::Longest}, {150, Setup::Camera}};
        for (const auto& c : cases) {
            const bool contrast = c.setup != Setup::Fresh;
            QSettings().setValue(QStringLiteral("view/textSize"), c.percent);
            QSettings().setValue(QStringLiteral("view/highContrast"), contrast);
            FakeMidiBackend* fake = nullptr;
            MainWindow window(fakeMidi(fake));
            window.resize(1366 - 16, 768 - 48);  // less a panel and the window's frame
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            if (contrast) {
                QFile::remove(QFileInfo(piece).path() + "/" + QFileInfo(piece).completeBaseName() + ".play");
                window.openPiece(piece.toStdString());
                window.session().applyHandChoice(HandChoice{1, 1, 2, 2, 57});
                window.session().choosePressPlays(PressPlays::Beat);
                window.session().toggleLeftPlaysItself();
                window.setStatus(StatusPart::Midi, "No MIDI system was found: MIDI keyboards cannot be reached.");
                window.setStatus(StatusPart::Synth, "Built-in synthesizer: no audio output could be opened (tried "
                                                    "pulseaudio, alsa, jack); it is silent.");
                QTRY_VERIFY(window.findChild<QLabel*>("Progress")->text().contains("left hand plays by itself"));
            }
            if (c.setup == Setup::Camera) {
                auto* inputs = window.findChild<QListWidget*>("List2");
                inputs->setCurrentItem(
                    inputs->findItems(QStringLiteral("Camera (movement)"), Qt::MatchExactly).value(0));
                QTRY_VERIFY(window.findChild<QWidget*>("MovementPanel")->isVisible());
            }
            QVERIFY(window.height() <= 768 - 48);
            std::vector<const char*> essentials = {"Command1", "Command2", "PianoRoll", "KeyboardStrip", "Progress"};
            if (c.setup == Setup::Camera) {
                for (const char* name : {"CameraPicture", "Sensitivity", "Calibrate", "MovementPrivacy"})
                    essentials.push_back(name);
            } else {
                essentials.push_back("TapArea");
            }
            for (const char* name : essentials) {
                QWidget* w = window.findChild<QWidget*>(name);
                QVERIFY2(w, name);
                QTRY_COMPARE_WITH_TIMEOUT(w->visibleRegion().boundingRect(), w->rect(), 2000);
                QVERIFY2(w->height() > 10, name);
            }
            for (const char* name : {"Progress", "MovementPrivacy"}) {  // read whole
                auto* label = window.findChild<QLabel*>(name);
                if (label && label->isVisible())
                    QVERIFY2(label->height() >= label->heightForWidth(label->width()), name);
            }
            auto* scroll = window.findChild<QScrollArea*>("WindowScroll");
            QVERIFY(scroll && !scroll->horizontalScrollBar()->isVisible());
        }
        QSettings().setValue(QStringLiteral("view/highContrast"), false);
        QDir(QFileInfo(piece).absolutePath()).removeRecursively();
    }

    // A screen reader finds a name and a description for every control it can reach, the drawn
    // parts included; Help > Keys lists the keys that do what the mouse does.
    void everyControlIsNamedForScreenReaders() {
        FakeMidiBackend* fake = nullptr;
        MainWindow window(fakeMidi(fake));
        window.show();
        QStringList unnamed;
        int seen = 0;
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
            if (!node) return;
            auto* widget = qobject_cast<QWidget*>(node->object());
            const bool control = widget && widget->isVisible() &&
                                 (widget->focusPolicy() != Qt::NoFocus || dynamic_cast<TapArea*>(widget) ||
                                  dynamic_cast<PlayViewWidget*>(widget)) &&
                                 !qobject_cast<QMenuBar*>(widget) && widget != &window;
            if (control) {
                ++seen;
                if (node->text(QAccessible::Name).trimmed().isEmpty() ||
                    node->text(QAccessible::Description).trimmed().isEmpty())
                    unnamed << widget->objectName() + QStringLiteral(" (") + widget->metaObject()->className() + ")";
            }
            for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
        };
        walk(QAccessible::queryAccessibleInterface(&window));
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
        QVERIFY2(seen >= 22, qPrintable(QString::number(seen)));  // the table's controls and the drawn parts
        // Every menu item the mouse reaches, the keyboard reaches: the menus have their keys.
        QStringList titles;
        for (QAction* menu : window.menuBar()->actions()) titles << menu->text();
        QCOMPARE(titles, (QStringList{"&File", "&VoiceMap", "&Options", "V&iew", "&Help"}));
        const QString keys = MainWindow::keysText();
        for (const char* shortcut : {"Ctrl+O", "Ctrl+H", "Ctrl+Q", "Escape", "F1", "Alt+I", "Enter", "mouse button"})
            QVERIFY2(keys.contains(QString::fromUtf8(shortcut)), shortcut);
    }

    // The piano roll follows the play: a press moves it one step (gliding there, never for long),
    // navigation and the loop move it at once, in beat mode the score clock runs it; its keys are
    // the strip's, the split between them; a click on a bar line goes there; the wheel looks ahead
    // while not playing, Ctrl+wheel and View > Zoom set the bars shown, View > "Show log" gives
    // the log's room to the roll; all remembered.
    void theRollFollowsThePlay() {
        using namespace fixture;
        FakeMidiBackend* fake = nullptr;
        ScriptedWindow window(makeFakeMidiSystem({"Keys"}, {"Synth"}, fake));
        window.show();
        // Right hand (voice 1): a crotchet scale C5 up over three 2/4 bars; left hand (voice 2): minims.
        PieceSettings two;
        two.RightHandVoices = "1";
        two.LeftHandVoices = "2";
        std::string right = timeSignature(0, 2, 2);
        for (int n : {72, 74, 76, 77, 79, 81}) right += note(0, n, 480);
        window.session().publishPiece(testing::readPiece(
            file(480, {chunk({right}), chunk({note(0, 48, 960), note(0, 53, 960), note(0, 55, 960)})}), two, false));
        window.session().setSplitNote(60);
        window.session().context().setTwoHands(true);
        window.findChild<QListWidget*>("List2")->setCurrentRow(1);  // Keys
        window.findChild<QListWidget*>("List3")->setCurrentRow(0);
        auto* roll = window.findChild<PianoRollWidget*>("PianoRoll");
        auto* strip = window.findChild<PlayViewWidget*>("KeyboardStrip");
        QTest::mouseClick(window.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QTRY_COMPARE(roll->currentRoll().notes.size(), std::size_t(9));
        QCOMPARE(roll->range(), (KeyboardRange{48, 84}));
        QCOMPARE(strip->range(), roll->range());
        QCOMPARE(roll->currentRoll().splitX, lineAfter(60, roll->range(), kRollInset, roll->width() - 2 * kRollInset));
        for (const RollNoteBox& n : roll->currentRoll().notes) QCOMPARE(n.hand, n.pitch > 60 ? 0 : 1);
        QCOMPARE(roll->targetTick(), 0.0);

        // Both hands' first steps: one crotchet on, gliding there, arriving within the glide's time.
        fake->deliver("Keys", {testing::NoteOn(70, 90), testing::NoteOn(40, 90)});
        QTRY_COMPARE(roll->targetTick(), 480.0);
        QTRY_VERIFY(!roll->gliding());
        QCOMPARE(roll->shownTick(), 480.0);
        fake->deliver("Keys", {testing::noteOff(70), testing::NoteOn(71, 90)});  // the left hand's minim holds
        QTRY_COMPARE(roll->targetTick(), 960.0);
        int lit = 0;
        for (const RollNoteBox& n : roll->currentRoll().notes) lit += n.lit;
        QCOMPARE(lit, 2);  // D5 and C3 sound

        // A bar line of the roll goes to its bar at once, as the ruler does; so does "<".
        const Roll now = roll->currentRoll();
        const auto line =
            std::find_if(now.bars.begin(), now.bars.end(), [](const RollBarLine& b) { return b.bar == 3; });
        QVERIFY(line != now.bars.end());
        QTest::mouseClick(roll, Qt::LeftButton, {}, QPoint(roll->width() / 2, int(line->y)));
        QTRY_COMPARE(roll->targetTick(), 1920.0);
        QVERIFY(!roll->gliding());
        QCOMPARE(window.findChild<QLineEdit*>("Text3")->text(), QStringLiteral(" 3"));
        QTest::mouseClick(window.findChild<QPushButton*>("CompasEnrera"), Qt::LeftButton);
        QTRY_COMPARE(window.findChild<QLineEdit*>("Text3")->text(),
                     QStringLiteral(" 2"));  // "<" counts from the bar gone to
        QTRY_COMPARE(roll->targetTick(), 960.0);
        QVERIFY(!roll->gliding());
        QCOMPARE(roll->shownTick(), 960.0);

        // The loop going round: the roll is back at the loop's first bar at once.
        window.findChild<PlayViewWidget*>("KeyboardStrip")->onBarChosen(2);
        window.session().playState().with([](PlayState& s) { s.loop = PlayState::Loop{2, 2}; });
        QTRY_COMPARE(roll->targetTick(), 960.0);
        fake->deliver("Keys", {testing::NoteOn(70, 90), testing::NoteOn(40, 90), testing::noteOff(70)});
        QTRY_COMPARE(roll->targetTick(), 1440.0);  // E5 and F3 played: F5 comes next
        QVERIFY(roll->currentRoll().loopShade.has_value());
        fake->deliver("Keys", {testing::NoteOn(71, 90)});  // F5, the end of bar 2
        QTRY_COMPARE(roll->targetTick(), 1920.0);
        fake->deliver("Keys", {testing::noteOff(71), testing::NoteOn(72, 90)});  // round to bar 2: E5 again
        QTRY_COMPARE(roll->targetTick(), 960.0);                                 // the left hand's F3 waits there
        QVERIFY(!roll->gliding());

        // Beat mode: after a press the score clock runs the roll on by itself.
        QTest::mouseClick(window.findChild<QPushButton*>("Command2"), Qt::LeftButton);
        window.session().playState().with([](PlayState& s) { s.loop.reset(); });
        window.findChild<QAction*>("PressPlaysBeat")->trigger();
        QTest::mouseClick(window.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QTRY_COMPARE(roll->targetTick(), 0.0);  // Start plays from the bar shown: the beginning
        fake->deliver("Keys", {testing::NoteOn(70, 90), testing::NoteOn(40, 90)});
        QTRY_VERIFY(roll->targetTick() > 0 && roll->targetTick() < 480);
        QTRY_COMPARE(roll->targetTick(), 480.0);  // and waits where the next beat begins
        QTest::mouseClick(window.findChild<QPushButton*>("Command2"), Qt::LeftButton);

        // Not playing: the wheel looks ahead (the bars come down), Ctrl+wheel shows fewer bars.
        window.findChild<QAction*>("PressPlaysStep")->trigger();
        QTRY_VERIFY(!window.session().playback().playing());
        QApplication::processEvents();  // the roll hears of the stop
        auto yOfBar = [&](int bar) {
            for (const RollBarLine& shown : roll->currentRoll().bars)
                if (shown.bar == bar) return shown.y;
            return -1.0;
        };
        const double bar2 = yOfBar(2);
        QWheelEvent ahead(QPointF(50, 50), roll->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(roll, &ahead);
        QVERIFY(yOfBar(2) > bar2);  // bar 2 came nearer the keys
        QWheelEvent closer(QPointF(50, 50), roll->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120), Qt::NoButton,
                           Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(roll, &closer);
        QCOMPARE(roll->barsShown(), 2);
        QVERIFY(window.findChild<QAction*>("RollBars2")->isChecked());
        window.findChild<QAction*>("RollBars8")->trigger();
        QCOMPARE(roll->barsShown(), 8);

        // "Show log" off: the log goes, the roll grows into its room; remembered with the zoom.
        auto* content = window.findChild<QWidget*>("WindowContent");
        window.resize(window.size().expandedTo(content->minimumSizeHint() + QSize(0, 120)));
        QTRY_VERIFY(content->height() == content->parentWidget()->height());  // nothing to scroll
        const int rollHeight = roll->height();
        const int logHeight = window.findChild<QPlainTextEdit*>("Text2")->height();
        QVERIFY(logHeight > 40);
        window.findChild<QAction*>("ShowLog")->trigger();
        QTRY_VERIFY(!window.findChild<QPlainTextEdit*>("Text2")->isVisible());
        QTRY_VERIFY(roll->height() >= rollHeight + logHeight - 10);
        // A listing is written into the log: asking for one brings the log back.
        window.findChild<QAction*>("mapShowItem")->trigger();
        QTRY_VERIFY(window.findChild<QPlainTextEdit*>("Text2")->isVisible());
        QVERIFY(window.findChild<QAction*>("ShowLog")->isChecked());
        window.findChild<QAction*>("ShowLog")->trigger();  // hidden again, as the next window should find it
        ScriptedWindow again(makeFakeMidiSystem({"Keys"}, {"Synth"}, fake));
        QVERIFY(!again.findChild<QAction*>("ShowLog")->isChecked());
        QCOMPARE(again.findChild<PianoRollWidget*>("PianoRoll")->barsShown(), 8);
        again.findChild<QAction*>("ShowLog")->trigger();
        QVERIFY(QSettings().value(QStringLiteral("view/showLog")).toBool());
    }

    void keysFromTheMidiThreadUpdateThePanes() {
        using namespace fixture;
        FakeMidiBackend* fake = nullptr;
        MainWindow window(fakeMidi(fake));
        window.show();
        PieceSettings two;
        two.RightHandVoices = "1";
        two.LeftHandVoices = "2";
        window.session().publishPiece(testing::readPiece(
            file(480, {chunk({timeSignature(0, 2, 2), note(0, 72, 480), note(0, 74, 480)}), chunk({note(0, 48, 960)})}),
            two, false));
        window.session().setSplitNote(60);
        window.findChild<QListWidget*>("List2")->setCurrentRow(1);  // Keys, after the computer keyboard
        window.findChild<QListWidget*>("List3")->setCurrentRow(0);
        QTest::mouseClick(window.findChild<QCheckBox*>("Check2"), Qt::LeftButton);
        QTest::mouseClick(window.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QVERIFY(!window.findChild<QPushButton*>("Command1")->isEnabled());
        QVERIFY(window.findChild<QPushButton*>("Command2")->isEnabled());

        std::thread midi = fake->deliverFromThread(
            "Keys", {testing::NoteOn(70, 100), testing::NoteOn(40, 90), testing::noteOff(70), testing::NoteOn(71, 80)});
        midi.join();
        auto* text1 = window.findChild<QLineEdit*>("Text1");
        QTRY_COMPARE(text1->text(), QStringLiteral("Dn5 on"));
        QCOMPARE(window.findChild<QLineEdit*>("Text3")->text(), QStringLiteral(" 1"));
        QCOMPARE(window.findChild<QLineEdit*>("Text4")->text(), QStringLiteral("Cn3 on"));
        QCOMPARE(window.findChild<QPlainTextEdit*>("Text2")->toPlainText(),
                 QStringLiteral("Cn5 voice: 1  -0%\n-----------------------------------\n"
                                "Cn3 voice: 2  -0%\n-----------------------------------\n"
                                "Dn5 voice: 1  -0%\n-----------------------------------\n"));
        QCOMPARE(fake->sent("Synth").back(), testing::NoteOn(74, 80));

        QTest::mouseClick(window.findChild<QPushButton*>("Command2"), Qt::LeftButton);
        QCOMPARE(text1->text(), QString());
        QCOMPARE(window.findChild<QLineEdit*>("Text3")->text(), QString());
        QVERIFY(window.findChild<QPushButton*>("Command1")->isEnabled());
        QCOMPARE(fake->openInputs() + fake->openOutputs(), 0);
    }
};

}  // namespace brv

QTEST_MAIN(brv::WindowTest)
#include "WindowTest.moc"
