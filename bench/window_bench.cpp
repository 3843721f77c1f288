// The window's own costs, on the offscreen platform:
//  - a computer key to its note-on at the output (a synthetic key event into the window, the MIDI
//    test double as output): p50 and p99; goal p99 under 0.5 ms;
//  - keys posted from another thread at random moments, with the roll hidden (what waking the
//    window thread costs, the baseline), and the same while the piano roll glides after every key
//    at 1920 x 1080, so a key that arrives while a frame is drawn waits for it;
//  - one redraw of the keyboard strip at 1920 px wide, rendered into an image; goal under 2 ms;
//  - one piano roll frame at 1920 x 1080 showing 8 bars (its data and its drawing into an image, done
//    off the window thread) of Bach's C major prelude and of the corpus piece with the most notes in
//    8 bars; goal p99 under 2 ms; and what a frame costs the window thread (copying the drawn image);
//  - then the keys and the roll again with two busy processes beside it, as on a laptop doing other
//    work: goals key to note-on p99 under 0.5 ms idle and gliding, under 1 ms loaded.
//   window_bench [KEYS]

#include "support/EngineRig.h"
#include "support/FakeMidiBackend.h"
#include "support/MidiXmlFixture.h"
#include "app/PieceReading.h"
#include "window/MainWindow.h"
#include "window/PianoRollWidget.h"
#include "window/PlayViewWidget.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

void report(const char* what, std::vector<double> micros) {
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) { return micros[std::size_t(q * double(micros.size() - 1))]; };
    std::printf("%-40s n=%zu  p50 %.1f us  p99 %.1f us  max %.1f us\n", what, micros.size(), at(0.5), at(0.99),
                micros.back());
}

// An output that notes when each message reached it.
class StampingBackend : public brv::MidiBackend {
public:
    std::vector<std::string> inputNames() override { return {}; }
    std::vector<std::string> outputNames() override { return {"Synth"}; }
    std::unique_ptr<brv::MidiInputDevice> openInput(const std::string&, brv::MidiInputCallback) override {
        return nullptr;
    }
    std::unique_ptr<brv::MidiOutputDevice> openOutput(const std::string&) override {
        struct Output : brv::MidiOutputDevice {
            StampingBackend* owner;
            explicit Output(StampingBackend* o) : owner(o) {}
            int send(brv::ShortMessage m) noexcept override {
                if (brv::statusOf(m) == 0x90 && brv::data2Of(m) > 0) {
                    std::lock_guard lock(owner->mutex);
                    owner->noteOns.push_back(Clock::now());
                }
                return 0;
            }
        };
        return std::make_unique<Output>(this);
    }
    std::mutex mutex;
    std::vector<Clock::time_point> noteOns;
};

