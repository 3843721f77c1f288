#include "Piece.h"

#include "NoteCodes.h"

namespace brv {

namespace {

std::vector<StepNote> decodeNotes(std::string_view codes) {
    std::vector<StepNote> notes;
    notes.reserve(codes.size() / 3);
    for (std::size_t i = 0; i + 3 <= codes.size(); i += 3) {
        StepNote note;
        std::copy_n(codes.begin() + std::ptrdiff_t(i), 3, note.code.begin());
        note.pitch = noteNumber(codes.substr(i, 3));
        notes.push_back(note);
    }
    return notes;
}

}  // namespace

const DecodedStep& Piece::step(int hand, int step) const {
    static const DecodedStep kNone;
    if (hand < 0 || hand > 1 || step < 0 || std::size_t(step) >= Decoded[std::size_t(hand)].size()) return kNone;
    return Decoded[std::size_t(hand)][std::size_t(step)];
}

void Piece::decodeSteps() {
    for (const int hand : {kRightHand, kLeftHand}) {
        const auto& ends = Time.noteEnds[std::size_t(hand)];
        std::vector<DecodedStep>& steps = Decoded[std::size_t(hand)];
        steps.assign(std::size_t(std::max(0, stepCount(hand))) + 1, DecodedStep{});
        // Step 0 is never pressed, but its release group is real: note-offs at the first step's own
        // tick (a zero-length note) land there, and a jump to a bar that begins at step 0 sends it.
        for (std::size_t s = 0; s < steps.size(); ++s) {
            // A press is k note codes and then their k voice codes.
            const std::string_view text = press(hand, int(s));
            const std::size_t half = text.size() / 2;
            DecodedStep& step = steps[s];
            step.press = decodeNotes(text.substr(0, half));
            for (std::size_t n = 0; n < step.press.size(); ++n) {
                StepNote& note = step.press[n];
                note.voice = voiceOfCode(text.substr(half + 3 * n, 3));
                if (s < ends.size() && n < ends[s].size()) {
                    note.end = ends[s][n];
                    note.endKnown = true;
                }
            }
            step.release = decodeNotes(release(hand, int(s)));
        }
    }
}

}  // namespace brv
