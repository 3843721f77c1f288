#include "XmlCheck.h"

#include <emscripten/val.h>

// The browser edition's XML parser is the browser's own: the page (or the script that hosts the
// core) puts two functions on the module, brvCheckXml(text) -> {root, error, line} and
// brvFirstAttribute(text, element, attribute) -> string, and the core asks them.

namespace brv {

XmlCheck checkXml(std::string_view utf8) {
    const emscripten::val check = emscripten::val::module_property("brvCheckXml");
    if (check.isUndefined()) return {{}, "no XML parser was given to the core", 0};
    const emscripten::val result = check(std::string(utf8));
    XmlCheck out;
    out.root = result["root"].as<std::string>();
    out.error = result["error"].as<std::string>();
    out.line = result["line"].as<int>();
    return out;
}

std::string firstAttributeOf(std::string_view utf8, std::string_view element, std::string_view attribute) {
    const emscripten::val first = emscripten::val::module_property("brvFirstAttribute");
    if (first.isUndefined()) return {};
    return first(std::string(utf8), std::string(element), std::string(attribute)).as<std::string>();
}

}  // namespace brv
