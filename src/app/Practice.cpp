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
    const int lastBar = c.shared.with([](PlayState& s) { return s.LastBar.value_or(0); });
    if (first < 0 || last < first || last > lastBar) {
        c.port.showMessage("Bars " + answer + " cannot be looped: give the first and the last bar, from 0 to " +
                           std::to_string(lastBar) + ", the first not after the last.");
        return;
    }
    c.shared.with([&](PlayState& s) { s.loop = PlayState::Loop{first, last}; });
    c.port.playStateChanged();  // the ruler shows it
}

}  // namespace brv
