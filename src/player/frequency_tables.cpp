// Frequency tables, sample tuning and the two frequency modes.
#include "player/frequency_tables.h"

#include "platform/interrupt_lock.h"
#include "player/play_rules.h"
#include "player/play_state.h"
#include "song/song.h"
#include "sound/sound_device.h"

// Frequencies for one octave of linear periods, in falling order: a higher index is a lower
// frequency. NearestLinearIndex's scan depends on this order.
const uint16_t linearFrequencies[kLinearTableSize] = {
    8363, 8355, 8347, 8340, 8332, 8325, 8317, 8310, 8302, 8295, 8287, 8280,
    8272, 8265, 8257, 8250, 8243, 8235, 8228, 8220, 8213, 8205, 8198, 8191,
    8183, 8176, 8169, 8161, 8154, 8146, 8139, 8132, 8124, 8117, 8110, 8102,
    8095, 8088, 8081, 8073, 8066, 8059, 8051, 8044, 8037, 8030, 8022, 8015,
    8008, 8001, 7993, 7986, 7979, 7972, 7965, 7958, 7950, 7943, 7936, 7929,
    7922, 7915, 7907, 7900, 7893, 7886, 7879, 7872, 7865, 7858, 7850, 7843,
    7836, 7829, 7822, 7815, 7808, 7801, 7794, 7787, 7780, 7773, 7766, 7759,
    7752, 7745, 7738, 7731, 7724, 7717, 7710, 7703, 7696, 7689, 7682, 7675,
    7668, 7661, 7655, 7648, 7641, 7634, 7627, 7620, 7613, 7606, 7600, 7593,
    7586, 7579, 7572, 7565, 7558, 7552, 7545, 7538, 7531, 7524, 7518, 7511,
    7504, 7497, 7491, 7484, 7477, 7470, 7464, 7457, 7450, 7443, 7437, 7430,
    7423, 7417, 7410, 7403, 7396, 7390, 7383, 7376, 7370, 7363, 7357, 7350,
    7343, 7337, 7330, 7323, 7317, 7310, 7304, 7297, 7290, 7284, 7277, 7271,
    7264, 7258, 7251, 7245, 7238, 7231, 7225, 7218, 7212, 7205, 7199, 7192,
    7186, 7179, 7173, 7166, 7160, 7154, 7147, 7141, 7134, 7128, 7121, 7115,
    7108, 7102, 7096, 7089, 7083, 7076, 7070, 7064, 7057, 7051, 7045, 7038,
    7032, 7026, 7019, 7013, 7007, 7000, 6994, 6988, 6981, 6975, 6969, 6962,
    6956, 6950, 6944, 6937, 6931, 6925, 6919, 6912, 6906, 6900, 6894, 6887,
    6881, 6875, 6869, 6863, 6856, 6850, 6844, 6838, 6832, 6826, 6819, 6813,
    6807, 6801, 6795, 6789, 6783, 6776, 6770, 6764, 6758, 6752, 6746, 6740,
    6734, 6728, 6722, 6716, 6709, 6703, 6697, 6691, 6685, 6679, 6673, 6667,
    6661, 6655, 6649, 6643, 6637, 6631, 6625, 6619, 6613, 6607, 6601, 6595,
    6589, 6584, 6578, 6572, 6566, 6560, 6554, 6548, 6542, 6536, 6530, 6524,
    6518, 6513, 6507, 6501, 6495, 6489, 6483, 6477, 6472, 6466, 6460, 6454,
    6448, 6442, 6437, 6431, 6425, 6419, 6413, 6408, 6402, 6396, 6390, 6385,
    6379, 6373, 6367, 6362, 6356, 6350, 6344, 6339, 6333, 6327, 6321, 6316,
    6310, 6304, 6299, 6293, 6287, 6282, 6276, 6270, 6265, 6259, 6253, 6248,
    6242, 6236, 6231, 6225, 6220, 6214, 6208, 6203, 6197, 6192, 6186, 6180,
    6175, 6169, 6164, 6158, 6153, 6147, 6141, 6136, 6130, 6125, 6119, 6114,
    6108, 6103, 6097, 6092, 6086, 6081, 6075, 6070, 6064, 6059, 6053, 6048,
    6043, 6037, 6032, 6026, 6021, 6015, 6010, 6004, 5999, 5994, 5988, 5983,
    5977, 5972, 5967, 5961, 5956, 5951, 5945, 5940, 5934, 5929, 5924, 5918,
    5913, 5908, 5902, 5897, 5892, 5886, 5881, 5876, 5870, 5865, 5860, 5855,
    5849, 5844, 5839, 5834, 5828, 5823, 5818, 5812, 5807, 5802, 5797, 5792,
    5786, 5781, 5776, 5771, 5765, 5760, 5755, 5750, 5745, 5740, 5734, 5729,
    5724, 5719, 5714, 5709, 5703, 5698, 5693, 5688, 5683, 5678, 5673, 5667,
    5662, 5657, 5652, 5647, 5642, 5637, 5632, 5627, 5622, 5617, 5611, 5606,
    5601, 5596, 5591, 5586, 5581, 5576, 5571, 5566, 5561, 5556, 5551, 5546,
    5541, 5536, 5531, 5526, 5521, 5516, 5511, 5506, 5501, 5496, 5491, 5486,
    5481, 5476, 5471, 5466, 5462, 5457, 5452, 5447, 5442, 5437, 5432, 5427,
    5422, 5417, 5412, 5408, 5403, 5398, 5393, 5388, 5383, 5378, 5374, 5369,
    5364, 5359, 5354, 5349, 5344, 5340, 5335, 5330, 5325, 5320, 5316, 5311,
    5306, 5301, 5296, 5292, 5287, 5282, 5277, 5273, 5268, 5263, 5258, 5254,
    5249, 5244, 5239, 5235, 5230, 5225, 5221, 5216, 5211, 5206, 5202, 5197,
    5192, 5188, 5183, 5178, 5174, 5169, 5164, 5160, 5155, 5150, 5146, 5141,
    5136, 5132, 5127, 5123, 5118, 5113, 5109, 5104, 5099, 5095, 5090, 5086,
    5081, 5076, 5072, 5067, 5063, 5058, 5054, 5049, 5044, 5040, 5035, 5031,
    5026, 5022, 5017, 5013, 5008, 5004, 4999, 4995, 4990, 4986, 4981, 4977,
    4972, 4968, 4963, 4959, 4954, 4950, 4945, 4941, 4936, 4932, 4927, 4923,
    4919, 4914, 4910, 4905, 4901, 4896, 4892, 4888, 4883, 4879, 4874, 4870,
    4866, 4861, 4857, 4852, 4848, 4844, 4839, 4835, 4831, 4826, 4822, 4818,
    4813, 4809, 4805, 4800, 4796, 4792, 4787, 4783, 4779, 4774, 4770, 4766,
    4761, 4757, 4753, 4748, 4744, 4740, 4736, 4731, 4727, 4723, 4719, 4714,
    4710, 4706, 4702, 4697, 4693, 4689, 4685, 4680, 4676, 4672, 4668, 4664,
    4659, 4655, 4651, 4647, 4643, 4638, 4634, 4630, 4626, 4622, 4617, 4613,
    4609, 4605, 4601, 4597, 4593, 4588, 4584, 4580, 4576, 4572, 4568, 4564,
    4559, 4555, 4551, 4547, 4543, 4539, 4535, 4531, 4527, 4523, 4518, 4514,
    4510, 4506, 4502, 4498, 4494, 4490, 4486, 4482, 4478, 4474, 4470, 4466,
    4462, 4458, 4454, 4450, 4446, 4442, 4438, 4434, 4430, 4426, 4422, 4418,
    4414, 4410, 4406, 4402, 4398, 4394, 4390, 4386, 4382, 4378, 4374, 4370,
    4366, 4362, 4358, 4354, 4350, 4346, 4343, 4339, 4335, 4331, 4327, 4323,
    4319, 4315, 4311, 4307, 4304, 4300, 4296, 4292, 4288, 4284, 4280, 4276,
    4273, 4269, 4265, 4261, 4257, 4253, 4249, 4246, 4242, 4238, 4234, 4230,
    4227, 4223, 4219, 4215, 4211, 4208, 4204, 4200, 4196, 4192, 4189, 4185,
};

