#include "UnsavedWork.h"

#include "MapFile.h"
#include "Take.h"

#include <filesystem>

namespace brv {

bool LetGoOfWork(AppContext& c, Leaving leaving) {
    const char* when = leaving == Leaving::Program ? "before Brenvolada closes" : "before another piece is opened";
    if (leaving == Leaving::Program && TakeUnsaved(c)) {
        switch (c.port.askToSave("The performance you played (" + std::to_string(c.midi.takeNoteCount()) +
                                 " notes) has not been saved.\r\nSave it " + when + "?")) {
        case SaveChoice::Save:
            if (!SavePerformanceAs(c)) return false;
            break;
        case SaveChoice::Discard: break;
        case SaveChoice::Cancel: return false;
        }
    }
    if (MapChanged(c)) {
        const std::string piece = std::filesystem::path(c.piece.Fitxer).filename().string();
        switch (c.port.askToSave("The voice map of " + piece + " has changed since it was last saved.\r\nSave it " +
                                 when + "?")) {
        case SaveChoice::Save:
            if (!SaveMap(c)) return false;
            break;
        case SaveChoice::Discard: break;
        case SaveChoice::Cancel: return false;
        }
    }
    return true;
}

}  // namespace brv
