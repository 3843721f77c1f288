#include "HandSteps.h"

#include "TextHelpers.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace brv {
namespace {

constexpr int kInt16Min = std::numeric_limits<std::int16_t>::min();
constexpr int kInt16Max = std::numeric_limits<std::int16_t>::max();

struct Entry {
    int note = 0;
    int voice = 0;
};

// An entry starts at `start`: its note is the leading number there, its voice the leading number
// after the first "-" that follows (or of the same text when no "-" follows).
Entry entryAt(std::string_view list, std::size_t start) {
    const std::string_view text = start < list.size() ? list.substr(start) : std::string_view();
    Entry e;
    e.note = roundToInt(leadingNumber(text), kInt16Min, kInt16Max);
    const auto dash = text.find('-');
    e.voice =
        roundToInt(leadingNumber(dash == std::string_view::npos ? text : text.substr(dash + 1)), kInt16Min, kInt16Max);
    return e;
}

// Reads a list as the reader writes it, "note-voice," per entry, straight from its digits; false
// for any other shape, which then goes by the general rule. Both give the same entries, including
// the empty one after the closing comma.
bool readCanonicalList(std::string_view list, std::vector<Entry>& entries) {
    entries.clear();
    std::size_t i = 0;
    auto number = [&](int& value) {
        const std::size_t start = i;
        value = 0;
        while (i < list.size() && list[i] >= '0' && list[i] <= '9' && i - start < 6)
            value = value * 10 + (list[i++] - '0');
        return i > start && (i >= list.size() || list[i] < '0' || list[i] > '9');
    };
    while (i < list.size()) {
        Entry e;
        if (!number(e.note) || i >= list.size() || list[i++] != '-') return false;
        if (!number(e.voice) || i >= list.size() || list[i++] != ',') return false;
        entries.push_back(e);
    }
    entries.push_back(Entry{});
    return true;
}

void readList(std::string_view list, std::vector<Entry>& entries) {
    if (readCanonicalList(list, entries)) return;
    entries.clear();
    entries.push_back(entryAt(list, 0));
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == ',') entries.push_back(entryAt(list, i + 1));
}

}  // namespace

void ReaderNotices::once(bool& shown, std::string_view text) {
    if (shown) return;
    shown = true;
    m_port.showMessage(text);
}
void ReaderNotices::manyVoices() { once(m_manyVoices, kManyVoicesMessage); }
void ReaderNotices::unplayableNote() { once(m_unplayable, kUnplayableNoteMessage); }
void ReaderNotices::voiceOutOfRange() { once(m_voiceRange, kVoiceOutOfRangeMessage); }
void ReaderNotices::unreadableEvent() { once(m_unreadable, kUnreadableEventMessage); }
void ReaderNotices::tooManyBars() { once(m_bars, kTooManyBarsMessage); }

std::string buildHandStep(std::string_view entryList, const HandRanges& ranges, StepKind kind, int buildHand,
                          ReaderNotices& notices) {
    const double low = buildHand == 0 ? ranges.rightLow : ranges.leftLow;
    const double high = buildHand == 0 ? ranges.rightHigh : ranges.leftHigh;

    // The first entry starts the list; every later one follows a comma. The first entry is taken
    // even with note 0; later ones need a note above 0 (so the comma closing the list adds nothing).
    // Called for every tick of both hands: keep the scratch space between calls.
    thread_local std::vector<Entry> all;
    thread_local std::vector<Entry> chosen;
    chosen.clear();
    auto consider = [&](const Entry& e, bool first) {
        if (!first && e.note <= 0) return;
        if (e.voice < low || e.voice > high) return;
        if (e.note < kLowestPlayableNote || e.note > kHighestPlayableNote) {
            notices.unplayableNote();
            return;
        }
        if (e.voice < 0 || e.voice > 100) {
            notices.voiceOutOfRange();
            return;
        }
        chosen.push_back(e);
    };
    readList(entryList, all);
    for (std::size_t k = 0; k < all.size(); ++k) consider(all[k], k == 0);

    std::string result;
    result.reserve(chosen.size() * 6);
    for (const Entry& e : chosen) result += noteName(e.note);
    if (kind == StepKind::Press && !chosen.empty()) {
        // Every entry of the list is looked at for the voice warning, whether or not it belongs to
        // this hand, as the player may be about to give those voices to the other hand.
        for (const Entry& e : all)
            if (e.voice > 89) notices.manyVoices();
        for (const Entry& e : chosen) result += voiceCode(e.voice);
    }
    return result;
}

void spreadChord(std::string_view entryList, PitchSlots& slots, ReaderNotices& notices) {
    for (auto& slot : slots) slot.clear();
    std::size_t pos = 0;
    while (pos < entryList.size()) {
        const std::string_view rest = entryList.substr(pos);
        const int pitch = roundToInt(leadingNumber(rest), kInt16Min, kInt16Max);
        const auto comma = rest.find(',');
        const std::string_view entry = comma == std::string_view::npos ? rest : rest.substr(0, comma + 1);
        if (pitch >= 1 && pitch <= kHighestPlayableNote) {
            slots[pitch] = std::string(entry);
        } else {
            notices.unplayableNote();
        }
        if (comma == std::string_view::npos) break;
        pos += comma + 1;
    }
}

}  // namespace brv
