#include "MusicXmlSource.h"

#include "score/FileLines.h"
#include "score/PieceKinds.h"
#include "score/TextHelpers.h"

#include "XmlCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace brv {
namespace {

constexpr std::string_view kZipMagic = "PK\x03\x04";

// --- Decoding -------------------------------------------------------------------------------

// The offset of the first byte that is not part of valid UTF-8, or npos.
std::size_t firstInvalidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        int more = 0;
        std::uint32_t min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            min = 0x10000;
        } else {
            return i;
        }
        if (i + std::size_t(more) >= bytes.size()) return i;
        std::uint32_t code = c & (0x3F >> more);
        for (int k = 1; k <= more; ++k) {
            const auto d = static_cast<unsigned char>(bytes[i + std::size_t(k)]);
            if ((d & 0xC0) != 0x80) return i;
            code = (code << 6) | (d & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return i;
        i += std::size_t(more) + 1;
    }
    return std::string_view::npos;
}

int lineAt(std::string_view bytes, std::size_t offset) {
    return 1 + int(std::count(bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min(offset, bytes.size())), '\n'));
}

// The encoding named in the XML declaration, lower case; empty when none is named.
std::string declaredEncoding(std::string_view bytes) {
    if (bytes.substr(0, 5) != "<?xml") return {};
    const std::string_view declaration = bytes.substr(0, bytes.find("?>"));
    const auto at = declaration.find("encoding");
    if (at == std::string_view::npos) return {};
    const auto quote = declaration.find_first_of("\"'", at);
    if (quote == std::string_view::npos) return {};
    const auto end = declaration.find(declaration[quote], quote + 1);
    std::string name(declaration.substr(quote + 1, end == std::string_view::npos ? 0 : end - quote - 1));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

// UTF-16 after its byte order mark, which tells the order, as UTF-8; false when it is not valid
// UTF-16 (a lone surrogate, an odd byte at the end).
bool utf16ToUtf8(std::string_view bytes, std::string& out) {
    const bool little = bytes[0] == '\xFF';
    auto unit = [&](std::size_t at) {
        const auto a = static_cast<unsigned char>(bytes[at]), b = static_cast<unsigned char>(bytes[at + 1]);
        return std::uint32_t(little ? (b << 8) | a : (a << 8) | b);
    };
    if (bytes.size() % 2) return false;
    out.reserve(bytes.size());
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        std::uint32_t code = unit(i);
        if (code >= 0xDC00 && code <= 0xDFFF) return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (i + 2 >= bytes.size()) return false;
            const std::uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        appendUtf8(out, code);
    }
    return true;
}

// The text of the file as UTF-8; `utf8` tells whether it was UTF-8 already (then `text` stays empty
// and the bytes are the text).
MusicXmlText decode(std::string_view bytes, std::string& text, bool& utf8) {
    utf8 = false;
    const bool utf16 =
        bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
    if (utf16) {
        if (!utf16ToUtf8(bytes, text)) return {{}, "This MusicXML file is not valid UTF-16 text: nothing was read."};
        return {};
    }
    const std::string encoding = declaredEncoding(bytes);
    if (encoding == "iso-8859-1" || encoding == "latin1" || encoding == "iso8859-1") {
        text.reserve(bytes.size() + bytes.size() / 8);
        for (const char c : bytes) appendUtf8(text, static_cast<unsigned char>(c));
        return {};
    }
    if (!encoding.empty() && encoding != "utf-8" && encoding != "utf8")
        return {{},
                "This MusicXML file is written in the " + encoding +
                    " encoding, which cannot be read: save it again as UTF-8 MusicXML."};
    if (const std::size_t bad = firstInvalidUtf8(bytes); bad != std::string_view::npos)
        return {{},
                "This MusicXML file is damaged at line " + std::to_string(lineAt(bytes, bad)) +
                    ": it holds bytes that are not UTF-8 text (a wrong encoding). Nothing was read."};
    utf8 = true;
    return {};
}

