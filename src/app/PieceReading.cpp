/*
 * Turns a command line, or a file's bytes handed over by a browser, into a read piece and prints
 * it as JSON. runSteps removes the flags that choose the output (--times, --voices, --view N),
 * passes the rest to parseReadingOptions, then reads with readPieceFile or readPieceBytes. Those
 * turn MIDI into MidiXML text or prepare MusicXML text (unfolding its repeats when asked), build
 * the settings from the options and an optional map file, and run the matching reader into a
 * PieceReading. viewMomentsJson, voicesJson, timesJson or pieceJson then renders that reading, the
 * last three through the shared appendJsonString and appendJsonArray helpers.
 */
#include "PieceReading.h"

#include "ViewMoments.h"

#include "score/NoteCodes.h"
#include "score/VoiceFacts.h"

#include "smf/SmfToMidiXml.h"
#include "score/FileLines.h"
#include "score/MidiXmlReader.h"
#include "score/PieceKinds.h"
#include "score/TextHelpers.h"
#include "musicxml/MusicXmlReader.h"
#include "musicxml/MusicXmlSource.h"
#include "musicxml/PlayOrder.h"
#include "app/MapFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace brv {
namespace {

// Accepts only text that is wholly an int. "12" gives 12, while "12a", "" and " 12" give nullopt,
// as does a number outside int's range. from_chars takes a leading minus, so "-3" gives -3 and the
// callers check ranges themselves.
std::optional<int> wholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Appends "[", then count elements joined by ", ", then "]". write(i) must append element i
// itself. A count of 0 or less gives "[]".
template <typename Write>
void appendJsonArray(std::string& out, int count, Write write) {
    out += '[';
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += ", ";
        write(i);
    }
    out += ']';
}

}  // namespace

void appendJsonString(std::string& out, std::string_view raw) {
    const std::string text = asUtf8(raw);
    out += '"';
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

// Scans args once, left to right, and an option that takes values consumes them by advancing i, so
// "--hands 1-2 3" uses three entries. The first problem returns its message and leaves options
// partly filled. A repeated option overwrites the earlier value, except --join, which adds a range
// each time.
std::string parseReadingOptions(const std::vector<std::string>& args, ReadingOptions& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // True when at least n more arguments follow the current one.
        auto value = [&](std::size_t n) -> bool { return i + n < args.size(); };
        if (a == "--hands") {
            if (!value(2)) return "--hands needs RIGHT and LEFT voice ranges";
            options.twoHands = true;
            options.rightHandVoices = args[++i];
            options.leftHandVoices = args[++i];
        } else if (a == "--divisor") {
            if (!value(1)) return "--divisor needs a number";
            const auto n = wholeNumber(args[++i]);
            if (!n) return "--divisor needs a whole number, not \"" + args[i] + "\"";
            options.noteDivisor = *n;
        } else if (a == "--time-units") {
            if (!value(1)) return "--time-units needs a value (it may be empty)";
            options.timeUnitsPerBar = args[++i];
        } else if (a == "--all-notes") {
            options.playAllNotes = true;
        } else if (a == "--join") {
            if (!value(1)) return "--join needs bars A-B";
            const std::string& range = args[++i];
            // Without a dash, substr(0, npos) is the whole text and last equals first, so "5"
            // joins bar 5 alone. "3-7" gives 3 and 7, and "-7" fails because the empty text before
            // the dash is no number.
            const auto dash = range.find('-');
            const auto first = wholeNumber(std::string_view(range).substr(0, dash));
            const auto last = dash == std::string::npos ? first : wholeNumber(std::string_view(range).substr(dash + 1));
            if (!first || !last || *first < 0 || *last > kMaxBar || *first > *last)
                return "--join needs bars A-B with 0 <= A <= B <= 2000, not \"" + range + "\"";
            options.joinedBars.emplace_back(*first, *last);
        } else if (a == "--play-repeats") {
            options.playRepeats = true;
        } else if (a == "--ornaments") {
            if (!value(1)) return "--ornaments needs each or none";
            const std::string& how = args[++i];
            if (how == "each") {
                options.ornaments = Ornaments::EachAPress;
            } else if (how == "none") {
                options.ornaments = Ornaments::LeftOut;
            } else {
                return "--ornaments needs each or none, not \"" + how + "\"";
            }
        } else if (a == "--map") {
            if (!value(1)) return "--map needs a map file";
            options.mapFile = args[++i];
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            return "unknown option " + a;
        } else if (options.file.empty()) {
            options.file = a;
        } else {
            return "only one FILE can be read";
        }
    }
    if (options.file.empty()) return "no FILE given";
    return {};
}

