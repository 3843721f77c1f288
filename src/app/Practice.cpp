#include "Practice.h"

#include "score/TextHelpers.h"

#include <limits>

namespace brv {

void LoopBars(AppContext& c) {
    const std::string answer = c.port.ask(kLoopBarsPrompt);
    if (answer.find_first_not_of(" \t") == std::string::npos) {
        c.shared.with([](PlayState& s) { s.loop.reset(); });
        c.port.playStateChanged();
        return;
    }
    const int wide = std::numeric_limits<int>::max();
    const int first = RoundToInt(LeadingNumber(answer), -wide, wide);
    const auto dash = answer.find('-', answer.find_first_of("0123456789"));
    const int last = dash == std::string::npos
                         ? first
                         : RoundToInt(LeadingNumber(std::string_view(answer).substr(dash + 1)), -wide, wide);
    const std::shared_ptr<const Piece> piece = c.shared.with([](PlayState& s) { return s.piece; });
    const bool repeats = piece && !piece->WrittenBars.empty();
    const int lastBar =
        repeats ? piece->lastWrittenBar() : c.shared.with([](PlayState& s) { return s.LastBar.value_or(0); });
    if (first < 0 || last < first || last > lastBar) {
        c.port.showMessage("Bars " + answer + " cannot be looped: give the first and the last bar, from 0 to " +
                           std::to_string(lastBar) + ", the first not after the last.");
        return;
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
}

}  // namespace brv
