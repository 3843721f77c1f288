/*
 * Builds partwise MusicXML for reader tests. note, rest, backup and forward make a measure's
 * lines; measure wraps them, part wraps measures, and score wraps parts under a fixed part list.
 * All durations are in divisions, set by attributes.
 */
#pragma once

// Small MusicXML texts written in the test, one element per line as music editors write them.

#include <string>

namespace brv::musicxml_fixture {

inline std::string attributes(int divisions, int beats = 4, int beatType = 4) {
    return "<attributes>\n<divisions>" + std::to_string(divisions) + "</divisions>\n<time>\n<beats>" +
           std::to_string(beats) + "</beats>\n<beat-type>" + std::to_string(beatType) +
           "</beat-type>\n</time>\n"
           "</attributes>\n";
}

// Defaults give a natural C4 lasting 480 divisions in voice 1, not part of a chord.
struct NoteSpec {
    char step = 'C';
    int octave = 4;
    int duration = 480;
    int voice = 1;           // 0: no <voice> written
    std::string extra = "";  // lines after <duration>, e.g. a tie
    bool chord = false;
    int alter = 0;
};

// Lines come in the order chord, pitch (step, alter only if nonzero, octave), duration, extra,
// voice. extra is inserted as given, so it must end in a newline, as tieStart and tieStop do.
inline std::string note(const NoteSpec& n) {
    std::string text = "<note>\n";
    if (n.chord) text += "<chord/>\n";
    text += "<pitch>\n<step>" + std::string(1, n.step) + "</step>\n";
    if (n.alter) text += "<alter>" + std::to_string(n.alter) + "</alter>\n";
    text += "<octave>" + std::to_string(n.octave) + "</octave>\n</pitch>\n<duration>" + std::to_string(n.duration) +
            "</duration>\n" + n.extra + (n.voice > 0 ? "<voice>" + std::to_string(n.voice) + "</voice>\n" : "") +
            "</note>\n";
    return text;
}
// A rest always writes its voice, so voice 0 gives "<voice>0</voice>", unlike note.
inline std::string rest(int duration, int voice = 1) {
    return "<note>\n<rest/>\n<duration>" + std::to_string(duration) + "</duration>\n<voice>" + std::to_string(voice) +
           "</voice>\n</note>\n";
}
// In MusicXML, backup moves the time cursor back by duration and forward moves it on, which lets a
// second voice start inside the same measure.
inline std::string backup(int duration) {
    return "<backup>\n<duration>" + std::to_string(duration) + "</duration>\n</backup>\n";
}
inline std::string forward(int duration) {
    return "<forward>\n<duration>" + std::to_string(duration) + "</duration>\n</forward>\n";
}
inline const char* tieStart() { return "<tie type=\"start\"/>\n"; }
inline const char* tieStop() { return "<tie type=\"stop\"/>\n"; }

inline std::string measure(const std::string& number, const std::string& content) {
    return "<measure number=\"" + number + "\">\n" + content + "</measure>\n";
}
inline std::string part(const std::string& id, const std::string& measures) {
    return "<part id=\"" + id + "\">\n" + measures + "</part>\n";
}
// The part list always names one part, P1 "Piano", so parts should use id "P1"; header goes right
// before the part list.
inline std::string score(const std::string& parts, const std::string& header = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\">\n" + header +
           "<part-list>\n<score-part id=\"P1\">\n<part-name>Piano</part-name>\n</score-part>\n</part-list>\n" + parts +
           "</score-partwise>\n";
}

}  // namespace brv::musicxml_fixture
