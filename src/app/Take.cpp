#include "Take.h"

#include "performance/TakeFile.h"
#include "score/AtomicFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace brv {

bool StartWithNewTake(AppContext& c) {
    const int notes = c.midi.takeNoteCount();
    if (!c.takeSaved && notes > kTakeWorthKeeping &&
        !c.port.confirm("The performance you played (" + std::to_string(notes) +
                        " notes) has not been saved. Start a new one and let it go?\r\n"
                        "(No keeps it: File > \"Save Performance As ...\" saves it.)"))
        return false;
    c.midi.beginTake();
    c.takeSaved = false;
    UpdateTakeState(c);
    c.playback.Start();
    return true;
}

void SavePerformanceAs(AppContext& c) {
    const std::vector<SentMessage> take = c.midi.take();
    if (TakeNoteCount(take) == 0) {
        c.port.showMessage("Nothing has been played since \"Start playing\": there is no performance to save.");
        return;
    }
    std::string path = c.port.chooseFileToSave(kPerformanceFilter);
    if (path.empty()) return;
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    if (ext != ".mid" && ext != ".midi") path += ".mid";
    const std::string title = !c.piece.Title.empty()    ? c.piece.Title
                              : !c.piece.Fitxer.empty() ? std::filesystem::path(c.piece.Fitxer).stem().string()
                                                        : std::string("Brenvolada performance");
    const std::string error = WriteFileAtomically(path, TakeToSmf(take, c.midi.takeStart(), title));
    if (!error.empty()) {
        c.port.showMessage("The performance could not be saved: " + error);
        return;
    }
    c.takeSaved = true;
}

void UpdateTakeState(AppContext& c) { c.port.setEnabled(Control::SavePerformance, c.midi.takeNoteCount() > 0); }

}  // namespace brv
