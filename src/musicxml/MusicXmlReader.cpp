#include "MusicXmlReader.h"

#include "PartNames.h"
#include "XmlLines.h"

#include "score/VoiceFacts.h"

#include "GridSteps.h"
#include "SpellNote.h"
#include "score/HandSteps.h"
#include "score/NoteCodes.h"
#include "score/TextHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace brv {
namespace {

constexpr std::size_t npos = std::string_view::npos;
using xml::attribute;
using xml::contains;
using xml::elementAt;
using xml::hasElement;
using xml::numberAfter;
using xml::textBetween;

// A measure's number when its number attribute holds one ("12"); none for "X1" or no attribute.
std::optional<double> measureNumber(std::string_view line) {
    const auto element = elementAt(line, "<measure");
    if (element == npos) return std::nullopt;
    const auto value = attribute(line, element, "number");
    if (!value || value->empty()) return std::nullopt;
    const char c = (*value)[0];
    if (!(c >= '0' && c <= '9')) return std::nullopt;
    return leadingNumber(*value);
}

bool isImplicitMeasureLine(std::string_view line) {
    const auto element = elementAt(line, "<measure");
    return element != npos && attribute(line, element, "implicit") == std::optional<std::string_view>("yes");
}

bool isFirstMeasureLine(std::string_view line) {
    const auto element = elementAt(line, "<measure");
    if (element == npos) return false;
    const auto implicit = attribute(line, element, "implicit");
    if (implicit && *implicit == "yes") return true;
    const auto number = attribute(line, element, "number");
    return number && *number == "1";
}

// A note without <voice> is in voice 1 of its part, as MusicXML has it: the lines with that voice
// written into each such note, so every scan of the reader sees it. Lines where every note names
// its voice are given back as they are.
FileLines withVoicesWritten(FileLines lines) {
    std::vector<std::size_t> ends;  // the </note> lines of notes without a voice
    bool inNote = false, voiced = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (hasElement(line, "<note")) inNote = true, voiced = false;
        if (inNote && contains(line, "<voice>")) voiced = true;
        if (inNote && contains(line, "</note>")) {
            if (!voiced) ends.push_back(i);
            inNote = false;
        }
    }
    if (ends.empty()) return lines;
    std::string text;
    std::size_t next = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (next < ends.size() && ends[next] == i) {
            ++next;
            text += "<voice>1</voice>\n";
        }
        text.append(lines[i]);
        text += '\n';
    }
    return FileLines(std::move(text));
}

// An overfull bar longer than this many bars of its signature is taken for a damaged file.
constexpr double kLongestOverfullBar = 16;

using grid::clampedLong;
using grid::tickMod;
using grid::tickOf;

// One note being read.
struct NoteRead {
    std::string step = "G";
    double alter = 0, octave = 0, duration = 0;
    bool isChord = false, tieStart = false, tieStop = false, grace = false, rest = false;
    int staff = 1;
    double voiceInPart = 0;
    // The signs played out where a reading plays ornaments.
    bool graceSlash = false;  // an acciaccatura, before the beat
    bool inChord = false;     // <chord/> anywhere in it (a grace note writes it after <grace/>)
    std::string type;         // the written value (<type>): a grace note's length
    bool arpeggiate = false, arpeggiateDown = false;
    enum class Sign { None, Trill, Mordent, InvertedMordent, Turn, InvertedTurn } sign = Sign::None;
    int tremoloBeams = 0;                       // a single-note tremolo: its strokes
    int tremoloPairBeams = 0;                   // the first note of a two-note tremolo: its strokes
    bool tremoloStop = false;                   // the second note of a two-note tremolo
    std::optional<int> upperAlter, lowerAlter;  // accidental marks of the notes around it
};

// Ticks of a crotchet at least, where ornaments are played out: their notes fall on whole ticks.
constexpr double kOrnamentTicks = 96;

// The length in crotchets of a written value (<type>), 0 for none known.
double crotchetsOfType(std::string_view type) {
    static const std::pair<std::string_view, double> kTypes[] = {{"breve", 8},    {"whole", 4},     {"half", 2},
                                                                 {"quarter", 1},  {"eighth", 0.5},  {"16th", 0.25},
                                                                 {"32nd", 0.125}, {"64th", 0.0625}, {"128th", 0.03125}};
    for (const auto& [name, crotchets] : kTypes)
        if (type == name) return crotchets;
    return 0;
}

// The alteration of `step` in the key of `fifths` sharps (flats below 0).
int keyAlter(char step, int fifths) {
    constexpr std::string_view kSharps = "FCGDAEB", kFlats = "BEADGCF";
    if (fifths > 0) return kSharps.substr(0, std::size_t(std::min(fifths, 7))).find(step) != npos ? 1 : 0;
    if (fifths < 0) return kFlats.substr(0, std::size_t(std::min(-fifths, 7))).find(step) != npos ? -1 : 0;
    return 0;
}

std::optional<int> alterOfMark(std::string_view mark) {
    static const std::pair<std::string_view, int> kMarks[] = {
        {"sharp", 1}, {"natural", 0}, {"flat", -1}, {"double-sharp", 2}, {"sharp-sharp", 2}, {"flat-flat", -2}};
    for (const auto& [name, alter] : kMarks)
        if (mark == name) return alter;
    return std::nullopt;
}

constexpr int kInt16Min = std::numeric_limits<std::int16_t>::min();
constexpr int kInt16Max = std::numeric_limits<std::int16_t>::max();
int to16(double v) { return roundToInt(v, kInt16Min, kInt16Max); }

class Reader {
public:
    Reader(const MusicXmlRequest& request, PieceSettings& settings, MusicXmlCarry& carry, UserPort& port)
        : m_request(request), m_settings(settings), m_carry(carry), m_port(port), m_notices(port) {}

