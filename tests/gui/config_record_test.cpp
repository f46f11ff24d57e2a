// The configuration record: its stored layout, its defaults, and how a
// damaged or foreign record is read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gui/config_record.h"
#include "song/formats/byte_io.h"
#include "sound/mixer.h"

namespace {

// The buffer is exactly kConfigRecordBytes long, 361 as the layout test asserts.
std::vector<uint8_t> Encode(const ConfigRecord& record) {
    std::vector<uint8_t> bytes(kConfigRecordBytes);
    EncodeConfigRecord(record, bytes.data());
    return bytes;
}

// Decodes the whole buffer. Tests of shorter records call DecodeConfigRecord with a smaller size
// themselves.
ConfigRecord Decode(const std::vector<uint8_t>& bytes) { return DecodeConfigRecord(bytes.data(), bytes.size()); }

// Both readers take the little-endian value at the offset and reinterpret it as signed, so 0xFFFF
// reads as -1. This is the form in which the layout table states its values.
int32_t S32At(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<int32_t>(GetLE32(&bytes[offset]));
}
int16_t S16At(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<int16_t>(GetLE16(&bytes[offset]));
}

// Compares the encoded bytes rather than the structures, so two records count as the same when
// they would be stored the same.
bool SameRecord(const ConfigRecord& a, const ConfigRecord& b) { return Encode(a) == Encode(b); }

// A record where every field differs from its default and is valid.
ConfigRecord Customised() {
    // Each field is changed away from its default. A field that the encoder or decoder skipped
    // would come back as its default and break the round trip.
    ConfigRecord r = DefaultConfigRecord();
    r.scopesRect = {1, 2, 300, 200};
    r.reserved8 = {9, 8, 7, 6};
    r.channelsRect = {3, 4, 500, 300};
    r.reserved24 = {-5, -6, -7, -8};
    r.stereo = 0;
    r.outputFilter = 0;
    r.mixingFrequency = 22;
    r.opaqueMove = 0;
    r.liveResize = 0;
    r.scopesStyle = 2;
    r.instrumentsRect = {10, 20, 330, 470};
    r.saveLayout = 0;
    // StoreConfigPath fills the fixed-size path field. The instrument directory below holds UTF-8
    // bytes, so non-ASCII paths are carried too.
    StoreConfigPath(r.moduleDirectory, "/home/someone/modules");
    r.moduleVarsRect = {11, 12, 400, 300};
    r.amplification = 40;
    r.editorRect = {0, 100, 639, 479};
    r.reserved150 = 0x12345678;
    r.cursorFollowsScroll = 0;
    r.skipLockedTracks = 0;
    r.orderRect = {5, 6, 100, 200};
    r.newPatternRows = 128;
    StoreConfigPath(r.instrumentDirectory, "/mnt/samples/\xc3\xa9t\xc3\xa9");
    r.libraryRect = {7, 8, 400, 400};
    r.confirmReplace = 0;
    r.output16Bit = 0;
    r.reserved256[0] = 0xAB;
    r.reserved256[1] = 0xCD;
    r.pasteTransparent = 1;
    r.instrumentEditorRect = {1, 1, 466, 406};
    r.videoMode = 0x105;
    r.helpRect = {2, 2, 500, 400};
    r.helpLanguage = 33;  // French
    r.noteNames = 1;
    r.sampleEditorRect = {3, 3, 700, 500};
    r.wideTracks = 1;
    r.noteEntryMode = 2;
    r.mouseSensitivity = -40;
    r.interpolation = 0;
    r.midiInterface = 1;
    r.midiPort = 0x300;
    r.reserved308 = 0x77;
    r.recordMidiChannel = 16;
    r.recordKeyOff = 1;
    r.recordVelocity = 1;
    r.tickQuantize = 1;
    // Each of the 36 colour bytes is i * 7, at most 245, so every byte in the block differs from
    // the others.
    for (int i = 0; i < 36; ++i) r.colours.bytes[i] = static_cast<uint8_t>(i * 7);
    r.volumeRamping = 1;
    // -8 is the lowest edit step the decoder keeps, as the edit-step test shows.
    r.editStep = -8;
    r.desktopFollowsWindow = 1;
    r.desktopScale = 3;
    r.windowWidth = 1917;
    r.windowHeight = 1163;
    return r;
}

TEST(ConfigRecord, StoredFieldsSitAtTheirOffsetsWithTheirDefaults) {
    const std::vector<uint8_t> bytes = Encode(DefaultConfigRecord());
    // 361 bytes, since the last field, windowHeight, takes two bytes at offset 359.
    ASSERT_EQ(bytes.size(), 361u);
    struct Field {
        const char* name;
        size_t offset;
        int width;  // 1, 2 or 4 bytes, signed
        int32_t value;
    };
    const Field fields[] = {
        {"scopesRect.x1", 0, 2, -1},          {"scopesRect.y2", 6, 2, -1},
        {"reserved 24 x1", 24, 2, 194},       {"reserved 24 y2", 30, 2, 293},
        {"stereo", 32, 1, 1},                 {"outputFilter", 33, 1, 1},
        {"mixingFrequency", 34, 4, 0},        {"opaqueMove", 38, 1, 1},
        {"liveResize", 39, 1, 1},             {"scopesStyle", 40, 1, 1},
        {"instrumentsRect.x1", 41, 2, 159},   {"instrumentsRect.y2", 47, 2, 338},
        {"saveLayout", 49, 1, 1},             {"moduleDirectory", 50, 1, 0},
        {"moduleVarsRect.x1", 130, 2, 60},    {"moduleVarsRect.y2", 136, 2, 479},
        {"amplification", 138, 4, 16},        {"editorRect.x1", 142, 2, 118},
        {"reserved 150", 150, 4, 1},          {"cursorFollowsScroll", 154, 1, 1},
        {"skipLockedTracks", 155, 1, 1},      {"orderRect.x1", 156, 2, 100},
        {"newPatternRows", 164, 2, 64},       {"instrumentDirectory", 166, 1, 0},
        {"libraryRect.x1", 246, 2, 221},      {"libraryRect.y2", 252, 2, 297},
        {"confirmReplace", 254, 1, 1},        {"pasteTransparent", 258, 1, 0},
        {"instrumentEditorRect.x1", 259, 2, 159}, {"videoMode", 267, 4, 0x101},
        {"helpRect.y2", 277, 2, 479},         {"helpLanguage", 279, 2, 0},
        {"noteNames", 281, 4, 0},             {"sampleEditorRect.y1", 287, 2, 200},
        {"wideTracks", 293, 1, 0},            {"noteEntryMode", 294, 1, 0},
        {"mouseSensitivity", 295, 4, -8},     {"interpolation", 299, 1, 1},
        {"midiInterface", 300, 4, -1},        {"midiPort", 304, 4, 0xFFF},
        {"recordMidiChannel", 309, 4, 0},     {"tickQuantize", 315, 1, 0},
        {"colour 1 blue", 316 + 5, 1, 255},   {"ramp 1 red", 316 + 24, 1, 127},
        {"desktop blue", 316 + 35, 1, 127},   {"volumeRamping", 352, 1, 1},
        {"editStep", 353, 1, 1},              {"crossfade", 354, 1, 1},
        {"desktopFollowsWindow", 355, 1, 0xFF}, {"desktopScale", 356, 1, 0},
        {"windowWidth", 357, 2, 0},           {"windowHeight", 359, 2, 0},
    };
    for (const Field& field : fields) {
        // A one-byte field is read unsigned, so its expected values run from 0 to 255. The default
        // desktopFollowsWindow byte therefore appears as 0xFF, not -1.
        int32_t stored = field.width == 1   ? bytes[field.offset]
                         : field.width == 2 ? S16At(bytes, field.offset)
                                            : S32At(bytes, field.offset);
        EXPECT_EQ(stored, field.value) << field.name;
    }
}

TEST(ConfigRecord, EveryValidFieldSurvivesTheRoundTrip) {
    const ConfigRecord custom = Customised();
    const ConfigRecord back = Decode(Encode(custom));
    EXPECT_TRUE(SameRecord(back, custom));
    EXPECT_STREQ(back.moduleDirectory, "/home/someone/modules");
    EXPECT_EQ(back.reserved150, 0x12345678) << "reserved fields are carried as read";
    // reserved24 holds negative corners. A window rectangle would be refused these, as the
    // negative-corner case below shows, so reserved fields pass without the range rules.
    EXPECT_EQ(back.reserved24, (gui::Rect{-5, -6, -7, -8}));
}

TEST(ConfigRecord, AShorterRecordKeepsTheDefaultsOfItsMissingTail) {
    const std::vector<uint8_t> full = Encode(Customised());
    // Cut right after newPatternRows (offset 166): what follows is default.
    const ConfigRecord cut = DecodeConfigRecord(full.data(), 166);
    // newPatternRows at 164 and amplification at 138 both lie within the 166 bytes, so their
    // custom values are read.
    EXPECT_EQ(cut.newPatternRows, 128);
    EXPECT_EQ(cut.amplification, 40);
    // instrumentDirectory starts at 166, the first byte cut off, so it is empty. videoMode at 267
    // takes the default 0x101.
    EXPECT_EQ(cut.instrumentDirectory[0], 0);
    EXPECT_EQ(cut.videoMode, 0x101);
    EXPECT_EQ(cut.mouseSensitivity, -8);
    // volumeRamping at 352 is cut off too, but it reads as 0 rather than the default 1 that the
    // layout test shows. This is why a 352-byte record below comes out as linear rather than
    // ramping.
    EXPECT_EQ(cut.volumeRamping, 0);
}

// A record written before the pattern editor's step was kept (353 bytes)
// reads with the default step; the step is stored as a signed byte.
TEST(ConfigRecord, TheEditStepAtTheEndIsReadFromNewRecordsOnly) {
    std::vector<uint8_t> full = Encode(Customised());
    EXPECT_EQ(full[353], 0xF8) << "-8 as a signed byte";
    EXPECT_EQ(Decode(full).editStep, -8);
    // 353 bytes end just before the step at offset 353, so the step takes its default of 1 while
    // volumeRamping at 352 is still read.
    const ConfigRecord old = DecodeConfigRecord(full.data(), 353);
    EXPECT_EQ(old.editStep, 1);
    EXPECT_EQ(old.volumeRamping, 1);
    // A value outside -8 .. 16 falls back to 1. -9 and 17 are each one step past an end.
    for (int bad : {17, 100, -9, -128}) {
        full[353] = static_cast<uint8_t>(static_cast<int8_t>(bad));
        EXPECT_EQ(Decode(full).editStep, 1) << bad;
    }
    for (int good : {-8, 0, 16}) {
        full[353] = static_cast<uint8_t>(static_cast<int8_t>(good));
        EXPECT_EQ(Decode(full).editStep, good) << good;
    }
}

// A fresh configuration crossfades notes; a record written before the
// crossfading mode existed (354 bytes), or before volume ramping did (352),
// keeps the mode it chose then.
TEST(ConfigRecord, OlderRecordsKeepTheirMixingMode) {
    // The default record has interpolation, volumeRamping and crossfade all on and gives
    // crossfading. Each variant switches one of them off.
    EXPECT_EQ(ConfigInterpolationMode(DefaultConfigRecord()), InterpolationCrossfade);
    ConfigRecord linear = DefaultConfigRecord();
    linear.volumeRamping = 0;
    ConfigRecord ramping = DefaultConfigRecord();
    ramping.crossfade = 0;
    ConfigRecord none = DefaultConfigRecord();
    none.interpolation = 0;
    struct Case {
        const char* name;
        ConfigRecord record;
        size_t size;
        int32_t mode;
    } cases[] = {
        {"linear, 354 bytes", linear, 354, InterpolationLinear},
        {"ramping, 354 bytes", DefaultConfigRecord(), 354, InterpolationRamping},
        {"interpolation only, 352 bytes", DefaultConfigRecord(), 352, InterpolationLinear},
        {"none, 300 bytes", none, 300, InterpolationNone},
        {"crossfade, 355 bytes", DefaultConfigRecord(), 355, InterpolationCrossfade},
        {"ramping, 355 bytes", ramping, 355, InterpolationRamping},
        {"linear, 355 bytes", linear, 355, InterpolationLinear},
    };
    // Each case encodes a full record but decodes only size bytes. Cut at 354, the default loses
    // crossfade and gives ramping. Cut at 352, it loses volumeRamping, which then reads 0, and
    // gives linear. The linear record gives linear even with its crossfade byte present at 355, so
    // the first switch found off decides.
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = Encode(c.record);
        EXPECT_EQ(ConfigInterpolationMode(DecodeConfigRecord(bytes.data(), c.size)), c.mode) << c.name;
    }
}

