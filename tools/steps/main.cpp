// brenvolada-steps: reads one piece exactly as the program would and prints its step sequences as
// one JSON object, so pieces can be checked and compared from a script.

#include "app/PieceReading.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string out, error;
    const int status = brv::runSteps(std::vector<std::string>(argv + 1, argv + argc), nullptr, out, error);
    std::fwrite(error.data(), 1, error.size(), stderr);
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (status != 0) return status;
    return std::fflush(stdout) == 0 ? 0 : 2;
}
