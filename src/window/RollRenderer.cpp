/*
 * Draws the roll into images on a worker thread. request stores the newest job under the mutex,
 * replacing any job not yet started, and wakes the thread; run takes that job, draws it outside
 * the lock and hands the image to m_done on the worker thread. The destructor sets m_quit, wakes
 * the thread and joins it, dropping any job still waiting.
 */
#include "RollRenderer.h"

#include "PianoRollWidget.h"

#include <QPainter>

#include <cmath>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace brv {

QImage drawRoll(const RollJob& job) {
    const int width = int(std::lround(job.frame.width * job.pixelRatio));
    const int height = int(std::lround(job.frame.height * job.pixelRatio));
    // Sized in device pixels, e.g. width 300 at ratio 2 is 600, and at least 1 by 1; with the
    // ratio set, painting stays in logical units.
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(job.pixelRatio);
    QPainter painter(&image);
    paintRoll(painter, rollOf(*job.source, job.moment, job.tick, job.frame), *job.colours, job.scale,
              QRectF(0, 0, job.frame.width, job.frame.height));
    return image;
}

RollRenderer::RollRenderer(std::function<void(QImage)> done) : m_done(std::move(done)), m_thread([this] { run(); }) {}

RollRenderer::~RollRenderer() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_one();
    m_thread.join();
}

void RollRenderer::request(RollJob job) {
    {
        std::lock_guard lock(m_mutex);
        m_waiting = std::move(job);
    }
    m_changed.notify_one();
}

void RollRenderer::run() {
#if defined(__linux__)
    // Below the window thread: where the cores are busy, the keys' thread runs first.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
#endif
    for (;;) {
        RollJob job;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_quit || m_waiting; });
            // Quit is tested first, so a job waiting at shutdown is never drawn.
            if (m_quit) return;
            job = std::move(*m_waiting);
            m_waiting.reset();
        }
        // Drawn unlocked, so request can replace the waiting job meanwhile.
        m_done(drawRoll(job));
    }
}

}  // namespace brv
