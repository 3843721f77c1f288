#include "KeyPressEngine.h"

#include "score/NoteCodes.h"
#include "score/TextHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace brv {
namespace {

// `hand` is the hand whose step sounds or silences the note, -1 for both (silencing everything).
void sendNote(PlayState& state, std::uint8_t status, int note, int velocity, int hand) {
    if (note < 0 || note > 127) return;  // a code beyond MIDI has no key to sound
    if (state.output) state.output->send(PackShortMessage(status, std::uint8_t(note), std::uint8_t(velocity)));
    const bool on = status == 0x90 && velocity > 0;
    state.soundingNotes.set(std::size_t(note), on);
    // A note-off silences the note on the synthesizer whichever hand sounded it.
    if (on && hand >= 0) state.handSounding[std::size_t(hand)].set(std::size_t(note));
    if (!on) {
        for (auto& sounding : state.handSounding) sounding.reset(std::size_t(note));
    }
}

// The pedal bit of controller `number` (64 sustain, 66 sostenuto, 67 soft), 0 for any other.
std::uint8_t pedalBit(int number) {
    switch (number) {
    case 64: return kSustainPedal;
    case 66: return kSostenutoPedal;
    case 67: return kSoftPedal;
    default: return 0;
    }
}

// Remembers which pedals are down on which channel, so that silencing can lift them again.
void notePedal(PlayState& state, ShortMessage message) {
    if ((StatusOf(message) & 0xF0) != 0xB0) return;
    const std::uint8_t bit = pedalBit(Data1Of(message));
    std::uint8_t& down = state.pedalsDown[StatusOf(message) & 0x0F];
    down = Data2Of(message) >= 64 ? std::uint8_t(down | bit) : std::uint8_t(down & ~bit);
}

}  // namespace

void KeyPressEngine::OnMidiInput(ShortMessage message) {
    m_shared.with([&](PlayState& state) {
        if (!state.inputEnabled) return;
        const std::uint8_t status = StatusOf(message);
        if (status < 0x80 || status > 0x9F) {
            // Pedals, controllers, pitch bend and the rest keep their own channel.
            if (state.output) state.output->send(message);
            notePedal(state, message);
            return;
        }
        const int key = Data1Of(message);
        const int velocity = Data2Of(message);
        const bool rightHand = key > state.SplitNote;
        const bool press = status >= 0x90 && velocity > 0;
        const std::size_t keyIndex = std::size_t(status & 0x0F) * 128 + std::size_t(key);
        if (!press) {
            // A key that went down before the last Start or jump: its release belongs to no step.
            if (state.keysDown[keyIndex] == 0) return;
            --state.keysDown[keyIndex];
            release(state, rightHand ? kRightHand : kLeftHand);
            m_panes.playStateChanged();
            return;
        }
        if (rightHand && loopEnds(state)) {
            // The loop starts over: keys held from before are as after any jump; this one is down.
            jumpToLoop(state);
        }
        if (state.keysDown[keyIndex] < 255) ++state.keysDown[keyIndex];
        if (rightHand) {
            pressRight(state, velocity);
        } else {
            const int step = ++state.LeftPressCount;
            if (step <= state.piece->LeftStepCount) soundStep(state, kLeftHand, step, velocity, Pane::Text4);
        }
        m_panes.playStateChanged();
    });
}

bool KeyPressEngine::loopEnds(const PlayState& state) {
    if (!state.loop) return false;
    const int step = state.RightPressCount + 1;
    const int after = state.loop->last + 1;
    return step > state.piece->RightStepCount ||
           (after <= kMaxBar && state.piece->barStart(kRightHand, kPressKind, after) == step);
}

// Both hands to the loop's first bar as navigation puts them, without closing the devices.
void KeyPressEngine::jumpToLoop(PlayState& state) {
    for (int note = 0; note < 128; ++note)
        if (state.soundingNotes.test(std::size_t(note))) sendNote(state, 0x80, note, 0, -1);
    PlaceAtBar(state, state.loop->first);
    state.CurrentBar = state.loop->first;
}

void KeyPressEngine::pressRight(PlayState& state, int velocity) {
    const int step = ++state.RightPressCount;
    if (state.piece->barStart(kRightHand, kPressKind, state.BarCounter) == step) announceBar(state);
    if (step <= state.piece->RightStepCount) soundStep(state, kRightHand, step, velocity, Pane::Text1);
}

