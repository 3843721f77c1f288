#pragma once

#include <string>
#include <string_view>

namespace brv {

// Writes `content` to a temporary file in the folder of `path`, flushes it to disk and renames it
// into place, so a reader never sees a half-written file and a failed write leaves the old file
// as it was. Returns an empty text on success, else what went wrong, in one line.
[[nodiscard]] std::string writeFileAtomically(const std::string& path, std::string_view content);

}  // namespace brv
