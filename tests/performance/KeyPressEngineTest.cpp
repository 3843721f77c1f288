#include "support/EngineRig.h"
#include "score/NoteCodes.h"
#include "support/MidiXmlFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace brv {
namespace {

using namespace fixture;
using namespace testing;
using Messages = std::vector<ShortMessage>;

// C4 with E4 (voices 1 and 2), then D4, F4, G4 in voice 1, one crotchet each, 4/4.
std::shared_ptr<const Piece> scale() {
    return readPiece(file(
        480, {chunk({timeSignature(0, 4, 2), note(0, 60, 480), note(0, 62, 480), note(0, 65, 480), note(0, 67, 480)}),
              chunk({note(0, 64, 480)})}));
}

TEST(KeyPressEngine, SoundsTheNextStepAtTheKeysVelocitySoftenedPerVoice) {
    EngineRig rig(scale());
    rig.state([](PlayState& s) {
        s.VoiceReduction[2] = 30;
        s.ShowNotesAndVoices = true;
    });
    rig.play({NoteOn(70, 100, 5)});
    EXPECT_EQ(rig.sent(), (Messages{NoteOn(60, 100), NoteOn(64, 70)}));  // channel 0, whatever the key's
    EXPECT_EQ(rig.port.pane(Pane::RightHand), "Cn4En4 on");
    EXPECT_EQ(rig.port.log, "Cn4 voice: 1  -0%\r\nEn4 voice: 2  -30%\r\n-----------------------------------\r\n");

    rig.fake->clearSent();
    rig.play({noteOff(70, 64, 5)});
    EXPECT_EQ(rig.sent(), (Messages{noteOff(60), noteOff(64)}));
    EXPECT_EQ(rig.port.pane(Pane::RightHand), "Cn4En4 off");
}

// Release group 0 (note-offs before the first step) is sent as its pane says, by the first release
// from bar 0, whose release counter stands at -1. A zero-length first note is let go with its own
// step, from the start as from bar 0: nothing is left sounding.
TEST(KeyPressEngine, ReleaseGroupZeroIsSentAndAZeroLengthFirstNoteEnds) {
    auto offFirst = readPiece(file(480, {chunk({timeSignature(0, 4, 2), on(0, 50, 0), note(0, 60, 480)})}));
    ASSERT_EQ(offFirst->release(kRightHand, 0), "Dn3");
    EngineRig rig(offFirst);
    rig.state([](PlayState& s) { placeAtBar(s, 0); });
    rig.play({NoteOn(70, 100), noteOff(70)});
    EXPECT_EQ(rig.port.pane(Pane::RightHand), "Dn3 off");
    EXPECT_EQ(rig.sent(), (Messages{noteOff(50)}));

    auto zeroFirst = readPiece(
        file(480, {chunk({timeSignature(0, 4, 2), on(0, 62), off(0, 62), note(0, 60, 480), note(0, 64, 480)})}));
    for (const bool fromBarZero : {true, false}) {
        EngineRig played(zeroFirst);
        played.state([&](PlayState& s) {
            if (fromBarZero) placeAtBar(s, 0);
        });
        for (int i = 0; i < 3; ++i) played.play({NoteOn(70, 100), noteOff(70)});
        const Messages sent = played.sent();
        EXPECT_NE(std::find(sent.begin(), sent.end(), NoteOn(62, 100)), sent.end()) << fromBarZero;
        played.state([&](PlayState& s) { EXPECT_TRUE(s.soundingNotes.none()) << fromBarZero; });
    }
}

TEST(KeyPressEngine, PassesEveryOtherMessageThroughOnItsOwnChannel) {
    EngineRig rig(scale());
    const Messages others = {
        packShortMessage(0xB3, 64, 127),  // sustain pedal on channel 3
        packShortMessage(0xE0, 0, 64),    // pitch bend
        packShortMessage(0xC2, 5),        // program change
        packShortMessage(0xD1, 40),       // channel pressure
        packShortMessage(0xF8, 0),        // timing clock
        packShortMessage(0xFA, 0),        // start
        packShortMessage(0xFE, 0),        // active sensing
    };
    rig.play(others);
    EXPECT_EQ(rig.sent(), others);
    // System exclusive never reaches the engine: an input cannot hand it on as one short message.
    rig.fake->clearSent();
    rig.play({packShortMessage(0xF0, 0x7E, 0x7F)});
    EXPECT_TRUE(rig.sent().empty());
    EXPECT_EQ(rig.state([](PlayState& s) { return s.RightPressCount; }), 0);
}

TEST(KeyPressEngine, EachReleaseSilencesTheNextGroupWhicheverKeyIsLetGo) {
    EngineRig rig(scale());
    // A note-off of velocity 64 and a note-on of velocity 0 both release.
    rig.play({NoteOn(70, 80), NoteOn(72, 80), noteOff(72, 64), NoteOn(70, 0)});
    EXPECT_EQ(rig.sent(),
              (Messages{NoteOn(60, 80), NoteOn(64, 80), NoteOn(62, 80), noteOff(60), noteOff(64), noteOff(62)}));
    rig.state([](PlayState& s) {
        EXPECT_EQ(s.RightPressCount, 2);
        EXPECT_EQ(s.RightReleaseCount, 2);
    });
}

TEST(KeyPressEngine, TheSplitNoteChoosesTheHand) {
    // Voice 1 right, voice 2 left, split at 64: key 64 plays the left hand, key 65 the right.
    PieceSettings two;
    two.RightHandVoices = "1";
    two.LeftHandVoices = "2";
    auto piece = readPiece(file(480, {chunk({note(0, 72, 480)}), chunk({note(0, 48, 480)})}), two, false);
    EngineRig rig(piece, 64);
    rig.play({NoteOn(64, 100)});
    EXPECT_EQ(rig.sent(), Messages{NoteOn(48, 100)});
    EXPECT_EQ(rig.port.pane(Pane::LeftHand), "Cn3 on");
    rig.play({NoteOn(65, 100)});
    EXPECT_EQ(rig.sent().back(), NoteOn(72, 100));
    EXPECT_EQ(rig.port.pane(Pane::RightHand), "Cn5 on");

    // In one-hand mode (split 0) key 0 plays the empty left hand: nothing sounds.
    EngineRig oneHand(scale(), 0);
    oneHand.play({NoteOn(0, 100), NoteOn(1, 100)});
    EXPECT_EQ(oneHand.sent(), (Messages{NoteOn(60, 100), NoteOn(64, 100)}));
}

TEST(KeyPressEngine, KeysPastTheLastStepAreSilentAndLeaveThePaneAlone) {
    EngineRig rig(scale());
    for (int i = 0; i < 5; ++i) rig.play({NoteOn(70, 100)});
    rig.play({noteOff(70), noteOff(70), noteOff(70), noteOff(70), noteOff(70)});
    EXPECT_EQ(rig.sent().size(), 5u + 5u);  // the 5 notes of the 4 steps, on and off
    EXPECT_EQ(rig.port.pane(Pane::RightHand), "Gn4 off");
    rig.state([](PlayState& s) {
        EXPECT_EQ(s.RightPressCount, 5);  // the counters still advance
        EXPECT_EQ(s.RightReleaseCount, 5);
    });
}

TEST(KeyPressEngine, VelocityIsTheKeysLessTheReductionHeldToTheVelocityByte) {
    const std::tuple<int, int, int> cases[] = {
        // key velocity, reduction, velocity sent
        {90, 20, 72},    {1, 50, 0},    {101, 15, 85},   {100, 0, 100},  {100, 100, 0},
        {100, -50, 127}, {100, 150, 0}, {127, -27, 127}, {64, 32767, 0},
    };
    for (const auto& [velocity, reduction, sent] : cases) {
        EngineRig rig(readPiece(file(480, {chunk({note(0, 60, 480)})})));
        rig.state([r = reduction](PlayState& s) { s.VoiceReduction[1] = std::int16_t(r); });
        rig.play({NoteOn(70, velocity)});
        EXPECT_EQ(rig.sent(), Messages{NoteOn(60, sent)}) << velocity << " less " << reduction << "%";
    }
}

TEST(KeyPressEngine, BarsWithoutAStepOfTheirOwnPassWithinOnePress) {
    // 2/4 bars of one note each, bar 7 empty: bars 7 and 8 begin at step 7.
    std::string events = timeSignature(0, 2, 2);
    for (int bar = 1; bar <= 8; ++bar)
        events += bar == 7 ? event(960, "ControlChange", " Channel=\"0\" Data=\"40 00\"/>") : note(0, 60 + bar, 960);
    EngineRig rig(readPiece(file(480, {chunk({events})})));
    rig.state([](PlayState& s) {
        s.VoiceMapText[7] = ",1-10";
        s.VoiceMapText[8] = ",1-20";
    });
    for (int i = 0; i < 6; ++i) rig.play({NoteOn(70, 100), noteOff(70)});
    EXPECT_EQ(rig.port.pane(Pane::BarNumber), " 6");
    rig.play({NoteOn(70, 100)});
    EXPECT_EQ(rig.port.pane(Pane::BarNumber), " 8");
    rig.state([](PlayState& s) {
        EXPECT_EQ(s.CurrentBar, 7);
        EXPECT_EQ(s.BarCounter, 9);
        EXPECT_EQ(s.VoiceReduction[1], 20);  // bar 7's map, then bar 8's
    });
    EXPECT_EQ(rig.sent().back(), NoteOn(68, 80));

    // With the balance disabled, bar starts change nothing.
    EngineRig quiet(readPiece(file(480, {chunk({events})})));
    quiet.state([](PlayState& s) {
        s.VoiceMapText[1] = ",1-50";
        s.BalanceDisabled = true;
    });
    quiet.play({NoteOn(70, 100)});
    EXPECT_EQ(quiet.sent(), Messages{NoteOn(61, 100)});
}

TEST(KeyPressEngine, TheLeftHandNeverAnnouncesBarsNorAppliesTheBalance) {
    PieceSettings two;
    two.RightHandVoices = "1";
    two.LeftHandVoices = "2";
    std::string left = timeSignature(0, 2, 2);
    for (int i = 0; i < 4; ++i) left += note(0, 48 + i, 960);
    EngineRig rig(readPiece(file(480, {chunk({note(0, 72, 480)}), chunk({left})}), two, false), 64);
    rig.state([](PlayState& s) {
        for (auto& text : s.VoiceMapText) text = ",2-50";
    });
    for (int i = 0; i < 4; ++i) rig.play({NoteOn(40, 100), noteOff(40)});
    EXPECT_EQ(rig.port.pane(Pane::BarNumber), "");
    EXPECT_EQ(rig.port.pane(Pane::LeftHand), "Eb3 off");
    rig.state([](PlayState& s) { EXPECT_EQ(s.VoiceReduction[2], 0); });
}

TEST(KeyPressEngine, ABarBeyondThePieceEndsItsWalkAtTheLastBar) {
    // As bar navigation leaves it for a bar that does not exist: counters at -1, the bar far ahead.
    EngineRig rig(scale());
    rig.state([](PlayState& s) {
        s.RightPressCount = -1;
        s.BarCounter = 1500;
    });
    rig.play({NoteOn(70, 100)});
    EXPECT_EQ(rig.port.pane(Pane::BarNumber), " 2000");
    rig.state([](PlayState& s) {
        EXPECT_EQ(s.CurrentBar, 1500);
        EXPECT_EQ(s.BarCounter, 2001);
    });
    rig.play({NoteOn(70, 100)});  // step 1 now sounds
    EXPECT_EQ(rig.sent(), (Messages{NoteOn(60, 100), NoteOn(64, 100)}));
}

// With every release matched by a press the engine saw, the k-th release of a hand silences its
// k-th release group, whichever key it is: the same messages as a plain count of presses and
// releases per hand gives, for any order.
TEST(KeyPressEngine, MatchedReleasesCountAsBeforeInAnyOrder) {
    // Right hand above G3 (55): C5 D5 E5 F5 G5 in voice 1; left hand C3 D3 E3 in voice 2.
    PieceSettings two;
    two.RightHandVoices = "1";
    two.LeftHandVoices = "2";
    const auto piece = readPiece(file(480, {chunk({timeSignature(0, 4, 2), note(0, 72, 480), note(0, 74, 480),
                                                   note(0, 76, 480), note(0, 77, 480), note(0, 79, 480)}),
                                            chunk({note(0, 48, 800), note(0, 50, 800), note(0, 52, 800)})}),
                                 two, false);
    struct Case {
        const char* name;
        Messages keys;
    };
    const Case cases[] = {
        {"one key at a time", {NoteOn(70, 90), noteOff(70), NoteOn(71, 90), noteOff(71), NoteOn(72, 90), noteOff(72)}},
        {"overlapping", {NoteOn(70, 90), NoteOn(72, 80), noteOff(70), NoteOn(74, 70), noteOff(72), noteOff(74)}},
        {"released in reverse",
         {NoteOn(70, 90), NoteOn(72, 80), NoteOn(74, 70), noteOff(74), noteOff(72), noteOff(70)}},
        {"both hands interleaved",
         {NoteOn(70, 90), NoteOn(40, 60), noteOff(70), NoteOn(41, 61), noteOff(40), NoteOn(71, 91), noteOff(41),
          noteOff(71)}},
        {"note-on of velocity 0 and other channels",
         {NoteOn(70, 90, 2), NoteOn(40, 60, 5), NoteOn(70, 0, 2), NoteOn(70, 50), noteOff(40, 0, 5), NoteOn(70, 0)}},
        {"same key on two channels", {NoteOn(70, 90, 1), NoteOn(70, 80, 2), noteOff(70, 0, 2), noteOff(70, 0, 1)}},
    };
    for (const Case& c : cases) {
        EngineRig rig(piece, 55);
        rig.play(c.keys);
        // The count: k-th press of a hand sounds press text k, k-th release its release text k.
        Messages expected;
        int presses[2] = {0, 0}, releases[2] = {0, 0};
        for (ShortMessage m : c.keys) {
            const int hand = data1Of(m) > 55 ? kRightHand : kLeftHand;
            const bool press = (statusOf(m) & 0xF0) == 0x90 && data2Of(m) > 0;
            const int step = press ? ++presses[hand] : ++releases[hand];
            if (step > piece->stepCount(hand)) continue;
            const std::string_view text = press ? piece->press(hand, step) : piece->release(hand, step);
            const std::size_t codes = press ? text.size() / 2 : text.size();
            for (std::size_t i = 0; i + 3 <= codes; i += 3)
                expected.push_back(press ? NoteOn(noteNumber(text.substr(i, 3)), data2Of(m))
                                         : noteOff(noteNumber(text.substr(i, 3))));
        }
        EXPECT_EQ(rig.sent(), expected) << c.name;
    }
}

// A key already down when playing started (or the position moved) is released later: that release
// is passed over, and every later release still silences its own group.
TEST(KeyPressEngine, AReleaseOfAKeyNeverSeenGoingDownIsPassedOver) {
    EngineRig rig(scale());
    rig.state([](PlayState& s) { s.inputEnabled = false; });
    rig.play({NoteOn(40, 100)});  // held while Start is pressed
    rig.state([](PlayState& s) { s.inputEnabled = true; });
    rig.play({NoteOn(70, 100), noteOff(40), noteOff(70, 0, 3)});  // and a key of another channel
    EXPECT_EQ(rig.sent(), (Messages{NoteOn(60, 100), NoteOn(64, 100)}));
    rig.state([](PlayState& s) { EXPECT_EQ(s.RightReleaseCount, 0); });
    EXPECT_EQ(rig.port.pane(Pane::RightHand), "Cn4En4 on");
    rig.fake->clearSent();
    rig.play({noteOff(70), NoteOn(70, 100), noteOff(70)});
    EXPECT_EQ(rig.sent(), (Messages{noteOff(60), noteOff(64), NoteOn(62, 100), noteOff(62)}));
}

TEST(KeyPressEngine, CodesOutsideTheTablesSoundNothingOrFullyLoud) {
    auto piece = std::make_shared<Piece>();
    piece->appendPress(kRightHand, 1, "Bx9Cn4115-95");  // MIDI 133 in voice 105; C4 in voice 85
    piece->appendRelease(kRightHand, 1, "Bx9Cn4");
    piece->RightStepCount = 1;
    piece->decodeSteps();
    EngineRig rig(piece);
    rig.state([](PlayState& s) { s.VoiceReduction[85] = 50; });
    rig.play({NoteOn(70, 100), noteOff(70)});
    EXPECT_EQ(rig.sent(), (Messages{NoteOn(60, 50), noteOff(60)}));
    EXPECT_EQ(rig.port.pane(Pane::RightHand), "Bx9Cn4 off");
}

TEST(KeyPressEngine, IgnoresEverythingWhileInputIsHeldOff) {
    EngineRig rig(scale());
    rig.state([](PlayState& s) { s.inputEnabled = false; });
    rig.play({NoteOn(70, 100), packShortMessage(0xB0, 64, 127)});
    EXPECT_TRUE(rig.sent().empty());
    EXPECT_EQ(rig.state([](PlayState& s) { return s.RightPressCount; }), 0);
}

TEST(KeyPressEngine, ReleasesEveryNoteStillSoundingThenLiftsThePedalsLeftDown) {
    EngineRig rig(scale());
    rig.play({NoteOn(70, 100), NoteOn(70, 100), NoteOn(70, 100), noteOff(70)});  // C E, D, F; C E released
    rig.play({packShortMessage(0xB3, 64, 127), packShortMessage(0xB0, 66, 100), packShortMessage(0xB0, 67, 64),
              packShortMessage(0xB0, 67, 63), packShortMessage(0xB5, 64, 10), packShortMessage(0xB0, 7, 127)});
    rig.fake->clearSent();
    rig.state([](PlayState& s) { releaseSoundingNotes(s); });
    // Sustain on channel 3 and sostenuto on channel 0 are still down; the soft pedal was lifted.
    EXPECT_EQ(rig.sent(),
              (Messages{noteOff(62), noteOff(65), packShortMessage(0xB0, 66, 0), packShortMessage(0xB3, 64, 0)}));
    rig.fake->clearSent();
    rig.state([](PlayState& s) {
        EXPECT_TRUE(s.soundingNotes.none());
        releaseSoundingNotes(s);
    });
    EXPECT_TRUE(rig.sent().empty());  // nothing twice
}

TEST(KeyPressEngine, KeepsWithTheWindowThreadChangingTheStateMeanwhile) {
    // Keys arrive from the MIDI thread while the window thread resets the position, edits the
    // balance and publishes new pieces. Run under ThreadSanitizer this finds any unguarded access.
    auto a = scale();
    auto b = readPiece(file(480, {chunk({note(0, 72, 10), note(0, 74, 10)})}));
    EngineRig rig(a);
    Messages keys;
    for (int i = 0; i < 5000; ++i) {
        keys.push_back(NoteOn(60 + i % 12, 1 + i % 127));
        keys.push_back(i % 3 ? noteOff(60 + i % 12) : packShortMessage(0xB0, 64, std::uint8_t(i % 128)));
    }
    std::thread midi = rig.fake->deliverFromThread("Keys", keys);
    for (int i = 0; i < 2000; ++i) {
        rig.state([&](PlayState& s) {
            s.RightPressCount = s.RightReleaseCount = 0;
            s.BarCounter = 1;
            s.VoiceMapText[1] = ",1-" + std::to_string(i % 100);
            rebuildVoiceReduction(s.VoiceReduction, s.VoiceMapText, 1, false);
            s.piece = i % 2 ? a : b;
            s.ShowNotesAndVoices = i % 5 == 0;
        });
    }
    midi.join();
    for (ShortMessage m : rig.sent()) {
        const int status = statusOf(m);
        EXPECT_TRUE(status == 0x90 || status == 0x80 || status == 0xB0) << std::hex << m;
        if (status == 0x90) {
            const int key = data1Of(m);
            EXPECT_TRUE(key == 60 || key == 62 || key == 64 || key == 65 || key == 67 || key == 72 || key == 74) << key;
        }
    }
    // And it still plays from the start after one more reset.
    rig.fake->clearSent();
    rig.state([&](PlayState& s) {
        s.piece = a;
        s.RightPressCount = s.RightReleaseCount = 0;
        s.BarCounter = 1;
        s.VoiceMapText[1] = ",2-25";
        rebuildVoiceReduction(s.VoiceReduction, s.VoiceMapText, 1, false);
    });
    rig.play({NoteOn(70, 100)});
    EXPECT_EQ(rig.sent(), (Messages{NoteOn(60, 100), NoteOn(64, 75)}));
}

}  // namespace
}  // namespace brv