// One period per semitone of an octave, indexed by the semitone position in ComputeAmigaPeriods,
// then scaled to the sample's frequency and shifted per octave.
const uint16_t amigaBasePeriods[12] = {1712, 1616, 1524, 1440, 1356, 1280,
                                       1208, 1140, 1076, 1016, 960,  906};

namespace {

// ComputeSampleTuning halves or doubles a sample frequency until it lies between these two bounds,
// so it can be matched to a table entry.
constexpr uint32_t kLowestTableFrequency = 4185;
constexpr uint32_t kHighestTableFrequency = 8363;
// PeriodicFrequencyOfPeriod divides this by a periodic period when the Amiga clock rule is off.
constexpr uint32_t kPeriodicClock = 14318182;
// Four times the PAL Amiga's clock, at which modules of that machine sound.
constexpr uint32_t kAmigaPalClock = 14187580;
// Multiplied in before dividing by the sample frequency, so a sample at 8363 Hz gets 256 times the
// base period; for entry 0 that is 1712 × 256 = 438272.
constexpr uint32_t kAmigaScale = 256 * 8363;

uint16_t LinearBasePeriod(int64_t baseNote) {
    // Each base note adds 64: base note 48 gives 7680, base note 60 gives 8448.
    return static_cast<uint16_t>((baseNote - 48) * 64 + 7680);
}

// Index of the table entry nearest to f (4185 <= f <= 8363), the earlier one
// when both neighbours are equally near.
int NearestLinearIndex(uint32_t f) {
    int i = 0;
    while (i < kLinearTableSize - 1 && linearFrequencies[i] > f) ++i;
    // The scan stops at the first entry not above f, and the entry before it is chosen when it is
    // nearer. For f = 8360 the scan stops at 8355, 5 away; 8363 is only 3 away, so index 0 is
    // returned.
    if (i > 0) {
        int64_t here = static_cast<int64_t>(linearFrequencies[i]) - f;
        int64_t before = static_cast<int64_t>(linearFrequencies[i - 1]) - f;
        if ((here < 0 ? -here : here) > (before < 0 ? -before : before)) --i;
    }
    return i;
}

// Floor division and its remainder for a positive divisor.
void FloorDivide(int64_t value, int64_t divisor, int64_t& quotient, int64_t& remainder) {
    // C++ division truncates toward zero, so a negative remainder is moved up by one divisor: -5 /
    // 12 gives quotient -1, remainder 7 instead of 0 and -5.
    quotient = value / divisor;
    remainder = value % divisor;
    if (remainder < 0) {
        remainder += divisor;
        --quotient;
    }
}

// Fills amigaPeriods for every note, starting at note 0 with the semitone and octave shift found
// from the base note. The caller must ensure a nonzero frequency, because it is a divisor;
// ComputeSampleTuning returns before calling here when it is zero.
void ComputeAmigaPeriods(Sample& sample) {
    // Octave position of note 0 relative to the base note: n is the
    // semitone within the octave, s the right shift of the octave.
    int64_t octaves = 0;
    int64_t semitone = 0;
    // For base note 48: 24 - 48 = -24 gives octaves -2 and semitone 0, so shift starts at 4. With
    // 8363 Hz, note 0 then gets 438272 >> 4 = 27392 and note 24 gets 438272 >> 6 = 6848.
    FloorDivide(24 - static_cast<int64_t>(sample.baseNote), 12, octaves, semitone);
    int64_t shift = 6 + octaves;
    for (int note = 0; note < kNoteCount; ++note) {
        uint32_t scaled = amigaBasePeriods[semitone] * kAmigaScale / sample.frequency;
        uint64_t period;
        // Shifting a 32-bit value by 32 or more is undefined, so such octaves get period 0, and
        // deep left shifts saturate instead.
        if (shift >= 32) {
            period = 0;
        } else if (shift >= 0) {
            period = scaled >> shift;
        } else {
            // Base notes far above the notes played: the period doubles per
            // octave below, up to what the table can hold.
            period = shift <= -32 ? UINT64_MAX : static_cast<uint64_t>(scaled) << -shift;
        }
        // Saturating to UINT32_MAX keeps very low notes at the largest period the table holds, so
        // they do not wrap to a small one.
        sample.amigaPeriods[note] = period > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(period);
        // Every twelve notes the semitone wraps to 0 and the shift grows by one, halving the
        // period for the next octave.
        if (++semitone == 12) {
            semitone = 0;
            ++shift;
        }
    }
}

}  // namespace

