/*
 * Turns the bytes of a Standard MIDI File into MidiXML text in one pass. Converter checks the
 * header chunk and writes the MidiFile element with format, track count and ticks. It then walks
 * the chunks in order, turning each MTrk into a TrackChunk of Event elements and stepping over
 * other chunk types. Faults that stop the conversion throw ParseError with a byte offset, which
 * convertSmfToMidiXml turns into the error text; tolerated oddities are gathered as notices.
 * escapeEventText keeps event text from containing the words the MidiXML reader searches for.
 */
#include "smf/SmfToMidiXml.h"

#include "score/AtomicFile.h"
#include "score/FileLines.h"
#include "score/TextHelpers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace brv {
namespace {

// The words the MidiXML reader searches for; escapeEventText breaks every occurrence of them in
// event text.
constexpr std::string_view kReaderMarkers[] = {"Ticks", "Data", "TrackName", "TimeSignature", "NoteOn", "NoteOff"};

// Thrown for any fault that stops the conversion; the message ends with the byte offset where the
// fault was found.
class ParseError {
public:
    ParseError(std::string what, std::size_t offset)
        : message(std::move(what) + " at byte " + std::to_string(offset)) {}
    std::string message;
};

// Names a meta event by its type byte; types 0x0A-0x0F are the further text events, and any other
// unlisted type is plain "Meta".
const char* metaKind(std::uint8_t type) {
    switch (type) {
    case 0x00: return "SequenceNumber";
    case 0x01: return "Text";
    case 0x02: return "Copyright";
    case 0x03: return "TrackName";
    case 0x04: return "InstrumentName";
    case 0x05: return "Lyric";
    case 0x06: return "Marker";
    case 0x07: return "CuePoint";
    case 0x08: return "ProgramName";
    case 0x09: return "DeviceName";
    case 0x20: return "ChannelPrefix";
    case 0x21: return "Port";
    case 0x2F: return "EndOfTrack";
    case 0x51: return "Tempo";
    case 0x54: return "SmpteOffset";
    case 0x58: return "TimeSignature";
    case 0x59: return "KeySignature";
    case 0x7F: return "SequencerSpecific";
    default: return type >= 0x0A && type <= 0x0F ? "TextMeta" : "Meta";
    }
}

// Names a channel message by its high nibble; callers pass only status bytes 0x80-0xEF, so the
// default case is 0xE0.
const char* channelKind(std::uint8_t status) {
    switch (status & 0xF0) {
    case 0x80: return "NoteOff";
    case 0x90: return "NoteOn";
    case 0xA0: return "PolyKeyPressure";
    case 0xB0: return "ControlChange";
    case 0xC0: return "ProgramChange";
    case 0xD0: return "ChannelKeyPressure";
    default: return "PitchBend";
    }
}

// Holds only a view of the input, so the bytes must outlive it; run and notices each move their
// result out.
class Converter {
public:
    explicit Converter(std::string_view bytes) : m_data(bytes) {}

