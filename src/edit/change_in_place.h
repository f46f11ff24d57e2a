// Several values of the song changed in place as one, while the song may
// play.
#pragma once

#include <type_traits>

#include "edit/song_door.h"

// Runs `change` (plain writes: nothing allocated or freed) holding the
// interrupt lock through the door, so the tick sees all of it or none, and
// marks the song changed.
template <typename Change>
void ChangeInPlace(Change&& change) {
    using Callable = std::remove_reference_t<Change>;
    door::ChangeTogether([](void* context) { (*static_cast<Callable*>(context))(); }, &change);
}

// Runs `read` (plain reads and copies into memory of the caller's) holding
// the interrupt lock, for what the tick itself writes into the song.
template <typename Read>
void ReadInPlace(Read&& read) {
    using Callable = std::remove_reference_t<Read>;
    door::ReadTogether([](void* context) { (*static_cast<Callable*>(context))(); }, &read);
}
