// Hand assignment: which voices each hand plays, the keyboard split, the joined bars and whether
// the voice balance holds with two hands.

#include "HandAssignment.h"

#include "OpenCommands.h"
#include "PlayingChoice.h"
#include "score/NoteCodes.h"
#include "score/TextHelpers.h"

namespace brv {
namespace {

// The note name of the split note as the prompts show it: 64 gives En4.
std::string splitNoteName(const std::string& splitNoteText) {
    return noteName(roundToInt(leadingNumber(splitNoteText), -10000, 10000));
}

void applyTwoHands(AppContext& c);
void tellEmptyHands(AppContext& c);

}  // namespace

void selectTwoHands(AppContext& c) {
    if (c.piece.path.empty()) {
        c.port.showMessage(kFirstOpenAFileMessage);
        return;
    }
    const int voiceCount = c.voiceCount();
    auto askRange = [&](auto prompt) {
        for (;;) {
            std::string answer = c.dialogs.ask(prompt());
            if (leadingNumber(answer) <= voiceCount) return answer;
            c.port.showMessage("Voice " + answer + " does not exist");
        }
    };
    c.piece.settings.RightHandVoices = askRange([&] {
        return "Right hand: Voice or from voice - to voice (none=0)\r\nExamples: 1, 1-2, 1-3\r\n(Actual Split Note=" +
               splitNoteName(c.piece.settings.SplitNoteText) + ")";
    });
    c.piece.settings.LeftHandVoices =
        askRange([] { return std::string("Left hand: Voice or from voice - to voice\r\nEx: 2, 3-5, 0 "); });
    applyTwoHands(c);
}

void applyHandChoice(AppContext& c, const HandChoice& choice) {
    if (c.piece.path.empty()) {
        c.port.showMessage(kFirstOpenAFileMessage);
        return;
    }
    // As the split-note prompt takes its answer, then as the two voice prompts take theirs.
    c.piece.settings.SplitNoteText = std::to_string(choice.splitNote);
    c.setSplitNote(choice.splitNote);
    c.piece.settings.RightHandVoices = choice.rightAnswer();
    c.piece.settings.LeftHandVoices = choice.leftAnswer();
    applyTwoHands(c);
}

std::vector<VoiceFact> pieceVoiceFacts(AppContext& c) {
    return c.shared.with([](PlayState& s) { return voiceFacts(*s.piece); });
}

namespace {

// What follows the hands' answers, however they were given.
void applyTwoHands(AppContext& c) {
    c.port.setLabel(Label::LeftVoices, c.piece.settings.LeftHandVoices);
    c.port.setLabel(Label::RightVoices, c.piece.settings.RightHandVoices);
    c.port.setLabel(Label::SplitNote, "Split-Note: " + splitNoteName(c.piece.settings.SplitNoteText));
    // The option buttons show the mode in force, also when "Change" chose it.
    if (!c.piece.IsMusicXmlSource) c.joinedBarsEditable = true;
    c.setTwoHands(true);
    reloadPiece(c, {.caption = true, .splitNote = leadingNumber(c.piece.settings.SplitNoteText)});
    c.setBalanceDisabled(c.choices.balanceOff);
    applyPlayingChoice(c);
    tellEmptyHands(c);
}

// A range that names no voice of the piece ("abc") leaves its hand silent without a word from the
// prompts: the status line says so. "0" for one hand is a choice; for both it is told too.
void tellEmptyHands(AppContext& c) {
    const auto [right, left] = c.shared.with([](PlayState& s) {
        return std::pair{s.piece->RightStepCount, s.piece->LeftStepCount};
    });
    auto trimmed = [](std::string text) {
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.erase(text.begin());
        return text;
    };
    const std::string rightAnswer = trimmed(c.piece.settings.RightHandVoices);
    const std::string leftAnswer = trimmed(c.piece.settings.LeftHandVoices);
    const bool bothSilent = right == 0 && left == 0;
    std::vector<std::string> silent;
    if (right == 0 && (rightAnswer != "0" || bothSilent)) silent.push_back("the right hand (\"" + rightAnswer + "\")");
    if (left == 0 && (leftAnswer != "0" || bothSilent)) silent.push_back("the left hand (\"" + leftAnswer + "\")");
    if (silent.empty()) return;
    std::string text = silent.size() == 2 ? silent[0] + " and " + silent[1] : silent[0];
    text[0] = 'T';
    text += silent.size() == 2 ? " have no notes: no voice of this piece is in their answers."
                               : " has no notes: no voice of this piece is in its answer.";
    c.port.setStatus(StatusPart::Notice, text);
}

}  // namespace

std::string splitNotePrompt(const AppContext& c) {
    return "Enter Split-Note number (when playing with two hands)\r\nC4=60, C#4=61, D4=62,...etc\r\nActual Split-Note "
           "number= " +
           c.piece.settings.SplitNoteText + " (" + splitNoteName(c.piece.settings.SplitNoteText) + ")";
}

void changeSplitNote(AppContext& c) { setSplitNote(c, c.dialogs.ask(splitNotePrompt(c))); }

void setSplitNote(AppContext& c, const std::string& answer) {
    c.piece.settings.SplitNoteText = answer;
    c.setSplitNote(leadingNumber(answer));
    // The split takes effect at once in either mode, so the window shows the one in force.
    const double split = c.shared.with([](PlayState& s) { return s.SplitNote; });
    c.port.setLabel(Label::SplitNote, split != 0 ? "Split-Note: " + splitNoteName(answer) : "");
}

void setBalanceOff(AppContext& c, bool off) {
    c.choices.balanceOff = off;
    showControls(c);
}

void editJoinedBars(AppContext& c) {
    static constexpr std::string_view kPrompt =
        "Join all voices in specific bars.\r\nFormat: Begin Bar - End Bar (included)\r\n"
        "Example :12-24: from bar 12 to bar 24 right hand play all voices\r\n"
        "To return playing with two hands enter * between the bars affected\r\n"
        "Example:20*24: from bar 20 to bar 24 joining is canceled\r\n"
        "To delete all joining bar-voices in memory enter 0\r\nEnter nothing to finish";
    auto& joined = c.piece.settings.JoinedBar;
    for (;;) {
        const std::string answer = c.dialogs.ask(kPrompt);
        if (answer.empty()) break;
        const double first = leadingNumber(answer);
        if (first == 0) {
            joined.fill(0);
            break;
        }
        const auto dash = answer.find('-');
        const auto star = answer.find('*');
        if (dash == std::string::npos && star == std::string::npos) {
            // Only one bar named: whether to join or to part it cannot be told.
            c.port.showMessage("Enter two bars joined by - to join them, or by * to part them (for example 12-24)");
            continue;
        }
        const double last =
            leadingNumber(std::string_view(answer).substr((star != std::string::npos ? star : dash) + 1));
        if (last < first) {
            c.port.showMessage("Second bar must be higher than first");
            continue;
        }
        // Bars beyond the table cannot be joined: what lies inside it is.
        const int from = roundToInt(first, 0, kMaxBar + 1);
        const int to = roundToInt(last, -1, kMaxBar);
        for (int bar = from; bar <= to; ++bar) joined[bar] = dash != std::string::npos ? 1 : 0;
    }
    reloadPiece(c, {.caption = true, .splitNote = leadingNumber(c.piece.settings.SplitNoteText), .musicXml = false});
    c.setBalanceDisabled(c.choices.balanceOff);
}

}  // namespace brv