// The kind is judged from the path's extension before anything is read, so a file of an unknown
// kind is never opened.
std::string readPieceFile(const ReadingOptions& options, PieceReading& reading) {
    if (kindOfPath(options.file) == PieceKind::None)
        return options.file + ": not one of the " + std::string(kPieceKindsText);
    const std::optional<std::string> bytes = readWholeFile(options.file);
    if (!bytes) return "cannot read " + options.file;
    return readPieceBytes(options, *bytes, reading);
}

// Works in three stages: the bytes become reader text according to the kind, the options become
// settings (possibly replaced by a map), then the matching reader fills reading.piece. An empty
// return means the reading happened, even one that stopped early with a message in reading.port.
std::string readPieceBytes(const ReadingOptions& options, std::string_view fileBytes, PieceReading& reading) {
    const PieceKind kind = kindOfPath(options.file);
    const bool isMidi = kind == PieceKind::Midi;
    const bool isMusicXml = kind == PieceKind::MusicXml;
    if (kind == PieceKind::None) return options.file + ": not one of the " + std::string(kPieceKindsText);
    const std::optional<std::string> bytes{std::string(fileBytes)};
    std::string text;
    std::vector<int> writtenBars;  // played bar -> written bar, for a score read with its repeats
    if (isMusicXml) {
        MusicXmlText prepared = prepareMusicXml(*bytes);
        if (!prepared.ok()) return options.file + ": " + prepared.error;
        text = std::move(prepared.text);
        // Only a MusicXML score is unfolded. writtenBars maps each played bar to its written bar
        // and goes to the piece, while playOrder keeps the same written numbers for the JSON
        // output.
        if (options.playRepeats) {
            UnfoldedScore unfolded = unfoldRepeats(text);
            text = std::move(unfolded.text);
            writtenBars = unfolded.writtenBarTable();
            reading.playOrder = std::move(unfolded.writtenBars);
        }
    } else if (isMidi) {
        SmfConversion conversion = convertSmfToMidiXml(*bytes);
        if (!conversion.ok()) return options.file + ": " + conversion.error;
        text = std::move(conversion.text);
        // The converter's notices reach the log, each ending in "\r\n", before the reader writes
        // anything there.
        for (const std::string& notice : conversion.notices) reading.port.insertLog(notice + "\r\n");
    } else {
        // A MidiXML file's bytes are already reader text and are used unchanged.
        text = *bytes;
    }

    PieceSettings settings;
    settings.NoteDivisor = options.noteDivisor;
    settings.TimeUnitsPerBar = options.timeUnitsPerBar;
    settings.PlayAllNotes = options.playAllNotes;
    if (options.twoHands) {
        settings.RightHandVoices = options.rightHandVoices;
        settings.LeftHandVoices = options.leftHandVoices;
    }
    // Marks every bar of every range, so --join 3-5 sets bars 3, 4 and 5. Overlapping ranges only
    // mark the same bars again.
    for (const auto& [first, last] : options.joinedBars)
        for (int bar = first; bar <= last; ++bar) settings.JoinedBar[bar] = 1;
    // What a map holds replaces the options, as a piece's map replaces the window's settings; a map
    // that ends early gives what it holds.
    std::optional<MapContents> map;
    if (!options.mapFile.empty()) {
        const std::optional<std::string> mapText = readWholeFile(options.mapFile);
        if (!mapText) return "cannot read " + options.mapFile;
        // The map starts from the options' time units and divisor, so a map text that sets neither
        // leaves these values in place. The result of readMapFileText is ignored: whatever was
        // read up to a bad line stays.
        map.emplace();
        map->TimeUnitsPerBar = settings.TimeUnitsPerBar;
        map->NoteDivisor = settings.NoteDivisor;
        // A map that ends early gives what it holds, as opening a piece does with it.
        (void)readMapFileText(*mapText, *map);
        // The map is kept in the reading for every kind, including MusicXML, where only its last
        // bar is used below.
        reading.map = map;
    }
    const std::string name = std::filesystem::path(options.file).filename().string();
    // Set before the reader runs, so the reader can replace this heading and label4 in pieceJson
    // shows the reader's last word.
    reading.port.setLabel(Label::PieceHeading, "Processing file");
    TextLineSource lines(std::move(text));
    if (isMusicXml) {
        // The map is read after a MusicXML piece, so its line 1 decides the last bar.
        MusicXmlCarry carry;
        // One-hand mode is simply the absence of --hands. The carry is fresh on each call, so
        // nothing passes from one reading to the next.
        MusicXmlReading read = readMusicXml({options.file, name, !options.twoHands, options.ornaments}, settings, carry,
                                            reading.port, lines);
        reading.source = "musicxml";
        reading.piece = std::move(read.piece);
        reading.piece.WrittenBars = std::move(writtenBars);
        // A map's last bar is a written one: a score played with its repeats keeps its played length.
        if (map && map->LastBar && reading.piece.WrittenBars.empty()) reading.piece.LastBar = *map->LastBar;
        return {};
    }
    // For MIDI and MidiXML the map's time units, divisor and joined bars replace the options'
    // values. Bars joined with --join are dropped whenever a map is given.
    if (map) {
        settings.TimeUnitsPerBar = map->TimeUnitsPerBar;
        settings.NoteDivisor = map->NoteDivisor;
        settings.JoinedBar = map->JoinedBar;
    }

    MidiXmlRequest request;
    request.fileName = name;
    // For MIDI the MidiXML path is the file's own path with "xml" appended: song.mid gives
    // song.midxml and song.midi gives song.midixml.
    request.midiXmlPath = isMidi ? options.file + "xml" : options.file;
    request.oneHandMode = !options.twoHands;

    reading.source = "midixml";
    reading.piece = readMidiXml(request, settings, reading.port, lines);
    return {};
}