    MusicXmlReading read(LineSource& source) {
        if (m_request.oneHandMode) m_settings.giveEveryVoiceToTheRightHand();
        const VoiceRange right = readVoiceRange(m_settings.RightHandVoices);
        const VoiceRange left = readVoiceRange(m_settings.LeftHandVoices);
        m_right = right;
        m_left = left;
        m_lines = withVoicesWritten(source.loadFileLines(m_request.path, m_port));
        readPartNames();
        m_maxDivisions = findMaxDivisions(m_lines, m_carry.Divisions);
        if (m_maxDivisions <= 0) {
            // No <divisions> at all: durations are counted in divisions of 1 per crotchet.
            m_maxDivisions = 1;
            m_carry.Divisions = 1;
        }
        // Played out, ornaments need ticks finer than most scores' divisions: every duration is
        // counted in a whole multiple of them.
        if (m_request.ornaments != Ornaments::LeftOut && m_maxDivisions < kOrnamentTicks)
            m_maxDivisions *= std::ceil(kOrnamentTicks / m_maxDivisions);
        m_carry.DivisionScale = m_carry.Divisions > 0 ? m_maxDivisions / m_carry.Divisions : 1;
        // Until a file says otherwise a measure is 4/4, of the part's crotchets.
        m_measureLength = 4.0 * m_maxDivisions;
        m_gridLength = m_measureLength;

        // Each part is read once: the next part always starts further on, so the two scans can
        // never hand control to each other without end.
        std::size_t startLine = 0;
        for (;;) {
            const std::optional<std::size_t> measures = headerScan(startLine);
            if (!measures) break;
            const std::optional<std::size_t> nextPart = measureScan(*measures);
            if (!nextPart || *nextPart <= startLine) break;
            startLine = *nextPart;
        }
        finish();
        return std::move(m_result);
    }

private:
    // Title, composer, credits and the divisions of a part, from `from` to its first pitched note.
    // Returns the line where the part's measure scan starts, or nothing when no measure follows.
    std::optional<std::size_t> headerScan(std::size_t from) {
        std::optional<std::size_t> firstMeasure, startLine;
        m_unnumbered = 0, m_afterRepeat = false;  // each part counts its own measures
        m_fifths = 0;
        m_graces.clear();
        m_tremoloStops.clear();
        for (std::size_t i = from; i < m_lines.size(); ++i) {
            const std::string_view line = m_lines[i];
            if (const auto part = elementAt(line, "<part"); part != npos && contains(line, "<part id")) {
                const auto id = attribute(line, part, "id");
                m_partId = id ? std::string(*id) : std::string();
                ++m_partIndex;
                m_staves = 1;
            }
            if (contains(line, "<movement-title>")) {
                m_result.piece.Title = textBetween(line, "<movement-title>", "</movement-title>");
                m_port.insertLog("Title: " + m_result.piece.Title + "\r\n");
            }
            if (const auto creator = elementAt(line, "<creator");
                creator != npos && attribute(line, creator, "type") == std::optional<std::string_view>("composer")) {
                const auto gt = line.find('>', line.find("<creator"));
                const auto end = line.find("</creator>");
                m_result.Composer =
                    gt != npos && end != npos && end > gt ? std::string(line.substr(gt + 1, end - gt - 1)) : "";
                m_port.insertLog("Composer: " + m_result.Composer + "\r\n");
            }
            if (const auto credit = elementAt(line, "<credit");
                credit != npos && attribute(line, credit, "page") == std::optional<std::string_view>("1")) {
                m_result.Pag1 = creditText(i);
                m_port.insertLog(m_result.Pag1 + "\r\n");
            }
            if (hasElement(line, "<measure")) {
                if (!firstMeasure && i > from) firstMeasure = i;
                // A part whose first notes come after bar 1 (a song's voice resting through the
                // piano's introduction) still starts at its pickup, whose time signature and tempo
                // measure the bars after it.
                if (isFirstMeasureLine(line) && !(startLine && isImplicitMeasureLine(m_lines[*startLine])))
                    startLine = i;
            }
            if (contains(line, "<divisions>")) readDivisions(line, true);
            if (hasElement(line, "<note")) {
                for (std::size_t k = i + 1; k < m_lines.size(); ++k) {
                    if (contains(m_lines[k], "</note>")) break;
                    if (contains(m_lines[k], "<pitch>")) {
                        ++m_partOffset;
                        return startLine ? startLine : firstMeasure;
                    }
                }
            }
        }
        return startLine ? startLine : firstMeasure;
    }

    // A <divisions> line: the scale of the durations that follow it. A division of 0 or less would
    // scale by infinity and is passed over. `always` tells about a scale that is no whole number
    // even when the divisions did not change (the header's first one).
    void readDivisions(std::string_view line, bool always) {
        const double divisions = numberAfter(line, "<divisions>", 11);
        if (divisions <= 0) return;
        const bool changed = divisions != m_carry.Divisions;
        m_carry.Divisions = divisions;
        m_carry.DivisionScale = m_maxDivisions / divisions;
        if ((always || changed) && m_carry.DivisionScale - std::floor(m_maxDivisions / divisions) > 0)
            m_port.showMessage(kDivisionsConflictMessage);
    }

    // The credit text of page 1: the first line after the marker, inside that credit, that holds
    // </credit-words>, from its first ">" to there.
    std::string creditText(std::size_t marker) {
        for (std::size_t k = marker + 1; k < m_lines.size(); ++k) {
            const std::string_view line = m_lines[k];
            if (contains(line, "</credit>")) break;
            const auto end = line.find("</credit-words>");
            if (end == npos) continue;
            const auto gt = line.find('>');
            return gt != npos && gt < end ? std::string(line.substr(gt + 1, end - gt - 1)) : std::string();
        }
        return {};
    }

