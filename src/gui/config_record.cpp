/*
 * Keeps the one live settings record, `config`, and converts it to and from its fixed 361-byte
 * stored form. VisitRecord lists the fields in stored order once, and RecordWriter and
 * RecordReader each walk that list, so encoding and decoding share a single layout. Decoding lays
 * the stored bytes over an encoded default record, reads the result, zeroes the mixing switches an
 * older, shorter record could not hold, and then passes every field through SanitizeConfigRecord.
 * The path setters write into `config` itself and record whether the last path given to each field
 * was too long.
 */
#include "gui/config_record.h"

#include <algorithm>
#include <cstring>

#include "gui/desktop.h"
#include "song/formats/byte_io.h"
#include "sound/mixer.h"

ConfigRecord config = DefaultConfigRecord();
bool moduleDirectoryTooLong = false;
bool instrumentDirectoryTooLong = false;

namespace {

using gui::Rect;

// Every coordinate is -1, but IsStorableRect looks only at x1 to recognise "no place".
constexpr Rect kNoPlace = {kNoSavedPlace, kNoSavedPlace, kNoSavedPlace, kNoSavedPlace};
// The largest desktop the record may place a window on.
constexpr int kLargestScreenMaxX = gui::kLargestDesktopWidth - 1;
constexpr int kLargestScreenMaxY = gui::kLargestDesktopHeight - 1;

// Bounds for SanitizeConfigRecord. A mixing frequency of 0 is exempt from the kilohertz bounds.
constexpr int kLowestMixingKilohertz = 8;
constexpr int kHighestMixingKilohertz = 45;
constexpr int kHighestPatternRows = 999;
constexpr int kHighestMidiPort = 0xFFF;

// How a field is stored and read; the same table drives both directions,
// so the two can never disagree about the layout.
template <typename Io>
void VisitRecord(ConfigRecord& r, Io& io) {
    io.RectField(r.scopesRect);
    io.RectField(r.reserved8);
    io.RectField(r.channelsRect);
    io.RectField(r.reserved24);
    io.U8Field(r.stereo);
    io.U8Field(r.outputFilter);
    io.S32Field(r.mixingFrequency);
    io.U8Field(r.opaqueMove);
    io.U8Field(r.liveResize);
    io.U8Field(r.scopesStyle);
    io.RectField(r.instrumentsRect);
    io.U8Field(r.saveLayout);
    io.PathField(r.moduleDirectory);
    io.RectField(r.moduleVarsRect);
    io.S32Field(r.amplification);
    io.RectField(r.editorRect);
    io.S32Field(r.reserved150);
    io.U8Field(r.cursorFollowsScroll);
    io.U8Field(r.skipLockedTracks);
    io.RectField(r.orderRect);
    io.U16Field(r.newPatternRows);
    io.PathField(r.instrumentDirectory);
    io.RectField(r.libraryRect);
    io.U8Field(r.confirmReplace);
    io.U8Field(r.output16Bit);
    io.U8Field(r.reserved256[0]);
    io.U8Field(r.reserved256[1]);
    io.U8Field(r.pasteTransparent);
    io.RectField(r.instrumentEditorRect);
    io.S32Field(r.videoMode);
    io.RectField(r.helpRect);
    io.U16Field(r.helpLanguage);
    io.S32Field(r.noteNames);
    io.RectField(r.sampleEditorRect);
    io.U8Field(r.wideTracks);
    io.U8Field(r.noteEntryMode);
    io.S32Field(r.mouseSensitivity);
    io.U8Field(r.interpolation);
    io.S32Field(r.midiInterface);
    io.S32Field(r.midiPort);
    io.U8Field(r.reserved308);
    io.S32Field(r.recordMidiChannel);
    io.U8Field(r.recordKeyOff);
    io.U8Field(r.recordVelocity);
    io.U8Field(r.tickQuantize);
    // The colour scheme is stored byte by byte, in the order of its `bytes` array.
    for (uint8_t& byte : r.colours.bytes) io.U8Field(byte);
    io.U8Field(r.volumeRamping);
    io.S8Field(r.editStep);
    io.U8Field(r.crossfade);
    io.U8Field(r.desktopFollowsWindow);
    io.U8Field(r.desktopScale);
    io.U16Field(r.windowWidth);
    io.U16Field(r.windowHeight);
}

// Where the fields whose defaults changed lie: a record too short to hold
// one was written while its default was 0.
constexpr size_t kVolumeRampingOffset = 352;
constexpr size_t kCrossfadeOffset = 354;

// Rectangles are written as four signed 16-bit values in the order x1, y1, x2, y2. The byte order
// is whatever ByteWriter uses.
class RecordWriter {
public:
    void RectField(Rect& rect) {
        out.S16(rect.x1);
        out.S16(rect.y1);
        out.S16(rect.x2);
        out.S16(rect.y2);
    }
    void U8Field(uint8_t& value) { out.U8(value); }
    void U16Field(uint16_t& value) { out.U16(value); }
    void S32Field(int32_t& value) { out.S32(value); }
    void S8Field(int8_t& value) { out.U8(static_cast<uint8_t>(value)); }
    void PathField(char (&field)[kConfigPathField]) {
        // Bytes after the terminator are never stored.
        char clean[kConfigPathField] = {};
        // At most 79 bytes are copied, so byte 79 of the stored field is always 0. This holds even
        // when the field in memory has no terminator.
        size_t length = strnlen(field, kConfigPathField - 1);
        std::memcpy(clean, field, length);
        out.Bytes(clean, kConfigPathField);
    }
    ByteWriter out;
};

class RecordReader {
public:
    RecordReader(const uint8_t* data, size_t size) : in(data, size) {}
    void RectField(Rect& rect) {
        rect.x1 = in.S16();
        rect.y1 = in.S16();
        rect.x2 = in.S16();
        rect.y2 = in.S16();
    }
    void U8Field(uint8_t& value) { value = in.U8(); }
    void U16Field(uint16_t& value) { value = in.U16(); }
    void S32Field(int32_t& value) { value = in.S32(); }
    void S8Field(int8_t& value) { value = static_cast<int8_t>(in.U8()); }
    void PathField(char (&field)[kConfigPathField]) {
        uint8_t raw[kConfigPathField];
        in.Bytes(raw, kConfigPathField);
        std::memset(field, 0, kConfigPathField);
        // A path without its terminator inside the field is cut: it is
        // dropped rather than used as another path.
        const void* end = std::memchr(raw, 0, kConfigPathField);
        // If no NUL is found, the field keeps the zeros from the memset above and reads as an
        // empty path.
        if (!end) return;
        std::memcpy(field, raw, static_cast<const uint8_t*>(end) - raw);
    }
    ByteReader in;
};

void KeepRect(Rect& rect, Rect fallback) {
    if (!IsStorableRect(rect)) rect = fallback;
}

template <typename T>
void KeepInRange(T& value, long long lowest, long long highest, T fallback) {
    // Widening to long long lets one template compare both signed and unsigned fields with the
    // same bounds. For example, an int8_t editStep of -9 is below -8 and falls back to the
    // default.
    if (static_cast<long long>(value) < lowest || static_cast<long long>(value) > highest) value = fallback;
}

// Switches are stored as 0 or 1.
void KeepSwitch(uint8_t& value) { value = value ? 1 : 0; }

}  // namespace