// Sets linearPeriod and, for a nonzero frequency, amigaPeriods. Returns 1 when the frequency is
// zero, leaving amigaPeriods untouched, and 0 otherwise.
int ComputeSampleTuning(Sample& sample) {
    uint16_t period = LinearBasePeriod(sample.baseNote);
    uint32_t f = sample.frequency;
    // Each halving of the frequency takes one octave, kLinearTableSize, off the period: 16726 Hz
    // becomes 8363 with the period lowered by one table size.
    while (f > kHighestTableFrequency) {
        f /= 2;
        period = static_cast<uint16_t>(period - kLinearTableSize);
    }
    // Halving a value above 8363 never reaches 0, so this branch is taken only for a zero
    // frequency.
    if (f == 0) {
        sample.linearPeriod = period;
        return 1;
    }
    // Each doubling puts one octave back: 2000 Hz becomes 4000 and then 8000, adding two table
    // sizes.
    while (f < kLowestTableFrequency) {
        f *= 2;
        period = static_cast<uint16_t>(period + kLinearTableSize);
    }
    // The offset within the octave is the index of the nearest table entry to the folded
    // frequency.
    sample.linearPeriod = static_cast<uint16_t>(period + NearestLinearIndex(f));
    ComputeAmigaPeriods(sample);
    return 0;
}

