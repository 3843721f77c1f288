// Every MIDI file of the shared corpus (real files from other programs) converts, reads, and keeps
// every note-on of its midicsv dump, track by track.

#include "smf/SmfToMidiXml.h"
#include "score/FileLines.h"
#include "score/MidiXmlReader.h"
#include "support/RecordingPort.h"
#include "score/TextHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <tuple>

namespace brv {
namespace {

using NoteOn = std::tuple<long, int, int, int>;  // absolute tick, channel, note, velocity
using Tracks = std::vector<std::vector<NoteOn>>;

// The BRV_CORPUS_DIR environment variable, when set, overrides the corpus folder built into the
// test.
std::filesystem::path corpusDir() {
    if (const char* dir = std::getenv("BRV_CORPUS_DIR")) return dir;
    return BRV_CORPUS_DIR;
}

// Each TrackChunk line opens a new track and restarts the tick at 0. Every Event line adds its
// delta before its kind is checked, so events other than note-ons still move time on. The note and
// velocity come from Data's first and second hex pairs: "3C 64" gives note 60, velocity 100.
Tracks noteOnsOfMidiXml(const std::string& text) {
    Tracks tracks;
    long tick = 0;
    for (const std::string_view view : splitLines(text)) {
        const std::string line(view);
        if (line.find("<TrackChunk") != std::string::npos) {
            tracks.emplace_back();
            tick = 0;
        }
        if (line.find("<Event DeltaTimeTicks=\"") == std::string::npos) continue;
        // The 7 skips the characters of `Ticks="`, so the number is read from its first digit.
        tick += static_cast<long>(leadingNumber(line.substr(line.find("Ticks=\"") + 7)));
        if (line.find("Kind=\"NoteOn\"") == std::string::npos) continue;
        const int channel = static_cast<int>(leadingNumber(line.substr(line.find("Channel=\"") + 9)));
        // Five characters cover the two hex pairs and the space between them.
        const std::string data = line.substr(line.find("Data=\"") + 6, 5);
        tracks.back().emplace_back(tick, channel, std::stoi(data.substr(0, 2), nullptr, 16),
                                   std::stoi(data.substr(3, 2), nullptr, 16));
    }
    return tracks;
}

// midicsv lines: "track, time, Note_on_c, channel, note, velocity"; tracks are numbered from 1.
Tracks noteOnsOfCsv(const std::string& text, std::size_t trackCount) {
    // Sized from our own track count so that tracks without note-ons still compare as empty; a
    // higher track number in the dump grows the list.
    Tracks tracks(trackCount);
    for (const std::string_view view : splitLines(text)) {
        const std::string line(view);
        std::stringstream fields(line);
        std::string track, time, kind, channel, note, velocity;
        std::getline(fields, track, ',');
        std::getline(fields, time, ',');
        std::getline(fields, kind, ',');
        // The space is there because getline splits on commas only, leaving the blank after each
        // one; stoi and stol skip that blank in the numeric fields.
        if (kind != " Note_on_c") continue;
        std::getline(fields, channel, ',');
        std::getline(fields, note, ',');
        std::getline(fields, velocity, ',');
        // midicsv counts tracks from 1, our list from 0.
        const std::size_t index = std::stoul(track) - 1;
        if (index >= tracks.size()) tracks.resize(index + 1);
        tracks[index].emplace_back(std::stol(time), std::stoi(channel), std::stoi(note), std::stoi(velocity));
    }
    return tracks;
}

TEST(Corpus, EveryMidiFileConvertsReadsAndKeepsItsNoteOns) {
    const auto dir = corpusDir() / "midi";
    // Without a corpus the test is skipped rather than failed.
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no MIDI corpus at " << dir << ": nothing to check";

    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".mid") files.push_back(entry.path());
    // Sorting fixes the order of the files, so a failure shows up at the same place on every run.
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());

    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const auto bytes = readWholeFile(path.string());
        ASSERT_TRUE(bytes);
        const SmfConversion conversion = convertSmfToMidiXml(*bytes);
        ASSERT_TRUE(conversion.ok()) << conversion.error;

        const Tracks ours = noteOnsOfMidiXml(conversion.text);
        const auto csv = readWholeFile((path.parent_path() / (path.stem().string() + ".csv")).string());
        ASSERT_TRUE(csv) << "no midicsv dump beside it";
        const Tracks theirs = noteOnsOfCsv(*csv, ours.size());
        ASSERT_EQ(ours.size(), theirs.size());
        // Whole tracks are compared in order: tick, channel, note and velocity must all agree.
        for (std::size_t t = 0; t < ours.size(); ++t) EXPECT_EQ(ours[t], theirs[t]) << "track " << t + 1;

        // The converted text must also read back with no messages and give a piece with steps,
        // bars and voices.
        RecordingPort port;
        PieceSettings settings;
        TextLineSource lines(conversion.text);
        const Piece piece = readMidiXml({path.string() + "xml", path.filename().string(), true}, settings, port, lines);
        EXPECT_TRUE(port.messages.empty()) << port.messages.front();
        EXPECT_EQ(port.label(Label::PieceHeading), "Midi File: " + path.filename().string());
        EXPECT_GT(piece.RightStepCount, 0);
        EXPECT_GT(piece.LastBar, 0);
        EXPECT_GT(piece.VoiceCount, 0);
    }
}

}  // namespace
}  // namespace brv
