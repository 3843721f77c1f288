// Hand assignment, the voice balance editor and the quantisation options: the operations of the
// Options menu and of the hand buttons.

#include "Session.h"

#include "score/NoteCodes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brv {
namespace {

// The note name of the split note as the prompts show it: 64 gives En4.
std::string splitNoteName(const std::string& splitNoteText) {
    // Values are clamped to ±10000 before NoteName, so a wild entry still gives a name; an empty
    // text reads as 0.
    return NoteName(RoundToInt(LeadingNumber(splitNoteText), -10000, 10000));
}

// A number as a map item holds it: whole numbers without a point, fractions with their decimals,
// no blank in front.
std::string plainNumber(double value) {
    std::string text = SignedNumberText(value);
    // SignedNumberText puts a blank where a positive sign would go, and only that blank is
    // dropped: 15 gives "15", -3 keeps "-3", 12.5 gives "12.5".
    return text[0] == ' ' ? text.substr(1) : text;
}

}  // namespace

void Session::SelectTwoHands() {
    if (m_piece.Fitxer.empty()) {
        m_port.showMessage(kFirstOpenAFileMessage);
        return;
    }
    // The voice count is read from the play state through m_shared.with, the same way the other
    // operations here read and change it.
    const int voiceCount = m_shared.with([](PlayState& s) { return s.piece->VoiceCount; });
    auto askRange = [&](auto prompt) {
        for (;;) {
            std::string answer = m_port.ask(prompt());
            // Only the leading number of an answer is checked against the voice count, and the
            // prompt repeats until it passes. The text is stored as typed, so "1-2" is kept whole.
            if (LeadingNumber(answer) <= voiceCount) return answer;
            m_port.showMessage("Voice " + answer + " does not exist");
        }
    };
    m_piece.settings.RightHandVoices = askRange([&] {
        return "Right hand: Voice or from voice - to voice (none=0)\r\nExamples: 1, 1-2, 1-3\r\n(Actual Split Note=" +
               splitNoteName(m_piece.settings.SplitNoteText) + ")";
    });
    m_piece.settings.LeftHandVoices =
        askRange([] { return std::string("Left hand: Voice or from voice - to voice\r\nEx: 2, 3-5, 0 "); });
    // The label captions are the raw answers, and the split note is shown by its name.
    m_port.setLabel(Label::Label5, m_piece.settings.LeftHandVoices);
    m_port.setLabel(Label::Label6, m_piece.settings.RightHandVoices);
    m_port.setLabel(Label::Label9, "Split-Note: " + splitNoteName(m_piece.settings.SplitNoteText));
    // The option buttons show the mode in force, also when "Change" chose it.
    m_port.setChecked(Control::Option2, true);
    m_port.setChecked(Control::Option1, false);
    // The joined-bars command is turned on only for a piece that does not come from MusicXML.
    if (!m_piece.IsMusicXmlSource) m_port.setEnabled(Control::Command_var_hands, true);
    // The piece is rebuilt with the split note read from its stored text; the balance controls
    // then follow the state of the Dont_map check box.
    ReloadPiece(m_context, {.caption = true, .splitNote = LeadingNumber(m_piece.settings.SplitNoteText)});
    setBalanceDisabled(m_port.isChecked(Control::Dont_map));
}

void Session::ChangeSplitNote() {
    const std::string answer = m_port.ask(
        "Enter Split-Note number (when playing with two hands)\r\nC4=60, C#4=61, D4=62,...etc\r\nActual Split-Note number= " +
        m_piece.settings.SplitNoteText + " (" + splitNoteName(m_piece.settings.SplitNoteText) + ")");
    // The whole answer is kept as the split-note text, while only its leading number takes effect:
    // "64 E" sets 64, and an empty answer sets 0.
    m_piece.settings.SplitNoteText = answer;
    setSplitNote(LeadingNumber(answer));
}

void Session::ToggleDontMap() { m_port.setChecked(Control::Dont_map, !m_port.isChecked(Control::Dont_map)); }