    std::string run() {
        if (m_data.size() < 4 || m_data.substr(0, 4) != "MThd")
            throw ParseError("not a Standard MIDI File: no \"MThd\" header", 0);
        if (m_data.size() < 8) throw ParseError("truncated header chunk", 4);
        // Only the first 6 bytes of the header body are read; a longer header is stepped over by
        // its declared length.
        const std::uint32_t headerLength = be32(4);
        if (headerLength < 6) throw ParseError("header chunk shorter than 6 bytes", 4);
        // Compared against what remains after the 8 prefix bytes, so no sum can overflow.
        if (headerLength > m_data.size() - 8) throw ParseError("truncated header chunk", 8);
        const unsigned format = be16(8);
        const unsigned trackCount = be16(10);
        const unsigned division = be16(12);
        if (format > 2) throw ParseError("unknown MIDI file format " + std::to_string(format), 8);

        std::string ticks;
        std::string smpteAttributes;
        // With bit 15 set, the high byte is the frame rate as a negative two's-complement number
        // and the low byte is ticks per frame; 0xE728 gives 256 - 0xE7 = 25 frames a second and
        // 0x28 = 40 ticks a frame.
        if (division & 0x8000) {
            const int framesPerSecond = 256 - static_cast<int>(division >> 8);
            const int ticksPerFrame = static_cast<int>(division & 0xFF);
            if ((framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 && framesPerSecond != 30) ||
                ticksPerFrame == 0)
                throw ParseError("bad SMPTE time division", 12);
            // 29 stands for 29.97 drop-frame, which counts 30 frame numbers a second.
            const int nominal = framesPerSecond == 29 ? 30 : framesPerSecond;
            const int perSecond = nominal * ticksPerFrame;
            // At half a second per crotchet, ticks per crotchet is half the ticks per second: 25 x
            // 40 = 1000 gives "500", and 25 x 1 = 25 gives "12.5".
            ticks = std::to_string(perSecond / 2) + (perSecond % 2 ? ".5" : "");
            smpteAttributes = " SmpteFramesPerSecond=\"" + std::to_string(framesPerSecond) +
                              "\" SmpteTicksPerFrame=\"" + std::to_string(ticksPerFrame) + "\"";
        } else {
            if (division == 0) throw ParseError("time division of 0 ticks per crotchet", 12);
            ticks = std::to_string(division);
        }

        // A channel event of 3 or 4 bytes becomes a line of about 65 characters.
        m_out.reserve(std::min<std::size_t>(m_data.size() * 20, std::size_t(1) << 28) + 256);
        m_out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        // "Ticks" must be the first occurrence of that word on this line: the reader looks for it.
        m_out += "<MidiFile Format=\"" + std::to_string(format) + "\" TrackCount=\"" + std::to_string(trackCount) +
                 "\" Ticks=\"" + ticks + "\"" + smpteAttributes + ">\n";

        // Chunks start after the 8-byte prefix and the declared header length.
        std::size_t pos = 8 + headerLength;
        while (pos < m_data.size()) {
            // Files in the wild end in padding or garbage that is no chunk; tolerant readers stop there.
            const std::size_t left = m_data.size() - pos;
            const std::string_view type = m_data.substr(pos, std::min<std::size_t>(4, left));
            // A chunk needs at least 8 bytes and a type of printable ASCII characters; anything
            // else ends the walk with a notice, and the byte count of the rest goes into it.
            if (left < 8 || !std::all_of(type.begin(), type.end(), [](char c) { return c > ' ' && c < 0x7F; })) {
                m_notices.push_back(std::to_string(left) + (left == 1 ? " byte" : " bytes") +
                                    " after the last chunk are no chunk; they were ignored.");
                break;
            }
            const std::uint32_t length = be32(pos + 4);
            // The chunk declares more than remains. An MTrk is then read to the end of the data
            // with cutShort set, any other type is dropped, and the walk ends either way.
            if (length > left - 8) {
                m_notices.push_back("The last " + std::string(type == "MTrk" ? "track" : "chunk") +
                                    " is cut short: it declares " + std::to_string(length) + " bytes but only " +
                                    std::to_string(left - 8) + " follow" +
                                    (type == "MTrk" ? "; it was read up to where it ends." : "; it was ignored."));
                if (type == "MTrk") track(pos + 8, m_data.size(), true);
                break;
            }
            // Chunk types other than MTrk are stepped over by their length without output.
            if (type == "MTrk") track(pos + 8, pos + 8 + length, false);
            pos += 8 + std::size_t(length);
        }
        m_out += "</MidiFile>\n";
        // One notice per skipped status byte, in ascending order of status since std::map keeps
        // its keys sorted.
        for (const auto& [status, count] : m_skipped) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", status);
            m_notices.push_back(std::to_string(count) + (count == 1 ? " event" : " events") + " with status " + hex +
                                " inside a track " + (count == 1 ? "was" : "were") +
                                " skipped: such messages travel on a MIDI cable and have no place in a file.");
        }
        return std::move(m_out);
    }
    std::vector<std::string> notices() { return std::move(m_notices); }

private:
    std::uint8_t byte(std::size_t at) const { return static_cast<std::uint8_t>(m_data[at]); }
    // Big-endian reads with no bounds check; each caller has checked the size first.
    std::uint32_t be16(std::size_t at) const { return (std::uint32_t(byte(at)) << 8) | byte(at + 1); }
    std::uint32_t be32(std::size_t at) const { return (be16(at) << 16) | be16(at + 2); }

