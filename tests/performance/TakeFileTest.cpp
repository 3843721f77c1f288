// A take written as a Standard MIDI File reads back, through the program's own converter, mido and
// midicsv alike, with every note-on and note-off in its order, channel, velocity and tick.

#include "smf/SmfToMidiXml.h"
#include "performance/TakeFile.h"
#include "score/AtomicFile.h"
#include "score/FileLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>

namespace brv {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One note event as every reader reports it: absolute tick, status byte with the channel in its
// low nibble, and both data bytes. The defaulted == lets EXPECT_EQ compare whole vectors.
struct Event {
    long tick;
    int status, data1, data2;
    bool operator==(const Event&) const = default;
};

// gtest prints Events with this when an expectation fails; the status is printed in hex, so
// channel 5's note-off shows as 85.
void PrintTo(const Event& e, std::ostream* os) {
    *os << "{" << e.tick << ", " << std::hex << e.status << std::dec << ", " << e.data1 << ", " << e.data2 << "}";
}

// What a take's notes must read back as: each note-on and note-off at the tick of its time, counted
// from one crotchet (half a second) before the first note.
std::vector<Event> expectedNotes(const std::vector<SentMessage>& take) {
    // If the take has no note-on with nonzero velocity, start stays at the clock's epoch and every
    // tick counts from there.
    Clock::time_point start{};
    for (const SentMessage& m : take)
        if ((statusOf(m.message) & 0xF0) == 0x90 && data2Of(m.message) > 0) {
            // The first sounding note-on fixes the origin 500 ms earlier, so that note lands one
            // crotchet into the file. In sampleTake it is at 1000 µs, so the origin is 499000 µs
            // before the take's start.
            start = m.at - std::chrono::milliseconds(500);
            break;
        }
    std::vector<Event> events;
    for (const SentMessage& m : take) {
        const int kind = statusOf(m.message) & 0xF0;
        // Only note-ons and note-offs are kept; controllers and the 0xF8 tick are dropped. A
        // note-on with velocity 0 keeps its 0x90 status, so sampleTake's ten messages give six
        // events.
        if (kind != 0x80 && kind != 0x90) continue;
        const long micros = long(std::chrono::duration_cast<std::chrono::microseconds>(m.at - start).count());
        // Microseconds become ticks in proportion and are rounded to the nearest. With the 480
        // ticks and 500000 µs a crotchet that the midicsv test finds in the header, the first
        // note, 500000 µs after the origin, lands on tick 480.
        events.push_back({std::lround(double(micros) * kTakeTicksPerCrotchet / kTakeMicrosecondsPerCrotchet),
                          statusOf(m.message), data1Of(m.message), data2Of(m.message)});
    }
    return events;
}

// Runs a shell command and returns everything it wrote to standard output. Standard error is not
// captured unless the command redirects it. If popen fails the result is empty, and pclose, as the
// deleter, closes the pipe on every return.
std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return out;
    char buffer[4096];
    // Reads 4096-byte chunks until fread returns 0.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
    return out;
}

// A take of two hands, a pedal, a clock tick and a chord, at times up to some seconds.
std::vector<SentMessage> sampleTake(Clock::time_point start) {
    using std::chrono::microseconds;
    auto at = [&](long us) { return start + microseconds(us); };
    // The messages cover a local-control controller, a pedal on channel 3, a clock byte, a note-on
    // with velocity 0, and channel-5 notes with a nonzero release velocity. Two events fall one
    // microsecond apart, at 520833 and 520834, to test tick rounding.
    return {
        {at(0), packShortMessage(0xB0, 122, 0)},       {at(1000), packShortMessage(0x90, 60, 100)},
        {at(1000), packShortMessage(0x90, 64, 90)},    {at(250500), packShortMessage(0xB3, 64, 127)},
        {at(300000), packShortMessage(0xF8, 0)},       {at(520833), packShortMessage(0x80, 60, 0)},
        {at(520834), packShortMessage(0x90, 64, 0)},   {at(1999999), packShortMessage(0x95, 36, 1)},
        {at(7654321), packShortMessage(0x85, 36, 64)}, {at(7654321), packShortMessage(0xB0, 64, 0)},
    };
}

