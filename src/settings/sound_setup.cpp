/*
 * Builds the sound page's rows for whatever the current device reports it can do, and keeps the
 * mixer's tick boxes consistent with each other. The boxes form a chain: crossfade needs volume
 * ramping, ramping needs interpolation, and interpolation needs stereo. Turning one on asks the
 * panel to turn on what it needs, and turning one off clears what depends on it. Each CanChange
 * acts on the device or mixer and then returns whether the change is allowed, while the panel's
 * Turn… methods write the configuration flag themselves. The panel's widget pointers stay null for
 * rows the device does not get, so every cross-reference checks them first.
 */
#include "settings/sound_setup.h"

#include <cstdio>

#include "gui/button.h"
#include "gui/config_record.h"
#include "gui/draw.h"
#include "gui/frame.h"
#include "gui/lift_button.h"
#include "gui/numeric_field.h"
#include "gui/widget_art.h"
#include "platform/interrupt_lock.h"
#include "settings/set_sound_device.h"
#include "sound/mixer.h"
#include "sound/sample_store.h"
#include "sound/sound_device.h"

namespace {

using gui::Rect;

// The mixing frequency range in kHz; a stored value outside it is used as the highest.
constexpr int kLowestKilohertz = 8;
constexpr int kHighestKilohertz = 45;
// The lift counts 1..64 and the mixer gets eight times that, 8..512; a page step moves the lift by
// 16.
constexpr int kAmplificationFactor = 8;
constexpr int kAmplificationPage = 16;

// The mixer's routines and volume tables change while the output runs:
// the refill must never see them half changed.
void SetMixerInterpolation(int32_t mode) {
    platform::InterruptGuard guard;
    SetInterpolationMode(mode);
}

// Shown by "16 bits" on a device that cannot output 16-bit samples.
uint8_t alwaysCleared = 0;

// Only the mouse flag is set, not ZoneNotDrawn, so the row stays visible but takes no clicks.
void Disable(gui::EventZone* zone) { zone->flags |= gui::ZoneIgnoresMouse; }

// Three labelled rows at y 32, 48 and 64, with their values in boxes from x 168 to 231.
void AddMemoryRows(gui::EventZoneManager& page) {
    page.Add(new gui::Text(8, 32, "Local memory size :"));
    page.Add(new MemorySize(Rect(168, 32, 231, 47)));
    page.Add(new gui::Text(8, 48, "Local memory free :"));
    page.Add(new FreeMem(Rect(168, 48, 231, 63)));
    page.Add(new gui::Text(8, 64, "Resampling ratio :"));
    page.Add(new Ratio(Rect(168, 64, 231, 79)));
}

// The panel shows the device it was built for: after a switch the
// dialog builds it again (the button that asked cannot delete itself).
void ChangeDeviceFromPanel() {
    // The flag is set only when the dialog reports that the device changed.
    if (SetSoundDeviceDialog()) soundSetupStale = true;
}

}  // namespace

bool soundSetupStale = false;

int MixingKilohertz() {
    int khz = config.mixingFrequency;
    // For example 22 stays 22, while 50 or 5 both become 45.
    return (khz < kLowestKilohertz || khz > kHighestKilohertz) ? kHighestKilohertz : khz;
}

// Tick boxes ---------------------------------------------------------------------

StereoTickBox::StereoTickBox(int x, int y, SoundSetup* panel)
    : gui::TextTickBox(x, y, "Stereo", &config.stereo), panel(panel) {
    // A disabled box still shows config.stereo.
    if (!HasStereoCapability()) Disable(this);
}

bool StereoTickBox::CanChange(bool newValue) {
    if (!HasStereoCapability()) return false;
    // The device is switched before the change is allowed; config.stereo itself is not written
    // here.
    VXA.SetStereo(newValue ? 1 : 0);
    // Mono may allow another rate: the setting is asked for again.
    if (!newValue) VXA.SetMixingFrequency(MixingKilohertz() * 1000);
    // The rate the device really uses can differ after the switch, so the read-back value is
    // redrawn.
    if (panel) panel->RedrawRealFrequency();
    return true;
}

// Without 16-bit output the box is bound to alwaysCleared, so it shows unticked whatever the
// configuration holds.
AccuracyTickBox::AccuracyTickBox(int x, int y, SoundSetup* panel)
    : gui::TextTickBox(x, y, "16 bits", (GetCapabilities() & Cap16Bit) ? &config.output16Bit : &alwaysCleared),
      panel(panel) {
    if (!(GetCapabilities() & Cap16Bit)) Disable(this);
}

bool AccuracyTickBox::CanChange(bool newValue) {
    if (!(GetCapabilities() & Cap16Bit)) return false;
    uint32_t options = GetOutputOptions();
    // Only the Output16Bit bit of the device's options changes; the other bits are written back as
    // read.
    SetOutputOptions(newValue ? (options | Output16Bit) : (options & ~static_cast<uint32_t>(Output16Bit)));
    return true;
}

