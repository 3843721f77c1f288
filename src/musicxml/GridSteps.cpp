#include "GridSteps.h"

#include "score/NoteCodes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace brv {
namespace {

class StepBuilder {
public:
    StepBuilder(const std::array<HandGrid, 2>& grids, long lastBar, long lastTick, Piece& piece, ReaderNotices& notices,
                StepPlaces* places)
        : m_grids(grids), m_lastBar(lastBar), m_lastTick(lastTick), m_piece(piece), m_notices(notices),
          m_places(places) {}

    void build() {
        for (int hand : {kRightHand, kLeftHand}) gridToSteps(hand);
        for (int hand : {kRightHand, kLeftHand})
            for (int s = 1; s <= m_piece.stepCount(hand); ++s) sortStepByPitch(hand, s);
        for (int hand : {kRightHand, kLeftHand}) flushHeldNotes(hand);
    }

private:
    static bool hasRealCode(std::string_view codes) {
        for (std::size_t i = 0; i + 3 <= codes.size(); i += 3)
            if (codes.substr(i, 3) != kRestCode) return true;
        return false;
    }

    void gridToSteps(int hand) {
        Piece& piece = m_piece;
        const HandGrid& grid = m_grids[hand];
        int K = 0;
        const long lastBar = m_lastBar;
        const long lastTick = m_lastTick;
        // Bars are walked in order: every bar of the table (their starts are recorded), and beyond it
        // only the bars that hold something or end notes of the bar before, so a wild measure number
        // costs nothing.
        std::vector<long> bars;
        for (long b = 0; b <= std::min<long>(lastBar, kMaxBar); ++b) bars.push_back(b);
        for (const auto& [bar, cells] : grid) {
            for (long b : {bar - 1, bar})
                if (b > kMaxBar && b <= lastBar && (bars.empty() || b > bars.back())) bars.push_back(b);
        }
        auto cellsOf = [&](long bar) -> const BarCells* {
            auto it = grid.find(bar);
            return it == grid.end() ? nullptr : &it->second;
        };
        // A note's end is filed with the step that sounds when it comes: the last one begun strictly
        // before its place, as a MIDI file's note-off is. Ends on a barline are met at tick 0 of the
        // next bar, before that bar's first step begins.
        for (const long b : bars) {
            if (b <= kMaxBar) {
                piece.BarStart[hand][kPressKind][b] = K + 1;
                piece.BarStart[hand][kReleaseKind][b] = K + 1;
            }
            if (const BarCells* cells = cellsOf(b)) {
                for (const auto& [t, cell] : *cells) {
                    if (t > lastTick) break;
                    if (t > 0) fileEnds(hand, K, cell.off);
                    if (hasRealCode(cell.on)) {
                        ++K;
                        if (m_places) {
                            auto& column = (*m_places)[std::size_t(hand)];
                            if (column.empty()) column.push_back({0, 0});
                            column.push_back({b, t});
                        }
                        piece.PressText[hand].resize(std::size_t(K) + 1);
                        piece.PressText[hand][K] = cell.on + cell.voice;
                    }
                }
            }
            if (const BarCells* next = cellsOf(b + 1)) {
                if (auto zero = next->find(0); zero != next->end()) fileEnds(hand, K, zero->second.off);
            }
        }
        if (hand == kRightHand) {
            piece.RightStepCount = K;
        } else {
            piece.LeftStepCount = K;
        }
        piece.PressText[hand].resize(std::size_t(K) + 1);
        if (piece.ReleaseText[hand].size() < std::size_t(K) + 1) piece.ReleaseText[hand].resize(std::size_t(K) + 1);
    }

    void setRelease(int hand, int r, const std::string& text) {
        auto& column = m_piece.ReleaseText[hand];
        if (column.size() <= std::size_t(r)) column.resize(std::size_t(r) + 1);
        column[r] = text;
    }

    // The real notes of `codes` (rests aside) join release text `step`.
    void fileEnds(int hand, int step, const std::string& codes) {
        auto& column = m_piece.ReleaseText[hand];
        for (std::size_t i = 0; i + 3 <= codes.size(); i += 3) {
            const std::string_view code = std::string_view(codes).substr(i, 3);
            if (code == kRestCode) continue;
            if (column.size() <= std::size_t(step)) column.resize(std::size_t(step) + 1);
            column[step].append(code);
        }
    }

