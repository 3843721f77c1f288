// What a press plays and whether the left hand plays by itself: kept per piece beside its map,
// handed to the engine as the hand mode allows, and what waits to sound is silenced by Stop, a
// jump and All notes off.

#include "support/SessionFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace brv {
namespace {

namespace fs = std::filesystem;
using namespace testing;

class PlayingChoices : public PieceOptions {
protected:
    TimedPlay engineChoice() {
        return state([](PlayState& s) {
            TimedPlay copy;
            copy.plays = s.timed.plays;
            copy.leftFollows = s.timed.leftFollows;
            copy.plan = s.timed.plan;
            return copy;
        });
    }
    PressPlays checkedPlays() {
        EXPECT_EQ(port.isChecked(Control::PressPlaysStep) + port.isChecked(Control::PressPlaysBeat) +
                      port.isChecked(Control::PressPlaysBar),
                  1);
        return port.isChecked(Control::PressPlaysBar)    ? PressPlays::Bar
               : port.isChecked(Control::PressPlaysBeat) ? PressPlays::Beat
                                                         : PressPlays::Step;
    }
};

TEST_F(PlayingChoices, EachPieceKeepsItsOwnBesideItsMapAndTheMapIsLeftAlone) {
    const std::string piece = write("piece.mid", twoVoices());
    const std::string other = write("other.mid", twoVoices());
    openMidi(piece);
    port.messages.clear();  // what the converter said of the file
    EXPECT_EQ(checkedPlays(), PressPlays::Step);
    EXPECT_EQ(engineChoice().plan, nullptr);  // the engine plays a step, as ever

    session->choosePressPlays(PressPlays::Beat);
    EXPECT_EQ(checkedPlays(), PressPlays::Beat);
    EXPECT_EQ(engineChoice().plays, PressPlays::Beat);
    EXPECT_NE(engineChoice().plan, nullptr);
    EXPECT_EQ(readWholeFile((dir / "piece.play").string()).value_or(""),
              "Brenvolada playing\npress-plays=beat\nleft-hand-plays-by-itself=no\n");
    EXPECT_FALSE(fs::exists(dir / "piece.map"));

    openMidi(other);
    EXPECT_EQ(checkedPlays(), PressPlays::Step);
    EXPECT_EQ(engineChoice().plays, PressPlays::Step);
    openMidi(piece);
    EXPECT_EQ(checkedPlays(), PressPlays::Beat);
    EXPECT_EQ(engineChoice().plays, PressPlays::Beat);

    // Back to the default: no file is needed any more.
    port.messages.clear();
    session->choosePressPlays(PressPlays::Step);
    EXPECT_FALSE(fs::exists(dir / "piece.play"));
    EXPECT_TRUE(port.messages.empty());
}

TEST_F(PlayingChoices, AFileThatCannotBeReadOrWrittenIsToldAndChangesNothingElse) {
    const std::string piece = write("piece.mid", twoVoices());
    write("piece.play", "Brenvolada playing\npress-plays=minuet\n");
    openMidi(piece);
    ASSERT_EQ(port.messages.size(), 2u);
    EXPECT_EQ(port.messages[0], "The way of playing kept in " + (dir / "piece.play").string() +
                                    " could not be read: \"minuet\" is no way a press plays (step, beat or bar). "
                                    "A press plays a step.");
    EXPECT_EQ(checkedPlays(), PressPlays::Step);
    EXPECT_EQ(readWholeFile((dir / "piece.play").string()).value_or(""), "Brenvolada playing\npress-plays=minuet\n");

    // Where the file cannot be written, the choice holds for now and the player is told.
    fs::remove(dir / "piece.play");
    fs::create_directory(dir / "piece.play");
    port.messages.clear();
    session->choosePressPlays(PressPlays::Bar);
    EXPECT_EQ(engineChoice().plays, PressPlays::Bar);
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].rfind("The way of playing could not be kept for this piece: ", 0), 0u)
        << port.messages[0];
    EXPECT_TRUE(fs::is_directory(dir / "piece.play"));
}

TEST_F(PlayingChoices, TheLeftHandPlaysByItselfOnlyWithTwoHands) {
    openMidi(write("piece.mid", twoVoices()));
    session->toggleLeftPlaysItself();
    EXPECT_TRUE(port.isChecked(Control::LeftPlaysItself));
    EXPECT_FALSE(port.isEnabled(Control::LeftPlaysItself));
    EXPECT_FALSE(engineChoice().leftFollows);  // one hand: there is no left hand to follow

    port.answers = {"1", "2"};
    session->selectTwoHands();
    EXPECT_TRUE(port.isEnabled(Control::LeftPlaysItself));
    EXPECT_TRUE(engineChoice().leftFollows);
    EXPECT_NE(engineChoice().plan, nullptr);  // a step a press, the left hand on the right hand's clock
    EXPECT_EQ(readWholeFile((dir / "piece.play").string()).value_or(""),
              "Brenvolada playing\npress-plays=step\nleft-hand-plays-by-itself=yes\n");

    session->selectOneHand();
    EXPECT_FALSE(engineChoice().leftFollows);
    EXPECT_TRUE(port.isChecked(Control::LeftPlaysItself));  // kept for when two hands come back
}

