/*
 * Turns a Piece into one flat string of bytes and back, so a reading can be handed whole from one
 * place to another. ByteWriter appends each number and real as its own 8 bytes in machine order,
 * and each text as a count followed by its bytes. ByteReader takes them back in the same order and
 * stays failed once any read fails. pieceBytes and pieceFromBytes go through the piece's fields in
 * one fixed order, with each read helper mirroring its write helper, so a field added on one side
 * must be added at the same place on the other. The reader fills a fresh Piece and hands it over
 * only after every field and the end of the bytes check out.
 */
#include "PieceBytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace brv {

namespace {

// Changes whenever what is written changes, so bytes of another build are refused, not misread.
constexpr std::string_view kMark = "brenvolada piece 2";

// A count goes first, as 8 bytes, so the reader knows how many texts follow.
void writeTexts(ByteWriter& out, const std::vector<std::string>& texts) {
    out.number(std::int64_t(texts.size()));
    for (const std::string& t : texts) out.text(t);
}

bool readTexts(ByteReader& in, std::vector<std::string>& texts) {
    std::size_t n = 0;
    // Each text takes at least its own 8-byte length, so a count above the bytes left divided by 8
    // is refused before assign allocates anything.
    if (!in.count(n, sizeof(std::int64_t))) return false;
    texts.assign(n, {});
    for (std::string& t : texts)
        if (!in.text(t)) return false;
    return true;
}

void writeReals(ByteWriter& out, const std::vector<double>& values) {
    out.number(std::int64_t(values.size()));
    for (const double v : values) out.real(v);
}

bool readReals(ByteReader& in, std::vector<double>& values) {
    std::size_t n = 0;
    // Each real is exactly 8 bytes, which bounds the count the same way.
    if (!in.count(n, sizeof(double))) return false;
    values.assign(n, 0);
    for (double& v : values)
        if (!in.real(v)) return false;
    return true;
}

void writeTime(ByteWriter& out, const PieceTime& time) {
    out.real(time.ticksPerCrotchet);
    out.number(std::int64_t(time.tempo.size()));
    for (const PieceTime::Tempo& t : time.tempo) {
        out.real(t.tick);
        out.real(t.microsPerCrotchet);
    }
    out.number(time.tempoWritten ? 1 : 0);
    out.number(std::int64_t(time.bars.size()));
    for (const PieceTime::Bar& b : time.bars) {
        out.real(b.tick);
        out.real(b.length);
        out.number(b.beats);
        out.real(b.beatLength);
    }
    // Hand 0 is written before hand 1, each with its step ticks first and then its lists of note
    // ends.
    for (int hand = 0; hand < 2; ++hand) {
        writeReals(out, time.stepTick[hand]);
        out.number(std::int64_t(time.noteEnds[hand].size()));
        for (const std::vector<double>& ends : time.noteEnds[hand]) writeReals(out, ends);
    }
    out.number(std::int64_t(time.notes.size()));
    for (const PieceTime::Note& n : time.notes) {
        out.real(n.tick);
        out.real(n.end);
        out.number(n.pitch);
        out.number(n.voice);
    }
}

bool readTime(ByteReader& in, PieceTime& time) {
    std::size_t n = 0;
    // A tempo change is two reals, so it takes 16 bytes.
    if (!in.real(time.ticksPerCrotchet) || !in.count(n, 16)) return false;
    time.tempo.assign(n, {});
    for (PieceTime::Tempo& t : time.tempo)
        if (!in.real(t.tick) || !in.real(t.microsPerCrotchet)) return false;
    int written = 0;
    // A bar is three reals and a number, so it takes 32 bytes; tempoWritten goes out as 1 or 0,
    // and any nonzero value reads back as true.
    if (!in.number(written) || !in.count(n, 32)) return false;
    time.tempoWritten = written != 0;
    time.bars.assign(n, {});
    for (PieceTime::Bar& b : time.bars)
        if (!in.real(b.tick) || !in.real(b.length) || !in.number(b.beats) || !in.real(b.beatLength)) return false;
    for (int hand = 0; hand < 2; ++hand) {
        // Each list of note ends takes at least its 8-byte count.
        if (!readReals(in, time.stepTick[hand]) || !in.count(n, 8)) return false;
        time.noteEnds[hand].assign(n, {});
        for (std::vector<double>& ends : time.noteEnds[hand])
            if (!readReals(in, ends)) return false;
    }
    // A note is two reals and two numbers, so it takes 32 bytes.
    if (!in.count(n, 32)) return false;
    time.notes.assign(n, {});
    for (PieceTime::Note& note : time.notes)
        if (!in.real(note.tick) || !in.real(note.end) || !in.number(note.pitch) || !in.number(note.voice)) return false;
    return true;
}

}  // namespace

// The raw bytes are copied in machine order, so they read back right only where integers and
// doubles have the same size and byte order.
void ByteWriter::number(std::int64_t value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); }
void ByteWriter::real(double value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); }
void ByteWriter::text(std::string_view value) {
    number(std::int64_t(value.size()));
    bytes.append(value);
}

bool ByteReader::take(void* out, std::size_t size) {
    // Once m_ok is false every later take fails even when bytes remain, so a caller may check only
    // at the end; the assignment also yields the false to return.
    if (!m_ok || m_rest.size() < size) return m_ok = false;
    std::memcpy(out, m_rest.data(), size);
    m_rest.remove_prefix(size);
    return true;
}

bool ByteReader::number(std::int64_t& value) { return take(&value, sizeof value); }

