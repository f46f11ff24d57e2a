// The program's entry: command line, start-up in its fixed order, the main
// loop, and shutdown in the reverse order.
#include <cstdint>
#include <string>

#include "app/command_line.h"
#include "app/data_files.h"
#include "app/device_settings.h"
#include "app/driver_settings.h"
#include "app/headless.h"
#include "app/headless_options.h"
#include "app/tracker.h"
#include "gui/settings_source.h"
#include "platform/dos_process.h"
#include "platform/text_console.h"
#include "player/sequencer.h"
#include "render/disk_writer.h"
#include "song/name_text.h"
#include "song/song.h"
#include "sound/sound_device.h"

namespace {

constexpr const char* kProgramTitle = "Vexo Tracker";

constexpr const char* kUsageText =
    "\nCommand line options :\n"
    "-Sx     Sound device :\n"
    "\t0 : Silence\n"
    "\t1 : Sound Blaster\n"
    "\t2 : Gravis Ultrasound\n"
    "        3 : AMD InterWave\n"
    "-Axxx   Sound device address\n"
    "-Ixx    Sound device IRQ\n"
    "-Dx     Sound device DMA\n"
    "-Bxxxxx DMA buffer size (256-32768)\n"
    "-T\tUse PC timer for playing (GUS)\n"
    "-F      Disable linear frame buffer\n"
    "-N\tDisable drive detection\n"
    "\t"
    "\n";

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

bool HasLongOption(const CommandLine& commandLine, const char* name) {
    for (int i = 1; i < commandLine.optionsEnd; ++i)
        if (std::string(commandLine.arguments[i]) == name) return true;
    return false;
}

bool WantsHelp(const CommandLine& commandLine) {
    return HasLongOption(commandLine, "--help") || HasOption(commandLine, "?") || HasOption(commandLine, "h");
}

// Long options of the interactive tracker.
bool IsTrackerOption(const char* argument) {
    const std::string option = argument;
    return option.rfind("--scale=", 0) == 0 || option == "--default-settings";
}

// The first long option nobody handles, or nullptr.
const char* UnknownLongOption(const CommandLine& commandLine) {
    for (int i = 1; i < commandLine.optionsEnd; ++i)
        if (IsLongOption(commandLine.arguments[i]) && !IsTrackerOption(commandLine.arguments[i]))
            return commandLine.arguments[i];
    return nullptr;
}

void PrintTitleBanner() {
    platform::ConsolePrint("%s\nPattern-based music tracker\n", kProgramTitle);
}

// Step 3: the pointing device. Returns false when there is none.
bool StartPointingDevice() { return true; }

// Step 4: the terminal's break key does nothing while the tracker runs; file
// operations report their failures themselves.
void InstallBreakHandlers() { platform::IgnoreBreakKey(); }

// Steps 5 and 6: the sound options and the device they choose.
int StartSoundDevice(const CommandLine& commandLine) {
    ReadSoundOptions(commandLine);
    ApplyDeviceSettingsToDrivers();
    int error = requestedDevice == kAutomaticDevice ? VXAInit() : VXAInit(requestedDevice);
    ReadDisplayOptions(commandLine);
    return error;
}

}  // namespace

int VexoMain(int argc, char** argv) {
    CommandLine commandLine = MakeCommandLine(argc, argv);
    if (WantsHelp(commandLine)) {
        // -h and -? give the usage alone; --help adds the long options and
        // where the data files are.
        platform::ConsoleWrite(kUsageText);
        if (HasLongOption(commandLine, "--help")) {
            platform::ConsoleWrite(LongOptionsHelp());
            platform::ConsoleWrite(DataFilesText().c_str());
        }
        return kExitOk;
    }
    if (HasLongOption(commandLine, "--version")) {
        platform::ConsolePrint("Vexo Tracker %s\n", VEXO_VERSION);
        return kExitOk;
    }
    int headless = RunHeadlessMode(argc, argv);
    if (headless >= 0) return headless;
    if (const char* option = UnknownLongOption(commandLine)) {
        platform::ConsoleError("vexo: unknown option '%s'\nTry 'vexo --help'.\n", TerminalText(option).c_str());
        return kExitUsage;
    }

    PrintTitleBanner();
    if (!StartPointingDevice()) {
        platform::ConsoleWrite("Error : no mouse detected.\n");
        return kExitFailure;
    }
    InstallBreakHandlers();
    if (HasLongOption(commandLine, "--default-settings")) StartFromDefaultSettings();
    int soundError = StartSoundDevice(commandLine);
    // Steps 7 to 20 and the shutdown: the interactive tracker.
    return RunTracker(commandLine, soundError);
}
