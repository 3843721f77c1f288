// MusicXML as files come: compressed archives, any layout, damaged or of another kind. Small
// fixtures for each case, and the real files of the corpus minified, re-indented and compressed.

#include "app/PieceReading.h"
#include "musicxml/MusicXmlSource.h"
#include "score/FileLines.h"
#include "support/MusicXmlFixture.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace brv {
namespace {

namespace fs = std::filesystem;
using namespace musicxml_fixture;

// Gives a path in a shared temp folder, creating the folder first; files of the same name are
// overwritten by later calls, so each caller writes and reads back straight away.
fs::path scratch(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / "brv-musicxml-source";
    fs::create_directories(dir);
    return dir / name;
}

// An archive with the given entries (name, bytes), written by libzip as notation programs write them.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    const fs::path path = scratch("made.zip");
    fs::remove(path);
    int error = 0;
    // ZIP_TRUNCATE together with the remove above makes every call start from an empty archive, so
    // entries from an earlier call never leak in.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    if (!archive) return {};
    for (const auto& [name, bytes] : entries) {
        // With freep 0, libzip keeps pointing at the caller's bytes and reads them only at
        // zip_close, so the entries must outlive the close below, which they do as the caller's
        // vector.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        EXPECT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
    }
    EXPECT_EQ(zip_close(archive), 0);
    // The archive comes back as its raw bytes, so the tests feed prepareMusicXml exactly what a
    // .mxl file on disk would hold.
    return readWholeFile(path.string()).value_or("");
}

// A minimal META-INF/container.xml whose single rootfile names root as the score inside the
// archive.
std::string container(const std::string& root) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<container>\n<rootfiles>\n<rootfile full-path=\"" + root +
           "\" media-type=\"application/vnd.recordare.musicxml+xml\"/>\n</rootfiles>\n</container>\n";
}

// One part, one measure, two notes of duration 1 (C by default, then D); it is the well-formed
// base the failure cases below damage.
std::string smallScore() {
    return score(part("P1", measure("1", attributes(1) + note({.duration = 1}) + note({.step = 'D', .duration = 1}))));
}

// Each kind of unreadable input must fail with no text and an error that begins with the expected
// words.
TEST(PrepareMusicXml, RefusesWhatCannotBeReadWithOneClearMessage) {
    const std::string good = smallScore();
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;  // the start of the message
    };
    // Most messages are checked only by their start, so line numbers or details that follow may
    // vary; the broken tag and wrong encoding cases pin the exact line, 19 and 5, in smallScore's
    // layout.
    const Case cases[] = {
        {"cut in half", good.substr(0, good.size() / 2), "This MusicXML file is damaged at line "},
        {"a broken tag", std::regex_replace(good, std::regex("</step>"), "</stp>"),
         "This MusicXML file is damaged at line 19: Opening and ending tag mismatch. Nothing was read."},
        {"a wrong encoding", std::regex_replace(good, std::regex("Piano"), "Pi\xE0no"),
         "This MusicXML file is damaged at line 5: it holds bytes that are not UTF-8 text (a wrong encoding)."},
        {"an encoding that cannot be read", std::regex_replace(good, std::regex("UTF-8"), "Shift_JIS"),
         "This MusicXML file is written in the shift_jis"},
        {"a timewise score", "<?xml version=\"1.0\"?>\n<score-timewise>\n</score-timewise>\n",
         "This is a timewise MusicXML score, which cannot be read"},
        {"an opus", "<opus>\n<score xlink:href=\"a.xml\"/>\n</opus>\n", "This MusicXML file is an opus"},
        {"unrelated XML", "<html>\n<body/>\n</html>\n",
         "This file is not a MusicXML score: its first element is <html>."},
        {"no element at all", "<?xml version=\"1.0\"?>\n", "This MusicXML file is damaged at line "},
        {"an empty file", "", "This file is empty: nothing was read."},
        {"a file of blanks", " \r\n\t", "This file holds nothing but blanks: nothing was read."},
        {"a broken archive", "PK\x03\x04 not really an archive", "This .mxl file is not a readable archive ("},
        {"an archive without a score", zipOf({{"readme.txt", "hello"}}), "This .mxl file holds no MusicXML score"},
        {"an archive naming a missing score", zipOf({{"META-INF/container.xml", container("score.xml")}}),
         "This .mxl file names its score score.xml, but holds no such file"},
        {"an archive holding a damaged score",
         zipOf({{"META-INF/container.xml", container("s.xml")}, {"s.xml", good.substr(0, 100)}}),
         "This MusicXML file is damaged at line "},
    };
    // The case name is streamed into each failure so a broken case can be told apart.
    for (const Case& c : cases) {
        const MusicXmlText text = prepareMusicXml(c.bytes);
        EXPECT_FALSE(text.ok()) << c.name;
        // Failure must never hand back partial text alongside the error.
        EXPECT_TRUE(text.text.empty()) << c.name;
        // rfind with position 0 can only match at the very start, so this is a prefix test: it
        // yields 0 exactly when error begins with the message.
        EXPECT_EQ(text.error.rfind(c.message, 0), 0u) << c.name << ": " << text.error;
    }
    // Loading by path adds its own message when the file cannot be opened at all.
    EXPECT_EQ(loadMusicXml("/no/such/file.xml").error, "The file /no/such/file.xml could not be read.");
    // An .mxl file that is no zip archive says so, whatever it holds.
    const std::string notZip = (std::filesystem::temp_directory_path() / "brv-not-a-zip.MXL").string();
    // The upper-case .MXL extension still marks the file as an archive, so valid partwise XML
    // inside it is refused rather than read as plain XML.
    std::ofstream(notZip) << "<?xml version=\"1.0\"?>\n<score-partwise>\n</score-partwise>\n";
    EXPECT_EQ(loadMusicXml(notZip).error, "The file " + notZip +
                                              " is not a compressed MusicXML file: an .mxl file is a zip archive, and "
                                              "this one is not. Nothing was read.");
    std::filesystem::remove(notZip);
}

