/*
 * Emulates the card's DSP behind sixteen I/O ports. Port writes feed a command decoder that
 * gathers each command's parameter bytes, then sets the rate, block size, speaker or pause state,
 * or starts a DMA transfer. SbCardPlay pulls the samples block by block from the DMA channel,
 * raises the IRQ at each block's end and fills any gap with silence. All state lives in one Card,
 * and every entry point holds the interrupt lock, so port accesses, playback and inspection never
 * interleave.
 */
#include "platform/sb_dsp.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dma_controller.h"
#include "platform/dos_environment.h"
#include "platform/interrupt_controller.h"
#include "platform/interrupt_lock.h"
#include "platform/port_io.h"

namespace platform {
namespace {

constexpr uint16_t kCardPorts = 0x10;
constexpr uint32_t kLogBytes = 1024;
constexpr uint8_t kMixerStereo = 0x02;

// Units are single values, one per channel, so a stereo frame is two units.
struct Transfer {
    bool running;
    bool autoInitialise;
    bool sixteenBit;
    bool isSigned;
    uint8_t channels;
    uint32_t blockUnits;
    uint32_t unitsLeft;
};

struct Card {
    SbCardConfig config;
    bool plugged;
    bool resetting;
    bool highSpeed;
    bool paused;
    bool speakerOn;
    // Bytes waiting at the read-data port: a ring of 16 that starts at outputHead.
    uint8_t output[16];
    uint8_t outputHead, outputCount;
    uint8_t lastRead;
    uint8_t command;
    uint8_t parameters[3];
    // While parametersHave is below parametersNeeded, command-port writes are taken as the pending
    // command's parameters.
    uint8_t parametersNeeded, parametersHave;
    uint8_t timeConstant;
    uint32_t outputRate;
    uint16_t blockSize;  // from 0x48: units - 1
    uint8_t mixerIndex;
    uint8_t mixer[256];
    Transfer transfer;
    // Set from a block's end until the program reads the matching acknowledge port, so no second
    // IRQ is raised meanwhile.
    bool interrupt8Pending, interrupt16Pending;
    uint32_t interruptsRaised;
    SbOutputFormat announced;
    bool formatAnnounced;
    uint8_t log[kLogBytes];
    uint32_t logCount;
};

Card card;
SbFormatListener formatListener = nullptr;
SbClockListener clockListener = nullptr;

uint8_t Major() { return static_cast<uint8_t>(card.config.version >> 8); }

void PushOutput(uint8_t value) {
    if (card.outputCount == sizeof card.output) return;
    card.output[(card.outputHead + card.outputCount) % sizeof card.output] = value;
    ++card.outputCount;
}

// Drops any pending command, transfer and interrupt, then queues 0xAA for the program to read; the
// speaker starts on only for version 4 and above.
void ResetDsp() {
    card.outputHead = card.outputCount = 0;
    card.parametersNeeded = card.parametersHave = 0;
    card.highSpeed = false;
    card.paused = false;
    card.transfer = Transfer{};
    card.interrupt8Pending = card.interrupt16Pending = false;
    card.speakerOn = Major() >= 4;
    PushOutput(0xAA);
}

// The command log survives a power cycle; everything else except config and the 0xD3 time constant
// returns to its default. The 0xAA that ResetDsp queues is dropped, so a new card has nothing to
// read.
void PowerOn(const SbCardConfig& config) {
    const uint32_t logCount = card.logCount;
    uint8_t log[kLogBytes];
    std::memcpy(log, card.log, kLogBytes);
    card = Card{};
    card.config = config;
    card.plugged = true;
    card.timeConstant = 0xD3;  // about 22 kHz, as after power-on
    ResetDsp();
    card.outputHead = card.outputCount = 0;
    std::memcpy(card.log, log, kLogBytes);
    card.logCount = logCount;
}

// Parameter bytes that follow a command on this card's version.
int ParametersOf(uint8_t command) {
    // -1 marks a command this version lacks, and WriteCommandPort ignores it; e.g. 0x48 gives -1
    // on version 1.05 but takes two bytes on 2.01.
    const uint8_t major = Major();
    const uint16_t version = card.config.version;
    switch (command) {
    case 0x14: return 2;
    case 0x40: return 1;
    case 0x48: return version >= 0x200 ? 2 : -1;
    case 0x41: return major >= 4 ? 2 : -1;
    case 0x1C: return version >= 0x200 ? 0 : -1;
    case 0x90: return version >= 0x201 ? 0 : -1;
    default: break;
    }
    if (command >= 0xB0 && command <= 0xCF) return major >= 4 ? 3 : -1;
    return 0;
}

SbOutputFormat FormatOf(const Transfer& transfer) {
    SbOutputFormat format;
    format.bits = transfer.sixteenBit ? 16 : 8;
    format.channels = transfer.channels;
    // Version 4 uses the rate set by 0x41 once one is set; earlier versions, or a rate of 0, use
    // the time constant.
    if (Major() >= 4 && card.outputRate != 0) {
        format.frameRate = card.outputRate;
    } else {
        // The time constant gives values per second; stereo interleaves two.
        const uint32_t perSecond = 1000000u / (256u - card.timeConstant);
        format.frameRate = perSecond / transfer.channels;
    }
    if (format.frameRate == 0) format.frameRate = 1;
    return format;
}

void AnnounceFormat() {
    const SbOutputFormat format = FormatOf(card.transfer);
    // Listeners hear only a format that differs from the last one announced.
    if (card.formatAnnounced && format == card.announced) return;
    card.announced = format;
    card.formatAnnounced = true;
    if (formatListener) formatListener(format);
}

// Before 4.00 the channel count comes from the mixer's stereo switch.
uint8_t LegacyChannels() { return Major() == 3 && (card.mixer[0x0E] & kMixerStereo) ? 2 : 1; }

// Both unit counters start at the block length, and starting also ends any pause.
void StartTransfer(bool autoInitialise, bool sixteenBit, bool isSigned, uint8_t channels, uint32_t units) {
    card.transfer = Transfer{true, autoInitialise, sixteenBit, isSigned, channels, units, units};
    card.paused = false;
    AnnounceFormat();
}

void RunCommand() {
    const uint8_t c = card.command;
    const uint8_t* p = card.parameters;
    // The length is little-endian; e.g. 0xFF, 0x07 gives 0x7FF, which is a transfer of 0x800 units
    // after the +1.
    const uint32_t length = uint32_t{p[0]} | uint32_t{p[1]} << 8;
    switch (c) {
    case 0x14: StartTransfer(false, false, false, LegacyChannels(), length + 1); return;
    case 0x1C: StartTransfer(true, false, false, LegacyChannels(), uint32_t{card.blockSize} + 1); return;
    case 0x90:
        StartTransfer(true, false, false, LegacyChannels(), uint32_t{card.blockSize} + 1);
        // From here on WriteCommandPort ignores every byte until a reset clears highSpeed.
        card.highSpeed = true;
        return;
    case 0x40: card.timeConstant = p[0]; return;
    // The rate comes high byte first; e.g. 0xAC, 0x44 gives 44100.
    case 0x41: card.outputRate = uint32_t{p[0]} << 8 | p[1]; return;
    case 0x48: card.blockSize = static_cast<uint16_t>(length); return;
    case 0xD0:
    case 0xD5: card.paused = true; return;
    case 0xD4:
    case 0xD6: card.paused = false; return;
    case 0xD1: card.speakerOn = true; return;
    case 0xD3: card.speakerOn = Major() >= 4; return;  // the 16 has no speaker switch
    case 0xD9:
    // Only auto-initialisation ends: the current block plays on to its end, and then EndOfBlock
    // stops the transfer.
    case 0xDA: card.transfer.autoInitialise = false; return;
    case 0xE1:
        PushOutput(Major());
        PushOutput(static_cast<uint8_t>(card.config.version));
        return;
    default: break;
    }
    if (c >= 0xB0 && c <= 0xCF) {
        const uint8_t mode = p[0];
        const uint32_t units = (uint32_t{p[1]} | uint32_t{p[2]} << 8) + 1;
        // Bit 3 asks for input (recording), which this card cannot do.
        if (c & 0x08) return;
        // Bit 2 picks auto-initialise and commands below 0xC0 are 16-bit; mode bit 4 means signed
        // data and mode bit 5 stereo. E.g. 0xB6 with mode 0x30 and length 0x0FFF gives 4096 units,
        // auto-initialised, 16-bit, signed and stereo.
        StartTransfer((c & 0x04) != 0, c < 0xC0, (mode & 0x10) != 0, (mode & 0x20) ? 2 : 1, units);
    }
}

// The byte is logged first, so even ignored writes appear in SbCardCommandLog.
void WriteCommandPort(uint8_t value) {
    card.log[card.logCount % kLogBytes] = value;
    ++card.logCount;
    if (card.highSpeed || card.config.writeNeverReady) return;
    if (card.parametersNeeded > card.parametersHave) {
        card.parameters[card.parametersHave++] = value;
        if (card.parametersHave == card.parametersNeeded) {
            card.parametersNeeded = card.parametersHave = 0;
            RunCommand();
        }
        return;
    }
    const int needed = ParametersOf(value);
    if (needed < 0) return;
    card.command = value;
    card.parametersHave = 0;
    card.parametersNeeded = static_cast<uint8_t>(needed);
    if (needed == 0) RunCommand();
}

uint8_t ReadPort(uint16_t port) {
    switch (port - card.config.port) {
    case 0x5: return Major() >= 3 ? card.mixer[card.mixerIndex] : 0xFF;
    case 0x6: return 0xFF;
    case 0xA:
        if (card.outputCount != 0) {
            card.lastRead = card.output[card.outputHead];
            card.outputHead = static_cast<uint8_t>((card.outputHead + 1) % sizeof card.output);
            --card.outputCount;
        }
        return card.lastRead;
    // Bit 7 clear tells the program it may write; writeNeverReady keeps it set.
    case 0xC: return card.config.writeNeverReady ? 0xFF : 0x7F;
    case 0xE:
        // Reading the read-status port acknowledges the 8-bit interrupt; bit 7 shows whether data
        // is waiting.
        card.interrupt8Pending = false;
        return card.outputCount != 0 ? 0xFF : 0x7F;
    case 0xF: card.interrupt16Pending = false; return 0xFF;
    default: return 0xFF;
    }
}

void WritePort(uint16_t port, uint8_t value) {
    switch (port - card.config.port) {
    case 0x4: card.mixerIndex = value; return;
    case 0x5:
        if (Major() >= 3) card.mixer[card.mixerIndex] = value;
        return;
    case 0x6:
        // A reset is a 1 followed by a 0; a 0 with no 1 before it does nothing.
        if (value & 1) {
            card.resetting = true;
        } else if (card.resetting) {
            card.resetting = false;
            ResetDsp();
        }
        return;
    case 0xC: WriteCommandPort(value); return;
    default: return;
    }
}

// FetchUnits leaves only unsigned 8-bit or signed 16-bit data, so silence is mid-scale for one and
// zero for the other.
uint8_t SilenceByte(const SbOutputFormat& format) { return format.bits == 8 ? 0x80 : 0x00; }

// Channel and bytes per DMA unit of the running transfer.
int TransferChannel(uint32_t& bytesPerUnit) {
    // A 16-bit transfer uses dma16 only when it is 5 to 7; otherwise it runs over dma8.
    bytesPerUnit = 1;
    if (!card.transfer.sixteenBit) return card.config.dma8;
    if (card.config.dma16 >= 5 && card.config.dma16 <= 7) return card.config.dma16;
    bytesPerUnit = 2;  // words moved a byte at a time over the 8-bit channel
    return card.config.dma8;
}

// Reloads the counter of an auto-initialised transfer and stops any other, then raises the IRQ
// unless the last one is still unacknowledged.
void EndOfBlock() {
    const bool sixteen = card.transfer.sixteenBit;
    bool& pending = sixteen ? card.interrupt16Pending : card.interrupt8Pending;
    if (card.transfer.autoInitialise) {
        card.transfer.unitsLeft = card.transfer.blockUnits;
    } else {
        card.transfer.running = false;
    }
    if (pending) return;  // the line is still high: no new edge
    pending = true;
    ++card.interruptsRaised;
    RaiseIrq(card.config.irq);
}

// Fetches units into out; returns the units delivered.
uint32_t FetchUnits(uint8_t* out, uint32_t units) {
    uint32_t bytesPerUnit = 1;
    const int channel = TransferChannel(bytesPerUnit);
    // On the 8-bit channel a 16-bit unit is two channel units: 100 units ask for 200, and 200
    // moved give back 100.
    const uint32_t moved = DmaReadUnits(channel, out, units * bytesPerUnit) / bytesPerUnit;
    const bool sixteen = card.transfer.sixteenBit;
    if (sixteen != card.transfer.isSigned) {
        // Unsigned 16-bit or signed 8-bit data: flip to the converter's format.
        const uint32_t step = sixteen ? 2 : 1;
        // For 16-bit data only the high byte, at each odd index, is flipped.
        for (uint32_t i = sixteen ? 1 : 0; i < moved * step; i += step) out[i] ^= 0x80;
    }
    return moved;
}

}  // namespace

// BLASTER is read as letters, each followed by a number that is hex for A and decimal otherwise;
// e.g. "A220 I5 D1 H5" gives port 0x220, IRQ 5 and DMA channels 1 and 5. Values out of range keep
// the defaults.
SbCardConfig SbCardConfigFromEnvironment() {
    SbCardConfig config;
    std::string text;
    if (DosGetEnvironment("BLASTER", text)) {
        const char* s = text.c_str();
        while (*s) {
            const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*s++)));
            char* end = nullptr;
            const long value = std::strtol(s, &end, letter == 'A' ? 16 : 10);
            // A character with no number after it, such as a space, is skipped.
            if (end == s) continue;
            s = end;
            switch (letter) {
            case 'A':
                if (value > 0 && value < 0xFFF0) config.port = static_cast<uint16_t>(value);
                break;
            case 'I':
                if (value >= 2 && value <= 15) config.irq = static_cast<uint8_t>(value);
                break;
            case 'D':
                if (value >= 0 && value <= 3) config.dma8 = static_cast<uint8_t>(value);
                break;
            case 'H':
                if (value >= 0 && value <= 7) config.dma16 = static_cast<uint8_t>(value);
                break;
            case 'T': {
                constexpr uint16_t kModels[] = {0x405, 0x105, 0x300, 0x201, 0x302, 0x300, 0x405};
                // T picks a table entry by its value, 1 to 6.
                if (value >= 1 && value <= 6) config.version = kModels[value];
                break;
            }
            default: break;
            }
        }
    }
    // Overrides any T value, as major.minor; e.g. "3.02" gives 0x302.
    if (DosGetEnvironment("VEXO_SB_DSP", text)) {
        unsigned major = 0, minor = 0;
        if (std::sscanf(text.c_str(), "%u.%u", &major, &minor) == 2 && major >= 1 && major <= 4 && minor <= 99)
            config.version = static_cast<uint16_t>(major << 8 | minor);
    }
    return config;
}

