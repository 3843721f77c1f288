// Brenvolada: play a written piece on a MIDI keyboard without knowing its notes.

#include "MainWindow.h"
#include "performance/SystemMidi.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: brenvolada [FILE]\n"
    "Opens the window, and FILE when one is given: a MIDI file (.mid, .midi, .kar), a MidiXML file\n"
    "(.midxml) or a MusicXML file (.xml, .musicxml, .mxl).\n"
    "  --help     print this and exit\n"
    "  --version  print the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered before any window or device is touched, so they work without a display.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!args.empty() && args[0] == "--version") {
        std::printf("brenvolada %s\n", BRV_VERSION);
        return 0;
    }
    if (args.size() > 1 || (!args.empty() && args[0].size() > 1 && args[0][0] == '-')) {
        std::fprintf(stderr, "brenvolada: give at most one FILE\n%s", kUsage);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(brv::MainWindow::programName());
    QApplication::setWindowIcon(brv::programIcon());

    QApplication::setOrganizationName(brv::MainWindow::programName());

    // The built-in synthesizer tells its state when the devices are first listed, while the window
    // is made, and again whenever it changes; its part of the status line shows it.
    brv::MainWindow* window = nullptr;
    std::string early;  // what the synthesizer said while the window was being made
    auto midi = brv::createSystemMidi([&window, &early](const std::string& line) {
        if (window) {
            window->setStatus(brv::StatusPart::Synth, line);
        } else {
            early = line;
        }
    });
    brv::MainWindow main(std::move(midi));
    window = &main;
    if (!early.empty()) main.setStatus(brv::StatusPart::Synth, early);
    main.show();
    // The file opens once the window is up, through the File menu's own operation.
    if (!args.empty())
        QTimer::singleShot(0, &main, [&main, file = QFileInfo(QString::fromStdString(args[0])).absoluteFilePath()] {
            main.openPiece(file.toStdString());
        });
    return app.exec();
}