    void sortStepByPitch(int hand, int s) {
        Piece& piece = m_piece;
        PitchSlots pitches, voices;
        const std::string press = piece.PressText[hand][s];
        const std::size_t half = press.size() / 2;
        for (std::size_t i = 0; i + 3 <= half; i += 3) {
            const int n = noteNumber(std::string_view(press).substr(i, 3));
            if (n < 0 || n > kHighestPlayableNote) {
                m_notices.unplayableNote();  // no key sounds it: left out
                continue;
            }
            pitches[n] = press.substr(i, 3);
            voices[n] = press.substr(half + i, 3);
        }
        std::string sorted, sortedVoices;
        for (int n = 21; n <= kHighestPlayableNote; ++n) {
            sorted += pitches[n];
            sortedVoices += voices[n];
        }
        piece.PressText[hand][s] = sorted + sortedVoices;
        for (auto& p : pitches) p.clear();
        const std::string release(piece.release(hand, s));
        for (std::size_t i = 0; i + 3 <= release.size(); i += 3) {
            const int n = noteNumber(std::string_view(release).substr(i, 3));
            if (n >= 0 && n <= kHighestPlayableNote) pitches[n] = release.substr(i, 3);
        }
        std::string sortedRelease;
        for (int n = 21; n <= kHighestPlayableNote; ++n) sortedRelease += pitches[n];
        setRelease(hand, s, sortedRelease);
    }

    // A note still held when a later bar starts is released with the key of that bar's first step,
    // unless a release of its own comes before the same pitch is struck again: a note tied over the
    // barline sounds on until then. A strike of the pitch in that first step itself does not count
    // (the held note and the new one end together at the first release of the pitch).
    void flushHeldNotes(int hand) {
        Piece& piece = m_piece;
        const int steps = piece.stepCount(hand);
        // For each pitch, the steps that strike it and the steps whose release silences it.
        std::array<std::vector<int>, kHighestPlayableNote + 1> struck, silenced;
        auto eachPitch = [](std::string_view codes, auto use) {
            for (std::size_t x = 0; x + 3 <= codes.size(); x += 3) {
                const int n = noteNumber(codes.substr(x, 3));
                if (n >= 0 && n <= kHighestPlayableNote) use(n, codes.substr(x, 3));
            }
        };
        for (int i = 1; i <= steps; ++i) {
            const std::string_view press = piece.press(hand, i);
            eachPitch(press.substr(0, press.size() / 2), [&](int n, std::string_view) { struck[n].push_back(i); });
            eachPitch(piece.release(hand, i), [&](int n, std::string_view) { silenced[n].push_back(i); });
        }
        auto firstAtOrAfter = [](const std::vector<int>& list, int step) {
            const auto it = std::lower_bound(list.begin(), list.end(), step);
            return it == list.end() ? std::numeric_limits<int>::max() : *it;
        };
        std::array<std::pair<int, std::string>, kHighestPlayableNote + 1> held{};  // bar struck, code
        int barCounter = 1;
        for (int i = 1; i <= steps; ++i) {
            if (piece.barStart(hand, kPressKind, barCounter) == i) {
                ++barCounter;
                std::string flushed;
                for (int p = 19; p <= kHighestPlayableNote; ++p) {
                    if (held[p].first <= 0 || held[p].first >= barCounter) continue;
                    const int ownRelease = firstAtOrAfter(silenced[p], i);
                    const int nextStrike = firstAtOrAfter(struck[p], i + 1);
                    if (ownRelease == std::numeric_limits<int>::max() || nextStrike <= ownRelease) {
                        flushed += held[p].second;
                        held[p] = {};
                    }
                }
                if (!flushed.empty()) setRelease(hand, i, std::string(piece.release(hand, i)) + flushed);
            }
            const std::string_view press = piece.press(hand, i);
            eachPitch(press.substr(0, press.size() / 2), [&](int n, std::string_view code) {
                held[n] = {barCounter, std::string(code)};
            });
            eachPitch(piece.release(hand, i), [&](int n, std::string_view) { held[n] = {}; });
        }
        piece.BarCounter = barCounter;
    }

    const std::array<HandGrid, 2>& m_grids;
    long m_lastBar, m_lastTick;
    Piece& m_piece;
    ReaderNotices& m_notices;
    StepPlaces* m_places;
};

}  // namespace

void gridsToSteps(const std::array<HandGrid, 2>& grids, long lastBar, long lastTick, Piece& piece,
                  ReaderNotices& notices, StepPlaces* places) {
    StepBuilder(grids, lastBar, lastTick, piece, notices, places).build();
}

void endInsideOverfullBars(std::array<HandGrid, 2>& grids, const std::map<long, BarMetre>& bars) {
    for (const auto& [bar, metre] : bars) {
        if (metre.overfull <= 0) continue;
        const long barline = grid::tickOf(metre.length);
        for (HandGrid& grid : grids) {
            const auto next = grid.find(bar + 1);
            if (next == grid.end()) continue;
            const auto zero = next->second.find(0);
            if (zero == next->second.end() || zero->second.off.empty()) continue;
            grid[bar][barline].off.insert(0, std::exchange(zero->second.off, {}));
        }
    }
}

