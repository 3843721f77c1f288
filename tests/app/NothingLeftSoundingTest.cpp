// Nothing is left sounding: random sequences of presses and releases (any keys, any channels),
// jumps, loops, Stop and Start and changes of the way of playing, over corpus pieces and generated
// ones, through the session as a face drives it. After Stop, and at the piece's end once every key is
// up and the last notes have ended, every note-on at the output has had its note-off on its channel.
// A failure prints the shortest sequence found that still fails.

#include "app/PieceReading.h"
#include "app/Session.h"
#include "support/EngineRig.h"
#include "support/FakeMidiBackend.h"
#include "support/MidiXmlFixture.h"
#include "support/RecordingPort.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

namespace brv {
namespace {

using testing::noteOff;
using testing::NoteOn;

// Each Op is one thing a player or the window can do during a run; its numbers are carried in the
// three fields of Action.
enum class Op { Press, Release, Wait, GoTo, Next, Previous, Loop, ClearLoop, Stop, Start, Mode, Split, AllOff };

// The meaning of a, b and c depends on op: Press uses key, channel and velocity; Release uses key
// and channel; Wait takes milliseconds in a; GoTo takes a bar in a; Loop takes a first bar in a
// and a length in b; Mode takes the way of playing in a and the two switches in b and c; Split
// takes the split note in a.
struct Action {
    Op op;
    int a = 0, b = 0, c = 0;  // key, channel, velocity; bar; ms; mode ...
};

std::string describe(const Action& x) {
    switch (x.op) {
    case Op::Press: return "press " + std::to_string(x.a) + " ch" + std::to_string(x.b) + " v" + std::to_string(x.c);
    case Op::Release: return "release " + std::to_string(x.a) + " ch" + std::to_string(x.b);
    case Op::Wait: return "wait " + std::to_string(x.a) + " ms";
    case Op::GoTo: return "go to bar " + std::to_string(x.a);
    case Op::Next: return ">";
    case Op::Previous: return "<";
    case Op::Loop: return "loop " + std::to_string(x.a) + "-" + std::to_string(x.b);
    case Op::ClearLoop: return "no loop";
    case Op::Stop: return "Stop";
    case Op::Start: return "Start";
    // a is 0 for a step, 1 for a beat and anything else for a bar, matching the PressPlays value
    // that act passes to setPressPlays.
    case Op::Mode:
        return std::string("a press plays ") +
               (x.a == 0   ? "a step"
                : x.a == 1 ? "a beat"
                           : "a bar") +
               (x.b ? ", left by itself" : "") + (x.c ? ", every beat" : "");
    case Op::Split: return "split " + std::to_string(x.a);
    case Op::AllOff: return "all notes off";
    }
    return "?";
}

// One run of a sequence on a fresh session: the first check that fails, or "" when none does.
class Playthrough {
public:
    // The fake system has one input "Keys" and one output "Synth", and both are chosen so that
    // delivered keys reach the engine and its sound is recorded. The playback reads its time from
    // `now`, so the clock moves only through wait(). lastBar is kept to wrap the bar numbers of
    // GoTo and Loop.
    explicit Playthrough(const Piece& piece) {
        midi = makeFakeMidiSystem({"Keys"}, {"Synth"}, fake);
        session = std::make_unique<Session>(port, port, *midi);
        session->load();
        session->chooseInput(0);
        session->chooseOutput(0);
        session->publishPiece(std::make_shared<const Piece>(piece));
        session->playback().keepOwnTime([this] { return now; });
        lastBar = piece.LastBar;
    }
    ~Playthrough() { session->unload(); }

