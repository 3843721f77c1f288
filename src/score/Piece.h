#pragma once

#include "PieceTime.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brv {

inline constexpr int kRightHand = 0;
inline constexpr int kLeftHand = 1;
inline constexpr int kPressKind = 0;    // BarStart kind read with the press counter
inline constexpr int kReleaseKind = 1;  // BarStart kind read with the release counter
inline constexpr int kMaxBar = 2000;    // bars are numbered 1..kMaxBar
inline constexpr int kMaxVoice = 100;   // voices 0..kMaxVoice have a loudness entry

// One note of a step, as the texts give it, decoded once when the reading is done.
struct StepNote {
    std::array<char, 3> code{};  // the note code as the step text writes it
    int pitch = 0;               // its MIDI note (NoteNumber): a code no key plays lies outside 0..127
    int voice = -1;              // the voice of a press's note; -1 in a release
    double end = 0;              // a press's note: the tick where it ends as written, if endKnown
    bool endKnown = false;
    std::string_view name() const { return {code.data(), code.size()}; }
};

// A step decoded: the notes its press sounds and the notes its release silences, in text order.
struct DecodedStep {
    std::vector<StepNote> press;
    std::vector<StepNote> release;
};

// One piece as read: the step sequences of both hands and where each bar starts.
//
// Steps are numbered from 1; step 0 is never pressed, but its release group holds the note-offs at
// the first step's own tick (a zero-length note) and is decoded like the rest. A press text is k note codes
// followed by k voice codes (3 characters each); a release text is note codes only.
// Step tables have no fixed upper bound (they grow with the piece); BarStart holds 32-bit step
// numbers so a bar can begin after step 32766.
//
// A reader builds a fresh Piece and hands it over whole, its steps decoded (decodeSteps); a
// published Piece is never changed. The texts stay what a reading writes out; everything that
// plays or shows the steps reads them decoded.
struct Piece {
    Piece() {
        for (auto& hand : BarStart)
            for (auto& kind : hand) kind.assign(kMaxBar + 1, 0);
        for (auto& t : PressText) t.resize(1);
        for (auto& t : ReleaseText) t.resize(1);
    }

    std::array<std::vector<std::string>, 2> PressText;                 // [hand][step]
    std::array<std::vector<std::string>, 2> ReleaseText;               // [hand][step]
    std::array<std::array<std::vector<std::int32_t>, 2>, 2> BarStart;  // [hand][kind][bar 0..2000]
    int RightStepCount = 0;
    int LeftStepCount = 0;
    int LastBar = 0;
    int VoiceCount = 0;
    int BarCounter = 0;  // bars counted by the reader
    std::string Title;
    PieceTime Time;  // when each step begins and each note ends; empty where a reading keeps none
    // Where each voice comes from, for showing it ([voice number]; index 0 is no voice): a MIDI
    // track's name, or the MusicXML parts, staves and voices that the reading numbered so.
    struct VoiceOrigin {
        int part = 0;  // 1 for the first part
        std::string partName;
        int staff = 1, staves = 1;
        int voice = 0;  // the voice's number within its part
        bool operator==(const VoiceOrigin&) const = default;
    };
    struct VoiceSource {
        std::string trackName;
        std::string instrument;  // MIDI: what an unnamed track is shown by ("Violin, channel 2")
        std::vector<VoiceOrigin> origins;
    };
    std::vector<VoiceSource> Voices;
    // [hand]: the short names of the voices the hand plays ("Soprano, Alto"), "" where none has one.
    std::array<std::string, 2> HandNames;
    // A score read with its repeats: [played bar] the written bar it plays. Empty where the bars are
    // played as written. The player's bars are the written ones: the map, "Go to bar" and what is
    // shown speak of them; the steps, the time and "<" ">" go by played bar.
    std::vector<int> WrittenBars;
    // A reading that plays ornaments out: [hand][step] for a step that strikes ornament notes only,
    // +1 where they lead to the next step (grace notes), -1 where they go on from the step before
    // (a trill, a spread chord). 0, or no entry, is a step of the music's own.
    std::array<std::vector<std::int8_t>, 2> OrnamentSteps;
    int ornamentStep(int hand, int step) const {
        if (hand < 0 || hand > 1 || step < 0 || std::size_t(step) >= OrnamentSteps[hand].size()) return 0;
        return OrnamentSteps[hand][std::size_t(step)];
    }

