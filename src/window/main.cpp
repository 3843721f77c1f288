// Brenvolada: play a written piece on a MIDI keyboard without knowing its notes.

#include "MainWindow.h"
#include "performance/RtMidiBackend.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(brv::MainWindow::programName());
    QApplication::setWindowIcon(brv::ProgramIcon());

    // The MIDI layer may have something to say before the window exists (no MIDI system found):
    // keep it, and write it to the log pane once the window is there.
    brv::MainWindow* window = nullptr;
    std::vector<std::string> early;
    auto midi = brv::CreateSystemMidi([&](const std::string& line) {
        if (window) {
            window->insertLog(line + "\r\n");
        } else {
            early.push_back(line);
        }
    });
    brv::MainWindow main(std::move(midi));
    window = &main;
    for (const std::string& line : early) main.insertLog(line + "\r\n");
    main.show();
    return app.exec();
}
