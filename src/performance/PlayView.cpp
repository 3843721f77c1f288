#include "PlayView.h"

#include "score/NoteCodes.h"

#include <algorithm>
#include <cctype>

namespace brv {

PlayView ViewOf(const PlayState& state, bool twoHands) {
    PlayView view;
    const Piece& piece = *state.piece;
    view.bar = std::max(0, state.ViewBar);
    view.lastBar = std::max(0, state.LastBar.value_or(piece.LastBar));
    view.playing = state.inputEnabled;
    view.twoHands = twoHands;
    view.splitNote = int(std::clamp(state.SplitNote, 0.0, 127.0));
    if (state.loop) {
        view.loopFirst = state.loop->first;
        view.loopLast = state.loop->last;
    }
    std::vector<std::string> way;
    if (state.timed.plays != PressPlays::Step)
        way.push_back("a press plays a " + std::string(PressPlaysName(state.timed.plays)));
    if (state.timed.plays != PressPlays::Step && state.timed.everyBeat)
        way.push_back(state.timed.plays == PressPlays::Bar ? "every bar takes a press" : "every beat takes a press");
    if (state.timed.leftFollows && twoHands) way.push_back("the left hand plays by itself");
    for (const std::string& part : way) view.playingWay += (view.playingWay.empty() ? "" : ", ") + part;
    if (!view.playingWay.empty())
        view.playingWay[0] = char(std::toupper(static_cast<unsigned char>(view.playingWay[0])));
    for (int hand : {kRightHand, kLeftHand}) {
        HandView& h = view.hands[hand];
        h.sounding = state.handSounding[std::size_t(hand)];
        h.steps = piece.stepCount(hand);
        h.voices = piece.HandNames[std::size_t(hand)];
        h.step = std::clamp(hand == kRightHand ? state.RightPressCount : state.LeftPressCount, 0, h.steps);
        if (h.step < h.steps) {
            const std::string_view press = piece.press(hand, h.step + 1);
            for (std::size_t i = 0; i + 3 <= press.size() / 2; i += 3) {
                const int note = NoteNumber(press.substr(i, 3));
                if (note >= 0 && note <= 127) h.next.set(std::size_t(note));
            }
        }
    }
    return view;
}

std::string ProgressText(const PlayView& view) {
    if (view.hands[kRightHand].steps + view.hands[kLeftHand].steps == 0) return std::string(kNothingToPlayText);
    std::string text = "Bar " + std::to_string(view.bar) + " of " + std::to_string(view.lastBar);
    auto hand = [&](const char* name, const HandView& h) {
        text += std::string("   ") + name;
        if (view.twoHands && !h.voices.empty()) text += " (" + h.voices + ")";
        text += ": ";
        text += h.ended() ? std::string(kEndOfPieceText)
                          : "step " + std::to_string(h.step) + " of " + std::to_string(h.steps);
    };
    hand(view.twoHands ? "Right hand" : "Steps", view.hands[kRightHand]);
    if (view.twoHands) hand("Left hand", view.hands[kLeftHand]);
    if (!view.playingWay.empty()) text += "   " + view.playingWay;
    return text;
}

}  // namespace brv
