#include "song/play_behaviour.h"

namespace {

constexpr const char* kNames[kPlayBehaviourBits] = {
    "offset-needs-note",
    "arpeggio-from-base",
    "arpeggio-by-ticks-left",
    "vibrato-from-second-tick",
    "loop-start-moves-on",
    "loop-start-per-pattern",
    "tremor-plus-one",
    "tremor-zero-is-one",
    "auto-vibrato-fine",
    "auto-vibrato-sweep-by-rate",
};

}  // namespace

const char* PlayBehaviourName(int bit) {
    return bit >= 0 && bit < kPlayBehaviourBits ? kNames[bit] : nullptr;
}