bool PlugSbCard(const SbCardConfig& config) {
    InterruptGuard guard;
    // Any plugged card is unplugged first, which frees its ports for the new configuration; if the
    // claim fails, no card is left plugged.
    UnplugSbCard();
    InstallDmaControllers();
    InstallInterruptControllers();
    if (!ClaimPorts(config.port, kCardPorts, ReadPort, WritePort)) return false;
    PowerOn(config);
    return true;
}

void UnplugSbCard() {
    InterruptGuard guard;
    if (!card.plugged) return;
    ReleasePorts(card.config.port);
    card.plugged = false;
    card.transfer = Transfer{};
}

bool SbCardPlugged() {
    InterruptGuard guard;
    return card.plugged;
}

SbCardConfig SbCardConfiguration() {
    InterruptGuard guard;
    return card.config;
}

SbOutputFormat SbCardOutputFormat() {
    InterruptGuard guard;
    return card.formatAnnounced ? card.announced : SbOutputFormat{};
}

bool SbCardTransferRunning() {
    InterruptGuard guard;
    return card.plugged && card.transfer.running;
}

namespace {

// Plays frames in the given format; returns the bytes written.
uint32_t PlayPiece(uint8_t* out, uint32_t frames, const SbOutputFormat& format) {
    const uint32_t valueBytes = format.bits / 8u;
    uint8_t* const first = out;
    // Goes block by block: each run stops at the block's end so that EndOfBlock fires between
    // runs, and a pause, stop, unplugging or format change ends the data.
    uint32_t units = frames * format.channels;
    while (units > 0) {
        const Transfer& t = card.transfer;
        if (!card.plugged || !t.running || card.paused || FormatOf(t) != format) break;
        const uint32_t run = units < t.unitsLeft ? units : t.unitsLeft;
        const uint32_t moved = FetchUnits(out, run);
        out += moved * valueBytes;
        units -= moved;
        card.transfer.unitsLeft -= moved;
        if (card.transfer.unitsLeft == 0) EndOfBlock();
        if (moved < run) break;  // the DMA channel gave nothing more: stalled
    }
    const uint8_t silence = SilenceByte(format);
    std::memset(out, silence, units * valueBytes);
    // The full count is returned whatever the transfer supplied, since the remainder was filled
    // with silence.
    const uint32_t bytes = frames * format.channels * valueBytes;
    // The speaker switch of the older cards cuts the analogue output only:
    // the transfer runs on.
    if (!card.speakerOn) std::memset(first, silence, bytes);
    return bytes;
}

}  // namespace

