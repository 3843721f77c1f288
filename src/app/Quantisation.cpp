// The quantisation options: the shortest note kept apart and the time units of a bar.

#include "Quantisation.h"

#include "OpenCommands.h"
#include "score/TextHelpers.h"

#include <cstdint>
#include <limits>

namespace brv {

// The leading number of the answer is rounded into the 32-bit range; an answer whose number comes
// to 0 is turned into 64 by setNoteDivisor.
void changeNoteDivisor(AppContext& c) {
    const std::string answer = c.dialogs.ask(
        "Minimum note/value (for midi/midixml files)\r\n(tipically as a divisor of a crotchet)(RET=default=64)\r\n"
        "(Save map when you find the best value)");
    setNoteDivisor(c, roundToInt(leadingNumber(answer), std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
}

void setNoteDivisor(AppContext& c, int divisor) {
    // 0 stands for the default 64 that the prompt names.
    if (divisor == 0) divisor = 64;
    // The divisor is stored before the check for an open piece, so it is kept for the map and the
    // next reading even when nothing is open.
    c.piece.settings.NoteDivisor = divisor;
    if (c.piece.path.empty()) {
        c.port.showMessage(kFirstOpenAFileMessage);
        return;
    }
    c.port.setPane(Pane::Log, " ");
    c.port.setPane(Pane::Log, "Value-NoteDivisor=" + signedNumberText(divisor));
    // With stopBefore set, playing stops before the piece is read again with the new divisor.
    reloadPiece(c, {.caption = false, .splitNote = std::nullopt, .musicXml = true, .stopBefore = true});
}

void changeTimeUnits(AppContext& c) {
    setTimeUnits(c, c.dialogs.ask("Number of 'time units' per bar (only if this information is not included in the "
                                  "file)\r\n(Save map when you find the best value)"));
}

void setTimeUnits(AppContext& c, const std::string& answer) {
    // The answer is kept as typed text; no number is taken from it here.
    c.piece.settings.TimeUnitsPerBar = answer;
    c.port.insertLog("'time units': " + answer + " / Remember to save map\r\n");
    selectOneHand(c);
}

}  // namespace brv
