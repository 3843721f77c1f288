#include "MidiXmlReader.h"

#include "VoiceNames.h"

#include "VoiceFacts.h"

#include "NoteCodes.h"

#include "HandSteps.h"
#include "TextHelpers.h"

#include <algorithm>
#include <map>
#include <charconv>
#include <set>
#include <tuple>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace brv {
namespace {

// The entry list of one tick ("60-1,64-2,"). A tick table holds only the ticks that have events,
// in increasing order; walking it gives what a walk over every tick would.
struct TickList {
    std::int64_t tick = 0;
    std::string entries;
};
using TickTable = std::vector<TickList>;

// One note event as met in the file; sorted by tick (stably, so file order holds within a tick)
// they become the tick tables.
struct NoteEvent {
    std::int64_t tick = 0;
    int note = 0;
    int voice = 0;
};

struct BarLengthEntry {
    std::int64_t startTick = 0;
    double length = 0;
    int numerator = 0, denominator = 0;  // the metre that gave the length, for its beats
};

// Entries up to this number count as (tick 0, length 0) when never stored; the table itself grows
// as far as the file needs.
constexpr std::size_t kFixedEntryCount = 100;

bool contains(std::string_view line, std::string_view marker) { return line.find(marker) != std::string_view::npos; }

// Whether a line ends a track chunk and whether it holds an event, found in one walk over the
// line's "<" characters.
struct LineOpening {
    bool chunkEnd = false;
    bool event = false;
};

LineOpening lineOpening(std::string_view line) {
    LineOpening o;
    for (auto at = line.find('<'); at != std::string_view::npos; at = line.find('<', at + 1)) {
        const std::string_view rest = line.substr(at);
        o.chunkEnd = o.chunkEnd || rest.starts_with("</TrackChunk>");
        o.event = o.event || rest.starts_with("<Event DeltaTimeTicks");
    }
    return o;
}

// The text that starts `offset` characters after the first `marker` of the line (1-based
// positions as the format counts them; no marker counts as position 0).
std::string_view textAfter(std::string_view line, std::string_view marker, std::size_t offset) {
    const auto at = line.find(marker);
    const std::size_t start = at == std::string_view::npos ? offset - 1 : at + offset;
    return start < line.size() ? line.substr(start) : std::string_view();
}

// The byte written at `offset` characters after "Data" (6, 9, 12, 15: the first to fourth byte),
// with `data` the position of the line's first "Data"; -1 when the line has no "Data" or the two
// characters there are not hexadecimal digits.
int dataByte(std::string_view line, std::size_t data, std::size_t offset) {
    if (data == std::string_view::npos) return -1;
    const std::size_t pos = data + offset;
    if (pos + 1 >= line.size()) return -1;
    const int hi = hexDigitValue(line[pos]);
    const int lo = hexDigitValue(line[pos + 1]);
    if (hi < 0 || lo < 0) return -1;
    return hi * 16 + lo;
}

// Track names come XML-escaped; the player should see the text itself.
std::string unescapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const auto semi = text.find(';', i);
        if (semi == std::string_view::npos || semi - i > 10) {
            out += text[i];
            continue;
        }
        const std::string_view name = text.substr(i + 1, semi - i - 1);
        std::uint32_t code = 0;
        bool ok = true;
        if (name == "amp")
            code = '&';
        else if (name == "lt")
            code = '<';
        else if (name == "gt")
            code = '>';
        else if (name == "quot")
            code = '"';
        else if (name == "apos")
            code = '\'';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            for (char c : name.substr(hex ? 2 : 1)) {
                const int d = hex ? hexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
                if (d < 0 || code > 0x10FFFF) {
                    ok = false;
                    break;
                }
                code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
            }
            ok = ok && name.size() > (hex ? 2u : 1u) && code > 0 && code <= 0x10FFFF &&
                 !(code >= 0xD800 && code <= 0xDFFF);
        } else {
            ok = false;
        }
        if (!ok) {
            out += text[i];
            continue;
        }
        appendUtf8(out, code);
        i = semi;
    }
    return out;
}