    // Runs the actions in order and returns at the first fault. It then plays the piece to its end
    // the way a player would before making the last two checks.
    std::string play(const std::vector<Action>& actions) {
        session->playback().start();
        for (const Action& x : actions) {
            if (const std::string fault = act(x); !fault.empty()) return fault;
        }
        // The player lets every key go, stops looping, plays on to the end and waits.
        for (auto it = held.begin(); it != held.end();) {
            const auto [key, channel] = *it;
            it = held.erase(it);
            key_(noteOff(key, 0, channel));
        }
        // A loop would keep the run from ever reaching the piece's end, and a Stop among the
        // actions may have left playback stopped.
        session->clearLoop();
        if (!session->playback().playing()) session->playback().start();
        const int steps = session->playState().with(
            [](PlayState& s) { return std::max(s.piece->RightStepCount, s.piece->LeftStepCount); });
        const int split = session->playState().with([](PlayState& s) { return int(s.SplitNote); });
        // There are steps + 3 rounds, each pressing and releasing one key above the split and one
        // at or below it, so both hands move on. With split 64 the keys are 65 and 64; with split
        // 0 they are 1 and 0. min and max keep the keys within 0–127.
        for (int i = 0; i <= steps + 2; ++i) {
            for (const int key : {std::min(127, split + 1), std::max(0, split)}) {
                key_(NoteOn(key, 80));
                key_(noteOff(key));
            }
            wait(400);
        }
        // A long wait lets any notes that are still due play out and end before anything is
        // counted.
        wait(60000);
        if (const std::string left = sounding(); !left.empty()) return "at the piece's end, still sounding: " + left;
        session->playback().stop();
        if (const std::string left = sounding(); !left.empty()) return "after Stop, still sounding: " + left;
        return {};
    }

private:
    std::string act(const Action& x) {
        Playback& playback = session->playback();
        switch (x.op) {
        case Op::Press:
            held.insert({x.a, x.b});
            key_(NoteOn(x.a, x.c, x.b));
            break;
        case Op::Release:
            // A key pressed twice on one channel is stored once in the set but may appear twice in
            // the sequence, so its second release is skipped.
            if (held.erase({x.a, x.b}) == 0) break;  // a key is let go only once it is down
            key_(noteOff(x.a, 0, x.b));
            break;
        case Op::Wait: wait(x.a); break;
        // The bar is wrapped onto the piece: with lastBar 4, a value of 37 goes to bar 2.
        case Op::GoTo: (void)playback.goToWrittenBar(x.a % (lastBar + 1)); break;
        case Op::Next: playback.nextBar(); break;
        case Op::Previous: playback.previousBar(); break;
        case Op::Loop: {
            // The loop is one to four bars long and never passes the last bar. With lastBar 4, a =
            // 3 and b = 3, first is 3 and last is min(4, 6) = 4.
            const int first = x.a % (lastBar + 1), last = std::min(lastBar, first + x.b % 4);
            (void)session->loopBars(first, last);
            break;
        }
        case Op::ClearLoop: session->clearLoop(); break;
        case Op::Stop:
            playback.stop();
            // Stop is checked at once, not only at the end, so a fault is reported at the action
            // that caused it.
            if (const std::string left = sounding(); !left.empty()) return "after Stop, still sounding: " + left;
            break;
        case Op::Start: playback.start(); break;
        case Op::Mode: playback.setPressPlays(PressPlays(x.a), x.b != 0, x.c != 0); break;
        case Op::Split: session->playState().with([&](PlayState& s) { s.SplitNote = x.a; }); break;
        case Op::AllOff: session->allNotesOff(); break;
        }
        return {};
    }

    void key_(ShortMessage message) { fake->deliverHere("Keys", message); }
    // Moves the clock through each time the engine reports as due, as long as it falls within the
    // wait, so due sounds happen in order at their own times. A due time earlier than now never
    // moves the clock back, and the clock always ends the wait at exactly `until`.
    void wait(int ms) {
        const PlayClock::time_point until = now + std::chrono::milliseconds(ms);
        for (;;) {
            const auto next = session->engine().soundDue(now);
            if (!next || *next > until) break;
            now = std::max(now, *next);
        }
        now = until;
    }
    // What the output still sounds: every note-on without its note-off, on its own channel.
    std::string sounding() const {
        // Replays every message sent to the output in order. A note-on with velocity above 0 adds
        // its channel and note, and a note-off or a velocity-0 note-on removes them. Controller
        // 123 (all notes off) or 120 (all sound off) clears the whole channel, as in standard
        // MIDI.
        std::set<std::pair<int, int>> on;
        for (const ShortMessage m : fake->sent("Synth")) {
            const int kind = statusOf(m) & 0xF0, channel = statusOf(m) & 0x0F;
            if (kind == 0x90 && data2Of(m) > 0) on.insert({channel, data1Of(m)});
            if (kind == 0x80 || (kind == 0x90 && data2Of(m) == 0)) on.erase({channel, data1Of(m)});
            if (kind == 0xB0 && (data1Of(m) == 123 || data1Of(m) == 120))
                std::erase_if(on, [&](const auto& n) { return n.first == channel; });
        }
        std::string text;
        // Each note still sounding is listed as, for example, " 60/ch0".
        for (const auto& [channel, note] : on) text += " " + std::to_string(note) + "/ch" + std::to_string(channel);
        return text;
    }

