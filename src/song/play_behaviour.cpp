/*
 * Gives each play-behaviour bit the short name --info shows, looked up by bit number.
 */
#include "song/play_behaviour.h"

namespace {

// Entry n names bit 1u << n, so a new rule's name goes at the end; the compiler rejects more names
// than kPlayBehaviourBits.
constexpr const char* kNames[kPlayBehaviourBits] = {
    "offset-needs-note",
    "arpeggio-from-base",
    "waves-wait-first-tick",
    "waves-plain-first-tick",
    "vibrato-starts-down",
    "waves-restart-on-note",
    "loop-start-moves-on",
    "loop-start-per-pattern",
    "tremor-plus-one",
    "tremor-zero-is-one",
    "tremor-waits-first-tick",
    "auto-vibrato-fine",
    "amiga-clock",
    "tremolo-around-volume",
    "delay-holds-event",
    "key-off-mutes",
    "key-off-releases-only",
    "key-off-at-tick",
    "instrument-restarts-envelopes",
    "instrument-replays-note",
    "retrigger-counts-on",
    "quick-volume-ramps",
};

}  // namespace

const char* PlayBehaviourName(int bit) {
    // A negative bit or one of 22 and up gives null instead of reading past the table.
    return bit >= 0 && bit < kPlayBehaviourBits ? kNames[bit] : nullptr;
}