// Keys posted from another thread at random moments while the roll glides after each of them; or,
// with `glide` false, with the roll hidden: the same keys, the same waking of the window thread,
// nothing drawn, the baseline the gliding figure is to be read against.
void keysWhileTheRollGlides(const brv::Piece& piece, int keys, bool glide = true) {
    auto backend = std::make_unique<StampingBackend>();
    StampingBackend* out = backend.get();
    std::vector<std::unique_ptr<brv::MidiBackend>> backends;
    backends.push_back(std::move(backend));
    brv::MainWindow window(std::make_unique<brv::MidiSystem>(std::move(backends)));
    window.resize(1920, 1080);
    window.show();
    QApplication::setActiveWindow(&window);
    window.findChild<QListWidget*>("List3")->setCurrentRow(0);
    window.session().publishPiece(std::make_shared<const brv::Piece>(piece));
    window.session().setSplitNote(0);
    if (auto* log = window.findChild<QAction*>("ShowLog"); log->isChecked()) log->trigger();  // its room to the roll
    if (!glide) window.findChild<brv::PianoRollWidget*>("PianoRoll")->hide();
    window.findChild<QPushButton*>("Command1")->click();
    QApplication::processEvents();
    const int steps = std::min(keys, piece.RightStepCount - 1);

    std::vector<Clock::time_point> posted;
    posted.reserve(std::size_t(steps));
    std::atomic<bool> done{false};
    std::thread player([&] {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> pause(3000, 12000);  // 3-12 ms between keys
        for (int i = 0; i < steps; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            posted.push_back(Clock::now());
            QCoreApplication::postEvent(
                &window, new QKeyEvent(QEvent::KeyPress, Qt::Key_J, Qt::NoModifier, QStringLiteral("j")));
            QCoreApplication::postEvent(
                &window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_J, Qt::NoModifier, QStringLiteral("j")));
        }
        done = true;
        QMetaObject::invokeMethod(
            &window, [] {}, Qt::QueuedConnection);  // wakes the loop to see it
    });
    auto* roll = window.findChild<brv::PianoRollWidget*>("PianoRoll");
    long turns = 0, gliding = 0;
    // The loop sleeps until something happens, as a running window's does (a loop that spun would
    // make the window thread look busy to the system's scheduler, which it never is between frames).
    while (!done) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ++turns;
        gliding += roll->gliding();
    }
    player.join();
    QApplication::processEvents();
    std::vector<double> micros;
    {
        std::lock_guard lock(out->mutex);
        if (out->noteOns.size() < posted.size()) {
            std::fprintf(stderr, "window_bench: %zu keys sounded %zu notes\n", posted.size(), out->noteOns.size());
            std::exit(1);
        }
        // One note-on per key: the piece's right hand plays one note a step.
        for (std::size_t i = 0; i < posted.size(); ++i)
            micros.push_back(std::chrono::duration<double, std::micro>(out->noteOns[i] - posted[i]).count());
    }
    if (!glide) {
        report("computer key from a thread to note-on, no roll", micros);
        return;
    }
    std::printf("(the roll %d x %d px, gliding in %.0f %% of the event loop's turns)\n", roll->width(), roll->height(),
                100.0 * double(gliding) / double(std::max(1L, turns)));
    report("computer key to note-on, roll gliding", micros);
}

// Frames of the roll for a piece, its right hand moving a step a frame through the whole piece.
void rollFrames(const char* name, const brv::Piece& piece) {
    const brv::RollSource source = brv::makeRollSource(std::make_shared<const brv::Piece>(piece));
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    brv::RollFrame frame{1920, 1080, 8, 0};
    brv::RollMoment moment;
    moment.twoHands = piece.LeftStepCount > 0;
    std::vector<double> micros;
    std::size_t boxes = 0;
    const int steps = std::max(1, piece.RightStepCount);
    for (int i = 0; i < 1000; ++i) {
        moment.pressCount = {i * 7 % steps, int(std::int64_t(i * 7 % steps) * piece.LeftStepCount / steps)};
        moment.sounding[0].reset();
        moment.sounding[0].set(std::size_t(60 + i % 12));
        const auto t0 = Clock::now();
        const brv::Roll roll = brv::rollOf(source, moment, brv::nowTick(source, moment, brv::PlayClock::now()), frame);
        QPainter painter(&image);
        brv::paintRoll(painter, roll, brv::coloursFor(false), 1, QRectF(0, 0, 1920, 1080));
        painter.end();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        boxes = std::max(boxes, roll.notes.size());
    }
    char what[160];
    std::snprintf(what, sizeof what, "roll frame, %s (up to %zu notes)", name, boxes);
    report(what, micros);
}