// The name of a TrackName line: after its first ">" up to the first "</" behind it (or the line end).
std::string trackName(std::string_view line) {
    const auto gt = line.find('>');
    const std::size_t start = gt == std::string_view::npos ? 0 : gt + 1;
    const auto end = line.find("</", start);
    return unescapeXml(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

// Appends one entry, "note-voice,", to a tick's list.
void appendEntry(std::string& list, int note, int voice) {
    char buffer[32];
    char* p = std::to_chars(buffer, buffer + 12, note).ptr;
    *p++ = '-';
    p = std::to_chars(p, p + 12, voice).ptr;
    *p++ = ',';
    list.append(buffer, p);
}

class Reader {
public:
    Reader(const MidiXmlRequest& request, PieceSettings& settings, UserPort& port)
        : m_request(request), m_settings(settings), m_port(port), m_notices(port) {}

    Piece read(LineSource& source) {
        const FileLines lines = source.loadFileLines(m_request.midiXmlPath, m_port);
        if (!collect(lines)) return std::move(m_piece);
        handRanges();
        mergeCloseNoteOns();
        if (m_settings.PlayAllNotes) spreadChords();
        handPass(kRightHand);
        handPass(kLeftHand);
        finish();
        return std::move(m_piece);
    }

private:
    // Stages 0 and 1: the header, then every event of every track chunk into the tick tables.
    bool collect(const FileLines& lines) {
        std::size_t header = 0;
        while (header < lines.size() && !contains(lines[header], "<MidiFile")) ++header;
        if (header == lines.size()) {
            m_port.showMessage(kNotMidiXmlMessage);
            return false;
        }
        m_ticksPerCrotchet = leadingNumber(textAfter(lines[header], "Ticks", 7));
        // Every bar length and the merge window divide by it: a header without a usable value is no
        // MidiXML we can read.
        if (!(m_ticksPerCrotchet > 0) || !std::isfinite(m_ticksPerCrotchet)) {
            m_port.showMessage(kNotMidiXmlMessage);
            return false;
        }

        int voice = 1;
        int numerator = 0;
        int denominatorPower = 0;
        for (std::size_t i = header; i < lines.size(); ++i) {
            if (!contains(lines[i], "<TrackChunk")) continue;
            bool chunkHasNotes = false;
            std::int64_t chunkTick = 0;
            std::string chunkName;
            int program = -1, channel = -1;  // the chunk's first program change and channel: an unnamed track's name
            std::string instrument;          // the chunk's instrument name, where it gives one
            std::map<int, std::vector<std::int64_t>> sounding;  // note -> the ticks of its note-ons not yet ended
            std::size_t j = i + 1;
            for (; j < lines.size(); ++j) {
                const std::string_view line = lines[j];
                const LineOpening opening = lineOpening(line);
                if (opening.chunkEnd) break;
                if (!opening.event) continue;

                double delta = roundHalfEven(leadingNumber(textAfter(line, "Ticks", 7)));
                if (!(delta >= 0)) {  // negative or not a number: an event cannot go back in time
                    m_notices.unreadableEvent();
                    delta = 0;
                }
                chunkTick += static_cast<std::int64_t>(std::min(delta, double(kMaxTick) + 1));
                if (chunkTick > m_lastTick) m_lastTick = chunkTick;
                if (m_lastTick > kMaxTick) {
                    m_port.showMessage(kTooLongMessage);
                    return false;
                }

                if (contains(line, "TrackName")) {
                    m_piece.Title = chunkName = trackName(line);
                    m_port.insertLog(m_piece.Title);
                    m_port.insertLog(kCrLf);
                }
                const std::size_t data = line.find("Data");
                if (channel < 0 && (contains(line, "NoteOn") || contains(line, "ProgramChange")))
                    if (const auto at = line.find("Channel=\""); at != std::string_view::npos)
                        channel = roundToInt(leadingNumber(line.substr(at + 9, 3)), -1, 15);
                if (program < 0 && contains(line, "ProgramChange")) program = dataByte(line, data, 6);
                if (instrument.empty() && contains(line, "Kind=\"InstrumentName\"")) instrument = trackName(line);
                if (contains(line, "TimeSignature")) {
                    const int num = dataByte(line, data, 12);
                    const int power = dataByte(line, data, 15);
                    if (num < 0 || power < 0) {
                        m_notices.unreadableEvent();
                    } else {
                        numerator = num;
                        denominatorPower = power;
                        const double denominator = std::pow(2.0, power);
                        const double length = 4.0 * numerator / denominator * m_ticksPerCrotchet;
                        m_port.insertLog(" Time signature: " + signedNumberText(numerator) + " /" +
                                         signedNumberText(denominator) + std::string(kCrLf));
                        // One byte of the file gives the power: 2^31 and up is no metre anyone
                        // writes and no int, so such a bar keeps its length but counts no beats.
                        const int metreDenominator = power < 31 ? int(denominator) : 0;
                        m_barLengths.push_back({chunkTick, length, numerator, metreDenominator});
                    }
                }
                if (contains(line, "Kind=\"Tempo\"")) {  // 51 03 tt tt tt
                    const int a = dataByte(line, data, 12), b = dataByte(line, data, 15), c = dataByte(line, data, 18);
                    if (a >= 0 && b >= 0 && c >= 0 && (a | b | c))
                        m_tempo.push_back({double(chunkTick), double((a << 16) | (b << 8) | c)});
                }
                bool noteOff = false;
                int note = -1;
                if (contains(line, "NoteOn")) {
                    note = dataByte(line, data, 6);
                    const int velocity = dataByte(line, data, 9);
                    if (note < 0 || velocity < 0) {
                        m_notices.unreadableEvent();
                    } else {
                        if (numerator == 0 || denominatorPower == 0) {
                            // No time signature before the first note: bars of TimeUnitsPerBar crotchets.
                            numerator = 1;
                            denominatorPower = 2;
                            const double units = leadingNumber(m_settings.TimeUnitsPerBar);
                            const double length = units * m_ticksPerCrotchet;
                            const int metre = units >= 1 && units == std::floor(units) && units < 1000 ? int(units) : 0;
                            if (chunkTick > 0 && m_barLengths.empty())
                                m_barLengths.push_back({0, length, metre, metre ? 4 : 0});
                            m_barLengths.push_back({chunkTick, length, metre, metre ? 4 : 0});
                        }
                        chunkHasNotes = true;
                        if (velocity != 0) {
                            m_onEvents.push_back({chunkTick, note, voice});
                            sounding[note].push_back(chunkTick);
                        } else {
                            noteOff = true;
                        }
                    }
                }
                if (contains(line, "NoteOff")) {
                    note = dataByte(line, data, 6);
                    if (note < 0) {
                        m_notices.unreadableEvent();
                    } else {
                        noteOff = true;
                    }
                }
                if (noteOff) {
                    // A note-off ends the oldest note of its pitch still sounding. Where that is the
                    // only one and it began at this tick, the note has no length.
                    std::vector<std::int64_t>& on = sounding[note];
                    if (on.size() == 1 && on.front() == chunkTick) {
                        m_zeroLengthOffEvents.push_back({chunkTick, note, voice});
                        m_zeroLengthNotes.insert({note, voice, chunkTick});
                    } else {
                        m_offEvents.push_back({chunkTick, note, voice});
                    }
                    if (!on.empty()) on.erase(on.begin());
                    m_noteEndTicks[{note, voice}].push_back(chunkTick);
                }
            }
            if (chunkHasNotes) {
                m_piece.Voices.resize(std::size_t(voice) + 1);
                m_piece.Voices[std::size_t(voice)].trackName = chunkName;
                m_piece.Voices[std::size_t(voice)].instrument = unnamedTrackName(program, channel, instrument);
                ++voice;
            }
            i = j;  // the walk goes on after the chunk's end line
        }
        m_voiceNumber = voice;
        for (auto& [key, ticks] : m_noteEndTicks) std::sort(ticks.begin(), ticks.end());
        keepWrittenNotes();
        m_noteOns = tickTable(m_onEvents);
        m_noteOffs = tickTable(m_offEvents);
        m_zeroLengthOffs = tickTable(m_zeroLengthOffEvents);
        return true;
    }

    // Each chunk's events come in rising tick order: merging those runs pairwise (stably, so an
    // earlier chunk's event stays first within a tick) sorts them in few passes.
    static TickTable tickTable(std::vector<NoteEvent>& events) {
        const auto byTick = [](const NoteEvent& a, const NoteEvent& b) { return a.tick < b.tick; };
        std::vector<std::size_t> runs{0};
        for (std::size_t i = 1; i < events.size(); ++i)
            if (events[i].tick < events[i - 1].tick) runs.push_back(i);
        runs.push_back(events.size());
        while (runs.size() > 2) {
            std::vector<std::size_t> merged{0};
            for (std::size_t r = 0; r + 2 < runs.size(); r += 2) {
                std::inplace_merge(events.begin() + runs[r], events.begin() + runs[r + 1], events.begin() + runs[r + 2],
                                   byTick);
                merged.push_back(runs[r + 2]);
            }
            if (merged.back() != events.size()) merged.push_back(events.size());
            runs = std::move(merged);
        }
        TickTable table;
        for (const NoteEvent& e : events) {
            if (table.empty() || table.back().tick != e.tick) table.push_back({e.tick, {}});
            appendEntry(table.back().entries, e.note, e.voice);
        }
        events = {};
        return table;
    }

    // Stage 2.
    void handRanges() {
        if (m_request.oneHandMode) m_settings.giveEveryVoiceToTheRightHand();
        const VoiceRange right = readVoiceRange(m_settings.RightHandVoices);
        const VoiceRange left = readVoiceRange(m_settings.LeftHandVoices);
        m_savedRanges = {right.low, double(roundToInt(right.high, -32768, 32767)), left.low, left.high};
        // A divisor of 0 would divide by zero; like a negative one it merges nothing.
        m_mergeWindow = m_settings.NoteDivisor == 0 ? 0.0 : std::floor(m_ticksPerCrotchet / m_settings.NoteDivisor);
    }

    // Stage 3: note-ons within the merge window of a group's first note-on join that group.
    void mergeCloseNoteOns() {
        TickTable merged;
        merged.reserve(m_noteOns.size());
        std::int64_t groupTick = 0;
        for (TickList& list : m_noteOns) {
            if (list.tick > 0 && double(list.tick - groupTick) <= m_mergeWindow) {
                // The group's own tick may hold nothing yet (tick 0 before any note).
                if (merged.empty() || merged.back().tick != groupTick) merged.push_back({groupTick, {}});
                merged.back().entries += list.entries;
            } else {
                if (list.tick > 0) groupTick = list.tick;
                merged.push_back(std::move(list));
            }
        }
        m_noteOns = std::move(merged);
    }

    // Stage 4: every note of a chord on a tick of its own, lowest pitch first. A pitch whose tick
    // already holds a note-on is dropped; the ticks a chord took are not spread again.
    void spreadChords() {
        PitchSlots slots;
        TickTable spread;
        spread.reserve(m_noteOns.size());
        std::size_t i = 0;
        while (i < m_noteOns.size()) {
            TickList& list = m_noteOns[i];
            if (list.tick > m_lastTick || list.entries.size() <= 5) {
                spread.push_back(std::move(list));
                ++i;
                continue;
            }
            std::int64_t t = list.tick;
            spreadChord(list.entries, slots, m_notices);
            ++i;
            for (int p = 1; p <= kHighestPlayableNote; ++p) {
                if (slots[p].empty()) continue;
                while (i < m_noteOns.size() && m_noteOns[i].tick < t) spread.push_back(std::move(m_noteOns[i++]));
                if (i < m_noteOns.size() && m_noteOns[i].tick == t) {
                    m_port.showMessage(kNoRoomMessage);
                    spread.push_back(std::move(m_noteOns[i++]));
                } else {
                    spread.push_back({t, slots[p]});
                }
                ++t;
            }
        }
        m_noteOns = std::move(spread);
    }

    // Stage 5: one hand's steps and bar starts, walking the ticks in order.
    void handPass(int hand) {
        m_ranges = m_savedRanges;
        int stepCount = 0;
        std::size_t nextEntry = 1;
        int barCounter = 0;
        double barLength = 0;
        std::pair<int, int> barMetre{0, 0};
        std::int64_t barStartTick = 0;
        std::int64_t latestStepTick = -1;

        // Spread chords may reach past the last event tick: walk on to them.
        std::int64_t walkEnd = m_lastTick;
        if (!m_noteOns.empty()) walkEnd = std::max(walkEnd, m_noteOns.back().tick);

        auto beginBar = [&](std::int64_t t) {
            barStartTick = t;
            if (barCounter >= kMaxBar) {
                m_notices.tooManyBars();
                return;
            }
            ++barCounter;
            if (hand == kRightHand) m_barTimes.push_back({double(t), barLength, barMetre});
            m_piece.BarStart[hand][kPressKind][barCounter] = stepCount + 1;
            m_piece.BarStart[hand][kReleaseKind][barCounter] = stepCount + 1;
            if (m_settings.JoinedBar[barCounter] == 1) {
                m_ranges.rightLow = 1;
                m_ranges.rightHigh = 100;
                m_ranges.leftLow = 0;
                m_ranges.leftHigh = 0;
            } else {
                m_ranges = m_savedRanges;
            }
        };
        auto entry = [&](std::size_t number) {
            return number <= m_barLengths.size() ? m_barLengths[number - 1] : BarLengthEntry{};
        };
        const std::size_t entryLimit = std::max(kFixedEntryCount, m_barLengths.size());

        auto onIt = m_noteOns.cbegin();
        auto offIt = m_noteOffs.cbegin();
        auto zeroIt = m_zeroLengthOffs.cbegin();
        std::int64_t t = 0;
        while (t <= walkEnd) {
            if (nextEntry <= entryLimit && entry(nextEntry).startTick == t) {
                barLength = entry(nextEntry).length;
                barMetre = {entry(nextEntry).numerator, entry(nextEntry).denominator};
                ++nextEntry;
                if (hand == kRightHand)
                    m_port.insertLog("Bar:" + signedNumberText(barCounter + 1) + " Duration of the bar =" +
                                     signedNumberText(barLength / m_ticksPerCrotchet) + std::string(kCrLf));
                beginBar(t);
            }
            if (double(t - barStartTick) == barLength) beginBar(t);

            // Voices are 1..VoiceCount: a range that holds none of them (the left hand's "0" in
            // one-hand mode) takes no note, and its lists need not be read.
            const double low = hand == kRightHand ? m_ranges.rightLow : m_ranges.leftLow;
            const double high = hand == kRightHand ? m_ranges.rightHigh : m_ranges.leftHigh;
            const bool takesNotes = high >= 1 && low <= m_voiceNumber - 1 && low <= high;
            if (onIt != m_noteOns.end() && onIt->tick == t && takesNotes) {
                const std::string step = buildHandStep(onIt->entries, m_ranges, StepKind::Press, hand, m_notices);
                if (!step.empty()) {
                    ++stepCount;
                    m_piece.appendPress(hand, stepCount, step);
                    latestStepTick = t;
                    keepStepTime(hand, stepCount, t, step);
                }
            }
            if (onIt != m_noteOns.end() && onIt->tick == t) ++onIt;
            if (offIt != m_noteOffs.end() && offIt->tick == t && takesNotes) {
                const std::string step = buildHandStep(offIt->entries, m_ranges, StepKind::Release, hand, m_notices);
                if (!step.empty()) {
                    // A note-off belongs to the latest step that began strictly before it.
                    const int s = latestStepTick == t ? stepCount - 1 : stepCount;
                    m_piece.appendRelease(hand, s, step);
                }
            }
            if (offIt != m_noteOffs.end() && offIt->tick == t) ++offIt;
            if (zeroIt != m_zeroLengthOffs.end() && zeroIt->tick == t && takesNotes) {
                const std::string step = buildHandStep(zeroIt->entries, m_ranges, StepKind::Release, hand, m_notices);
                if (!step.empty()) m_piece.appendRelease(hand, stepCount, step);  // the step that began here
            }
            if (zeroIt != m_zeroLengthOffs.end() && zeroIt->tick == t) ++zeroIt;

            // Next tick where anything can happen: an event, the next bar length entry, or the end
            // of the current bar when its length is a whole number of ticks.
            std::int64_t next = std::numeric_limits<std::int64_t>::max();
            if (onIt != m_noteOns.end()) next = std::min(next, onIt->tick);
            if (offIt != m_noteOffs.end()) next = std::min(next, offIt->tick);
            if (zeroIt != m_zeroLengthOffs.end()) next = std::min(next, zeroIt->tick);
            if (nextEntry <= m_barLengths.size() && entry(nextEntry).startTick > t)
                next = std::min(next, entry(nextEntry).startTick);
            if (barLength > 0 && barLength == std::floor(barLength) && barLength < double(kMaxTick) * 4) {
                const std::int64_t barEnd = barStartTick + static_cast<std::int64_t>(barLength);
                if (barEnd > t) next = std::min(next, barEnd);
            }
            t = next;
        }

        if (hand == kRightHand) {
            m_piece.RightStepCount = stepCount;
        } else {
            m_piece.LeftStepCount = stepCount;
        }
        m_piece.BarCounter = barCounter;
    }

    // The tick where a step begins and, for each of its notes, the tick of the first note-off of its
    // pitch and voice after that; a note that never ends lasts to the end of the piece.
    void keepStepTime(int hand, int step, std::int64_t t, std::string_view press) {
        PieceTime& time = m_piece.Time;
        time.stepTick[hand].resize(std::size_t(step) + 1, -1);
        time.noteEnds[hand].resize(std::size_t(step) + 1);
        time.stepTick[hand][std::size_t(step)] = double(t);
        std::vector<double>& ends = time.noteEnds[hand][std::size_t(step)];
        const std::size_t half = press.size() / 2;
        for (std::size_t i = 0; i + 3 <= half; i += 3) {
            const int pitch = noteNumber(press.substr(i, 3));
            const int voice = voiceOfCode(press.substr(half + i, 3));
            double end = double(m_lastTick);
            if (m_zeroLengthNotes.count({pitch, voice, t})) {
                end = double(t);
            } else if (auto it = m_noteEndTicks.find({pitch, voice}); it != m_noteEndTicks.end()) {
                const auto after = std::upper_bound(it->second.begin(), it->second.end(), t);
                if (after != it->second.end()) end = double(*after);
            }
            ends.push_back(std::max(end, double(t)));
        }
    }

    // Every note as the file writes it, before any step is made of it: each ends at the first
    // note-off of its pitch and voice after it (or with the piece), a zero-length note where it begins.
    void keepWrittenNotes() {
        auto& notes = m_piece.Time.notes;
        notes.reserve(m_onEvents.size());
        for (const NoteEvent& on : m_onEvents) {
            double end = double(m_lastTick);
            if (m_zeroLengthNotes.count({on.note, on.voice, on.tick})) {
                end = double(on.tick);
            } else if (auto it = m_noteEndTicks.find({on.note, on.voice}); it != m_noteEndTicks.end()) {
                const auto after = std::upper_bound(it->second.begin(), it->second.end(), on.tick);
                if (after != it->second.end()) end = double(*after);
            }
            notes.push_back({double(on.tick), std::max(end, double(on.tick)), on.note, on.voice});
        }
        std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
    }

    // The piece's time: its ticks, the tempo map, the bars as the right hand's pass met them.
    void keepPieceTime() {
        PieceTime& time = m_piece.Time;
        time.ticksPerCrotchet = m_ticksPerCrotchet;
        std::stable_sort(m_tempo.begin(), m_tempo.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
        time.tempoWritten = !m_tempo.empty();
        if (m_tempo.empty() || m_tempo.front().tick > 0) time.tempo.push_back({0, 500000});
        for (const PieceTime::Tempo& change : m_tempo) time.tempo.push_back(change);
        time.bars.assign(1, PieceTime::Bar{0, 0, 0, 0});
        for (const BarTime& bar : m_barTimes) {
            PieceTime::Bar kept = barOfMetre(bar.tick, bar.metre.first, bar.metre.second, m_ticksPerCrotchet);
            kept.length = bar.length;  // as the reading measured it (the time units where no metre was given)
            time.bars.push_back(kept);
        }
        // A first bar in a metre of its own, shorter than the bar after it, is how a file writes a
        // pickup: it is counted from its end, as the score counts it.
        if (m_barTimes.size() >= 2) {
            const BarTime &first = m_barTimes[0], &second = m_barTimes[1];
            if (first.tick == 0 && first.metre != second.metre && first.length > 0 && first.length < second.length &&
                second.tick == first.length)
                time.bars[1] = pickupBar(first.length, time.bars[2]);
        }
        for (int hand : {kRightHand, kLeftHand}) {
            const std::size_t steps = std::size_t(m_piece.stepCount(hand)) + 1;
            time.stepTick[hand].resize(steps, -1);
            time.noteEnds[hand].resize(steps);
        }
    }

    // Stage 6.
    void finish() {
        keepPieceTime();
        m_piece.decodeSteps();
        nameHands(m_piece);
        m_piece.LastBar = m_piece.BarCounter;
        m_port.setLabel(Label::PieceHeading, "Midi File: " + m_request.fileName);
        m_piece.VoiceCount = m_voiceNumber - 1;
        m_port.insertLog("Number of tracks/voices:" + signedNumberText(m_piece.VoiceCount) + std::string(kCrLf) +
                         "Measures:" + signedNumberText(m_piece.LastBar) + std::string(kCrLf));
    }

    const MidiXmlRequest& m_request;
    PieceSettings& m_settings;
    UserPort& m_port;
    ReaderNotices m_notices;
    Piece m_piece;

    double m_ticksPerCrotchet = 0;
    std::int64_t m_lastTick = 0;
    int m_voiceNumber = 1;
    std::vector<NoteEvent> m_onEvents;
    std::vector<NoteEvent> m_offEvents;
    // The note-offs of notes that end at the tick they begin (a zero-length note): they belong with
    // the step that strikes the note, not the one before it, or the note would be let go before it
    // sounds and then sound for good.
    std::vector<NoteEvent> m_zeroLengthOffEvents;
    std::set<std::tuple<int, int, std::int64_t>> m_zeroLengthNotes;  // (pitch, voice, tick)
    TickTable m_noteOns;
    TickTable m_noteOffs;
    TickTable m_zeroLengthOffs;
    std::vector<BarLengthEntry> m_barLengths;
    std::vector<PieceTime::Tempo> m_tempo;
    std::map<std::pair<int, int>, std::vector<std::int64_t>> m_noteEndTicks;  // (pitch, voice) -> note-off ticks
    struct BarTime {
        double tick, length;
        std::pair<int, int> metre;
    };
    std::vector<BarTime> m_barTimes;
    double m_mergeWindow = 0;
    HandRanges m_savedRanges;
    HandRanges m_ranges;
};

}  // namespace

Piece readMidiXml(const MidiXmlRequest& request, PieceSettings& settings, UserPort& port, LineSource& lines) {
    return Reader(request, settings, port).read(lines);
}

}  // namespace brv