// Exit status is 0 for output and 2 for a usage or reading error, with the message in error. The
// output flags are removed wherever they stand, but only their first occurrence. A second
// "--times" therefore reaches parseReadingOptions and is reported as an unknown option.
int runSteps(std::vector<std::string> args, const std::string* bytes, std::string& out, std::string& error) {
    const auto times = std::find(args.begin(), args.end(), std::string("--times"));
    const bool printTimes = times != args.end();
    if (printTimes) args.erase(times);
    const auto voices = std::find(args.begin(), args.end(), std::string("--voices"));
    const bool printVoices = voices != args.end();
    if (printVoices) args.erase(voices);
    std::optional<int> viewPresses;
    if (const auto view = std::find(args.begin(), args.end(), std::string("--view")); view != args.end()) {
        // The argument after --view must be a number from 0 to 100000. "--view" at the end or
        // "--view x" is an error. erase(view, view + 2) removes the flag and its number together.
        viewPresses = view + 1 != args.end() ? wholeNumber(*(view + 1)) : std::nullopt;
        if (!viewPresses || *viewPresses < 0 || *viewPresses > 100000) {
            error = "brenvolada-steps: --view needs a number of presses from 0 to 100000\n" + std::string(kStepsUsage);
            return 2;
        }
        args.erase(view, view + 2);
    }
    // Help is given only when it is the sole argument left once the output flags are removed.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out = kStepsUsage;
        return 0;
    }
    ReadingOptions options;
    if (std::string why = parseReadingOptions(args, options); !why.empty()) {
        error = "brenvolada-steps: " + why + "\n" + kStepsUsage;
        return 2;
    }
    PieceReading reading;
    if (std::string why = bytes ? readPieceBytes(options, *bytes, reading) : readPieceFile(options, reading);
        !why.empty()) {
        error = "brenvolada-steps: " + why + "\n";
        return 2;
    }
    // When several output flags are given, --view wins over --voices, which wins over --times.
    // Without any of them the steps are printed.
    out = viewPresses   ? viewMomentsJson(reading, options.file, options.twoHands, *viewPresses)
          : printVoices ? voicesJson(reading)
          : printTimes  ? timesJson(reading)
                        : pieceJson(reading);
    return 0;
}

