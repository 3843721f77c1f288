#include "Practice.h"

#include "score/TextHelpers.h"

#include <limits>

namespace brv {

BarRange ParseBarRange(std::string_view answer) {
    const int wide = std::numeric_limits<int>::max();
    BarRange range;
    range.first = RoundToInt(LeadingNumber(answer), -wide, wide);
    const auto dash = answer.find('-', answer.find_first_of("0123456789"));
    range.last =
        dash == std::string_view::npos ? range.first : RoundToInt(LeadingNumber(answer.substr(dash + 1)), -wide, wide);
    return range;
}

void ClearLoop(AppContext& c) {
    c.shared.with([](PlayState& s) { s.loop.reset(); });
    c.port.playStateChanged();
}

Outcome LoopBars(AppContext& c, int first, int last, std::string_view asked) {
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
    if (repeats) {
        loop.first = piece->firstPassOf(first);
        loop.last = piece->firstPassOf(last);
        for (int b = loop.first; b < int(piece->WrittenBars.size()); ++b) {
            if (piece->writtenBar(b) != last) continue;
            loop.last = b;
            break;
        }
        loop.last = std::max(loop.last, loop.first);
    }
    c.shared.with([&](PlayState& s) { s.loop = loop; });
    c.port.playStateChanged();  // the ruler shows it
    return {};
}

void AskLoopBars(AppContext& c) {
    const std::string answer = c.dialogs.ask(kLoopBarsPrompt);
    if (answer.find_first_not_of(" \t") == std::string::npos) {
        ClearLoop(c);
        return;
    }
    const BarRange bars = ParseBarRange(answer);
    if (const Outcome outcome = LoopBars(c, bars.first, bars.last, answer); !outcome.done())
        c.port.showMessage(outcome.refusal);
}

void AskGoToBar(AppContext& c) {
    c.playback.Stop();
    int bar = Playback::barOf(c.dialogs.ask(kBarNumberPrompt));
    for (int last = c.playback.lastWrittenBar(); bar > last; last = c.playback.lastWrittenBar()) {
        c.port.showMessage(std::string(kLastBarIsMessage) + SignedNumberText(last));
        bar = Playback::barOf(c.dialogs.ask(kBarNumberPrompt));
    }
    c.playback.PositionAtBar(c.playback.firstPassOf(bar));
}

}  // namespace brv
