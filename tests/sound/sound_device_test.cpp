/*
 * Checks how the sound device layer picks a device from the registry, fills the VXA function table
 * and reports errors. Tests replace registry detect functions with fakes whose return value means
 * present (1), present but chosen only by number (2) or absent (0). Their init functions either
 * fail, set a device message, or install counting Start and Stop. The fixture saves the registry
 * before each test and copies it back afterwards, then stops output and calls VXAInit(0) so the
 * next test begins on the silent device.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sound/sound_device.h"

namespace {

// Both counters are reset in SetUp; OutputOptionsAreLimitedToCapabilities uses them to tell a
// restart from a plain option change.
int startCalls = 0;
int stopCalls = 0;
void CountStart() {
    ++startCalls;
    SetOutputRunning(true);
}
void CountStop() {
    ++stopCalls;
    SetOutputRunning(false);
}

// Returns the failure code without setting VXAError, so the layer itself has to report
// VXAInitFailed.
int InitThatFailsQuietly() { return VXAInitFailed; }
int InitThatSetsMessage() {
    VXAError = VXADeviceMessage;
    return VXADeviceMessage;
}
// Installing CountStart lets a test check, by comparing VXA.Start, whether this device's slots are
// still in the table after a later init fails.
int InitThatWorks() {
    VXA.Start = CountStart;
    VXA.Stop = CountStop;
    return 0;
}

// Detection reports the card as present, but its init fails.
int DetectFailing(DeviceInfo& info) {
    info.name = "Broken Card";
    info.init = InitThatFailsQuietly;
    info.capabilities = CapSoftwareMixing | CapStereo;
    return 1;
}
// Returning 2 marks a card that automatic choice skips; it is picked only when VXAInit is given
// its index.
int DetectNotAutomatic(DeviceInfo& info) {
    info.name = "Manual Card";
    info.init = InitThatWorks;
    info.capabilities = 7;
    return 2;
}
int DetectMixer(DeviceInfo& info) {
    info.name = "Mixer Card";
    info.init = InitThatWorks;
    info.capabilities = CapSoftwareMixing | CapStereo;
    return 1;
}
int DetectMessageCard(DeviceInfo& info) {
    info.name = "Message Card";
    info.init = InitThatSetsMessage;
    return 1;
}
// Returning 0 tells the layer the card is not there.
int DetectAbsent(DeviceInfo&) { return 0; }

// Every slot but the reserved ones and the two optional card-memory slots.
bool EverySlotFilled() {
    // Views the VXA table as a flat array of function pointers; the static_assert stops the build
    // if the table changes size, so the skipped indices can be checked again.
    const auto* slots = reinterpret_cast<void (*const*)()>(&VXA);
    constexpr int kSlots = sizeof(SoundDeviceAPI) / sizeof(void (*)());
    static_assert(kSlots == 36);
    for (int i = 0; i < kSlots; ++i) {
        // The seven skipped indices are the slots allowed to stay null.
        if (i == 2 || i == 22 || (i >= 24 && i <= 26) || i == 28 || i == 29) continue;
        if (!slots[i]) return false;
    }
    return true;
}

class SoundDevice : public ::testing::Test {
protected:
    // Tests overwrite detect pointers in the global registry, so the whole array is copied here
    // and put back in TearDown.
    void SetUp() override {
        std::memcpy(savedRegistry, deviceRegistry, sizeof savedRegistry);
        startCalls = stopCalls = 0;
    }
    void TearDown() override {
        std::memcpy(deviceRegistry, savedRegistry, sizeof savedRegistry);
        SetOutputRunning(false);
        VXAInit(0);
    }
    DeviceRegistryEntry savedRegistry[kDeviceCount];
};

}  // namespace

TEST_F(SoundDevice, RegistryOrderAndNames) {
    const char* names[] = {"No Sound", "Sound Blaster", "Gravis Ultrasound", "AMD InterWave"};
    for (int i = 0; i < kDeviceCount; ++i) EXPECT_STREQ(deviceRegistry[i].registryName, names[i]);
}

TEST_F(SoundDevice, DefaultTableLeavesNoCalledSlotEmpty) {
    InstallDefaultDeviceTable();
    EXPECT_TRUE(EverySlotFilled());
    EXPECT_EQ(VXA.reserved2, nullptr);
    EXPECT_EQ(VXA.reserved22, nullptr);
    // Sample memory is the song's: the device only observes it.
    EXPECT_EQ(VXA.reserved24, nullptr);
    EXPECT_EQ(VXA.reserved25, nullptr);
    EXPECT_EQ(VXA.reserved26, nullptr);
    EXPECT_EQ(VXA.ReleaseDeviceSample, nullptr);
    EXPECT_EQ(VXA.UploadDeviceSample, nullptr);
    EXPECT_EQ(VXA.GetMixingFrequency(), 0);
    EXPECT_EQ(VXA.IsVoice16Bit(0), 0);
}

// With the registry's own detectors the automatic choice ends at index 0, whose device name
// differs from its registry name.
TEST_F(SoundDevice, AutomaticChoiceFallsToSilence) {
    EXPECT_EQ(VXAInit(), 0);
    EXPECT_EQ(GetCurrentDeviceIndex(), 0);
    EXPECT_STREQ(VXAGetDeviceName(), "Silence");
    EXPECT_EQ(GetCapabilities(), 0u);
    EXPECT_TRUE(EverySlotFilled());
}

// After a failed choice no slot of the previous (closed) device stays in
// the table.
TEST_F(SoundDevice, BadNumbers) {
    // Each pass first sets up a working device at index 2, so that a failed choice has a previous
    // device whose slots must vanish. Index 4 is already out of range, since the registry holds
    // four entries.
    deviceRegistry[2].detect = DetectMixer;
    for (int index : {-1, 4, 6, 1000}) {
        ASSERT_EQ(VXAInit(2), 0);
        EXPECT_EQ(VXAInit(index), VXABadDeviceNumber) << index;
        EXPECT_EQ(VXAError, VXABadDeviceNumber);
        EXPECT_STREQ(VXAGetErrorMessage(), "Bad sound device number");
        EXPECT_NE(VXA.Start, CountStart);
        EXPECT_TRUE(EverySlotFilled());
    }
    ASSERT_EQ(VXAInit(2), 0);
    deviceRegistry[1].detect = DetectAbsent;
    EXPECT_EQ(VXAInit(1), VXANoSuchDevice);
    EXPECT_STREQ(VXAGetErrorMessage(), "No such sound device");
    EXPECT_NE(VXA.Start, CountStart);
}

TEST_F(SoundDevice, NothingDetected) {
    // Even the no-sound entry reports absent here, so there is nothing to fall back to, yet the
    // table is still left fully filled.
    for (DeviceRegistryEntry& entry : deviceRegistry) entry.detect = DetectAbsent;
    EXPECT_EQ(VXAInit(), VXANoDeviceDetected);
    EXPECT_STREQ(VXAGetDeviceName(), "No sound card");
    EXPECT_STREQ(VXAGetErrorMessage(), "No sound device detected");
    EXPECT_TRUE(EverySlotFilled());
}

TEST_F(SoundDevice, NotAutomaticDeviceIsOnlyChosenExplicitly) {
    // Automatic choice passes over the detect result of 2 and takes index 0; naming index 3 takes
    // it, and its options start at its full capabilities.
    deviceRegistry[3].detect = DetectNotAutomatic;
    EXPECT_EQ(VXAInit(), 0);
    EXPECT_EQ(GetCurrentDeviceIndex(), 0);
    EXPECT_EQ(VXAInit(3), 0);
    EXPECT_EQ(GetCurrentDeviceIndex(), 3);
    EXPECT_STREQ(VXAGetDeviceName(), "Manual Card");
    EXPECT_EQ(GetOutputOptions(), 7u);
}

TEST_F(SoundDevice, AutomaticChoiceLeavesSixteenBitOff) {
    deviceRegistry[1].detect = DetectMixer;
    deviceRegistry[2].detect = DetectNotAutomatic;
    EXPECT_EQ(VXAInit(), 0);
    EXPECT_EQ(GetCurrentDeviceIndex(), 1);
    EXPECT_EQ(GetOutputOptions(), static_cast<uint32_t>(CapStereo | CapSoftwareMixing));
    EXPECT_TRUE(HasStereoCapability());
}

// A device whose init fails, without saying so in VXAError, is reported with
// its own code, and the silent device keeps every slot working.
TEST_F(SoundDevice, FailedInitIsReportedAndSilenceStays) {
    // Both automatic and explicit choice must give the same code and message, and fall back to the
    // silent device.
    deviceRegistry[1].detect = DetectFailing;
    for (bool automatic : {true, false}) {
        int error = automatic ? VXAInit() : VXAInit(1);
        EXPECT_EQ(error, VXAInitFailed) << automatic;
        EXPECT_EQ(VXAError, VXAInitFailed);
        EXPECT_STREQ(VXAGetErrorMessage(), "Unable to initialise sound device");
        EXPECT_TRUE(EverySlotFilled());
        EXPECT_STREQ(VXAGetDeviceName(), "Silence");
    }
}

TEST_F(SoundDevice, DeviceMessageWinsAndStays) {
    deviceRegistry[2].detect = DetectMessageCard;
    // The message is set before init and wins over the code's stock text. It outlives a later
    // successful init and goes only when cleared with nullptr.
    SetDeviceMessage("No sound device RAM");
    EXPECT_EQ(VXAInit(2), VXADeviceMessage);
    EXPECT_STREQ(VXAGetErrorMessage(), "No sound device RAM");
    EXPECT_EQ(VXAInit(0), 0);
    EXPECT_STREQ(VXAGetErrorMessage(), "No sound device RAM");
    SetDeviceMessage(nullptr);
    EXPECT_STREQ(VXAGetErrorMessage(), "");
}

TEST_F(SoundDevice, OutputOptionsAreLimitedToCapabilities) {
    deviceRegistry[1].detect = DetectMixer;  // capabilities 9
    ASSERT_EQ(VXAInit(1), 0);
    // Options are masked by the capabilities, so 3 becomes 1. Output is not running, so nothing is
    // stopped.
    SetOutputOptions(3);
    EXPECT_EQ(GetOutputOptions(), 1u);
    EXPECT_EQ(stopCalls, 0);

    VXA.Start();
    // While running, a change stops the output and starts it again, hence one stop and a second
    // start.
    SetOutputOptions(0);
    EXPECT_EQ(GetOutputOptions(), 0u);
    EXPECT_EQ(stopCalls, 1);
    EXPECT_EQ(startCalls, 2);
    EXPECT_TRUE(IsOutputRunning());
}
