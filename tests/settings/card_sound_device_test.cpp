// The "Set sound device" dialog and the sound panel with an emulated
// UltraSound or InterWave in the machine, driven with the mouse as the user
// drives them: the panel's memory rows show the card's figures, the dialog
// switches to the card (samples uploaded, the song plays through the card)
// and away from it (card memory given back).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "app/device_settings.h"
#include "app/settings_hooks.h"
#include "gui/config_record.h"
#include "gui/key_map.h"
#include "gui/mouse.h"
#include "gui/palette.h"
#include "gui/window_fixture.h"
#include "platform/conventional_memory.h"
#include "platform/dma_controller.h"
#include "platform/gus_card.h"
#include "platform/interrupt_controller.h"
#include "platform/interrupt_lock.h"
#include "platform/sdl_audio.h"
#include "player/sequencer.h"
#include "settings/configuration_dialog.h"
#include "settings/file_commands.h"
#include "settings/set_sound_device.h"
#include "settings/sound_setup.h"
#include "song/formats/byte_io.h"
#include "song/formats/module_saver.h"
#include "song/song.h"
#include "sound/drivers/card_memory_map.h"
#include "sound/drivers/hardware_settings.h"
#include "sound/drivers/sound_machine.h"
#include "sound/drivers/ultrasound.h"
#include "sound/render_fixture.h"
#include "sound/sample_store.h"
#include "sound/sound_device.h"
#include "sound/timer_service.h"
#include "test_support.h"

namespace {

constexpr int kSilentEntry = 0;
constexpr int kBlasterEntry = 1;
constexpr int kUltrasoundEntry = 2;
constexpr int kInterWaveEntry = 3;

constexpr uint32_t kSampleBytes = 240u << 10;
constexpr int kSampleCount = 5;  // 1200 KB: more than a 1 MB card holds

// What the panel shows, row by row.
struct PanelRows {
    std::vector<std::string> labels;
    std::string memorySize, memoryFree, ratio;
    bool mixingControls = false;
};

template <typename T>
T* FirstZone(gui::EventZoneManager& page) {
    for (gui::EventZone* zone = page.head; zone; zone = zone->next)
        if (auto* typed = dynamic_cast<T*>(zone)) return typed;
    return nullptr;
}

std::string Shown(const gui::Counter* counter) {
    if (!counter) return "(none)";
    char text[32];
    std::snprintf(text, sizeof text, counter->format.c_str(), counter->GetValue());
    return text;
}

PanelRows ReadPanel(gui::EventZoneManager& page) {
    PanelRows rows;
    for (gui::EventZone* zone = page.head; zone; zone = zone->next) {
        if (auto* text = dynamic_cast<gui::Text*>(zone)) rows.labels.insert(rows.labels.begin(), text->text);
        if (dynamic_cast<gui::TickBox*>(zone)) rows.mixingControls = true;
    }
    rows.memorySize = Shown(FirstZone<MemorySize>(page));
    rows.memoryFree = Shown(FirstZone<FreeMem>(page));
    rows.ratio = FirstZone<Ratio>(page) ? Ratio::Text() : "(none)";
    return rows;
}

// One instrument with kSampleCount samples of kSampleBytes, each rougher
// than the one before, and a note on every second row of track 0.
Song* SongWithLargeSamples() {
    Song* song = MakeRenderSong(2, 1, 32);
    song->instrumentCount = 1;
    song->instruments = new Instrument[1];
    Instrument& instrument = song->instruments[0];
    InitInstrument(instrument);
    SetSampleCount(instrument, kSampleCount);
    for (int s = 0; s < kSampleCount; ++s) {
        Sample& sample = instrument.samples[s];
        InitSample(sample);
        std::vector<uint8_t> bytes(kSampleBytes);
        for (uint32_t i = 0; i < kSampleBytes; ++i)
            bytes[i] = static_cast<uint8_t>(((i * (s + 1) * 3) & 0x7F) + (i >> 9) * (s + 1));
        sample.length = kSampleBytes;
        sample.loopType = LoopForward;
        sample.loopStart = 0;
        sample.loopEnd = kSampleBytes;
        sample.frequency = 8363;
        ComputeSampleTuning(sample);
        EXPECT_EQ(AllocateSampleData(&sample, kSampleBytes), 0);
        ByteReader reader(bytes.data(), bytes.size());
        EXPECT_EQ(LoadSampleData(reader, &sample, SampleDataSigned), 0);
    }
    for (int row = 0; row < 32; row += 2) {
        PatternEvent& event = EventAt(song, 0, row, 0);
        event.note = static_cast<uint8_t>(48 + row % 12);
        event.instrument = 1;
    }
    return song;
}

std::vector<Sample*> SamplesOf(Song* song) {
    std::vector<Sample*> samples;
    for (int i = 0; i < song->instrumentCount; ++i)
        for (int s = 0; s < song->instruments[i].sampleCount; ++s) samples.push_back(&song->instruments[i].samples[s]);
    return samples;
}

// The card copy's lead-in: 16 bytes for 16-bit data kept whole, else 8.
uint32_t LeadIn(const Sample& sample) { return (sample.flags & Sample16Bit) && sample.reduction == 0 ? 16 : 8; }

// The card's map against the samples that claim card memory: the free list
// in order with its back links, no claimed block on a free one or on
// another claimed one, and free plus claimed bytes make the whole card less
// the 32 reserved bytes of each bank.
::testing::AssertionResult CardMemoryAccountedFor(const std::vector<Sample*>& samples) {
    const CardMemoryMap& map = GusMemoryMap();
    std::vector<CardFreeBlock> free(256);
    const int count = ListCardFreeBlocks(map, free.data(), static_cast<int>(free.size()));
    if (count < 0) return ::testing::AssertionFailure() << "free list out of order or back links broken";
    free.resize(static_cast<size_t>(count));
    struct Block {
        uint32_t begin, end;
    };
    std::vector<Block> blocks;
    for (const CardFreeBlock& b : free) blocks.push_back({b.address, b.address + b.size});
    uint64_t claimed = 0, freeBytes = 0;
    for (const CardFreeBlock& b : free) freeBytes += b.size;
    for (const Sample* sample : samples) {
        if (!sample->onDevice) continue;
        const uint32_t begin = static_cast<uint32_t>(sample->onDevice) - LeadIn(*sample);
        const uint32_t bytes = RoundToCardBlock(GusUploadBytes(sample, sample->reduction));
        blocks.push_back({begin, begin + bytes});
        claimed += bytes;
    }
    std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.begin < b.begin; });
    for (size_t i = 1; i < blocks.size(); ++i)
        if (blocks[i].begin < blocks[i - 1].end)
            return ::testing::AssertionFailure() << "blocks at " << blocks[i - 1].begin << " and " << blocks[i].begin
                                                 << " overlap";
    const uint64_t banks = (map.total + kCardBankBytes - 1) / kCardBankBytes;
    if (freeBytes + claimed != map.total - 32 * banks)
        return ::testing::AssertionFailure() << "free " << freeBytes << " + claimed " << claimed << " != card "
                                             << map.total - 32 * banks;
    return ::testing::AssertionSuccess();
}

