#include "app/tracker.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/command_line.h"
#include "app/control_bar.h"
#include "app/device_settings.h"
#include "app/dropped_files.h"
#include "app/main_manager.h"
#include "app/midi_input_handler.h"
#include "app/roomy_layout.h"
#include "app/settings_hooks.h"
#include "app/song_replacement.h"
#include "app/window_registry.h"
#include "edit/song_door.h"
#include "gui/config_record.h"
#include "gui/desktop.h"
#include "gui/dialog_box.h"
#include "gui/graphics.h"
#include "gui/key_map.h"
#include "gui/keyboard.h"
#include "gui/loop_rest.h"
#include "gui/mouse.h"
#include "gui/palette.h"
#include "gui/pointer.h"
#include "midi/gus_midi_interface.h"
#include "midi/midi_input_parser.h"
#include "midi/midi_output.h"
#include "midi/mpu401_interface.h"
#include "platform/gus_card.h"
#include "platform/interrupt_lock.h"
#include "platform/mpu401_card.h"
#include "platform/sdl_input.h"
#include "platform/sdl_video.h"
#include "platform/text_console.h"
#include "player/instrument_playback.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "settings/configuration.h"
#include "settings/file_commands.h"
#include "song/song.h"
#include "sound/mixer.h"
#include "sound/sound_device.h"

namespace {

constexpr int kMidiAutomatic = -1;
constexpr int kMidiNone = 0;
constexpr int kMidiMpu401 = 1;
constexpr int kMidiGusPort = 2;
constexpr int kGusMidiAutomaticPort = 0x320;
constexpr int kGusMidiPortOffset = 0x100;
constexpr int kMpu401Port = 0x330;
constexpr uint16_t kAutomaticDevicePort = 0xFFFF;
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;

}  // namespace

namespace {

// The quit command of a song (set by the tick), taken once.
bool TakeQuitRequest() {
    platform::InterruptGuard guard;
    if (playState.quitRequested != 1) return false;
    playState.quitRequested = 0;
    return true;
}

MIDIInputParser* midiInputParser = nullptr;

// The tick reaches the output through the channels and the global pointer:
// every channel's MIDI note is ended and both are cleared under the lock
// before the objects go.
void DestroyMidiObjects() {
    MIDIOutput* output;
    MIDIInterface* interface;
    MIDIInputParser* parser = midiInputParser;
    midiInputParser = nullptr;
    {
        platform::InterruptGuard guard;
        EndEveryMidiNote();
        output = midiOutput;
        interface = midiInterface;
        midiOutput = nullptr;
        midiInterface = nullptr;
    }
    delete output;
    delete interface;  // the port leaves UART mode
    delete parser;
    platform::SetGusMidiOutput(nullptr);
    platform::UnplugMpu401();
}

// The driver for the configured type, or null for a type without one.
MIDIInterface* CreateMidiInterface(MIDIInputParser* parser) {
    uint16_t port = static_cast<uint16_t>(config.midiPort & 0xFFF);
    if (config.midiInterface == kMidiGusPort) {
        // The UltraSound's port exists only on the UltraSound; the card's
        // MIDI is wired to the host's MIDI when there is one to connect to.
        const int device = GetCurrentDeviceIndex();
        if (device != 2 && device != 3) return nullptr;
        // The port is reset before the host's bytes may arrive.
        MIDIInterface* interface = new GUSMIDIInterface(parser, port);
        if (platform::ConnectHostMidi(platform::Mpu401ConfigFromEnvironment(), platform::GusCardMidiInput))
            platform::SetGusMidiOutput(platform::SendHostMidi, platform::HostMidiTakesByte);
        return interface;
    }
    if (config.midiInterface != kMidiMpu401) return nullptr;
    // The host's MIDI is wired to the card at the address the settings
    // name; with nothing to connect to there is no card and the port does
    // not answer.
    platform::Mpu401Config card = platform::Mpu401ConfigFromEnvironment();
    card.port = port;
    platform::PlugMpu401(card);
    return new MPU401Interface(parser, port);
}

}  // namespace

