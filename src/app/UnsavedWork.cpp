/*
 * Asks before the take or a changed voice map would be lost. letGoOfWork asks about the take only
 * when the program is leaving, then about the map. Each question goes through askThenSave, and the
 * first Cancel or failed save stops before the next question.
 */
#include "UnsavedWork.h"

#include "MapFile.h"
#include "Take.h"

#include <filesystem>

namespace brv {

namespace {

// Asks `question`; Save runs `save`. True when the player may go on: Discard, or Save that saved.
template <typename Save>
bool askThenSave(AppContext& c, const std::string& question, Save save) {
    switch (c.dialogs.askToSave(question)) {
    case SaveChoice::Save: return save();
    case SaveChoice::Discard: return true;
    case SaveChoice::Cancel: return false;
    }
    // Reached only when askToSave returns none of the three choices; it then counts as Cancel.
    return false;
}

}  // namespace

namespace {
std::string when(Leaving leaving) {
    return leaving == Leaving::Program ? "before Brenvolada closes?" : "before another piece is opened?";
}
}  // namespace

std::string changedMapQuestion(AppContext& c, Leaving leaving) {
    if (!mapChanged(c)) return {};
    const std::string piece = std::filesystem::path(c.piece.path).filename().string();
    return "The voice map of " + piece + " has changed since it was last saved.\r\nSave it " + when(leaving);
}

bool letGoOfWork(AppContext& c, Leaving leaving) {
    // The && chain stops before asking when the piece is leaving or the take is saved or small.
    if (leaving == Leaving::Program && takeUnsaved(c) &&
        !askThenSave(c,
                     "The performance you played (" + std::to_string(c.midi.takeNoteCount()) +
                         " notes) has not been saved.\r\nSave it " + when(leaving),
                     [&] { return savePerformanceAs(c); }))
        return false;
    const std::string map = changedMapQuestion(c, leaving);
    return map.empty() || askThenSave(c, map, [&] { return saveMap(c); });
}

}  // namespace brv
