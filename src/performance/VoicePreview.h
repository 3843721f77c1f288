#pragma once

#include "MidiMessage.h"
#include "score/Piece.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace brv {

// A message of a preview, with its time from the preview's start.
struct PreviewMessage {
    double seconds;
    ShortMessage message;
};

// Voices `first` to `last` of `piece` alone, from their first note, for about `seconds`: at the
// written tempo (100 crotchets a minute where the piece names none), on channel 0 at velocity 90,
// every note begun ended (at its written end, or at the end of the preview). Empty where the
// voices have no notes.
std::vector<PreviewMessage> voicePreview(const Piece& piece, int first, int last, double seconds = 8);

// Plays a preview on a thread of its own, each message at its time on the steady clock; stop()
// silences what it began and returns once the thread is done.
class PreviewPlayer {
public:
    explicit PreviewPlayer(std::function<void(ShortMessage)> send) : m_send(std::move(send)) {}
    ~PreviewPlayer() { stop(); }
    PreviewPlayer(const PreviewPlayer&) = delete;
    PreviewPlayer& operator=(const PreviewPlayer&) = delete;

    void play(std::vector<PreviewMessage> messages);  // what played before stops first
    void stop();
    bool playing() const { return m_playing; }

private:
    void run(std::vector<PreviewMessage> messages);

    std::function<void(ShortMessage)> m_send;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_stopRequested;
    bool m_stop = false;
    std::atomic<bool> m_playing{false};
};

}  // namespace brv
