#include "Practice.h"

#include "score/TextHelpers.h"

#include <limits>
#include <optional>

namespace brv {

BarRange parseBarRange(std::string_view answer) {
    const int wide = std::numeric_limits<int>::max();
    BarRange range;
    range.first = roundToInt(leadingNumber(answer), -wide, wide);
    const auto dash = answer.find('-', answer.find_first_of("0123456789"));
    range.last =
        dash == std::string_view::npos ? range.first : roundToInt(leadingNumber(answer.substr(dash + 1)), -wide, wide);
    return range;
}

PlayState::Loop playedLoop(const Piece& piece, int first, int last) {
    // The shortest run of played bars from a pass of `first` to a pass of `last` after it: where a
    // repeat falls inside the written bars, the pass that goes straight on (7 8 9 10, not 7 8, the
    // repeat back to the start, 9 10).
    std::optional<PlayState::Loop> best;
    const int played = int(piece.WrittenBars.size());
    for (int b = 0; b < played; ++b) {
        if (piece.writtenBar(b) != first) continue;
        for (int e = b; e < played; ++e) {
            if (piece.writtenBar(e) != last) continue;
            if (!best || e - b < best->last - best->first) best = PlayState::Loop{b, e};
            break;
        }
    }
    if (best) return *best;
    // A bar that is never played (a volta's other ending): from the next bars that are.
    const int from = piece.firstPassOf(first);
    return {from, std::max(from, piece.firstPassOf(last))};
}

void clearLoop(AppContext& c) {
    c.shared.with([](PlayState& s) { s.loop.reset(); });
    c.port.playStateChanged();
}

Outcome loopBars(AppContext& c, int first, int last, std::string_view asked) {
    const std::shared_ptr<const Piece> piece = c.shared.with([](PlayState& s) { return s.piece; });
    const bool repeats = piece && !piece->WrittenBars.empty();
    const int lastBar =
        repeats ? piece->lastWrittenBar() : c.shared.with([](PlayState& s) { return s.LastBar.value_or(0); });
    if (first < 0 || last < first || last > lastBar) {
        const std::string named = asked.empty()
                                      ? std::to_string(first) + (last == first ? "" : "-" + std::to_string(last))
                                      : std::string(asked);
        return {"Bars " + named + " cannot be looped: give the first and the last bar, from 0 to " +
                std::to_string(lastBar) + ", the first not after the last."};
    }
    // A score played with its repeats: the bars asked for are written ones, looped on their first
    // pass (from the first pass of the first bar to the next pass of the last).
    PlayState::Loop loop{first, last};
    if (repeats) loop = playedLoop(*piece, first, last);
    const bool past = c.shared.with([&](PlayState& s) {
        s.loop = loop;
        return s.CurrentBar > loop.last;
    });
    c.port.playStateChanged();  // the ruler shows it
    // A loop behind the player would never come round again: playing goes there.
    if (past && c.playback.playing()) {
        c.playback.stop();
        c.playback.positionAtBar(loop.first);
    }
    return {};
}

void askLoopBars(AppContext& c) {
    const std::string answer = c.dialogs.ask(kLoopBarsPrompt);
    if (answer.find_first_not_of(" \t") == std::string::npos) {
        clearLoop(c);
        return;
    }
    const BarRange bars = parseBarRange(answer);
    if (const Outcome outcome = loopBars(c, bars.first, bars.last, answer); !outcome.done())
        c.port.showMessage(outcome.refusal);
}

namespace {

// An answer that begins with a number (blanks and a sign before it allowed): "3", " -2", ".5".
bool namesANumber(std::string_view answer) {
    const auto first = answer.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    std::size_t i = first;
    if (answer[i] == '+' || answer[i] == '-') ++i;
    if (i < answer.size() && answer[i] == '.') ++i;
    return i < answer.size() && answer[i] >= '0' && answer[i] <= '9';
}

}  // namespace

void askGoToBar(AppContext& c) {
    // The question comes before anything changes, so a player who cancels it plays on where they were.
    for (;;) {
        const std::optional<std::string> answer = c.dialogs.askOrCancel(kBarNumberPrompt);
        if (!answer) return;
        const int last = c.playback.lastWrittenBar();
        if (!namesANumber(*answer)) {
            c.port.showMessage(noBarNumberMessage(*answer, last));
            continue;
        }
        // The operation the bar box and the page call: it refuses a bar past the last with its words.
        const Outcome outcome = c.playback.goToWrittenBar(Playback::barOf(*answer));
        if (outcome.done()) return;
        c.port.showMessage(outcome.refusal);
    }
}

std::string noBarNumberMessage(std::string_view answer, int lastBar) {
    const std::string typed = answer.find_first_not_of(" \t") == std::string_view::npos
                                  ? std::string("Nothing")
                                  : "\"" + std::string(answer) + "\"";
    return typed + " is not a bar number. Type a number from 0 to " + std::to_string(lastBar) + ".";
}

}  // namespace brv