    // Reads measures from `from` on. Returns the "<part id" line of the next part, if one comes.
    std::optional<std::size_t> measureScan(std::size_t from) {
        for (std::size_t i = from; i < m_lines.size(); ++i) {
            const std::string_view line = m_lines[i];
            if (contains(line, "<part id") && i > from) return i;
            if (!hasElement(line, "<measure")) continue;
            // A measure without a number that is a number ("X1", an extra measure some editors write
            // mid-piece) continues the count, and the numbered measures after it move on by one, so
            // two measures never share a bar.
            if (const auto number = measureNumber(line)) {
                m_measureNumber = *number + m_unnumbered;
            } else if (m_measureNumber > 0) {
                m_measureNumber += 1;
                ++m_unnumbered;
            }
            m_barPosition = m_noteDuration = m_gapDuration = 0;
            m_noteDropped = false;
            double reach = 0;  // how far the measure's notes go, for its time
            bool repeatSign = false;
            std::size_t j = i + 1;
            for (; j < m_lines.size(); ++j) {
                const std::string_view m = m_lines[j];
                if (contains(m, "</measure>")) break;
                // A part may change its divisions (LilyPond does): later durations follow the new one.
                if (contains(m, "<divisions>")) readDivisions(m, false);
                if (contains(m, "<staves>")) m_staves = roundToInt(numberAfter(m, "<staves>", 8), 1, 1000);
                if (contains(m, "<fifths>")) m_fifths = roundToInt(numberAfter(m, "<fifths>", 8), -7, 7);
                if (hasElement(m, "<time")) timeSignature(j);
                if (contains(m, "<forward>")) forward(j);
                if (contains(m, "<backup>")) backup(j);
                if (hasElement(m, "<note")) j = note(j);
                if (hasElement(m, "<metronome")) metronome(j);
                repeatSign = repeatSign || hasElement(m, "<repeat");
                if (const auto sound = elementAt(m, "<sound"); sound != npos)
                    if (const auto tempo = attribute(m, sound, "tempo"))
                        m_tempoMarks.push_back(
                            {{clampedLong(m_measureNumber), m_barPosition + m_noteDuration}, leadingNumber(*tempo)});
                if (!m_noteDropped) reach = std::max(reach, m_barPosition + m_noteDuration);
            }
            keepBarMetre(line, reach, repeatSign);
            i = j;
        }
        return std::nullopt;
    }

    // A metronome mark's tempo; a <sound tempo> of the same direction comes after it and is kept.
    void metronome(std::size_t j) {
        if (const double perMinute = xml::metronomeCrotchetsPerMinute(m_lines, j); perMinute > 0)
            m_tempoMarks.push_back({{clampedLong(m_measureNumber), m_barPosition + m_noteDuration}, perMinute});
    }

    // The bar's time as the first part to reach it gives it; how far its notes go, over all parts.
    // A measure at a repeat sign, right after one, or at a jump of a score played with its repeats
    // (marked part-of-bar) may be part of a bar the sign splits.
    void keepBarMetre(std::string_view measureLine, double reach, bool repeatSign) {
        const long bar = clampedLong(m_measureNumber);
        auto [it, added] = m_barMetres.try_emplace(bar);
        BarMetre& metre = it->second;
        if (added) {
            metre.length = m_measureLength;
            const auto at = elementAt(measureLine, "<measure");
            metre.implicit = attribute(measureLine, at, "implicit") == std::optional<std::string_view>("yes");
            repeatSign |= attribute(measureLine, at, "part-of-bar") == std::optional<std::string_view>("yes");
            metre.beats = m_beats;
            metre.beatType = m_beatType;
        }
        metre.content = std::max(metre.content, std::min(reach, m_measureLength));
        metre.partOfBar |= std::exchange(m_afterRepeat, repeatSign) || repeatSign;
        // The measure before a repeat sign may be the first part of the bar it splits.
        if (const auto before = m_barMetres.find(std::exchange(m_previousBar, bar)); repeatSign && before != it)
            if (before != m_barMetres.end()) before->second.partOfBar = true;
        if (tickOf(reach) > tickOf(m_measureLength) && reach <= kLongestOverfullBar * m_measureLength) {
            metre.overfull = std::max(metre.overfull, reach);
            m_gridLength = std::max(m_gridLength, reach);
        }
    }

    void timeSignature(std::size_t j) {
        const double beats = j + 1 < m_lines.size() ? numberAfter(m_lines[j + 1], "<beats>", 7) : 0;
        const double beatType = j + 2 < m_lines.size() ? numberAfter(m_lines[j + 2], "<beat-type>", 11) : 0;
        // A time signature without beats or beat type (or one written another way) measures nothing:
        // the measures keep their length.
        if (beats <= 0 || beatType <= 0) return;
        m_measureLength = 4 * m_carry.Divisions * beats * m_carry.DivisionScale / beatType;
        m_beats = roundToInt(beats, 1, 1000);
        m_beatType = roundToInt(beatType, 1, 1000);
        m_gridLength = std::max(m_gridLength, m_measureLength);
    }

    double gapFrom(std::size_t j) {
        return j + 1 < m_lines.size() ? numberAfter(m_lines[j + 1], "<duration>", 10) * m_carry.DivisionScale : 0;
    }

    void forward(std::size_t j) {
        m_barPosition += m_noteDuration;
        m_gapDuration = gapFrom(j);
        if (m_barPosition + m_gapDuration <= m_measureLength) markRest(m_gapDuration);
        m_barPosition += m_gapDuration;
        m_noteDuration = 0;
        m_noteDropped = false;
    }

    void backup(std::size_t j) {
        m_barPosition += m_noteDuration;
        m_gapDuration = gapFrom(j);
        if (m_gapDuration < m_measureLength) markRest(m_measureLength - m_gapDuration);
        m_barPosition -= m_gapDuration;
        m_noteDuration = 0;
        m_noteDropped = false;
        if (m_barPosition < 0) m_barPosition = 0;
    }

    // A gap marked with rest codes for the hand of the last note, each put in front of the cell.
    void markRest(double length) {
        HandGrid& grid = m_grids[m_buildHand];
        Cell& start = grid[clampedLong(m_measureNumber)][tickOf(m_barPosition)];
        start.on.insert(0, kRestCode);
        start.voice.insert(0, voiceCode(to16(m_carry.CurrentVoice)));
        const double end = m_barPosition + length;
        grid[clampedLong(m_measureNumber + std::floor(end / m_measureLength))][tickMod(end, m_measureLength)]
            .off.insert(0, kRestCode);
    }

