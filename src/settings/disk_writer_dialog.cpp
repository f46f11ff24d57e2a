/*
 * Asks for render settings in a dialog and writes the song to a sound file. `WriteSongAsSound`
 * starts from defaults, takes the format from the path's extension and runs `AskRenderSettings`.
 * That function edits a heap copy in `DiskWriterDialog` and clamps the result. The format is then
 * checked, the extension adjusted and progress hooks installed around `WriteSoundFile`. The hooks
 * are cleared afterwards, and the outcome is reported in a message box.
 */
#include "settings/disk_writer_dialog.h"

#include "gui/config_record.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "edit/song_door.h"
#include "gui/dialog_box.h"
#include "gui/frame.h"
#include "gui/lift.h"
#include "gui/lift_button.h"
#include "gui/numeric_field.h"
#include "gui/text_field.h"
#include "gui/tick_box.h"
#include "render/render_format.h"
#include "settings/disk_writer_progress.h"
#include "settings/save_dialog_box.h"
#include "song/formats/file_name_parts.h"
#include "song/song.h"

namespace {

int LastPosition() {
    const Song* song = door::SongForReading();
    // The index of the last order, or 0 when there is no song or no orders.
    return song && song->orderCount > 0 ? song->orderCount - 1 : 0;
}

// The formats in the order the dialog shows them, two rows of three.
constexpr struct {
    const char* label;
    platform::SoundContainer container;
} kFormats[] = {
    {"WAV", platform::SoundContainer::Wav},  {"FLAC", platform::SoundContainer::Flac},
    {"AIFF", platform::SoundContainer::Aiff}, {"OGG", platform::SoundContainer::Ogg},
    {"OPUS", platform::SoundContainer::Opus}, {"MP3", platform::SoundContainer::Mp3},
};

// What the dialog edits: a copy of the settings, with the format and the
// stems switch in the forms the radio buttons and the tick box take.
struct EditedSettings {
    RenderSettings settings;
    int format = 0;
    uint8_t stems = 0;
};

// The dialog edits a copy; the radio groups live as long as it does.
class DiskWriterDialog : public gui::DialogBox {
public:
    // The radio groups point into `edited`, so the copy must outlive the dialog.
    explicit DiskWriterDialog(EditedSettings* edited)
        : DialogBox("Disk writer"),
          formatGroup(&edited->format),
          bitsGroup(&edited->settings.bits),
          channelGroup(&edited->settings.channels) {
        RenderSettings* settings = &edited->settings;
        const int last = LastPosition();
        Add(new gui::Text(8, 8, "Start position"));
        gui::AddNumericField(*this, new gui::QuietTextFieldCounter(gui::Rect(232, 8, 257, 23), &settings->startPosition, 0,
                                                                   last, "%03d"));
        Add(new gui::Text(8, 24, "End position"));
        gui::AddNumericField(*this, new gui::QuietTextFieldCounter(gui::Rect(232, 24, 257, 39), &settings->endPosition, 0,
                                                                   last, "%03d"));
        Add(new gui::Rectangle3D(gui::Rect(199, 7, 258, 40)));
        Add(new gui::Text(8, 48, "Format"));
        // Position comes from the table index: column `i % 3` (64 pixels apart) and row `i / 3`
        // (16 apart). OGG, at index 3, goes to x 80, y 64. A skipped format leaves a gap.
        for (size_t i = 0; i < sizeof kFormats / sizeof kFormats[0]; ++i) {
            platform::SoundContainer container{};
            const std::string probe = std::string("x.") + kFormats[i].label;
            // The probe name (for example, "x.WAV") tests whether the extension maps to a
            // container.
            if (!RenderContainerOf(probe, container)) continue;  // a format the library does not write
            Add(new gui::TextRadioButton(80 + static_cast<int>(i % 3) * 64, 48 + static_cast<int>(i / 3) * 16,
                                         kFormats[i].label, &formatGroup, static_cast<int>(kFormats[i].container)));
        }
        Add(new gui::Text(8, 88, "Bits"));
        Add(new gui::TextRadioButton(72, 88, "8", &bitsGroup, 8));
        Add(new gui::TextRadioButton(112, 88, "16", &bitsGroup, 16));
        Add(new gui::TextRadioButton(160, 88, "24", &bitsGroup, 24));
        // The float choice is stored as 32 bits.
        Add(new gui::TextRadioButton(208, 88, "32f", &bitsGroup, 32));
        Add(new gui::Text(8, 112, "Channels"));
        Add(new gui::TextRadioButton(80, 112, "Mono", &channelGroup, 1));
        Add(new gui::TextRadioButton(152, 112, "Stereo", &channelGroup, 2));
        Add(new gui::Text(8, 136, "Sampling rate"));
        gui::AddFramedNumericField(*this, new gui::QuietTextFieldCounter(gui::Rect(200, 136, 257, 151), &settings->rate,
                                                                         kLowestRenderRate, kHighestRenderRate,
                                                                         "%06d"));
        Add(new gui::Text(8, 160, "Volume"));
        auto* volume = new gui::HorizontalLiftCounter(gui::Rect(128, 160, 257, 175), &settings->volume, 1, 64, 16);
        Add(volume);
        Add(new gui::LiftMinusButton(gui::Rect(96, 160, 111, 175), volume));
        Add(new gui::LiftPlusButton(gui::Rect(112, 160, 127, 175), volume));
        Add(new gui::Rectangle3D(gui::Rect(95, 159, 258, 176)));
        Add(new gui::TextTickBox(8, 184, "One file per track", &edited->stems));
        Add(new gui::CancelButton(gui::Rect(122, 208, 185, 227), this));
        Add(new gui::TextAnswerButton(gui::Rect(194, 208, 257, 227), "Write", 1, this));
    }

