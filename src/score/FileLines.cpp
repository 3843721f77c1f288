#include "FileLines.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

namespace brv {

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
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

RetryClock& SystemRetryClock() {
    static SteadyRetryClock clock;
    return clock;
}

std::vector<std::string> TimedFileLoader::LoadFileLines(const std::string& path, UserPort& port) {
    const double start = std::nearbyint(m_clock.nowSeconds());
    int warnings = 0;
    for (;;) {
        if (m_clock.nowSeconds() - start > 6) {
            port.showMessage(kFileNotCreatedMessage);
            ++warnings;
        }
        if (warnings > 1) return {};
        if (auto content = ReadWholeFile(path)) return SplitLines(*content);
        m_clock.wait(3);
    }
}

}  // namespace brv
