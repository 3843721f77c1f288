#include "SpellNote.h"

#include "score/NoteCodes.h"

namespace brv {

std::string spellNote(std::string_view step, int alter, int octave) {
    static constexpr char kAccidentals[5] = {'B', 'b', 'n', '#', 'x'};
    if (alter >= -2 && alter <= 2) return std::string(step) + kAccidentals[alter + 2] + std::to_string(octave);
    // Spell the sounding pitch; the step letter tells the pitch class of the written note.
    const int natural = noteNumber(std::string(step) + "n" + "0") - 12;  // 0..11, or -12 for no step letter
    if (natural < 0) return std::string(step) + "n" + std::to_string(octave);
    return noteName(12 * (octave + 1) + natural + alter);
}

}  // namespace brv
