// Every MusicXML file of the shared corpus reads without a crash or a hang, and its right-hand steps
// in one-hand mode are the distinct start times of its sounding notes, counted here with a real XML
// parser, and no measure overflows.

#include "musicxml/MusicXmlReader.h"
#include "score/FileLines.h"
#include "support/RecordingPort.h"

#include <QFile>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>

namespace brv {
namespace {

// The first <divisions> of each part, for notes that some editors write before it.
std::vector<double> firstDivisions(const std::string& path) {
    QFile file(QString::fromStdString(path));
    std::vector<double> result;
    if (!file.open(QIODevice::ReadOnly)) return result;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == u"part") result.push_back(0);
        if (xml.name() == u"divisions" && !result.empty() && result.back() == 0)
            result.back() = xml.readElementText().toDouble();
    }
    return result;
}

// Distinct (measure of its part, start in crotchets) of the notes that sound: not rests, not grace
// notes, not tie continuations; all parts merged.
std::size_t distinctOnsets(const std::string& path) {
    const std::vector<double> partDivisions = firstDivisions(path);
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    QXmlStreamReader xml(&file);
    std::size_t partIndex = 0;
    std::set<std::pair<long, long long>> onsets;
    long measure = -1;
    double divisions = 1, position = 0, lastOnset = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        const auto name = xml.name();
        if (name == u"part") {
            measure = -1;
            divisions = partIndex < partDivisions.size() && partDivisions[partIndex] > 0 ? partDivisions[partIndex] : 1;
            ++partIndex;
        } else if (name == u"measure") {
            ++measure;
            position = 0;
        } else if (name == u"divisions") {
            divisions = xml.readElementText().toDouble();
        } else if (name == u"backup" || name == u"forward") {
            const bool back = name == u"backup";
            while (!(xml.isEndElement() && (xml.name() == u"backup" || xml.name() == u"forward")) && !xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == u"duration")
                    position += (back ? -1 : 1) * xml.readElementText().toDouble() / divisions;
            }
        } else if (name == u"note") {
            bool chord = false, grace = false, rest = false, tieStop = false;
            double duration = 0;
            while (!(xml.isEndElement() && xml.name() == u"note") && !xml.atEnd()) {
                xml.readNext();
                if (!xml.isStartElement()) continue;
                const auto n = xml.name();
                if (n == u"chord") chord = true;
                if (n == u"grace") grace = true;
                if (n == u"rest") rest = true;
                if (n == u"tie" && xml.attributes().value(QStringLiteral("type")) == QStringLiteral("stop"))
                    tieStop = true;
                if (n == u"duration") duration = xml.readElementText().toDouble() / divisions;
            }
            double onset = chord ? lastOnset : position;
            if (!chord) {
                lastOnset = position;
                position += duration;
            }
            if (!rest && !grace && !tieStop) onsets.insert({measure, std::llround(onset * 100000)});
        }
    }
    return onsets.size();
}

TEST(MusicXmlCorpus, EveryFileReadsAndStepsAtEveryStartTime) {
    const auto dir = std::filesystem::path(BRV_CORPUS_DIR) / "musicxml";
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no MusicXML corpus at " << dir << ": nothing to check";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".xml") continue;
        ++files;
        const std::string name = entry.path().filename().string();
        const auto bytes = readWholeFile(entry.path().string());
        ASSERT_TRUE(bytes) << name;
        RecordingPort port;
        PieceSettings settings;
        MusicXmlCarry carry;
        TextLineSource lines(*bytes);
        const MusicXmlReading read = readMusicXml({entry.path().string(), name, true}, settings, carry, port, lines);
        const int steps = read.piece.RightStepCount;
        EXPECT_GT(steps, 0) << name;
        EXPECT_EQ(std::size_t(steps), distinctOnsets(entry.path().string())) << name;
        EXPECT_EQ(port.log.find("hi ha m"), std::string::npos) << name << ": a measure overflowed";
    }
    EXPECT_GT(files, 0);
}

// Songs whose voice rests through the piano's first bars: the voice part's pickup holds the time
// signature and the tempo, which every bar after it keeps (they were read as 4/4 at 120 when the
// voice's reading began past its pickup).
TEST(MusicXmlCorpus, ASongsBarsHaveTheTimeOfItsPickup) {
    const struct {
        const char* file;
        double crotchetsABar;
        int beats;
        double crotchetsPerMinute;  // 0: none written
    } cases[] = {
        {"schumann-dichterliebe-01-song-piano.xml", 2, 2, 38},
        {"mozart-an-chloe-p1.xml", 4, 2, 0},
    };
    const auto dir = std::filesystem::path(BRV_CORPUS_DIR) / "musicxml";
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no MusicXML corpus at " << dir << ": nothing to check";
    for (const auto& c : cases) {
        const auto bytes = readWholeFile((dir / c.file).string());
        ASSERT_TRUE(bytes) << c.file;
        RecordingPort port;
        PieceSettings settings;
        MusicXmlCarry carry;
        TextLineSource lines(*bytes);
        const MusicXmlReading read =
            readMusicXml({(dir / c.file).string(), c.file, true}, settings, carry, port, lines);
        const PieceTime& time = read.piece.Time;
        ASSERT_GT(time.bars.size(), 2u) << c.file;
        for (std::size_t bar = 0; bar < time.bars.size(); ++bar) {
            EXPECT_EQ(time.bars[bar].length, c.crotchetsABar * time.ticksPerCrotchet) << c.file << " bar " << bar;
            EXPECT_EQ(time.bars[bar].beats, c.beats) << c.file << " bar " << bar;
        }
        if (c.crotchetsPerMinute > 0) {
            ASSERT_FALSE(time.tempo.empty());
            EXPECT_NEAR(60e6 / time.tempo.front().microsPerCrotchet, c.crotchetsPerMinute, 0.01) << c.file;
        }
    }
}

}  // namespace
}  // namespace brv
