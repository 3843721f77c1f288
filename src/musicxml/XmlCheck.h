#pragma once

#include <string>
#include <string_view>

namespace brv {

// What the MusicXML source asks of a real XML parser: each front end brings its own (Qt Core's on
// the desktop, expat where there is no Qt, the browser's in the page), so the core needs none.

// The whole of a UTF-8 document parsed: the name of its first element, or the first error.
struct [[nodiscard]] XmlCheck {
    std::string root;   // the first element's name; empty when there is none
    std::string error;  // why the document is not well formed, without a final full stop; empty when it is
    int line = 0;       // the line of the error
};
XmlCheck checkXml(std::string_view utf8);

// The value of `attribute` on the first `element` of a UTF-8 document that has it, empty when none
// has (an .mxl archive's container names its score so).
std::string firstAttributeOf(std::string_view utf8, std::string_view element, std::string_view attribute);

}  // namespace brv