int32_t LinearPeriodOfNote(const Sample* sample, int note) {
    if (!sample) return 0;
    // Each note up lowers the period by 64. The result wraps as a 16-bit value, and a null sample
    // gives 0.
    return static_cast<uint16_t>(sample->linearPeriod - 64 * note);
}

int32_t PeriodicPeriodOfNote(const Sample* sample, int note) {
    // Notes outside 0..kNoteCount-1 and a null sample give 0. Saturated table periods are cut to
    // INT32_MAX so they stay positive.
    if (!sample || note < 0 || note >= kNoteCount) return 0;
    uint32_t period = sample->amigaPeriods[note];
    return period > INT32_MAX ? INT32_MAX : static_cast<int32_t>(period);
}

int32_t LinearFrequencyOfPeriod(int32_t period) {
    uint32_t p = static_cast<uint16_t>(period);
    if (p == 0) return 0;
    // The quotient is the octave and the remainder the table index. A period of six table sizes
    // gives entry 0 × 64 >> 6, which is entry 0 itself.
    uint32_t octave = p / kLinearTableSize;
    // A shift of 32 or more is undefined on 32-bit values, so such periods give frequency 0.
    if (octave >= 32) return 0;
    return static_cast<int32_t>((static_cast<uint32_t>(linearFrequencies[p % kLinearTableSize]) * 64) >>
                                octave);
}

namespace {

// Periodic periods are used whole so the lowest notes of low-rate samples
// keep their pitch; only a period slid below zero wraps as a 16-bit one.
uint32_t PeriodicPeriodValue(int32_t period) {
    // Example: a period slid to -4 is read as 65532.
    return period < 0 ? static_cast<uint16_t>(period) : static_cast<uint32_t>(period);
}

}  // namespace

int32_t PeriodicFrequencyOfPeriod(int32_t period) {
    uint32_t p = PeriodicPeriodValue(period);
    if (p == 0) return 0;
    // Capped at kMaxVoiceFrequency. A period of 428 gives 14318182 / 428 = 33453 Hz.
    uint32_t hz = kPeriodicClock / p;
    return hz > static_cast<uint32_t>(kMaxVoiceFrequency) ? kMaxVoiceFrequency
                                                          : static_cast<int32_t>(hz);
}

void LinearSetFrequencyFromPeriod(int voice, int32_t period) {
    // A period that is zero as a 16-bit value leaves the voice at its previous frequency.
    if (static_cast<uint16_t>(period) == 0) return;
    VXA.SetVoiceFrequency(voice, LinearFrequencyOfPeriod(period));
}

void PeriodicSetFrequencyFromPeriod(int voice, int32_t period) {
    uint32_t p = PeriodicPeriodValue(period);
    if (p == 0) return;
    // The rule only chooses the clock; both paths apply the same cap at kMaxVoiceFrequency.
    if (!FollowsRule(PlayBehaviourAmigaClock)) {
        VXA.SetVoiceFrequency(voice, PeriodicFrequencyOfPeriod(period));
        return;
    }
    uint32_t hz = kAmigaPalClock / p;
    VXA.SetVoiceFrequency(voice, hz > static_cast<uint32_t>(kMaxVoiceFrequency) ? kMaxVoiceFrequency
                                                                             : static_cast<int32_t>(hz));
}

// Sets the two functions as a pair, so period lookup and frequency setting always belong to the
// same mode.
void InstallFrequencyMode(int32_t songFlags) {
    if (songFlags & SongLinearFrequencies) {
        playState.periodOfNote = LinearPeriodOfNote;
        playState.setVoicePeriod = LinearSetFrequencyFromPeriod;
    } else {
        playState.periodOfNote = PeriodicPeriodOfNote;
        playState.setVoicePeriod = PeriodicSetFrequencyFromPeriod;
    }
}

int32_t PeriodOfNote(const Sample* sample, int note) {
    // Until a mode is installed, lookups use the linear mode.
    PeriodOfNoteFunction function = playState.periodOfNote ? playState.periodOfNote : LinearPeriodOfNote;
    return function(sample, note);
}

void SetVoiceFrequencyFromPeriod(int voice, int32_t period) {
    SetVoicePeriodFunction function =
        playState.setVoicePeriod ? playState.setVoicePeriod : LinearSetFrequencyFromPeriod;
    function(voice, period);
}

void Song::SetFrequencyTable(int32_t newFlags) {
    // The flags are stored whatever song is attached; only the installed mode depends on
    // attachment.
    flags = newFlags;
    // A song being built by a loader must not switch the mode under the
    // song that plays meanwhile; the attached song's mode is what ticks use.
    platform::InterruptGuard guard;
    // The guard is held over both the check and the install, until the method returns. With no
    // song attached the new mode is installed too.
    if (playState.attachedSong == this || playState.attachedSong == nullptr) {
        InstallFrequencyMode(newFlags);
    }
}