std::string pieceJson(const PieceReading& reading) {
    const Piece& piece = reading.piece;
    std::string out = "{\n  \"source\": ";
    appendJsonString(out, reading.source);
    out += ",\n  \"title\": ";
    appendJsonString(out, piece.Title);
    out += ",\n  \"lastBar\": " + std::to_string(piece.LastBar);
    out += ",\n  \"voiceCount\": " + std::to_string(piece.VoiceCount);
    out += ",\n  \"barCounter\": " + std::to_string(piece.BarCounter);
    out += ",\n  \"hands\": [";
    for (int hand = 0; hand < 2; ++hand) {
        // Step texts run from index 0, so each array holds steps + 1 entries. steps is the larger
        // of the step count and the release texts minus one, so release texts past the last step
        // still show. Bars are clamped to 0..kMaxBar and listed from bar 0: a LastBar of 12 gives
        // 13 entries, and a negative one gives a single entry.
        const int steps = std::max<int>(piece.stepCount(hand), int(piece.ReleaseText[hand].size()) - 1);
        const int bars = std::clamp(piece.LastBar, 0, kMaxBar);
        out += hand == 0 ? "\n    {" : ",\n    {";
        out += "\n      \"stepCount\": " + std::to_string(piece.stepCount(hand));
        out += ",\n      \"press\": ";
        appendJsonArray(out, steps + 1, [&](int s) { appendJsonString(out, piece.press(hand, s)); });
        out += ",\n      \"release\": ";
        appendJsonArray(out, steps + 1, [&](int s) { appendJsonString(out, piece.release(hand, s)); });
        out += ",\n      \"barStartPress\": ";
        appendJsonArray(out, bars + 1, [&](int b) { out += std::to_string(piece.barStart(hand, kPressKind, b)); });
        out += ",\n      \"barStartRelease\": ";
        appendJsonArray(out, bars + 1, [&](int b) { out += std::to_string(piece.barStart(hand, kReleaseKind, b)); });
        // Present only for a hand with ornament steps. A positive ornamentStep marks a step that
        // goes with the next one, and a negative one a step that goes with the previous one.
        if (!piece.OrnamentSteps[hand].empty()) {
            // Read with ornaments played out: the steps that strike ornament notes only.
            std::vector<int> marked;
            for (int s = 1; s <= piece.stepCount(hand); ++s)
                if (piece.ornamentStep(hand, s) != 0) marked.push_back(s);
            out += ",\n      \"ornaments\": ";
            appendJsonArray(out, int(marked.size()), [&](int i) {
                const int s = marked[std::size_t(i)];
                out += "{\"step\": " + std::to_string(s) +
                       ", \"with\": " + (piece.ornamentStep(hand, s) > 0 ? "\"next\"}" : "\"previous\"}");
            });
        }
        out += "\n    }";
    }
    out += "\n  ],\n  \"log\": ";
    appendJsonString(out, reading.port.log);
    out += ",\n  \"label4\": ";
    appendJsonString(out, reading.port.label(Label::PieceHeading));
    out += ",\n  \"messages\": ";
    appendJsonArray(out, int(reading.port.messages.size()),
                    [&](int i) { appendJsonString(out, reading.port.messages[i]); });
    // Present only when the score was read with its repeats.
    if (!reading.playOrder.empty()) {
        out += ",\n  \"playOrder\": ";
        appendJsonArray(out, int(reading.playOrder.size()),
                        [&](int i) { out += std::to_string(reading.playOrder[std::size_t(i)]); });
    }
    out += "\n}\n";
    return out;
}

namespace {

// A whole value under 1e15 in size prints without a decimal point, so 480.0 gives "480". Anything
// else uses %.6g: 1/3 gives "0.333333" and 1e16 gives "1e+16".
std::string number(double value) {
    char buffer[32];
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.6g", value);
    }
    return buffer;
}

}  // namespace