InterpolationTickBox::InterpolationTickBox(int x, int y, SoundSetup* panel)
    : gui::TextTickBox(x, y, "Interpolation", &config.interpolation), panel(panel) {}

bool InterpolationTickBox::CanChange(bool newValue) {
    // Interpolation is refused on devices without stereo, since turning it on turns stereo on.
    if (!HasStereoCapability()) return false;
    if (newValue && panel) panel->TurnStereoOn();
    SetMixerInterpolation(newValue ? InterpolationLinear : InterpolationNone);
    // Without interpolation there is no ramping either.
    if (!newValue && config.volumeRamping && panel && panel->ramps) {
        // Written straight to the configuration rather than through the ramps box's CanChange,
        // because the mixer mode was already set to none just above.
        config.volumeRamping = 0;
        panel->ramps->Redraw();
    }
    // Crossfade is cleared too, even when ramping was already off.
    if (!newValue && panel) panel->TurnCrossfadeOff();
    return true;
}

VolumeRampsTickBox::VolumeRampsTickBox(int x, int y, SoundSetup* panel)
    : gui::TextTickBox(x, y, "Volume ramping", &config.volumeRamping), panel(panel) {}

bool VolumeRampsTickBox::CanChange(bool newValue) {
    if (newValue) {
        // Ramping needs interpolation: TurnInterpolationOn ticks it (and stereo) or refuses, and
        // its refusal refuses ramping.
        if (!panel || !panel->TurnInterpolationOn()) return false;
        // If crossfade is still ticked, turning ramping on brings back the crossfade mode rather
        // than plain ramping.
        SetMixerInterpolation(config.crossfade ? InterpolationCrossfade : InterpolationRamping);
    } else {
        // Interpolation stays ticked, so the mixer falls back to linear interpolation.
        SetMixerInterpolation(InterpolationLinear);
        // Without ramping nothing fades, so nothing crossfades.
        if (panel) panel->TurnCrossfadeOff();
    }
    return true;
}

CrossfadeTickBox::CrossfadeTickBox(int x, int y, SoundSetup* panel)
    : gui::TextTickBox(x, y, "Crossfade notes", &config.crossfade), panel(panel) {}

bool CrossfadeTickBox::CanChange(bool newValue) {
    // Crossfade needs ramping; TurnRampingOn climbs the whole chain down to stereo, and any
    // refusal on the way refuses crossfade.
    if (newValue && (!panel || !panel->TurnRampingOn())) return false;
    // Unticking crossfade leaves ramping on, so the mixer returns to the ramping mode.
    SetMixerInterpolation(newValue ? InterpolationCrossfade : InterpolationRamping);
    return true;
}

// Frequency and amplification -----------------------------------------------------

MixFreqCounter::MixFreqCounter(Rect rect, SoundSetup* panel)
    : gui::QuietTextFieldCounter(rect, &config.mixingFrequency, kLowestKilohertz, kHighestKilohertz, "%02i"),
      panel(panel) {
    // Corrects the stored setting before the counter shows it: a stored 50 is saved back as 45.
    config.mixingFrequency = MixingKilohertz();
}

void MixFreqCounter::Changed() {
    // The counter is in kHz and the device takes Hz: 22 becomes 22000.
    VXA.SetMixingFrequency(GetValue() * 1000);
    if (panel) panel->RedrawRealFrequency();
}

// No value pointer: GetValue reads the rate from the device each time it is asked.
RealFreq::RealFreq(Rect rect) : gui::Counter(rect, nullptr, "%5d") {}

int RealFreq::GetValue() const { return VXA.GetMixingFrequency(); }

AmplificationLift::AmplificationLift(Rect rect)
    : gui::HorizontalLiftCounter(rect, &config.amplification, 1, 64, kAmplificationPage) {}

void AmplificationLift::Changed() {
    platform::InterruptGuard guard;
    // Changed under the same guard as the mixer modes; a lift value of 16 sends 128.
    VXA.SetAmplification(GetValue() * kAmplificationFactor);
}

// Card memory --------------------------------------------------------------------

MemorySize::MemorySize(Rect rect) : gui::Counter(rect, nullptr, "%4i KB") {}
// Bytes shown in whole KB, rounded down: 1536 bytes show as 1 KB.
int MemorySize::GetValue() const { return static_cast<int>(residentSamples.totalMemory / 1024); }

FreeMem::FreeMem(Rect rect) : gui::Counter(rect, nullptr, "%4i KB") {}
int FreeMem::GetValue() const { return static_cast<int>(GetLocalMemoryFree() / 1024); }