TEST(PrepareMusicXml, TakesTheRootFileOfAnArchive) {
    // The G note makes this score differ from smallScore, so the comparisons show which entry was
    // taken.
    const std::string other = score(part("P1", measure("1", attributes(1) + note({.step = 'G', .duration = 1}))));
    // The container names the score, wherever it lies; without one, the first score at the top.
    const MusicXmlText named = prepareMusicXml(zipOf({{"first.xml", other},
                                                      {"META-INF/container.xml", container("scores/piece.musicxml")},
                                                      {"scores/piece.musicxml", smallScore()}}));
    EXPECT_EQ(named.error, "");
    EXPECT_EQ(named.text, smallScore());
    // No container here: deep/inner.xml comes first but sits in a folder, so Top.MusicXML, the
    // first top-level score, wins over later.xml; its capitalised extension still counts as a
    // score.
    const MusicXmlText first = prepareMusicXml(
        zipOf({{"deep/inner.xml", smallScore()}, {"Top.MusicXML", other}, {"later.xml", smallScore()}}));
    EXPECT_EQ(first.text, other);
}

TEST(PrepareMusicXml, AnArchivedScoreLargerThan64MegabytesIsNotUnpacked) {
    // The comment adds kMaxScoreBytes spaces, so the unpacked entry exceeds the limit by the size
    // of smallScore plus the eight bytes of the comment marks, while the run of spaces packs small
    // inside the archive.
    const std::string huge = smallScore() + "<!--" + std::string(kMaxScoreBytes, ' ') + "-->\n";
    const MusicXmlText text =
        prepareMusicXml(zipOf({{"META-INF/container.xml", container("big.xml")}, {"big.xml", huge}}));
    // The refusal names the entry given by the container.
    EXPECT_EQ(text.error, "The score big.xml in this .mxl file is larger than 64 MB: it is not read.");
}