void Session::EditJoinedBars() {
    static constexpr std::string_view kPrompt =
        "Join all voices in specific bars.\r\nFormat: Begin Bar - End Bar (included)\r\n"
        "Example :12-24: from bar 12 to bar 24 right hand play all voices\r\n"
        "To return playing with two hands enter * between the bars affected\r\n"
        "Example:20*24: from bar 20 to bar 24 joining is canceled\r\n"
        "To delete all joining bar-voices in memory enter 0\r\nEnter nothing to finish";
    JoinedBars& joined = m_piece.settings.JoinedBar;
    for (;;) {
        const std::string answer = m_port.ask(kPrompt);
        if (answer.empty()) break;
        // A first bar of 0 (also an answer such as "abc") clears every joined bar and ends the
        // loop, then falls through to the reload below.
        const double first = LeadingNumber(answer);
        if (first == 0) {
            joined.fill(0);
            break;
        }
        const auto dash = answer.find('-');
        const auto star = answer.find('*');
        if (dash == std::string::npos && star == std::string::npos) {
            // Only one bar named: whether to join or to part it cannot be told.
            m_port.showMessage("Enter two bars joined by - to join them, or by * to part them (for example 12-24)");
            continue;
        }
        // The last bar is read after the star when there is one, else after the dash: "12-24"
        // gives 24 and "20*24" gives 24.
        const double last = LeadingNumber(std::string_view(answer).substr((star != std::string::npos ? star : dash) + 1));
        if (last < first) {
            m_port.showMessage("Second bar must be higher than first");
            continue;
        }
        // Bars beyond the table cannot be joined: what lies inside it is.
        const int from = RoundToInt(first, 0, kMaxBar + 1);
        const int to = RoundToInt(last, -1, kMaxBar);
        // A bar is marked 1 (joined) whenever the answer contains a dash anywhere, and otherwise 0
        // (parted).
        for (int bar = from; bar <= to; ++bar) joined[bar] = dash != std::string::npos ? 1 : 0;
    }
    // The reload runs once after the loop ends, with every change entered in the session.
    ReloadPiece(m_context,
                {.caption = true, .splitNote = LeadingNumber(m_piece.settings.SplitNoteText), .musicXml = false});
    setBalanceDisabled(m_port.isChecked(Control::Dont_map));
}