    // The ornament signs of a note's line.
    static void readSigns(std::string_view line, NoteRead& n) {
        using Sign = NoteRead::Sign;
        if (hasElement(line, "<chord")) n.inChord = true;
        if (contains(line, "<type>")) {
            const auto at = line.find("<type>") + 6;
            n.type = std::string(line.substr(at, line.find('<', at) - at));
        }
        if (const auto arpeggiate = elementAt(line, "<arpeggiate"); arpeggiate != npos) {
            n.arpeggiate = true;
            n.arpeggiateDown = attribute(line, arpeggiate, "direction") == std::optional<std::string_view>("down");
        }
        if (hasElement(line, "<trill-mark")) n.sign = Sign::Trill;
        if (hasElement(line, "<mordent")) n.sign = Sign::Mordent;
        if (hasElement(line, "<inverted-mordent")) n.sign = Sign::InvertedMordent;
        if (hasElement(line, "<turn")) n.sign = Sign::Turn;
        if (hasElement(line, "<inverted-turn")) n.sign = Sign::InvertedTurn;
        if (const auto tremolo = elementAt(line, "<tremolo"); tremolo != npos) {
            const auto type = attribute(line, tremolo, "type");
            const auto gt = line.find('>', tremolo);
            const double strokes = gt == npos ? 0 : leadingNumber(line.substr(gt + 1));
            const int beams = std::clamp(int(strokes > 0 ? strokes : 3), 1, 5);
            if (!type || *type == "single") n.tremoloBeams = beams;
            if (type == std::optional<std::string_view>("start")) n.tremoloPairBeams = beams;
            if (type == std::optional<std::string_view>("stop")) n.tremoloStop = true;
        }
        if (const auto mark = elementAt(line, "<accidental-mark"); mark != npos) {
            const auto placement = attribute(line, mark, "placement");
            const auto gt = line.find('>', mark);
            const auto lt = gt == npos ? npos : line.find('<', gt);
            const auto alter = lt == npos ? std::nullopt : alterOfMark(line.substr(gt + 1, lt - gt - 1));
            if (placement == std::optional<std::string_view>("below")) {
                n.lowerAlter = alter;
            } else {
                n.upperAlter = alter;
            }
        }
    }

    void applyNoteLine(std::string_view line, NoteRead& n) {
        if (contains(line, "<step>")) {
            const auto at = line.find("<step>");
            n.step = at + 6 < line.size() ? std::string(1, line[at + 6]) : std::string();
        }
        if (contains(line, "<alter>")) n.alter = numberAfter(line, "<alter>", 7);
        if (contains(line, "<octave>")) n.octave = numberAfter(line, "<octave>", 8);
        if (hasElement(line, "<rest")) {
            n.rest = true;
            n.step = "G";
            n.alter = 0;
            n.octave = 0;
        }
        if (contains(line, "<duration>")) n.duration = numberAfter(line, "<duration>", 10) * m_carry.DivisionScale;
        if (contains(line, "<voice>")) {
            n.voiceInPart = numberAfter(line, "<voice>", 7);
            m_carry.CurrentVoice = m_partOffset + n.voiceInPart;
        }
        if (contains(line, "<staff>")) n.staff = roundToInt(numberAfter(line, "<staff>", 7), 1, 1000);
        if (const auto grace = elementAt(line, "<grace"); grace != npos) {
            n.grace = true;
            n.graceSlash = attribute(line, grace, "slash") == std::optional<std::string_view>("yes");
        }
        if (m_request.ornaments != Ornaments::LeftOut) readSigns(line, n);
        if (contains(line, "<tie") && contains(line, "stop")) n.tieStop = true;
        if (contains(line, "<tie") && contains(line, "start")) n.tieStart = true;
    }

    // Reads and stores the note starting at line j; returns its last line.
    std::size_t note(std::size_t j) {
        m_noteLine = j;
        NoteRead n;
        n.isChord = j + 1 < m_lines.size() && hasElement(m_lines[j + 1], "<chord");
        if (!n.isChord) {
            m_barPosition += m_noteDuration;
            m_tiedMarks.push_back(0);
            m_carry.PrevTieStart = m_tieStart;
        }
        m_noteDuration = 0;
        m_noteDropped = false;
        m_tieStart = false;
        std::size_t k = j;
        for (; k < m_lines.size(); ++k) {
            if (contains(m_lines[k], "</note>")) break;
            applyNoteLine(m_lines[k], n);
        }
        m_noteDuration = n.duration;
        m_tieStart = n.tieStart;
        store(n, std::min(k, m_lines.size() - 1));
        return k;
    }

