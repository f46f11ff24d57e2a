// The emulated MPU-401's connection to the ALSA sequencer: a client named
// "Vexo Tracker" with one port that takes MIDI (what other programs and
// keyboards are connected to) and one that sends it.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <thread>

#include "platform/mpu401_host_link.h"

namespace platform::mpu401 {
namespace {

constexpr size_t kChunk = 256;
constexpr int kMaxPollFds = 8;

struct Link {
    snd_seq_t* seq = nullptr;
    snd_midi_event_t* decoder = nullptr;
    snd_midi_event_t* encoder = nullptr;
    int inPort = -1, outPort = -1;
    int wake[2] = {-1, -1};
    std::thread reader, writer;
};

Link link;

void Receive() {
    pollfd fds[kMaxPollFds + 1];
    int count = snd_seq_poll_descriptors(link.seq, fds, kMaxPollFds, POLLIN);
    fds[count] = {link.wake[0], POLLIN, 0};
    uint8_t bytes[kChunk];
    while (true) {
        if (poll(fds, static_cast<nfds_t>(count + 1), -1) < 0) continue;
        if (fds[count].revents) return;
        snd_seq_event_t* event = nullptr;
        while (snd_seq_event_input(link.seq, &event) >= 0 && event) {
            long length = snd_midi_event_decode(link.decoder, bytes, sizeof bytes, event);
            if (length > 0 && !PutInput(bytes, static_cast<size_t>(length))) return;
            if (snd_seq_event_input_pending(link.seq, 0) <= 0) break;
        }
    }
}

void Send() {
    uint8_t bytes[kChunk];
    while (size_t count = TakeOutput(bytes, sizeof bytes)) {
        for (size_t i = 0; i < count; ++i) {
            snd_seq_event_t event;
            snd_seq_ev_clear(&event);
            if (snd_midi_event_encode_byte(link.encoder, bytes[i], &event) != 1) continue;
            snd_seq_ev_set_source(&event, static_cast<unsigned char>(link.outPort));
            snd_seq_ev_set_subs(&event);
            snd_seq_ev_set_direct(&event);
            snd_seq_event_output_direct(link.seq, &event);
        }
        OutputDelivered();
    }
}

void Close() {
    if (link.decoder) snd_midi_event_free(link.decoder);
    if (link.encoder) snd_midi_event_free(link.encoder);
    if (link.seq) snd_seq_close(link.seq);
    for (int& fd : link.wake) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    link = Link{};
}

}  // namespace

bool StartSequencerLink() {
    // Without the kernel's sequencer the library would only complain.
    if (access("/dev/snd/seq", R_OK | W_OK) != 0) return false;
    if (snd_seq_open(&link.seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
        link.seq = nullptr;
        return false;
    }
    snd_seq_set_client_name(link.seq, "Vexo Tracker");
    const unsigned type = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION;
    link.inPort = snd_seq_create_simple_port(link.seq, "Vexo Tracker MIDI In",
                                             SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, type);
    link.outPort = snd_seq_create_simple_port(link.seq, "Vexo Tracker MIDI Out",
                                              SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, type);
    if (link.inPort < 0 || link.outPort < 0 || snd_midi_event_new(kChunk, &link.decoder) < 0 ||
        snd_midi_event_new(kChunk, &link.encoder) < 0 || pipe2(link.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        Close();
        return false;
    }
    snd_midi_event_no_status(link.decoder, 1);  // whole messages, no running status
    link.reader = std::thread(Receive);
    link.writer = std::thread(Send);
    return true;
}

void StopSequencerLink() {
    if (!link.seq) return;
    uint8_t byte = 1;
    [[maybe_unused]] ssize_t ignored = write(link.wake[1], &byte, 1);
    if (link.reader.joinable()) link.reader.join();
    if (link.writer.joinable()) link.writer.join();  // Stopping() made it return
    Close();
}

}  // namespace platform::mpu401