TEST_F(PlayingChoices, EveryBeatTakesAPressIsKeptWithTheOtherChoices) {
    openMidi(write("piece.mid", twoVoices()));
    EXPECT_FALSE(port.isEnabled(Control::EveryBeat));  // a step a press has no beats to beat
    session->choosePressPlays(PressPlays::Beat);
    EXPECT_TRUE(port.isEnabled(Control::EveryBeat));
    session->toggleEveryBeat();
    EXPECT_TRUE(port.isChecked(Control::EveryBeat));
    EXPECT_TRUE(state([](PlayState& s) { return s.timed.plan && s.timed.plan->everyBeat; }));
    const std::string file = (dir / "piece.play").string();
    EXPECT_EQ(readWholeFile(file).value_or(""),
              "Brenvolada playing\npress-plays=beat\nleft-hand-plays-by-itself=no\nevery-beat-takes-a-press=yes\n");
    openMidi(write("other.mid", twoVoices()));
    EXPECT_FALSE(port.isChecked(Control::EveryBeat));
    openMidi((dir / "piece.mid").string());
    EXPECT_TRUE(port.isChecked(Control::EveryBeat));

    PlayingChoice read;
    EXPECT_EQ(readPlayingFileText("Brenvolada playing\nevery-beat-takes-a-press=maybe\n", read),
              "\"maybe\" is neither yes nor no");
    EXPECT_FALSE(read.everyBeat);
}

// Four crotchets C5 D5 E5 F5 at 600 a minute (100 ms each), no metre: one bar of four time units.
std::string quickBar() {
    return smf::header(1, 2, 480) + smf::track("00 FF 51 03 01 86 A0") + noteTrack(0, {72, 74, 76, 77}, 480);
}

class WaitingNotes : public PlayingChoices {
protected:
    void SetUp() override {
        PlayingChoices::SetUp();
        open(quickBar());
        session->playback().keepOwnTime([this] { return now; });
        session->choosePressPlays(PressPlays::Bar);
    }
    PlayClock::time_point now{};
};

TEST_F(WaitingNotes, StopAJumpAndAllNotesOffSilenceWhatWaits) {
    struct Case {
        const char* what;
        std::function<void(Session&)> silence;
    } cases[] = {
        {"Stop", [](Session& s) { s.playback().stop(); }},
        {"All notes off", [](Session& s) { s.allNotesOff(); }},
        {"Next bar", [](Session& s) { s.playback().nextBar(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        now = {};
        ASSERT_TRUE(session->startPlaying());
        fake->clearSent();
        fake->deliver("Keys", {NoteOn(80, 90)});
        now += std::chrono::milliseconds(150);
        session->engine().soundDue(now);  // C5 sounded at the press, D5 at 100 ms
        EXPECT_EQ(fake->sent("Synth"), (std::vector<ShortMessage>{NoteOn(72, 90), noteOff(72), NoteOn(74, 90)}));
        c.silence(*session);
        const auto sent = fake->sent("Synth");
        EXPECT_NE(std::find(sent.begin(), sent.end(), noteOff(74)), sent.end());
        fake->clearSent();
        now += std::chrono::seconds(10);
        EXPECT_EQ(session->engine().soundDue(now), std::nullopt);
        EXPECT_TRUE(fake->sent("Synth").empty());  // E5 and F5 never come
        session->playback().stop();
    }
}

TEST_F(PlayingChoices, TheSchedulingThreadSendsTheBarAndTheTakeKeepsItInOrder) {
    open(quickBar());
    session->choosePressPlays(PressPlays::Bar);
    ASSERT_TRUE(session->startPlaying());
    fake->clearSent();
    fake->deliver("Keys", {NoteOn(80, 90)});
    ASSERT_TRUE(fake->waitForSent("Synth", 8, std::chrono::seconds(10)));
    session->playback().stop();
    std::vector<SentMessage> notes;
    for (const SentMessage& m : midi->take())
        if ((statusOf(m.message) & 0xE0) == 0x80) notes.push_back(m);
    std::vector<ShortMessage> messages;
    for (const SentMessage& m : notes) messages.push_back(m.message);
    EXPECT_EQ(messages, (std::vector<ShortMessage>{NoteOn(72, 90), noteOff(72), NoteOn(74, 90), noteOff(74),
                                                   NoteOn(76, 90), noteOff(76), NoteOn(77, 90), noteOff(77)}));
    for (std::size_t i = 1; i < notes.size(); ++i) EXPECT_LE(notes[i - 1].at, notes[i].at);
    EXPECT_LT(notes.front().at, notes.back().at);  // sent as time passed, not all with the press
}

}  // namespace
}  // namespace brv
