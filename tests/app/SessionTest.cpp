// Start, Stop, Exit and bar navigation as the window runs them, with a scripted port and the MIDI
// test double: messages, control states, what reaches the output, and no note left hanging.

#include "support/EngineRig.h"
#include "support/MidiXmlFixture.h"
#include "app/Practice.h"
#include "app/Session.h"
#include "score/NoteCodes.h"
#include "performance/SynthBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace brv {
namespace {

using namespace fixture;
using namespace testing;
using Messages = std::vector<ShortMessage>;

// Four 2/4 bars; voice 1 plays a crotchet on every beat (C D E F G A B C5), voice 2 a minim per bar.
std::string fourBars() {
    std::string v1 = timeSignature(0, 2, 2), v2;
    const int melody[] = {60, 62, 64, 65, 67, 69, 71, 72};
    for (int n : melody) v1 += note(0, n, 480);
    for (int bar = 0; bar < 4; ++bar) v2 += note(0, 48 + bar, 960);
    return file(480, {chunk({v1}), chunk({v2})});
}

Messages localControl(int value) {
    Messages m;
    for (int n = 1; n <= 16; ++n)
        m.push_back(packShortMessage(std::uint8_t(0xB0 | (n & 0x0F)), 122, std::uint8_t(value)));
    return m;
}

struct App {
    explicit App(const std::string& midiXml = fourBars()) : lines(midiXml) {
        midi = makeFakeMidiSystem({"Keys"}, {"Synth", "Other"}, fake);
        session = std::make_unique<Session>(port, port, *midi, &lines);
        session->load();
    }
    ~App() { session->unload(); }

    void open() {
        port.fileChoices.push_back("/music/piece.midxml");
        session->openMidiXmlFile();
    }
    void selectDevices() {
        session->chooseInput(0);
        session->chooseOutput(0);
    }
    void keys(Messages m) { fake->deliver("Keys", std::move(m)); }
    Messages sent() const { return fake->sent("Synth"); }
    template <typename F>
    decltype(auto) state(F&& f) {
        return session->playState().with(std::forward<F>(f));
    }
    bool playing() const {
        return !port.isEnabled(Control::StartPlaying) && port.isEnabled(Control::StopPlaying) &&
               !port.isEnabled(Control::InputDevices) && !port.isEnabled(Control::OutputDevices);
    }
    bool idle() const {
        return port.isEnabled(Control::StartPlaying) && !port.isEnabled(Control::StopPlaying) &&
               port.isEnabled(Control::InputDevices) && port.isEnabled(Control::OutputDevices);
    }

