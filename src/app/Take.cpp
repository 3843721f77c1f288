#include "Take.h"

#include "performance/TakeFile.h"
#include "score/AtomicFile.h"
#include "score/PieceKinds.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace brv {

bool TakeUnsaved(AppContext& c) { return !c.takeSaved && c.midi.takeNoteCount() > kTakeWorthKeeping; }

bool StartWithNewTake(AppContext& c) {
    if (TakeUnsaved(c) && !c.port.confirm("The performance you played (" + std::to_string(c.midi.takeNoteCount()) +
                                          " notes) has not been saved. Start a new one and let it go?\r\n"
                                          "(No keeps it: File > \"Save Performance As ...\" saves it.)"))
        return false;
    c.midi.beginTake();
    c.takeSaved = false;
    UpdateTakeState(c);
    c.playback.Start();
    return true;
}

std::string SuggestedTakeName(const AppContext& c) {
    const std::filesystem::path piece(c.piece.Fitxer);
    const std::string stem = piece.empty() ? std::string("Brenvolada") : piece.stem().string();
    for (int n = 1;; ++n) {
        const std::filesystem::path name = stem + " take " + std::to_string(n) + ".mid";
        std::error_code error;
        const std::filesystem::path path = piece.empty() ? name : piece.parent_path() / name;
        if (!std::filesystem::exists(path, error) || n == 9999) return path.string();
    }
}

bool SavePerformanceAs(AppContext& c) {
    const std::vector<SentMessage> take = c.midi.take();
    if (TakeNoteCount(take) == 0) {
        c.port.showMessage("Nothing has been played since \"Start playing\": there is no performance to save.");
        return false;
    }
    std::string path = c.port.chooseFileToSave(kPerformanceFilter, SuggestedTakeName(c));
    if (path.empty()) return false;
    if (const std::string ext = LowerExtension(path); ext != ".mid" && ext != ".midi") path += ".mid";
    const std::string title = !c.piece.Title.empty()    ? c.piece.Title
                              : !c.piece.Fitxer.empty() ? std::filesystem::path(c.piece.Fitxer).stem().string()
                                                        : std::string("Brenvolada performance");
    const std::string error = WriteFileAtomically(path, TakeToSmf(take, c.midi.takeStart(), title));
    if (!error.empty()) {
        c.port.showMessage("The performance could not be saved: " + error);
        return false;
    }
    c.takeSaved = true;
    c.port.setStatus(StatusPart::Notice, "Performance saved as " + path);
    return true;
}

void UpdateTakeState(AppContext& c) { c.port.setEnabled(Control::SavePerformance, c.midi.takeNoteCount() > 0); }

}  // namespace brv
