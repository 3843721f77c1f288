// A reading done ahead by another session (as the page's reading worker does) and taken by the
// opening that comes to it: the opening must end exactly as if it had read the file itself.

#include "app/ReadAhead.h"
#include "score/PieceBytes.h"
#include "support/MusicXmlFixture.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

namespace fs = std::filesystem;
using ReadAhead = testing::SessionTest;

// What an opening leaves for the player to see and play.
struct Opened {
    std::string piece;  // as bytes
    std::string log;
    std::vector<std::string> messages;
    std::map<Label, std::string> labels;
    std::map<StatusPart, std::string> status;
    bool operator==(const Opened&) const = default;
};

// A session of its own (its own port and devices) that opens `path` as the window does, with the
// readings `ahead` given (and keeps what it read when `ahead.recording`).
struct OtherSession {
    OtherSession() {
        midi = makeFakeMidiSystem({"Keys"}, {"Synth"}, fake);
        session = std::make_unique<Session>(port, port, *midi);
        session->load();
    }
    ~OtherSession() { session->unload(); }
    Opened open(const std::string& path, ReadingsAhead ahead = {}) {
        session->context().readingsAhead = std::move(ahead);
        session->openFile(path);
        const std::string piece =
            pieceBytes(*session->playState().with([](PlayState& s) { return std::shared_ptr<const Piece>(s.piece); }));
        return {piece, port.log, port.messages, port.labels, port.status};
    }
    ReadingsAhead& ahead() { return session->context().readingsAhead; }

    FakeMidiBackend* fake = nullptr;
    std::unique_ptr<MidiSystem> midi;
    brv::RecordingPort port;
    std::unique_ptr<Session> session;
};

ReadingsAhead recording() {
    ReadingsAhead ahead;
    ahead.recording = true;
    return ahead;
}

std::string twoParts() {
    using namespace musicxml_fixture;
    std::string right, left;
    for (char s : {'C', 'D', 'E', 'F'}) right += note({.step = s, .octave = 5, .duration = 1});
    for (char s : {'C', 'G'}) left += note({.step = s, .octave = 3, .duration = 2});
    return score(part("P1", measure("1", attributes(1) + right) + measure("2", right)) +
                 part("P2", measure("1", attributes(1) + left) + measure("2", left)));
}

TEST_F(ReadAhead, AnOpeningTakesWhatWasReadAheadAndEndsAsIfItHadReadItself) {
    std::vector<std::string> pieces = {write("Duet.mid", testing::twoStepsMidi()), write("Air.xml", twoParts())};
    write("Air.map", " 7 \r\n4\r\n 64 \r\n\r\n,2-40\r\n");
    // Real files too: a song with its piano, and a score played with its repeats.
    const fs::path corpus(BRV_CORPUS_DIR);
    for (const char* name :
         {"midi/schumann-dichterliebe-01-song-piano.mid", "pairs/beethoven-piano-sonatas-11-3.musicxml"})
        if (fs::exists(corpus / name)) {
            fs::copy_file(corpus / name, dir / fs::path(name).filename());
            pieces.push_back((dir / fs::path(name).filename()).string());
        }
    for (const std::string& path : pieces) {
        SCOPED_TRACE(path);
        OtherSession worker, plain, taking;
        (void)worker.open(path, recording());
        const std::string bytes = readingsBytes(worker.ahead());
        ReadingsAhead ahead;
        ASSERT_TRUE(readingsFromBytes(bytes, ahead));
        ASSERT_FALSE(ahead.done.empty());
        const Opened read = plain.open(path);
        EXPECT_EQ(taking.open(path, ahead), read);
        EXPECT_EQ(taking.ahead().taken, 1) << "the reading ahead was not taken";
        EXPECT_TRUE(taking.ahead().done.empty());
        EXPECT_NE(read.piece, pieceBytes(Piece{}));
    }
}

TEST_F(ReadAhead, AReadingFromOtherInputsIsReadAgain) {
    // Ahead without the map that the opening then finds beside the piece, and ahead from what another
    // score left (a MusicXML reading carries the last divisions into the next): neither is taken, and
    // the opening reads what it would have read.
    const std::string duet = write("Duet.mid", testing::twoStepsMidi());
    const std::string score = write("Air.xml", twoParts());
    OtherSession worker, scoreWorker;
    (void)worker.open(duet, recording());
    (void)scoreWorker.open(score, recording());
    ReadingsAhead ahead = worker.ahead();
    ahead.done.merge(scoreWorker.ahead().done);
    ahead.recording = false;
    ASSERT_EQ(ahead.done.size(), 4u);  // each file as made ready (converted, laid out) and as read
    write("Duet.map", " 3 \r\n3\r\n 32 \r\n");

    OtherSession plain, taking;
    EXPECT_EQ(taking.open(duet, ahead), plain.open(duet));
    EXPECT_EQ(taking.ahead().taken, 0);
    const std::string other = write("Other.xml", twoParts() + " ");
    (void)plain.open(other);
    (void)taking.open(other);
    EXPECT_EQ(taking.open(score, ahead), plain.open(score));
    EXPECT_EQ(taking.ahead().taken, 0);
    EXPECT_EQ(taking.ahead().done.size(), 3u);  // the score made ready is the same, and taken
}

TEST(ReadAheadBytes, DamagedBytesAreRefusedWholeAndNothingIsTaken) {
    Piece piece;
    piece.appendPress(kRightHand, 1, "Cn4001");
    piece.RightStepCount = 1;
    piece.Title = "T";
    piece.Time.ticksPerCrotchet = 8;
    piece.Time.bars = {{0, 32, 4, 8}};
    piece.Voices.push_back({"Flute", "", {{1, "Flute", 1, 1, 1}}});
    piece.WrittenBars = {0, 1, 1};
    piece.OrnamentSteps[kRightHand] = {0, -1};
    const std::string bytes = pieceBytes(piece);
    Piece back;
    ASSERT_TRUE(pieceFromBytes(bytes, back));
    EXPECT_EQ(pieceBytes(back), bytes);
    EXPECT_EQ(back.step(kRightHand, 1).press.size(), 1u);  // decoded again
    // Every cut near either end (where the texts and the last tables are), and across the middle.
    for (std::size_t cut = 0; cut < bytes.size(); cut += cut < 300 || cut + 3000 > bytes.size() ? 1 : 97) {
        Piece kept = piece;
        EXPECT_FALSE(pieceFromBytes(bytes.substr(0, cut), kept)) << cut;
        EXPECT_EQ(pieceBytes(kept), bytes) << cut;
    }
    std::string longer = bytes + "x";
    EXPECT_FALSE(pieceFromBytes(longer, back));
    // A count written as huge is refused before any table is made of it.
    std::string huge = bytes;
    huge.replace(26, 8, std::string(7, '\xff') + '\x7f');
    EXPECT_FALSE(pieceFromBytes(huge, back));

    ReadingsAhead ahead;
    ahead.done["x"] = "y";
    EXPECT_FALSE(readingsFromBytes("\x05", ahead));
    EXPECT_EQ(ahead.done.size(), 1u);  // kept as it was
}

}  // namespace
}  // namespace brv
