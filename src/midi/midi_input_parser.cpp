/*
 * A status byte sets kind, channel and the expected data count; data bytes fill data, and each
 * completed message is dispatched with count reset, so further data reuses the kind.
 */
#include "midi/midi_input_parser.h"

#include "midi/midi_output.h"

namespace {

constexpr uint8_t kFirstRealTime = 0xF8;
constexpr uint8_t kSystem = 15;

// Kinds 8, 9, 10, 11 and 14 take two data bytes; all others one, so each SysEx byte completes a
// message that Dispatch drops.
int32_t DataBytesOf(uint8_t kind) {
    switch (kind) {
    case 8:
    case 9:
    case 10:
    case 11:
    case 14: return 2;
    default: return 1;
    }
}

}  // namespace

void MIDIInputParser::Feed(uint8_t byte) {
    if (byte >= kFirstRealTime) return;
    if (byte & 0x80) {
        kind = static_cast<uint8_t>(byte >> 4);
        channel = static_cast<uint8_t>(byte & 15);
        count = 0;
        expectedCount = DataBytesOf(kind);
        return;
    }
    // Data before any status byte belongs to no message.
    if (kind == 0) return;
    data[count] = byte;
    if (++count < expectedCount) return;
    count = 0;  // the kind stays: running status
    Dispatch();
}

void MIDIInputParser::Dispatch() {
    if (kind == kSystem || !sink || sink->IsChannelIgnored(channel)) return;
    switch (kind) {
    case 8: sink->NoteOff(channel, data[0], data[1]); break;
    case 9:
        if (data[1] == 0) {
            sink->ReleaseNote(channel, data[0]);
        } else {
            sink->NoteOn(channel, data[0], data[1]);
        }
        break;
    case 11: sink->Controller(channel, data[0], data[1]); break;
    case 12: sink->ProgramChange(channel, data[0]); break;
    // Two 7-bit bytes, low first, centred: 0x00 then 0x40 gives 64 * 128 - 8192 = 0.
    case 14: sink->PitchBend(channel, data[0] + 128 * data[1] - 8192); break;
    default: break;  // key and channel pressure
    }
}
