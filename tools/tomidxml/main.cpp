// tomidxml: turns a Standard MIDI File into the MidiXML text that Brenvolada reads.
//   tomidxml --MIDToX IN.mid OUT.midxml
// Exit 0 on success; 1 when the file cannot be converted (one line on stderr, no output file);
// 2 for a wrong command line.

#include "SmfToMidiXml.h"

#include <cstdio>
#include <string_view>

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
    const std::string error = brv::ConvertSmfFile(argv[2], argv[3]);
    if (!error.empty()) {
        std::fprintf(stderr, "tomidxml: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
