#include "MusicXmlSource.h"

// In the browser the page unpacks an .mxl archive (with a zip library of its own) and hands the core
// the score it holds, so an archive never reaches the core there.

namespace brv {

MusicXmlText extractMxlRoot(std::string_view) {
    return {{}, "This .mxl file was not unpacked before it was read: nothing was read."};
}

std::string zipLibraryVersion() { return "the page's"; }

}  // namespace brv
