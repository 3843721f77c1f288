// The voice balance editor: per bar, how much softer single voices sound.

#include "BalanceEditor.h"

#include "score/TextHelpers.h"

#include <limits>

namespace brv {
namespace {

// A number as a map item holds it: whole numbers without a point, fractions with their decimals,
// no blank in front.
std::string plainNumber(double value) {
    std::string text = signedNumberText(value);
    return text[0] == ' ' ? text.substr(1) : text;
}

}  // namespace

Outcome applyBalanceItem(AppContext& c, std::string_view answer) {
    const double bar = leadingNumber(answer);
    if (bar == 0) {
        c.shared.with([](PlayState& s) {
            s.VoiceMapText.fill({});
            clearVoiceReduction(s.VoiceReduction);
        });
        return {};
    }
    const auto comma = answer.find(',');
    if (comma == std::string_view::npos) return {};  // no item: the prompt asks again
    const std::string_view rest = answer.substr(comma + 1);
    const double first = leadingNumber(rest);
    const int barIndex = roundToInt(bar, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (barIndex < 1 || barIndex > kMaxBar) return {"Bar" + signedNumberText(bar) + " does not exist"};
    if (first == 0) {
        c.shared.with([barIndex](PlayState& s) {
            s.VoiceMapText[barIndex].clear();
            clearVoiceReduction(s.VoiceReduction);
        });
        return {};
    }
    const auto dash = rest.find('-');
    double last = leadingNumber(dash == std::string_view::npos ? rest : rest.substr(dash + 1));
    const auto nextComma = rest.find(',');
    const double percent = leadingNumber(nextComma == std::string_view::npos ? rest : rest.substr(nextComma + 1));
    if (last == 0) last = first;
    if (last < first) return {"Error with the data entered. Please enter again"};
    if (last > c.voiceCount() || last > kMaxVoice) return {"Voice" + signedNumberText(last) + " does not exist"};
    if (first < 1) return {"Voice" + signedNumberText(first) + " does not exist"};  // voices are counted from 1
    std::string items;
    for (int voice = roundToInt(first, 1, kMaxVoice); voice <= roundToInt(last, 1, kMaxVoice); ++voice)
        items += "," + std::to_string(voice) + "-" + plainNumber(percent);
    c.shared.with([&](PlayState& s) { s.VoiceMapText[barIndex] += items; });
    return {};
}

void editVoiceBalance(AppContext& c) {
    static constexpr std::string_view kPrompt =
        "Bar , Voice(-Voice) , % (to finish enter nothing)\r\nExamples:\r\n"
        "1,2-4,15: in bar#1 sound level of voices 2,3,4 decrease a 15%\r\n"
        "23,2,0: In bar#23 voice 2 returns to maximum loudness (-0%)\r\n"
        "23,1,17: In bar#23 voice 1 level decrease a 17%\r\n"
        "(percentage is always absolut -in reference to the maximum-, not relative to the previous state)\r\n"
        "To delete a bar data enter bar,0 (Ex. 23,0)\r\nTo delete all the map enter 0";
    for (;;) {
        const std::string answer = c.dialogs.ask(kPrompt);
        if (answer.empty()) return;
        if (const Outcome outcome = applyBalanceItem(c, answer); !outcome.done()) c.port.showMessage(outcome.refusal);
        if (leadingNumber(answer) == 0) return;  // the whole map cleared
    }
}

}  // namespace brv