// Every card copy holds its sample's bytes (unreduced copies) from its
// card address on.
::testing::AssertionResult CardCopiesMatch(const std::vector<Sample*>& samples) {
    for (size_t s = 0; s < samples.size(); ++s) {
        const Sample& sample = *samples[s];
        if (!sample.onDevice) return ::testing::AssertionFailure() << "sample " << s << " is not on the card";
        if (sample.reduction != 0) continue;
        for (uint32_t k = 0; k < sample.length; k += 997) {
            const auto onCard = static_cast<int8_t>(platform::GusCardPeek(static_cast<uint32_t>(sample.onDevice) + k));
            if (onCard != sample.data[k])
                return ::testing::AssertionFailure() << "sample " << s << " byte " << k << " is " << int{onCard}
                                                     << " on the card, " << int{sample.data[k]} << " in memory";
        }
    }
    return ::testing::AssertionSuccess();
}

// The sound panel of the configuration dialog over an emulated card that
// SDL's disk audio driver stands behind (its output pumped by the test),
// as the program has it: the card comes and goes with its device.
class CardSoundDevice : public WindowScreen {
protected:
    void SetUp() override {
        WindowScreen::SetUp();
        ConnectSettingsHooks();  // as start-up does
        gui::SetColourScheme(gui::kDefaultColourScheme);
        gui::SetPointerPosition({320, 240});
        config = DefaultConfigRecord();
        ResetKeyMap();
        ResetDeviceSettings();
        for (const char* name : {"BLASTER", "ULTRASND", "INTERWAVE", "VEXO_GUS_MEMORY", "VEXO_SB_DSP"}) unsetenv(name);
        PowerOnSoundMachine(&clock);
        ResetResidentSampleList();
        SetGusTimerTestWait(PlayUntilArrived);
        gusUsePcTimer = 0;
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (directory + "/host.raw").c_str(), 1);
        platform::SetHostAudioPumpedByCaller(true);
        platform::SetHostAudioRequest({44100, 16, 2, 512});
        // The cards as the machine's configuration names them; the
        // UltraSound's port stays clear of the Sound Blaster's.
        setenv("ULTRASND", "240,1,1,11,7", 1);
        setenv("BLASTER", "A220 I5 D1 H5 T6", 1);
        setenv("VEXO_SB_DSP", "4.05", 1);
        ASSERT_EQ(VXAInit(kSilentEntry), 0);
        // The cards stand behind the host's audio device, as in the program.
        const bool hostAudio = platform::OpenHostAudio();
        platform::CloseHostAudio();
        if (!hostAudio) GTEST_SKIP() << "no disk audio";
    }
    void TearDown() override {
        if (IsOutputRunning()) VXA.Stop();
        delete currentSong;
        currentSong = nullptr;
        VXAClose();
        VXAInit(kSilentEntry);
        platform::DetachUltrasoundCard();
        platform::DetachSoundBlasterCard();
        platform::SetHostAudioPumpedByCaller(false);
        for (const char* name : {"BLASTER", "ULTRASND", "INTERWAVE", "VEXO_SB_DSP", "SDL_AUDIODRIVER",
                                 "SDL_DISKAUDIOFILE"})
            unsetenv(name);
        SetGusTimerTestWait(nullptr);
        ResetTimerService();
        SetTimerClock(nullptr);
        ResetResidentSampleList();
        ResetSoundHardwareSettings();
        ResetDeviceSettings();
        platform::ResetDosMemory();
        SetDeviceMessage(nullptr);
        VXAError = VXANoError;
        gusUsePcTimer = 0;
        config = DefaultConfigRecord();
        ResetKeyMap();
        std::remove((directory + "/host.raw").c_str());
        rmdir(directory.c_str());
        WindowScreen::TearDown();
    }

    // The card's test interrupt arrives while the card plays.
    static void PlayUntilArrived(uint32_t milliseconds, volatile bool* arrived) {
        std::vector<int16_t> out(2 * 64);
        const uint32_t frames = platform::GusCardOutputRate() * milliseconds / 1000;
        for (uint32_t played = 0; played < frames && !*arrived; played += 64) platform::GusCardPlay(out.data(), 64);
    }

    // Initialises a device as the command line's -S does.
    ::testing::AssertionResult Start(int entry) {
        if (VXAInit(entry) != 0) return ::testing::AssertionFailure() << VXAGetErrorMessage();
        VXA.SetTickCallback(PlayerTick);
        VXA.Start();
        return ::testing::AssertionSuccess();
    }

    // A click at client coordinates of the window on top, in the next turn.
    void ClickInTop(int x, int y) {
        Then([this, x, y] {
            const gui::Point offset{static_cast<int16_t>(x), static_cast<int16_t>(y)};
            const gui::Point at = manager->top->ClientOrigin() + offset;
            Click(at.x, at.y);
        });
        Idle(2);
    }
    // The panel's "Set sound device..." button, then the dialog's radio
    // button of `line` (0 "No sound", 1 "Sound Blaster", 2 "Gravis
    // Ultrasound") and "OK".
    void ChooseDeviceFromPanel(int line, bool* dialogSeen = nullptr, int* chosenBefore = nullptr) {
        const int pageX = gui::Container::kPageInset, pageY = 17 + gui::Container::kPageInset;
        ClickInTop(pageX + 20, pageY + 158);
        Then([this, dialogSeen, chosenBefore] {
            auto* dialog = dynamic_cast<SetSoundDevice*>(manager->top);
            if (dialogSeen) *dialogSeen = dialog != nullptr;
            if (dialog && chosenBefore) *chosenBefore = dialog->chosen;
        });
        ClickInTop(20, 32 + 16 * line + 6);
        ClickInTop(200, 110);
        Idle(2);
    }
    // Reads the sound page of the configuration dialog on top.
    void ReadPanelInto(PanelRows* rows) {
        Then([this, rows] {
            auto* setup = dynamic_cast<EnvSetup*>(manager->top);
            ASSERT_NE(setup, nullptr) << "the configuration dialog is on top again";
            *rows = ReadPanel(*setup->soundTab->page);
        });
    }
    void RunConfiguration() {
        Then([this] { manager->CloseTop(); });
        auto* dialog = new EnvSetup;
        dialog->Run(408, 229);
    }

    std::vector<int16_t> Pump(uint32_t frames) {
        std::vector<int16_t> out(size_t{frames} * 2);
        platform::PumpHostAudio(reinterpret_cast<uint8_t*>(out.data()), frames * 4);
        return out;
    }

    VirtualTimerClock clock;
    std::string directory = MakeTempDirectory();
};

