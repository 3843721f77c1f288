/*
 * Converts MIDI note numbers to and from three-character note codes, and voice numbers to and from
 * voice codes. noteName and noteNumber undo each other for notes 12..127.
 */
#include "NoteCodes.h"

#include "TextHelpers.h"

#include <cmath>

namespace brv {

std::string noteName(int note) {
    static constexpr const char* kNames[12] = {"Cn", "C#", "Dn", "Eb", "En", "Fn", "F#", "Gn", "Ab", "An", "Bb", "Bn"};
    // Rounds down for negative notes, so the index stays 0..11: note -1 gives octave (-12)/12 = -1
    // and pitch class 11.
    const int octave = (note >= 0 ? note / 12 : (note - 11) / 12);
    const int pitchClass = note - octave * 12;
    if (octave >= 1 && octave <= 10) {  // the usual three characters, without building a number text
        const char code[3] = {kNames[pitchClass][0], kNames[pitchClass][1], char('0' + octave - 1)};
        return std::string(code, 3);
    }
    return std::string(kNames[pitchClass]) + std::to_string(octave - 1);
}

std::string voiceCode(int voice) {
    // Voice 5 gives "-15" and voice 90 gives "100". voiceOfCode reads either back by dropping the
    // sign and subtracting 10.
    if (voice >= 90) return std::to_string(voice + 10);
    return std::to_string(-10 - voice);
}

int voiceOfCode(std::string_view code) { return int(std::fabs(leadingNumber(code))) - 10; }

int noteNumber(std::string_view code) {
    if (code.empty()) return 0;
    int step = 0;
    switch (code[0]) {
    case 'C': step = 0; break;
    case 'D': step = 2; break;
    case 'E': step = 4; break;
    case 'F': step = 5; break;
    case 'G': step = 7; break;
    case 'A': step = 9; break;
    case 'B': step = 11; break;
    default: return 0;
    }
    int accidental = 0;
    if (code.size() > 1) {
        switch (code[1]) {
        case 'b': accidental = -1; break;
        case '#': accidental = 1; break;
        case 'B': accidental = -2; break;
        case 'x': accidental = 2; break;
        default: break;
        }
    }
    // Only one digit is read, so a code's octave is always 0..9.
    const int octave = code.size() > 2 && code[2] >= '0' && code[2] <= '9' ? code[2] - '0' : 0;
    return 12 * (octave + 1) + step + accidental;
}

}  // namespace brv
