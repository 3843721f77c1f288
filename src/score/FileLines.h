#pragma once

#include "UserPort.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brv {

// The lines of a text: CR LF, LF and a lone CR each end a line, and a final line break adds no
// line, so "" has no line and "a\r\n" has one. The views point into `text`.
std::vector<std::string_view> splitLines(std::string_view text);

// The lines of a file as a reader walks them (index 0 is the first line). One buffer holds the
// text; the lines are views into it, so a large file costs little more than its size. Copies share
// the buffer.
class FileLines {
public:
    FileLines() = default;
    explicit FileLines(std::string text) : FileLines(std::make_shared<const std::string>(std::move(text))) {}
    explicit FileLines(std::shared_ptr<const std::string> text)
        : m_text(std::move(text)), m_lines(splitLines(*m_text)) {}

    std::size_t size() const { return m_lines.size(); }
    bool empty() const { return m_lines.empty(); }
    std::string_view operator[](std::size_t i) const { return m_lines[i]; }
    auto begin() const { return m_lines.begin(); }
    auto end() const { return m_lines.end(); }

private:
    std::shared_ptr<const std::string> m_text;
    std::vector<std::string_view> m_lines;
};

// The whole content of a file, or nothing when it cannot be opened or read.
[[nodiscard]] std::optional<std::string> readWholeFile(const std::string& path);

// Where a reader gets the lines of its file from.
class LineSource {
public:
    virtual ~LineSource() = default;
    // The lines of the file at `path`; no line when it cannot be had. May talk to the user.
    virtual FileLines loadFileLines(const std::string& path, UserPort& port) = 0;
};

// The clock of the timed retries. Tests give their own so they never sleep.
class RetryClock {
public:
    virtual ~RetryClock() = default;
    virtual double nowSeconds() = 0;  // monotonic: never jumps back at midnight
    virtual void wait(double seconds) = 0;
};

// The real clock: steady time, and a real sleep.
RetryClock& systemRetryClock();

inline constexpr std::string_view kFileNotCreatedMessage =
    "Probably error creating file .midxml. Be sure that the program is in C:\\Brenvolada\\ folder with "
    "the tomidxml.exe file";

// Reads a file from disk. While the file cannot be opened it tries again every 3 seconds; after 6
// seconds each try first warns the user, and it gives up at the second warning, about 12 seconds
// after the start, with no lines.
class TimedFileLoader : public LineSource {
public:
    explicit TimedFileLoader(RetryClock& clock = systemRetryClock()) : m_clock(clock) {}
    FileLines loadFileLines(const std::string& path, UserPort& port) override;

private:
    RetryClock& m_clock;
};

// Lines that are already in memory, whatever path is asked for: a MIDI file converted in-process.
class TextLineSource : public LineSource {
public:
    explicit TextLineSource(std::string text) : m_text(std::make_shared<const std::string>(std::move(text))) {}
    FileLines loadFileLines(const std::string&, UserPort&) override { return FileLines(m_text); }

private:
    std::shared_ptr<const std::string> m_text;
};

}  // namespace brv
