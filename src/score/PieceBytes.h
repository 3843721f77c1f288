#pragma once

#include "Piece.h"

#include <string>
#include <string_view>

namespace brv {

// A piece as bytes and back, so a reading done in one place (the page's reading worker) can be
// handed whole to a player elsewhere. Everything a reading fills is kept; the decoded steps are
// not (they follow from the texts and are decoded again). The bytes are for the same build of the
// program on the same machine: they are no file format.
std::string pieceBytes(const Piece& piece);

// Fills `piece` from bytes pieceBytes wrote, its steps decoded. False, with `piece` left as it was,
// for bytes that are not such a piece (cut short, changed, of another build).
[[nodiscard]] bool pieceFromBytes(std::string_view bytes, Piece& piece);

// A small writer and reader of the same kind of bytes, for what travels beside a piece.
class ByteWriter {
public:
    void number(std::int64_t value);
    void real(double value);
    void text(std::string_view value);
    std::string bytes;
};

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : m_rest(bytes) {}
    // Each gives false (and stays false) once the bytes run out or do not fit.
    bool number(std::int64_t& value);
    bool number(int& value);
    bool real(double& value);
    bool text(std::string& value);
    // A count of things still to read, each taking at least `eachAtLeast` bytes: false when the bytes
    // left could not hold them, so a damaged count never makes a huge table.
    bool count(std::size_t& value, std::size_t eachAtLeast);
    bool done() const { return m_ok && m_rest.empty(); }
    bool ok() const { return m_ok; }

private:
    bool take(void* out, std::size_t size);
    std::string_view m_rest;
    bool m_ok = true;
};

}  // namespace brv
