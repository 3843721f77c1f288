// Writes the benchmark's generated piano piece, for timing whole programs on it.
//   write-bench-musicxml OUT.xml [BARS]

#include "BenchMusicXml.h"
#include "score/AtomicFile.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: write-bench-musicxml OUT.xml [BARS]\n", stderr);
        return 2;
    }
    const int bars = argc > 2 ? std::atoi(argv[2]) : 2000;
    if (bars <= 0) {
        std::fputs("write-bench-musicxml: BARS must be positive\n", stderr);
        return 2;
    }
    const std::string error = brv::writeFileAtomically(argv[1], brv::bench::generatePianoMusicXml(bars));
    if (!error.empty()) {
        std::fprintf(stderr, "write-bench-musicxml: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
