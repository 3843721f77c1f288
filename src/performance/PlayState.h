#pragma once

#include "MidiMessage.h"
#include "TimedPlay.h"
#include "VoiceBalance.h"
#include "score/Piece.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace brv {

// Everything the key-press engine (MIDI thread) and the window's operations (window thread) both
// touch. It lives in SharedPlayState and is only ever read or written under its mutex.
struct PlayState {
    std::shared_ptr<const Piece> piece = std::make_shared<const Piece>();  // never null
    int RightPressCount = 0;
    int RightReleaseCount = 0;
    int LeftPressCount = 0;
    int LeftReleaseCount = 0;
    int BarCounter = 0;  // the bar whose first right-hand step is awaited next
    int CurrentBar = 0;  // the bar announced last
    int ViewBar = 0;     // the bar the bar pane shows: the one announced or moved to last
    // The piece's last bar as navigation, the listings and the map file see it: the piece's own
    // when it is read, a loaded map's until the piece is read again. Unset before either.
    std::optional<int> LastBar;
    VoiceReductionTable VoiceReduction{};
    VoiceMap VoiceMapText{};
    double SplitNote = 64;
    bool BalanceDisabled = false;
    bool ShowNotesAndVoices = false;  // the echo flag of "Show notes and voices"
    // Bars practised over and over (Options > "Loop bars ..."): the right-hand press that would
    // start the bar after `last` plays the first step of `first` instead.
    struct Loop {
        int first, last;
    };
    std::optional<Loop> loop;
    // While false the engine ignores every message: Stop clears it before it resets and closes,
    // so no key can replay a step while the devices go down.
    bool inputEnabled = false;
    MidiSender* output = nullptr;                  // where the engine sends; null sends nothing
    std::bitset<128> soundingNotes;                // notes the engine sounded on channel 0 and has not silenced
    std::array<std::bitset<128>, 2> handSounding;  // the same, by the hand whose step sounded them
    // [channel]: the player's own keys passed through to the output (the left hand playing by itself)
    // and still down, silenced when the engine stops passing their releases on.
    std::array<std::bitset<128>, 16> passedKeys;
    // Per key (channel * 128 + key), the presses the engine handled since the last Start or
    // position change and no release has answered yet: only such a release counts, so a key held
    // down across a Start or a jump cannot shift every later release group.
    std::array<std::uint8_t, 16 * 128> keysDown{};
    std::bitset<16 * 128> keyHands;  // per key, set where its last press played the left hand
    // Per channel, the pedals a passed-through controller put down and none has lifted yet
    // (kSustainPedal, kSostenutoPedal, kSoftPedal bits), lifted again when the notes are silenced.
    std::array<std::uint8_t, 16> pedalsDown{};
    // A press playing a beat or a bar, or the left hand playing by itself: what waits to sound.
    TimedPlay timed;
};

// The pedal bits of PlayState::pedalsDown.
inline constexpr std::uint8_t kSustainPedal = 1, kSostenutoPedal = 2, kSoftPedal = 4;

// The play state and its one mutex. Hold the lock for one message or one change, never across a
// call that waits for the MIDI thread (closing an input device does).
class SharedPlayState {
public:
    template <typename F>
    decltype(auto) with(F&& change) {
        std::lock_guard lock(m_mutex);
        return change(m_state);
    }

private:
    std::mutex m_mutex;
    PlayState m_state;
};

}  // namespace brv