    void store(const NoteRead& n, std::size_t lastLine) {
        // A bar holding more than its signature allows (a cadenza, a loosely written tuplet) is as
        // long as its longest voice, as notation programs play it: the note is kept, and said. One
        // reaching past many bars is no bar anyone wrote, and is left out.
        const double ownEnd = m_barPosition + m_noteDuration;
        if (ownEnd > m_measureLength) {
            m_port.insertLog("en el compàs" + signedNumberText(m_measureNumber) + " hi ha més notes\r\n");
            if (!(ownEnd <= kLongestOverfullBar * m_measureLength)) {
                m_noteDropped = true;  // nor does it make the bar longer
                return;
            }
        }
        const bool playedOut = m_request.ornaments != Ornaments::LeftOut;
        if (n.grace) {
            if (playedOut && !n.rest) keepGrace(n);
            return;
        }
        const double voice = m_carry.CurrentVoice;
        if (voice > m_voiceCount) m_voiceCount = voice;
        keepWritten(n, voice);
        if (m_right.contains(voice)) {
            m_buildHand = kRightHand;
        } else if (m_left.contains(voice)) {
            m_buildHand = kLeftHand;
        } else {
            return;
        }
        double tieExtension = 0, tiedInBar = 0;
        if (n.tieStart) {
            tieExtension = findTieContinuation(lastLine, n.step, to16(n.alter), to16(n.octave), to16(voice),
                                               to16(m_measureNumber), tiedInBar);
            if (tieExtension > 0 && !m_tiedMarks.empty()) m_tiedMarks.back() = 1;
        }
        m_noteDuration += tieExtension;
        bool skip = false;
        if (n.tieStop) {
            const bool previousTied = m_tiedMarks.size() >= 2 && m_tiedMarks[m_tiedMarks.size() - 2] == 1;
            const auto crossed = m_voiceTieBar.find(to16(voice));
            const double tieBar = crossed == m_voiceTieBar.end() ? 0 : crossed->second;
            skip = (m_carry.PrevTieStart && previousTied) || tieBar == m_measureNumber - 1;
        }
        const std::string code = spellNote(n.step, to16(n.alter), to16(n.octave));
        if (!skip && noteNumber(code) > kHighestPlayableNote) {
            m_notices.unplayableNote();  // above G9 no key can sound it: it makes no step
            skip = true;
        }
        if (playedOut && n.tremoloStop) {
            // The second note of a two-note tremolo sounds in the first's alternation.
            if (const auto at = std::find(m_tremoloStops.begin(), m_tremoloStops.end(), voice);
                at != m_tremoloStops.end()) {
                m_tremoloStops.erase(at);
                skip = true;
            }
        }
        if (playedOut && !n.isChord) m_chordShift = n.rest || skip ? 0 : playGraces(voice, m_noteDuration);
        if (!skip) {
            HandGrid& grid = m_grids[m_buildHand];
            double end = m_barPosition + m_noteDuration;
            const bool overfull = ownEnd + tiedInBar > m_measureLength;
            bool ownStop = true;  // the last note ends where this one does
            double start = m_barPosition;
            std::vector<std::pair<std::string, double>> notes{{code, start}};  // as played: pitch, start
            if (playedOut && !n.rest) {
                start += m_chordShift;
                if (n.arpeggiate) start += arpeggioOffset(n, noteNumber(code), end - start);
                notes = signPlayedOut(n, code, start, end);
                if (n.tremoloPairBeams > 0) {
                    if (const auto partner = tremoloPartner(m_noteLine)) {
                        // Both notes, one after the other in the score, alternate through their time.
                        const double each = m_maxDivisions / std::pow(2.0, n.tremoloPairBeams);
                        const double last = end + partner->second;
                        notes.clear();
                        for (double at = start; at < last - each / 2 && notes.size() < 4096; at += each)
                            notes.push_back({notes.size() % 2 ? partner->first : code, at});
                        end = last;
                        ownStop = false;
                        m_tremoloStops.push_back(voice);
                    }
                }
            }
            for (std::size_t i = 0; i < notes.size(); ++i) {
                Cell& from = cellAt(grid, notes[i].second, overfull);
                Cell& to = i + 1 < notes.size() ? cellAt(grid, notes[i + 1].second, overfull)
                           : ownStop            ? stopCell(grid, end, ownEnd + tiedInBar)
                                                : cellAt(grid, end, overfull);
                addNote(from, to, notes[i].first, voice);
                if (playedOut && !n.rest)
                    markOnset(notes[i].second, overfull, i == 0 && start == m_barPosition + m_chordShift ? 0 : -1);
            }
        }
        m_noteDuration -= tieExtension;
        m_carry.CurrentVoice = 0;
    }

    // A note from cell `from` to cell `to`. Voices 1 and 3 are appended, the others put in front:
    // within a cell the later code of a pitch wins when steps are sorted.
    static void addNote(Cell& from, Cell& to, const std::string& code, double voice) {
        const std::string voiceCode = brv::voiceCode(to16(voice));
        if (voice == 1 || voice == 3) {
            from.on += code;
            to.off += code;
            from.voice += voiceCode;
        } else {
            from.on.insert(0, code);
            to.off.insert(0, code);
            from.voice.insert(0, voiceCode);
        }
    }

    // The cell at `position` of this bar: past the bar's end in the bars after it, unless the bar is
    // overfull and holds it.
    Cell& cellAt(HandGrid& grid, double position, bool overfull) {
        const double length = m_measureLength;
        if (overfull || position < length || length <= 0)
            return grid[clampedLong(m_measureNumber)][tickOf(std::max(0.0, position))];
        return grid[clampedLong(m_measureNumber + std::floor(position / length))][tickMod(position, length)];
    }

    // --- Ornaments played out ---------------------------------------------------------------------

    struct Grace {
        double voice;
        std::vector<std::string> codes;  // a grace chord strikes them together
        bool slash;
        double crotchets;  // its written value, 0 where none is written
    };

    void keepGrace(const NoteRead& n) {
        const double voice = m_carry.CurrentVoice;
        const std::string code = spellNote(n.step, to16(n.alter), to16(n.octave));
        if (noteNumber(code) < 0 || noteNumber(code) > kHighestPlayableNote) return;
        if ((n.isChord || n.inChord) && !m_graces.empty() && m_graces.back().voice == voice) {
            m_graces.back().codes.push_back(code);
            return;
        }
        m_graces.push_back({voice, {code}, n.graceSlash, crotchetsOfType(n.type)});
    }

    // Sounds the grace notes waiting for this note of `voice`, lasting `length`; gives how much later
    // the note itself begins. An acciaccatura (slashed) is a demisemiquaver before the beat (on it
    // where the bar has no room before); an appoggiatura takes its written value from the note, never
    // more than half of it.
    double playGraces(double voice, double length) {
        std::vector<Grace> graces;
        std::erase_if(m_graces, [&](Grace& g) {
            if (g.voice != voice) return false;
            graces.push_back(std::move(g));
            return true;
        });
        if (graces.empty()) return 0;
        const double crotchet = m_maxDivisions;
        const double k = double(graces.size());
        std::vector<double> lengths;
        double shift = 0, from = m_barPosition;
        if (graces.front().slash) {
            const double each = crotchet / 8;
            if (m_barPosition >= k * each) {
                from = m_barPosition - k * each;
                lengths.assign(graces.size(), each);
            } else {
                lengths.assign(graces.size(), std::min(each, length / (2 * k)));
                shift = std::min(each, length / (2 * k)) * k;
            }
        } else {
            double total = 0;
            for (const Grace& g : graces)
                total += lengths.emplace_back((g.crotchets > 0 ? g.crotchets : 0.25) * crotchet);
            const double most = length / 2;
            if (total > most)
                for (double& l : lengths) l *= most / total;
            shift = std::min(total, most);
        }
        HandGrid& grid = m_grids[m_buildHand];
        for (std::size_t i = 0; i < graces.size(); ++i) {
            for (const std::string& code : graces[i].codes)
                addNote(cellAt(grid, from, false), cellAt(grid, from + lengths[i], false), code, voice);
            markOnset(from, false, +1);
            from += lengths[i];
        }
        return shift;
    }

