// The two-character names of the twelve semitones in the two note-name
// styles: 0 "C-", "C#"...; 1 "do", "d#"... (byte 130 is the screen font's é).
#pragma once

// semitone 0..11; any other style counts as 0.
const char* NoteName(int semitone, int style);
