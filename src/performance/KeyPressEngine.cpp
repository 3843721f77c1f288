#include "KeyPressEngine.h"

#include "score/NoteCodes.h"
#include "score/TextHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace brv {

thread_local const PlayClock::time_point* t_soundingDueAt = nullptr;

namespace {

// `hand` is the hand whose step sounds or silences the note, -1 for both (silencing everything).
void sendNote(PlayState& state, std::uint8_t status, int note, int velocity, int hand) {
    if (note < 0 || note > 127) return;  // a code beyond MIDI has no key to sound
    if (state.output) state.output->send(packShortMessage(status, std::uint8_t(note), std::uint8_t(velocity)));
    const bool on = status == 0x90 && velocity > 0;
    state.soundingNotes.set(std::size_t(note), on);
    // A note-off silences the note on the synthesizer whichever hand sounded it.
    if (on && hand >= 0) state.handSounding[std::size_t(hand)].set(std::size_t(note));
    if (!on) {
        for (auto& sounding : state.handSounding) sounding.reset(std::size_t(note));
    }
}

// The pedal bit of controller `number` (64 sustain, 66 sostenuto, 67 soft), 0 for any other.
std::uint8_t pedalBit(int number) {
    switch (number) {
    case 64: return kSustainPedal;
    case 66: return kSostenutoPedal;
    case 67: return kSoftPedal;
    default: return 0;
    }
}

// Remembers which pedals are down on which channel, so that silencing can lift them again.
void notePedal(PlayState& state, ShortMessage message) {
    if ((statusOf(message) & 0xF0) != 0xB0) return;
    const std::uint8_t bit = pedalBit(data1Of(message));
    std::uint8_t& down = state.pedalsDown[statusOf(message) & 0x0F];
    down = data2Of(message) >= 64 ? std::uint8_t(down | bit) : std::uint8_t(down & ~bit);
}

// --- Notes that sound by themselves ------------------------------------------------------------

// A press more than this many times later than the one before it (tick for tick) is a pause the
// player took, not a new tempo: the music goes on at the tempo it had.
constexpr double kPauseFactor = 2;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool comesBefore(const TimedPlay::Event& a, const TimedPlay::Event& b) {
    if (a.tick != b.tick) return a.tick < b.tick;
    if ((a.step != 0) != (b.step != 0)) return a.step == 0;  // a note ends before the next starts
    return a.order < b.order;
}

void addEvent(TimedPlay& timed, int clock, TimedPlay::Event event) {
    event.order = ++timed.lastOrder;
    auto& events = timed.clocks[std::size_t(clock)].events;
    events.insert(std::upper_bound(events.begin(), events.end(), event, comesBefore), event);
}

// The end of a note of a step, where the reading wrote it.
void scheduleNoteEnd(PlayState& state, int clock, int hand, int step, const StepNote& note, std::uint32_t id) {
    const PressPlan& plan = *state.timed.plan;
    const double start = plan.stepTick(hand, step);
    // A note the reading kept no end for lasts a crotchet.
    const double end = note.endKnown ? note.end : start + plan.piece->Time.ticksPerCrotchet;
    addEvent(state.timed, clock, {std::max(end, start), 0, hand, 0, 0, note.pitch, id});
}

// What of a clock's events sounds next, and when. Everything before the place where the music
// waits sounds at its time; a step there or after it waits for the next press. A note ends at its
// written end when that comes no later than the waiting place; a note that goes on past it is held
// for the next press, but never for longer than a whole bar at the last tempo, so a player who
// stops leaves nothing sounding.
std::optional<std::pair<std::size_t, PlayClock::time_point>> nextDue(const PressPlan& plan,
                                                                     const TimedPlay::Clock& clock) {
    const auto& events = clock.events;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const TimedPlay::Event& event = events[i];
        if (event.tick < clock.holdTick) return std::pair{i, clock.dueAt(event.tick)};
        if (event.step != 0) continue;
        const double held = clock.holdTick + plan.barLengthAt(clock.holdTick);
        return std::pair{i, clock.dueAt(event.tick <= clock.holdTick ? event.tick : held)};
    }
    return std::nullopt;
}

