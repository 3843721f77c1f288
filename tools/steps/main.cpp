// brenvolada-steps: reads one piece exactly as the program would and prints its step sequences as
// one JSON object, so pieces can be checked and compared from a script.

#include "PieceReading.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: brenvolada-steps [--times | --voices] [--hands RIGHT LEFT] [--divisor N] [--time-units T] [--all-notes]\n"
    "                        [--join A-B]... [--map MAPFILE] FILE\n"
    "FILE is a Standard MIDI File (.mid, .midi, .kar), a MidiXML file (.midxml, .xmid) or a MusicXML file\n"
    "(.xml, .musicxml, .mxl). With --times it prints the piece's time (ticks, tempo, bars and beats, when\n"
    "each step begins and each note ends) instead of the steps; with --voices the piece's voices (names,\n"
    "notes, ranges) and the hands suggested for them.\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const auto times = std::find(args.begin(), args.end(), std::string("--times"));
    const bool printTimes = times != args.end();
    if (printTimes) args.erase(times);
    const auto voices = std::find(args.begin(), args.end(), std::string("--voices"));
    const bool printVoices = voices != args.end();
    if (printVoices) args.erase(voices);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    brv::ReadingOptions options;
    if (const std::string error = brv::ParseReadingOptions(args, options); !error.empty()) {
        std::fprintf(stderr, "brenvolada-steps: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    brv::PieceReading reading;
    if (const std::string error = brv::ReadPieceFile(options, reading); !error.empty()) {
        std::fprintf(stderr, "brenvolada-steps: %s\n", error.c_str());
        return 2;
    }
    const std::string json = printVoices  ? brv::VoicesJson(reading)
                             : printTimes ? brv::TimesJson(reading)
                                          : brv::PieceJson(reading);
    std::fwrite(json.data(), 1, json.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 2;
}
