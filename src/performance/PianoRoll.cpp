/*
 * Lays out a piano roll of falling notes. makeRollSource flattens a piece's steps into notes
 * sorted by tick, with their pitch span, longest note and a short-length percentile that zoomFor
 * uses to choose how many bars fit. momentOf copies from the play state what a picture needs, and
 * nowTick turns it into the tick at the now line, from running clocks or else from each hand's
 * next step. rollOf then places note boxes, bar and beat lines and the loop's shade in a frame,
 * with keys laid across by keySpanOf. barAtRoll maps a pointer back to a bar.
 */
#include "PianoRoll.h"

#include "VoiceBalance.h"
#include "score/NoteCodes.h"
#include "score/TextHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brv {

bool isBlackKey(int note) {
    // The double modulo keeps negative notes in 0-11: -1 gives 11.
    const int pc = ((note % 12) + 12) % 12;
    // The five pitch classes between white keys: C#, D#, F#, G#, A#.
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

namespace {

// The white keys below `note`, counted from `from`.
int whitesBetween(int from, int note) {
    // Seven white keys an octave: count whole octaves at once, the rest key by key.
    int count = 0;
    int n = from;
    // A note at or below `from` gives no octaves, and the loop below adds nothing.
    const int octaves = std::max(0, (note - from) / 12);
    count += octaves * 7;
    n += octaves * 12;
    // From 0 to 17: one octave gives 7, then notes 12, 14 and 16 are white, giving 10.
    for (; n < note; ++n)
        if (!isBlackKey(n)) ++count;
    return count;
}

}  // namespace

// One past the highest, so the highest key counts too.
int whiteKeysIn(KeyboardRange range) { return whitesBetween(range.lowest, range.highest + 1); }

KeySpan keySpanOf(int note, KeyboardRange range, double left, double width) {
    // At least one key, so an empty range never divides by zero.
    const double white = width / std::max(1, whiteKeysIn(range));
    const double x = left + whitesBetween(range.lowest, note) * white;
    // `x` is the right edge of the white key below, so a black key straddles that line, 0.3 of a
    // white key each side.
    if (isBlackKey(note)) return {x - white * 0.3, white * 0.6};
    return {x, white};
}

double lineAfter(int note, KeyboardRange range, double left, double width) {
    // For a black split note the line falls at its right edge, inside the next white key.
    return keySpanOf(note, range, left, width).right();
}

KeyboardRange rangeFor(int lowestNote, int highestNote, int split) {
    // No notes (lowest above highest) gives the full keyboard.
    if (lowestNote > highestNote) return kFullKeyboard;
    if (split >= 0) {
        lowestNote = std::min(lowestNote, split);
        // The split note and the one above it are both kept in view, so the split line has keys on
        // each side.
        highestNote = std::max(highestNote, split + 1);
    }
    // Notes 62 to 64 give C 60 to C 72; being under two octaves, the loop below widens that to
    // 60-84, or lowers the bottom when the top would pass the keyboard.
    int lowest = std::clamp(lowestNote, 0, 127) / 12 * 12;           // the C at or below
    int highest = (std::clamp(highestNote, 0, 127) + 11) / 12 * 12;  // the C at or above
    while (highest - lowest < 24) {
        if (highest + 12 <= kFullKeyboard.highest) {
            highest += 12;
        } else {
            lowest -= 12;
        }
    }
    // Lowering the bottom may pass the keyboard's lowest key; both ends are clamped afterwards.
    lowest = std::max(lowest, kFullKeyboard.lowest);
    highest = std::min(highest, kFullKeyboard.highest);
    return {lowest, highest};
}

RollSource makeRollSource(std::shared_ptr<const Piece> piece) {
    RollSource source;
    source.piece = std::move(piece);
    if (!source.piece) return source;
    const Piece& p = *source.piece;
    const PieceTime& time = p.Time;
    source.known = time.known();
    // Without known timing no note can be placed, so the source keeps no notes.
    if (!source.known) return source;
    const int firstBar = brv::firstBar(time);
    // A tick before the first bar counts as the first bar.
    auto barOf = [&](double tick) { return std::max(firstBar, time.barAt(tick)); };
    for (int hand : {kRightHand, kLeftHand}) {
        const auto& ticks = time.stepTick[std::size_t(hand)];
        for (int step = 1; step <= p.stepCount(hand); ++step) {
            // Ticks may end before the steps do; index 0 is never read, as steps start at 1.
            if (std::size_t(step) >= ticks.size()) break;
            const double tick = ticks[std::size_t(step)];
            const int bar = barOf(tick);
            for (const StepNote& note : p.step(hand, step).press) {
                const int pitch = note.pitch;
                if (pitch < 0 || pitch > 127) continue;
                // An unknown or earlier end gives a note of no length, ending at its start.
                const double end = std::max(note.endKnown ? note.end : tick, tick);
                source.notes.push_back({tick, end, pitch, hand, note.voice, step, bar});
                source.longest = std::max(source.longest, end - tick);
                source.lowest = std::min(source.lowest, pitch);
                source.highest = std::max(source.highest, pitch);
            }
        }
    }
    // Stable, so at equal ticks right-hand notes stay before left-hand ones, as collected.
    std::stable_sort(source.notes.begin(), source.notes.end(),
                     [](const RollNote& a, const RollNote& b) { return a.tick < b.tick; });
    // The tenth-percentile length of notes that last: with 25 lengths, index 2, the third
    // shortest.
    std::vector<double> lengths;
    for (const RollNote& n : source.notes)
        if (n.end > n.tick) lengths.push_back(n.end - n.tick);
    if (!lengths.empty()) {
        const auto tenth = lengths.begin() + std::ptrdiff_t(lengths.size() / 10);
        std::nth_element(lengths.begin(), tenth, lengths.end());
        source.shortCommon = *tenth;
    }
    // Bar 1's length when it has one, else four crotchets.
    source.barTicks = time.bars.size() > 1 && time.bars[1].length > 0 ? time.bars[1].length : 4 * time.ticksPerCrotchet;
    return source;
}

int zoomFor(const RollSource& source, double height, int preferred) {
    // With nothing to measure, the preferred count is kept, within 1 to 16.
    if (source.shortCommon <= 0 || source.barTicks <= 0 || height <= 0) return std::clamp(preferred, 1, 16);
    // The most bars, not above `preferred`, at which the short note is still kShortestNotePixels
    // tall: with 120 ticks, height 600 and 1920-tick bars, 8 bars give 4.7 pixels and 4 give 9.4.
    for (const int bars : {16, 8, 4, 2}) {
        if (bars > preferred) continue;
        if (source.shortCommon * height / (bars * source.barTicks) >= kShortestNotePixels) return bars;
    }
    return 1;
}

RollMoment momentOf(const PlayState& state, bool twoHands) {
    RollMoment moment;
    moment.pressCount = {state.RightPressCount, state.LeftPressCount};
    moment.sounding = state.handSounding;
    moment.twoHands = twoHands;
    moment.playing = state.inputEnabled;
    // Clamped, then truncated to a note.
    moment.splitNote = int(std::clamp(state.SplitNote, 0.0, 127.0));
    moment.loop = state.loop;
    moment.balanceDisabled = state.BalanceDisabled;
    // Only bars with a map, in bar order, which softAt in rollOf relies on as it walks them.
    for (int bar = 0; bar <= kMaxBar; ++bar)
        if (!state.VoiceMapText[std::size_t(bar)].empty())
            moment.balance.emplace_back(bar, state.VoiceMapText[std::size_t(bar)]);
    moment.timed = state.timed.active();
    for (std::size_t hand = 0; hand < 2; ++hand) {
        const TimedPlay::Clock& clock = state.timed.clocks[hand];
        moment.clocks[hand] = clock;
    }
    return moment;
}

namespace {

// The hands whose steps the player plays: the right, and the left in two-hand mode.
int handsInPlay(const RollMoment& moment) { return moment.twoHands ? 2 : 1; }

double stepTickOf(const Piece& piece, int hand, int step) {
    const auto& ticks = piece.Time.stepTick[std::size_t(hand)];
    // A step out of range gives infinity, so a finished hand never holds the now tick back.
    if (step >= 1 && std::size_t(step) < ticks.size() && step <= piece.stepCount(hand)) return ticks[std::size_t(step)];
    return std::numeric_limits<double>::infinity();
}

}  // namespace

double nowTick(const RollSource& source, const RollMoment& moment, PlayClock::time_point at) {
    if (!source.piece || !source.known) return 0;
    const Piece& piece = *source.piece;
    double now = std::numeric_limits<double>::infinity();
    bool clocked = false;
    // With a timed play, the earliest tick of the anchored clocks of the hands in play.
    if (moment.timed)
        for (int hand = 0; hand < handsInPlay(moment); ++hand)
            if (moment.clocks[std::size_t(hand)].anchored) {
                now = std::min(now, moment.clocks[std::size_t(hand)].tickAt(at));
                clocked = true;
            }
    // Otherwise each hand's next unplayed step (step 1 for a negative count); the earliest wins.
    if (!clocked)
        for (int hand = 0; hand < handsInPlay(moment); ++hand)
            now = std::min(now, stepTickOf(piece, hand, std::max(0, moment.pressCount[std::size_t(hand)]) + 1));
    if (std::isfinite(now)) return now;
    // Every hand at its end: the end of the last note.
    double end = 0;
    // With no notes this stays 0.
    for (const RollNote& note : source.notes) end = std::max(end, note.end);
    return end;
}

bool clockRuns(const RollMoment& moment, PlayClock::time_point at) {
    if (!moment.timed) return false;
    for (const ScoreClock& clock : moment.clocks)
        if (clock.anchored && clock.secondsPerTick > 0 && clock.tickAt(at) < clock.holdTick) return true;
    return false;
}

Roll rollOf(const RollSource& source, const RollMoment& moment, double nowTick, const RollFrame& frame) {
    Roll roll;
    // The split widens the range only in two-hand mode, where the split line shows.
    roll.range = rangeFor(source.lowest, source.highest, moment.twoHands ? moment.splitNote : -1);
    roll.nowTick = nowTick;
    // An inset each side; at least one pixel wide.
    const double left = kRollInset, width = std::max(1.0, frame.width - 2 * kRollInset);
    if (moment.twoHands)
        roll.splitX = std::clamp(lineAfter(moment.splitNote, roll.range, left, width), left, left + width);
    if (!source.piece || source.notes.empty()) {
        // Steps without known timing get their own hint; anything else empty gets the general one.
        roll.hint = source.piece && source.piece->RightStepCount + source.piece->LeftStepCount > 0 && !source.known
                        ? kRollNoTimeHint
                        : kRollHint;
        return roll;
    }
    const PieceTime& time = source.piece->Time;
    // The music stands a little above the bottom, so what sounds now still shows below that line.
    roll.nowY = frame.height * 0.88;
    const int bars = std::clamp(frame.barsShown, 1, 64);
    // The tick drawn at the now line, `lookTicks` past the tick played now.
    const double view = nowTick + frame.lookTicks;
    double barLength = 4 * time.ticksPerCrotchet;
    if (time.bars.size() > 1) {
        // Finds the first bar after `view` and steps back to the bar holding it; a view before bar
        // 1 uses bar 1, and bar 0 is never read.
        const auto it = std::upper_bound(time.bars.begin() + 1, time.bars.end(), view,
                                         [](double t, const PieceTime::Bar& bar) { return t < bar.tick; });
        const PieceTime::Bar& bar = *(it == time.bars.begin() + 1 ? it : it - 1);
        if (bar.length > 0) barLength = bar.length;
    }
    // The shown bars fill the height above the now line: at 528 pixels, 4 bars of 1920 ticks give
    // 0.06875 pixels a tick.
    roll.pixelsPerTick = roll.nowY / std::max(1.0, bars * barLength);
    // Later ticks stand higher.
    auto yOf = [&](double tick) { return roll.nowY - (tick - view) * roll.pixelsPerTick; };
    // The space under the now line shows ticks before `view`.
    const double from = view - (frame.height - roll.nowY) / roll.pixelsPerTick;  // the bottom edge
    const double to = view + roll.nowY / roll.pixelsPerTick;                     // the top edge

    // The balance in force at each bar of the view, built up from the map's bars.
    std::size_t nextItem = 0;
    // The map is applied cumulatively as bars rise; asked for an earlier bar, it starts again from
    // nothing.
    VoiceReductionTable reduction{};
    int balanceBar = -1;
    auto softAt = [&](int bar, int voice) {
        if (moment.balanceDisabled || voice < 0 || voice > kMaxVoice) return false;
        if (bar < balanceBar) {
            reduction.fill(0);
            nextItem = 0;
        }
        while (nextItem < moment.balance.size() && moment.balance[nextItem].first <= bar)
            applyBarBalance(reduction, moment.balance[nextItem++].second);
        balanceBar = bar;
        return reduction[std::size_t(voice)] > 0;
    };

    // Starting the longest note's length below the bottom edge finds notes begun earlier that
    // still reach into view.
    const auto first = std::lower_bound(source.notes.begin(), source.notes.end(), from - source.longest,
                                        [](const RollNote& n, double t) { return n.tick < t; });
    // Per hand and key, the box index of the latest played note; as notes come in tick order, a
    // later one replaces an earlier.
    std::array<std::array<int, 128>, 2> litCandidate;
    for (auto& hand : litCandidate) hand.fill(-1);
    for (auto it = first; it != source.notes.end() && it->tick <= to; ++it) {
        const RollNote& n = *it;
        if (n.end < from) continue;
        if (n.pitch < roll.range.lowest || n.pitch > roll.range.highest) continue;
        const KeySpan key = keySpanOf(n.pitch, roll.range, left, width);
        double top = std::max(0.0, yOf(n.end));
        const double bottom = std::min(frame.height, yOf(n.tick));
        // A gap at the note's end, where it ends inside the picture: a key struck again right after
        // shows as two notes, not one held.
        if (yOf(n.end) >= 0) top += std::min(kNoteGap, (bottom - top) / 4);
        RollNoteBox box;
        box.box = {key.left, top, key.width, std::max(2.0, bottom - top)};
        // A note shorter than 2 pixels is drawn 2 tall, ending at its start line.
        if (bottom - top < 2) box.box.y = bottom - 2;
        box.hand = n.hand;
        box.pitch = n.pitch;
        box.bar = n.bar;
        box.soft = softAt(source.piece->writtenBar(n.bar), n.voice);                   // the map speaks of written bars
        box.next = n.step == std::max(0, moment.pressCount[std::size_t(n.hand)]) + 1;  // -1: before bar 1
        box.lit = false;
        roll.notes.push_back(box);
        // The note that sounds now on a key is the hand's latest played note there.
        if (n.step <= moment.pressCount[std::size_t(n.hand)] &&
            moment.sounding[std::size_t(n.hand)].test(std::size_t(n.pitch)))
            litCandidate[std::size_t(n.hand)][std::size_t(n.pitch)] = int(roll.notes.size() - 1);
    }
    for (const auto& hand : litCandidate)
        for (int index : hand)
            if (index >= 0) roll.notes[std::size_t(index)].lit = true;

    // A pickup's bar begins before the piece: no line stands there, as none does in a score.
    for (int bar = firstBar(time); bar < int(time.bars.size()); ++bar) {
        const double tick = time.bars[std::size_t(bar)].tick;
        // Bar ticks rise with the bar, so the first past the top edge ends the search.
        if (tick < from || tick < 0) continue;
        if (tick > to) break;
        // Both loop ends are inclusive.
        const bool looped = moment.loop && bar >= moment.loop->first && bar <= moment.loop->last;
        roll.bars.push_back({yOf(tick), bar, looped, source.piece->writtenBar(bar)});
    }
    for (int bar = firstBar(time); bar < int(time.bars.size()); ++bar) {
        const PieceTime::Bar& b = time.bars[std::size_t(bar)];
        if (b.tick > to) break;
        // A bar wholly below the view, or without beats, adds nothing; beat 0 is the bar line
        // itself.
        if (b.tick + b.length < from || b.beatLength <= 0) continue;
        for (int beat = 1; beat < b.beats; ++beat)
            if (const double tick = b.tick + beat * b.beatLength; tick >= from && tick <= to && tick > 0)
                roll.beats.push_back(yOf(tick));
    }
    if (moment.loop && moment.loop->first >= 1 && moment.loop->first < int(time.bars.size())) {
        // The last bar is kept between the first and the piece's final bar.
        const int last = std::clamp(moment.loop->last, moment.loop->first, int(time.bars.size()) - 1);
        const PieceTime::Bar& end = time.bars[std::size_t(last)];
        // The shade spans from the first bar's start to the last bar's end, clamped into the
        // picture.
        const double top = std::max(0.0, yOf(end.tick + end.length));
        const double bottom = std::min(frame.height, yOf(time.bars[std::size_t(moment.loop->first)].tick));
        // Only when some of it is in view.
        if (bottom > top) roll.loopShade = std::pair{top, bottom};
    }
    return roll;
}

int barAtRoll(const Roll& roll, double x, double y, double numberWidth, double numberHeight) {
    for (const RollBarLine& line : roll.bars) {
        // Within 4 pixels of the line, or on its number, drawn left at the inset and just above
        // the line.
        const bool onLine = std::abs(y - line.y) <= 4;
        const bool onNumber = x <= kRollInset + numberWidth && y <= line.y && y >= line.y - numberHeight;
        // The first bar in the list that matches wins; none gives -1.
        if (onLine || onNumber) return line.bar;
    }
    return -1;
}

}  // namespace brv