// The tempo of a press at `tick`: the time between the last presses over the ticks between their
// units, over the last two intervals so that one uneven press moves it only half as far. The first
// press after Start or a jump plays at the written tempo. A press more than kPauseFactor times
// later than the tempo expects is a pause (the player stopped, the music waited): the tempo stays,
// however many pauses come in a row, and the interval after them is taken alone. Only three long
// intervals in a row that agree (within a quarter) are a player who really slowed down that far.
void takeTempo(TimedPlay::Clock& clock, const PressPlan& plan, double tick, PlayClock::time_point now) {
    if (!clock.pressed) {
        if (clock.secondsPerTick <= 0) clock.secondsPerTick = plan.writtenSecondsPerTick(tick);
    } else if (const double ticks = tick - clock.lastPressTick; ticks > 0) {
        const double seconds = std::chrono::duration<double>(now - clock.lastPressAt).count();
        const double pace = seconds / ticks;
        if (pace > kPauseFactor * clock.secondsPerTick) {
            const bool agree =
                clock.pausesInARow >= 2 && std::max({pace, clock.pausePace[0], clock.pausePace[1]}) <=
                                               1.25 * std::min({pace, clock.pausePace[0], clock.pausePace[1]});
            clock.pausePace = {clock.pausePace[1], pace};
            ++clock.pausesInARow;
            clock.lastIntervalSeconds = clock.lastIntervalTicks = 0;
            if (agree) {
                clock.secondsPerTick = pace;
                clock.pausesInARow = 0;
                clock.lastIntervalSeconds = seconds;
                clock.lastIntervalTicks = ticks;
            }
        } else if (seconds > 0) {
            clock.pausesInARow = 0;
            clock.secondsPerTick = (seconds + clock.lastIntervalSeconds) / (ticks + clock.lastIntervalTicks);
            clock.lastIntervalSeconds = seconds;
            clock.lastIntervalTicks = ticks;
        }
    }  // a loop starting over goes back in the score: the tempo stays
    clock.pressed = true;
    clock.lastPressAt = now;
    clock.lastPressTick = tick;
}

int pressCount(const PlayState& state, int hand) {
    return std::max(0, hand == kRightHand ? state.RightPressCount : state.LeftPressCount);
}

}  // namespace

void KeyPressEngine::onMidiInput(ShortMessage message) {
    m_shared.with([&](PlayState& state) {
        if (!state.inputEnabled) return;
        const std::uint8_t status = statusOf(message);
        if (status < 0x80 || status > 0x9F) {
            // Pedals, controllers, pitch bend and the rest keep their own channel.
            if (state.output) state.output->send(message);
            notePedal(state, message);
            return;
        }
        const int key = data1Of(message);
        const int velocity = data2Of(message);
        const bool rightHand = key > state.SplitNote;
        const bool press = status >= 0x90 && velocity > 0;
        const std::size_t keyIndex = std::size_t(status & 0x0F) * 128 + std::size_t(key);
        const TimedPlay& timed = state.timed;
        std::bitset<128>& passed = state.passedKeys[status & 0x0F];
        if ((timed.active() && timed.leftFollows && !rightHand) || (!press && passed.test(std::size_t(key)))) {
            // The left hand plays by itself: its keys are the player's own, remembered so that Stop or
            // another way of playing silences one still down (and its release passes as its press did,
            // wherever the split has moved meanwhile).
            if (state.output) state.output->send(message);
            passed.set(std::size_t(key), press);
            return;
        }
        const bool byClock = timed.active() && timed.plays != PressPlays::Step;
        if (!press) {
            // A key that went down before the last Start or jump: its release belongs to no step.
            if (state.keysDown[keyIndex] == 0) return;
            --state.keysDown[keyIndex];
            if (byClock) return;  // the notes end where they are written
            // A release belongs to the hand the key pressed for, also when the split moved since.
            release(state, state.keyHands.test(keyIndex) ? kLeftHand : kRightHand);
            m_panes.playStateChanged();
            return;
        }
        state.keyHands.set(keyIndex, !rightHand);
        if (byClock) {
            if (state.keysDown[keyIndex] < 255) ++state.keysDown[keyIndex];
            pressTimed(state, rightHand ? kRightHand : kLeftHand, velocity);
            m_panes.playStateChanged();
            return;
        }
        if (rightHand && loopEnds(state)) {
            // The loop starts over: keys held from before are as after any jump; this one is down.
            jumpToLoop(state);
        }
        // A press that only starts the left hand's notes before the right hand's next step counts
        // as no key down: its release must not silence that step's group.
        if (timed.active() && rightHand && !pressStepLeading(state, velocity)) {
            m_panes.playStateChanged();
            return;
        }
        if (state.keysDown[keyIndex] < 255) ++state.keysDown[keyIndex];
        if (rightHand) {
            pressRight(state, velocity);
            if (timed.active() && state.RightPressCount <= state.piece->RightStepCount)
                anchorClock(state, kRightHand, timed.plan->stepTick(kRightHand, state.RightPressCount), true, velocity);
        } else {
            const int step = ++state.LeftPressCount;
            if (step <= state.piece->LeftStepCount) soundStep(state, kLeftHand, step, velocity, Pane::LeftHand);
        }
        m_panes.playStateChanged();
    });
}