TEST(ConfigRecord, ValuesOutOfTheirRangeTakeTheirDefaults) {
    struct Case {
        const char* name;
        size_t offset;
        int width;
        int32_t badValue;
        std::function<bool(const ConfigRecord&)> isDefault;
    };
    const ConfigRecord d = DefaultConfigRecord();
    // Each case writes one bad value into an otherwise default encoding and checks that field
    // alone. Several fields do not simply go back to their default: rows become 64, a desktop byte
    // of 2 becomes kDesktopNotChosen, a width or height given alone clears both, and a switch byte
    // of 2 reads as on.
    const Case cases[] = {
        {"video mode not one of the five", 267, 4, 0x102, [&](auto& r) { return r.videoMode == d.videoMode; }},
        {"video mode text mode", 267, 4, 3, [&](auto& r) { return r.videoMode == d.videoMode; }},
        {"scopes style", 40, 1, 3, [&](auto& r) { return r.scopesStyle == d.scopesStyle; }},
        {"note names", 281, 4, 2, [&](auto& r) { return r.noteNames == d.noteNames; }},
        {"note entry mode", 294, 1, 3, [&](auto& r) { return r.noteEntryMode == d.noteEntryMode; }},
        {"help language", 279, 2, 2, [&](auto& r) { return r.helpLanguage == d.helpLanguage; }},
        {"help language 1", 279, 2, 1, [&](auto& r) { return r.helpLanguage == d.helpLanguage; }},
        {"MIDI interface high", 300, 4, 3, [&](auto& r) { return r.midiInterface == d.midiInterface; }},
        {"MIDI interface low", 300, 4, -2, [&](auto& r) { return r.midiInterface == d.midiInterface; }},
        {"MIDI port", 304, 4, 0x1000, [&](auto& r) { return r.midiPort == d.midiPort; }},
        {"record channel 17", 309, 4, 17, [&](auto& r) { return r.recordMidiChannel == d.recordMidiChannel; }},
        {"record channel -1", 309, 4, -1, [&](auto& r) { return r.recordMidiChannel == d.recordMidiChannel; }},
        {"sensitivity 0", 295, 4, 0, [&](auto& r) { return r.mouseSensitivity == d.mouseSensitivity; }},
        {"sensitivity -41", 295, 4, -41, [&](auto& r) { return r.mouseSensitivity == d.mouseSensitivity; }},
        {"amplification 0", 138, 4, 0, [&](auto& r) { return r.amplification == d.amplification; }},
        {"amplification 65", 138, 4, 65, [&](auto& r) { return r.amplification == d.amplification; }},
        {"mixing 7 kHz", 34, 4, 7, [&](auto& r) { return r.mixingFrequency == d.mixingFrequency; }},
        {"mixing 46 kHz", 34, 4, 46, [&](auto& r) { return r.mixingFrequency == d.mixingFrequency; }},
        {"pattern rows 0", 164, 2, 0, [&](auto& r) { return r.newPatternRows == 64; }},
        {"pattern rows 1000", 164, 2, 1000, [&](auto& r) { return r.newPatternRows == 64; }},
        {"inverted rectangle", 41, 2, 470, [&](auto& r) { return r.instrumentsRect == d.instrumentsRect; }},
        {"rectangle off the largest desktop", 146, 2, 8192, [&](auto& r) { return r.editorRect == d.editorRect; }},
        {"desktop neither following nor fixed", 355, 1, 2, [&](auto& r) { return r.desktopFollowsWindow == kDesktopNotChosen; }},
        {"desktop scale 9", 356, 1, 9, [&](auto& r) { return r.desktopScale == d.desktopScale; }},
        {"window width without a height", 357, 2, 800, [&](auto& r) { return r.windowWidth == 0 && r.windowHeight == 0; }},
        {"window height without a width", 359, 2, 600, [&](auto& r) { return r.windowWidth == 0 && r.windowHeight == 0; }},
        {"negative corner", 156, 2, -2, [&](auto& r) { return r.orderRect == d.orderRect; }},
        {"switch 2 means on", 32, 1, 2, [&](auto& r) { return r.stereo == 1; }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Encode(DefaultConfigRecord());
        // The widths follow the layout table: one byte raw, two and four bytes little-endian. The
        // casts store negative values in two's complement.
        if (c.width == 1) bytes[c.offset] = static_cast<uint8_t>(c.badValue);
        else if (c.width == 2) PutLE16(&bytes[c.offset], static_cast<uint16_t>(c.badValue));
        else PutLE32(&bytes[c.offset], static_cast<uint32_t>(c.badValue));
        EXPECT_TRUE(c.isDefault(Decode(bytes))) << c.name;
    }
}

// Every byte is a valid colour component; a scheme that hides the controls
// (one colour everywhere, as in a file of 0xFF or of zeros) takes the
// defaults, a dark or unusual one is kept.
TEST(ConfigRecord, ColourSchemesThatHideTheControlsTakeTheDefaults) {
    const struct {
        const char* name;
        uint8_t fill;
    } cases[] = {{"all 0xFF", 0xFF}, {"all zero", 0}, {"all grey", 0x80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = Encode(DefaultConfigRecord());
        // Offsets 316 to 351 are the whole 36-byte colour block, so one fill value makes every
        // colour the same.
        std::fill(bytes.begin() + 316, bytes.begin() + 352, c.fill);
        const ConfigRecord r = Decode(bytes);
        EXPECT_EQ(std::memcmp(r.colours.bytes, gui::kDefaultColourScheme.bytes, 36), 0);
    }
    ConfigRecord inverted = DefaultConfigRecord();
    // Inverting the first 24 bytes and setting bytes 24 to 26 to 20 gives a dark scheme whose
    // colours still differ. It must come back unchanged.
    for (int i = 0; i < 24; ++i) inverted.colours.bytes[i] = static_cast<uint8_t>(255 - inverted.colours.bytes[i]);
    inverted.colours.bytes[24] = inverted.colours.bytes[25] = inverted.colours.bytes[26] = 20;
    EXPECT_TRUE(SameRecord(Decode(Encode(inverted)), inverted)) << "light text on dark faces";
}

TEST(ConfigRecord, ValuesAtTheEndsOfTheirRangesAreKept) {
    ConfigRecord r = DefaultConfigRecord();
    // Each value sits at the edge that the range test probes from outside. Sensitivity -1 is
    // checked against 0, amplification 1 against 0, mixing 8 against 7, 999 rows against 1000,
    // channel 16 against 17, interface 2 against 3, and port 0 with 0xFFF as the default.
    r.mouseSensitivity = -1;
    r.amplification = 1;
    r.mixingFrequency = 8;
    r.newPatternRows = 999;
    r.recordMidiChannel = 16;
    r.midiInterface = 2;
    r.midiPort = 0;
    // 0x107 is kept while 0x102 is refused, so the valid modes are not every value between the
    // ends.
    r.videoMode = 0x107;
    r.sampleEditorRect = {0, 0, 1279, 1023};
    EXPECT_TRUE(SameRecord(Decode(Encode(r)), r));
    // A place kept on the largest desktop, and the largest scale.
    r.editorRect = {0, 0, 8191, 8191};
    r.desktopFollowsWindow = 0;
    r.desktopScale = 8;
    // Width and height are set together, since either one alone is cleared. 0xFFFF is the largest
    // value their two bytes hold.
    r.windowWidth = r.windowHeight = 0xFFFF;
    EXPECT_TRUE(SameRecord(Decode(Encode(r)), r));
}

// A record written before the desktop could follow the window (354 bytes)
// has not chosen: the start-up decides from its screen mode.
TEST(ConfigRecord, ARecordWithoutTheDesktopFieldsHasNotChosenItsDesktop) {
    const std::vector<uint8_t> full = Encode(Customised());
    // 354 bytes end before desktopFollowsWindow at 355, so every desktop field takes its
    // not-chosen value. videoMode at 267 is still read from the record.
    const ConfigRecord old = DecodeConfigRecord(full.data(), 354);
    EXPECT_EQ(old.desktopFollowsWindow, kDesktopNotChosen);
    EXPECT_EQ(old.desktopScale, 0);
    EXPECT_EQ(old.windowWidth, 0);
    EXPECT_EQ(old.videoMode, 0x105) << "the screen mode it kept is read";
    const ConfigRecord now = Decode(full);
    EXPECT_EQ(now.desktopFollowsWindow, 1);
    EXPECT_EQ(now.desktopScale, 3);
    EXPECT_EQ(now.windowWidth, 1917);
    EXPECT_EQ(now.windowHeight, 1163);
}

TEST(ConfigRecord, APathWithoutItsTerminatorIsDropped) {
    std::vector<uint8_t> bytes = Encode(DefaultConfigRecord());
    std::memset(&bytes[50], 'a', 80);   // moduleDirectory fills its field
    std::memset(&bytes[166], 'b', 79);  // instrumentDirectory ends in its last byte
    // The module path has no terminator anywhere in its 80 bytes and is read as empty. The
    // instrument path's last byte, offset 245, is left as encoded, and the path reads in full.
    const ConfigRecord r = Decode(bytes);
    EXPECT_STREQ(r.moduleDirectory, "");
    EXPECT_EQ(std::string(r.instrumentDirectory), std::string(79, 'b'));
}

TEST(ConfigRecord, APathThatDoesNotFitIsNotStoredCut) {
    // The field is filled with 'x' first, so a failed store is seen to write an empty string
    // rather than leave the old bytes.
    char field[kConfigPathField];
    std::memset(field, 'x', sizeof field);
    // 79 characters plus the terminator fill the field, and the path is stored whole.
    EXPECT_TRUE(StoreConfigPath(field, std::string(79, 'p')));
    EXPECT_EQ(std::string(field), std::string(79, 'p'));
    // "/music/a-long-name" cut to 79 bytes would be another directory.
    EXPECT_FALSE(StoreConfigPath(field, std::string(80, 'p')));
    EXPECT_STREQ(field, "");
    // A path with an embedded NUL is refused as well, because stored it would read back as a
    // different, shorter path.
    EXPECT_FALSE(StoreConfigPath(field, std::string("/a\0/b", 5)));
    EXPECT_STREQ(field, "");
}

TEST(ConfigRecord, ARecordCutAtAnyOffsetReadsAsASaneRecord) {
    const std::vector<uint8_t> full = Encode(Customised());
    std::vector<uint8_t> garbage(kConfigRecordBytes);
    // The bytes start at 0x80 and step by 37, wrapping, so the fields get arbitrary values, many
    // of them out of range.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(0x80 + i * 37);
    const std::vector<const std::vector<uint8_t>*> sources = {&full, &garbage};
    for (const std::vector<uint8_t>* source : sources) {
        // The cuts run from 0 up to and including the full length, so each field is tried both
        // present and missing.
        for (size_t cut = 0; cut <= kConfigRecordBytes; ++cut) {
            const ConfigRecord r = DecodeConfigRecord(source->data(), cut);
            ConfigRecord again = r;
            SanitizeConfigRecord(again);
            // Sanitizing a decoded record must change nothing. Each decoded record, at any length
            // and from either source, must already meet the sanitizer's rules.
            ASSERT_TRUE(SameRecord(again, r)) << "cut at " << cut;
            ASSERT_TRUE(IsConfigVideoMode(r.videoMode)) << cut;
            ASSERT_TRUE(r.newPatternRows >= 1 && r.newPatternRows <= 999) << cut;
            ASSERT_NE(std::memchr(r.moduleDirectory, 0, kConfigPathField), nullptr) << cut;
        }
    }
}

}  // namespace
