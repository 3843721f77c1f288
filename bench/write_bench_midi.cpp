// Writes the benchmark's generated MIDI file, for timing whole programs on it.
//   write-bench-midi OUT.mid [NOTES] [TRACKS]

#include "BenchMidi.h"
#include "score/AtomicFile.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: write-bench-midi OUT.mid [NOTES] [TRACKS]\n", stderr);
        return 2;
    }
    const int notes = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int tracks = argc > 3 ? std::atoi(argv[3]) : 16;
    if (notes <= 0 || tracks <= 0 || tracks > 65534) {
        std::fputs("write-bench-midi: NOTES and TRACKS must be positive\n", stderr);
        return 2;
    }
    const std::string error = brv::writeFileAtomically(argv[1], brv::bench::generateSmf(notes, tracks));
    if (!error.empty()) {
        std::fprintf(stderr, "write-bench-midi: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
