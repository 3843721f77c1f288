/*
 * Keeps the performance recorded since the last Start and decides when it must be asked about.
 * startWithNewTake asks Save, Discard or Cancel while takeUnsaved holds, and saves through
 * writeTake. It then begins a new take, clears takeSaved and records the open piece as takePiece.
 * savePerformanceAs and takeAsFile both refuse a take without notes and share takeBytes and
 * suggestedTakeName. takeSaved turns true only through a successful writeTake or takeKept.
 */
#include "Take.h"

#include "performance/TakeFile.h"
#include "score/AtomicFile.h"
#include "score/PieceKinds.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace brv {

// Strictly more than kTakeWorthKeeping: with 8 that means 9 notes ask and 8 do not.
bool takeUnsaved(AppContext& c) { return !c.takeSaved && c.midi.takeNoteCount() > kTakeWorthKeeping; }

namespace {

// The take as a Standard MIDI File at `path`; a failure is told and the take stays to be saved.
std::string takeBytes(AppContext& c) {
    const OpenPiece& piece = c.takePiece;
    // The title comes from takePiece, the piece the take began with, not the one open now: its
    // Title, else its file stem ("Minuet.mid" gives "Minuet"), else a fixed name.
    const std::string title = !piece.Title.empty()  ? piece.Title
                              : !piece.path.empty() ? std::filesystem::path(piece.path).stem().string()
                                                    : std::string("Brenvolada performance");
    return takeToSmf(c.midi.take(), c.midi.takeStart(), title);
}

bool writeTake(AppContext& c, const std::string& path) {
    const std::string error = writeFileAtomically(path, takeBytes(c));
    if (!error.empty()) {
        c.port.showMessage("The performance could not be saved: " + error);
        return false;
    }
    // Set only after the write succeeded, so a failed save leaves takeUnsaved asking again.
    c.takeSaved = true;
    c.port.setStatus(StatusPart::Notice, "Performance saved as " + path);
    return true;
}

}  // namespace

bool startWithNewTake(AppContext& c) {
    if (takeUnsaved(c)) {
        // The name is worked out before asking, so the question names the very file Save writes,
        // with no file dialog.
        const std::string path = suggestedTakeName(c);
        const std::string piece = c.takePiece.path.empty()
                                      ? std::string()
                                      : " of " + std::filesystem::path(c.takePiece.path).filename().string();
        switch (c.dialogs.askToSave(
            "The performance you played" + piece + " (" + std::to_string(c.midi.takeNoteCount()) +
            " notes) has not been saved.\r\nSave keeps it as \"" + std::filesystem::path(path).filename().string() +
            "\" beside the piece and starts a new one; Discard lets it go and starts.")) {
        case SaveChoice::Save:
            // A failed save returns before beginTake, so the old take survives.
            if (!writeTake(c, path)) return false;
            break;
        case SaveChoice::Discard: break;
        case SaveChoice::Cancel: return false;
        }
    }
    c.midi.beginTake();
    c.takeSaved = false;
    // Recorded only after the question, which therefore still names the piece the old take was
    // played from.
    c.takePiece = c.piece;
    updateTakeState(c);
    return c.playback.start();
}

std::string suggestedTakeName(const AppContext& c) {
    // A take with notes is named after the piece it was played from; an empty one after the piece
    // open now.
    const std::filesystem::path piece(c.midi.takeNoteCount() > 0 ? c.takePiece.path : c.piece.path);
    const std::string stem = piece.empty() ? std::string("Brenvolada") : piece.stem().string();
    for (int n = 1;; ++n) {
        const std::filesystem::path name = stem + " take " + std::to_string(n) + ".mid";
        std::error_code error;
        const std::filesystem::path path = piece.empty() ? name : piece.parent_path() / name;
        // If "Minuet take 1.mid" exists this returns "Minuet take 2.mid". An error while checking
        // counts as free, and at 9999 the name is returned even if taken.
        if (!std::filesystem::exists(path, error) || n == 9999) return path.string();
    }
}

TakeBytes takeAsFile(AppContext& c) {
    // A refusal carries the message with an empty name and no bytes.
    if (takeNoteCount(c.midi.take()) == 0) return {{std::string(kNothingToSaveMessage)}, {}, {}};
    return {{}, std::filesystem::path(suggestedTakeName(c)).filename().string(), takeBytes(c)};
}

void takeKept(AppContext& c) { c.takeSaved = true; }

bool savePerformanceAs(AppContext& c) {
    if (takeNoteCount(c.midi.take()) == 0) {
        c.port.showMessage(kNothingToSaveMessage);
        return false;
    }
    std::string path = c.dialogs.chooseFileToSave(kPerformanceFilter, suggestedTakeName(c));
    if (path.empty()) return false;
    // Any other extension gains ".mid": "x.txt" becomes "x.txt.mid".
    if (const std::string ext = lowerExtension(path); ext != ".mid" && ext != ".midi") path += ".mid";
    return writeTake(c, path);
}

void updateTakeState(AppContext& c) { showControls(c); }

}  // namespace brv