// A take written once, and what each reader must find in it.
class TakeReadBack : public ::testing::Test {
protected:
    void SetUp() override {
        const Clock::time_point start = Clock::now();
        const std::vector<SentMessage> take = sampleTake(start);
        expected = expectedNotes(take);
        // Six of the ten messages are note events.
        ASSERT_EQ(expected.size(), 6u);
        bytes = takeToSmf(take, start, "Ode to Joy");
        // The file is named after the running test, so each test writes its own file.
        file = fs::temp_directory_path() /
               ("brv-take-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".mid");
        // An empty string back is taken as a successful write.
        ASSERT_EQ(writeFileAtomically(file.string(), bytes), "");
    }
    // gtest runs TearDown after a failed test too, so no file is left behind.
    void TearDown() override { fs::remove(file); }
    std::vector<Event> expected;
    std::string bytes;
    fs::path file;
};

TEST_F(TakeReadBack, ThroughTheProgramsOwnConverter) {
    const SmfConversion converted = convertSmfToMidiXml(bytes);
    ASSERT_TRUE(converted.ok()) << converted.error;
    std::vector<Event> ours;
    long tick = 0;
    // Captures the delta, kind, channel and the two hex data bytes of a note line.
    const std::regex event(
        R"re(DeltaTimeTicks="(\d+)" Kind="(NoteOn|NoteOff)" Channel="(\d+)" Data="([0-9A-F]{2}) ([0-9A-F]{2})")re");
    std::istringstream lines(converted.text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        // Every line with a delta advances the tick, not only note lines, so controller and meta
        // deltas count toward a note's absolute tick. 16 is the length of DeltaTimeTicks=" and
        // stol stops at the closing quote.
        if (line.find("DeltaTimeTicks=\"") != std::string::npos)
            tick += std::stol(line.substr(line.find("DeltaTimeTicks=\"") + 16));
        if (!std::regex_search(line, m, event)) continue;
        // The status is rebuilt from kind and channel, for example NoteOff on channel 5 gives
        // 0x85.
        ours.push_back({tick, (m[2] == "NoteOn" ? 0x90 : 0x80) | std::stoi(m[3]), std::stoi(m[4], nullptr, 16),
                        std::stoi(m[5], nullptr, 16)});
    }
    EXPECT_EQ(ours, expected);
    EXPECT_NE(converted.text.find("Ode to Joy"), std::string::npos);
}

// mido, as Debian packages it (python3-mido).
TEST_F(TakeReadBack, ThroughMido) {
    // Skips if python3 is absent or if importing mido prints anything; its errors reach the output
    // through 2>&1.
    if (!fs::exists("/usr/bin/python3") || run("/usr/bin/python3 -c 'import mido' 2>&1") != "")
        GTEST_SKIP() << "python3-mido is not installed";
    // The script prints the file type, ticks a beat and track count, then the absolute tick, kind,
    // channel, note and velocity of each note in the first track.
    const std::string out = run("/usr/bin/python3 -c 'import mido,sys\nf=mido.MidiFile(sys.argv[1])\nprint(f.type, "
                                "f.ticks_per_beat, len(f.tracks))\nt=0\nfor m in f.tracks[0]:\n t+=m.time\n if "
                                "m.type in (\"note_on\",\"note_off\"): print(t, m.type, m.channel, m.note, "
                                "m.velocity)' " +
                                file.string());
    // A type-0 file of one track at 480 ticks a crotchet.
    std::string wanted = "0 480 1\n";
    for (const Event& e : expected)
        wanted += std::to_string(e.tick) + ((e.status & 0xF0) == 0x90 ? " note_on " : " note_off ") +
                  std::to_string(e.status & 0x0F) + " " + std::to_string(e.data1) + " " + std::to_string(e.data2) +
                  "\n";
    EXPECT_EQ(out, wanted);
}

// midicsv, the tool the corpus dumps were made with.
TEST_F(TakeReadBack, ThroughMidicsv) {
    if (!fs::exists("/usr/bin/midicsv")) GTEST_SKIP() << "midicsv is not installed";
    const std::string csv = run("/usr/bin/midicsv " + file.string());
    std::vector<Event> dumped;
    // Matches the note records of track 1: tick, on or off, channel, note and velocity.
    const std::regex note(R"re(1, (\d+), Note_(on|off)_c, (\d+), (\d+), (\d+))re");
    for (std::sregex_iterator it(csv.begin(), csv.end(), note), end; it != end; ++it) {
        const std::smatch& m = *it;
        dumped.push_back(
            {std::stol(m[1]), (m[2] == "on" ? 0x90 : 0x80) | std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])});
    }
    EXPECT_EQ(dumped, expected);
    // Format 0, one track, a division of 480.
    EXPECT_NE(csv.find("0, 0, Header, 0, 1, 480"), std::string::npos) << csv;
    EXPECT_NE(csv.find("1, 0, Tempo, 500000"), std::string::npos) << csv;
    EXPECT_NE(csv.find("1, 0, Time_signature, 4, 2, 24, 8"), std::string::npos) << csv;
    EXPECT_NE(csv.find("End_track"), std::string::npos) << csv;
}

