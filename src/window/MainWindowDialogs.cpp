// The window's dialogs: message boxes, questions, file dialogs and the Help pages.

#include "MainWindow.h"

#include "HandChooser.h"

#include "app/ConverterRunner.h"
#include "musicxml/MusicXmlSource.h"
#include "performance/SystemMidi.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QUrl>

#include <array>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QSettings>

#ifndef BRV_VERSION
// The version the About page shows when the build defines none.
#define BRV_VERSION "0"
#endif
#ifndef BRV_SOURCE_EXAMPLES_DIR
// Left empty, demoFolder gives an empty path when no installed examples folder exists, and
// aboutText then names the source's examples folder in words instead.
#define BRV_SOURCE_EXAMPLES_DIR ""
#endif

namespace brv {
namespace {

// The folder the last open or save dialog ended in, remembered between runs.
QString lastFolder() {
    // Read from the "dialogs/folder" setting; if nothing is stored or the stored folder is no
    // longer a directory, the dialogs start in the home folder.
    const QString folder = QSettings().value(QStringLiteral("dialogs/folder")).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void rememberFolderOf(const QString& path) {
    // Stores the folder that holds the file, not the file itself; an empty path, as a cancelled
    // dialog gives, leaves the remembered folder as it was.
    if (!path.isEmpty()) QSettings().setValue(QStringLiteral("dialogs/folder"), QFileInfo(path).absolutePath());
}

// The name filter a dialog shows for one of the program's filter texts ("*.mid", "Metafiles *.map").
// A MIDI file may be called .mid, .midi or .kar, in any letter case.
QString nameFilter(std::string_view filter) {
    const QString f = QString::fromUtf8(filter.data(), qsizetype(filter.size()));
    // Everything from the first '*' on is the pattern and the text before it is the caption. For
    // "Metafiles *.map", star is 10, so the pattern is "*.map", the caption is "Metafiles" and the
    // result is "Metafiles (*.map)".
    const qsizetype star = f.indexOf(QLatin1Char('*'));
    QString pattern = star >= 0 ? f.mid(star) : f;
    // When the text starts with '*' (star 0) or has none (star -1), the caption is the pattern
    // itself: "*.mid" becomes "*.mid (*.mid *.midi ...)", and a bare "x" becomes "x (x)".
    const QString name = star > 0 ? f.left(star).trimmed() : pattern;
    // This matches only a pattern that is exactly "*.mid", whether or not a caption came before
    // it; other extensions keep their single pattern.
    if (pattern == QLatin1String("*.mid"))
        pattern = QStringLiteral("*.mid *.midi *.kar *.MID *.MIDI *.KAR *.Mid *.Midi *.Kar");
    return name + QStringLiteral(" (") + pattern + QStringLiteral(")");
}

}  // namespace

void MainWindow::showMessage(std::string_view text) {
    // The queued pane writes are applied before the modal box opens, so the panes behind it show
    // everything written so far. Every dialog here does the same.
    drainPaneUpdates();
    QMessageBox box(QMessageBox::NoIcon, programName(), fromCrLf(text), QMessageBox::Ok, this);
    box.exec();
}

void MainWindow::showNotice(std::string_view key, std::string_view text) {
    // There is one setting for each notice key, so hiding one notice leaves the others shown.
    const QString setting = QStringLiteral("notices/hide-") + QString::fromUtf8(key.data(), qsizetype(key.size()));
    // A hidden notice returns at once, without draining the queue or showing anything.
    if (QSettings().value(setting, false).toBool()) return;
    drainPaneUpdates();
    QMessageBox box(QMessageBox::NoIcon, programName(), fromCrLf(text), QMessageBox::Ok, this);
    // The box owns the check box, so it stays valid until the box goes out of scope. It is read
    // after exec returns and before that happens.
    auto* never = new QCheckBox(QStringLiteral("Do not show this again"), &box);
    box.setCheckBox(never);
    box.exec();
    if (never->isChecked()) QSettings().setValue(setting, true);
}

bool MainWindow::confirm(std::string_view question) {
    drainPaneUpdates();
    // No is the default button; any outcome other than Yes, including closing the box, counts as
    // false.
    return QMessageBox::question(this, programName(), fromCrLf(question), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

SaveChoice MainWindow::askToSave(std::string_view question) {
    drainPaneUpdates();
    QMessageBox box(QMessageBox::Question, programName(), fromCrLf(question),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    // Enter saves, while Escape or closing the box picks Cancel; the default branch also maps any
    // other result to Cancel.
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save: return SaveChoice::Save;
    case QMessageBox::Discard: return SaveChoice::Discard;
    default: return SaveChoice::Cancel;
    }
}

// A cancel and an accepted empty answer both come back as an empty string here; askOrCancel keeps
// the two apart.
std::string MainWindow::ask(std::string_view prompt) { return askOrCancel(prompt).value_or(std::string()); }

std::optional<std::string> MainWindow::askOrCancel(std::string_view prompt) {
    drainPaneUpdates();
    bool ok = false;
    const QString answer =
        QInputDialog::getText(this, programName(), fromCrLf(prompt), QLineEdit::Normal, QString(), &ok);
    // ok is false only when the dialog was cancelled. An accepted empty entry still returns an
    // engaged, empty string.
    if (!ok) return std::nullopt;
    // The answer is converted to UTF-8.
    return answer.toStdString();
}

std::string MainWindow::chooseFileToOpen(std::string_view filter) {
    drainPaneUpdates();
    // A cancel gives an empty path. rememberFolderOf ignores it, and the caller receives an empty
    // string.
    const QString path = QFileDialog::getOpenFileName(this, programName(), lastFolder(), nameFilter(filter));
    rememberFolderOf(path);
    return path.toStdString();
}

std::string MainWindow::chooseFileToSave(std::string_view filter, std::string_view suggestedName) {
    drainPaneUpdates();
    // A QFileDialog object is built here, not the static helper, so the suggested name and
    // directory can be set before it runs.
    QFileDialog dialog(this, programName(), lastFolder(), nameFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!suggestedName.empty()) {
        const QFileInfo suggested(QString::fromUtf8(suggestedName.data(), qsizetype(suggestedName.size())));
        // The dialog moves only for an absolute suggestion whose folder exists. Otherwise it stays
        // in the remembered folder and just pre-fills the file name, so a bare "piece.map" is
        // offered in lastFolder().
        if (suggested.isAbsolute() && suggested.dir().exists()) dialog.setDirectory(suggested.dir());
        dialog.selectFile(suggested.fileName());
    }
    // A cancel, or an accept with no file, returns an empty string and leaves the remembered
    // folder unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    QString path = dialog.selectedFiles().front();
    // Qt's own dialog gives a name typed in double quotes back without its folder; it belongs in the
    // folder the dialog shows, never in whatever folder the program happened to start in.
    if (QFileInfo(path).isRelative()) path = dialog.directory().absoluteFilePath(path);
    rememberFolderOf(path);
    return path.toStdString();
}

// --- Help -------------------------------------------------------------------------------------

QString MainWindow::keysText() {
    // Static rich text for the Keys page. Its loudness numbers (112, 96, 80, 60) and its shortcuts
    // are only what the page says; nothing here enforces them.
    return QStringLiteral(
        "<h3>Playing from the computer keyboard</h3>"
        "<p>Choose \"Computer keyboard\" as the input and press \"Start playing\". Where a key is matters, "
        "not its letter:</p>"
        "<table border=1 cellpadding=3>"
        "<tr><th>row</th><th>keys (US layout)</th><th>loudness</th><th>two hands</th></tr>"
        "<tr><td>numbers</td><td>1 ... = (and the keypad's digits, as the same digit)</td><td>loudest (112)</td>"
        "<td>1-5 left, 6-= right</td></tr>"
        "<tr><td>top letters</td><td>Q ... ]</td><td>96</td><td>Q-T left, Y-] right</td></tr>"
        "<tr><td>home row</td><td>A ... '</td><td>80</td><td>A-G left, H-' right</td></tr>"
        "<tr><td>bottom letters</td><td>Z ... /</td><td>softest (60)</td><td>Z-B left, N-/ right</td></tr>"
        "<tr><td>space bar, Enter</td><td>and the keypad's Enter</td><td>80</td><td>right hand</td></tr>"
        "</table>"
        "<p>Any mouse button plays too, on the tap area or where a click does nothing else (the window's "
        "ground, its captions, the keyboard strip): a switch that types a key or clicks a mouse button is "
        "enough. Options &gt; \"Input ...\" sets a re-press guard, a latch and the loudness for each input.</p>"
        "<h3>Shortcuts</h3><table cellpadding=2>"
        "<tr><td>Ctrl+O</td><td>open a piece of the kind opened last</td></tr>"
        "<tr><td>Ctrl+H</td><td>choose the hands (which voices each hand plays)</td></tr>"
        "<tr><td>Ctrl+Q</td><td>quit</td></tr>"
        "<tr><td>Escape</td><td>all notes off (while playing)</td></tr>"
        "<tr><td>F1</td><td>this page</td></tr>"
        "<tr><td>Alt+F, Alt+V, Alt+O, Alt+I, Alt+H</td><td>the File, VoiceMap, Options, View and Help menus; "
        "then the arrow keys and Enter</td></tr>"
        "<tr><td>View &gt; Larger text, View &gt; High contrast</td><td>text in three sizes; black ground, "
        "white text</td></tr>"
        "<tr><td>Tab</td><td>from control to control</td></tr></table>");
}

QString MainWindow::demoFolder() {
    // The path is looked up relative to the executable's folder, as in an installed layout where
    // bin and share sit side by side. canonicalPath then removes the "..".
    const QString installed =
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../share/brenvolada/examples"));
    if (QFileInfo(installed).isDir()) return QDir(installed).canonicalPath();
    // This is the build-time source path, which may be empty.
    return QStringLiteral(BRV_SOURCE_EXAMPLES_DIR);
}

QString MainWindow::aboutText() {
    const QString demo = demoFolder();
    // %1 to %5 are filled by the single arg call: the version, the Qt version, the sound and zip
    // library versions, and the demo folder. The folder is HTML-escaped because the page is rich
    // text.
    return QStringLiteral("<h3>Brenvolada %1</h3>"
                          "<p>Play a written piece on a keyboard without knowing its notes.</p>"
                          "<p>Licence: GNU General Public License, version 3 or (at your option) any later "
                          "version (GPL-3.0-or-later). It comes with no warranty.</p>"
                          "<p>Made with Qt %2, %3 and libzip %4.</p>"
                          "<p>The demo piece (ode-to-joy.mid) is in %5.</p>")
        .arg(QStringLiteral(BRV_VERSION), QString::fromLatin1(qVersion()),
             QString::fromStdString(soundLibraryVersions()), QString::fromStdString(zipLibraryVersion()),
             demo.isEmpty() ? QStringLiteral("the examples folder of the source") : demo.toHtmlEscaped());
}

// Being virtual, a subclass can return a result without entering the dialog's modal loop.
// editInput and chooseHands both go through it.
int MainWindow::runDialog(QDialog& dialog) { return dialog.exec(); }

namespace {

// A device's settings live under a key of their own; a name may hold any character.
QString inputKey(const QString& device, const char* name) {
    // The device name is percent-encoded, so a '/' in it cannot create nested setting groups. For
    // example, "USB/MIDI" gives "input/USB%2FMIDI/guard".
    return QStringLiteral("input/") + QString::fromLatin1(QUrl::toPercentEncoding(device)) + QLatin1Char('/') +
           QString::fromUtf8(name);
}

}  // namespace

InputSettings MainWindow::savedInputSettings(const QString& device) {
    QSettings s;
    InputSettings settings;
    // Every stored value is clamped to the range its control in editInput offers, so an
    // out-of-range setting is pulled to the nearest edge. A device never set gets guard 0 (off),
    // no any-key guard, no latch, loudness index 0, fixed 80 and floor 1.
    settings.guardMillis = std::clamp(s.value(inputKey(device, "guard"), 0).toInt(), 0, 300);
    settings.guardAnyKey = s.value(inputKey(device, "guardAnyKey"), false).toBool();
    settings.latch = s.value(inputKey(device, "latch"), false).toBool();
    // Indices 0 to 3 correspond to the four loudness items in editInput's combo box, in the same
    // order.
    settings.loudness = InputSettings::Loudness(std::clamp(s.value(inputKey(device, "loudness"), 0).toInt(), 0, 3));
    settings.fixedVelocity = std::clamp(s.value(inputKey(device, "fixed"), 80).toInt(), 1, 127);
    settings.floor = std::clamp(s.value(inputKey(device, "floor"), 1).toInt(), 1, 127);
    return settings;
}

void MainWindow::applyInputSettings() {
    const DeviceChoice chosen = m_session->chosenDevices();
    // With no input device chosen, the MIDI layer gets default InputSettings rather than any
    // stored ones.
    m_midi->setInputSettings(chosen.input.empty() ? InputSettings{}
                                                  : savedInputSettings(QString::fromStdString(chosen.input)));
}

void MainWindow::editInput() {
    const QString device = QString::fromStdString(m_session->chosenDevices().input);
    // Without a chosen input there is nothing to key the settings by, so the user is told to
    // select one and nothing changes.
    if (device.isEmpty()) {
        showMessage(kSelectInputMessage);
        return;
    }
    const InputSettings now = savedInputSettings(device);
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("InputSettingsDialog"));
    dialog.setWindowTitle(QStringLiteral("Input: ") + device);
    auto* form = new QFormLayout(&dialog);
    auto* guard = new QSpinBox(&dialog);
    guard->setObjectName(QStringLiteral("GuardMillis"));
    guard->setRange(0, 300);
    guard->setSingleStep(10);
    guard->setSuffix(QStringLiteral(" ms"));
    // At the minimum of 0 the spin box shows "off" instead of "0 ms".
    guard->setSpecialValueText(QStringLiteral("off"));
    guard->setValue(now.guardMillis);
    auto* anyKey = new QCheckBox(QStringLiteral("of any key, not only the same key"), &dialog);
    anyKey->setObjectName(QStringLiteral("GuardAnyKey"));
    anyKey->setChecked(now.guardAnyKey);
    auto* latch = new QCheckBox(QStringLiteral("each press ends the step before it; letting go does nothing"), &dialog);
    latch->setObjectName(QStringLiteral("Latch"));
    latch->setChecked(now.latch);
    auto* loudness = new QComboBox(&dialog);
    loudness->setObjectName(QStringLiteral("Loudness"));
    loudness->addItems({QStringLiteral("as played"), QStringLiteral("softer"), QStringLiteral("harder"),
                        QStringLiteral("always the same")});
    // The enum's value is used directly as the combo index. Reordering the items would therefore
    // change which setting gets saved.
    loudness->setCurrentIndex(int(now.loudness));
    auto* fixed = new QSpinBox(&dialog);
    fixed->setObjectName(QStringLiteral("FixedVelocity"));
    fixed->setRange(1, 127);
    fixed->setValue(now.fixedVelocity);
    auto* floor = new QSpinBox(&dialog);
    floor->setObjectName(QStringLiteral("Floor"));
    floor->setRange(1, 127);
    floor->setValue(now.floor);
    form->addRow(QStringLiteral("Ignore a press that comes again within"), guard);
    form->addRow(QString(), anyKey);
    form->addRow(QStringLiteral("Latch"), latch);
    form->addRow(QStringLiteral("Loudness"), loudness);
    form->addRow(QStringLiteral("Always the same loudness (1-127)"), fixed);
    form->addRow(QStringLiteral("Never softer than (1-127)"), floor);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // A cancel leaves both the stored settings and the MIDI layer's settings untouched.
    if (runDialog(dialog) != QDialog::Accepted) return;
    QSettings s;
    s.setValue(inputKey(device, "guard"), guard->value());
    s.setValue(inputKey(device, "guardAnyKey"), anyKey->isChecked());
    s.setValue(inputKey(device, "latch"), latch->isChecked());
    s.setValue(inputKey(device, "loudness"), loudness->currentIndex());
    s.setValue(inputKey(device, "fixed"), fixed->value());
    s.setValue(inputKey(device, "floor"), floor->value());
    // Saving alone does not reach the engine. This call passes the new values to the MIDI layer
    // for the chosen input immediately.
    applyInputSettings();
}

void MainWindow::chooseHands() {
    // Hands can only be chosen for an open piece; an empty path means none is open.
    if (m_session->piece().path.empty()) {
        showMessage(kFirstOpenAFileMessage);
        return;
    }
    HandChooser chooser(*m_session, this);
    // Only an accepted dialog passes its choice on to the session; a cancel discards it.
    if (runDialog(chooser) == QDialog::Accepted) m_session->applyHandChoice(chooser.choice());
}

void MainWindow::showPage(const QString& title, const QString& richText) {
    QMessageBox box(QMessageBox::NoIcon, title, richText, QMessageBox::Ok, this);
    // The text format is set to rich text explicitly, so the HTML markup from keysText and
    // aboutText is rendered.
    box.setTextFormat(Qt::RichText);
    box.setIconPixmap(programIcon().pixmap(48, 48));
    box.exec();
}

void MainWindow::showKeys() { showPage(QStringLiteral("Keys"), keysText()); }
void MainWindow::showAbout() { showPage(QStringLiteral("About Brenvolada"), aboutText()); }

// Names and descriptions a screen reader speaks for every control: the captions alone do not say
// what a box shows or a button does.
void MainWindow::nameForAssistiveTechnology() {
    // The array size must equal the number of entries, which is 30 now. Each entry holds an object
    // name, a spoken name and a description.
    static constexpr std::array<std::array<const char*, 3>, 30> kSpoken = {{
        {"List2", "Input MIDI device", "The keyboard, switch or computer keyboard that plays the piece"},
        {"List3", "Output MIDI device", "Where the notes sound: a synthesizer or the built-in one"},
        {"Check2", "Show notes and voices", "Write each note played and its voice in the messages"},
        {"Text2", "Messages", "What the program tells: the piece read, notes played, errors"},
        {"Option1", "All voices, all keyboard", "Every key plays the next step of all voices"},
        {"Option2", "Left hand and right hand", "Keys below the split play the left hand, above it the right"},
        {"Text3", "Bar", "The bar being played"},
        {"CompasEnrera", "Previous bar", "Go back one bar"},
        {"CompasEndavant", "Next bar", "Go forward one bar"},
        {"Check3", "Playing all notes", "Play every note of the step, even notes held from before"},
        {"Text1", "Right hand notes", "The notes of the right hand's next step"},
        {"Text4", "Left hand notes", "The notes of the left hand's next step"},
        {"Command8", "Change hands", "Split the keyboard at a note and give each hand its voices"},
        {"ChooseHandsButton", "Choose hands", "Choose which voices each hand plays, by name and range"},
        {"Command_var_hands", "Variable left and right hands", "Choose bars where the hands change their voices"},
        {"Command1", "Start playing", "Listen to the input and play the piece from the bar shown"},
        {"Command4", "Go to bar", "Play from the bar typed in the box beside"},
        {"Text5", "Bar to go to", "Type a bar number here"},
        {"Command9", "Voice balance map", "How loud each voice sounds"},
        {"Command2", "Stop playing", "Stop listening to the input; the notes stop"},
        {"Command3", "Exit", "Close the program"},
        {"Label4", "Piece", "The piece open now"},
        {"Progress", "Progress", "The bar and the step of each hand"},
        {"TapArea", "Tap area", "Press here to play the next step: near the top loud, near the bottom soft"},
        {"KeyboardStrip", "Keyboard strip",
         "The keys sounding now and the next step of each hand; below it the bars, where a click goes to a bar"},
        {"MidiStatus", "MIDI status", "Which MIDI keyboards can be reached"},
        {"SynthStatus", "Synthesizer status", "Whether the built-in synthesizer can sound"},
        {"PianoRoll", "Piano roll",
         "The notes of the next bars coming down towards the keys, one colour per hand; click a bar line to go there"},
        {"WindowScroll", "Brenvolada", "Everything below the menus; it scrolls when the screen is too small"},
        {"NoticeStatus", "Notices", "What the program noticed about the piece or a device"},
    }};
    for (const auto& [object, name, description] : kSpoken)
        if (auto* w = findChild<QWidget*>(QString::fromUtf8(object))) {
            w->setAccessibleName(QString::fromUtf8(name));
            w->setAccessibleDescription(QString::fromUtf8(description));
        }
}

}  // namespace brv
