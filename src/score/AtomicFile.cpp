/*
 * Writes a file by creating a hidden temporary beside the target, writing and flushing it, then
 * renaming it over the target. On any failure the temporary is removed and a one-line message is
 * returned.
 */
#include "AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace brv {
namespace {

// The name is "." plus the target's file name plus ".tmp-" and eight hex digits. The counter makes
// consecutive calls in one process differ even when the clock and device repeat.
std::string temporaryNameBeside(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    std::random_device device;
    const auto salt = device() ^ static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      (counter++ * 2654435761u);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp-%08x", salt);
    std::filesystem::path temp = target;
    temp.replace_filename("." + target.filename().string() + suffix);
    return temp.string();
}

}  // namespace

std::string writeFileAtomically(const std::string& path, std::string_view content) {
    const std::filesystem::path target(path);
    if (target.filename().empty()) return "no file name in " + path;

    std::string temp;
    std::FILE* file = nullptr;
    // Up to eight names are tried. Only EEXIST leads to another try; any other open error stops at
    // once.
    for (int attempt = 0; attempt < 8 && !file; ++attempt) {
        temp = temporaryNameBeside(target);
        file = std::fopen(temp.c_str(), "wbx");  // "x": never reuse a name somebody else holds
        if (!file && errno != EEXIST) break;
    }
    if (!file) return "cannot create a file in the folder of " + path + ": " + std::strerror(errno);

    bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // The call comes before "&& ok" so the flush still runs after a short write.
    ok = std::fflush(file) == 0 && ok;
#ifndef _WIN32
    ok = ::fsync(::fileno(file)) == 0 && ok;
#endif
    // errno is saved here because fclose may overwrite it.
    const int writeErrno = errno;
    ok = std::fclose(file) == 0 && ok;
    std::error_code ec;
    if (!ok) {
        std::filesystem::remove(temp, ec);
        return "cannot write " + path + ": " + std::strerror(writeErrno);
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return "cannot replace " + path + ": " + ec.message();
    }
    // An empty text means success.
    return {};
}

}  // namespace brv
