// The voice balance editor: per bar, how much softer single voices sound.

#include "BalanceEditor.h"

#include "score/TextHelpers.h"

#include <limits>

namespace brv {
namespace {

// A number as a map item holds it: whole numbers without a point, fractions with their decimals,
// no blank in front.
std::string plainNumber(double value) {
    std::string text = SignedNumberText(value);
    return text[0] == ' ' ? text.substr(1) : text;
}

}  // namespace

void EditVoiceBalance(AppContext& c) {
    static constexpr std::string_view kPrompt =
        "Bar , Voice(-Voice) , % (to finish enter nothing)\r\nExamples:\r\n"
        "1,2-4,15: in bar#1 sound level of voices 2,3,4 decrease a 15%\r\n"
        "23,2,0: In bar#23 voice 2 returns to maximum loudness (-0%)\r\n"
        "23,1,17: In bar#23 voice 1 level decrease a 17%\r\n"
        "(percentage is always absolut -in reference to the maximum-, not relative to the previous state)\r\n"
        "To delete a bar data enter bar,0 (Ex. 23,0)\r\nTo delete all the map enter 0";
    const int voiceCount = c.voiceCount();
    for (;;) {
        const std::string answer = c.port.ask(kPrompt);
        if (answer.empty()) return;
        const double bar = LeadingNumber(answer);
        if (bar == 0) {
            c.shared.with([](PlayState& s) {
                s.VoiceMapText.fill({});
                ClearVoiceReduction(s.VoiceReduction);
            });
            return;
        }
        const auto comma = answer.find(',');
        if (comma == std::string::npos) continue;
        const std::string_view rest = std::string_view(answer).substr(comma + 1);
        const double first = LeadingNumber(rest);
        const int barIndex = RoundToInt(bar, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        if (barIndex < 1 || barIndex > kMaxBar) {
            c.port.showMessage("Bar" + SignedNumberText(bar) + " does not exist");
            continue;
        }
        if (first == 0) {
            c.shared.with([barIndex](PlayState& s) {
                s.VoiceMapText[barIndex].clear();
                ClearVoiceReduction(s.VoiceReduction);
            });
            continue;
        }
        const auto dash = rest.find('-');
        double last = LeadingNumber(dash == std::string_view::npos ? rest : rest.substr(dash + 1));
        const auto nextComma = rest.find(',');
        const double percent = LeadingNumber(nextComma == std::string_view::npos ? rest : rest.substr(nextComma + 1));
        if (last == 0) last = first;
        if (last < first) {
            c.port.showMessage("Error with the data entered. Please enter again");
            continue;
        }
        if (last > voiceCount || last > kMaxVoice) {
            c.port.showMessage("Voice" + SignedNumberText(last) + " does not exist");
            continue;
        }
        if (first < 1) {  // voices are counted from 1
            c.port.showMessage("Voice" + SignedNumberText(first) + " does not exist");
            continue;
        }
        std::string items;
        for (int voice = RoundToInt(first, 1, kMaxVoice); voice <= RoundToInt(last, 1, kMaxVoice); ++voice)
            items += "," + std::to_string(voice) + "-" + plainNumber(percent);
        c.shared.with([&](PlayState& s) { s.VoiceMapText[barIndex] += items; });
    }
}

}  // namespace brv