    // How much later than its chord this note of a spread chord begins: 30 ms a note at the written
    // tempo, from the lowest up (or the highest down), all within half the chord's length.
    double arpeggioOffset(const NoteRead& n, int pitch, double length) {
        const std::vector<int> chord = arpeggiatedChord(m_noteLine);
        if (chord.size() < 2) return 0;
        int rank = 0;
        for (const int other : chord) rank += n.arpeggiateDown ? other > pitch : other < pitch;
        const double perMinute = m_tempoMarks.empty() ? 120 : m_tempoMarks.back().second;
        double spread = 0.030 * (perMinute > 0 ? perMinute : 120) / 60 * m_maxDivisions;
        spread = std::min(spread, length / 2 / double(chord.size() - 1));
        return rank * spread;
    }

    // The note a two-note tremolo begun at `line` alternates with: the next note that stops one, in
    // the same measure; its code and length.
    std::optional<std::pair<std::string, double>> tremoloPartner(std::size_t line) const {
        NoteRead partner;
        bool inNote = false, stops = false;
        for (std::size_t k = line + 1; k < m_lines.size(); ++k) {
            const std::string_view l = m_lines[k];
            if (contains(l, "</measure>")) break;
            if (hasElement(l, "<note")) inNote = true, stops = false, partner = NoteRead{};
            if (!inNote) continue;
            if (contains(l, "<step>")) partner.step = std::string(1, l[l.find("<step>") + 6]);
            if (contains(l, "<alter>")) partner.alter = numberAfter(l, "<alter>", 7);
            if (contains(l, "<octave>")) partner.octave = numberAfter(l, "<octave>", 8);
            if (contains(l, "<duration>")) partner.duration = numberAfter(l, "<duration>", 10) * m_carry.DivisionScale;
            if (const auto tremolo = elementAt(l, "<tremolo"); tremolo != npos)
                stops = attribute(l, tremolo, "type") == std::optional<std::string_view>("stop");
            if (contains(l, "</note>")) {
                if (stops) {
                    const std::string code = spellNote(partner.step, to16(partner.alter), to16(partner.octave));
                    const int pitch = noteNumber(code);
                    if (pitch < 0 || pitch > kHighestPlayableNote || !(partner.duration > 0)) return std::nullopt;
                    return std::pair{code, partner.duration};
                }
                inNote = false;
            }
        }
        return std::nullopt;
    }

    // The pitches of the arpeggiated notes of the chord holding the note that starts at `line`.
    std::vector<int> arpeggiatedChord(std::size_t line) const {
        const auto isChordNote = [&](std::size_t at) {
            return at + 1 < m_lines.size() && hasElement(m_lines[at + 1], "<chord");
        };
        std::size_t first = line;
        while (isChordNote(first)) {
            std::size_t before = first;
            while (before > 0 && !hasElement(m_lines[--before], "<note")) {}
            if (before == first || !hasElement(m_lines[before], "<note")) break;
            first = before;
        }
        std::vector<int> pitches;
        for (std::size_t at = first; at < m_lines.size();) {
            if (at != first && !isChordNote(at)) break;
            NoteRead chordNote;
            bool spread = false;
            std::size_t k = at + 1;
            for (; k < m_lines.size() && !contains(m_lines[k], "</note>"); ++k) {
                const std::string_view l = m_lines[k];
                if (contains(l, "<step>")) chordNote.step = std::string(1, l[l.find("<step>") + 6]);
                if (contains(l, "<alter>")) chordNote.alter = numberAfter(l, "<alter>", 7);
                if (contains(l, "<octave>")) chordNote.octave = numberAfter(l, "<octave>", 8);
                spread = spread || hasElement(l, "<arpeggiate");
            }
            if (spread)
                pitches.push_back(noteNumber(spellNote(chordNote.step, to16(chordNote.alter), to16(chordNote.octave))));
            while (++k < m_lines.size() && !hasElement(m_lines[k], "<note")) {
                if (hasElement(m_lines[k], "<measure") || contains(m_lines[k], "</measure>")) return pitches;
            }
            at = k;
        }
        return pitches;
    }

    // The notes a sign over this note plays from `start` to `end`: the note itself where it has none.
    std::vector<std::pair<std::string, double>> signPlayedOut(const NoteRead& n, const std::string& code, double start,
                                                              double end) const {
        using Sign = NoteRead::Sign;
        const double length = end - start;
        const double crotchet = m_maxDivisions;
        if (length <= 0 || (n.sign == Sign::None && n.tremoloBeams == 0)) return {{code, start}};
        if (n.tremoloBeams > 0) {
            const double each = crotchet / std::pow(2.0, n.tremoloBeams);
            std::vector<std::pair<std::string, double>> notes;
            for (double at = start; at < end - each / 2 && notes.size() < 4096; at += each) notes.push_back({code, at});
            return notes.empty() ? std::vector<std::pair<std::string, double>>{{code, start}} : notes;
        }
        const auto neighbour = [&](int direction, std::optional<int> alter) {
            constexpr std::string_view kSteps = "CDEFGAB";
            const auto at = kSteps.find(n.step.empty() ? 'C' : n.step[0]);
            if (at == npos) return code;
            int index = int(at) + direction, octave = to16(n.octave);
            if (index > 6) index = 0, ++octave;
            if (index < 0) index = 6, --octave;
            const char step = kSteps[std::size_t(index)];
            const std::string spelled =
                spellNote(std::string(1, step), alter.value_or(keyAlter(step, m_fifths)), octave);
            const int pitch = noteNumber(spelled);
            return pitch < 0 || pitch > kHighestPlayableNote ? code : spelled;
        };
        const std::string upper = neighbour(+1, n.upperAlter);
        const std::string lower = neighbour(-1, n.lowerAlter ? n.lowerAlter : n.upperAlter);
        const double quick = std::min(crotchet / 8, length / 3);  // a demisemiquaver, or a third of a short note
        switch (n.sign) {
        case Sign::Trill: {
            std::vector<std::pair<std::string, double>> notes;
            for (double at = start; at < end - quick / 2 && notes.size() < 4096; at += quick)
                notes.push_back({notes.size() % 2 ? upper : code, at});
            return notes;
        }
        case Sign::Mordent: return {{code, start}, {lower, start + quick}, {code, start + 2 * quick}};
        case Sign::InvertedMordent: return {{code, start}, {upper, start + quick}, {code, start + 2 * quick}};
        case Sign::Turn:
            return {{upper, start},
                    {code, start + length / 4},
                    {lower, start + length / 2},
                    {code, start + 3 * length / 4}};
        case Sign::InvertedTurn:
            return {{lower, start},
                    {code, start + length / 4},
                    {upper, start + length / 2},
                    {code, start + 3 * length / 4}};
        case Sign::None: break;
        }
        return {{code, start}};
    }