std::string voicesJson(const PieceReading& reading) {
    const std::vector<VoiceFact> facts = voiceFacts(reading.piece);
    // A negative pitch stands for a voice without notes and prints as "".
    auto note = [](int pitch) { return pitch < 0 ? std::string() : noteName(pitch); };
    std::string out = "{\n  \"voices\": [";
    for (std::size_t i = 0; i < facts.size(); ++i) {
        const VoiceFact& f = facts[i];
        out += i ? ",\n    {\"number\": " : "\n    {\"number\": ";
        out += std::to_string(f.number) + ", \"name\": ";
        appendJsonString(out, f.name);
        out += ", \"notes\": " + std::to_string(f.notes) + ", \"lowest\": ";
        appendJsonString(out, note(f.lowest));
        out += ", \"highest\": ";
        appendJsonString(out, note(f.highest));
        out += ", \"median\": ";
        appendJsonString(out, note(f.median));
        if (!f.origins.empty()) {
            out += ", \"origins\": ";
            appendJsonArray(out, int(f.origins.size()), [&](int k) {
                const Piece::VoiceOrigin& o = f.origins[std::size_t(k)];
                out += "{\"part\": " + std::to_string(o.part) + ", \"partName\": ";
                appendJsonString(out, o.partName);
                out += ", \"staff\": " + std::to_string(o.staff) + ", \"staves\": " + std::to_string(o.staves) +
                       ", \"voice\": " + std::to_string(o.voice) + "}";
            });
        }
        out += "}";
    }
    // An empty voice list closes as "[]" on the same line, a filled one on its own line.
    out += facts.empty() ? "],\n" : "\n  ],\n";
    // The suggestion is always written, even for a piece without voices.
    const HandSuggestion s = suggestHands(facts);
    out += "  \"suggestion\": {\"right\": ";
    appendJsonString(out, s.choice.rightAnswer());
    out += ", \"left\": ";
    appendJsonString(out, s.choice.leftAnswer());
    out += ", \"split\": " + std::to_string(s.choice.splitNote) + ", \"how\": ";
    appendJsonString(out, s.how);
    out += std::string(", \"exact\": ") + (s.exact ? "true" : "false") + "}\n}\n";
    return out;
}

std::string timesJson(const PieceReading& reading) {
    const PieceTime& time = reading.piece.Time;
    std::string out = "{\n  \"ticksPerCrotchet\": " + number(time.ticksPerCrotchet) + ",\n  \"tempo\": ";
    appendJsonArray(out, int(time.tempo.size()), [&](int i) {
        out += "[" + number(time.tempo[std::size_t(i)].tick) + ", " +
               number(time.tempo[std::size_t(i)].microsPerCrotchet) + "]";
    });
    auto appendBar = [&](const PieceTime::Bar& bar) {
        out += "{\"tick\": " + number(bar.tick) + ", \"length\": " + number(bar.length) +
               ", \"beats\": " + std::to_string(bar.beats) + ", \"beatLength\": " + number(bar.beatLength) + "}";
    };
    // Index 0 of bars is bar 0. It is printed as "bar0" only when its length is positive, and it
    // is left out of "bars".
    if (!time.bars.empty() && time.bars[0].length > 0) {
        out += ",\n  \"bar0\": ";
        appendBar(time.bars[0]);
    }
    out += ",\n  \"bars\": ";
    // A bars vector of n entries gives n - 1 entries under "bars", starting from bar 1. An empty
    // vector gives "[]".
    const int bars = time.bars.empty() ? 0 : int(time.bars.size()) - 1;
    appendJsonArray(out, bars, [&](int i) { appendBar(time.bars[std::size_t(i) + 1]); });
    out += ",\n  \"hands\": [";
    for (int hand = 0; hand < 2; ++hand) {
        const auto& ticks = time.stepTick[std::size_t(hand)];
        const auto& ends = time.noteEnds[std::size_t(hand)];
        // Step ticks and note ends skip index 0 as well, so step s appears at array position s -
        // 1. Each step's note ends form an inner array.
        const int steps = ticks.empty() ? 0 : int(ticks.size()) - 1;
        out += hand == 0 ? "\n    {\"stepTick\": " : ",\n    {\"stepTick\": ";
        appendJsonArray(out, steps, [&](int s) { out += number(ticks[std::size_t(s) + 1]); });
        out += ", \"noteEnds\": ";
        appendJsonArray(out, steps, [&](int s) {
            const std::vector<double>& notes = ends[std::size_t(s) + 1];
            appendJsonArray(out, int(notes.size()), [&](int n) { out += number(notes[std::size_t(n)]); });
        });
        out += "}";
    }
    out += "\n  ]\n}\n";
    return out;
}

}  // namespace brv
