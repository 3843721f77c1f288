// tomidxml: turns a Standard MIDI File into the MidiXML text that Brenvolada reads.
//   tomidxml --MIDToX IN.mid OUT.midxml
// Exit 0 on success (lines on stderr say what a tolerant reading passed over); 1 when the file cannot be converted (one
// line on stderr, no output file); 2 for a wrong command line.

#include "smf/SmfToMidiXml.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::puts("usage: tomidxml --MIDToX IN.mid OUT.midxml\n"
                  "Converts a Standard MIDI File into MidiXML text. The output appears complete or not at all.");
        return 0;
    }
    if (argc != 4 || std::string_view(argv[1]) != "--MIDToX") {
        std::fputs("usage: tomidxml --MIDToX IN.mid OUT.midxml\n", stderr);
        return 2;
    }
    std::vector<std::string> notices;
    const std::string error = brv::convertSmfFile(argv[2], argv[3], &notices);
    if (!error.empty()) {
        std::fprintf(stderr, "tomidxml: %s\n", error.c_str());
        return 1;
    }
    // What was passed over goes to the error output, one line each, with success.
    for (const std::string& notice : notices) std::fprintf(stderr, "tomidxml: %s\n", notice.c_str());
    return 0;
}
