// The window's own costs, on the offscreen platform:
//  - a computer key to its note-on at the output (a synthetic key event into the window, the MIDI
//    test double as output): p50 and p99; goal p99 under 0.5 ms;
//  - one redraw of the keyboard strip at 1920 px wide, rendered into an image; goal under 2 ms.
//   window_bench [KEYS]

#include "support/EngineRig.h"
#include "support/FakeMidiBackend.h"
#include "support/MidiXmlFixture.h"
#include "window/MainWindow.h"
#include "window/PlayViewWidget.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void report(const char* what, std::vector<double> micros) {
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) { return micros[std::size_t(q * double(micros.size() - 1))]; };
    std::printf("%-40s n=%zu  p50 %.1f us  p99 %.1f us  max %.1f us\n", what, micros.size(), at(0.5), at(0.99),
                micros.back());
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);  // the devices chosen here are not remembered for the player
    const int keys = argc > 1 ? std::max(10, std::atoi(argv[1])) : 5000;

    brv::FakeMidiBackend* fake = nullptr;
    brv::MainWindow window(brv::MakeFakeMidiSystem({}, {"Synth"}, fake));
    window.show();
    QApplication::setActiveWindow(&window);
    window.findChild<QListWidget*>("List3")->setCurrentRow(0);
    using namespace brv::fixture;
    std::string melody = timeSignature(0, 4, 2);
    for (int i = 0; i < keys + 1; ++i) melody += note(0, 60 + i % 24, 480);
    window.session().publishPiece(brv::testing::ReadPiece(file(480, {chunk({melody})})));
    window.findChild<QPushButton*>("Command1")->click();

    std::vector<double> press;
    press.reserve(std::size_t(keys));
    for (int i = 0; i < keys; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_J, Qt::NoModifier, QStringLiteral("j"));
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_J, Qt::NoModifier, QStringLiteral("j"));
        const std::size_t before = fake->sent("Synth").size();
        const auto t0 = Clock::now();
        QApplication::sendEvent(&window, &down);
        const auto t1 = Clock::now();
        if (fake->sent("Synth").size() == before) {
            std::fprintf(stderr, "window_bench: key %d sent nothing\n", i);
            return 1;
        }
        press.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        QApplication::sendEvent(&window, &up);
        if (i % 200 == 199) {
            fake->clearSent();
            QApplication::processEvents();  // the queued strip redraws, as a running window does them
        }
    }
    report("computer key to note-on at the output", press);

    brv::PlayViewWidget strip;
    strip.resize(1920, 100);
    brv::PlayView view;
    view.lastBar = 120;
    view.bar = 57;
    view.twoHands = true;
    view.splitNote = 60;
    for (int n : {60, 64, 67, 72}) view.hands[0].sounding.set(std::size_t(n));
    for (int n : {36, 43, 48}) view.hands[1].sounding.set(std::size_t(n));
    for (int n : {62, 65, 69}) view.hands[0].next.set(std::size_t(n));
    QImage image(strip.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> draw;
    for (int i = 0; i < 500; ++i) {
        view.hands[0].sounding.flip(std::size_t(60 + i % 24));
        const auto t0 = Clock::now();
        strip.setView(view);
        strip.render(&image);
        draw.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    report("strip redraw at 1920 px", draw);
    return 0;
}
