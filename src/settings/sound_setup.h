// The sound panel of the configuration dialog: the current device, its
// card memory when it has some, and the software mixer's settings when it
// mixes in software. Every change acts on the device at once and is kept
// in the configuration record.
#pragma once

#include <string>

#include "gui/counter.h"
#include "gui/event_zone.h"
#include "gui/lift.h"
#include "gui/text_field.h"
#include "gui/tick_box.h"

class SoundSetup;

class StereoTickBox : public gui::TextTickBox {
public:
    StereoTickBox(int x, int y, SoundSetup* panel);
    bool CanChange(bool newValue) override;
    SoundSetup* panel;
};

// The "16 bits" box.
class AccuracyTickBox : public gui::TextTickBox {
public:
    AccuracyTickBox(int x, int y, SoundSetup* panel);
    bool CanChange(bool newValue) override;
    SoundSetup* panel;
};

class InterpolationTickBox : public gui::TextTickBox {
public:
    InterpolationTickBox(int x, int y, SoundSetup* panel);
    bool CanChange(bool newValue) override;
    SoundSetup* panel;
};

class VolumeRampsTickBox : public gui::TextTickBox {
public:
    VolumeRampsTickBox(int x, int y, SoundSetup* panel);
    bool CanChange(bool newValue) override;
    SoundSetup* panel;
};

// "Crossfade notes": with volume ramping, a new note starts at once while
// the one it replaces fades out beside it.
class CrossfadeTickBox : public gui::TextTickBox {
public:
    CrossfadeTickBox(int x, int y, SoundSetup* panel);
    bool CanChange(bool newValue) override;
    SoundSetup* panel;
};

class MixFreqCounter : public gui::QuietTextFieldCounter {
public:
    MixFreqCounter(gui::Rect rect, SoundSetup* panel);
    void Changed() override;
    SoundSetup* panel;
};

// The rate the device really uses.
class RealFreq : public gui::Counter {
public:
    explicit RealFreq(gui::Rect rect);
    int GetValue() const override;
};

class AmplificationLift : public gui::HorizontalLiftCounter {
public:
    explicit AmplificationLift(gui::Rect rect);
    void Changed() override;
};

// "%4i KB" of the card's memory, total or free.
class MemorySize : public gui::Counter {
public:
    explicit MemorySize(gui::Rect rect);
    int GetValue() const override;
};
class FreeMem : public gui::Counter {
public:
    explicit FreeMem(gui::Rect rect);
    int GetValue() const override;
};
// How far the samples were reduced to fit the card ("%3i%%"), empty while
// no sample is loaded.
class Ratio : public gui::EventZone {
public:
    explicit Ratio(gui::Rect rect) : gui::EventZone(rect) {}
    void Paint(gui::Point origin, gui::Rect localRect) override;
    static std::string Text();
};

// The panel itself: an invisible zone of its page that adds the rows for
// the current device and lets them reach each other.
class SoundSetup : public gui::EventZone {
public:
    // Builds the rows into `page`, which takes ownership of them and of the
    // panel.
    static SoundSetup* Build(gui::EventZoneManager& page);

    // Ticks "Stereo" (switching stereo output on); false when the device
    // cannot output stereo.
    bool TurnStereoOn();
    // Ticks "Interpolation"; false when it is refused.
    bool TurnInterpolationOn();
    // Ticks "Volume ramping" (and what it needs); false when it is refused.
    bool TurnRampingOn();
    // Unticks "Crossfade notes".
    void TurnCrossfadeOff();
    void RedrawRealFrequency();

    StereoTickBox* stereo = nullptr;
    AccuracyTickBox* accuracy = nullptr;
    InterpolationTickBox* interpolation = nullptr;
    VolumeRampsTickBox* ramps = nullptr;
    CrossfadeTickBox* crossfade = nullptr;
    MixFreqCounter* mixingFrequency = nullptr;
    RealFreq* realFrequency = nullptr;
    AmplificationLift* amplification = nullptr;

private:
    SoundSetup();
};

// Set when the device changed under an open panel, which must then be
// built again.
extern bool soundSetupStale;

// The mixing frequency setting in kHz, corrected to 45 outside 8..45.
int MixingKilohertz();
