// brenvolada: until the main window is in place, this shows what each key press of a piece will
// sound, hand by hand and bar by bar, read exactly as the window will read it.

#include "PieceReading.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

void printHand(const brv::Piece& piece, int hand, const char* name) {
    const int steps = piece.stepCount(hand);
    std::printf("%s: %d step%s\n", name, steps, steps == 1 ? "" : "s");
    for (int bar = 1; bar <= piece.LastBar && bar <= brv::kMaxBar; ++bar) {
        const int first = piece.barStart(hand, brv::kPressKind, bar);
        const int next = bar < piece.LastBar && bar < brv::kMaxBar ? piece.barStart(hand, brv::kPressKind, bar + 1)
                                                                   : steps + 1;
        if (first >= next) continue;
        std::printf("  bar %3d:", bar);
        for (int s = first; s < next; ++s) {
            const std::string_view press = piece.press(hand, s);
            const std::string_view notes = press.substr(0, press.size() / 2);
            std::printf(" %.*s", int(notes.size()), notes.data());
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    brv::ReadingOptions options;
    if (const std::string error = brv::ParseReadingOptions(args, options); !error.empty()) {
        std::fprintf(stderr, "brenvolada: %s\nusage: brenvolada [--hands RIGHT LEFT] [--all-notes] FILE\n",
                     error.c_str());
        return 2;
    }
    brv::PieceReading reading;
    if (const std::string error = brv::ReadPieceFile(options, reading); !error.empty()) {
        std::fprintf(stderr, "brenvolada: %s\n", error.c_str());
        return 2;
    }
    for (const std::string& message : reading.port.messages) std::printf("! %s\n", message.c_str());
    const brv::Piece& piece = reading.piece;
    std::printf("%s  (%s)\n%d bars, %d voices. Every key you strike sounds the next group of notes of its "
                "hand;\nevery key you release silences the group that is due.\n\n",
                reading.port.label(brv::Label::Label4).c_str(), piece.Title.c_str(), piece.LastBar,
                piece.VoiceCount);
    printHand(piece, brv::kRightHand, "Right hand");
    if (options.twoHands) printHand(piece, brv::kLeftHand, "Left hand");
    return 0;
}
