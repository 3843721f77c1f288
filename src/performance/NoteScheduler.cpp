#include "NoteScheduler.h"

namespace brv {

void NoteScheduler::start() {
    if (m_thread.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_quit = false;
        m_woken = true;  // look once at what may already wait
    }
    m_lateness.clear();
    if (m_keepLateness) m_lateness.reserve(1 << 16);
    m_thread = std::thread([this] { run(); });
}

void NoteScheduler::stop() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_one();
    m_thread.join();
}

void NoteScheduler::wake() {
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_changed.notify_one();
}

void NoteScheduler::run() {
    std::vector<double>* lateness = m_keepLateness ? &m_lateness : nullptr;
    std::optional<PlayClock::time_point> next;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // A wake between the last look and here is kept in m_woken, so none is missed.
            auto woken = [this] { return m_woken || m_quit; };
            if (next) {
                m_changed.wait_until(lock, *next, woken);
            } else {
                m_changed.wait(lock, woken);
            }
            if (m_quit) return;
            m_woken = false;
        }
        next = m_engine.SoundDue(PlayClock::now(), lateness);
    }
}

}  // namespace brv