    int writtenBar(int bar) const {
        return bar >= 0 && std::size_t(bar) < WrittenBars.size() ? WrittenBars[std::size_t(bar)] : bar;
    }
    // The played bar of the first pass of written bar `written` (the next written bar that is played,
    // where that one never is; LastBar past them all).
    int firstPassOf(int written) const {
        if (WrittenBars.empty()) return written;
        int best = -1;
        for (std::size_t b = 0; b < WrittenBars.size(); ++b) {
            if (WrittenBars[b] == written) return int(b);
            if (WrittenBars[b] > written && (best < 0 || WrittenBars[b] < WrittenBars[std::size_t(best)]))
                best = int(b);
        }
        return best < 0 ? LastBar : best;
    }
    // The highest written bar: the "of 40" a player reads.
    int lastWrittenBar() const {
        int last = LastBar;
        if (!WrittenBars.empty()) {
            last = 0;
            for (std::size_t b = 0; b < WrittenBars.size() && b <= std::size_t(std::max(0, LastBar)); ++b)
                last = std::max(last, WrittenBars[b]);
        }
        return last;
    }
    // Which pass over its written bar played bar `bar` is: 1 the first time, 2 the second.
    int passOf(int bar) const {
        if (bar < 0 || std::size_t(bar) >= WrittenBars.size()) return 1;
        int pass = 0;
        for (int b = 0; b <= bar; ++b) pass += WrittenBars[std::size_t(b)] == WrittenBars[std::size_t(bar)] ? 1 : 0;
        return pass;
    }

    int stepCount(int hand) const { return hand == kRightHand ? RightStepCount : LeftStepCount; }
    // Bar 0 holds right-hand steps of its own before bar 1: a pickup, which a player hears first.
    bool hasPickup() const {
        const std::int32_t pickup = barStart(kRightHand, kPressKind, 0);
        return pickup >= 1 && pickup < barStart(kRightHand, kPressKind, 1);
    }
    // The bar playing begins in: the pickup, else bar 1 (0 for a piece of no bars).
    int openingBar() const { return hasPickup() ? 0 : std::min(1, LastBar); }

    // Bounds-safe reads: outside the tables they give an empty text or step 0.
    std::string_view press(int hand, int step) const { return cell(PressText, hand, step); }
    std::string_view release(int hand, int step) const { return cell(ReleaseText, hand, step); }
    // The step decoded; an empty step outside the table or before decodeSteps().
    const DecodedStep& step(int hand, int step) const;
    // Decodes every step's texts (and the written ends of the time kept beside them) into Decoded.
    // A reading calls it once its texts and time are complete.
    void decodeSteps();
    std::array<std::vector<DecodedStep>, 2> Decoded;  // [hand][step]
    std::int32_t barStart(int hand, int kind, int bar) const {
        if (hand < 0 || hand > 1 || kind < 0 || kind > 1 || bar < 0 || bar > kMaxBar) return 0;
        return BarStart[hand][kind][bar];
    }

    // Appends to a step's text, growing the table as needed.
    void appendPress(int hand, int step, std::string_view text) { grow(PressText[hand], step).append(text); }
    void appendRelease(int hand, int step, std::string_view text) { grow(ReleaseText[hand], step).append(text); }

private:
    static std::string_view cell(const std::array<std::vector<std::string>, 2>& table, int hand, int step) {
        if (hand < 0 || hand > 1 || step < 0 || static_cast<std::size_t>(step) >= table[hand].size()) return {};
        return table[hand][step];
    }
    static std::string& grow(std::vector<std::string>& column, int step) {
        if (static_cast<std::size_t>(step) >= column.size()) column.resize(step + 1);
        return column[step];
    }
};

// The settings that shape how a piece is cut into steps, with the defaults of a fresh window.
// What the key-press engine also reads while playing (the split note in force, the voice balance
// map, the balance flag) lives in the play state instead, under its lock.
struct PieceSettings {
    std::string RightHandVoices = "1-100";
    std::string LeftHandVoices = "0";
    std::array<std::int16_t, kMaxBar + 1> JoinedBar{};  // 1 = both hands joined in that bar
    std::string TimeUnitsPerBar = "4";
    std::int32_t NoteDivisor = 64;
    bool PlayAllNotes = false;
    std::string SplitNoteText = "64";

    // One-hand mode: every voice to the right hand, none to the left.
    void giveEveryVoiceToTheRightHand() {
        RightHandVoices = "1-100";
        LeftHandVoices = "0";
    }
};

}  // namespace brv
