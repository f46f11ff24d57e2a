// The playing rules of the formats songs are imported from, where they
// differ from this program's own. A reader sets the bits of its format's
// rules in Song::playBehaviour; the player follows each set bit. A song made
// here has none set and plays by the program's own rules.
#pragma once

#include <cstdint>

enum PlayBehaviour : uint32_t {
    PlayBehaviourNone = 0,
};