// A player who waits long after Start, and the controllers the program itself sends around playing:
// the file starts one crotchet before the first note and holds the performance alone.
TEST(TakeFile, StartsABeatBeforeTheFirstNoteWithoutTheProgramsOwnControllers) {
    using std::chrono::milliseconds;
    // Everything from the first channel loop to 23600 ms stands for what the program sends around
    // playing: local control off and then on for all 16 channels, and at the end sustain off,
    // controller 123 and controller 120.
    const Clock::time_point start = Clock::now();
    std::vector<SentMessage> take;
    for (std::uint8_t channel = 0; channel < 16; ++channel)
        take.push_back({start, packShortMessage(std::uint8_t(0xB0 | channel), 122, 0)});  // local control off
    // It comes 22.4 s before the origin half a second ahead of the note, and the test expects it
    // at tick 0.
    take.push_back({start + milliseconds(100), packShortMessage(0xC0, 5)});               // before the beat: tick 0
    take.push_back({start + milliseconds(23000), packShortMessage(0x90, 60, 100)});
    // 100 ms after the note-on is 96 ticks, so the pedal is expected at 480 + 96 = 576.
    take.push_back({start + milliseconds(23100), packShortMessage(0xB0, 64, 127)});
    take.push_back({start + milliseconds(23500), packShortMessage(0x80, 60, 0)});
    for (const int controller : {64, 123, 120})
        take.push_back({start + milliseconds(23600), packShortMessage(0xB0, std::uint8_t(controller), 0)});
    for (std::uint8_t channel = 0; channel < 16; ++channel)
        take.push_back({start + milliseconds(23600), packShortMessage(std::uint8_t(0xB0 | channel), 122, 127)});

    const SmfConversion converted = convertSmfToMidiXml(takeToSmf(take, start, "Waited"));
    ASSERT_TRUE(converted.ok()) << converted.error;
    std::vector<std::string> events;  // "tick Kind Data" of every event after the track name
    long tick = 0;
    // The channel group is optional, so meta events such as Tempo, which have no channel, match
    // too.
    const std::regex event(R"re(DeltaTimeTicks="(\d+)" Kind="(\w+)"(?: Channel="\d+")? Data="([0-9A-F ]+)")re");
    std::istringstream lines(converted.text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        // Deltas of lines that do not match, and of the track name, are not added here.
        if (!std::regex_search(line, m, event) || m[2] == "TrackName") continue;
        tick += std::stol(m[1]);
        events.push_back(std::to_string(tick) + " " + std::string(m[2]) + " " + std::string(m[3]));
    }
    // Of the closing messages, only the sustain release at 1056 stays; controllers 122, 123 and
    // 120 do not appear. EndOfTrack shares its tick.
    EXPECT_EQ(events,
              (std::vector<std::string>{"0 TimeSignature 58 04 04 02 18 08", "0 Tempo 51 03 07 A1 20",
                                        "0 ProgramChange 05", "480 NoteOn 3C 64", "576 ControlChange 40 7F",
                                        "960 NoteOff 3C 00", "1056 ControlChange 40 00", "1056 EndOfTrack 2F 00"}));
}

}  // namespace
}  // namespace brv