// --- Checking and laying out ----------------------------------------------------------------

// What kind of document a first element makes, as an error; empty for a partwise score.
std::string documentKind(std::string_view root) {
    if (root == "score-partwise") return {};
    if (root == "score-timewise")
        return "This is a timewise MusicXML score, which cannot be read: export the score again as (partwise) "
               "MusicXML.";
    if (root == "opus")
        return "This MusicXML file is an opus, a list of scores, not a score itself: open one of the scores it names.";
    return "This file is not a MusicXML score: its first element is <" + std::string(root) + ">.";
}

// Reads the whole document with a real XML parser: empty when it is a well-formed partwise score,
// else what is wrong, with the line.
std::string check(std::string_view utf8) {
    const XmlCheck xml = checkXml(utf8);
    if (!xml.root.empty())
        if (std::string kind = documentKind(xml.root); !kind.empty()) return kind;
    if (!xml.error.empty())
        return "This MusicXML file is damaged at line " + std::to_string(xml.line) + ": " + xml.error +
               ". Nothing was read.";
    if (xml.root.empty()) return "This file holds no XML element: it is not a MusicXML score.";
    return {};
}

// One piece of a well-formed document as written: markup from "<" to its ">", or the text between.
struct Token {
    enum Kind { Text, Start, End, Empty, Other } kind;
    std::string_view raw;
};

// Splits a document already checked to be well formed. Quotes inside tags, comments, CDATA and a
// doctype's internal subset may hold ">" and are skipped whole.
std::vector<Token> tokens(std::string_view xml) {
    std::vector<Token> out;
    std::size_t i = 0;
    auto until = [&](std::size_t from, std::string_view end) {
        const std::size_t at = xml.find(end, from);
        return at == std::string_view::npos ? xml.size() : at + end.size();
    };
    while (i < xml.size()) {
        if (xml[i] != '<') {
            const std::size_t end = std::min(xml.find('<', i), xml.size());
            out.push_back({Token::Text, xml.substr(i, end - i)});
            i = end;
            continue;
        }
        std::size_t end = 0;
        Token::Kind kind = Token::Other;
        if (xml.substr(i, 4) == "<!--") {
            end = until(i + 4, "-->");
        } else if (xml.substr(i, 9) == "<![CDATA[") {
            end = until(i + 9, "]]>");
            kind = Token::Text;
        } else if (xml.substr(i, 2) == "<?") {
            end = until(i + 2, "?>");
        } else {
            char quote = 0;
            int brackets = 0;
            for (end = i + 1; end < xml.size(); ++end) {
                const char c = xml[end];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '[') {
                    ++brackets;
                } else if (c == ']') {
                    --brackets;
                } else if (c == '>' && brackets <= 0) {
                    break;
                }
            }
            end = std::min(end + 1, xml.size());
            if (xml[i + 1] == '/') {
                kind = Token::End;
            } else if (xml[i + 1] != '!') {
                kind = xml[end - 2] == '/' ? Token::Empty : Token::Start;
            }
        }
        out.push_back({kind, xml.substr(i, end - i)});
        i = end;
    }
    return out;
}

bool isBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// The text with its line breaks made blanks, and, unless `keepBlanks`, without blanks around it.
std::string oneLine(std::string_view raw, bool keepBlanks = false) {
    if (!keepBlanks) {
        const std::size_t first = raw.find_first_not_of(" \t\r\n");
        if (first == std::string_view::npos) return {};
        raw = raw.substr(first, raw.find_last_not_of(" \t\r\n") - first + 1);
    }
    std::string line;
    line.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        line += raw[i] == '\r' || raw[i] == '\n' ? ' ' : raw[i];
    }
    return line;
}

