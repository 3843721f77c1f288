/*
 * Builds MidiXML text for reader tests, each helper returning whole lines ending in newlines:
 * event helpers go inside chunk, and chunks inside file, which writes Format 1 and the given
 * Ticks.
 */
#pragma once

// Small MidiXML texts written in the test, one event per call, as the converter writes them.

#include <cstdio>
#include <initializer_list>
#include <string>

namespace brv::fixture {

// Only the low byte is kept, as two uppercase digits, so 300 (0x12C) gives "2C".
inline std::string hex2(int b) {
    char s[4];
    std::snprintf(s, sizeof s, "%02X", b & 0xFF);
    return s;
}
// rest must close the element, either with "/>" or with ">text</Event>".
inline std::string event(int delta, const std::string& kind, const std::string& rest) {
    return "<Event DeltaTimeTicks=\"" + std::to_string(delta) + "\" Kind=\"" + kind + "\"" + rest + "\n";
}
inline std::string on(int delta, int note, int velocity = 100) {
    return event(delta, "NoteOn", " Channel=\"0\" Data=\"" + hex2(note) + " " + hex2(velocity) + "\"/>");
}
inline std::string off(int delta, int note) {
    return event(delta, "NoteOff", " Channel=\"0\" Data=\"" + hex2(note) + " 00\"/>");
}
// power is the denominator's exponent of two, so 3 and 3 give 3/8.
inline std::string timeSignature(int delta, int numerator, int power) {
    return event(delta, "TimeSignature", " Data=\"58 04 " + hex2(numerator) + " " + hex2(power) + " 18 08\"/>");
}
// The value is split into three big-endian bytes by shifts, with hex2 masking each: 500000 is
// 0x07A120 and gives "07 A1 20".
inline std::string tempo(int delta, int microsPerCrotchet) {
    return event(delta, "Tempo",
                 " Data=\"51 03 " + hex2(microsPerCrotchet >> 16) + " " + hex2(microsPerCrotchet >> 8) + " " +
                     hex2(microsPerCrotchet) + "\"/>");
}
// The Data length byte is always 00, and text goes in unescaped, so it must hold no markup
// characters.
inline std::string name(int delta, const std::string& text) {
    return event(delta, "TrackName", " Data=\"03 00\">" + text + "</Event>");
}
// A note of `length` ticks starting `delta` after the previous event.
inline std::string note(int delta, int pitch, int length) { return on(delta, pitch) + off(length, pitch); }

inline std::string chunk(std::initializer_list<std::string> events) {
    std::string text = "<TrackChunk>\n";
    for (const auto& e : events) text += e;
    return text + "</TrackChunk>\n";
}
// No TrackCount attribute is written.
inline std::string file(int ticks, std::initializer_list<std::string> chunks) {
    std::string text = "<?xml version=\"1.0\"?>\n<MidiFile Format=\"1\" Ticks=\"" + std::to_string(ticks) + "\">\n";
    for (const auto& c : chunks) text += c;
    return text + "</MidiFile>\n";
}

}  // namespace brv::fixture