void keepGridTimes(const std::array<HandGrid, 2>& grids, const StepPlaces& places, const std::map<long, BarMetre>& bars,
                   const std::vector<std::pair<std::pair<long, double>, double>>& tempoMarks,
                   const std::vector<WrittenNote>& written, double ticksPerCrotchet, Piece& piece) {
    PieceTime& time = piece.Time;
    time.ticksPerCrotchet = ticksPerCrotchet;
    // Bars end to end from the lowest; a bar the parts never reached lasts as the bar before it.
    std::map<long, double> barStart;
    double at = 0, lastLength = 4 * ticksPerCrotchet;
    const long first = bars.empty() ? 1 : std::min(1L, bars.begin()->first);
    long last = std::max<long>(piece.LastBar, bars.empty() ? 0 : bars.rbegin()->first);
    for (const auto& grid : grids)
        if (!grid.empty()) last = std::max(last, grid.rbegin()->first);
    last = std::min<long>(last, kMaxBar + 1);
    time.bars.assign(1, PieceTime::Bar{0, 0, 0, 0});
    for (long b = first; b <= last; ++b) {
        barStart[b] = at;
        const auto it = bars.find(b);
        double length = lastLength;
        int beats = 4, beatType = 4;
        if (it != bars.end()) {
            const BarMetre& m = it->second;
            // A bar as long as its notes: a pickup (the first bar holding less than its signature,
            // marked implicit or not), and each part of a bar a repeat sign splits (the end of a
            // section begun with a pickup, a section's own pickup after its sign).
            const bool partOfABar = m.implicit || m.partOfBar || (b == first && m.overfull == 0);
            length = partOfABar && m.content > 0 ? m.content : std::max(m.length, m.overfull);
            lastLength = m.length;
            beats = m.beats;
            beatType = m.beatType;
        }
        if (b >= 0 && b <= piece.LastBar) {
            PieceTime::Bar bar = barOfMetre(at, beats, beatType, ticksPerCrotchet);
            bar.length = length;
            // The first bar, when it holds less than its signature, is a pickup.
            if (b == first && it != bars.end() && length < it->second.length) {
                bar.length = it->second.length;
                bar = pickupBar(at + length, bar);
            }
            if (b == 0) {
                time.bars[0] = bar;
            } else {
                time.bars.push_back(bar);
            }
        }
        at += length;
    }
    auto absolute = [&](long bar, double tick) {
        const auto it = barStart.find(bar);
        return (it == barStart.end() ? at : it->second) + tick;
    };
    time.notes.clear();
    time.notes.reserve(written.size());
    for (const WrittenNote& note : written) {
        const double tick = absolute(note.bar, note.position);
        time.notes.push_back({tick, tick + std::max(0.0, note.duration), note.pitch, note.voice});
    }
    std::stable_sort(time.notes.begin(), time.notes.end(),
                     [](const auto& a, const auto& b) { return a.tick < b.tick; });
    time.tempo.clear();
    for (const auto& [place, perMinute] : tempoMarks)
        if (perMinute > 0) time.tempo.push_back({absolute(place.first, place.second), 60e6 / perMinute});
    std::stable_sort(time.tempo.begin(), time.tempo.end(),
                     [](const auto& a, const auto& b) { return a.tick < b.tick; });
    // Every part or staff may repeat a mark: one tempo a tick, the last given.
    std::vector<PieceTime::Tempo> marks;
    for (const PieceTime::Tempo& mark : time.tempo) {
        if (!marks.empty() && marks.back().tick == mark.tick) marks.pop_back();
        marks.push_back(mark);
    }
    time.tempo = std::move(marks);
    time.tempoWritten = !time.tempo.empty();
    if (time.tempo.empty() || time.tempo.front().tick > 0) time.tempo.insert(time.tempo.begin(), {0, 500000});
    for (int hand : {kRightHand, kLeftHand}) {
        // Where each code's notes end, in rising ticks.
        std::map<std::string, std::vector<double>, std::less<>> ends;
        for (const auto& [bar, cells] : grids[std::size_t(hand)])
            for (const auto& [tick, cell] : cells)
                for (std::size_t i = 0; i + 3 <= cell.off.size(); i += 3)
                    ends[cell.off.substr(i, 3)].push_back(absolute(bar, double(tick)));
        for (auto& [code, ticks] : ends) std::sort(ticks.begin(), ticks.end());
        const std::size_t steps = std::size_t(piece.stepCount(hand)) + 1;
        time.stepTick[std::size_t(hand)].assign(steps, -1);
        time.noteEnds[std::size_t(hand)].assign(steps, {});
        const auto& column = places[std::size_t(hand)];
        for (std::size_t s = 1; s < steps && s < column.size(); ++s) {
            const double start = absolute(column[s].first, double(column[s].second));
            time.stepTick[std::size_t(hand)][s] = start;
            const std::string_view press = piece.press(hand, int(s));
            for (std::size_t i = 0; i + 3 <= press.size() / 2; i += 3) {
                double end = at;
                if (const auto it = ends.find(press.substr(i, 3)); it != ends.end()) {
                    const auto after = std::upper_bound(it->second.begin(), it->second.end(), start);
                    if (after != it->second.end()) end = *after;
                }
                time.noteEnds[std::size_t(hand)][s].push_back(end);
            }
        }
    }
}

}  // namespace brv