    // Reads a variable-length number at p, seven bits per byte, with the high bit meaning another
    // byte follows, and advances p past it; 0x81 0x00 gives 128. Running past end, or a fifth
    // byte, throws with the offset of the first byte.
    std::uint32_t variableLength(std::size_t& p, std::size_t end) const {
        const std::size_t start = p;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            if (p >= end) throw ParseError("truncated event", start);
            const std::uint8_t b = byte(p++);
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80)) return value;
        }
        throw ParseError("bad variable-length number (more than 4 bytes)", start);
    }

    // Writes two upper-case hex digits per byte.
    void appendHex(std::uint8_t b) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        m_out += kDigits[b >> 4];
        m_out += kDigits[b & 0x0F];
    }
    // Bytes as hex separated by spaces; leadingSpace puts one before the first too, so several
    // pieces join into one list.
    void appendData(std::string_view bytes, bool leadingSpace) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0 || leadingSpace) m_out += ' ';
            appendHex(static_cast<std::uint8_t>(bytes[i]));
        }
    }
    // Opens an Event element but leaves the tag open for the caller's attributes and closing.
    void eventStart(std::uint32_t delta, std::string_view kind) {
        char number[16];
        char* end = std::to_chars(number, number + sizeof number, delta).ptr;
        m_out.append("<Event DeltaTimeTicks=\"");
        m_out.append(number, static_cast<std::size_t>(end - number));
        m_out.append("\" Kind=\"");
        m_out.append(kind);
        m_out += '"';
    }

    // A track chunk; one that is cut short ends quietly at its last whole event.
    void track(std::size_t p, std::size_t end, bool cutShort) {
        m_out += "<TrackChunk>\n";
        // Every check in events comes before eventStart, so a throw leaves no half-written Event.
        // For a cut-short last track the error is swallowed, so its whole events stay and the
        // element is still closed; for a whole track it propagates.
        try {
            events(p, end);
        } catch (const ParseError&) {
            if (!cutShort) throw;
        }
        m_out += "</TrackChunk>\n";
    }
    void events(std::size_t p, std::size_t end) {
        // Running status starts over in each track.
        std::uint8_t runningStatus = 0;
        while (p < end) {
            const std::size_t eventOffset = p;
            const std::uint32_t delta = variableLength(p, end);
            // A delta time must be followed by a status or data byte within the chunk.
            if (p >= end) throw ParseError("truncated event", eventOffset);
            std::uint8_t status = byte(p);
            // A data byte where a status is expected reuses the last channel status and is not
            // consumed.
            if (status < 0x80) {
                if (runningStatus == 0) throw ParseError("running status with no previous status", p);
                status = runningStatus;
            } else {
                ++p;
            }

            // Only channel messages set running status. ProgramChange (0xC0) and
            // ChannelKeyPressure (0xD0) carry one data byte, the rest two.
            if (status < 0xF0) {
                runningStatus = status;
                const std::size_t count = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
                if (end - p < count) throw ParseError("truncated event", eventOffset);
                for (std::size_t i = 0; i < count; ++i)
                    if (byte(p + i) & 0x80) throw ParseError("status byte where a data byte belongs", p + i);
                eventStart(delta, channelKind(status));
                // Ready-made attribute text for each channel, indexed by the status byte's low
                // nibble.
                static constexpr std::string_view kChannels[16] = {
                    " Channel=\"0\" Data=\"",  " Channel=\"1\" Data=\"",  " Channel=\"2\" Data=\"",
                    " Channel=\"3\" Data=\"",  " Channel=\"4\" Data=\"",  " Channel=\"5\" Data=\"",
                    " Channel=\"6\" Data=\"",  " Channel=\"7\" Data=\"",  " Channel=\"8\" Data=\"",
                    " Channel=\"9\" Data=\"",  " Channel=\"10\" Data=\"", " Channel=\"11\" Data=\"",
                    " Channel=\"12\" Data=\"", " Channel=\"13\" Data=\"", " Channel=\"14\" Data=\"",
                    " Channel=\"15\" Data=\""};
                m_out.append(kChannels[status & 0x0F]);
                appendData(m_data.substr(p, count), false);
                m_out += "\"/>\n";
                p += count;
            } else if (status == 0xFF) {
                if (p >= end) throw ParseError("truncated event", eventOffset);
                const std::uint8_t type = byte(p++);
                const std::size_t lengthStart = p;
                const std::uint32_t length = variableLength(p, end);
                if (length > end - p) throw ParseError("truncated event", eventOffset);
                eventStart(delta, metaKind(type));
                // Type and length bytes come first, so a time signature's numerator is the third byte.
                m_out += " Data=\"";
                appendHex(type);
                appendData(m_data.substr(lengthStart, p - lengthStart), true);
                appendData(m_data.substr(p, length), true);
                m_out += '"';
                // The text meta types 0x01-0x0F also carry their body, escaped, as the element's
                // content.
                if (type >= 0x01 && type <= 0x0F) {
                    m_out += '>';
                    m_out += escapeEventText(m_data.substr(p, length));
                    m_out += "</Event>\n";
                } else {
                    m_out += "/>\n";
                }
                p += length;
                if (type == 0x2F) break;  // whatever follows the end of the track is not part of it
            } else if (status == 0xF0 || status == 0xF7) {
                const std::size_t lengthStart = p;
                const std::uint32_t length = variableLength(p, end);
                if (length > end - p) throw ParseError("truncated event", eventOffset);
                eventStart(delta, status == 0xF0 ? "SysEx" : "SysExEscape");
                m_out += " Data=\"";
                appendData(m_data.substr(lengthStart, p - lengthStart), false);
                appendData(m_data.substr(p, length), true);
                m_out += "\"/>\n";
                p += length;
            } else {
                // A system-common or real-time message (0xF1-0xF6, 0xF8-0xFE) written into the file:
                // skipped with the data bytes it carries, running status left as it was.
                const std::size_t dataBytes = status == 0xF2 ? 2 : status == 0xF1 || status == 0xF3 ? 1 : 0;
                // This stops early at a status byte or at the chunk's end, so a message short of
                // its data bytes takes only the bytes it has.
                for (std::size_t i = 0; i < dataBytes && p < end && byte(p) < 0x80; ++i) ++p;
                ++m_skipped[status];
            }
        }
    }

    // A view of the caller's bytes; the Converter owns none of them.
    std::string_view m_data;
    std::string m_out;
    std::vector<std::string> m_notices;
    // Counts per status byte for the notices that run builds at the end.
    std::map<std::uint8_t, int> m_skipped;  // events skipped, by status byte
};

}  // namespace

