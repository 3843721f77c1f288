#pragma once

#include "AppContext.h"
#include "score/Outcome.h"

#include <string>
#include <string_view>

namespace brv {

inline constexpr std::string_view kSavePerformanceCaption = "Save Performance As ...";
inline constexpr std::string_view kPerformanceFilter = "MIDI files *.mid";
// A take with more note-ons than this is worth a question before it is replaced.
inline constexpr int kTakeWorthKeeping = 8;
inline constexpr std::string_view kNothingToSaveMessage =
    "Nothing has been played since \"Start playing\": there is no performance to save.";

// "Start playing": a new take begins, after asking about an unsaved take of more than a few notes
// (of whichever piece it was played): Save, the answer a lone Enter gives, keeps it beside its piece
// under the name the save dialog would offer and starts; Discard lets it go and starts; Cancel
// starts nothing. Then playing starts from the first step as always. False when nothing started.
bool startWithNewTake(AppContext& context);
// File > "Save Performance As ...": the take since the last Start as a Standard MIDI File, written
// through a temporary file, under a name the dialog suggests ("PIECE take 1.mid", the first number
// free beside the piece); the status line says where it went. A failure says why and the take
// stays to be saved again. True when it was saved.
bool savePerformanceAs(AppContext& context);
// The take as a Standard MIDI File for a face that keeps it itself (a download): its bytes, and the
// file name the save dialog would offer; refused (kNothingToSaveMessage) when nothing was played.
struct TakeBytes {
    Outcome outcome;
    std::string name;
    std::string bytes;
};
TakeBytes takeAsFile(AppContext& context);
// The face kept the take: no question about it before the next Start.
void takeKept(AppContext& context);
// The name the save dialog offers for the take: "PIECE take N.mid" in the folder of the piece it was
// played from with the first N whose file does not exist yet, or "Brenvolada take N.mid" without a
// piece.
std::string suggestedTakeName(const AppContext& context);
// The take holds more notes than a question is worth and was not saved.
bool takeUnsaved(AppContext& context);
// Enables "Save Performance As ..." once the take holds a note.
void updateTakeState(AppContext& context);

}  // namespace brv