bool KeyPressEngine::loopEnds(const PlayState& state) {
    if (!state.loop) return false;
    const int step = state.RightPressCount + 1;
    const int after = state.loop->last + 1;
    return step > state.piece->RightStepCount ||
           (after <= kMaxBar && state.piece->barStart(kRightHand, kPressKind, after) == step);
}

// Both hands to the loop's first bar as navigation puts them, without closing the devices.
void KeyPressEngine::jumpToLoop(PlayState& state) {
    for (int note = 0; note < 128; ++note)
        if (state.soundingNotes.test(std::size_t(note))) sendNote(state, 0x80, note, 0, -1);
    placeAtBar(state, state.loop->first, true);  // the player plays on at the tempo they keep
    state.CurrentBar = state.loop->first;
}

void KeyPressEngine::pressRight(PlayState& state, int velocity, int clock) {
    const int step = ++state.RightPressCount;
    if (state.piece->barStart(kRightHand, kPressKind, state.BarCounter) == step) announceBar(state);
    if (step <= state.piece->RightStepCount) soundStep(state, kRightHand, step, velocity, Pane::RightHand, clock);
}

// The first step of a bar: show the bar, apply its balance, and pass on at once over the bars
// that begin at the same step (they have no step of their own).
void KeyPressEngine::announceBar(PlayState& state) {
    const int step = state.RightPressCount;
    // The map speaks of written bars: where the music goes back (a repeat) or jumps, the balance
    // is the one in force at the written bar it goes to.
    auto applyBalance = [&](int bar) {
        const int written = state.piece->writtenBar(bar);
        if (bar < 0 || written < 0 || written > kMaxBar || state.BalanceDisabled) return;
        if (bar > 0 && written != state.piece->writtenBar(bar - 1) + 1) {
            rebuildVoiceReduction(state.VoiceReduction, state.VoiceMapText, written, false);
            return;
        }
        const std::string& text = state.VoiceMapText[written];
        if (!text.empty()) applyBarBalance(state.VoiceReduction, text);
    };
    m_panes.setPane(Pane::BarNumber, signedNumberText(state.piece->writtenBar(state.BarCounter)));
    state.ViewBar = state.BarCounter;
    applyBalance(state.BarCounter);
    state.CurrentBar = state.BarCounter;
    // Bars past the table never begin anywhere, which also ends this walk for a step number that
    // bar navigation set to 0.
    while (state.BarCounter <= kMaxBar) {
        ++state.BarCounter;
        if (state.BarCounter > kMaxBar || state.piece->barStart(kRightHand, kPressKind, state.BarCounter) != step)
            break;
        applyBalance(state.BarCounter);
        m_panes.setPane(Pane::BarNumber, signedNumberText(state.piece->writtenBar(state.BarCounter)));
        state.ViewBar = state.BarCounter;
    }
}

void KeyPressEngine::soundStep(PlayState& state, int hand, int step, int velocity, Pane pane, int clock) {
    const std::string_view text = state.piece->press(hand, step);
    const std::size_t half = text.size() / 2;
    std::string paneText(text.substr(0, half));
    paneText += " on";
    m_panes.setPane(pane, paneText);

    std::string log;
    const std::vector<StepNote>& notes = state.piece->step(hand, step).press;
    for (std::size_t n = 0; n < notes.size(); ++n) {
        const StepNote& note = notes[n];
        const int voice = note.voice;
        const int reduction = voice >= 0 && voice <= kMaxVoice ? state.VoiceReduction[voice] : 0;
        // A reduction outside 0..100 would give a velocity beyond the velocity byte.
        const int outVelocity = std::clamp(int(std::floor((100.0 - reduction) * velocity / 100.0)), 0, 127);
        if (state.ShowNotesAndVoices) {
            log.append(note.name());
            log += " voice:" + signedNumberText(voice) + "  -" + std::to_string(reduction) + "%\r\n";
            if (n + 1 == notes.size()) {
                log.append(kStepSeparator);
                log += "\r\n";
            }
        }
        const int pitch = note.pitch;
        if (clock < 0 || pitch < 0 || pitch > 127) {
            sendNote(state, 0x90, pitch, outVelocity, hand);
            continue;
        }
        // On one channel a key struck again must end first, and the earlier note's written end
        // must then not cut the new one short.
        if (state.soundingNotes.test(std::size_t(pitch))) sendNote(state, 0x80, pitch, 0, -1);
        sendNote(state, 0x90, pitch, outVelocity, hand);
        TimedPlay& timed = state.timed;
        const std::uint32_t id = ++timed.lastNote;
        timed.noteOwner[std::size_t(pitch)] = id;
        scheduleNoteEnd(state, clock, hand, step, note, id);
    }
    if (!log.empty()) m_panes.insertLog(log);
}