void Session::EditVoiceBalance() {
    static constexpr std::string_view kPrompt =
        "Bar , Voice(-Voice) , % (to finish enter nothing)\r\nExamples:\r\n"
        "1,2-4,15: in bar#1 sound level of voices 2,3,4 decrease a 15%\r\n"
        "23,2,0: In bar#23 voice 2 returns to maximum loudness (-0%)\r\n"
        "23,1,17: In bar#23 voice 1 level decrease a 17%\r\n"
        "(percentage is always absolut -in reference to the maximum-, not relative to the previous state)\r\n"
        "To delete a bar data enter bar,0 (Ex. 23,0)\r\nTo delete all the map enter 0";
    const int voiceCount = m_shared.with([](PlayState& s) { return s.piece->VoiceCount; });
    for (;;) {
        const std::string answer = m_port.ask(kPrompt);
        if (answer.empty()) return;
        // Bar 0 (or text without a leading number) wipes every bar's balance text and the
        // reduction table, and ends editing.
        const double bar = LeadingNumber(answer);
        if (bar == 0) {
            m_shared.with([](PlayState& s) {
                s.VoiceMapText.fill({});
                ClearVoiceReduction(s.VoiceReduction);
            });
            return;
        }
        const auto comma = answer.find(',');
        // An answer without a comma is ignored silently and the prompt is shown again.
        if (comma == std::string::npos) continue;
        const std::string_view rest = std::string_view(answer).substr(comma + 1);
        const double first = LeadingNumber(rest);
        // The bar is rounded across the whole int range, so the range check below sees huge
        // entries too. "0.4" rounds to 0 and gets "Bar 0.4 does not exist".
        const int barIndex = RoundToInt(bar, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        if (barIndex < 1 || barIndex > kMaxBar) {
            m_port.showMessage("Bar" + SignedNumberText(bar) + " does not exist");
            continue;
        }
        // "23,0" empties bar 23's text and clears the reduction table, then asks again.
        if (first == 0) {
            m_shared.with([barIndex](PlayState& s) {
                s.VoiceMapText[barIndex].clear();
                ClearVoiceReduction(s.VoiceReduction);
            });
            continue;
        }
        const auto dash = rest.find('-');
        double last = LeadingNumber(dash == std::string_view::npos ? rest : rest.substr(dash + 1));
        const auto nextComma = rest.find(',');
        // In "1,2-4,15", rest is "2-4,15": first is 2, last is read after the dash as 4, and the
        // percent after the next comma as 15. Without a dash, last is the leading number of rest,
        // so "23,1,17" gives last 1.
        const double percent = LeadingNumber(nextComma == std::string_view::npos ? rest : rest.substr(nextComma + 1));
        // Covers a dash with nothing after it, as in "5,2-,10": the range then becomes the single
        // voice 2.
        if (last == 0) last = first;
        if (last < first) {
            m_port.showMessage("Error with the data entered. Please enter again");
            continue;
        }
        if (last > voiceCount || last > kMaxVoice) {
            m_port.showMessage("Voice" + SignedNumberText(last) + " does not exist");
            continue;
        }
        if (first < 1) {  // voices are counted from 1
            m_port.showMessage("Voice" + SignedNumberText(first) + " does not exist");
            continue;
        }
        std::string items;
        // Each voice gets its own item appended to the bar's text: "1,2-4,15" appends
        // ",2-15,3-15,4-15" to bar 1. Fractional voices are rounded half to even.
        for (int voice = RoundToInt(first, 1, kMaxVoice); voice <= RoundToInt(last, 1, kMaxVoice); ++voice)
            items += "," + std::to_string(voice) + "-" + plainNumber(percent);
        // Items are appended without removing earlier ones for the same voices.
        m_shared.with([&](PlayState& s) { s.VoiceMapText[barIndex] += items; });
    }
}

void Session::ChangeNoteDivisor() {
    const std::string answer = m_port.ask(
        "Minimum note/value (for midi/midixml files)\r\n(tipically as a divisor of a crotchet)(RET=default=64)\r\n"
        "(Save map when you find the best value)");
    // The divisor is clamped to the int32 range, and an empty or non-numeric answer rounds to 0.
    int divisor = RoundToInt(LeadingNumber(answer), std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max());
    // 0 stands for the default divisor of 64.
    if (divisor == 0) divisor = 64;
    m_piece.settings.NoteDivisor = divisor;
    // The divisor is stored even when no file is open; it is only applied when a piece is
    // reloaded.
    if (m_piece.Fitxer.empty()) {
        m_port.showMessage(kFirstOpenAFileMessage);
        return;
    }
    m_port.setPane(Pane::Text2, " ");
    m_port.setPane(Pane::Text2, "Value-NoteDivisor=" + SignedNumberText(divisor));
    // The reload stops playing first and does not change the caption or the split note.
    ReloadPiece(m_context, {.caption = false, .splitNote = std::nullopt, .musicXml = true, .stopBefore = true});
}

void Session::ChangeTimeUnits() {
    const std::string answer = m_port.ask(
        "Number of 'time units' per bar (only if this information is not included in the file)\r\n"
        "(Save map when you find the best value)");
    // The answer is stored as typed text, with no number check.
    m_piece.settings.TimeUnitsPerBar = answer;
    m_port.insertLog("'time units': " + answer + " / Remember to save map\r\n");
    // The new units take effect through SelectOneHand, which runs after the setting is stored.
    SelectOneHand(m_context);
}

}  // namespace brv
