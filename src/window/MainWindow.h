#pragma once

#include "Controls.h"
#include "score/UserPort.h"
#include "app/Session.h"
#include "performance/ComputerKeyboard.h"

#include <QMainWindow>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QAbstractButton;
class QTimer;
class QSplitter;
class QScrollArea;

namespace brv {

// The program's one window, Form1. It shows the controls and menus, forwards every event to the
// Session (asking the prompting commands' questions as their Dialogs), and is the Session's
// UserPort. Pane writes may come from the MIDI thread: they are
// queued and applied on the window thread, in the order they were made.
class MainWindow : public QMainWindow, public UserPort, public Dialogs {
public:
    // `midi` is the MIDI layer to use (the system's, or a test double); `lines` reads piece files.
    MainWindow(std::unique_ptr<MidiSystem> midi, LineSource* lines = nullptr);
    ~MainWindow() override;

    Session& session() { return *m_session; }

    // UserPort
    void showMessage(std::string_view text) override;
    void insertLog(std::string_view text) override;
    void setLabel(Label label, std::string_view caption) override;
    void setPane(Pane pane, std::string_view text) override;
    void showNotice(std::string_view key, std::string_view text) override;
    void setStatus(StatusPart part, std::string_view text) override;
    void playStateChanged() override;
    void playingChanged(bool playing) override;
    void controlsChanged(const ControlState& state) override;

    // Dialogs
    std::string ask(std::string_view prompt) override;
    std::optional<std::string> askOrCancel(std::string_view prompt) override;
    bool confirm(std::string_view question) override;
    SaveChoice askToSave(std::string_view question) override;
    std::string chooseFileToOpen(std::string_view filter) override;
    std::string chooseFileToSave(std::string_view filter, std::string_view suggestedName) override;

    // A control as the core's state leaves it (the tests also set one to reach what it runs).
    void setEnabled(Control control, bool enabled);
    bool isChecked(Control control) const;  // the mark a control shows
    void setChecked(Control control, bool checked);
    int selectedIndex(Control list) const;  // the row chosen in a device list, -1 none

    static QString programName();
    // The Help pages' texts (rich text), and where the demo piece is.
    static QString keysText();
    static QString aboutText();
    static QString demoFolder();
    // Opens `path` through the File menu's operation for its kind and, when it opened, puts it first
    // among the recent pieces. A file that is gone says so and leaves the list.
    void openPiece(const std::string& path);
    // The recent pieces, newest first (at most 8).
    QStringList recentPieces() const;
    // A page of Help (rich text) in a modal box.
    virtual void showPage(const QString& title, const QString& richText);
    // Runs a modal dialog of the window's own (the hand chooser) and gives its result.
    virtual int runDialog(QDialog& dialog);
    // Options > "Choose hands ...", the "Choose ..." button and Ctrl+H.
    void chooseHands();
    // Options > "Input ...": how the chosen input device's keys reach the engine, remembered for it.
    void editInput();
    // The input settings remembered for `device` (the defaults for one never set).
    static InputSettings savedInputSettings(const QString& device);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool playMouseButton(QObject* watched, class QMouseEvent* event);
    static bool barBoxTakes(const class QKeyEvent& key);
    void focusWhereKeysPlay();
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showKeys();
    void showAbout();
    void quit();
    // Runs one of the File menu's open operations and remembers what it opened.
    void runOpen(int kind);
    void rememberOpened(int kind);
    void rebuildRecentMenu();
    struct PaneUpdate {
        // Replace the pane's text, or insert into Text2 at its insertion point.
        enum Kind { Replace, Insert } kind;
        Pane pane;
        std::string text;
    };
    void buildControls();
    void buildMenus();
    void buildStatusLine();
    DeviceChoice savedDevices() const;
    void saveDevices();
    void releaseHeldKeys();
    void applyInputSettings();  // the chosen input device's settings to the MIDI layer
    void placeControls();
    void layoutControls();
    void fitToScreen();
    void chooseRollBars(int bars);
    void chooseRestToPlay(int millis);  // Options > "Rest the pointer on the tap area to play"
    void markRollBars();                // View > Zoom and Ctrl+wheel on the roll
    void showLog(bool shown);
    void fitStatusLine();
    struct TextSizes textSizes() const;
    void applyLook();  // the text size and colour set chosen in View, to every part of the window
    void nameForAssistiveTechnology();
    void refreshView();
    void connectEvents();
    void post(PaneUpdate update);
    void drainPaneUpdates();
    void apply(const PaneUpdate& update);
    QWidget* widgetOf(Control control) const;
    void fillList(Control list, const std::vector<std::string>& items, int chosen);

    std::unique_ptr<MidiSystem> m_midi;
    std::unique_ptr<Session> m_session;

    std::map<Control, QWidget*> m_controls;
    std::map<Control, QAction*> m_actions;
    std::map<Pane, QWidget*> m_panes;
    std::map<Label, QLabel*> m_labels;
    QPlainTextEdit* m_log = nullptr;
    QLabel* m_midiStatus = nullptr;
    QLabel* m_synthStatus = nullptr;
    QLabel* m_noticeStatus = nullptr;
    class QMenu* m_recentMenu = nullptr;
    QTimer* m_deviceWatch = nullptr;
    bool m_listing = false;                             // the program is filling or selecting in the device lists
    ComputerKeyboardBackend* m_computerKeys = nullptr;  // owned by m_midi
    QWidget* m_content = nullptr;                       // all below the menus, in a scroll area
    QWidget* m_area = nullptr;                          // the controls, at the places of their table
    int m_logGives = 0;  // how much lower than its place the log may become where the window is low
    QScrollArea* m_controlsScroll = nullptr;  // scrolls them where the window is too low
    std::vector<std::pair<QWidget*, QRect>> m_basePlaces;
    QSize m_baseArea;
    QLabel* m_progress = nullptr;
    class PlayViewWidget* m_strip = nullptr;
    class TapArea* m_tapArea = nullptr;
    class MovementPanel* m_movement = nullptr;  // the camera's or the microphone's set-up, while one is the input
    class PianoRollWidget* m_roll = nullptr;
    QSplitter* m_splitter = nullptr;
    bool m_logShown = true;                  // View > "Show log"
    int m_heightWithLog = 0;                 // the controls' height in the splitter before the log was hidden
    std::map<int, ShortMessage> m_heldKeys;  // computer keys down, with the note-off each sends

    std::mutex m_updatesMutex;
    std::vector<PaneUpdate> m_updates;
    bool m_drainPosted = false;
    std::atomic<bool> m_viewPending{false};  // a redraw of the strip and progress is queued
    bool m_closed = false;
    double m_textScale = 1;  // View > "Larger text"
    bool m_highContrast = false;
};

// The program's icon, drawn at the sizes a desktop asks for.
QIcon programIcon();

// A text of the core, whose lines end in CR LF, as Qt shows it.
QString fromCrLf(std::string_view text);

}  // namespace brv