void KeyPressEngine::release(PlayState& state, int hand) {
    int& counter = hand == kRightHand ? state.RightReleaseCount : state.LeftReleaseCount;
    const int step = ++counter;
    if (step > state.piece->stepCount(hand)) return;
    std::string paneText(state.piece->release(hand, step));
    paneText += " off";
    m_panes.setPane(hand == kRightHand ? Pane::RightHand : Pane::LeftHand, paneText);
    for (const StepNote& note : state.piece->step(hand, step).release) sendNote(state, 0x80, note.pitch, 0, hand);
}

void placeAtBar(PlayState& state, int bar, bool keepTempo) {
    const Piece& piece = *state.piece;
    state.keysDown.fill(0);
    state.RightPressCount = piece.barStart(kRightHand, kPressKind, bar) - 1;
    state.RightReleaseCount = piece.barStart(kRightHand, kReleaseKind, bar) - 1;
    state.LeftPressCount = piece.barStart(kLeftHand, kPressKind, bar) - 1;
    state.LeftReleaseCount = piece.barStart(kLeftHand, kReleaseKind, bar) - 1;
    state.BarCounter = bar;
    rebuildVoiceReduction(state.VoiceReduction, state.VoiceMapText, piece.writtenBar(bar), state.BalanceDisabled);
    settleTimedPlay(state, keepTempo);
}

void releaseSoundingNotes(PlayState& state) {
    for (int note = 0; note < 128; ++note)
        if (state.soundingNotes.test(std::size_t(note))) sendNote(state, 0x80, note, 0, -1);
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        for (std::size_t key = 0; key < 128; ++key)
            if (state.passedKeys[channel].test(key) && state.output)
                state.output->send(packShortMessage(std::uint8_t(0x80 | channel), std::uint8_t(key), 0));
        state.passedKeys[channel].reset();
    }
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        for (const int number : {64, 66, 67}) {
            if (!(state.pedalsDown[channel] & pedalBit(number))) continue;
            if (state.output)
                state.output->send(packShortMessage(std::uint8_t(0xB0 | channel), std::uint8_t(number), 0));
        }
        state.pedalsDown[channel] = 0;
    }
    settleTimedPlay(state, true);
}

}  // namespace brv

// --- Notes that sound by themselves ------------------------------------------------------------