// The `{}` zeroes every field not set below, including both paths, wideTracks, noteEntryMode,
// recordKeyOff, recordVelocity, tickQuantize and the reserved bytes.
ConfigRecord DefaultConfigRecord() {
    ConfigRecord r{};
    r.scopesRect = kNoPlace;
    r.reserved8 = kNoPlace;
    r.channelsRect = kNoPlace;
    // This reserved rectangle has a default but is never checked when a record is sanitized.
    r.reserved24 = {194, 184, 426, 293};
    r.stereo = 1;
    r.outputFilter = 1;
    // 0 means "never chosen". Sanitizing keeps it, and it is applied as the highest frequency.
    r.mixingFrequency = 0;
    r.opaqueMove = 1;
    r.liveResize = 1;
    r.scopesStyle = 1;
    r.instrumentsRect = {159, 197, 469, 338};
    r.saveLayout = 1;
    r.moduleVarsRect = {60, 16, 378, 479};
    r.amplification = 16;
    r.editorRect = {118, 174, 637, 475};
    r.reserved150 = 1;
    r.cursorFollowsScroll = 1;
    r.skipLockedTracks = 1;
    r.orderRect = {100, 100, 180, 200};
    r.newPatternRows = 64;
    r.libraryRect = {221, 78, 538, 297};
    r.confirmReplace = 1;
    // Real-time output is 16-bit wherever the device can do it.
    r.output16Bit = 1;
    r.pasteTransparent = 0;
    r.instrumentEditorRect = {159, 197, 469, 338};
    r.videoMode = 0x101;
    r.helpRect = {159, 197, 469, 479};
    r.helpLanguage = 0;
    r.noteNames = 0;
    r.sampleEditorRect = {0, 200, 600, 400};
    // This lies inside the -40..-1 range that sanitizing allows.
    r.mouseSensitivity = -8;
    r.interpolation = 1;
    r.midiInterface = -1;
    r.midiPort = 0xFFF;
    r.recordMidiChannel = 0;
    r.colours = gui::kDefaultColourScheme;
    // Linear interpolation with volume ramping, new notes starting at once.
    r.volumeRamping = 1;
    r.editStep = 1;
    r.crossfade = 1;
    // Leaves the choice to the start-up code. A desktopScale of 0 and a 0 x 0 window both mean
    // fill the screen.
    r.desktopFollowsWindow = kDesktopNotChosen;
    r.desktopScale = 0;
    r.windowWidth = 0;
    r.windowHeight = 0;
    return r;
}

