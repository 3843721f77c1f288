/*
 * Checks line splitting, the loader that waits for a file to appear, and whole-file reading. The
 * loader tests drive a fake clock whose time moves only when the loader waits. A callback runs
 * after each wait and can create the temporary file, so each test decides when the file shows up.
 * Each test then checks the waits taken, the lines read and the messages sent to a recording port.
 */
#include "score/FileLines.h"
#include "support/RecordingPort.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace brv {
namespace {

TEST(SplitLines, EveryKindOfLineBreakEndsALine) {
    using Lines = std::vector<std::string_view>;
    EXPECT_EQ(splitLines(""), Lines{});
    EXPECT_EQ(splitLines("a"), Lines{"a"});
    EXPECT_EQ(splitLines("a\r\n"), Lines{"a"});
    EXPECT_EQ(splitLines("a\r\nb\nc\rd"), (Lines{"a", "b", "c", "d"}));
    // A trailing break ends the last line without adding an empty line after it, so "\n\n" gives
    // two lines, not three.
    EXPECT_EQ(splitLines("\n\n"), (Lines{"", ""}));
    // "\r\n" counts as one break, so "\n\r\n" leaves exactly one empty line between "a" and "b".
    EXPECT_EQ(splitLines("a\n\r\nb"), (Lines{"a", "", "b"}));
    // Two lone "\r" are two breaks, while the final "\r" adds no line.
    EXPECT_EQ(splitLines("a\r\rb\r"), (Lines{"a", "", "b"}));
}

// A clock that moves only when the loader waits, and can make the file appear at a given time.
class FakeClock : public RetryClock {
public:
    double nowSeconds() override { return m_now; }
    void wait(double seconds) override {
        waits.push_back(seconds);
        m_now += seconds;
        // The callback runs after time has moved, so a test can create the file between two tries
        // of the loader.
        if (onWait) onWait(m_now);
    }
    std::vector<double> waits;
    std::function<void(double)> onWait;

private:
    double m_now = 1000;
};

class TimedFileLoaderTest : public ::testing::Test {
protected:
    std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        (std::string("brv-loader-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".midxml");
    void TearDown() override { std::filesystem::remove(path); }
};

TEST_F(TimedFileLoaderTest, GivesUpAtTheSecondWarningWithoutLines) {
    FakeClock clock;
    RecordingPort port;
    const FileLines lines = TimedFileLoader(clock).loadFileLines(path.string(), port);
    EXPECT_TRUE(lines.empty());
    // Tries at 0, 3, 6 (no warning yet), 9 (first warning), then gives up at 12.
    EXPECT_EQ(clock.waits, (std::vector<double>{3, 3, 3, 3}));
    EXPECT_EQ(port.messages, (std::vector<std::string>(2, std::string(kFileNotCreatedMessage))));
}

TEST_F(TimedFileLoaderTest, ReadsTheFileOnceItAppears) {
    FakeClock clock;
    clock.onWait = [&](double) {
        // Binary mode keeps the "\r\n" and "\n" exactly as written. The file appears after the
        // second wait, so it is read with no warning and no third wait.
        if (clock.waits.size() == 2) std::ofstream(path, std::ios::binary) << "<MidiFile>\r\nline 2\n";
    };
    RecordingPort port;
    const FileLines lines = TimedFileLoader(clock).loadFileLines(path.string(), port);
    EXPECT_EQ(std::vector<std::string_view>(lines.begin(), lines.end()),
              (std::vector<std::string_view>{"<MidiFile>", "line 2"}));
    EXPECT_EQ(clock.waits.size(), 2u);
    EXPECT_TRUE(port.messages.empty());
}

TEST_F(TimedFileLoaderTest, AFileAppearingAfterTheFirstWarningIsStillRead) {
    FakeClock clock;
    clock.onWait = [&](double) {
        // Written after the third wait; the test expects exactly one warning, yet the file's line
        // is still read.
        if (clock.waits.size() == 3) std::ofstream(path) << "x";
    };
    RecordingPort port;
    const FileLines lines = TimedFileLoader(clock).loadFileLines(path.string(), port);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "x");
    EXPECT_EQ(port.messages.size(), 1u);
}

TEST(ReadWholeFile, AFolderIsNoFile) {
    // An existing folder gives no value, just as a path that does not exist.
    EXPECT_FALSE(readWholeFile(std::filesystem::temp_directory_path().string()).has_value());
    EXPECT_FALSE(readWholeFile("/nonexistent/brv/file").has_value());
}

}  // namespace
}  // namespace brv