namespace brv {

void KeyPressEngine::pressTimed(PlayState& state, int hand, int velocity) {
    TimedPlay& timed = state.timed;
    if (hand == kRightHand && state.loop) {
        const TimedPlay::Clock& clock = timed.clocks[kRightHand];
        const auto& units = timed.plan->units[kRightHand];
        const int after = state.loop->last + 1;
        const int boundary = after <= kMaxBar ? state.piece->barStart(kRightHand, kPressKind, after) : 0;
        const auto& bars = state.piece->Time.bars;
        // A silent beat belongs to the bar it stands in, not to the step that follows it.
        const bool past =
            clock.nextUnit >= units.size() ||
            (units[clock.nextUnit].silent() ? after >= 1 && std::size_t(after) < bars.size() &&
                                                  units[clock.nextUnit].tick >= bars[std::size_t(after)].tick
                                            : boundary > 0 && units[clock.nextUnit].firstStep >= boundary);
        if (past) jumpToLoop(state);
    }
    const TimedPlay::Clock& clock = timed.clocks[std::size_t(hand)];
    const auto& units = timed.plan->units[std::size_t(hand)];
    double tick = clock.nextUnit < units.size() ? units[clock.nextUnit].tick : kInfinity;
    bool playsUnit = tick < kInfinity;
    if (hand == kRightHand && timed.leftFollows && !clock.anchored) {
        // The left hand begins before the right: the first press starts it there.
        const int next = clock.scheduledTo[kLeftHand] + 1;
        if (next <= state.piece->LeftStepCount) {
            const double lead = timed.plan->lineOf(timed.plan->stepTick(kLeftHand, next));
            if (lead < tick) {
                tick = lead;
                playsUnit = false;
            }
        }
    }
    if (tick == kInfinity) {
        // Past the last unit: the steps that still wait sound now, but the notes sounding end where
        // they are written (the piece's last note is not cut short by a tap after it).
        auto& events = state.timed.clocks[std::size_t(hand)].events;
        std::vector<TimedPlay::Event> steps;
        std::erase_if(events, [&](const TimedPlay::Event& event) {
            if (event.step == 0) return false;
            steps.push_back(event);
            return true;
        });
        for (const TimedPlay::Event& event : steps) soundEvent(state, hand, event);
        return;
    }
    anchorClock(state, hand, tick, playsUnit, velocity);
}

bool KeyPressEngine::pressStepLeading(PlayState& state, int velocity) {
    TimedPlay& timed = state.timed;
    const TimedPlay::Clock& clock = timed.clocks[kRightHand];
    if (clock.anchored) return true;
    const int next = clock.scheduledTo[kLeftHand] + 1;
    if (next > state.piece->LeftStepCount) return true;
    const double lead = timed.plan->stepTick(kLeftHand, next);
    const int step = state.RightPressCount + 1;
    if (step <= state.piece->RightStepCount && timed.plan->stepTick(kRightHand, step) <= lead) return true;
    anchorClock(state, kRightHand, lead, false, velocity);
    return false;
}

// A press at `tick` of `hand`'s clock: what waited before it sounds at once, the tempo follows the
// presses, and the notes up to the next unit wait for their places after this moment.
void KeyPressEngine::anchorClock(PlayState& state, int hand, double tick, bool playsUnit, int velocity) {
    TimedPlay& timed = state.timed;
    const PressPlan& plan = *timed.plan;
    TimedPlay::Clock& clock = timed.clocks[std::size_t(hand)];
    const auto& units = plan.units[std::size_t(hand)];
    const auto now = m_now();
    flushBefore(state, hand, tick);
    takeTempo(clock, plan, tick, now);
    clock.anchored = true;
    clock.anchorAt = now;
    clock.anchorTick = tick;
    if (plan.plays == PressPlays::Step) {
        clock.nextUnit = plan.unitFrom(hand, state.RightPressCount + 1);  // the step itself was pressed
    } else if (playsUnit) {
        ++clock.nextUnit;
    }
    clock.holdTick = clock.nextUnit < units.size() ? units[clock.nextUnit].tick : kInfinity;
    for (const int played : {kRightHand, kLeftHand}) {
        const bool own = played == hand && plan.plays != PressPlays::Step;
        const bool follower = played == kLeftHand && hand == kRightHand && plan.leftFollows;
        if (!own && !follower) continue;
        int& scheduled = clock.scheduledTo[std::size_t(played)];
        while (scheduled < state.piece->stepCount(played) && plan.stepTick(played, scheduled + 1) < clock.holdTick) {
            ++scheduled;
            addEvent(timed, hand, {plan.stepTick(played, scheduled), 0, played, scheduled, velocity, 0, 0});
        }
    }
    soundDue(state, now, nullptr);
    if (m_wake) m_wake();
}

void KeyPressEngine::flushBefore(PlayState& state, int hand, double tick) {
    auto& events = state.timed.clocks[std::size_t(hand)].events;
    while (!events.empty() && events.front().tick < tick) {
        const TimedPlay::Event event = events.front();
        events.erase(events.begin());
        soundEvent(state, hand, event);
    }
}

void KeyPressEngine::soundEvent(PlayState& state, int clock, const TimedPlay::Event& event) {
    if (event.step == 0) {
        const std::size_t pitch = std::size_t(event.pitch);
        if (state.timed.noteOwner[pitch] == event.note && state.soundingNotes.test(pitch))
            sendNote(state, 0x80, event.pitch, 0, event.hand);
        return;
    }
    if (event.hand == kRightHand) {
        state.RightPressCount = event.step - 1;
        pressRight(state, event.velocity, clock);
    } else {
        state.LeftPressCount = event.step;
        soundStep(state, kLeftHand, event.step, event.velocity, Pane::LeftHand, clock);
    }
}

std::optional<PlayClock::time_point> KeyPressEngine::soundDue(PlayState& state, PlayClock::time_point now,
                                                              std::vector<double>* lateness, int* sounded) {
    TimedPlay& timed = state.timed;
    if (!state.inputEnabled || !timed.active()) return std::nullopt;
    for (;;) {
        int first = -1;
        PlayClock::time_point due{};
        std::size_t firstIndex = 0;
        for (const int hand : {kRightHand, kLeftHand}) {
            const TimedPlay::Clock& clock = timed.clocks[std::size_t(hand)];
            if (!clock.anchored) continue;
            const auto next = nextDue(*timed.plan, clock);
            if (next && (first < 0 || next->second < due)) {
                first = hand;
                firstIndex = next->first;
                due = next->second;
            }
        }
        if (first < 0) return std::nullopt;
        if (due > now) return due;
        auto& events = timed.clocks[std::size_t(first)].events;
        const TimedPlay::Event event = events[firstIndex];
        events.erase(events.begin() + std::ptrdiff_t(firstIndex));
        t_soundingDueAt = &due;
        soundEvent(state, first, event);
        t_soundingDueAt = nullptr;
        if (sounded) ++*sounded;
        if (lateness) lateness->push_back(std::chrono::duration<double>(m_now() - due).count());
    }
}

std::optional<PlayClock::time_point> KeyPressEngine::soundDue(PlayClock::time_point now,
                                                              std::vector<double>* lateness) {
    return m_shared.with([&](PlayState& state) {
        int sounded = 0;
        auto next = soundDue(state, now, lateness, &sounded);
        if (sounded > 0) m_panes.playStateChanged();
        return next;
    });
}

void setPressPlays(PlayState& state, PressPlays plays, bool leftFollows, bool everyBeat) {
    // Notes left to end by themselves would hang once what waits is forgotten; so would the notes of
    // keys held down in one way of playing whose releases end nothing in the next. Playing a step at
    // a time on, nothing is sent: a new piece or setting silences as it always has.
    const bool changes =
        plays != state.timed.plays || leftFollows != state.timed.leftFollows || everyBeat != state.timed.everyBeat;
    if (state.timed.active() || (changes && state.soundingNotes.any())) releaseSoundingNotes(state);
    if (state.timed.active()) {
        // The steps that sounded by themselves had no releases: the next release is the next step's,
        // and a key held from before lets nothing go, as after a jump.
        state.RightReleaseCount = std::max(state.RightReleaseCount, state.RightPressCount);
        state.LeftReleaseCount = std::max(state.LeftReleaseCount, state.LeftPressCount);
        state.keysDown.fill(0);
    }
    TimedPlay& timed = state.timed;
    timed.plays = plays;
    timed.leftFollows = leftFollows;
    timed.everyBeat = everyBeat;
    timed.plan = makePressPlan(state.piece, plays, leftFollows, everyBeat);
    settleTimedPlay(state, false);
}

void settleTimedPlay(PlayState& state, bool keepTempo) {
    TimedPlay& timed = state.timed;
    for (const int hand : {kRightHand, kLeftHand}) {
        TimedPlay::Clock& clock = timed.clocks[std::size_t(hand)];
        clock.events.clear();
        clock.anchored = false;
        clock.scheduledTo = {pressCount(state, kRightHand), pressCount(state, kLeftHand)};
        if (!keepTempo) {
            clock.secondsPerTick = 0;
            clock.pressed = false;
            clock.pausesInARow = 0;
            clock.lastIntervalSeconds = clock.lastIntervalTicks = 0;
        }
        clock.nextUnit = 0;
        clock.holdTick = kInfinity;
        if (!timed.plan) continue;
        const auto& units = timed.plan->units[std::size_t(hand)];
        clock.nextUnit = timed.plan->unitFrom(hand, pressCount(state, hand) + 1);
        if (timed.plan->everyBeat) {
            // A bar that begins with rests begins with presses for them.
            const auto& bars = state.piece->Time.bars;
            const double barTick = state.BarCounter >= 1 && std::size_t(state.BarCounter) < bars.size()
                                       ? bars[std::size_t(state.BarCounter)].tick
                                       : 0;
            while (clock.nextUnit > 0 && units[clock.nextUnit - 1].silent() &&
                   units[clock.nextUnit - 1].tick >= barTick)
                --clock.nextUnit;
        }
        if (clock.nextUnit < units.size()) clock.holdTick = units[clock.nextUnit].tick;
    }
}

}  // namespace brv
