/*
 * Turns a read piece into facts per voice and into a suggested split of voices between the two
 * hands. voiceFacts builds one fact per voice from the piece's voice sources and from the notes of
 * its timeline. suggestHands takes those facts and gives each voice with notes a hand by one rule,
 * chosen in a fixed order: keyboard staves, then parts, then track names, then pitch. It then fits
 * the two consecutive voice ranges that agree with the most of those hands, and asks
 * suggestSplitNote for the note between them. nameHands is separate: it writes each hand's display
 * names into the piece from the voices its steps actually use.
 */
#include "VoiceFacts.h"

#include "NoteCodes.h"
#include "TextHelpers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

namespace brv {
namespace {

// An unnamed part is shown by its number, and the staff is only mentioned when the part has two or
// more staves. With two staves, staff 1 is upper and any other is lower. For example, part 2
// unnamed, two staves, staff 2, voice 5 gives "Part 2, lower staff, voice 5"; voice 0 adds
// nothing.
std::string originName(const Piece::VoiceOrigin& origin) {
    std::string name = origin.partName.empty() ? "Part " + std::to_string(origin.part) : origin.partName;
    if (origin.staves == 2) {
        name += origin.staff == 1 ? ", upper staff" : ", lower staff";
    } else if (origin.staves > 2) {
        name += ", staff " + std::to_string(origin.staff);
    }
    if (origin.voice > 0) name += ", voice " + std::to_string(origin.voice);
    return name;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative
    // values.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The hand a track's name gives, -1 for none: whole words, in any case.
int handOfName(std::string_view name) {
    static const std::array<std::string_view, 14> right = {"right",  "rh",     "r.h.",   "treble",  "upper",
                                                           "top",    "melody", "droite", "derecha", "rechte",
                                                           "rechts", "dreta",  "destra", "soprano"};
    static const std::array<std::string_view, 13> left = {"left",     "lh",       "l.h.",         "bass",  "lower",
                                                          "bottom",   "basse",    "izquierda",    "linke", "links",
                                                          "esquerra", "sinistra", "accompaniment"};
    // A word is a run of letters, digits and points, so "R.H. Piano" splits into "r.h." and
    // "piano", and "Left-Hand" into "left" and "hand".
    std::vector<std::string> words;
    std::string word;
    for (const char c : lowered(name)) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(word);
    auto has = [&](const auto& list) {
        for (const std::string& w : words)
            for (std::string_view known : list)
                if (w == known || (w.back() == '.' && w.substr(0, w.size() - 1) == known)) return true;
        return false;
    };
    const bool r = has(right), l = has(left);
    // A name naming both hands or neither gives no hand: "Left & Right" gives -1, as does "Piano".
    return r == l ? -1 : r ? kRightHand : kLeftHand;
}

std::string rangeAnswer(int first, int last) {
    // A range with a first or last voice of 0 or below is the prompts' "none"; 3 to 3 gives "3", 1
    // to 2 gives "1-2".
    if (first <= 0 || last <= 0) return "0";
    return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

}  // namespace

std::string HandChoice::rightAnswer() const { return rangeAnswer(rightFirst, rightLast); }
std::string HandChoice::leftAnswer() const { return rangeAnswer(leftFirst, leftLast); }

void nameHands(Piece& piece) {
    for (const int hand : {kRightHand, kLeftHand}) {
        std::set<int> voices;
        // The std::set keeps each voice once and in ascending order, so names come out in voice
        // order.
        for (int step = 1; step <= piece.stepCount(hand); ++step)
            for (const StepNote& note : piece.step(hand, step).press)
                if (note.voice >= 1) voices.insert(note.voice);
        std::vector<std::string> names;
        for (const int voice : voices) {
            // Voices holds sources by voice number, so a voice at or beyond its size has no source
            // and gives no name.
            if (std::size_t(voice) >= piece.Voices.size()) continue;
            const Piece::VoiceSource& source = piece.Voices[std::size_t(voice)];
            std::string name = source.trackName;
            // Without a track name, the first origin's part name stands in; a name already listed
            // is not added again.
            if (name.empty() && !source.origins.empty()) name = source.origins.front().partName;
            if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
        std::string text;
        // At most three names are joined; with five names A to E the text is "A, B, C, ...". A
        // hand with no named voice gets an empty text.
        for (std::size_t i = 0; i < names.size() && i < 3; ++i) text += (i ? ", " : "") + names[i];
        if (names.size() > 3) text += ", ...";
        piece.HandNames[std::size_t(hand)] = text;
    }
}

std::vector<VoiceFact> voiceFacts(const Piece& piece) {
    // Facts are indexed by voice number minus 1, while Voices is indexed by the voice number
    // itself.
    const int count = std::clamp(piece.VoiceCount, 0, kMaxVoice);
    std::vector<VoiceFact> facts(std::size_t(count), VoiceFact{});
    std::vector<std::vector<int>> pitches(std::size_t(count), std::vector<int>{});
    for (int v = 1; v <= count; ++v) {
        VoiceFact& fact = facts[std::size_t(v) - 1];
        fact.number = v;
        if (std::size_t(v) < piece.Voices.size()) {
            const Piece::VoiceSource& source = piece.Voices[std::size_t(v)];
            fact.origins = source.origins;
            fact.name = source.trackName;
            fact.named = !source.trackName.empty();
            // The instrument is used only when there is neither a track name nor an origin;
            // origins are appended after a track name with " + ", for example "Melody + Piano,
            // upper staff". named stays true only for the track's own name.
            if (fact.name.empty() && source.origins.empty()) fact.name = source.instrument;
            for (const Piece::VoiceOrigin& origin : source.origins)
                fact.name += (fact.name.empty() ? "" : " + ") + originName(origin);
        }
    }
    // Notes with a voice outside 1..count are left out of every fact.
    for (const PieceTime::Note& note : piece.Time.notes)
        if (note.voice >= 1 && note.voice <= count) pitches[std::size_t(note.voice) - 1].push_back(note.pitch);
    for (std::size_t i = 0; i < facts.size(); ++i) {
        auto& p = pitches[i];
        if (p.empty()) continue;
        std::sort(p.begin(), p.end());
        facts[i].notes = int(p.size());
        facts[i].lowest = p.front();
        facts[i].highest = p.back();
        // After sorting, the median is the lower middle: pitches 60, 62, 64, 67 give 62. Voices
        // without notes keep -1 for lowest, highest and median.
        facts[i].median = p[(p.size() - 1) / 2];
    }
    return facts;
}

int suggestSplitNote(const std::vector<VoiceFact>& facts, const HandChoice& choice) {
    // Collects the lowest and highest note and the median of each voice in first..last that has
    // notes. A range of 0 to 0 takes no voice, because voice numbers start at 1.
    auto span = [&](int first, int last) {
        struct {
            int lowest = 128, highest = -1;
            std::vector<int> medians;
        } s;
        for (const VoiceFact& f : facts) {
            if (f.number < first || f.number > last || f.notes == 0) continue;
            s.lowest = std::min(s.lowest, f.lowest);
            s.highest = std::max(s.highest, f.highest);
            s.medians.push_back(f.median);
        }
        return s;
    };
    const auto right = span(choice.rightFirst, choice.rightLast);
    const auto left = span(choice.leftFirst, choice.leftLast);
    // A hand without any notes leaves nothing to split between, so middle C is returned.
    if (right.medians.empty() || left.medians.empty()) return 60;
    // When the hands do not overlap, the split is the rounded-down midpoint of the gap: right
    // lowest 65 and left highest 55 give 60.
    if (right.lowest > left.highest) return (right.lowest + left.highest) / 2;
    // Takes a copy, sorts it and returns the lower middle value: medians {64, 72} give 64.
    auto middle = [](std::vector<int> m) {
        std::sort(m.begin(), m.end());
        return m[(m.size() - 1) / 2];
    };
    // When the hands overlap, the medians' medians are averaged: right {64, 72} and left {62} give
    // (64 + 62) / 2 = 63.
    return std::clamp((middle(right.medians) + middle(left.medians)) / 2, 0, 127);
}

HandSuggestion suggestHands(const std::vector<VoiceFact>& facts) {
    HandSuggestion suggestion;
    const int count = int(facts.size());
    // wanted is indexed by voice number, so this relies on facts[i].number being i + 1, as
    // voiceFacts makes them.
    std::vector<int> wanted(std::size_t(count) + 1, -1);  // per voice number: the hand, -1 for no notes
    // MusicXML: the parts, and whether the first part with two staves is the only part.
    std::map<int, std::string> parts;
    int keyboardPart = 0;
    for (const VoiceFact& f : facts)
        for (const Piece::VoiceOrigin& o : f.origins) {
            parts.emplace(o.part, o.partName);
            // emplace keeps the first name seen for each part. keyboardPart is the lowest-numbered
            // part that has two staves, or 0 when there is none.
            if (o.staves == 2 && (keyboardPart == 0 || o.part < keyboardPart)) keyboardPart = o.part;
        }
    bool namedHands = false;
    // The track-name rule applies only if at least one voice has its own name that gives a hand.
    for (const VoiceFact& f : facts) namedHands = namedHands || (f.named && handOfName(f.name) >= 0);
    for (const VoiceFact& f : facts) {
        if (f.notes == 0) continue;
        // The pitch rule is the fallback: a median of exactly 60 (middle C) goes to the left hand.
        int hand = f.median > 60 ? kRightHand : kLeftHand;
        // A voice on both staves goes by its first origin; a voice without origins goes right.
        if (parts.size() == 1 && keyboardPart != 0) {
            // A keyboard piece: the staff tells the hand (a voice on both staves goes by the first).
            hand = !f.origins.empty() && f.origins.front().staff >= 2 ? kLeftHand : kRightHand;
        } else if (parts.size() > 1) {
            // The lowest-numbered part, which is first in the map, goes right and every other part
            // goes left.
            hand = !f.origins.empty() && f.origins.front().part == parts.begin()->first ? kRightHand : kLeftHand;
        } else if (namedHands && f.named && handOfName(f.name) >= 0) {
            hand = handOfName(f.name);
        }
        wanted[std::size_t(f.number)] = hand;
        suggestion.wanted[hand].push_back(f.number);
    }
    if (parts.size() == 1 && keyboardPart != 0) {
        suggestion.how = "The upper staff to the right hand, the lower staff to the left.";
    } else if (parts.size() > 1) {
        const std::string& top = parts.begin()->second;
        suggestion.how = "The top part" + (top.empty() ? std::string() : " (" + top + ")") +
                         " alone to the right hand (the melody), the rest to the left.";
    } else if (namedHands) {
        suggestion.how = "As the tracks' names say.";
    } else {
        suggestion.how = "The voices whose middle note is above middle C to the right hand, the others to the left.";
    }
    // The nearest two ranges of consecutive voices: one hand takes voices 1..k, the other the rest.
    int wantedCount = 0;
    // upTo[h][v] counts the voices 1..v that the rule gave hand h; entry 0 is 0, so every split's
    // score costs only two lookups.
    std::array<std::vector<int>, 2> upTo{std::vector<int>(std::size_t(count) + 1, 0),
                                         std::vector<int>(std::size_t(count) + 1, 0)};
    for (int v = 1; v <= count; ++v) {
        for (int h : {0, 1}) upTo[std::size_t(h)][std::size_t(v)] = upTo[std::size_t(h)][std::size_t(v) - 1];
        if (wanted[std::size_t(v)] >= 0) {
            ++upTo[std::size_t(wanted[std::size_t(v)])][std::size_t(v)];
            ++wantedCount;
        }
    }
    int bestHits = -1, bestK = 0, bestFirst = kRightHand;
    for (const int first : {kRightHand, kLeftHand}) {
        const int second = 1 - first;
        // A split at k gives voices 1..k to `first` and k+1..count to the other hand, and hits
        // counts the voices landing where the rule wanted them. For example, with wanted right,
        // left, right for voices 1..3, right-first at k = 1 scores 1 + 1 = 2, which is the best.
        for (int k = 0; k <= count; ++k) {
            const int hits = upTo[std::size_t(first)][std::size_t(k)] + upTo[std::size_t(second)][std::size_t(count)] -
                             upTo[std::size_t(second)][std::size_t(k)];
            // The strict > keeps the earliest best split: right-first before left-first, then the
            // smaller k. In the example above that gives right 1 and left 2-3.
            if (hits > bestHits) {
                bestHits = hits;
                bestK = k;
                bestFirst = first;
            }
        }
    }
    // In the example above, 2 hits of 3 wanted voices makes the suggestion inexact.
    suggestion.exact = bestHits == wantedCount;
    HandChoice& choice = suggestion.choice;
    // A hand's range runs from its first to its last voice with notes; a hand with none gets none.
    auto place = [&](int hand, int from, int to) {
        int first = 0, last = 0;
        for (int v = from; v <= to; ++v) {
            if (wanted[std::size_t(v)] < 0) continue;
            if (first == 0) first = v;
            last = v;
        }
        (hand == kRightHand ? choice.rightFirst : choice.leftFirst) = first;
        (hand == kRightHand ? choice.rightLast : choice.leftLast) = last;
    };
    place(bestFirst, 1, bestK);
    place(1 - bestFirst, bestK + 1, count);
    choice.splitNote = suggestSplitNote(facts, choice);
    return suggestion;
}

}  // namespace brv