std::string Ratio::Text() {
    int64_t used = GetLocalMemoryUsed();
    // Nothing used yet gives an empty text and keeps the next line from dividing by zero.
    if (used <= 0) return "";
    // With 1048576 bytes in total, 262144 free and 1572864 used, this is 786432 * 100 / 1572864 =
    // 50.
    int64_t ratio = (residentSamples.totalMemory - GetLocalMemoryFree()) * 100 / used;
    char text[32];
    // Padded to three places: 50 reads " 50%".
    std::snprintf(text, sizeof text, "%3lld%%", static_cast<long long>(ratio));
    return text;
}

void Ratio::Paint(gui::Point origin, Rect localRect) {
    gui::DrawContext dc = gui::ContextAt(origin, 0, 7);
    // The whole zone is filled first, so a shorter or empty text does not leave the previous one
    // showing.
    gui::FillRect(dc, gui::LocalRect(gui::RectWidth(rect), gui::RectHeight(rect)));
    dc.textFlags = gui::TextOpaque;
    gui::DrawText(dc, 0, 0, gui::Font8x16, Text().c_str());
}

// The panel -----------------------------------------------------------------------

SoundSetup::SoundSetup() : gui::EventZone(Rect{0, 0, 0, 0}) { flags = gui::ZoneIgnoresMouse | gui::ZoneNotDrawn; }

SoundSetup* SoundSetup::Build(gui::EventZoneManager& page) {
    // The invisible panel zone goes onto the page before its rows.
    auto* panel = new SoundSetup;
    page.Add(panel);
    page.Add(new gui::Text(8, 8, "Sound Device :"));
    page.Add(new gui::Text(120, 8, VXAGetDeviceName()));
    uint32_t capabilities = GetCapabilities();
    // Memory rows only for a device with its own memory.
    if (capabilities & CapLocalMemory) AddMemoryRows(page);
    // Mixer rows only for software mixing; otherwise every widget pointer of the panel stays null.
    if (capabilities & CapSoftwareMixing) {
        page.Add(panel->stereo = new StereoTickBox(8, 36, panel));
        page.Add(panel->accuracy = new AccuracyTickBox(8, 56, panel));
        page.Add(panel->interpolation = new InterpolationTickBox(8, 76, panel));
        page.Add(panel->ramps = new VolumeRampsTickBox(8, 96, panel));
        page.Add(panel->crossfade = new CrossfadeTickBox(8, 116, panel));

        page.Add(new gui::Text(184, 36, "Mixing Frequency"));
        panel->mixingFrequency = new MixFreqCounter(Rect(248, 56, 271, 71), panel);
        gui::AddFramedNumericField(page, panel->mixingFrequency);
        page.Add(new gui::Text(276, 56, "KHz"));

        page.Add(new gui::Text(184, 80, "Real Frequency :"));
        page.Add(panel->realFrequency = new RealFreq(Rect(312, 80, 351, 95)));
        page.Add(new gui::Text(356, 80, "Hz"));

        page.Add(new gui::Text(184, 104, "Amplification"));
        // Created before the minus and plus buttons that step it, but added to the page after
        // them.
        panel->amplification = new AmplificationLift(Rect(216, 124, 399, 139));
        page.Add(new gui::LiftMinusButton(Rect(184, 124, 199, 139), panel->amplification));
        page.Add(new gui::LiftPlusButton(Rect(200, 124, 215, 139), panel->amplification));
        page.Add(panel->amplification);
        page.Add(new gui::Rectangle3D(Rect(183, 123, 400, 140)));
    }
    page.Add(new gui::TextFunctionButton(Rect(8, 150, 159, 169), "Set sound device...", &ChangeDeviceFromPanel));
    return panel;
}

bool SoundSetup::TurnStereoOn() {
    if (!HasStereoCapability()) return false;
    // Already stereo: true without touching the device or redrawing anything.
    if (config.stereo) return true;
    VXA.SetStereo(1);
    config.stereo = 1;
    if (stereo) stereo->Redraw();
    RedrawRealFrequency();
    return true;
}

bool SoundSetup::TurnInterpolationOn() {
    if (config.interpolation) return true;
    // CanChange(true) turns stereo on and sets the mixer mode; the flag and the redraw are done
    // here because no click on the box took place.
    if (!interpolation || !interpolation->CanChange(true)) return false;
    config.interpolation = 1;
    interpolation->Redraw();
    return true;
}

bool SoundSetup::TurnRampingOn() {
    if (config.volumeRamping) return true;
    // ramps->CanChange(true) in turn calls TurnInterpolationOn, so this can tick interpolation and
    // stereo as well.
    if (!ramps || !ramps->CanChange(true)) return false;
    config.volumeRamping = 1;
    ramps->Redraw();
    return true;
}

void SoundSetup::TurnCrossfadeOff() {
    // Only the flag and the box change; callers set the mixer mode themselves.
    if (!config.crossfade) return;
    config.crossfade = 0;
    if (crossfade) crossfade->Redraw();
}

void SoundSetup::RedrawRealFrequency() {
    if (realFrequency) realFrequency->Redraw();
}
