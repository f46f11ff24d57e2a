#include "settings/disk_writer_dialog.h"

#include "settings/config_record.h"

#include <algorithm>
#include <memory>
#include <string>

#include "gui/dialog_box.h"
#include "gui/frame.h"
#include "gui/lift.h"
#include "gui/lift_button.h"
#include "gui/numeric_field.h"
#include "gui/text_field.h"
#include "gui/tick_box.h"
#include "settings/disk_writer_progress.h"
#include "song/song.h"

namespace {

gui::Rect R(int x1, int y1, int x2, int y2) {
    return {static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2), static_cast<int16_t>(y2)};
}

int LastPosition() { return currentSong && currentSong->orderCount > 0 ? currentSong->orderCount - 1 : 0; }

// The dialog edits a copy; the radio groups live as long as it does.
class DiskWriterDialog : public gui::DialogBox {
public:
    explicit DiskWriterDialog(RenderSettings* settings)
        : DialogBox("Disk writer"), settings(settings), qualityGroup(&settings->bits), channelGroup(&settings->channels) {
        const int last = LastPosition();
        Add(new gui::Text(8, 8, "Start position"));
        gui::AddNumericField(*this, new gui::QuietTextFieldCounter(R(200, 8, 225, 23), &settings->startPosition, 0,
                                                                   last, "%03d"));
        Add(new gui::Text(8, 24, "End position"));
        gui::AddNumericField(*this, new gui::QuietTextFieldCounter(R(200, 24, 225, 39), &settings->endPosition, 0,
                                                                   last, "%03d"));
        Add(new gui::Rectangle3D(R(167, 7, 226, 40)));
        Add(new gui::Text(8, 48, "Quality"));
        Add(new gui::TextRadioButton(80, 48, "8 bits", &qualityGroup, 8));
        Add(new gui::TextRadioButton(152, 48, "16 bits", &qualityGroup, 16));
        Add(new gui::Text(8, 72, "Channels"));
        Add(new gui::TextRadioButton(80, 72, "Mono", &channelGroup, 1));
        Add(new gui::TextRadioButton(152, 72, "Stereo", &channelGroup, 2));
        Add(new gui::Text(8, 96, "Sampling rate"));
        gui::AddFramedNumericField(
            *this, new gui::QuietTextFieldCounter(R(184, 96, 225, 111), &settings->rate, 4000, 48000, "%05d"));
        Add(new gui::Text(8, 120, "Volume"));
        auto* volume = new gui::HorizontalLiftCounter(R(96, 120, 225, 135), &settings->volume, 1, 64, 16);
        Add(volume);
        Add(new gui::LiftMinusButton(R(64, 120, 79, 135), volume));
        Add(new gui::LiftPlusButton(R(80, 120, 95, 135), volume));
        Add(new gui::Rectangle3D(R(63, 119, 226, 136)));
        Add(new gui::CancelButton(R(90, 144, 153, 163), this));
        Add(new gui::TextAnswerButton(R(162, 144, 225, 163), "Write", 1, this));
    }

    RenderSettings* settings;  // the dialog's copy, owned by the caller
    gui::RadioGroup qualityGroup;
    gui::RadioGroup channelGroup;
};

void ShowRenderError(const char* message) { gui::MessageBox("Error", message, "OK"); }

// Says where the file went: the directory and the name on lines of their
// own, so that a long path stays readable.
void ShowRenderDone(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const char* what = RenderStoppedByUser() ? "Stopped. The part written is in" : "Done. The song is in";
    gui::MessageBox("Disk writer", std::string(what) + "\n" + directory + "\n" + name, "OK");
}

}  // namespace

// The configuration's amplification, as for real-time output.
int DiskWriterVolume() { return config.amplification >= 1 && config.amplification <= 64 ? config.amplification : 16; }

RenderSettings DefaultRenderSettings() {
    RenderSettings settings;
    settings.startPosition = 0;
    settings.endPosition = LastPosition();
    settings.bits = 16;
    settings.channels = 2;
    settings.rate = 44100;
    settings.volume = DiskWriterVolume();
    return settings;
}

int AskRenderSettings(RenderSettings& settings) {
    // The copy outlives the dialog, which is destroyed when Run returns.
    auto edited = std::make_unique<RenderSettings>(settings);
    const int answer = (new DiskWriterDialog(edited.get()))->Run(kDiskWriterDialogWidth, kDiskWriterDialogHeight);
    if (answer != 1) return 0;
    const int last = LastPosition();
    edited->startPosition = std::clamp(edited->startPosition, 0, last);
    edited->endPosition = std::clamp(edited->endPosition, 0, last);
    edited->rate = std::clamp(edited->rate, 4000, 48000);
    edited->volume = std::clamp(edited->volume, 1, 64);
    settings = *edited;
    return 1;
}

bool WriteSongAsSound(const std::string& path) {
    if (!currentSong) return false;
    RenderSettings settings = DefaultRenderSettings();
    if (AskRenderSettings(settings) != 1) return false;
    if (settings.channels == 1)
        gui::MessageBox("Warning", "Interpolation and volume ramping\nare disabled in mono", "OK");
    RenderProgressHooks hooks = DiskWriterProgressHooks(MeasureRendering(currentSong, settings) *
                                                        static_cast<uint64_t>(settings.channels * settings.bits / 8));
    hooks.showError = ShowRenderError;
    SetRenderProgressHooks(hooks);
    const int result = WriteSoundFile(path.c_str(), settings);
    SetRenderProgressHooks(RenderProgressHooks{});
    if (result == RenderOk) ShowRenderDone(path);
    return result == RenderOk;
}