void SbCardPlay(uint8_t* out, uint32_t frames) {
    InterruptGuard guard;
    // The format is that of the call's start; a change takes effect at the
    // next call, as the host's conversion is rebuilt in between.
    const SbOutputFormat format = SbCardOutputFormat();
    while (frames > 0) {
        // Pieces of at most kSbClockFrames, so the clock listener and the block-end IRQs advance
        // in such steps; e.g. with a limit of 256, 1000 frames play as 256, 256, 256 and 232.
        const uint32_t piece = frames < kSbClockFrames ? frames : kSbClockFrames;
        out += PlayPiece(out, piece, format);
        frames -= piece;
        if (clockListener) clockListener(piece, format.frameRate);
    }
}

void SetSbClockListener(SbClockListener listener) {
    InterruptGuard guard;
    clockListener = listener;
}

void SetSbFormatListener(SbFormatListener listener) {
    InterruptGuard guard;
    formatListener = listener;
}

SbCardState SbCardInspect() {
    InterruptGuard guard;
    return SbCardState{card.timeConstant, card.outputRate,       card.transfer.blockUnits, card.transfer.autoInitialise,
                       card.transfer.sixteenBit, card.speakerOn, card.highSpeed,           card.paused,
                       card.interruptsRaised};
}

// Copies the oldest kept bytes first, up to capacity; e.g. after 1500 writes the last 1024 are
// kept, and out starts with the 477th byte.
uint32_t SbCardCommandLog(uint8_t* out, uint32_t capacity) {
    InterruptGuard guard;
    const uint32_t kept = card.logCount < kLogBytes ? card.logCount : kLogBytes;
    const uint32_t count = kept < capacity ? kept : capacity;
    const uint32_t first = card.logCount - kept;
    for (uint32_t i = 0; i < count; ++i) out[i] = card.log[(first + i) % kLogBytes];
    return count;
}

void ClearSbCardCommandLog() {
    InterruptGuard guard;
    card.logCount = 0;
}

uint8_t SbCardMixerRegister(uint8_t index) {
    InterruptGuard guard;
    // index has 8 bits, so each value names one of the 256 registers.
    return card.mixer[index];
}

}  // namespace platform
