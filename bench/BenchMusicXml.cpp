/*
 * Generates a two-staff piano score as MusicXML text. For each bar, generatePianoMusicXml writes
 * three-note right-hand chords on staff 1, a backup to the bar's start and a left-hand voice on
 * staff 2. Each note element comes from note.
 */
#include "BenchMusicXml.h"

namespace brv::bench {
namespace {

// A non-null tie writes both the tie and the tied notation with the same type; chord marks the
// note as sounding with the one before.
void note(std::string& out, char step, int octave, int duration, int voice, int staff, bool chord, const char* tie) {
    out += "      <note>\n";
    if (chord) out += "        <chord/>\n";
    out += "        <pitch>\n          <step>";
    out += step;
    out += "</step>\n          <octave>" + std::to_string(octave) + "</octave>\n        </pitch>\n";
    out += "        <duration>" + std::to_string(duration) + "</duration>\n";
    if (tie) out += std::string("        <tie type=\"") + tie + "\"/>\n";
    out += "        <voice>" + std::to_string(voice) + "</voice>\n";
    out += "        <type>quarter</type>\n        <staff>" + std::to_string(staff) + "</staff>\n";
    if (tie) out += std::string("        <notations>\n          <tied type=\"") + tie + "\"/>\n        </notations>\n";
    out += "      </note>\n";
}

}  // namespace

std::string generatePianoMusicXml(int bars) {
    static constexpr char kSteps[] = "CDEFGAB";
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\">\n"
                      "  <movement-title>Benchmark</movement-title>\n  <part-list>\n    <score-part id=\"P1\">\n"
                      "      <part-name>Piano</part-name>\n    </score-part>\n  </part-list>\n  <part id=\"P1\">\n";
    out.reserve(std::size_t(bars) * 3000);
    for (int bar = 1; bar <= bars; ++bar) {
        out += "    <measure number=\"" + std::to_string(bar) + "\">\n";
        // With divisions of 4, duration 4 is a crotchet and 16 is a whole 4/4 bar. The attributes
        // are written in bar 1 only.
        if (bar == 1)
            out +=
                "      <attributes>\n        <divisions>4</divisions>\n        <time>\n          <beats>4</beats>\n"
                "          <beat-type>4</beat-type>\n        </time>\n        <staves>2</staves>\n      </attributes>\n";
        for (int beat = 0; beat < 4; ++beat) {
            // Root, third and fifth stand two letters apart, wrapped mod 7: bar 1, beat 0 gives D,
            // F, A.
            const int root = (bar + beat) % 7;
            note(out, kSteps[root], 5, 4, 1, 1, false, nullptr);
            note(out, kSteps[(root + 2) % 7], 5, 4, 1, 1, true, nullptr);
            note(out, kSteps[(root + 4) % 7], 5, 4, 1, 1, true, nullptr);
        }
        // Backs up the 16 divisions the right hand used so the left hand starts at the bar's
        // start; its 8 + 4 + 4 fill the bar again.
        out += "      <backup>\n        <duration>16</duration>\n      </backup>\n";
        note(out, kSteps[bar % 7], 3, 8, 2, 2, false, "start");
        note(out, kSteps[bar % 7], 3, 4, 2, 2, false, "stop");
        note(out, kSteps[(bar + 3) % 7], 3, 4, 2, 2, false, nullptr);
        out += "    </measure>\n";
    }
    return out + "  </part>\n</score-partwise>\n";
}

}  // namespace brv::bench
