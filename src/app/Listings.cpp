/*
 * Builds the voices listing from the right-hand press steps of a piece, and puts it or the map
 * listing into the log pane.
 */
#include "Listings.h"

#include "score/NoteCodes.h"
#include "score/TextHelpers.h"

#include <algorithm>
#include <cmath>

namespace brv {

std::string showVoicesText(const Piece& piece) {
    const std::string crlf(kCrLf);
    const std::string rule = "==============";
    std::string text;
    auto barStart = [&](int bar) { return piece.barStart(kRightHand, kPressKind, bar); };
    // A bar header left unwritten for one voice stays due for the next, as the listing always had it.
    bool headerDue = false;
    for (int voice = 1; voice <= piece.VoiceCount; ++voice) {
        text += crlf + rule + crlf + "Voice:" + signedNumberText(voice) + crlf + rule + crlf;
        int bar = 1;
        while (bar <= kMaxBar && barStart(bar) == 1) ++bar;
        --bar;
        for (int step = 1; step <= piece.RightStepCount; ++step) {
            const char* prefix = step == 1 ? "[[" : "]]    [[";
            if (barStart(bar) == step) {
                while (bar <= kMaxBar && barStart(bar) == step) ++bar;
                headerDue = true;
            }
            bool sounds = false;
            for (const StepNote& note : piece.step(kRightHand, step).press) {
                if (note.voice != voice) continue;
                if (headerDue) {
                    text += prefix;
                    // bar - 1 is the last bar that begins at the current step.
                    text += "Bar" + signedNumberText(bar - 1) + "=";
                    headerDue = false;
                }
                text.append(note.name());
                sounds = true;
            }
            // A comma closes each step in which this voice sounded.
            if (sounds) text += ",";
        }
    }
    return text + crlf + rule + crlf;
}

void showMap(AppContext& c) { c.port.insertLog(showMapText(currentMap(c))); }

void showVoices(AppContext& c) {
    const auto piece = c.shared.with([](PlayState& s) { return s.piece; });
    c.port.insertLog(showVoicesText(*piece));
}

}  // namespace brv