void EncodeConfigRecord(const ConfigRecord& record, uint8_t out[kConfigRecordBytes]) {
    // VisitRecord takes a non-const reference because the reader shares it, so the writer works on
    // a copy.
    ConfigRecord copy = record;
    RecordWriter writer;
    VisitRecord(copy, writer);
    const std::vector<uint8_t>& bytes = writer.out.Data();
    // The output is zero-filled first, and then at most kConfigRecordBytes of the writer's bytes
    // are copied in. Anything the writer produced beyond that is dropped.
    std::memset(out, 0, kConfigRecordBytes);
    std::memcpy(out, bytes.data(), std::min(bytes.size(), kConfigRecordBytes));
}

ConfigRecord DecodeConfigRecord(const uint8_t* data, size_t size) {
    // The stored bytes overlay the defaults' bytes, so a shorter record
    // keeps the defaults of its missing tail.
    uint8_t bytes[kConfigRecordBytes];
    // Encoding the defaults first means any byte the stored data does not cover keeps its default
    // value.
    EncodeConfigRecord(DefaultConfigRecord(), bytes);
    // With null data the result is exactly the defaults. Bytes past kConfigRecordBytes are
    // ignored.
    if (data) std::memcpy(bytes, data, std::min(size, kConfigRecordBytes));
    ConfigRecord record{};
    RecordReader reader(bytes, kConfigRecordBytes);
    VisitRecord(record, reader);
    // The mixing mode of an older record stays what it was.
    if (data && size <= kVolumeRampingOffset) record.volumeRamping = 0;
    if (data && size <= kCrossfadeOffset) record.crossfade = 0;
    // Sanitizing runs last, so an out-of-range stored value is replaced by its default.
    SanitizeConfigRecord(record);
    return record;
}

// The checks run in order. Interpolation off gives None. Otherwise, ramping off gives Linear.
// Otherwise crossfade picks Crossfade or Ramping. The defaults (1, 1, 1) give Crossfade.
int32_t ConfigInterpolationMode(const ConfigRecord& record) {
    if (!record.interpolation) return InterpolationNone;
    if (!record.volumeRamping) return InterpolationLinear;
    return record.crossfade ? InterpolationCrossfade : InterpolationRamping;
}

bool IsConfigVideoMode(int32_t mode) {
    return std::find(std::begin(kConfigVideoModes), std::end(kConfigVideoModes), mode) != std::end(kConfigVideoModes);
}

bool IsStorableRect(Rect rect) {
    // With x1 at -1, the other three coordinates are not checked at all.
    if (rect.x1 == kNoSavedPlace) return true;
    // Zero-width and zero-height rectangles pass, because the comparisons use >=.
    return rect.x1 >= 0 && rect.y1 >= 0 && rect.x2 >= rect.x1 && rect.y2 >= rect.y1 &&
           rect.x2 <= kLargestScreenMaxX && rect.y2 <= kLargestScreenMaxY;
}

