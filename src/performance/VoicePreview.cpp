/*
 * Builds a short preview of the chosen voices as timed note-on and note-off messages, and plays it
 * on a thread of its own. voicePreview picks the notes in range, times them from the first picked
 * note and sorts the messages. PreviewPlayer::play stops any earlier run before it starts a
 * thread. That thread waits on a condition variable until each message is due or a stop arrives,
 * then sends note-offs for every pitch still sounding.
 */
#include "VoicePreview.h"

#include <algorithm>
#include <bitset>
#include <chrono>

namespace brv {

std::vector<PreviewMessage> voicePreview(const Piece& piece, int first, int last, double seconds) {
    std::vector<PreviewMessage> out;
    const PieceTime& time = piece.Time;
    if (!time.known()) return out;
    std::vector<const PieceTime::Note*> notes;
    for (const PieceTime::Note& note : time.notes)
        if (note.voice >= first && note.voice <= last && note.pitch >= 0 && note.pitch <= 127) notes.push_back(&note);
    if (notes.empty()) return out;
    const double start = notes.front()->tick;
    auto at = [&](double tick) {
        if (time.tempoWritten) return time.seconds(tick) - time.seconds(start);
        // A crotchet lasts 0.6 s at this tempo; with 480 ticks per crotchet, a note 960 ticks
        // after the start begins at 1.2 s.
        return (tick - start) / time.ticksPerCrotchet * 0.6;  // 100 crotchets a minute
    };
    for (const PieceTime::Note* note : notes) {
        const double on = at(note->tick);
        if (on >= seconds) break;
        // Ends are capped one second past the preview's length, so held notes still end, and
        // max(off, on) keeps any note from ending before it starts.
        const double off = std::min(at(note->end), seconds + 1);
        out.push_back({on, packShortMessage(0x90, std::uint8_t(note->pitch), 90)});
        out.push_back({std::max(off, on), packShortMessage(0x80, std::uint8_t(note->pitch), 0)});
    }
    // In time order, an end before a start at one moment (a note repeated ends first).
    std::stable_sort(out.begin(), out.end(), [](const PreviewMessage& a, const PreviewMessage& b) {
        if (a.seconds != b.seconds) return a.seconds < b.seconds;
        return (statusOf(a.message) & 0xF0) == 0x80 && (statusOf(b.message) & 0xF0) != 0x80;
    });
    return out;
}

void PreviewPlayer::play(std::vector<PreviewMessage> messages) {
    stop();
    {
        std::lock_guard lock(m_mutex);
        // Cleared under the lock after stop(), so the new thread does not see the previous run's
        // stop request.
        m_stop = false;
    }
    m_playing = true;
    m_thread = std::thread([this, messages = std::move(messages)]() mutable { run(std::move(messages)); });
}

void PreviewPlayer::stop() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_stopRequested.notify_one();
    m_thread.join();
}

void PreviewPlayer::run(std::vector<PreviewMessage> messages) {
    const auto start = std::chrono::steady_clock::now();
    std::bitset<128> sounding;
    for (const PreviewMessage& m : messages) {
        const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(m.seconds));
        {
            std::unique_lock lock(m_mutex);
            // True only when m_stop was set, which ends the loop; on timeout the message is sent
            // at its due time.
            if (m_stopRequested.wait_until(lock, due, [this] { return m_stop; })) break;
        }
        m_send(m.message);
        sounding.set(data1Of(m.message), (statusOf(m.message) & 0xF0) == 0x90);
    }
    for (std::size_t note = 0; note < 128; ++note)
        if (sounding.test(note)) m_send(packShortMessage(0x80, std::uint8_t(note), 0));
    m_playing = false;
}

}  // namespace brv