// Each tag on a line of its own, a text-only element (<step>C</step>) on one line, everything as
// it was written: attributes in their order and quotes, entities, text.
std::string layOut(std::string_view xml) {
    const std::vector<Token> all = tokens(xml);
    std::string out;
    out.reserve(xml.size() + xml.size() / 8);
    auto line = [&](const std::string& text) {
        if (text.empty()) return;
        out += text;
        out += '\n';
    };
    for (std::size_t t = 0; t < all.size(); ++t) {
        const Token& token = all[t];
        if (token.kind == Token::Start) {
            // <a>text</a> and <a></a> stay on one line.
            const bool text = t + 2 < all.size() && all[t + 1].kind == Token::Text && all[t + 2].kind == Token::End;
            if (text) {
                line(oneLine(token.raw) + oneLine(all[t + 1].raw, !isBlank(all[t + 1].raw)) + oneLine(all[t + 2].raw));
                t += 2;
                continue;
            }
            if (t + 1 < all.size() && all[t + 1].kind == Token::End) {
                line(oneLine(token.raw) + oneLine(all[t + 1].raw));
                t += 1;
                continue;
            }
        }
        line(oneLine(token.raw));
    }
    return out;
}

}  // namespace

bool isOneElementPerLine(std::string_view xml) {
    std::size_t start = 0;
    while (start < xml.size()) {
        std::size_t end = xml.find('\n', start);
        if (end == std::string_view::npos) end = xml.size();
        const std::string_view line = xml.substr(start, end - start);
        start = end + 1;
        const std::size_t first = line.find('<');
        if (first == std::string_view::npos) continue;
        // A comment is one piece of markup, whatever it holds.
        if (line.substr(first, 4) == "<!--" && line.find("-->") == line.find_last_not_of(" \t\r") - 2) continue;
        const std::size_t second = line.find('<', first + 1);
        if (second == std::string_view::npos) continue;
        // Two tags may share a line only as one text-only element: <step>C</step>.
        if (line.find('<', second + 1) != std::string_view::npos) return false;
        const std::size_t close = line.find('>', first);
        if (close == std::string_view::npos || close > second) return false;
        if (line[first + 1] == '/' || line[first + 1] == '!' || line[first + 1] == '?' || line[close - 1] == '/')
            return false;
        if (line.substr(second, 2) != "</") return false;
        const std::size_t nameEnd = line.find_first_of(" \t/>", first + 1);
        const std::string_view name = line.substr(first + 1, nameEnd - first - 1);
        if (line.substr(second + 2, name.size()) != name) return false;
    }
    return true;
}

MusicXmlText prepareMusicXml(std::string_view bytes) {
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return {{}, std::string(bytes.empty() ? kEmptyFileMessage : kBlankFileMessage)};
    if (bytes.substr(0, kZipMagic.size()) == kZipMagic) {
        MusicXmlText root = extractMxlRoot(bytes);
        if (!root.ok()) return root;
        if (std::string_view(root.text).substr(0, kZipMagic.size()) == kZipMagic)
            return {{}, "This .mxl file holds another archive instead of a score: nothing was read."};
        return prepareMusicXml(root.text);
    }
    std::string text;
    bool utf8 = false;
    if (MusicXmlText decoded = decode(bytes, text, utf8); !decoded.ok()) return decoded;
    if (std::string error = check(utf8 ? bytes : std::string_view(text)); !error.empty()) return {{}, std::move(error)};
    if (utf8 && isOneElementPerLine(bytes)) return {std::string(bytes), {}};
    if (utf8) return {layOut(bytes), {}};
    return {layOut(text), {}};
}

MusicXmlText loadMusicXml(const std::string& path) {
    const std::optional<std::string> bytes = readWholeFile(path);
    if (!bytes) return {{}, "The file " + path + " could not be read."};
    if (lowerExtension(path) == ".mxl" && !bytes->empty() &&
        std::string_view(*bytes).substr(0, kZipMagic.size()) != kZipMagic)
        return {{},
                "The file " + path +
                    " is not a compressed MusicXML file: an .mxl file is a zip archive, and this "
                    "one is not. Nothing was read."};
    return prepareMusicXml(*bytes);
}

}  // namespace brv