std::vector<std::string> CardLabels(const char* name) {
    return {"Sound Device :", name, "Local memory size :", "Local memory free :", "Resampling ratio :"};
}

TEST_F(CardSoundDevice, PanelShowsTheCardsMemoryBeforeAndAfterTheSongIsUploaded) {
    struct Case {
        int entry;
        const char* interWave;  // the INTERWAVE variable, or none
        const char* name;
        std::string size, freeEmpty, freeLoaded, ratioLoaded;
    };
    // 1200 KB of samples: the UltraSound's 1024 KB (5 % kept back) holds
    // them with two halved (80 %); the InterWave's 16 MB holds them whole.
    const Case cases[] = {
        {kUltrasoundEntry, nullptr, "Gravis Ultrasound", "1024 KB", "1024 KB", "  64 KB", " 80%"},
        {kInterWaveEntry, "1", "AMD InterWave", "16384 KB", "16384 KB", "15184 KB", "100%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.interWave) setenv("INTERWAVE", c.interWave, 1);
        ASSERT_TRUE(Start(c.entry));
        ASSERT_TRUE(platform::GusCardPlugged());
        PanelRows empty, loaded;
        ReadPanelInto(&empty);
        RunConfiguration();
        EXPECT_EQ(empty.labels, CardLabels(c.name));
        EXPECT_FALSE(empty.mixingControls) << "the card mixes itself";
        EXPECT_EQ(empty.memorySize, c.size);
        EXPECT_EQ(empty.memoryFree, c.freeEmpty);
        EXPECT_EQ(empty.ratio, "") << "nothing loaded";

        // A module loaded while the card runs: its samples reach the card
        // (the relayout stops the output around the uploads).
        const std::string path = directory + "/large.qzm";
        {
            Song* song = SongWithLargeSamples();
            ASSERT_EQ(SaveModuleFile(path.c_str(), song), 0);
            delete song;
        }
        ASSERT_TRUE(LoadModuleFile(path));
        std::remove(path.c_str());
        ASSERT_EQ(SamplesOf(currentSong).size(), size_t{kSampleCount});
        EXPECT_EQ(VXAError, VXANoError);
        EXPECT_TRUE(IsOutputRunning());
        ReadPanelInto(&loaded);
        RunConfiguration();
        EXPECT_EQ(loaded.memorySize, c.size);
        EXPECT_EQ(loaded.memoryFree, c.freeLoaded);
        EXPECT_EQ(loaded.ratio, c.ratioLoaded);
        EXPECT_TRUE(CardMemoryAccountedFor(SamplesOf(currentSong)));
        EXPECT_TRUE(CardCopiesMatch(SamplesOf(currentSong)));

        delete currentSong;
        currentSong = nullptr;
        VXA.Stop();
        VXAClose();
        VXAInit(kSilentEntry);
        unsetenv("INTERWAVE");
    }
}

TEST_F(CardSoundDevice, ChoosingTheUltrasoundSwitchesUploadsAndPlaysTheSong) {
    currentSong = SongWithLargeSamples();
    currentSong->Play();
    const std::vector<Sample*> samples = SamplesOf(currentSong);
    for (const Sample* s : samples) EXPECT_EQ(s->onDevice, 0) << "the silent device has no memory";

    bool dialogSeen = false;
    int chosenBefore = -2;
    PanelRows rows;
    ChooseDeviceFromPanel(2, &dialogSeen, &chosenBefore);
    ReadPanelInto(&rows);
    Then([this] { ExpectGolden("settings_sound_ultrasound"); });
    RunConfiguration();
    ASSERT_TRUE(dialogSeen);
    EXPECT_EQ(chosenBefore, kSilentEntry);

    EXPECT_EQ(GetCurrentDeviceIndex(), kUltrasoundEntry);
    EXPECT_STREQ(VXAGetDeviceName(), "Gravis Ultrasound");
    EXPECT_EQ(rows.labels, CardLabels("Gravis Ultrasound"));
    EXPECT_EQ(rows.memoryFree, "  64 KB");
    EXPECT_EQ(rows.ratio, " 80%");
    EXPECT_TRUE(IsOutputRunning());
    EXPECT_FALSE(GusInspect().usingPcTimer) << "the card's own IRQ answers";
    EXPECT_TRUE(CardMemoryAccountedFor(samples));
    EXPECT_TRUE(CardCopiesMatch(samples));

    // The song goes on through the card: its timer ticks the player, the
    // card sounds the notes.
    uint16_t rowBefore;
    {
        platform::InterruptGuard guard;
        rowBefore = GetRow();
    }
    const std::vector<int16_t> heard = Pump(44100);
    uint16_t rowAfter;
    {
        platform::InterruptGuard guard;
        rowAfter = GetRow();
    }
    EXPECT_NE(rowAfter, rowBefore) << "the tick runs from the card's timer";
    const auto loudest = std::max_element(heard.begin(), heard.end(), [](int16_t a, int16_t b) {
        return std::abs(int{a}) < std::abs(int{b});
    });
    EXPECT_GT(std::abs(int{*loudest}), 1000) << "the card plays the song";
}

TEST_F(CardSoundDevice, SwitchingAwayGivesCardMemoryBackAndComingBackLaysItOutAgain) {
    struct Case {
        int awayLine;  // the dialog's line of the device switched to
        int awayEntry;
        bool awayHasMixingControls;
    };
    const Case cases[] = {{1, kBlasterEntry, true}, {0, kSilentEntry, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.awayEntry);
        ASSERT_TRUE(Start(kUltrasoundEntry));
        currentSong = SongWithLargeSamples();
        MarkAndRelayout();
        const std::vector<Sample*> samples = SamplesOf(currentSong);
        ASSERT_TRUE(CardCopiesMatch(samples));
        const int64_t freeBefore = GetLocalMemoryFree();

        PanelRows away, back;
        int awayDevice = -1;
        SoundHardwareSettings awaySettings, backSettings;
        ChooseDeviceFromPanel(c.awayLine);
        ReadPanelInto(&away);
        Then([&] {
            awayDevice = GetCurrentDeviceIndex();
            awaySettings = soundHardware;
        });
        ChooseDeviceFromPanel(2);
        ReadPanelInto(&back);
        Then([&] { backSettings = soundHardware; });
        // What the card held while the other device ran.
        std::vector<int32_t> addressesAway;
        Then([&] {
            for (const Sample* s : samples) addressesAway.push_back(s->onDevice);
        });
        ChooseDeviceFromPanel(c.awayLine);
        Then([&] {
            for (const Sample* s : samples) addressesAway.push_back(s->onDevice);
        });
        ChooseDeviceFromPanel(2);
        RunConfiguration();

        EXPECT_EQ(awayDevice, c.awayEntry);
        if (c.awayEntry == kBlasterEntry) {
            // Each card on the port and IRQ of its own variable, not on
            // those the device before it took.
            EXPECT_EQ(awaySettings.port, 0x220);
            EXPECT_EQ(awaySettings.irq, 5);
        }
        EXPECT_EQ(backSettings.port, 0x240);
        EXPECT_EQ(backSettings.irq, 11);
        EXPECT_FALSE(GusInspect().usingPcTimer) << "the card's own IRQ answers";
        EXPECT_EQ(away.memorySize, "(none)") << "no memory rows away from the card";
        EXPECT_EQ(away.mixingControls, c.awayHasMixingControls);
        EXPECT_EQ(back.labels, CardLabels("Gravis Ultrasound"));
        EXPECT_EQ(back.memoryFree, "  64 KB");
        ASSERT_EQ(addressesAway.size(), 2 * samples.size());
        EXPECT_EQ(std::count(addressesAway.begin() + static_cast<ptrdiff_t>(samples.size()), addressesAway.end(), 0),
                  static_cast<ptrdiff_t>(samples.size()))
            << "no sample keeps a card address once the card is closed";

        EXPECT_EQ(GetCurrentDeviceIndex(), kUltrasoundEntry);
        EXPECT_EQ(GetLocalMemoryFree(), freeBefore);
        EXPECT_TRUE(CardMemoryAccountedFor(samples));
        EXPECT_TRUE(CardCopiesMatch(samples)) << "each sample in its own block";

        // Freed one by one, the samples leave the card's list whole.
        for (Sample* s : samples) {
            FreeSample(*s);
            EXPECT_TRUE(CardMemoryAccountedFor(samples));
        }
        std::vector<CardFreeBlock> blocks(8);
        ASSERT_EQ(ListCardFreeBlocks(GusMemoryMap(), blocks.data(), 8), 4);
        for (uint32_t b = 0; b < 4; ++b) {
            EXPECT_EQ(blocks[b].address, b * kCardBankBytes + 32);
            EXPECT_EQ(blocks[b].size, kCardBankBytes - 32);
        }

        delete currentSong;
        currentSong = nullptr;
        VXA.Stop();
        VXAClose();
        VXAInit(kSilentEntry);
    }
}

TEST_F(CardSoundDevice, InterWaveHasItsButtonAndTheUltrasoundButtonRunsItsCardAsAnUltrasound) {
    setenv("INTERWAVE", "1", 1);
    ASSERT_TRUE(Start(kInterWaveEntry));
    currentSong = SongWithLargeSamples();
    MarkAndRelayout();
    PanelRows before, after;
    int chosenBefore = -2;
    ReadPanelInto(&before);
    ChooseDeviceFromPanel(2, nullptr, &chosenBefore);
    ReadPanelInto(&after);
    RunConfiguration();
    EXPECT_EQ(before.labels, CardLabels("AMD InterWave"));
    EXPECT_EQ(before.ratio, "100%");
    EXPECT_EQ(chosenBefore, kInterWaveEntry) << "the InterWave's own button is on";
    EXPECT_EQ(GetCurrentDeviceIndex(), kUltrasoundEntry);
    EXPECT_FALSE(GusInspect().interWave);
    EXPECT_EQ(after.labels, CardLabels("Gravis Ultrasound"));
    EXPECT_EQ(after.memorySize, "1024 KB") << "without enhanced mode the card shows its first megabyte";
    EXPECT_EQ(after.ratio, " 80%");
    EXPECT_TRUE(CardMemoryAccountedFor(SamplesOf(currentSong)));
}

// The texts beside "Port", "IRQ" and "DMA".
std::vector<std::string> ShownResources(const SetSoundDevice& dialog) {
    return {dialog.port->text, dialog.irq->text, dialog.dma->text};
}

TEST_F(CardSoundDevice, TheDeviceDialogShowsWhatEachDeviceTakesAndListsTheInterWaveWhenPresent) {
    ASSERT_TRUE(Start(kSilentEntry));
    {
        SetSoundDevice dialog;
        EXPECT_EQ(ShownResources(dialog), (std::vector<std::string>{"-", "-", "-"})) << "no sound takes nothing";
        dialog.ShowResources(kBlasterEntry);
        EXPECT_EQ(ShownResources(dialog), (std::vector<std::string>{"220", "5", "1,5"})) << "from BLASTER";
        dialog.ShowResources(kUltrasoundEntry);
        EXPECT_EQ(ShownResources(dialog), (std::vector<std::string>{"240", "11", "1"})) << "from ULTRASND";
        int interWaveButtons = 0;
        for (gui::EventZone* zone = dialog.head; zone; zone = zone->next)
            if (auto* radio = dynamic_cast<gui::TextRadioButton*>(zone)) interWaveButtons += radio->value == kInterWaveEntry;
        EXPECT_EQ(interWaveButtons, 0) << "without INTERWAVE the machine has none";
    }
    // The command line's settings come before the variables.
    devicePort = 0x260;
    deviceIrq = 7;
    {
        SetSoundDevice dialog;
        dialog.ShowResources(kUltrasoundEntry);
        EXPECT_EQ(ShownResources(dialog), (std::vector<std::string>{"260", "7", "1"}));
    }
    ResetDeviceSettings();
    setenv("INTERWAVE", "1", 1);
    ASSERT_TRUE(Start(kInterWaveEntry));
    SetSoundDevice dialog;
    EXPECT_EQ(dialog.chosen, kInterWaveEntry);
    EXPECT_EQ(ShownResources(dialog), (std::vector<std::string>{"240", "11", "1"})) << "what the running card took";
    dialog.ShowResources(kSilentEntry);
    EXPECT_EQ(ShownResources(dialog), (std::vector<std::string>{"-", "-", "-"}));
}

TEST_F(CardSoundDevice, DeviceDialogWithTheUltrasoundChosen) {
    ASSERT_TRUE(Start(kUltrasoundEntry));
    auto* dialog = new SetSoundDevice;
    EXPECT_EQ(dialog->chosen, kUltrasoundEntry);
    dialog->Open(248, 128);
    ExpectGolden("settings_sound_device_ultrasound");
}

}  // namespace
