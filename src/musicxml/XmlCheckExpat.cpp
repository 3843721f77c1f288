// The XML parser where there is no Qt (the core-only build of the tools): expat.

#include "XmlCheck.h"

#include <expat.h>

#include <memory>

namespace brv {
namespace {

struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using Parser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree>;

struct Search {
    std::string_view element, attribute;
    std::string value;
    std::string root;
    XML_Parser parser = nullptr;
    bool stopAtRoot = false;
};

void onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* search = static_cast<Search*>(data);
    if (search->root.empty()) {
        search->root = name;
        if (search->stopAtRoot && search->root != "score-partwise") XML_StopParser(search->parser, XML_FALSE);
    }
    if (!search->element.empty() && search->value.empty() && search->element == name) {
        for (int i = 0; attributes[i]; i += 2)
            if (search->attribute == attributes[i] && *attributes[i + 1]) search->value = attributes[i + 1];
        if (!search->value.empty()) XML_StopParser(search->parser, XML_FALSE);
    }
}

// Parses `utf8` with `search` told of each start tag; the error, if any, with its line.
XmlCheck parse(std::string_view utf8, Search& search) {
    Parser parser(XML_ParserCreate("UTF-8"));
    XmlCheck result;
    if (!parser) {
        result.error = "there was not enough memory to read it";
        return result;
    }
    search.parser = parser.get();
    XML_SetUserData(parser.get(), &search);
    XML_SetStartElementHandler(parser.get(), &onStart);
    // Fed in pieces: expat takes an int length.
    constexpr std::size_t kPiece = 1 << 20;
    XML_Status status = XML_STATUS_OK;
    for (std::size_t at = 0; status == XML_STATUS_OK;) {
        const std::size_t n = std::min(kPiece, utf8.size() - at);
        const bool last = at + n == utf8.size();
        status = XML_Parse(parser.get(), utf8.data() + at, int(n), last ? XML_TRUE : XML_FALSE);
        at += n;
        if (last) break;
    }
    result.root = search.root;
    if (status == XML_STATUS_ERROR && XML_GetErrorCode(parser.get()) != XML_ERROR_ABORTED) {
        result.error = XML_ErrorString(XML_GetErrorCode(parser.get()));
        result.line = int(XML_GetCurrentLineNumber(parser.get()));
    }
    return result;
}

}  // namespace

XmlCheck checkXml(std::string_view utf8) {
    Search search;
    search.stopAtRoot = true;
    return parse(utf8, search);
}

std::string firstAttributeOf(std::string_view utf8, std::string_view element, std::string_view attribute) {
    Search search;
    search.element = element;
    search.attribute = attribute;
    // Only the attribute is wanted: a damaged container simply names no score.
    (void)parse(utf8, search);
    return search.value;
}

}  // namespace brv
