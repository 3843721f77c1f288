#pragma once

#include "FileLines.h"
#include "Piece.h"
#include "UserPort.h"

#include <string>
#include <string_view>

namespace brv {

// What the open commands hand the reader besides the settings.
struct MidiXmlRequest {
    std::string midiXmlPath;  // the MidiXML file to read
    std::string fileName;     // the name shown in Label4 ("Midi File: " + name)
    bool oneHandMode = true;  // Option1 selected: every voice to the right hand
};

inline constexpr std::string_view kNotMidiXmlMessage =
    "This file seems not to be midi or error with the midiXML created. Try again";
inline constexpr std::string_view kTooLongMessage = "Sobrepasada la durada";
inline constexpr std::string_view kNoRoomMessage = "No hi ha espai per aquesta nota. Fer servir un Tempsminim inferior";
inline constexpr int kMaxTick = 3000000;

// Reads a MidiXML text into a fresh piece: collects the note-ons and note-offs of every track chunk
// per tick, merges note-ons closer than a crotchet / NoteDivisor, optionally spreads chords into
// single notes, and builds both hands' steps and bar starts.
//
// Writes its report to the log pane and Label4 through `port`, and shows its messages there.
// In one-hand mode it sets the hand voice settings to "1-100" and "0". When it stops early (no
// MidiXML header, a piece longer than 3000000 ticks) the piece it returns has no steps.
Piece readMidiXml(const MidiXmlRequest& request, PieceSettings& settings, UserPort& port, LineSource& lines);

}  // namespace brv
