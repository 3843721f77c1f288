#include "NoteScheduler.h"

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#endif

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
#if defined(PR_SET_TIMERSLACK)
    // Linux lets a sleeping thread wake up to 50 us late to save power; a note must not.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
#if defined(__linux__)
    // Where the system lets this user (audio set-ups often do), the notes go before other work; a
    // low real-time priority, below the sound server's. Refused: the thread runs as any other.
    if (m_realTime) {
        sched_param param{};
        param.sched_priority = 10;
        m_gotRealTime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    }
#endif
    std::vector<double>* lateness = m_keepLateness ? &m_lateness : nullptr;
    std::optional<PlayClock::time_point> next;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // A wake between the last look and here is kept in m_woken, so none is missed.
            auto woken = [this] { return m_woken.load() || m_quit; };
            if (next) {
                m_changed.wait_until(lock, *next - kLastStretch, woken);
            } else {
                m_changed.wait(lock, woken);
            }
            if (m_quit) return;
            if (next && !m_woken) {
                // A thread asleep until the very moment may wake a millisecond late on a machine that
                // idles deeply; the last stretch watches the clock instead.
                lock.unlock();
                while (PlayClock::now() < *next && !m_woken.load()) std::this_thread::yield();
                lock.lock();
                if (m_quit) return;
            }
            m_woken = false;
        }
        next = m_engine.soundDue(PlayClock::now(), lateness);
    }
}

}  // namespace brv