void SanitizeConfigRecord(ConfigRecord& r) {
    // The defaults are built once and supply every fallback below.
    const ConfigRecord d = DefaultConfigRecord();
    // The reserved rectangles are carried as read and not checked.
    KeepRect(r.scopesRect, d.scopesRect);
    KeepRect(r.channelsRect, d.channelsRect);
    KeepRect(r.instrumentsRect, d.instrumentsRect);
    KeepRect(r.moduleVarsRect, d.moduleVarsRect);
    KeepRect(r.editorRect, d.editorRect);
    KeepRect(r.orderRect, d.orderRect);
    KeepRect(r.libraryRect, d.libraryRect);
    KeepRect(r.instrumentEditorRect, d.instrumentEditorRect);
    KeepRect(r.helpRect, d.helpRect);
    KeepRect(r.sampleEditorRect, d.sampleEditorRect);
    // Any non-zero switch becomes 1.
    for (uint8_t* flag : {&r.stereo, &r.outputFilter, &r.opaqueMove, &r.liveResize, &r.saveLayout,
                          &r.cursorFollowsScroll, &r.skipLockedTracks, &r.confirmReplace, &r.output16Bit,
                          &r.pasteTransparent, &r.wideTracks, &r.interpolation, &r.recordKeyOff,
                          &r.recordVelocity, &r.tickQuantize, &r.volumeRamping, &r.crossfade})
        KeepSwitch(*flag);
    // 0 (never chosen) is kept: it is applied as the highest frequency.
    if (r.mixingFrequency != 0) KeepInRange(r.mixingFrequency, kLowestMixingKilohertz, kHighestMixingKilohertz, d.mixingFrequency);
    // Unsigned fields still go through KeepInRange. A scopesStyle of 3 returns to its default of
    // 1.
    KeepInRange(r.scopesStyle, 0, 2, d.scopesStyle);
    KeepInRange(r.amplification, 1, 64, d.amplification);
    KeepInRange(r.newPatternRows, 1, kHighestPatternRows, d.newPatternRows);
    // Only the five modes listed in kConfigVideoModes are accepted; any other value returns to
    // 0x101.
    if (!IsConfigVideoMode(r.videoMode)) r.videoMode = d.videoMode;
    // The languages of the help files: 0 English, 33 French.
    if (r.helpLanguage != 0 && r.helpLanguage != 33) r.helpLanguage = d.helpLanguage;
    KeepInRange(r.noteNames, 0, 1, d.noteNames);
    KeepInRange(r.noteEntryMode, 0, 2, d.noteEntryMode);
    KeepInRange(r.mouseSensitivity, -40, -1, d.mouseSensitivity);
    KeepInRange(r.midiInterface, -1, 2, d.midiInterface);
    KeepInRange(r.midiPort, 0, kHighestMidiPort, d.midiPort);
    KeepInRange(r.recordMidiChannel, 0, 16, d.recordMidiChannel);
    if (!gui::ColourSchemeIsReadable(r.colours)) r.colours = d.colours;
    // editStep is kept within kLowestEditStep..kHighestEditStep, which is -8..16.
    KeepInRange(r.editStep, kLowestEditStep, kHighestEditStep, d.editStep);
    // Values 0, 1 and kDesktopNotChosen survive. Any other value means "not chosen".
    if (r.desktopFollowsWindow > 1) r.desktopFollowsWindow = kDesktopNotChosen;
    // desktopScale is kept within 0..kHighestDesktopScale; outside that it falls back to 0.
    KeepInRange(r.desktopScale, 0, gui::kHighestDesktopScale, d.desktopScale);
    // A window size is kept whole or not at all (the start-up fits it to
    // the screen).
    if (r.windowWidth == 0 || r.windowHeight == 0) r.windowWidth = r.windowHeight = 0;
    // Paths: a terminator within the field.
    if (!std::memchr(r.moduleDirectory, 0, kConfigPathField)) std::memset(r.moduleDirectory, 0, kConfigPathField);
    // Decoding already empties a path that has no terminator. This check also covers a record
    // changed in memory.
    if (!std::memchr(r.instrumentDirectory, 0, kConfigPathField))
        std::memset(r.instrumentDirectory, 0, kConfigPathField);
}

// The field is emptied before the length check, so a failed store leaves an empty path and never a
// stale one.
bool StoreConfigPath(char* field, const std::string& path) {
    std::memset(field, 0, kConfigPathField);
    // An embedded NUL would also store a different path.
    if (path.size() >= kConfigPathField || path.find('\0') != std::string::npos) return false;
    // The terminator comes from the memset. A 79-character path fits, while an 80-character path
    // was refused above.
    std::memcpy(field, path.data(), path.size());
    return true;
}

bool StoreModuleDirectory(const std::string& path) {
    // The flag is set or cleared on every store, so it always describes the last path given.
    moduleDirectoryTooLong = !StoreConfigPath(config.moduleDirectory, path);
    return !moduleDirectoryTooLong;
}

bool StoreInstrumentDirectory(const std::string& path) {
    instrumentDirectoryTooLong = !StoreConfigPath(config.instrumentDirectory, path);
    return !instrumentDirectoryTooLong;
}
