// libFuzzer target: any text as a map file. Whatever a map file holds, the map read from it is
// written out in a form that reads back whole; from the second writing on, the text no longer
// changes (the first may still settle, as an empty line 1 is read as bar 0).

#include "app/MapFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

std::string rewrite(std::string_view text, bool mustBeWhole) {
    brv::MapContents map;
    const bool whole = brv::readMapFileText(text, map);
    if (mustBeWhole && !whole) std::abort();
    return brv::mapFileText(map);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string first = rewrite(std::string_view(reinterpret_cast<const char*>(data), size), false);
    const std::string second = rewrite(first, true);
    if (rewrite(second, true) != second) std::abort();
    return 0;
}
