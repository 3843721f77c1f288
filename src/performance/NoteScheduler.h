#pragma once

#include "KeyPressEngine.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace brv {

// The thread that sounds the notes a press left waiting, each at its time on the steady clock. It
// sleeps until the next one is due or the engine says something new waits, so the window thread
// never sends a note and a busy window never delays one.
class NoteScheduler {
public:
    // Makes the engine wake this scheduler: it must outlive the engine's input.
    explicit NoteScheduler(KeyPressEngine& engine) : m_engine(engine) {
        m_engine.setWake([this] { wake(); });
    }
    ~NoteScheduler() { stop(); }
    NoteScheduler(const NoteScheduler&) = delete;
    NoteScheduler& operator=(const NoteScheduler&) = delete;

    // Starts the thread; stop() ends it and waits for it.
    void start();
    void stop();
    bool running() const { return m_thread.joinable(); }
    // Wakes the thread to look again at what waits. Any thread may call it.
    void wake();

    // From the next start() on, how late each note went out (seconds), for measuring. Read it
    // after stop().
    void keepLateness(bool keep) { m_keepLateness = keep; }
    const std::vector<double>& lateness() const { return m_lateness; }
    // Whether the thread asks for real-time priority (by default it does), and whether it got it.
    void askRealTime(bool ask) { m_realTime = ask; }
    bool gotRealTime() const { return m_gotRealTime; }

private:
    void run();

    // How long before a note is due the thread stops sleeping and watches the clock.
    static constexpr std::chrono::microseconds kLastStretch{1000};

    KeyPressEngine& m_engine;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::atomic<bool> m_woken{false};  // set under m_mutex; read without it while watching the clock
    bool m_quit = false;
    bool m_keepLateness = false;
    bool m_realTime = true;
    std::atomic<bool> m_gotRealTime{false};
    std::vector<double> m_lateness;  // touched by the thread only while it runs
};

}  // namespace brv