    // An onset of the hand being built, for telling the steps of ornament notes from the music's:
    // `mark` 0 a note of the music, +1 a grace note, -1 a note a sign or a spread chord plays on.
    void markOnset(double position, bool overfull, int mark) {
        const double length = m_measureLength;
        long bar = clampedLong(m_measureNumber), tick = tickOf(std::max(0.0, position));
        if (!overfull && length > 0 && position >= length) {
            bar = clampedLong(m_measureNumber + std::floor(position / length));
            tick = tickMod(position, length);
        }
        OnsetMarks& marks = m_onsetMarks[std::size_t(m_buildHand)][{bar, tick}];
        if (mark == 0) {
            ++marks.music;
        } else {
            marks.ornament = mark;
        }
    }

    struct OnsetMarks {
        int music = 0;     // notes of the music struck there
        int ornament = 0;  // +1 or -1 where ornament notes are
    };

    // Where a note of this bar ending at `end` (its tie's continuations counted) stops; `inBarEnd`
    // is where it and the continuations within its own bar end. One reaching past the signature
    // within its bar stops in the bar, which is as long as it is, or where its tie carries it after.
    Cell& stopCell(HandGrid& grid, double end, double inBarEnd) {
        const double length = m_measureLength;
        if (inBarEnd <= length)
            return grid[clampedLong(m_measureNumber + std::floor(end / length))][tickMod(end, length)];
        if (tickOf(end) <= tickOf(inBarEnd)) return grid[clampedLong(m_measureNumber)][tickOf(end)];
        const double carried = end - inBarEnd;
        return grid[clampedLong(m_measureNumber + 1 + std::floor(carried / length))][tickMod(carried, length)];
    }

    // Every pitched note of every voice as written, whichever hand plays it, and where its voice
    // comes from. A note tied from the one before lengthens that one.
    void keepWritten(const NoteRead& n, double voiceNumber) {
        if (n.rest || voiceNumber < 1 || voiceNumber > kMaxVoice) return;
        const int voice = int(voiceNumber);
        const int pitch = noteNumber(spellNote(n.step, to16(n.alter), to16(n.octave)));
        if (pitch < 0 || pitch > 127) return;
        const auto key = std::pair{voice, pitch};
        if (n.tieStop) {
            if (const auto it = m_lastWritten.find(key); it != m_lastWritten.end()) {
                m_written[it->second].duration += m_noteDuration;
                return;
            }
        }
        m_lastWritten[key] = m_written.size();
        m_written.push_back({clampedLong(m_measureNumber), m_barPosition, m_noteDuration, pitch, voice});
        auto& voices = m_result.piece.Voices;
        if (voices.size() <= std::size_t(voice)) voices.resize(std::size_t(voice) + 1);
        const auto name = m_partNames.find(m_partId);
        const Piece::VoiceOrigin origin{m_partIndex, name == m_partNames.end() ? std::string() : name->second, n.staff,
                                        std::max(m_staves, n.staff), roundToInt(n.voiceInPart, 0, 1000)};
        auto& origins = voices[std::size_t(voice)].origins;
        for (Piece::VoiceOrigin& known : origins) {
            if (known.part == origin.part && known.staff == origin.staff && known.voice == origin.voice) {
                known.staves = std::max(known.staves, origin.staves);
                return;
            }
        }
        origins.push_back(origin);
    }

    void readPartNames() { m_partNames = brv::readPartNames(m_lines); }

    // --- The look-ahead scans ------------------------------------------------------------------

    // The start line of the first note of `voice` in the measure after the one `line` is in, or 0;
    // records the crossing for the voice.
    std::size_t seekVoiceInNextMeasure(std::size_t line, int voice, int& bar) {
        m_voiceTieBar[voice] = bar;
        do {
            ++line;
        } while (line < m_lines.size() && !hasElement(m_lines[line], "<measure"));
        std::size_t found = 0;
        double v = 0;
        for (std::size_t k = line + 1; k < m_lines.size(); ++k) {
            const std::string_view l = m_lines[k];
            if (hasElement(l, "<measure")) {
                found = 0;
                break;
            }
            if (hasElement(l, "<note")) found = k;
            if (contains(l, "<voice>")) {
                v = m_partOffset + numberAfter(l, "<voice>", 7);
                if (v == voice) break;
            }
        }
        ++bar;
        return found;
    }

