// A second ALSA sequencer client standing for the user's keyboard and
// synthesizer: connected to the tracker's two ports (port 0 takes MIDI in,
// port 1 sends it out), it plays notes in and hears what comes out.
// Only where the machine has a sequencer (SequencerPresent).
#pragma once

#include <alsa/asoundlib.h>
#include <unistd.h>

#include <string>

inline bool SequencerPresent() { return access("/dev/snd/seq", R_OK | W_OK) == 0; }

class SequencerPeer {
public:
    // False when the tracker's client is not found or cannot be connected.
    bool Connect() {
        if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) return false;
        port_ = snd_seq_create_simple_port(seq_, "peer",
                                           SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_READ |
                                               SND_SEQ_PORT_CAP_SUBS_WRITE,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        const int tracker = FindTracker();
        return port_ >= 0 && tracker >= 0 && snd_seq_connect_to(seq_, port_, tracker, 0) >= 0 &&
               snd_seq_connect_from(seq_, port_, tracker, 1) >= 0;
    }

    ~SequencerPeer() {
        if (seq_) snd_seq_close(seq_);
    }

    bool PlayNoteOn(int channel, int note, int velocity) {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        snd_seq_ev_set_source(&event, static_cast<unsigned char>(port_));
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        snd_seq_ev_set_noteon(&event, channel, note, velocity);
        return snd_seq_event_output_direct(seq_, &event) >= 0;
    }

    // Waits for the next event; "on CHANNEL NOTE VELOCITY" for a note-on,
    // "other" for anything else, "" when nothing can be read.
    std::string NextEvent() {
        snd_seq_event_t* received = nullptr;
        if (snd_seq_event_input(seq_, &received) < 0 || !received) return "";
        if (received->type != SND_SEQ_EVENT_NOTEON) return "other";
        return "on " + std::to_string(received->data.note.channel) + " " + std::to_string(received->data.note.note) +
               " " + std::to_string(received->data.note.velocity);
    }

private:
    int FindTracker() {
        snd_seq_client_info_t* info;
        snd_seq_client_info_alloca(&info);
        snd_seq_client_info_set_client(info, -1);
        while (snd_seq_query_next_client(seq_, info) >= 0)
            if (std::string(snd_seq_client_info_get_name(info)) == "Vexo Tracker")
                return snd_seq_client_info_get_client(info);
        return -1;
    }

    snd_seq_t* seq_ = nullptr;
    int port_ = -1;
};
