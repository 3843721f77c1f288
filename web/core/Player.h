#pragma once

#include "BrowserMidi.h"
#include "app/Session.h"
#include "performance/PianoRoll.h"
#include "performance/StripLayout.h"
#include "score/HeadlessPort.h"

#include <emscripten/val.h>

#include <deque>
#include <map>
#include <memory>
#include <string>

namespace brv {

// A Uint8Array's bytes, copied in one go.
std::string bytesOf(const emscripten::val& array);

// Why the page would refuse to open these bytes as the file `name` (a MIDI or MidiXML file), in the
// words it would say it; "" when it would open them (or cannot tell: the opening then says). Touches
// no Player, so the page asks it in a worker of its own while the open piece goes on playing.
std::string refusalOfPiece(const std::string& name, const emscripten::val& bytes);

// The window as the page is to the core: messages, the log, the status line and the changes of
// the play state go to the page's hooks. The page asks its own questions with its own controls,
// then calls the Player's typed operations: nothing here asks.
class PagePort : public HeadlessPort {
public:
    explicit PagePort(emscripten::val hooks) : m_hooks(std::move(hooks)) {}
    void showMessage(std::string_view text) override;
    void insertLog(std::string_view text) override;
    void setPane(Pane which, std::string_view text) override;
    void setStatus(StatusPart part, std::string_view text) override;
    void showNotice(std::string_view key, std::string_view text) override;
    void playStateChanged() override;

private:
    void call(const char* hook, const std::string& text) const;
    emscripten::val m_hooks;
};

// The program behind the page: the same Session the desktop window drives, on the browser's MIDI
// back-end, keeping its own time (the page calls soundDue as time passes; there are no threads).
class Player {
public:
    explicit Player(emscripten::val hooks);
    ~Player();

    void setDevices(const emscripten::val& inputs, const emscripten::val& outputs);
    void choose(int input, int output);
    emscripten::val devices() const;
    // How the chosen input's keys reach the engine (the desktop's "Input ..."): the re-press guard
    // in milliseconds (0: off) and whether any key counts, the latch, the loudness (0 as played,
    // 1 softer, 2 harder, 3 always fixedVelocity) and the floor. The page keeps them per device.
    void inputSettings(int guardMillis, bool guardAnyKey, bool latch, int loudness, int fixedVelocity, int floor);
    // Opens a piece from its bytes (an .mxl archive already unpacked by the page: pass the score
    // with the name ending in .musicxml), with the bytes of its .map file when the page has one.
    // True when it is the open piece now; false when it was refused (a message said why).
    // A map changed since it was read goes with it: the page asks first (mapToLetGo). `checked`: the
    // page found no refusal with RefusalOfPiece for these bytes, which are then read once, not twice.
    bool open(const std::string& name, const emscripten::val& bytes, const emscripten::val& mapBytes, bool checked);
    // Where an opening of `name` would begin its readings (the settings, what the last score left,
    // the piece's kept way of playing), as bytes for a reading worker's readAhead.
    emscripten::val readingStart(const std::string& name);
    // On a reading worker's own player: opens the piece from `start` (readingStart's bytes, from the
    // page's player) and gives the readings it did as bytes, for the page's player to take: empty
    // when it could not open it. This player is left with no piece worth playing.
    emscripten::val readAhead(const std::string& name, const emscripten::val& bytes, const emscripten::val& mapBytes,
                              const emscripten::val& start);
    // The readings readAhead gave, for the next open only: where it comes to read exactly what they
    // were read from, it takes them instead of reading. Bytes that are no readings are let go.
    void takeReadings(const emscripten::val& readings);
    int readingsTaken() const { return m_readingsTaken; }  // by the last open
    // The first line of the question before the open piece's changed map would go, "" when none.
    std::string mapToLetGo();
    bool start();
    void stop();
    void allNotesOff();
    bool key(const std::string& input, int status, int data1, int data2);
    // Sounds what is due within the next `aheadMillis` (0 to 1000), each note stamped for its own
    // time; milliseconds from now until the next thing that waits is due, -1 for none.
    double soundDue(double aheadMillis);
    void goToBar(int bar);
    void previousBar();
    void nextBar();
    void loop(const std::string& bars);  // "5-8", "5", or "" to stop looping
    void oneHand();
    void twoHands(int rightFirst, int rightLast, int leftFirst, int leftLast, int splitNote);
    emscripten::val voices();  // the chooser's facts and suggestion
    void pressPlays(int plays, bool leftPlaysItself);
    void playRepeats(bool on);     // "Play repeats": a score read again as played or as written
    void ornaments(bool each);     // "Ornaments": a score's ornaments each note a step, or left out
    void goToWrittenBar(int bar);  // the bar box: the first pass of a bar as the score numbers it
    emscripten::val view();        // the strip, the progress and where the play is
    // The piano roll as the desktop draws it, for a picture width x height showing barsShown bars
    // at most: note boxes, bar lines, beats, the loop's shade and the keys' range.
    emscripten::val roll(double width, double height, int barsShown);
    // The keyboard strip and the bar ruler as the desktop lays them out, for a picture width x
    // height, with the keys of the roll last drawn.
    emscripten::val strip(double width, double height, double digitWidth);
    int barAtStrip(double width, double height, double x, double y);  // the bar a press there chooses, -1 none
    // The chooser's "Listen": voices first to last alone for a few seconds, as the desktop plays
    // them, as [[milliseconds, status, data1, data2], ...] for the page to time; [] (and a
    // message) where they have no notes.
    emscripten::val listen(int first, int last);
    emscripten::val take();  // {name, bytes} of the take as a MIDI file, or null
    // The voice balance editor's item, as the desktop takes it: "bar,voice(-voice),%", "bar,0"
    // clears a bar, "0" the whole map; a wrong item gets the desktop's message and changes nothing.
    void balance(const std::string& item);
    std::string mapText();      // the voice balance in words, a line a bar
    emscripten::val mapFile();  // {name, bytes} of the map as a .map file, named after the piece
    std::string log() const { return m_port.log; }

private:
    PagePort m_port;
    NoDialogs m_noDialogs;                    // the page asks with its own controls
    BrowserMidiBackend* m_backend = nullptr;  // owned by m_midi
    MidiSystem m_midi;
    std::unique_ptr<ConverterRunner> m_converter;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<RollSource> m_roll;  // made again when another piece is open
    int m_readingsTaken = 0;
    KeyboardRange m_range = kFullKeyboard;  // the keys of the roll last drawn, which the strip shows too
};

}  // namespace brv
