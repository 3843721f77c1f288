// Brenvolada: play a written piece on a MIDI keyboard without knowing its notes.

#include "MainWindow.h"
#include "performance/RtMidiBackend.h"

#include <QApplication>

#include <string>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(brv::MainWindow::programName());
    QApplication::setWindowIcon(brv::ProgramIcon());

    QApplication::setOrganizationName(brv::MainWindow::programName());

    // The built-in synthesizer tells its state when it is first opened, which is after the window
    // exists; its status line shows it.
    brv::MainWindow* window = nullptr;
    auto midi = brv::CreateSystemMidi([&window](const std::string& line) {
        if (window) window->setStatus(brv::StatusPart::Synth, line);
    });
    brv::MainWindow main(std::move(midi));
    window = &main;
    main.show();
    return app.exec();
}