TEST(PrepareMusicXml, LaysOutOneElementPerLineKeepingWhatWasWritten) {
    const std::string minified =
        "<?xml version='1.0' encoding='UTF-8'?><!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD\" "
        "\"http://www.musicxml.org/dtds/partwise.dtd\"><score-partwise version='3.1'><work><work-title>Tom &amp; "
        "Jerry</work-title></work><!-- a <comment> --><part id='P1'><measure number='1' implicit='no'><note>"
        "<rest/><duration>4</duration></note><note><pitch><step>C</step></pitch><tie type=\"start\"></tie>"
        "</note></measure></part></score-partwise>";
    // Every element, the declaration, the DOCTYPE and the comment go on a line of their own, each
    // ending with a newline; text, entities such as &amp;, quote styles and an empty element
    // written as a start and end tag are kept as written.
    const std::string expected =
        "<?xml version='1.0' encoding='UTF-8'?>\n<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD\" "
        "\"http://www.musicxml.org/dtds/partwise.dtd\">\n<score-partwise version='3.1'>\n<work>\n<work-title>Tom "
        "&amp; Jerry</work-title>\n</work>\n<!-- a <comment> -->\n<part id='P1'>\n<measure number='1' "
        "implicit='no'>\n<note>\n<rest/>\n<duration>4</duration>\n</note>\n<note>\n<pitch>\n<step>C</step>\n"
        "</pitch>\n<tie type=\"start\"></tie>\n</note>\n</measure>\n</part>\n</score-partwise>\n";
    // The check is what decides whether prepareMusicXml re-lays the text at all.
    EXPECT_FALSE(isOneElementPerLine(minified));
    EXPECT_EQ(prepareMusicXml(minified).text, expected);
    EXPECT_TRUE(isOneElementPerLine(expected));
    // A file laid out so already is kept byte for byte, indentation and line ends included.
    const std::string laidOut =
        "<score-partwise>\r\n  <part id=\"P1\">\r\n\t<step>C</step>\r\n  </part>\r\n</score-partwise>";
    // No newline is added at the end either, since the file already passes the
    // one-element-per-line check.
    EXPECT_EQ(prepareMusicXml(laidOut).text, laidOut);
    // UTF-16, as some programs write it, becomes UTF-8.
    std::string utf16 = "\xFF\xFE";
    // A little-endian UTF-16 file: the FF FE mark, then each ASCII character followed by a zero
    // byte.
    for (char c : std::string("<score-partwise><part-list/></score-partwise>")) utf16 += {c, '\0'};
    EXPECT_EQ(prepareMusicXml(utf16).text, "<score-partwise>\n<part-list/>\n</score-partwise>\n");

    // A line may hold one element with its text, plain text, or a comment whose inner tags do not
    // count; two elements, a closing tag followed by another tag, or a comment followed by a tag
    // make the check fail.
    const std::pair<const char*, bool> lines[] = {
        {"<a>\n<b>text</b>\n</a>", true}, {"<a><b/></a>", false},       {"<a>x</b>", false},
        {"<b/>text</b>", false},          {"<!-- x --><a>", false},     {"plain text", true},
        {"<a attr=\"1\">t</a>", true},    {"  <!-- <a> <b> -->", true}, {"</a><a>", false},
        {"<a>1</a><b>2</b>", false},
    };
    for (const auto& [text, one] : lines) EXPECT_EQ(isOneElementPerLine(text), one) << text;
}

// The same score minified or re-indented reads exactly as written: the steps tool's JSON is the same
// byte for byte, for every file of the corpus.
TEST(PrepareMusicXml, EveryCorpusFileReadsTheSameMinifiedAndReindented) {
    const fs::path dir = fs::path(BRV_CORPUS_DIR) / "musicxml";
    // Without the corpus directory the test is skipped rather than failed, so it also runs where
    // only the fixtures exist.
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no MusicXML corpus at " << dir << ": nothing to check";
    // Runs the full reading path on a file; an empty string from readPieceFile means success, and
    // the JSON is what gets compared.
    auto json = [](const fs::path& file) {
        ReadingOptions options;
        options.file = file.string();
        PieceReading reading;
        EXPECT_EQ(readPieceFile(options, reading), "") << file;
        return pieceJson(reading);
    };
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".xml") continue;
        ++files;
        const std::string name = entry.path().filename().string();
        // The file was just listed by the directory walk, so the optional is taken as present.
        const std::string bytes = *readWholeFile(entry.path().string());
        const std::string original = json(entry.path());
        // Removing all whitespace between a closing and an opening angle bracket gives a one-line,
        // minified file in place of the original, written in binary so no line ends are rewritten.
        std::ofstream(scratch(name), std::ios::binary) << std::regex_replace(bytes, std::regex(">\\s+<"), "><");
        EXPECT_EQ(json(scratch(name)), original) << name << " minified";
        std::string tabs;
        std::istringstream in(bytes);
        for (std::string line; std::getline(in, line);) {
            const std::size_t text = line.find_first_not_of(" \t");
            // Leading blanks become half as many tabs, rounded up: 4 spaces give 2 tabs, 3 give 2,
            // 1 gives 1, and a blank line stays empty.
            tabs += std::string(text == std::string::npos ? 0 : (text + 1) / 2, '\t') +
                    (text == std::string::npos ? "" : line.substr(text)) + "\n";
        }
        std::ofstream(scratch(name), std::ios::binary) << tabs;
        EXPECT_EQ(json(scratch(name)), original) << name << " re-indented with tabs";
    }
    // Guards against a corpus folder with no .xml files, which would otherwise pass having checked
    // nothing.
    EXPECT_GT(files, 0);
}

