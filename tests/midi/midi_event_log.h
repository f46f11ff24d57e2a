// A MIDI sink for tests: every message it gets, as text, and how many came
// in interrupt code (holding the interrupt lock, or on another thread than
// the one that made the log) instead of on the foreground.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "midi/midi_output.h"
#include "platform/interrupt_lock.h"

class MidiEventLog : public MIDIEventSink {
public:
    bool IsChannelIgnored(int channel) override { return channel == ignoredChannel; }
    void NoteOff(int c, int k, int v) override { Add("off", c, k, v); }
    void ReleaseNote(int c, int k) override { Add("release", c, k); }
    void NoteOn(int c, int k, int v) override { Add("on", c, k, v); }
    void ProgramChange(int c, int p) override { Add("program", c, p); }
    void PitchBend(int c, int v) override { Add("bend", c, v); }
    void Controller(int c, int n, int v) override { Add("controller", c, n, v); }

    int ignoredChannel = -1;
    std::vector<std::string> events;
    int underLock = 0;
    int onOtherThreads = 0;

private:
    std::thread::id owner_ = std::this_thread::get_id();

    void Add(const char* what, int channel, int a, int b = -1) {
        if (platform::InterruptsDisabledHere()) ++underLock;
        if (std::this_thread::get_id() != owner_) ++onOtherThreads;
        std::string text = std::string(what) + " " + std::to_string(channel) + " " + std::to_string(a);
        if (b >= 0) text += " " + std::to_string(b);
        events.push_back(text);
    }
};

// A port that keeps what is sent through it, and counts the bytes that
// came without the interrupt lock (another sender could have cut in).
class RecordingMidiPort : public MIDIInterface {
public:
    void WriteData(uint8_t byte) override {
        if (!platform::InterruptsDisabledHere()) ++unlockedBytes;
        bytes.push_back(byte);
    }
    std::vector<uint8_t> bytes;
    int unlockedBytes = 0;
};
