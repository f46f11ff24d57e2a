#include "editors/note_names.h"

namespace {

const char* const kLetterNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
const char* const kSolfegeNames[12] = {"do", "d#", "r\x82", "r#", "mi", "fa", "f#", "so", "s#", "la", "l#", "si"};

}  // namespace

const char* NoteName(int semitone, int style) {
    if (semitone < 0 || semitone > 11) return "??";
    return style == 1 ? kSolfegeNames[semitone] : kLetterNames[semitone];
}
