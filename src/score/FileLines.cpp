#include "FileLines.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace brv {

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    const char* const data = text.data();
    const std::size_t size = text.size();
    lines.reserve(size / 48 + 1);
    // memchr finds line ends many bytes at a time. The next LF is remembered between lines, so a
    // file of lone CRs is not scanned to its end once per line.
    std::size_t nextLf = 0;
    std::size_t start = 0;
    while (start < size) {
        if (nextLf < start || nextLf == 0) {
            const void* lf = std::memchr(data + start, '\n', size - start);
            nextLf = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : size;
        }
        const void* cr = std::memchr(data + start, '\r', nextLf - start);
        const std::size_t end = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : nextLf;
        lines.push_back(text.substr(start, end - start));
        start = end + (end + 1 < size && data[end] == '\r' && data[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

std::optional<std::string> readWholeFile(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return std::nullopt;
    std::string content;
    char buffer[1 << 16];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        content.append(buffer, n);
        if (n < sizeof buffer) break;
    }
    // A folder opens on some systems but cannot be read: that is no file for us.
    if (std::ferror(file.get())) return std::nullopt;
    return content;
}

namespace {

class SteadyRetryClock : public RetryClock {
public:
    double nowSeconds() override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
    void wait(double seconds) override { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
};

}  // namespace

RetryClock& systemRetryClock() {
    static SteadyRetryClock clock;
    return clock;
}

FileLines TimedFileLoader::loadFileLines(const std::string& path, UserPort& port) {
    const double start = std::nearbyint(m_clock.nowSeconds());
    int warnings = 0;
    for (;;) {
        if (m_clock.nowSeconds() - start > 6) {
            port.showMessage(kFileNotCreatedMessage);
            ++warnings;
        }
        if (warnings > 1) return {};
        if (auto content = readWholeFile(path)) return FileLines(std::move(*content));
        m_clock.wait(3);
    }
}

}  // namespace brv
