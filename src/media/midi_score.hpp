#pragma once
// A readable score turned into a Standard MIDI File: a few header lines and
// one part per track in music macro language. The demo's music is written
// this way.
//
//   # a comment
//   title "Evening"            name of the song (conductor track)
//   division 480               ticks per quarter note
//   tempo 96                   beats per minute at the start
//   time 3/4                   time signature
//   track "Flute" channel 0 program 73 volume 100 pan 64
//     o5 l8 e d c d | e e e4 ...
//
// MML: c d e f g a b (then + or # sharp, - flat, a length and dots),
// r rest, ^ tie (lengthens the note before), o octave (o4 c is middle C),
// > and < octave up and down, l default length, v velocity, q gate in
// eighths of the length, @ program, t tempo, [ … ]n repeat, | bar lines.
#include <string>

namespace mivo {

// Raises a FormatError naming the source and the line.
std::string CompileMidiScore(const std::string& text, const std::string& source_name);

}  // namespace mivo