    FakeMidiBackend* fake = nullptr;
    std::unique_ptr<MidiSystem> midi;
    RecordingPort port;
    std::unique_ptr<Session> session;
    // Starts at the clock's epoch and is moved only by wait().
    PlayClock::time_point now{};
    std::set<std::pair<int, int>> held;  // (key, channel) down
    int lastBar = 0;
};

// A roll of 0–34 presses a key and 35–64 releases one of the keys down. When no key is down, a
// roll of 35–64 falls through to the Wait branch, since it is also below 78. A roll of 65–77
// waits, and 78–99 picks one of the ten other operations evenly.
std::vector<Action> randomActions(std::mt19937& random, int count) {
    std::vector<Action> actions;
    std::vector<std::pair<int, int>> down;
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    for (int i = 0; i < count; ++i) {
        const int roll = pick(100);
        if (roll < 35) {
            // One key in four may be any of 0–127, otherwise it is 50–79. One channel in four may
            // be any of 0–15, otherwise it is 0. The velocity is 1–127.
            const int key = pick(4) == 0 ? pick(128) : 50 + pick(30);
            const int channel = pick(4) == 0 ? pick(16) : 0;
            actions.push_back({Op::Press, key, channel, 1 + pick(127)});
            down.push_back({key, channel});
        } else if (roll < 65 && !down.empty()) {
            const int which = pick(int(down.size()));
            actions.push_back({Op::Release, down[std::size_t(which)].first, down[std::size_t(which)].second});
            down.erase(down.begin() + which);
        } else if (roll < 78) {
            // One wait in three lasts 1000–3999 ms, long enough for notes to end; the others last
            // 0–399 ms.
            actions.push_back({Op::Wait, pick(3) == 0 ? 1000 + pick(3000) : pick(400)});
        } else {
            const Op ops[] = {Op::GoTo, Op::Next,  Op::Previous, Op::Loop,  Op::ClearLoop,
                              Op::Stop, Op::Start, Op::Mode,     Op::Split, Op::AllOff};
            const Op op = ops[pick(10)];
            // By default a is 0–39, b is 0–3 and c is 0–1. Mode instead needs a in 0–2, and Split
            // uses only split note 0 or 64.
            Action action{op, pick(40), pick(4), pick(2)};
            if (op == Op::Mode) action = {op, pick(3), pick(2), pick(2)};
            if (op == Op::Split) action = {op, pick(2) ? 0 : 64};
            actions.push_back(action);
        }
    }
    return actions;
}

// A piece of the kind that has left notes sounding: two voices that overlap and cross, a zero-length
// note at the first step and later, repeated pitches across the hands, 3/4 with a rest.
Piece generatedPiece(std::mt19937& random) {
    using namespace fixture;
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // At 480 ticks a beat, each upper note either is zero-length, with its on and off at once (one
    // in five), or lasts 120–480 ticks. Either kind may follow a 240-tick rest. Lower notes of
    // 48–65 last 240–720 ticks, so they overlap and cross the upper ones.
    std::string upper = timeSignature(0, 3, 2) + on(0, 62) + off(0, 62);
    std::string lower;
    for (int i = 0; i < 24; ++i) {
        const int pitch = 60 + pick(12);
        upper += pick(5) == 0 ? on(pick(2) * 240, pitch) + off(0, pitch)
                              : note(pick(3) == 0 ? 240 : 0, pitch, 120 * (1 + pick(4)));
        lower += note(0, 48 + pick(18), 240 * (1 + pick(3)));
    }
    RecordingPort port;
    TextLineSource lines(
        file(480, {"<TrackChunk>\n" + upper + "</TrackChunk>\n", "<TrackChunk>\n" + lower + "</TrackChunk>\n"}));
    PieceSettings settings;
    settings.RightHandVoices = "1";
    settings.LeftHandVoices = "2";
    return readMidiXml({"g.midxml", "g.mid", pick(2) == 0}, settings, port, lines);
}

// The shortest sequence that still fails, by leaving out runs of actions while it does.
std::vector<Action> shortest(const Piece& piece, std::vector<Action> actions) {
    // The run length halves from half the sequence down to 1. A run is removed while the rest
    // still fails, and the same position is then tried again; otherwise the search moves past that
    // run. For 40 actions the lengths are 20, 10, 5, 2 and 1. Each trial is played on a fresh
    // Playthrough.
    for (std::size_t chunk = actions.size() / 2; chunk >= 1; chunk /= 2) {
        for (std::size_t at = 0; at + chunk <= actions.size();) {
            std::vector<Action> fewer = actions;
            fewer.erase(fewer.begin() + std::ptrdiff_t(at), fewer.begin() + std::ptrdiff_t(at + chunk));
            if (!Playthrough(piece).play(fewer).empty()) {
                actions = std::move(fewer);
            } else {
                at += chunk;
            }
        }
        if (chunk == 1) break;
    }
    return actions;
}

// Each sequence has 20–119 actions. The first failing sequence is shrunk and then replayed to
// report its fault, and only one failure is added for each piece.
void check(const Piece& piece, const std::string& name, std::mt19937& random, int sequences) {
    for (int i = 0; i < sequences; ++i) {
        const std::vector<Action> actions = randomActions(random, 20 + int(random() % 100));
        const std::string fault = Playthrough(piece).play(actions);
        if (fault.empty()) continue;
        const std::vector<Action> least = shortest(piece, actions);
        std::ostringstream text;
        for (const Action& x : least) text << "\n  " << describe(x);
        ADD_FAILURE() << name << ": " << Playthrough(piece).play(least) << "\nshortest sequence (" << least.size()
                      << " actions, then every key up and on to the end):" << text.str();
        return;
    }
}

TEST(NothingLeftSounding, OverGeneratedPiecesInEveryWayOfPlaying) {
    // A fixed seed gives the same pieces and sequences on every run, so a failure can be repeated.
    std::mt19937 random(20261214);
    for (int piece = 0; piece < 40; ++piece)
        check(generatedPiece(random), "generated piece " + std::to_string(piece), random, 50);
}

TEST(NothingLeftSounding, OverTheCorpusAndTheDemo) {
    std::vector<std::string> files = {BRV_EXAMPLES_DIR "/ode-to-joy.mid"};
    const auto dir = std::filesystem::path(BRV_CORPUS_DIR);
    if (std::filesystem::is_directory(dir)) {
        for (const char* name :
             {"midi/bach-prelude-c-major-bwv846.mid", "midi/schumann-dichterliebe-01-song-piano.mid",
              "midi/grace-notes-test.mid", "musicxml/mozart-an-chloe-p1.xml",
              "musicxml/beethoven-excerpt-multirests-meter-changes.xml", "pairs/beethoven-piano-sonatas-11-3.musicxml"})
            files.push_back((dir / name).string());
    } else {
        std::cout << "no corpus at " << dir << ": only the demo piece is played\n";
    }
    std::mt19937 random(1214);
    for (const std::string& file : files) {
        // Each file is read both as one hand and as two hands, since the two readings give
        // different pieces.
        for (const bool twoHands : {false, true}) {
            ReadingOptions options;
            options.file = file;
            options.twoHands = twoHands;
            options.playRepeats = true;  // a score as it is played, its repeats and jumps
            if (twoHands) {
                options.rightHandVoices = "1";
                options.leftHandVoices = "2-100";
            }
            PieceReading reading;
            // readPieceFile returns an empty string when it reads the file, and any other text is
            // the failure reported for that file.
            ASSERT_EQ(readPieceFile(options, reading), "") << file;
            check(reading.piece, std::filesystem::path(file).filename().string() + (twoHands ? " (two hands)" : ""),
                  random, 30);
        }
    }
}

}  // namespace
}  // namespace brv
