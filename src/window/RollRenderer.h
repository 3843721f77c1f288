#pragma once

#include "ViewColours.h"
#include "performance/PianoRoll.h"

#include <QImage>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace brv {

// One picture of the roll to draw: everything RollOf and the painting need, copied, so another
// thread can draw it while the window thread goes on taking keys.
struct RollJob {
    std::shared_ptr<const RollSource> source;
    RollMoment moment;
    double tick = 0;
    RollFrame frame;
    const ViewColours* colours = nullptr;
    double scale = 1;
    double pixelRatio = 1;
};

// Draws the roll into images on a thread of its own, the newest job only (a job asked for while
// one is drawn replaces any that waits), and hands each finished image to `done` on that thread.
// A window that blits the image keeps its thread free: a key never waits for the roll's drawing.
class RollRenderer {
public:
    explicit RollRenderer(std::function<void(QImage)> done);
    ~RollRenderer();
    RollRenderer(const RollRenderer&) = delete;
    RollRenderer& operator=(const RollRenderer&) = delete;

    void request(RollJob job);

private:
    void run();

    std::function<void(QImage)> m_done;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<RollJob> m_waiting;
    bool m_quit = false;
    std::thread m_thread;  // last: it starts once the rest is made
};

// The roll of `job` drawn into an image of its frame's size at its pixel ratio.
QImage drawRoll(const RollJob& job);

}  // namespace brv
