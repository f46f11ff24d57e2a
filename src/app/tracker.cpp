#include "app/tracker.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/command_line.h"
#include "app/control_bar.h"
#include "app/main_manager.h"
#include "app/song_replacement.h"
#include "gui/dialog_box.h"
#include "gui/graphics.h"
#include "gui/keyboard.h"
#include "gui/loop_rest.h"
#include "gui/mouse.h"
#include "gui/palette.h"
#include "gui/pointer.h"
#include "midi/midi_output.h"
#include "platform/sdl_input.h"
#include "platform/sdl_video.h"
#include "platform/text_console.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "settings/key_map.h"
#include "song/song.h"
#include "sound/mixer.h"
#include "sound/sound_device.h"

namespace {

// The configuration's defaults, in force until a configuration file is
// read: the VESA mode, the mouse ratio, the MIDI choice and the sound
// options.
constexpr int kVideoMode = gui::Mode640x480;
constexpr int kMouseSpeed = 8;
constexpr int kMidiAutomatic = -1;
constexpr int kMidiNone = 0;
constexpr int kMidiGusPort = 2;
constexpr int kMixingKilohertz = 45;
constexpr int kAmplification = 16;
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;

int midiInterfaceType = kMidiAutomatic;
int midiPort = 0xFFF;

void ApplySoundSettings() {
    if (HasStereoCapability()) VXA.SetStereo(1);
    SetOutputOptions(GetOutputOptions() & ~Output16Bit);
    VXA.SetMixingFrequency(kMixingKilohertz * 1000);
    VXA.SetAmplification(kAmplification * 8);
    SetInterpolationMode(1);
}

// The MIDI port chosen by the settings; 1 when it cannot start.
int InitMidi() {
    if (midiInterfaceType == kMidiAutomatic) {
        int device = GetCurrentDeviceIndex();
        if (device == 2 || device == 3) {
            midiInterfaceType = kMidiGusPort;
            midiPort = 0x320;
        } else {
            midiInterfaceType = kMidiNone;
            midiPort = 0x330;
        }
    }
    delete midiOutput;
    midiOutput = nullptr;
    delete midiInterface;
    midiInterface = nullptr;
    if (midiInterfaceType == kMidiNone) return 0;
    // No MIDI port driver is part of this build: every port fails to start.
    gui::MessageBox("Error", "Unable to initialise MIDI interface", "OK");
    return 1;
}

void CloseMidi() {
    delete midiOutput;
    midiOutput = nullptr;
    delete midiInterface;
    midiInterface = nullptr;
}

void ShowWelcome() {
    std::string text = std::string("Welcome to ") + kTrackerTitle +
                       " \n\nIn the tracker, press the right mouse\nbutton to display the main menu.";
    gui::MessageBox("Welcome", text, "OK");
}

void LoadCommandLineModule(CommandLine& commandLine) {
    std::string name;
    if (!NextFileArgument(commandLine, name) || name.empty()) return;
    if (!LoadModuleByName(name)) return;
    if (controlBar) controlBar->StartPlaying();
    ++songGeneration;
}

// The control bar follows the play position and time while the song plays.
bool SongIsPlaying() { return playState.playing != 0; }

void DeleteMainManager() {
    delete mainManager;  // destroys every window, the control bar among them
    mainManager = nullptr;
    controlBar = nullptr;
}

}  // namespace

void ShutdownTracker() {
    gui::SetLiveDisplayQuery(nullptr);
    songModified = 0;
    gui::RemoveKeyboardHook();
    if (currentSong) {
        for (int track = 0; track < currentSong->trackCount; ++track) StopChannel(track);
    }
    VXA.Stop();
    DeleteMainManager();
    gui::RemoveMouseHandler();
    CloseMidi();
    // The song's samples go back through the device before it closes.
    delete currentSong;
    currentSong = nullptr;
    VXAClose();
    gui::HidePointer();
    gui::CloseGraphics();
}