    gui::RadioGroup formatGroup;
    gui::RadioGroup bitsGroup;
    gui::RadioGroup channelGroup;
};

void ShowRenderError(const char* message) { gui::MessageBox("Error", message, "OK"); }

// A message of one line broken into lines of at most 36 characters at
// spaces, for a message box.
std::string FitMessage(const std::string& text) {
    std::string out;
    size_t lineStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == ' ' && out.size() - lineStart > 28) {
            out.back() = '\n';
            lineStart = out.size();
        }
    }
    return out;
}

// The path with the extension of the chosen format, where it has another
// (song.wav chosen as FLAC: song.flac), in the case of the name's letters.
std::string WithExtensionOf(const std::string& path, platform::SoundContainer container) {
    platform::SoundContainer named{};
    // A path whose extension already names the chosen container is returned unchanged.
    if (RenderContainerOf(path, named) && named == container) return path;
    const FileNameParts parts = SplitFileName(path.c_str());
    // The stem is the path without its extension; a name with no extension keeps its whole path as
    // the stem.
    const std::string stem = path.substr(0, path.size() - parts.extension.size());
    return stem + ExtensionLike(parts.name, RenderExtensionOf(container));
}

// Says where the file went: the directory and the name on lines of their
// own, so that a long path stays readable.
void ShowRenderDone(const std::string& path) {
    const size_t slash = path.rfind('/');
    // With no slash, the directory is shown as "."; otherwise it keeps its trailing slash.
    const std::string directory = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The wording depends on whether the user stopped the render.
    const char* what = RenderStoppedByUser() ? "Stopped. The part written is in" : "Done. The song is in";
    gui::MessageBox("Disk writer", std::string(what) + "\n" + directory + "\n" + name, "OK");
}

}  // namespace

// The configuration's amplification, as for real-time output.
int DiskWriterVolume() { return config.amplification >= 1 && config.amplification <= 64 ? config.amplification : 16; }

// By default, the whole song is written at 16 bits, in stereo, at 44100 Hz.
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
    auto edited = std::make_unique<EditedSettings>();
    edited->settings = settings;
    edited->format = static_cast<int>(settings.container);
    edited->stems = settings.stems ? 1 : 0;
    const int answer = (new DiskWriterDialog(edited.get()))->Run(kDiskWriterDialogWidth, kDiskWriterDialogHeight);
    // Only the Write button's answer 1 applies the result; on any other answer, `settings` is left
    // untouched.
    if (answer != 1) return 0;
    RenderSettings& chosen = edited->settings;
    // The radio group's int is turned back into the container enum.
    chosen.container = static_cast<platform::SoundContainer>(edited->format);
    chosen.stems = edited->stems != 0;
    const int last = LastPosition();
    // Typed values are clamped; for example, an end of 300 with 99 as the last position becomes
    // 99. A start after the end is not swapped.
    chosen.startPosition = std::clamp(chosen.startPosition, 0, last);
    chosen.endPosition = std::clamp(chosen.endPosition, 0, last);
    chosen.rate = std::clamp(chosen.rate, kLowestRenderRate, kHighestRenderRate);
    chosen.volume = std::clamp(chosen.volume, 1, 64);
    settings = chosen;
    return 1;
}

bool WriteSongAsSound(const std::string& path) {
    const Song* song = door::SongForReading();
    if (!song) return false;
    RenderSettings settings = DefaultRenderSettings();
    // The result is ignored; an extension that names no container leaves `settings.container` as
    // it was.
    RenderContainerOf(path, settings.container);
    if (AskRenderSettings(settings) != 1) return false;
    // Opus encodes at 48000 Hz and a few lower rates; the usual 44100 Hz
    // becomes 48000 rather than an error.
    if (settings.container == platform::SoundContainer::Opus && settings.rate == 44100) settings.rate = 48000;
    std::string error;
    if (!CheckRenderFormat(settings, error)) {
        // The first letter of the check's message is capitalised before it is wrapped.
        error[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(error[0])));
        gui::MessageBox("Error", FitMessage(error).c_str(), "OK");
        return false;
    }
    if (settings.channels == 1)
        gui::MessageBox("Warning", "Interpolation and volume ramping\nare disabled in mono", "OK");
    const std::string target = WithExtensionOf(path, settings.container);
    // The expected output size, measured length times bytes per frame, is given to the progress
    // hooks.
    RenderProgressHooks hooks = DiskWriterProgressHooks(MeasureSoundFile(settings) *
                                                        RenderFrameBytes(CheckedRenderSettings(settings, song)));
    hooks.showError = ShowRenderError;
    SetRenderProgressHooks(hooks);
    const int result = WriteSoundFile(target.c_str(), settings);
    // The hooks are cleared whatever the write returned.
    SetRenderProgressHooks(RenderProgressHooks{});
    // The success message appears only for `RenderOk`; errors go through `ShowRenderError` during
    // the write.
    if (result == RenderOk) ShowRenderDone(path);
    return result == RenderOk;
}
