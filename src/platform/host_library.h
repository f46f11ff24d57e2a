// Host libraries opened when the program first needs them rather than when
// it starts: SDL for a window, real-time sound and its events; libsndfile
// for the sound files beyond the program's own 8- and 16-bit WAV; ALSA for
// MIDI. Loading them and the libraries they pull in (X11, Wayland,
// PulseAudio, the codecs) cost several milliseconds of processor at every
// start, most of a short rendering's, which uses none of them.
//
// Each user keeps a table of the functions it calls, filled from the
// library by name; the library's own headers give the types.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace platform {

// A function the table needs: its name and where its address goes.
struct HostSymbol {
    const char* name;
    void* slot;  // the address of a function pointer
};

template <class Function>
HostSymbol Symbol(const char* name, Function*& slot) {
    static_assert(sizeof(Function*) == sizeof(void*), "function pointers as wide as data pointers");
    return HostSymbol{name, static_cast<void*>(&slot)};
}

// Opens the first library of `names` that loads, with every symbol bound at
// once (nothing is resolved later, on a thread that must not wait), and
// fills every slot. False, with the reason in `error`, when none loads or
// one of the symbols is missing; the slots are then left alone.
bool OpenHostLibrary(const char* const* names, size_t nameCount, const HostSymbol* symbols, size_t symbolCount,
                     std::string& error);

}  // namespace platform