int RequestedWindowScale(const CommandLine& commandLine) {
    constexpr const char* kScaleOption = "--scale=";
    for (int i = 1; i < commandLine.argumentCount; ++i) {
        const char* argument = commandLine.arguments[i];
        if (std::strncmp(argument, kScaleOption, std::strlen(kScaleOption)) != 0) continue;
        const char* value = argument + std::strlen(kScaleOption);
        char* end = nullptr;
        long scale = std::strtol(value, &end, 10);
        if (end == value || *end != 0 || scale < 1 || scale > 16) return 0;
        return static_cast<int>(scale);
    }
    return 0;
}

int StartGraphics() {
    gui::InitMouse();
    gui::SetMouseSpeed(kMouseSpeed);
    if (gui::InitGraphics(kVideoMode) != 0) return -1;
    gui::SetColourScheme(gui::kDefaultColourScheme);
    gui::SetPointerPosition({static_cast<int16_t>((gui::ScreenMaxX + 1) / 2),
                             static_cast<int16_t>((gui::ScreenMaxY + 1) / 2)});
    gui::SetMouseRange({0, 0, static_cast<int16_t>(gui::ScreenMaxX), static_cast<int16_t>(gui::ScreenMaxY)});
    if (mainManager) {
        mainManager->FitToScreen(gui::ScreenMaxX + 1, gui::ScreenMaxY + 1);
        mainManager->RedrawScreen();
        mainManager->SetEventMask(mainManager->GetEventMask());
    }
    return 0;
}

bool MainLoopTurn() {
    if (!mainManager) return false;
    if (platform::HostQuitRequested()) {
        // Closing the host window is the quit box.
        platform::ClearHostQuitRequest();
        mainManager->quitFlag = 1;
    }
    if (mainManager->quitFlag) {
        if (AskSaveChanges()) return false;
        mainManager->quitFlag = 0;
    }
    gui::MouseEvent event;
    while (mainManager && gui::MouseEventAvailable()) {
        gui::GetMouseEvent(event);
        mainManager->Mouse(event.Position(), event.ButtonsAndEvents());
    }
    while (mainManager && gui::KeyAvailable()) mainManager->Key(gui::GetKey());
    mainManager->RefreshDirty();
    mainManager->RefreshDirty();
    if (playState.quitRequested == 1) {
        playState.quitRequested = 0;
        mainManager->quitFlag = 1;
    }
    return true;
}

void MainLoopRest() {
    bool quitPending = platform::HostQuitRequested() || (mainManager && mainManager->quitFlag);
    if (quitPending) gui::ShowScreenChanges();
    else gui::RestUntilInput();
}

int StartTracker(CommandLine& commandLine, int soundError) {
    new MainManager;
    platform::SetWindowScale(RequestedWindowScale(commandLine));
    if (StartGraphics() != 0) {
        DeleteMainManager();
        VXAClose();
        platform::ConsoleError("Error : %s\n", gui::GraphicsErrorMessage(gui::GraphicsError()));
        return kExitFailure;
    }
    mainManager->RedrawScreen();
    gui::SetPointerShape(gui::GetPointerShape(gui::PointerArrow));
    gui::ShowPointer();

    if (soundError != 0) {
        std::string text = std::string("Initialisation error :\n") + VXAGetErrorMessage();
        gui::MessageBox("Sound System", text, "OK");
        // The program cannot work without its sound device: a failure, and
        // everything opened so far is closed again.
        gui::RemoveMouseHandler();
        DeleteMainManager();
        VXAClose();
        gui::HidePointer();
        gui::CloseGraphics();
        return kExitFailure;
    }

    gui::SetLiveDisplayQuery(&SongIsPlaying);
    ApplySoundSettings();
    currentSong = new Song;
    songModified = 0;
    PrepareSong(currentSong);
    VXA.Start();

    controlBar = new ControlBar(kControlBarRect);
    mainManager->bar = controlBar;
    mainManager->Open(controlBar);
    if (mainManager->top == controlBar) ShowWelcome();

    gui::InstallKeyboardHook();
    ResetKeyMap();
    gui::SetMusicalKeyboard(true);
    InitMidi();
    LoadCommandLineModule(commandLine);
    return kTrackerRunning;
}

int RunTracker(CommandLine& commandLine, int soundError) {
    int exitCode = StartTracker(commandLine, soundError);
    if (exitCode != kTrackerRunning) return exitCode;
    while (MainLoopTurn()) MainLoopRest();
    ShutdownTracker();
    return kExitOk;
}
