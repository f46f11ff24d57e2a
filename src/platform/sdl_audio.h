// The host's audio device, and the sound hardware it stands for.
//
// The emulated Sound Blaster's converter is played out through an SDL2
// audio device: SDL's audio thread asks for host samples, the card plays
// that many frames from its DMA ring (raising its interrupt, whose handler
// runs right there on the audio thread under the interrupt lock), and where
// the host did not grant the card's rate and format the card resampler
// converts, with buffers fixed in advance. The card exists only while the host device is open, so a
// machine without audio (SDL_AUDIODRIVER=dummy, CI) has no card to detect.
// SDL's "disk" driver (SDL_AUDIODRIVER=disk, SDL_DISKAUDIOFILE=path) writes
// what would be heard to a file.
#pragma once

#include <cstdint>

namespace platform {

struct HostAudioFormat {
    int frequency = 44100;
    int bits = 16;       // 8: unsigned, 16: signed little-endian (requested)
    int channels = 2;
    int bufferFrames = 1024;
};

// What to ask the host for at the next open (granted or not, the card's
// output is converted to what the host takes).
void SetHostAudioRequest(const HostAudioFormat& format);

// Opens the host device and puts the card in the machine, configured from
// the environment (BLASTER). True when the card is there, also when a test
// plugged one itself. Not to be called holding the interrupt lock.
bool AttachSoundBlasterCard();
// Takes the card out and closes the host device; waits for the audio
// thread, so never called holding the interrupt lock.
void DetachSoundBlasterCard();

// The same for the UltraSound (configured from ULTRASND and INTERWAVE): its
// signed 16-bit stereo output at the rate its active voices set is
// converted to the host's rate. Only one card plays at a time; the
// UltraSound wins while it is plugged.
bool AttachUltrasoundCard();
void DetachUltrasoundCard();

bool OpenHostAudio();
void CloseHostAudio();
bool HostAudioOpen();

// Tests and tools drive the converter themselves: the host device is left
// paused and PumpHostAudio produces exactly what its callback would.
void SetHostAudioPumpedByCaller(bool pumped);
void PumpHostAudio(uint8_t* out, uint32_t bytes);

// SDL's disk driver writes every buffer to its file from the moment the
// device opens, as fast as it may (or at the pace SDL_DISKAUDIODELAY sets),
// so what the file holds depends on when the foreground gets to start and
// end the song. A caller that wants the file to hold the same bytes every
// time (the terminal player) takes it over: SDL's device closes, the file
// (SDL_DISKAUDIOFILE, or SDL's default name) starts afresh, and the caller
// writes it buffer by buffer with PumpHostAudioToFile, each what SDL's
// callback would have been given. CloseHostAudio closes the file.
bool HostAudioWritesFile();
// False when SDL's driver is not the disk driver or the file will not open
// (SDL's device stays as it was then).
bool TakeOverHostAudioFile();
// One buffer of the host's size; false when the file took less.
bool PumpHostAudioToFile();
// The duration of one buffer in milliseconds (at least 1).
int HostAudioBufferMilliseconds();

struct HostAudioStats {
    uint64_t callbacks;
    uint64_t bytesDelivered;
    int obtainedFrequency;
    int obtainedChannels;
    uint16_t obtainedFormat;  // SDL's format code
    bool converting;          // the card resampler sits between card and host
};
HostAudioStats GetHostAudioStats();

}  // namespace platform