// Compressed scores made by another notation program read exactly as their root file extracted,
// with as many right-hand steps as the uncompressed original.
TEST(PrepareMusicXml, EveryCompressedCorpusFileReadsAsItsRootFile) {
    const fs::path corpus = BRV_CORPUS_DIR;
    // Skipped the same way when the compressed corpus is absent.
    if (!fs::is_directory(corpus / "mxl")) GTEST_SKIP() << "no compressed corpus at " << corpus / "mxl";
    auto read = [](const fs::path& file) {
        ReadingOptions options;
        options.file = file.string();
        PieceReading reading;
        EXPECT_EQ(readPieceFile(options, reading), "") << file;
        return reading.piece;
    };
    int files = 0;
    for (const auto& entry : fs::directory_iterator(corpus / "mxl")) {
        if (entry.path().extension() != ".mxl") continue;
        ++files;
        const std::string stem = entry.path().stem().string();
        // The root file, taken out with libzip itself: the name META-INF/container.xml gives.
        int error = 0;
        // The archive is opened directly with libzip, independently of the reader under test, to
        // get the reference root file.
        zip_t* archive = zip_open(entry.path().c_str(), ZIP_RDONLY, &error);
        ASSERT_NE(archive, nullptr) << stem;
        auto entryText = [&](const std::string& name) {
            zip_stat_t stat;
            EXPECT_EQ(zip_stat(archive, name.c_str(), 0, &stat), 0) << name;
            // stat.size is the unpacked size, so the buffer holds the whole entry.
            std::string bytes(stat.size, '\0');
            zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
            EXPECT_EQ(zip_fread(file, bytes.data(), stat.size), zip_int64_t(stat.size));
            zip_fclose(file);
            return bytes;
        };
        std::smatch root;
        const std::string containerText = entryText("META-INF/container.xml");
        // The first full-path attribute in the container is taken as the root file's name.
        ASSERT_TRUE(std::regex_search(containerText, root, std::regex("full-path=\"([^\"]+)\""))) << stem;
        std::ofstream(scratch(stem + ".xml"), std::ios::binary) << entryText(root[1]);
        zip_close(archive);

        const Piece packed = read(entry.path());
        const Piece extracted = read(scratch(stem + ".xml"));
        // Each archive must have an uncompressed file of the same stem in the musicxml folder.
        const Piece original = read(corpus / "musicxml" / (stem + ".xml"));
        // A nonzero count keeps the comparisons below from passing on two empty readings.
        EXPECT_GT(packed.RightStepCount, 0) << stem;
        EXPECT_EQ(packed.PressText, extracted.PressText) << stem;
        EXPECT_EQ(packed.ReleaseText, extracted.ReleaseText) << stem;
        EXPECT_EQ(packed.BarStart, extracted.BarStart) << stem;
        EXPECT_EQ(packed.VoiceCount, extracted.VoiceCount) << stem;
        EXPECT_EQ(packed.LastBar, extracted.LastBar) << stem;
        // Only the right-hand step count is compared with the uncompressed original; the other
        // fields are compared with the extracted root file.
        EXPECT_EQ(packed.RightStepCount, original.RightStepCount) << stem;
    }
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace brv
