#pragma once

#include "NoteCodes.h"
#include "UserPort.h"

#include <array>
#include <string>
#include <string_view>

namespace brv {

// Notices a reading gives at most once, whatever the number of notes concerned, so an odd file
// never buries the player under message boxes.
class ReaderNotices {
public:
    explicit ReaderNotices(UserPort& port) : m_port(port) {}
    void manyVoices();       // a press step names a voice above 89
    void unplayableNote();   // a note outside 12..127 was left out
    void voiceOutOfRange();  // a note of a voice outside 0..100 was left out
    void unreadableEvent();  // an event whose data could not be read was skipped
    void tooManyBars();      // bars after 2000 were joined to bar 2000

private:
    void once(bool& shown, std::string_view text);
    UserPort& m_port;
    bool m_manyVoices = false;
    bool m_unplayable = false;
    bool m_voiceRange = false;
    bool m_unreadable = false;
    bool m_bars = false;
};

inline constexpr std::string_view kManyVoicesMessage = "Més de 89 veus pot portar problemes";
inline constexpr std::string_view kUnplayableNoteMessage =
    "Some notes lie below C0 (MIDI note 12) or above G9 (MIDI note 127). They cannot be played and were "
    "left out.";
inline constexpr std::string_view kVoiceOutOfRangeMessage =
    "Only voices 0 to 100 can be played. The notes of higher voices were left out.";
inline constexpr std::string_view kUnreadableEventMessage =
    "Some events of this file could not be read and were skipped.";
inline constexpr std::string_view kTooManyBarsMessage =
    "This piece has more than 2000 bars. The bars after bar 2000 are played as part of bar 2000.";

// The voice ranges of the two hands for the pass being built.
struct HandRanges {
    double rightLow = 0, rightHigh = 0, leftLow = 0, leftHigh = 0;
};

enum class StepKind { Press = 1, Release = 2 };

// The step text of one tick's entry list ("60-1,64-2,") for hand `buildHand`: the notes whose voice
// lies in that hand's range, as note codes, then (for a press) their voice codes in the same order.
// Empty when no note belongs to the hand.
std::string buildHandStep(std::string_view entryList, const HandRanges& ranges, StepKind kind, int buildHand,
                          ReaderNotices& notices);

// One entry per MIDI pitch; 0..127.
using PitchSlots = std::array<std::string, kHighestPlayableNote + 1>;

// Files the entries of a note-on list by pitch, entry text and comma included; a later entry of the
// same pitch replaces an earlier one. Every slot is emptied first.
void spreadChord(std::string_view entryList, PitchSlots& slots, ReaderNotices& notices);

}  // namespace brv
