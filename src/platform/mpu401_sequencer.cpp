// The emulated MPU-401's connection to the ALSA sequencer: a client named
// "Vexo Tracker" with one port that takes MIDI (what other programs and
// keyboards are connected to) and one that sends it.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <iterator>
#include <string>
#include <thread>

#include "platform/host_library.h"
#include "platform/mpu401_host_link.h"
#include "platform/text_console.h"

namespace platform::mpu401 {
namespace {

// Size of the byte buffers in Receive and Send, and of the encoder's and decoder's own buffers.
constexpr size_t kChunk = 256;
// At most this many sequencer descriptors are polled; the poll array has one slot more, for the
// wake pipe.
constexpr int kMaxPollFds = 8;

// State shared by the start and stop calls and the two threads; Close puts it back to these
// defaults.
struct Link {
    snd_seq_t* seq = nullptr;
    snd_midi_event_t* decoder = nullptr;
    snd_midi_event_t* encoder = nullptr;
    int inPort = -1, outPort = -1;
    // A pipe: StopSequencerLink writes to wake[1] so that the reader's poll on wake[0] returns.
    int wake[2] = {-1, -1};
    std::thread reader, writer;
};

Link link;

// ALSA's functions, from the library loaded when the link starts
// (host_library.h): a program that never uses MIDI never loads it.
struct AlsaFunctions {
    decltype(&snd_seq_open) seqOpen = nullptr;
    decltype(&snd_seq_close) seqClose = nullptr;
    decltype(&snd_seq_set_client_name) seqSetClientName = nullptr;
    decltype(&snd_seq_create_simple_port) seqCreateSimplePort = nullptr;
    decltype(&snd_seq_poll_descriptors) seqPollDescriptors = nullptr;
    decltype(&snd_seq_event_input) seqEventInput = nullptr;
    decltype(&snd_seq_event_input_pending) seqEventInputPending = nullptr;
    decltype(&snd_seq_event_output_direct) seqEventOutputDirect = nullptr;
    decltype(&snd_midi_event_new) midiEventNew = nullptr;
    decltype(&snd_midi_event_free) midiEventFree = nullptr;
    decltype(&snd_midi_event_no_status) midiEventNoStatus = nullptr;
    decltype(&snd_midi_event_decode) midiEventDecode = nullptr;
    decltype(&snd_midi_event_encode_byte) midiEventEncodeByte = nullptr;
};

AlsaFunctions alsa;

// Tries the library names in order and fills every field of alsa; a failure is reported on the
// console.
bool OpenAlsa() {
    static const char* const kNames[] = {"libasound.so.2", "libasound.so"};
    AlsaFunctions& f = alsa;
    const HostSymbol symbols[] = {
        Symbol("snd_seq_open", f.seqOpen),
        Symbol("snd_seq_close", f.seqClose),
        Symbol("snd_seq_set_client_name", f.seqSetClientName),
        Symbol("snd_seq_create_simple_port", f.seqCreateSimplePort),
        Symbol("snd_seq_poll_descriptors", f.seqPollDescriptors),
        Symbol("snd_seq_event_input", f.seqEventInput),
        Symbol("snd_seq_event_input_pending", f.seqEventInputPending),
        Symbol("snd_seq_event_output_direct", f.seqEventOutputDirect),
        Symbol("snd_midi_event_new", f.midiEventNew),
        Symbol("snd_midi_event_free", f.midiEventFree),
        Symbol("snd_midi_event_no_status", f.midiEventNoStatus),
        Symbol("snd_midi_event_decode", f.midiEventDecode),
        Symbol("snd_midi_event_encode_byte", f.midiEventEncodeByte),
    };
    std::string error;
    if (OpenHostLibrary(kNames, std::size(kNames), symbols, std::size(symbols), error)) return true;
    ConsoleError("vexo: ALSA cannot be loaded: %s\n", error.c_str());
    return false;
}

bool AlsaLoaded() {
    // Initialised once: only the first start tries the library, and a failure is never retried.
    static const bool loaded = OpenAlsa();
    return loaded;
}


// Reader thread: blocks in poll on the sequencer and the wake pipe, decodes each event to raw MIDI
// bytes and hands them to the card, until it is woken or PutInput says stop.
void Receive() {
    pollfd fds[kMaxPollFds + 1];
    int count = alsa.seqPollDescriptors(link.seq, fds, kMaxPollFds, POLLIN);
    fds[count] = {link.wake[0], POLLIN, 0};
    uint8_t bytes[kChunk];
    while (true) {
        // A failed poll, such as one interrupted by a signal, is simply tried again.
        if (poll(fds, static_cast<nfds_t>(count + 1), -1) < 0) continue;
        if (fds[count].revents) return;
        snd_seq_event_t* event = nullptr;
        // The sequencer was opened non-blocking, so input ends with a negative result instead of
        // waiting; the loop drains only what is pending, then polls again.
        while (alsa.seqEventInput(link.seq, &event) >= 0 && event) {
            long length = alsa.midiEventDecode(link.decoder, bytes, sizeof bytes, event);
            if (length > 0 && !PutInput(bytes, static_cast<size_t>(length))) return;
            if (alsa.seqEventInputPending(link.seq, 0) <= 0) break;
        }
    }
}

// Writer thread: takes the program's bytes a chunk at a time until TakeOutput gives 0, and feeds
// them to the encoder byte by byte.
void Send() {
    uint8_t bytes[kChunk];
    while (size_t count = TakeOutput(bytes, sizeof bytes)) {
        for (size_t i = 0; i < count; ++i) {
            snd_seq_event_t event;
            snd_seq_ev_clear(&event);
            // The encoder keeps a partial message across calls and chunks; only a byte that
            // completes an event gives 1, e.g. a note-on's third byte.
            if (alsa.midiEventEncodeByte(link.encoder, bytes[i], &event) != 1) continue;
            snd_seq_ev_set_source(&event, static_cast<unsigned char>(link.outPort));
            snd_seq_ev_set_subs(&event);
            snd_seq_ev_set_direct(&event);
            alsa.seqEventOutputDirect(link.seq, &event);
        }
        OutputDelivered();
    }
}

// Frees whatever exists, whatever the partial state. It assigns link, so it may run only while
// neither thread is joinable: replacing a joinable std::thread ends the program.
void Close() {
    if (link.decoder) alsa.midiEventFree(link.decoder);
    if (link.encoder) alsa.midiEventFree(link.encoder);
    if (link.seq) alsa.seqClose(link.seq);
    for (int& fd : link.wake) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    link = Link{};
}

}  // namespace

// Opens a duplex client and creates both ports, the codec pair and the wake pipe, then starts the
// threads; any failure undoes the partial work through Close.
bool StartSequencerLink() {
    // Without the kernel's sequencer the library would only complain.
    if (access("/dev/snd/seq", R_OK | W_OK) != 0 || !AlsaLoaded()) return false;
    // On failure seq is cleared, so StopSequencerLink does nothing.
    if (alsa.seqOpen(&link.seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
        link.seq = nullptr;
        return false;
    }
    alsa.seqSetClientName(link.seq, "Vexo Tracker");
    const unsigned type = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION;
    // Other clients write to the in port and read from the out port; the SUBS capabilities let
    // connections be made to them.
    link.inPort = alsa.seqCreateSimplePort(link.seq, "Vexo Tracker MIDI In",
                                             SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, type);
    link.outPort = alsa.seqCreateSimplePort(link.seq, "Vexo Tracker MIDI Out",
                                              SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, type);
    if (link.inPort < 0 || link.outPort < 0 || alsa.midiEventNew(kChunk, &link.decoder) < 0 ||
        alsa.midiEventNew(kChunk, &link.encoder) < 0 || pipe2(link.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        Close();
        return false;
    }
    alsa.midiEventNoStatus(link.decoder, 1);  // whole messages, no running status
    link.reader = std::thread(Receive);
    link.writer = std::thread(Send);
    return true;
}

// Wakes the reader through the pipe, joins both threads, then closes everything; a link that never
// started returns at once.
void StopSequencerLink() {
    if (!link.seq) return;
    uint8_t byte = 1;
    // The pipe is non-blocking, so this write never waits; one readable byte is enough to wake the
    // reader.
    [[maybe_unused]] ssize_t ignored = write(link.wake[1], &byte, 1);
    if (link.reader.joinable()) link.reader.join();
    if (link.writer.joinable()) link.writer.join();  // Stopping() made it return
    Close();
}

}  // namespace platform::mpu401