bool ByteReader::number(int& value) {
    std::int64_t wide = 0;
    if (!number(wide)) return false;
    // An int travels as 8 bytes; a value outside 32 bits, such as 2147483648, fails the reader
    // instead of wrapping.
    if (wide < INT32_MIN || wide > INT32_MAX) return m_ok = false;
    value = int(wide);
    return true;
}

bool ByteReader::real(double& value) { return take(&value, sizeof value); }

bool ByteReader::text(std::string& value) {
    std::size_t size = 0;
    // With eachAtLeast 1, count allows no size beyond the bytes left, so substr and remove_prefix
    // stay inside the buffer.
    if (!count(size, 1)) return false;
    value.assign(m_rest.substr(0, size));
    m_rest.remove_prefix(size);
    return true;
}

bool ByteReader::count(std::size_t& value, std::size_t eachAtLeast) {
    std::int64_t wide = 0;
    if (!number(wide)) return false;
    // max keeps an eachAtLeast of 0 from dividing by zero. Example: with 100 bytes left and 32
    // bytes per item, at most 3 items fit, so a count of 4 fails; so does any negative count.
    if (wide < 0 || std::uint64_t(wide) > m_rest.size() / std::max<std::size_t>(eachAtLeast, 1)) return m_ok = false;
    value = std::size_t(wide);
    return true;
}

std::string pieceBytes(const Piece& piece) {
    ByteWriter out;
    // The mark goes first so that bytes of another layout are refused before anything else is
    // read.
    out.text(kMark);
    for (int hand = 0; hand < 2; ++hand) {
        writeTexts(out, piece.PressText[hand]);
        writeTexts(out, piece.ReleaseText[hand]);
        // BarStart is written with no count: the reader fills exactly as many entries as a fresh
        // Piece's BarStart holds.
        for (int kind = 0; kind < 2; ++kind)
            for (const std::int32_t start : piece.BarStart[hand][kind]) out.number(start);
    }
    // These five go out in this order, and the reader lists them in the same order.
    for (const int n : {piece.RightStepCount, piece.LeftStepCount, piece.LastBar, piece.VoiceCount, piece.BarCounter})
        out.number(n);
    out.text(piece.Title);
    writeTime(out, piece.Time);
    out.number(std::int64_t(piece.Voices.size()));
    for (const Piece::VoiceSource& v : piece.Voices) {
        out.text(v.trackName);
        out.text(v.instrument);
        out.number(std::int64_t(v.origins.size()));
        for (const Piece::VoiceOrigin& o : v.origins) {
            out.number(o.part);
            out.text(o.partName);
            out.number(o.staff);
            out.number(o.staves);
            out.number(o.voice);
        }
    }
    // HandNames and OrnamentSteps carry no count either; the reader reads as many entries as a
    // fresh Piece holds.
    for (const std::string& name : piece.HandNames) out.text(name);
    out.number(std::int64_t(piece.WrittenBars.size()));
    for (const int bar : piece.WrittenBars) out.number(bar);
    for (const auto& marks : piece.OrnamentSteps)
        out.text(std::string_view(reinterpret_cast<const char*>(marks.data()), marks.size()));
    // The buffer is moved out, not copied.
    return std::move(out.bytes);
}

bool pieceFromBytes(std::string_view bytes, Piece& piece) {
    ByteReader in(bytes);
    // Decoding goes into a separate Piece, so the caller's is untouched on any failure.
    Piece read;
    std::string mark;
    if (!in.text(mark) || mark != kMark) return false;
    for (int hand = 0; hand < 2; ++hand) {
        if (!readTexts(in, read.PressText[hand]) || !readTexts(in, read.ReleaseText[hand])) return false;
        // The decoded tables are indexed by step from 0: a table without its step 0 is no piece's.
        if (read.PressText[hand].empty() || read.ReleaseText[hand].empty()) return false;
        for (int kind = 0; kind < 2; ++kind)
            for (std::int32_t& start : read.BarStart[hand][kind]) {
                // Reading through an int refuses values outside 32 bits before they are stored.
                int value = 0;
                if (!in.number(value)) return false;
                start = value;
            }
    }
    for (int* n : {&read.RightStepCount, &read.LeftStepCount, &read.LastBar, &read.VoiceCount, &read.BarCounter})
        if (!in.number(*n)) return false;
    if (!in.text(read.Title) || !readTime(in, read.Time)) return false;
    std::size_t n = 0;
    // A voice takes at least 24 bytes: the counts of its two texts and of its origins.
    if (!in.count(n, 24)) return false;
    read.Voices.assign(n, {});
    for (Piece::VoiceSource& v : read.Voices) {
        // An origin is four numbers and one text count, 40 bytes.
        if (!in.text(v.trackName) || !in.text(v.instrument) || !in.count(n, 40)) return false;
        v.origins.assign(n, {});
        for (Piece::VoiceOrigin& o : v.origins)
            if (!in.number(o.part) || !in.text(o.partName) || !in.number(o.staff) || !in.number(o.staves) ||
                !in.number(o.voice))
                return false;
    }
    for (std::string& name : read.HandNames)
        if (!in.text(name)) return false;
    if (!in.count(n, 8)) return false;
    read.WrittenBars.assign(n, 0);
    for (int& bar : read.WrittenBars)
        if (!in.number(bar)) return false;
    for (auto& marks : read.OrnamentSteps) {
        std::string text;
        if (!in.text(text)) return false;
        marks.assign(text.begin(), text.end());
    }
    // done also needs no bytes left over, so trailing bytes refuse the piece.
    if (!in.done()) return false;
    // The steps are never stored; they are decoded from the texts just read, before the piece is
    // handed over.
    read.decodeSteps();
    piece = std::move(read);
    return true;
}

}  // namespace brv
