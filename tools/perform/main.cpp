// brenvolada-perform: plays a piece offline through the real key-press engine, from a file of taps
// (a player's rhythm as a MIDI file) or from a script of window events.

#include "Perform.h"
#include "score/AtomicFile.h"
#include "score/FileLines.h"
#include "score/TextHelpers.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Printed to standard output only when the lone argument is --help or -h; every other problem
// prints just the one-line reason through fail, not this text.
constexpr const char* kUsage =
    "usage: brenvolada-perform [PIECE OPTIONS] PIECE --taps TAPS.mid -o OUT.mid\n"
    "       brenvolada-perform [PIECE OPTIONS] PIECE --script EVENTS.json\n"
    "PIECE OPTIONS: [--hands RIGHT LEFT] [--split NOTE] [--divisor N] [--time-units T] [--all-notes]\n"
    "               [--join A-B]... [--map MAPFILE] [--press-plays step|beat|bar] [--left-plays-itself]\n"
    "               [--every-beat] [--play-repeats] [--ornaments each|none]\n"
    "With --taps, every key, pedal and controller of TAPS.mid is handed in time order to the engine\n"
    "after Start, and OUT.mid receives what it sent, at the taps' times. With --script, the window\n"
    "events of EVENTS.json run on the program's session and a JSON trace is printed.\n"
    "--press-plays beat or bar: a press plays the hand's next beat or bar, the rest of its notes\n"
    "starting and ending by themselves at the tempo of the presses. --left-plays-itself (with --hands):\n"
    "the left hand's notes sound by themselves on the right hand's clock. --every-beat (with beat or bar):\n"
    "every beat (bar) takes a press, rests too, and the tempo comes from every one. --play-repeats: a\n"
    "MusicXML score is played with its repeats, endings, da capo, dal segno and coda, as the window does.\n"
    "--ornaments each: a MusicXML score's grace notes, spread chords, trills, mordents, turns and tremolos\n"
    "are played out, each of their notes a step; none (the default) plays the score's plain notes.\n";

// Each failure path in main returns this value directly, so status 2 covers a wrong command line,
// an unreadable piece, taps or script, and a refused output file alike, always after exactly one
// prefixed line on standard error.
int fail(const std::string& why) {
    std::fprintf(stderr, "brenvolada-perform: %s\n", why.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help is given only when it is the sole argument; with anything beside it, --help falls
    // through the loop into pieceArgs like any other unknown word.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::string taps, out, script;
    brv::PerformOptions perform;
    std::vector<std::string> pieceArgs;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        // Checked before any value is taken, so an option that ends the command line (for example
        // a trailing -o) fails here instead of reading past the end of args.
        if ((a == "--taps" || a == "-o" || a == "--script" || a == "--split" || a == "--press-plays") && !hasValue)
            return fail(a + " needs a value");
        if (a == "--taps") {
            taps = args[++i];
        } else if (a == "-o") {
            out = args[++i];
        } else if (a == "--script") {
            script = args[++i];
        } else if (a == "--split") {
            // leadingNumber reads the value as given; no range check is made on the split key
            // here.
            perform.splitNote = brv::leadingNumber(args[++i]);
        } else if (a == "--press-plays") {
            const auto plays = brv::pressPlaysNamed(args[++i]);
            if (!plays) return fail("--press-plays takes step, beat or bar, not \"" + args[i] + "\"");
            perform.plays = *plays;
        } else if (a == "--left-plays-itself") {
            perform.leftPlaysItself = true;
        } else if (a == "--every-beat") {
            perform.everyBeat = true;
        } else {
            // Everything not named above, the piece path and options such as --hands, --map or
            // --join included, is left to parseReadingOptions to accept or refuse, in its original
            // order.
            pieceArgs.push_back(a);
        }
    }
    // True when both are empty or both are set, so exactly one of the two modes must be chosen:
    // --taps with --script fails, and so does neither.
    if (script.empty() == taps.empty()) return fail("give either --taps TAPS.mid -o OUT.mid or --script EVENTS.json");
    // In script mode -o is never checked or used.
    if (!taps.empty() && out.empty()) return fail("--taps needs -o OUT.mid");
    brv::ReadingOptions options;
    if (const std::string error = brv::parseReadingOptions(pieceArgs, options); !error.empty()) return fail(error);
    brv::PieceReading reading;
    if (const std::string error = brv::readPieceFile(options, reading); !error.empty()) return fail(error);
    // A reading that said something but still gave steps is played, as the program plays it; one
    // that gave nothing to play stops here with what it said.
    if (!reading.port.messages.empty() && reading.piece.RightStepCount + reading.piece.LeftStepCount == 0)
        return fail(options.file + ": " + reading.port.messages.front());
    // Only the taps mode reports the reading's messages; a script run goes on without printing
    // them.
    if (!taps.empty())
        for (const std::string& message : reading.port.messages)
            std::fprintf(stderr, "brenvolada-perform: %s: %s\n", options.file.c_str(), message.c_str());

    if (!taps.empty()) {
        const auto bytes = brv::readWholeFile(taps);
        if (!bytes) return fail("cannot read " + taps);
        std::vector<brv::TimedMessage> messages;
        if (const std::string error = brv::readTaps(*bytes, messages); !error.empty()) return fail(taps + ": " + error);
        // twoHands comes from the piece options (--hands), not from the loop above, and must be
        // set before the engine is run; the script branch does the same.
        perform.twoHands = options.twoHands;
        const std::string rendition = brv::performTaps(reading, perform, messages);
        // The rendition goes through writeFileAtomically, and any error it returns becomes the
        // exit reason.
        if (const std::string error = brv::writeFileAtomically(out, rendition); !error.empty()) return fail(error);
        return 0;
    }
    const auto text = brv::readWholeFile(script);
    if (!text) return fail("cannot read " + script);
    std::string trace;
    perform.twoHands = options.twoHands;
    if (const std::string error = brv::runScript(reading, perform, *text, trace); !error.empty())
        return fail(script + ": " + error);
    std::fwrite(trace.data(), 1, trace.size(), stdout);
    // A failed flush (for example a closed pipe) gives status 2, so a trace that did not fully
    // reach its reader is not reported as success.
    return std::fflush(stdout) == 0 ? 0 : 2;
}
