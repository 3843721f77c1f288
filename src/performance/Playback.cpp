#include "Playback.h"

#include "score/TextHelpers.h"

#include <algorithm>

namespace brv {

bool Playback::start() {
    m_shared.with([](PlayState& s) {
        s.keysDown.fill(0);
        // A pickup is bar 0: its first step announces it, as its pass on a repeat does.
        s.BarCounter = s.piece->hasPickup() ? 0 : 1;
        s.ViewBar = s.BarCounter;
        rebuildVoiceReduction(s.VoiceReduction, s.VoiceMapText, 1, s.BalanceDisabled);
        s.RightPressCount = s.RightReleaseCount = s.LeftPressCount = s.LeftReleaseCount = 0;
        settleTimedPlay(s, false);
    });
    return startPlaying();
}

namespace {

std::string nameAt(const std::vector<std::string>& names, int position) {
    return position >= 0 && std::size_t(position) < names.size() ? names[std::size_t(position)] : std::string();
}

}  // namespace

void Playback::chooseInput(int position) { m_devices.input = nameAt(m_midi.inputNames(), position); }
void Playback::chooseOutput(int position) { m_devices.output = nameAt(m_midi.outputNames(), position); }
int Playback::inputPosition() const { return devicePosition(m_midi.inputNames(), m_devices.input); }
int Playback::outputPosition() const { return devicePosition(m_midi.outputNames(), m_devices.output); }

bool Playback::startPlaying() {
    const int input = inputPosition();
    if (input < 0) {
        m_port.showMessage(kSelectInputMessage);
        return false;
    }
    m_midi.openInput(input, [this](ShortMessage message) { m_engine.onMidiInput(message); });
    const int output = outputPosition();
    if (output < 0) {
        m_port.showMessage(kSelectOutputMessage);
        m_midi.closeInput();
        return false;
    }
    m_midi.openOutput(output);
    if (m_shared.with([](PlayState& s) { return s.piece->RightStepCount; }) == 0) {
        m_port.showMessage(kNoNotesMessage);
        m_midi.closeInput();
        m_midi.closeOutput();
        return false;
    }
    m_port.playingChanged(true);
    m_midi.sendLocalControl(0);
    if (!m_ownTime) m_scheduler.start();
    m_shared.with([this](PlayState& s) {
        s.output = &m_midi;
        s.inputEnabled = true;
    });
    m_midi.startInput();
    m_port.playStateChanged();
    return true;
}

// The engine ignores keys from here on, and every note it left sounding gets its note-off while
// the output is still open: nothing hangs on the synthesizer after Stop or a jump.
void Playback::holdEngineAndSilence(bool resetPosition) {
    m_shared.with([resetPosition](PlayState& s) {
        s.inputEnabled = false;
        s.keysDown.fill(0);
        releaseSoundingNotes(s);
        if (resetPosition) {
            s.RightPressCount = s.RightReleaseCount = s.LeftPressCount = s.LeftReleaseCount = 0;
            clearVoiceReduction(s.VoiceReduction);
            s.ViewBar = s.piece->hasPickup() ? 0 : std::min(1, s.LastBar.value_or(0));  // where the next Start begins
            settleTimedPlay(s, false);
        }
    });
}

// Closing the input waits for a key being handled: never with the play state locked.
void Playback::closeDevices() {
    m_midi.stopInput();
    m_midi.closeInput();
    m_scheduler.stop();
    m_shared.with([](PlayState& s) { s.output = nullptr; });
    m_midi.closeOutput();
}

void Playback::stop() {
    m_port.playingChanged(false);
    holdEngineAndSilence(true);
    m_midi.sendLocalControl(127);
    m_port.setPane(Pane::RightHand, "");
    m_port.setPane(Pane::BarNumber, "");
    m_port.setPane(Pane::LeftHand, "");
    closeDevices();
    m_port.playStateChanged();
}

void Playback::closeDown() {
    holdEngineAndSilence(false);
    m_midi.sendLocalControl(127);
    closeDevices();
}

void Playback::allNotesOff() {
    m_shared.with([](PlayState& s) {
        releaseSoundingNotes(s);
        if (!s.output) return;
        for (std::uint8_t channel = 0; channel < 16; ++channel)
            for (const std::uint8_t controller : {64, 66, 67, 123, 120})
                s.output->send(packShortMessage(std::uint8_t(0xB0 | channel), controller, 0));
    });
    // The hands' panes and the strip showed notes that no longer sound.
    m_port.setPane(Pane::RightHand, "");
    m_port.setPane(Pane::LeftHand, "");
    m_port.playStateChanged();
}

bool Playback::playing() {
    return m_shared.with([](PlayState& s) { return s.inputEnabled; });
}

void Playback::positionAtBar(int bar) {
    bar = std::clamp(bar, 0, kMaxBar);
    m_shared.with([bar](PlayState& s) {
        placeAtBar(s, bar);
        s.ViewBar = bar;
        // "<" and ">" step from the bar the player went to, before a key has announced it.
        s.CurrentBar = bar;
    });
    m_port.setPane(Pane::BarNumber, signedNumberText(m_shared.with(
                                        [bar](PlayState& s) { return s.piece ? s.piece->writtenBar(bar) : bar; })));
    m_port.playStateChanged();
    startPlaying();
}

int Playback::barOf(std::string_view answer) {
    return std::max(0, roundToInt(leadingNumber(answer), -1000000000, 1000000000));
}

int Playback::lastBar() {
    return m_shared.with([](PlayState& s) { return s.LastBar.value_or(0); });
}

// A piece played with its repeats numbers its bars as written; where it is played as written, the
// last bar is the one a map may have set.
int Playback::lastWrittenBar() {
    return m_shared.with([](PlayState& s) {
        return s.piece && !s.piece->WrittenBars.empty() ? s.piece->lastWrittenBar() : s.LastBar.value_or(0);
    });
}

int Playback::firstPassOf(int written) {
    return m_shared.with([written](PlayState& s) { return s.piece ? s.piece->firstPassOf(written) : written; });
}

namespace {
std::string lastBarIs(int last) { return std::string(kLastBarIsMessage) + signedNumberText(last); }
}  // namespace

Outcome Playback::goToWrittenBar(int bar) {
    bar = std::max(0, bar);
    if (const int last = lastWrittenBar(); bar > last) return {lastBarIs(last)};
    stop();
    positionAtBar(firstPassOf(bar));
    return {};
}

void Playback::goToBarNumber(int bar) {
    stop();
    positionAtBar(std::clamp(bar, 0, lastBar()));
}

void Playback::barBoxChanged(std::string_view text) {
    stop();
    int bar = barOf(text);
    const int last = lastWrittenBar();
    if (bar > last) {
        m_port.showMessage(std::string(kLastBarIsMessage) + signedNumberText(last));
        bar = last;
    }
    positionAtBar(firstPassOf(bar));
}

void Playback::nextBar() {
    stop();
    const int last = lastBar();
    const int bar =
        m_shared.with([last](PlayState& s) { return s.CurrentBar = std::clamp(s.CurrentBar + 1, 0, last); });
    positionAtBar(bar);
}

void Playback::previousBar() {
    stop();
    const int bar = m_shared.with([](PlayState& s) { return --s.CurrentBar; });
    if (bar < 0) return;  // stays stopped; ">" comes back to bar 0
    positionAtBar(bar);
}

void Playback::setPressPlays(PressPlays plays, bool leftFollows, bool everyBeat) {
    m_shared.with([&](PlayState& s) { brv::setPressPlays(s, plays, leftFollows, everyBeat); });
    m_port.playStateChanged();
}

void Playback::keepOwnTime(KeyPressEngine::TimeSource now) {
    m_scheduler.stop();
    m_ownTime = true;
    m_engine.setTimeSource(std::move(now));
}

void Playback::publish(std::shared_ptr<const Piece> piece) {
    m_shared.with([&](PlayState& s) {
        s.LastBar = piece->LastBar;
        s.ViewBar = piece->openingBar();  // the bar shown belonged to the piece before
        s.piece = std::move(piece);
        s.loop.reset();  // its bars belonged to the piece before
        brv::setPressPlays(s, s.timed.plays, s.timed.leftFollows, s.timed.everyBeat);
    });
    m_port.playStateChanged();
}

}  // namespace brv