// The MIDI port chosen by the settings; 1 when it cannot start.
int InitMidi() {
    if (config.midiInterface == kMidiAutomatic) {
        int device = GetCurrentDeviceIndex();
        if (device == 2 || device == 3) {
            config.midiInterface = kMidiGusPort;
            config.midiPort = devicePort == kAutomaticDevicePort ? kGusMidiAutomaticPort
                                                                 : devicePort + kGusMidiPortOffset;
        } else {
            config.midiInterface = kMidiNone;
            config.midiPort = kMpu401Port;
        }
    }
    DestroyMidiObjects();
    if (config.midiInterface == kMidiNone) return 0;
    midiInputParser = new MIDIInputParser(&midiInputHandler);
    MIDIInterface* interface = CreateMidiInterface(midiInputParser);
    if (!interface || interface->error != 0) {
        delete interface;
        DestroyMidiObjects();
        gui::MessageBox("Error", "Unable to initialise MIDI interface", "OK");
        return 1;
    }
    MIDIOutput* output = new MIDIOutput(interface);
    platform::InterruptGuard guard;
    midiInterface = interface;
    midiOutput = output;
    return 0;
}

namespace {

void CloseMidi() { DestroyMidiObjects(); }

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
    if (const Song* song = door::SongForReading()) {
        for (int track = 0; track < song->trackCount; ++track) StopChannel(track);
    }
    VXA.Stop();
    // The windows still open are the layout; they write their places into
    // the record as they close, after it was saved.
    SaveConfiguration();
    DeleteMainManager();
    gui::RemoveMouseHandler();
    CloseMidi();
    // The song's samples go back through the device before it closes.
    door::EndSong();
    VXAClose();
    gui::HidePointer();
    gui::CloseGraphics();
}

int RequestedWindowScale(const CommandLine& commandLine) {
    constexpr const char* kScaleOption = "--scale=";
    for (int i = 1; i < commandLine.optionsEnd; ++i) {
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
    gui::SetMouseSpeed(-config.mouseSensitivity);
    ChooseFirstDesktop();
    if (gui::OpenDesktop() != 0) return -1;
    gui::SetColourScheme(config.colours);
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
    // The pointer's events below are on the desktop as it is now.
    gui::FollowHostWindow();
    gui::MouseEvent event;
    while (mainManager && gui::MouseEventAvailable()) {
        gui::GetMouseEvent(event);
        if (event.events & gui::EventWheel) {
            mainManager->Wheel(event.Position(), event.WheelNotches(), gui::KeyboardModifiers());
            continue;
        }
        mainManager->Mouse(event.Position(), event.ButtonsAndEvents());
    }
    while (mainManager && gui::KeyAvailable()) mainManager->Key(gui::GetKey());
    if (mainManager) OpenDroppedFiles();
    mainManager->RefreshDirty();
    mainManager->RefreshDirty();
    if (TakeQuitRequest()) mainManager->quitFlag = 1;
    return true;
}

void MainLoopRest() {
    bool quitPending = platform::HostQuitRequested() || (mainManager && mainManager->quitFlag);
    if (quitPending) gui::ShowScreenChanges();
    else gui::RestUntilInput();
}

int StartTracker(CommandLine& commandLine, int soundError) {
    ConnectSettingsHooks();
    RegisterTrackerWindows();
    new MainManager;
    LoadConfiguration();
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
    ApplySoundSettings(config);
    door::ReplaceSong(MakeNewSong());
    currentInstrument = 1;
    VXA.Start();

    controlBar = new ControlBar(kControlBarRect);
    mainManager->bar = controlBar;
    mainManager->Open(controlBar);
    RestoreWindowLayout();
    if (mainManager->top == controlBar) ShowWelcome();

    gui::InstallKeyboardHook();
    // The user's keys, where they were changed, in place of the defaults.
    LoadKeyMap();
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
