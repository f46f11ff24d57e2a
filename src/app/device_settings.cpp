/*
 * Holds the device and display settings as globals with their initial values, and fills them from
 * the command line through a table of one-letter options. Each Read function gives the letters it
 * handles, and ApplyOptions runs the table entry whose first letter matches, so a parser is
 * reached only through its letter. ResetDeviceSettings puts back the same values the definitions
 * start with.
 */
#include "app/device_settings.h"

#include <algorithm>
#include <string>

#include "app/command_line.h"
#include "sound/drivers/ultrasound.h"

uint16_t devicePort = 0xFFFF;
uint8_t deviceIrq = 0xFF;
uint8_t deviceDma = 0xFF;
uint8_t useCardTimer = 1;
uint16_t dmaBufferSize = 2048;
int32_t requestedDevice = kAutomaticDevice;
uint8_t noLinearFrameBuffer = 0;
uint8_t noDriveDetection = 0;

namespace {

void ApplyPort(const CommandLine& commandLine, const char* name) {
    std::string value;
    // The value is read by ParseHexValue and cast to 16 bits, which keeps only the low 16 bits of
    // a larger number.
    if (GetOptionValue(commandLine, name, value)) devicePort = static_cast<uint16_t>(ParseHexValue(value));
}

void ApplyIrq(const CommandLine& commandLine, const char* name) {
    std::string value;
    if (GetOptionValue(commandLine, name, value)) deviceIrq = static_cast<uint8_t>(ParseDecimalValue(value));
}

void ApplyDma(const CommandLine& commandLine, const char* name) {
    std::string value;
    if (GetOptionValue(commandLine, name, value)) deviceDma = static_cast<uint8_t>(ParseDecimalValue(value));
}

void ApplyBufferSize(const CommandLine& commandLine, const char* name) {
    std::string value;
    if (!GetOptionValue(commandLine, name, value)) return;
    int64_t size = ParseDecimalValue(value);
    // A size outside 256 to 32768 is ignored, and the previous size stays: "100" changes nothing.
    if (size >= kMinDmaBufferSize && size <= kMaxDmaBufferSize) dmaBufferSize = static_cast<uint16_t>(size);
}

void ApplyPcTimer(const CommandLine& commandLine, const char* name) {
    if (HasOption(commandLine, name)) useCardTimer = 0;
    // Runs whenever the T entry is applied, even without the option, so gusUsePcTimer always
    // follows useCardTimer: 1 without T and 0 with it.
    gusUsePcTimer = useCardTimer ? 0 : 1;
}

void ApplyDevice(const CommandLine& commandLine, const char* name) {
    std::string value;
    if (!GetOptionValue(commandLine, name, value)) return;
    int64_t device = ParseDecimalValue(value);
    // Out of range stays out of range, so the device choice reports it.
    requestedDevice = static_cast<int32_t>(std::clamp<int64_t>(device, INT32_MIN, INT32_MAX));
}

void ApplyNoLinearFrameBuffer(const CommandLine& commandLine, const char* name) {
    if (HasOption(commandLine, name)) noLinearFrameBuffer = 1;
}

void ApplyNoDriveDetection(const CommandLine& commandLine, const char* name) {
    if (HasOption(commandLine, name)) noDriveDetection = 1;
}

// Entries run in table order, not in the order of the letters in names; a letter given twice runs
// its entry twice. "FN" runs the F and N parsers.
void ApplyOptions(const CommandLine& commandLine, const char* names) {
    for (int i = 0; i < kDeviceOptionCount; ++i) {
        const OptionEntry& option = kDeviceOptions[i];
        for (const char* n = names; *n; ++n)
            if (option.name[0] == *n) option.apply(commandLine, option.name);
    }
}

}  // namespace

// Only the first character of each name is matched in ApplyOptions, and the whole name is passed
// to the parser.
const OptionEntry kDeviceOptions[] = {
    {"A", ApplyPort},        {"I", ApplyIrq},    {"D", ApplyDma},
    {"B", ApplyBufferSize},  {"T", ApplyPcTimer}, {"S", ApplyDevice},
    {"F", ApplyNoLinearFrameBuffer}, {"N", ApplyNoDriveDetection},
};
const int kDeviceOptionCount = sizeof kDeviceOptions / sizeof kDeviceOptions[0];

void ResetDeviceSettings() {
    devicePort = 0xFFFF;
    deviceIrq = 0xFF;
    deviceDma = 0xFF;
    useCardTimer = 1;
    dmaBufferSize = 2048;
    requestedDevice = kAutomaticDevice;
    noLinearFrameBuffer = 0;
    noDriveDetection = 0;
}

void ReadSoundOptions(const CommandLine& commandLine) { ApplyOptions(commandLine, "AIDBTS"); }

void ReadDisplayOptions(const CommandLine& commandLine) { ApplyOptions(commandLine, "FN"); }
