#pragma once

#include "AppContext.h"
#include "score/VoiceFacts.h"

#include <vector>

namespace brv {

// "Left hand + Right hand" (Option2) and "Change": asks each hand's voices (the first voice of an
// answer must exist), shows them, selects two-hand mode and reads the piece again.
void selectTwoHands(AppContext& context);
// The hand chooser's OK: exactly as answering the split-note prompt and the two voice prompts with
// `choice`'s answers would (the same settings, labels, re-reading and Stop).
void applyHandChoice(AppContext& context, const HandChoice& choice);
// The open piece's voices as the chooser shows them.
std::vector<VoiceFact> pieceVoiceFacts(AppContext& context);
// Options > "Change keyboard split": asks for the split note (SplitNotePrompt), then SetSplitNote.
void changeSplitNote(AppContext& context);
std::string splitNotePrompt(const AppContext& context);
// The split note as the prompt's answer names it (its leading number; kept as typed, shown on the
// form): it acts at once, without reading the piece again.
void setSplitNote(AppContext& context, const std::string& answer);
// Options > "Don't use voice balance when using two hands" marked (`off`) or not; it holds from
// the next choice of two hands.
void setBalanceOff(AppContext& context, bool off);
// "Variable Left/Right hands": bars in which the right hand plays every voice, then a new reading.
void editJoinedBars(AppContext& context);

}  // namespace brv
