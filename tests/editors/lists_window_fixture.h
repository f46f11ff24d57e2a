// The list and monitor windows on a 640x480 memory screen: the demo song
// loaded as the current song, the recording sound device in place, ticks
// run by hand, and golden images kept in tests/editors/goldens
// (VEXO_UPDATE_GOLDENS=1 rewrites them).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "../gui/window_fixture.h"
#include "../player/recording_device.h"
#include "edit/edit_history.h"
#include "gui/palette.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/formats/module_loader.h"
#include "song/song.h"

// The demo song of the build: VEXO_BUILD_DIR (set by ctest), else the
// build directory as the working directory or below it.
inline std::string DemoSongPath() {
    const char* build = std::getenv("VEXO_BUILD_DIR");
    if (build && *build) return std::string(build) + "/data/demo.qzm";
    for (const char* candidate : {"data/demo.qzm", "build/data/demo.qzm"}) {
        if (FILE* file = std::fopen(candidate, "rb")) {
            std::fclose(file);
            return candidate;
        }
    }
    return "data/demo.qzm";
}

class ListWindowTest : public WindowScreen {
protected:
    void SetUp() override {
        WindowScreen::SetUp();
        gui::SetColourScheme(gui::kDefaultColourScheme);
        ResetPlayerTables();
        songModified = 0;
        currentInstrument = 0;
    }
    void TearDown() override {
        // Windows go before the song they show, the device before the
        // song, whose samples the default table frees.
        delete manager;
        manager = nullptr;
        gui::windowManager = nullptr;
        device.reset();
        // Undo steps hold what the song's edits replaced: they go with it.
        editHistory.Clear();
        if (currentSong == ownedSong_) currentSong = nullptr;
        delete ownedSong_;
        ownedSong_ = nullptr;
        ResetPlayerTables();
        manager = new DesktopManager;  // WindowScreen's TearDown deletes one
        WindowScreen::TearDown();
    }

    // Loads the demo song (sample data through the default device table),
    // makes it current and installs the recording device.
    void LoadDemo() {
        Song* song = LoadModule(DemoSongPath().c_str());
        ASSERT_NE(song, nullptr) << "the demo song is missing: build the demo_song target";
        UseSong(song);
    }
    // Takes ownership of a song built in code (samples in the song's sample
    // memory, which the sample store observes: its list of samples keeps in
    // step as instruments are cleared and removed).
    void UseSong(Song* song) {
        ownedSong_ = song;
        currentSong = song;
        ++songGeneration;
        device = std::make_unique<RecordingDevice>();
        PrepareSong(song);
    }
    void PlayTicks(int ticks) {
        if (!currentSong->playing) currentSong->Play();
        for (int i = 0; i < ticks; ++i) PlayerTick();
    }
    // What the main loop does after input.
    void Refresh() { manager->RefreshDirty(); }

    void ExpectListGolden(const std::string& name) { ExpectGoldenIn(GoldensBeside(__FILE__), name); }

    std::unique_ptr<RecordingDevice> device;

private:
    Song* ownedSong_ = nullptr;
};

// What the recording device leaves out and the monitor windows read: the
// volume, panning and play position of each voice, kept here so tests can
// set them. Positions follow the player's sample of the voice, at a fixed
// offset per voice, so a golden image does not depend on mixing.
struct MonitorDeviceState {
    int32_t panning[32] = {};
    uint8_t surround[32] = {};
    int64_t offset[32] = {};
    int32_t volume[32] = {};
    bool volumeFromPlayer = true;
};
inline MonitorDeviceState monitorDevice;

inline void InstallMonitorSlots() {
    monitorDevice = MonitorDeviceState{};
    for (int k = 0; k < 32; ++k) monitorDevice.offset[k] = 300 + 97 * k;
    VXA.GetVoiceVolume = [](int voice) -> int32_t {
        if (voice < 0 || voice >= 32) return 0;
        return monitorDevice.volumeFromPlayer ? voices[voice].volume : monitorDevice.volume[voice];
    };
    VXA.GetVoicePosition = [](int voice) -> const int8_t* {
        if (voice < 0 || voice >= 32 || !voices[voice].sample || !voices[voice].sample->data) return nullptr;
        return voices[voice].sample->data + monitorDevice.offset[voice];
    };
    VXA.IsVoice16Bit = [](int voice) -> int {
        return voice >= 0 && voice < 32 && voices[voice].sample && (voices[voice].sample->flags & Sample16Bit);
    };
    VXA.GetVoicePanning = [](int voice) -> int32_t {
        if (voice < 0 || voice >= 32) return 0;
        return monitorDevice.surround[voice] ? -128 : monitorDevice.panning[voice];
    };
    VXA.SetVoicePanning = [](int voice, int32_t panning) {
        if (voice < 0 || voice >= 32) return;
        monitorDevice.panning[voice] = panning;
        monitorDevice.surround[voice] = 0;
        RecordingDevice::current->Log(SlotSetVoicePanning, voice, panning);
    };
    VXA.SetVoiceSurround = [](int voice, int on) {
        if (voice < 0 || voice >= 32) return;
        monitorDevice.surround[voice] = on ? 1 : 0;
        monitorDevice.panning[voice] = 0;
        RecordingDevice::current->Log(SlotSetVoiceSurround, voice, on);
    };
}