// Each position of the UTF-8 text is checked against every marker, and a byte that starts one
// becomes a numeric character reference, so "NoteOn" comes out as "&#78;oteOn". Since markers are
// ASCII, only ASCII bytes can be replaced this way.
std::string escapeEventText(std::string_view bytes) {
    const std::string text = asUtf8(bytes);
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        bool marker = false;
        for (std::string_view m : kReaderMarkers)
            if (std::string_view(text).substr(i, m.size()) == m) marker = true;
        if (marker) {
            out += "&#" + std::to_string(b) + ";";
        } else if (b < 0x20 || b == 0x7F) {
            out += ' ';
        } else if (b == '&') {
            out += "&amp;";
        } else if (b == '<') {
            out += "&lt;";
        } else if (b == '>') {
            out += "&gt;";
        } else if (b == '"') {
            out += "&quot;";
        } else if (b == '\'') {
            out += "&apos;";
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

SmfConversion convertSmfToMidiXml(std::string_view bytes) {
    SmfConversion result;
    // Caught first so an empty file gets its own message rather than the missing-header one.
    if (bytes.empty()) {
        result.error = "the file is empty";
        return result;
    }
    try {
        Converter converter(bytes);
        result.text = converter.run();
        result.notices = converter.notices();
    } catch (const ParseError& e) {
        result.error = e.message;
    } catch (const std::bad_alloc&) {
        result.error = "not enough memory to convert the file";
    }
    return result;
}

// Returns an error text that names midiPath for a read or conversion failure, or the atomic
// writer's text otherwise.
std::string convertSmfFile(const std::string& midiPath, const std::string& midiXmlPath,
                           std::vector<std::string>* notices) {
    const std::optional<std::string> bytes = readWholeFile(midiPath);
    if (!bytes) return "cannot read " + midiPath;
    SmfConversion conversion = convertSmfToMidiXml(*bytes);
    if (!conversion.ok()) return midiPath + ": " + conversion.error;
    // Notices are handed over once the conversion succeeds, before writing, so they are set even
    // when the write then fails.
    if (notices) *notices = std::move(conversion.notices);
    return writeFileAtomically(midiXmlPath, conversion.text);
}

}  // namespace brv