// The first step of a bar: show the bar, apply its balance, and pass on at once over the bars
// that begin at the same step (they have no step of their own).
void KeyPressEngine::announceBar(PlayState& state) {
    const int step = state.RightPressCount;
    auto applyBalance = [&](int bar) {
        if (bar < 0 || bar > kMaxBar || state.BalanceDisabled) return;
        const std::string& text = state.VoiceMapText[bar];
        if (!text.empty()) ApplyBarBalance(state.VoiceReduction, text);
    };
    m_panes.setPane(Pane::Text3, SignedNumberText(state.BarCounter));
    state.ViewBar = state.BarCounter;
    applyBalance(state.BarCounter);
    state.CurrentBar = state.BarCounter;
    // Bars past the table never begin anywhere, which also ends this walk for a step number that
    // bar navigation set to 0.
    while (state.BarCounter <= kMaxBar) {
        ++state.BarCounter;
        if (state.BarCounter > kMaxBar || state.piece->barStart(kRightHand, kPressKind, state.BarCounter) != step)
            break;
        applyBalance(state.BarCounter);
        m_panes.setPane(Pane::Text3, SignedNumberText(state.BarCounter));
        state.ViewBar = state.BarCounter;
    }
}

void KeyPressEngine::soundStep(PlayState& state, int hand, int step, int velocity, Pane pane) {
    const std::string_view text = state.piece->press(hand, step);
    const std::size_t half = text.size() / 2;
    std::string paneText(text.substr(0, half));
    paneText += " on";
    m_panes.setPane(pane, paneText);

    std::string log;
    for (std::size_t i = 0; i + 3 <= half; i += 3) {
        const std::string_view code = text.substr(i, 3);
        const int voice = int(std::fabs(LeadingNumber(text.substr(half + i, 3)))) - 10;
        const int reduction = voice >= 0 && voice <= kMaxVoice ? state.VoiceReduction[voice] : 0;
        // A reduction outside 0..100 would give a velocity beyond the velocity byte.
        const int outVelocity = std::clamp(int(std::floor((100.0 - reduction) * velocity / 100.0)), 0, 127);
        if (state.ShowNotesAndVoices) {
            log.append(code);
            log += " voice:" + SignedNumberText(voice) + "  -" + std::to_string(reduction) + "%\r\n";
            if (i + 3 >= half) {
                log.append(kStepSeparator);
                log += "\r\n";
            }
        }
        sendNote(state, 0x90, NoteNumber(code), outVelocity, hand);
    }
    if (!log.empty()) m_panes.insertLog(log);
}

void KeyPressEngine::release(PlayState& state, int hand) {
    int& counter = hand == kRightHand ? state.RightReleaseCount : state.LeftReleaseCount;
    const int step = ++counter;
    if (step > state.piece->stepCount(hand)) return;
    const std::string_view text = state.piece->release(hand, step);
    std::string paneText(text);
    paneText += " off";
    m_panes.setPane(hand == kRightHand ? Pane::Text1 : Pane::Text4, paneText);
    for (std::size_t i = 0; i + 3 <= text.size(); i += 3) sendNote(state, 0x80, NoteNumber(text.substr(i, 3)), 0, hand);
}

void PlaceAtBar(PlayState& state, int bar) {
    const Piece& piece = *state.piece;
    state.keysDown.fill(0);
    state.RightPressCount = piece.barStart(kRightHand, kPressKind, bar) - 1;
    state.RightReleaseCount = piece.barStart(kRightHand, kReleaseKind, bar) - 1;
    state.LeftPressCount = piece.barStart(kLeftHand, kPressKind, bar) - 1;
    state.LeftReleaseCount = piece.barStart(kLeftHand, kReleaseKind, bar) - 1;
    state.BarCounter = bar;
    RebuildVoiceReduction(state.VoiceReduction, state.VoiceMapText, bar, state.BalanceDisabled);
}

void ReleaseSoundingNotes(PlayState& state) {
    for (int note = 0; note < 128; ++note)
        if (state.soundingNotes.test(std::size_t(note))) sendNote(state, 0x80, note, 0, -1);
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        for (const int number : {64, 66, 67}) {
            if (!(state.pedalsDown[channel] & pedalBit(number))) continue;
            if (state.output)
                state.output->send(PackShortMessage(std::uint8_t(0xB0 | channel), std::uint8_t(number), 0));
        }
        state.pedalsDown[channel] = 0;
    }
}

}  // namespace brv