    // How many ticks the notes a tie continues into add to the tied note (0 when none is found).
    // `inBar` gets the part of it that lies in the note's own bar.
    double findTieContinuation(std::size_t line, const std::string& step, int alter, int octave, int voice, int bar,
                               double& inBar) {
        double extension = 0;
        inBar = 0;
        std::size_t L = line;
        int B = bar;
        const int startBar = bar;
        bool chain = true, mismatch = false, backupSeen = false;
        struct Candidate {
            std::string step;
            double alter = 0, octave = 0, duration = 0, voice = 0;
            bool tieStop = false, chord = false;
        } c;
        // Every pass starts after the line where the one before ended, so the search moves forward.
        for (int passes = 0; passes < 1000000; ++passes) {
            std::size_t k = L + 1;
            bool endOfFile = true;
            for (; k < m_lines.size(); ++k) {
                std::string_view l = m_lines[k];
                if (hasElement(l, "<measure")) {
                    L = k >= 2 ? k - 2 : 0;
                    L = seekVoiceInNextMeasure(L, voice, B);
                    if (L == 0) return extension;
                    k = L;
                    l = m_lines[k];
                }
                if (B == startBar && contains(l, "<backup>")) {
                    backupSeen = true;
                    endOfFile = false;
                    break;
                }
                if (contains(l, "</note>")) {
                    endOfFile = false;
                    break;
                }
                if (hasElement(l, "<note")) {
                    c = Candidate{};
                    chain = false;
                    c.chord = k + 1 < m_lines.size() && hasElement(m_lines[k + 1], "<chord");
                }
                if (contains(l, "<step>")) {
                    const auto at = l.find("<step>");
                    c.step = at + 6 < l.size() ? std::string(1, l[at + 6]) : std::string();
                }
                if (contains(l, "<alter>")) c.alter = numberAfter(l, "<alter>", 7);
                if (contains(l, "<octave>")) c.octave = numberAfter(l, "<octave>", 8);
                if (contains(l, "<duration>")) c.duration = numberAfter(l, "<duration>", 10) * m_carry.DivisionScale;
                if (contains(l, "<voice>")) c.voice = m_partOffset + numberAfter(l, "<voice>", 7);
                if (contains(l, "<tie") && contains(l, "stop")) c.tieStop = true;
                if (contains(l, "<tie") && contains(l, "start")) chain = true;
            }
            if (endOfFile) return extension;
            const bool matches = c.step == step && to16(c.alter) == alter && to16(c.octave) == octave;
            if (backupSeen && chain) {
                backupSeen = chain = false;
                L = seekVoiceInNextMeasure(L, voice, B);
                c.chord = false;
                if (L == 0) return extension;
                continue;
            }
            if (mismatch) {
                if (!c.chord) {
                    if (!c.tieStop) return extension;
                    L = k;
                    continue;
                }
                if (matches) {
                    extension += c.duration;
                    if (B == startBar) inBar += c.duration;
                    if (!chain) return extension;
                    L = k;
                    continue;
                }
            }
            if (c.voice == voice && c.chord) {
                L = k;
                continue;
            }
            if (matches && c.tieStop) {
                extension += c.duration;
                if (B == startBar) inBar += c.duration;
                if (!chain) return extension;
                L = k;
                continue;
            }
            L = k;
            mismatch = true;
        }
        return extension;
    }

    // A step that strikes ornament notes only goes with the note it ornaments.
    void markOrnamentSteps(const StepPlaces& places, Piece& piece) const {
        for (int hand = 0; hand < 2; ++hand) {
            auto& steps = piece.OrnamentSteps[std::size_t(hand)];
            const auto& at = places[std::size_t(hand)];
            steps.assign(at.size(), 0);
            for (std::size_t step = 1; step < at.size(); ++step) {
                const auto& marks = m_onsetMarks[std::size_t(hand)];
                if (const auto found = marks.find(at[step]); found != marks.end() && found->second.music == 0)
                    steps[step] = std::int8_t(found->second.ornament);
            }
        }
    }

    void finish() {
        const int lastBar = int(std::clamp(m_measureNumber, 0.0, double(kMaxBar)));
        if (m_measureNumber > kMaxBar) m_notices.tooManyBars();
        Piece& piece = m_result.piece;
        StepPlaces places;
        endInsideOverfullBars(m_grids, m_barMetres);
        gridsToSteps(m_grids, clampedLong(std::max(0.0, m_measureNumber)), clampedLong(std::floor(m_gridLength)), piece,
                     m_notices, &places);
        piece.LastBar = lastBar;
        if (m_request.ornaments != Ornaments::LeftOut) markOrnamentSteps(places, piece);
        keepGridTimes(m_grids, places, m_barMetres, m_tempoMarks, m_written, m_maxDivisions, piece);
        piece.VoiceCount = roundToInt(m_voiceCount, 0, std::numeric_limits<int>::max());
        piece.decodeSteps();
        nameHands(piece);
        m_port.setLabel(Label::PieceHeading, "MusicXML File: " + m_request.scoreName);
        m_port.insertLog("No. of voices:" + signedNumberText(m_voiceCount) +
                         "\r\nMeasures:" + signedNumberText(lastBar) + "\r\n");
    }

    const MusicXmlRequest& m_request;
    PieceSettings& m_settings;
    MusicXmlCarry& m_carry;
    UserPort& m_port;
    ReaderNotices m_notices;
    MusicXmlReading m_result;
    FileLines m_lines;
    VoiceRange m_right, m_left;

    double m_maxDivisions = 0;
    double m_measureNumber = 0;
    int m_unnumbered = 0;        // measures of this part without a numeric number so far
    bool m_afterRepeat = false;  // the measure before had a repeat sign
    long m_previousBar = -1;
    double m_barPosition = 0, m_noteDuration = 0, m_gapDuration = 0;
    double m_measureLength = 0, m_gridLength = 0;
    int m_beats = 4, m_beatType = 4;  // the time signature in force
    std::map<long, BarMetre> m_barMetres;
    std::vector<WrittenNote> m_written;
    std::map<std::pair<int, int>, std::size_t> m_lastWritten;  // (voice, pitch) -> its last note in m_written
    std::map<std::string, std::string> m_partNames;            // part id -> name
    std::string m_partId;
    int m_partIndex = 0;
    int m_staves = 1;
    std::vector<std::pair<std::pair<long, double>, double>> m_tempoMarks;  // ((bar, position), crotchets a minute)
    bool m_noteDropped = false;          // the last note read reached too far to be kept
    std::size_t m_noteLine = 0;          // where the note being read starts
    int m_fifths = 0;                    // the key signature in force
    double m_chordShift = 0;             // how much later grace notes make this chord begin
    std::vector<Grace> m_graces;         // grace notes waiting for their note
    std::vector<double> m_tremoloStops;  // voices whose next tremolo stop sounded with its start
    std::array<std::map<std::pair<long, long>, OnsetMarks>, 2> m_onsetMarks;  // [hand][(bar, tick)]
    double m_partOffset = -1;
    double m_voiceCount = 0;
    bool m_tieStart = false;
    int m_buildHand = kRightHand;
    std::vector<std::int16_t> m_tiedMarks;
    std::map<int, double> m_voiceTieBar;
    std::array<HandGrid, 2> m_grids;
};

}  // namespace

int findMaxDivisions(const FileLines& lines, double& divisions) {
    int result = 0;
    for (const std::string_view line : lines) {
        if (!contains(line, "<divisions>")) continue;
        divisions = numberAfter(line, "<divisions>", 11);
        if (divisions > result) result = to16(divisions);
    }
    return result;
}

MusicXmlReading readMusicXml(const MusicXmlRequest& request, PieceSettings& settings, MusicXmlCarry& carry,
                             UserPort& port, LineSource& lines) {
    return Reader(request, settings, carry, port).read(lines);
}

}  // namespace brv