    TextLineSource lines;
    FakeMidiBackend* fake = nullptr;
    std::unique_ptr<MidiSystem> midi;
    RecordingPort port;
    std::unique_ptr<Session> session;
};

TEST(WindowLoad, StartsIdleWithTheDevicesInDeviceOrder) {
    App app;
    EXPECT_TRUE(app.idle());
    EXPECT_FALSE(app.port.isEnabled(Control::VariableHands));
    EXPECT_EQ(app.port.listItems[Control::InputDevices], std::vector<std::string>{"Keys"});
    EXPECT_EQ(app.port.listItems[Control::OutputDevices], (std::vector<std::string>{"Synth", "Other"}));
    EXPECT_EQ(app.session->piece().settings.RightHandVoices, "1-100");
    EXPECT_EQ(app.state([](PlayState& s) { return s.SplitNote; }), 64);
}

TEST(Start, AsksForWhatIsMissingAndLeavesNothingOpen) {
    App app;
    app.session->playback().start();
    EXPECT_EQ(app.port.messages, std::vector<std::string>{std::string(kSelectInputMessage)});

    app.session->chooseInput(0);
    app.session->playback().start();
    EXPECT_EQ(app.port.messages.back(), kSelectOutputMessage);
    EXPECT_EQ(app.fake->openInputs(), 0);  // the input is free again

    app.session->chooseOutput(1);
    app.session->playback().start();
    EXPECT_EQ(app.port.messages.back(), kNoNotesMessage);
    EXPECT_EQ(app.fake->openInputs() + app.fake->openOutputs(), 0);
    EXPECT_TRUE(app.idle());
    EXPECT_EQ(app.port.messages.size(), 3u);

    app.open();  // once a piece is there, Start works without restarting
    app.session->playback().start();
    EXPECT_EQ(app.port.messages.size(), 3u);
    EXPECT_TRUE(app.playing());
}

TEST(Start, PlaysFromTheFirstStepAndStopReturnsToIdleWithNothingHanging) {
    App app;
    app.open();
    app.selectDevices();
    app.state([](PlayState& s) { s.VoiceMapText[1] = ",2-50"; });
    app.session->playback().start();
    EXPECT_TRUE(app.playing());
    EXPECT_EQ(app.sent(), localControl(0));

    app.fake->clearSent();
    app.keys({NoteOn(70, 100), NoteOn(70, 100)});  // C4 with C3 (voice 2 at half), then D4
    EXPECT_EQ(app.sent(), (Messages{NoteOn(60, 100), NoteOn(48, 50), NoteOn(62, 100)}));
    EXPECT_EQ(app.port.pane(Pane::BarNumber), " 1");
    app.port.insertLog("kept\r\n");

    app.fake->clearSent();
    app.session->playback().stop();
    Messages expected{noteOff(48), noteOff(60), noteOff(62)};  // every sounding note, before the devices close
    for (ShortMessage m : localControl(127)) expected.push_back(m);
    EXPECT_EQ(app.sent(), expected);
    EXPECT_TRUE(app.idle());
    EXPECT_EQ(app.port.pane(Pane::RightHand), "");
    EXPECT_EQ(app.port.pane(Pane::BarNumber), "");
    EXPECT_EQ(app.port.pane(Pane::LeftHand), "");
    EXPECT_NE(app.port.log.find("kept"), std::string::npos);
    EXPECT_EQ(app.fake->openInputs() + app.fake->openOutputs(), 0);
    app.state([](PlayState& s) {
        EXPECT_EQ(s.RightPressCount, 0);
        EXPECT_EQ(s.VoiceReduction[2], 0);
        EXPECT_FALSE(s.inputEnabled);
    });

    // Keys after Stop reach nothing; a new Start begins at the first step again.
    app.keys({NoteOn(70, 100)});
    app.fake->clearSent();
    app.session->playback().start();
    app.keys({NoteOn(70, 90)});
    EXPECT_EQ(app.sent().back(), NoteOn(48, 45));
}

TEST(Exit, SilencesAndSwitchesLocalControlOnBeforeClosing) {
    App app;
    app.open();
    app.selectDevices();
    app.session->playback().start();
    app.keys({NoteOn(70, 100)});
    app.fake->clearSent();
    app.session->unload();
    Messages expected{noteOff(48), noteOff(60)};
    for (ShortMessage m : localControl(127)) expected.push_back(m);
    EXPECT_EQ(app.sent(), expected);
    EXPECT_EQ(app.fake->openInputs() + app.fake->openOutputs(), 0);
    app.fake->clearSent();
    app.session->unload();  // closing what is closed sends nothing anywhere
    EXPECT_TRUE(app.sent().empty());
}

TEST(GoToBar, PlaysFromTheFirstStepOfTheBarWithItsBalance) {
    App app;
    app.open();
    app.selectDevices();
    app.state([](PlayState& s) {
        s.VoiceMapText[1] = ",1-10";
        s.VoiceMapText[2] = ",1-30";
        s.VoiceMapText[3] = ",2-50";
        s.VoiceMapText[4] = ",1-90";
    });
    app.port.answers = {"3"};
    app.session->goToBar();
    EXPECT_EQ(app.port.questions, std::vector<std::string>{std::string(kBarNumberPrompt)});
    EXPECT_TRUE(app.playing());
    EXPECT_EQ(app.port.pane(Pane::BarNumber), " 3");
    app.state([](PlayState& s) {
        EXPECT_EQ(s.VoiceReduction[1], 30);  // as playing from the start through bar 3 would have left it
        EXPECT_EQ(s.VoiceReduction[2], 50);
        EXPECT_EQ(s.RightPressCount, 4);  // bar 3 begins at step 5
        EXPECT_EQ(s.BarCounter, 3);
    });
    app.fake->clearSent();
    app.keys({NoteOn(70, 100)});
    EXPECT_EQ(app.sent(), (Messages{NoteOn(67, 70), NoteOn(50, 50)}));
    EXPECT_EQ(app.port.pane(Pane::BarNumber), " 3");
}

TEST(GoToBar, AnswersAreTakenAsTheNearestBarAndOthersAskedAgain) {
    struct Case {
        std::deque<std::string> answers;
        int bar;  // -1: the prompt was cancelled in the end, and nothing moved
        std::vector<std::string> messages;
    };
    // The piece has 5 bars: the last note-off opens bar 5. An empty queue cancels the prompt.
    const std::string last = "Last bar is 5";
    const Case cases[] = {
        {{"2.5"}, 2, {}},  // halves to even
        {{"3.5"}, 4, {}},
        {{"-3"}, 0, {}},  // below the piece: its start
        {{"0"}, 0, {}},
        {{}, -1, {}},
        {{"6", "5000", "1e300", "4"}, 4, {last, last, last}},
        {{"abc", "", "2"}, 2, {noBarNumberMessage("abc", 5), noBarNumberMessage("", 5)}},
        {{"abc"}, -1, {"\"abc\" is not a bar number. Type a number from 0 to 5."}},
        {{"7"}, -1, {last}},
    };
    for (const Case& c : cases) {
        App app;
        app.open();
        app.selectDevices();
        app.session->playback().start();
        app.keys({NoteOn(70, 100), NoteOn(70, 100), NoteOn(70, 100)});  // into bar 2
        const PlayState before = app.state([](PlayState& s) { return s; });
        app.port.answers = c.answers;
        app.session->goToBar();
        const std::string name = c.answers.empty() ? "cancel" : c.answers.front();
        EXPECT_EQ(app.port.messages, c.messages) << name;
        EXPECT_TRUE(app.playing()) << name;
        app.state([&](PlayState& s) {
            if (c.bar < 0) {
                // Playing goes on from where it was.
                EXPECT_EQ(s.RightPressCount, before.RightPressCount) << name;
                EXPECT_EQ(s.BarCounter, before.BarCounter) << name;
                EXPECT_EQ(s.CurrentBar, before.CurrentBar) << name;
                EXPECT_EQ(s.soundingNotes, before.soundingNotes) << name;
            } else {
                EXPECT_EQ(s.BarCounter, c.bar) << name;
            }
        });
    }
}

TEST(BarBox, MovesAtEveryChangeAndHoldsAtTheLastBar) {
    App app;
    app.open();
    app.selectDevices();
    app.session->playback().barBoxChanged("1");
    EXPECT_EQ(app.state([](PlayState& s) { return s.BarCounter; }), 1);
    app.session->playback().barBoxChanged("12");
    EXPECT_EQ(app.port.messages, std::vector<std::string>{"Last bar is 5"});
    EXPECT_EQ(app.state([](PlayState& s) { return s.BarCounter; }), 5);
    EXPECT_TRUE(app.playing());
    app.session->playback().barBoxChanged("");
    EXPECT_EQ(app.state([](PlayState& s) { return s.BarCounter; }), 0);
    // Bar 0 begins at no step: the counters sit at -1, so the next key handles step 0 and sounds nothing.
    app.state([](PlayState& s) { EXPECT_EQ(s.RightPressCount, -1); });
    app.fake->clearSent();
    app.keys({NoteOn(70, 100)});
    EXPECT_TRUE(app.sent().empty());
    EXPECT_EQ(app.port.pane(Pane::RightHand), " on");
}

TEST(NextAndPreviousBar, StepFromTheBarGoneToOrAnnouncedLast) {
    App app;
    app.open();
    app.selectDevices();
    app.session->playback().start();
    app.keys({NoteOn(70, 100)});  // announces bar 1
    app.port.answers = {"3"};
    app.session->goToBar();
    app.session->playback().nextBar();  // from bar 3, where the player went, before any key
    EXPECT_EQ(app.state([](PlayState& s) { return s.BarCounter; }), 4);
    EXPECT_EQ(app.port.pane(Pane::BarNumber), " 4");
    app.session->playback().barBoxChanged("2");
    app.session->playback().previousBar();
    EXPECT_EQ(app.state([](PlayState& s) { return s.BarCounter; }), 1);
    app.session->playback().goToBarNumber(3);  // the ruler
    app.session->playback().nextBar();
    EXPECT_EQ(app.state([](PlayState& s) { return s.BarCounter; }), 4);

    app.state([](PlayState& s) { s.CurrentBar = 5; });
    app.session->playback().nextBar();  // held at the last bar
    EXPECT_EQ(app.state([](PlayState& s) { return s.BarCounter; }), 5);

    app.state([](PlayState& s) { s.CurrentBar = 0; });
    app.session->playback().previousBar();
    app.session->playback().previousBar();
    EXPECT_TRUE(app.idle());  // below bar 0 it only stops
    EXPECT_EQ(app.state([](PlayState& s) { return s.CurrentBar; }), -2);
    app.session->playback().nextBar();
    EXPECT_EQ(app.state([](PlayState& s) { return s.BarCounter; }), 0);
    EXPECT_TRUE(app.playing());
}

// A key held down while "Start playing" or ">" is pressed is let go later: that release is passed
// over, so every later release silences the notes of its own step and nothing is left sounding.
TEST(HeldKeys, AKeyHeldAcrossStartOrAJumpShiftsNoRelease) {
    for (const bool jump : {false, true}) {
        App app;
        app.open();
        app.selectDevices();
        app.keys({NoteOn(40, 100)});  // before Start: the input is closed, the engine never sees it
        app.session->playback().start();
        if (jump) {
            app.keys({NoteOn(41, 100)});
            app.session->playback().nextBar();  // ">" while key 41 is still down
        }
        app.keys({noteOff(40), noteOff(41)});
        const int firstStep = app.state([](PlayState& s) { return s.RightPressCount; }) + 1;
        EXPECT_EQ(app.state([](PlayState& s) { return s.RightReleaseCount; }), firstStep - 1) << jump;
        const int steps = app.state([](PlayState& s) { return s.piece->RightStepCount; });
        for (int step = firstStep; step <= steps; ++step) {
            app.fake->clearSent();
            app.keys({NoteOn(70, 100), noteOff(70)});
            // Voice 1 moves every step: each release silences at least the note its press began.
            const Messages sent = app.sent();
            ASSERT_FALSE(sent.empty());
            EXPECT_NE(std::find(sent.begin(), sent.end(), noteOff(data1Of(sent.front()))), sent.end())
                << "step " << step << (jump ? " after >" : " after Start");
        }
        app.state([&](PlayState& s) {
            EXPECT_TRUE(s.soundingNotes.none()) << jump;
            EXPECT_EQ(s.RightReleaseCount, steps) << jump;
        });
    }
}

// Pedals pass through; Stop, Exit and every jump lift those still down, after the note-offs and
// before local control goes back on.
TEST(Pedals, StopExitAndJumpsLiftThePedalsLeftDown) {
    const Messages pedalsOff{packShortMessage(0xB0, 66, 0), packShortMessage(0xB2, 64, 0)};
    auto afterNotesBeforeLocalControl = [&](const Messages& sent) {
        Messages expected{noteOff(48), noteOff(60)};
        expected.insert(expected.end(), pedalsOff.begin(), pedalsOff.end());
        for (ShortMessage m : localControl(127)) expected.push_back(m);
        return sent == expected;
    };
    enum class End { Stop, Exit, Next };
    for (const End end : {End::Stop, End::Exit, End::Next}) {
        App app;
        app.open();
        app.selectDevices();
        app.session->playback().start();
        app.keys({NoteOn(70, 100), packShortMessage(0xB2, 64, 127), packShortMessage(0xB0, 66, 127),
                  packShortMessage(0xB0, 67, 127), packShortMessage(0xB0, 67, 0)});
        app.fake->clearSent();
        if (end == End::Stop) app.session->playback().stop();
        if (end == End::Exit) app.session->unload();
        if (end == End::Next) app.session->playback().nextBar();
        Messages sent = app.sent();
        if (end == End::Next) sent.resize(sent.size() - localControl(0).size());  // playing again from bar 1
        EXPECT_TRUE(afterNotesBeforeLocalControl(sent)) << int(end);
    }
}

TEST(AllNotesOff, SilencesEverythingOnEveryChannelAndPlaysOn) {
    App app;
    app.open();
    app.selectDevices();
    app.session->allNotesOff();  // idle: nothing is open, nothing to send
    EXPECT_TRUE(app.sent().empty());
    app.session->playback().start();
    app.keys({NoteOn(70, 100), packShortMessage(0xB4, 64, 127)});
    app.fake->clearSent();
    app.session->allNotesOff();
    Messages expected{noteOff(48), noteOff(60), packShortMessage(0xB4, 64, 0)};
    for (std::uint8_t channel = 0; channel < 16; ++channel)
        for (std::uint8_t controller : {64, 66, 67, 123, 120})
            expected.push_back(packShortMessage(std::uint8_t(0xB0 | channel), controller, 0));
    EXPECT_EQ(app.sent(), expected);
    EXPECT_TRUE(app.playing());
    app.fake->clearSent();
    app.keys({noteOff(70), NoteOn(70, 100)});  // the next release and step, as before
    EXPECT_EQ(app.sent(), (Messages{noteOff(60), NoteOn(62, 100)}));
}

// A device that goes away while playing stops the performance with a message; nothing is left
// sounding on an output that is still there, and the lists show what is left.
TEST(Devices, ALostDeviceStopsPlayingWithAMessage) {
    App app;
    app.open();
    app.selectDevices();
    EXPECT_FALSE(app.session->checkDevices());  // idle: nothing to lose
    app.session->playback().start();
    app.keys({NoteOn(70, 100)});
    EXPECT_FALSE(app.session->checkDevices());
    app.fake->unplug("Keys");
    app.fake->clearSent();
    EXPECT_TRUE(app.session->checkDevices());
    EXPECT_TRUE(app.idle());
    EXPECT_EQ(app.port.messages.back(), "The MIDI device \"Keys\" is no longer there, so playing has stopped. "
                                        "Choose a device and press \"Start playing\".");
    EXPECT_EQ(app.sent().front(), noteOff(48));  // silenced on the output that is still there
    EXPECT_TRUE(app.port.listItems[Control::InputDevices].empty());
    EXPECT_EQ(app.port.selectedIndex(Control::OutputDevices), 0);  // the output stays chosen
    EXPECT_EQ(app.fake->openInputs() + app.fake->openOutputs(), 0);
}

TEST(Devices, RefreshKeepsTheChoicesByNameAndAFirstRunChoosesTheSynthesizer) {
    App app;
    EXPECT_EQ(app.port.selectedIndex(Control::OutputDevices), -1);  // no built-in synthesizer in this list
    app.fake->plugIn("New keys", "");
    app.session->chooseInput(0);   // Keys
    app.session->chooseOutput(1);  // Other
    app.fake->unplug("Synth");
    app.session->refreshDevices();
    EXPECT_EQ(app.port.listItems[Control::InputDevices], (std::vector<std::string>{"Keys", "New keys"}));
    EXPECT_EQ(app.port.selectedIndex(Control::InputDevices), 0);
    EXPECT_EQ(app.port.selectedIndex(Control::OutputDevices), 0);  // "Other", now first

    FakeMidiBackend* fake = nullptr;
    auto midi = makeFakeMidiSystem({"Keys"}, {"Synth", std::string(kBuiltInSynthName)}, fake);
    RecordingPort port;
    Session session(port, port, *midi);
    session.load();
    EXPECT_EQ(port.selectedIndex(Control::OutputDevices), 1);
    EXPECT_EQ(port.selectedIndex(Control::InputDevices), -1);
    session.load({"Keys", "Synth"});
    EXPECT_EQ(port.selectedIndex(Control::InputDevices), 0);
    EXPECT_EQ(port.selectedIndex(Control::OutputDevices), 0);
    EXPECT_EQ(port.status[StatusPart::Midi], "MIDI devices through test ports");
}

// A loop of bars 2-3: the press that would start bar 4 plays bar 2's first step instead, after
// silencing what sounds; that key's release is the loop step's release; keys held from before the
// jump are passed over; bars outside the piece are refused; an empty answer stops the loop.
TEST(LoopBars, ThePressAfterTheLastBarPlaysTheFirstBarAgain) {
    App app;
    app.open();
    app.selectDevices();
    app.session->playback().start();
    app.port.answers = {"0-9", "3-2", "2-3"};
    app.session->loopBars();
    app.session->loopBars();
    ASSERT_EQ(app.port.messages.size(), 2u);
    EXPECT_EQ(app.port.messages[0],
              "Bars 0-9 cannot be looped: give the first and the last bar, from 0 to 5, the first "
              "not after the last.");
    app.session->loopBars();
    EXPECT_EQ(app.port.messages.size(), 2u);

    const auto piece = app.state([](PlayState& s) { return s.piece; });
    const int loopStart = piece->barStart(kRightHand, kPressKind, 2);
    auto notesOf = [&](int step, bool press) {
        Messages out;
        const std::string_view text = press ? piece->press(kRightHand, step) : piece->release(kRightHand, step);
        for (std::size_t i = 0; i + 3 <= (press ? text.size() / 2 : text.size()); i += 3)
            out.push_back(press ? NoteOn(noteNumber(text.substr(i, 3)), 100) : noteOff(noteNumber(text.substr(i, 3))));
        return out;
    };
    const int afterLoop = piece->barStart(kRightHand, kPressKind, 4);
    for (int step = 1; step < afterLoop - 1; ++step) app.keys({NoteOn(70, 100), noteOff(70)});
    app.keys({NoteOn(72, 100)});  // the loop's last step, its key held down
    app.fake->clearSent();
    app.keys({NoteOn(71, 100)});       // would start bar 4
    const Messages sent = app.sent();  // note-offs for what sounded, then the loop's first step
    const Messages loopStep = notesOf(loopStart, true);
    ASSERT_GE(sent.size(), loopStep.size());
    EXPECT_EQ(Messages(sent.end() - std::ptrdiff_t(loopStep.size()), sent.end()), loopStep);
    for (std::size_t i = 0; i + loopStep.size() < sent.size(); ++i) EXPECT_EQ(statusOf(sent[i]), 0x80);
    app.state([&](PlayState& s) {
        EXPECT_EQ(s.RightPressCount, loopStart);
        EXPECT_EQ(s.CurrentBar, 2);
        EXPECT_FALSE(s.soundingNotes.none());
    });
    EXPECT_EQ(app.port.pane(Pane::BarNumber), " 2");
    app.fake->clearSent();
    app.keys({noteOff(72), noteOff(71)});  // the held key is passed over; 71 releases the loop's first step
    EXPECT_EQ(app.sent(), notesOf(loopStart, false));

    app.port.answers = {""};  // stop looping: bar 4 comes after bar 3 again
    app.session->loopBars();
    while (app.state([](PlayState& s) { return s.RightPressCount; }) < afterLoop - 1)
        app.keys({NoteOn(70, 100), noteOff(70)});
    app.keys({NoteOn(70, 100)});
    EXPECT_EQ(app.state([](PlayState& s) { return s.RightPressCount; }), afterLoop);
}

// The operations a face calls with what its own controls gave: one session driven through the
// window's prompts, another with no one to answer a prompt at all (a question fails the test),
// end where the other does and refuse with the same words.
TEST(TypedOperations, DoWithoutAFaceWhatThePromptsDo) {
    struct NoOneToAsk : RecordingPort {
        std::string ask(std::string_view prompt) override {
            ADD_FAILURE() << "asked: " << prompt;
            return {};
        }
    };
    App prompted;
    prompted.open();
    prompted.selectDevices();
    NoOneToAsk bare;
    TextLineSource lines(fourBars());
    FakeMidiBackend* fake = nullptr;
    auto midi = makeFakeMidiSystem({"Keys"}, {"Synth"}, fake);
    Session session(bare, bare, *midi, &lines);
    session.load();
    // Opened by its path as a page or a command line opens it (its lines come from `lines`).
    const std::string path = (std::filesystem::path(::testing::TempDir()) / "piece.midxml").string();
    std::ofstream(path) << fourBars();
    ASSERT_TRUE(session.openFile(path));
    session.chooseInput(0);
    session.chooseOutput(0);

    auto same = [&](const char* what) {
        const auto facts = [](PlayState& s) {
            return std::tuple{s.RightPressCount,
                              s.BarCounter,
                              s.ViewBar,
                              s.SplitNote,
                              s.loop.has_value(),
                              s.loop ? s.loop->first : -1,
                              s.loop ? s.loop->last : -1,
                              s.VoiceMapText};
        };
        EXPECT_EQ(prompted.state(facts), session.playState().with(facts)) << what;
        EXPECT_EQ(prompted.port.pane(Pane::BarNumber), bare.pane(Pane::BarNumber)) << what;
    };

    prompted.port.answers = {"9", "3"};  // past the last bar, then bar 3
    prompted.session->goToBar();
    const Outcome past = session.playback().goToWrittenBar(9);
    EXPECT_FALSE(past.done());
    EXPECT_EQ(past.refusal, prompted.port.messages.back());
    EXPECT_TRUE(session.playback().goToWrittenBar(3).done());
    same("go to bar 3");

    prompted.port.answers = {"3-2", "2-3"};
    prompted.session->loopBars();
    prompted.session->loopBars();
    EXPECT_EQ(session.loopBars(3, 2).refusal, prompted.port.messages.back());
    EXPECT_TRUE(session.loopBars(2, 3).done());
    same("loop bars 2-3");
    prompted.port.answers = {""};
    prompted.session->loopBars();
    session.clearLoop();
    same("no loop");

    prompted.port.answers = {"60"};
    prompted.session->changeSplitNote();
    session.setSplitNote("60");
    same("split note");

    prompted.port.answers = {"2,1-2,30", "9999,1,5", "1,2,10", ""};
    prompted.session->editVoiceBalance();
    EXPECT_TRUE(applyBalanceItem(session.context(), "2,1-2,30").done());
    EXPECT_EQ(applyBalanceItem(session.context(), "9999,1,5").refusal, prompted.port.messages.back());
    EXPECT_TRUE(applyBalanceItem(session.context(), "1,2,10").done());
    same("voice balance");

    const auto steps = [](PlayState& s) { return std::pair{s.piece->RightStepCount, s.piece->LeftStepCount}; };
    prompted.port.answers = {"3"};
    prompted.session->changeTimeUnits();
    session.setTimeUnits("3");
    prompted.port.answers = {"2"};
    prompted.session->changeNoteDivisor();
    session.setNoteDivisor(2);
    EXPECT_EQ(session.piece().settings.NoteDivisor, 2);
    EXPECT_EQ(prompted.session->piece().settings.TimeUnitsPerBar, session.piece().settings.TimeUnitsPerBar);
    EXPECT_EQ(prompted.state(steps), session.playState().with(steps));
    EXPECT_EQ(prompted.state([](PlayState& s) { return s.piece->PressText; }),
              session.playState().with([](PlayState& s) { return s.piece->PressText; }));
    EXPECT_TRUE(bare.messages.empty());  // a typed operation tells its refusal; it shows nothing
    session.unload();
}

TEST(Navigation, APieceWithoutBarsTakesOnlyBarZero) {
    App app;  // no piece open: LastBar 0
    app.selectDevices();
    app.port.answers = {"1", "0"};
    app.session->goToBar();
    EXPECT_EQ(app.port.messages, (std::vector<std::string>{"Last bar is 0", std::string(kNoNotesMessage)}));
}

TEST(ShowNotesAndVoices, EchoesFromTheNextNoteOn) {
    App app;
    app.open();
    app.selectDevices();
    app.session->playback().start();
    const std::string before = app.port.log;
    app.keys({NoteOn(70, 100)});
    EXPECT_EQ(app.port.log, before);
    app.session->setShowNotes(true);
    app.keys({NoteOn(70, 100)});
    EXPECT_EQ(app.port.log, before + "Dn4 voice: 1  -0%\r\n-----------------------------------\r\n");
    app.session->setShowNotes(false);
    const std::string echoed = app.port.log;
    app.keys({NoteOn(70, 100)});
    EXPECT_EQ(app.port.log, echoed);
}

}  // namespace
}  // namespace brv