// What a roll frame costs the window thread: the image drawn elsewhere, copied onto the window's.
void rollBlits() {
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::white);
    QImage screen(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> micros;
    for (int i = 0; i < 500; ++i) {
        const auto t0 = Clock::now();
        QPainter painter(&screen);
        painter.drawImage(QPointF(0, 0), frame);
        painter.end();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    report("roll frame on the window thread (copy)", micros);
}

// Two processes that keep a core each busy until they are ended.
class BusyNeighbours {
public:
    BusyNeighbours() {
        for (pid_t& child : m_children) {
            child = ::fork();
            if (child == 0) {
                volatile unsigned long spin = 0;
                for (;;) spin = spin + 1;
            }
        }
    }
    ~BusyNeighbours() {
        for (pid_t child : m_children) {
            if (child <= 0) continue;
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    BusyNeighbours(const BusyNeighbours&) = delete;
    BusyNeighbours& operator=(const BusyNeighbours&) = delete;

private:
    pid_t m_children[2] = {-1, -1};
};

// The notes in the 8 bars of a piece that hold the most.
std::size_t densestEightBars(const brv::Piece& piece) {
    const brv::RollSource source = brv::makeRollSource(std::make_shared<const brv::Piece>(piece));
    std::vector<std::size_t> perBar;
    for (const brv::RollNote& n : source.notes) {
        if (std::size_t(n.bar) >= perBar.size()) perBar.resize(std::size_t(n.bar) + 1);
        ++perBar[std::size_t(n.bar)];
    }
    std::size_t best = 0;
    for (std::size_t b = 0; b < perBar.size(); ++b) {
        std::size_t sum = 0;
        for (std::size_t k = b; k < std::min(perBar.size(), b + 8); ++k) sum += perBar[k];
        best = std::max(best, sum);
    }
    return best;
}

bool readPiece(const std::string& path, brv::PieceReading& reading) {
    brv::ReadingOptions options;
    options.file = path;
    return brv::readPieceFile(options, reading).empty() && reading.piece.Time.known();
}

// Computer keys sent into a window one after another, each to its note-on at the output.
bool keysIdle(int keys, const char* what) {
    brv::FakeMidiBackend* fake = nullptr;
    brv::MainWindow window(brv::makeFakeMidiSystem({}, {"Synth"}, fake));
    window.show();
    QApplication::setActiveWindow(&window);
    window.findChild<QListWidget*>("List3")->setCurrentRow(0);
    using namespace brv::fixture;
    std::string melody = timeSignature(0, 4, 2);
    for (int i = 0; i < keys + 1; ++i) melody += note(0, 60 + i % 24, 480);
    window.session().publishPiece(brv::testing::readPiece(file(480, {chunk({melody})})));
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
            return false;
        }
        press.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        QApplication::sendEvent(&window, &up);
        if (i % 200 == 199) {
            fake->clearSent();
            QApplication::processEvents();  // the queued strip redraws, as a running window does them
        }
    }
    report(what, press);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);  // the devices chosen here are not remembered for the player
    const int keys = argc > 1 ? std::max(10, std::atoi(argv[1])) : 5000;

    if (!keysIdle(keys, "computer key to note-on at the output")) return 1;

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

    const QString corpus = QStringLiteral(BRV_CORPUS_DIR);
    if (!QDir(corpus).exists()) {
        std::printf("roll: skipped, no corpus at %s\n", BRV_CORPUS_DIR);
        return 0;
    }
    brv::PieceReading bach;
    if (!readPiece((corpus + QStringLiteral("/musicxml/bach-prelude-c-major-bwv846.xml")).toStdString(), bach)) {
        std::fprintf(stderr, "window_bench: Bach's prelude could not be read\n");
        return 1;
    }
    keysWhileTheRollGlides(bach.piece, std::min(keys, 400), false);
    keysWhileTheRollGlides(bach.piece, std::min(keys, 400));
    rollFrames("Bach, prelude in C (MusicXML)", bach.piece);
    rollBlits();
    std::string densest;
    std::size_t most = 0;
    for (const char* folder : {"musicxml", "mxl", "midi"})
        for (const QFileInfo& file :
             QDir(corpus + QLatin1Char('/') + QLatin1String(folder)).entryInfoList(QDir::Files)) {
            brv::PieceReading reading;
            if (!readPiece(file.absoluteFilePath().toStdString(), reading)) continue;
            if (const std::size_t notes = densestEightBars(reading.piece); notes > most) {
                most = notes;
                densest = file.absoluteFilePath().toStdString();
            }
        }
    brv::PieceReading dense;
    if (!densest.empty() && readPiece(densest, dense))
        rollFrames(densest.substr(densest.find_last_of('/') + 1).c_str(), dense.piece);

    std::printf("-- with two busy processes beside it --\n");
    {
        const BusyNeighbours busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (!keysIdle(std::min(keys, 2000), "computer key to note-on, loaded")) return 1;
        keysWhileTheRollGlides(bach.piece, std::min(keys, 400), false);
        keysWhileTheRollGlides(bach.piece, std::min(keys, 400));
        rollFrames("Bach, prelude in C (MusicXML), loaded", bach.piece);
        rollBlits();
    }
    return 0;
}
