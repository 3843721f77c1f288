#include "UnsavedWork.h"

#include "MapFile.h"
#include "Take.h"

#include <filesystem>

namespace brv {

namespace {

// Asks `question`; Save runs `save`. True when the player may go on: Discard, or Save that saved.
template <typename Save>
bool askThenSave(AppContext& c, const std::string& question, Save save) {
    switch (c.port.askToSave(question)) {
    case SaveChoice::Save: return save();
    case SaveChoice::Discard: return true;
    case SaveChoice::Cancel: return false;
    }
    return false;
}

}  // namespace

bool LetGoOfWork(AppContext& c, Leaving leaving) {
    const std::string when =
        leaving == Leaving::Program ? "before Brenvolada closes?" : "before another piece is opened?";
    if (leaving == Leaving::Program && TakeUnsaved(c) &&
        !askThenSave(c,
                     "The performance you played (" + std::to_string(c.midi.takeNoteCount()) +
                         " notes) has not been saved.\r\nSave it " + when,
                     [&] { return SavePerformanceAs(c); }))
        return false;
    const std::string piece = std::filesystem::path(c.piece.Fitxer).filename().string();
    return !MapChanged(c) ||
           askThenSave(c, "The voice map of " + piece + " has changed since it was last saved.\r\nSave it " + when,
                       [&] { return SaveMap(c); });
}

}  // namespace brv
