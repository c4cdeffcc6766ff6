/*
 * Checks that tune strings and single tones become exact timer divisors and tick counts, in two
 * variants with different arithmetic. The parser hands over each note or rest through a callback
 * while it reads, and the helpers collect these beside the result, so a test can also see what was
 * queued before an error. Settings live in a MusicState that parsing changes in place; table cases
 * get a fresh one, tests of carrying over keep one across calls. The expected numbers come from
 * whole-number division at each step, so the order of the divisions matters.
 */
#include "sound/tune.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace console::detail {
namespace {

struct Parsed {
    TuneResult result;
    std::vector<SoundEntry> entries;
};

Parsed parse(std::string_view tune, MusicState& music, Variant variant = Variant::one) {
    Parsed parsed;
    parsed.result =
        parse_tune(tune, music, variant, [&](const SoundEntry& e) { parsed.entries.push_back(e); });
    return parsed;
}

// The state ends with the call, so every case starts from the defaults the expected values rest
// on: octave 4, L4, T120 and normal articulation.
Parsed parse_fresh(std::string_view tune, Variant variant = Variant::one) {
    MusicState music;
    return parse(tune, music, variant);
}

// The whole time slot of a note, whatever the articulation: 255 + 36, 146 + 145 and 291 + 0 are
// all 291.
unsigned total(const SoundEntry& e) { return e.duration + e.gap; }

// The PC's own examples: length and tempo carried over, a rest, and a tempo change.
TEST(Tune, CarriedOverLengthAndTempo) {
    MusicState music;
    ASSERT_TRUE(parse("l8 t120", music).result.ok);
    // N8 is queued before L4 is read, so it still has the eighth of the call before: 139825 / 120
    // = 1165, 1165 / 8 = 145, of which 145 / 8 = 18 is silent and 127 sounds.
    auto parsed = parse("n8 l4 t120", music);
    ASSERT_TRUE(parsed.result.ok);
    ASSERT_EQ(parsed.entries.size(), 1u);
    EXPECT_EQ(parsed.entries[0], (SoundEntry{12052, 127, 18}));
    EXPECT_EQ(music.length, 4);
    EXPECT_EQ(music.whole_note_ticks, 1165);
}

TEST(Tune, RestAtTempo120) {
    auto parsed = parse_fresh("t120 p4");
    ASSERT_EQ(parsed.entries.size(), 1u);
    // A rest is an entry like a note, with divisor 36: 1193180 / 36 is about 33 kHz, too high to
    // hear.
    EXPECT_EQ(parsed.entries[0], (SoundEntry{36, 255, 36}));
    EXPECT_EQ(total(parsed.entries[0]), 291u);
}

TEST(Tune, QuarterNoteAtTempo165AfterEighths) {
    MusicState music;
    music.length = 8;
    auto parsed = parse("t165 a b c d4 a b c d4 g e g e f4", music);
    ASSERT_TRUE(parsed.result.ok);
    ASSERT_EQ(parsed.entries.size(), 13u);
    // 139825 / 165 = 847, which gives 847 / 8 = 105 for an eighth and 847 / 4 = 211 for a quarter.
    EXPECT_EQ(music.whole_note_ticks, 847);
    EXPECT_EQ(total(parsed.entries[0]), 105u);  // a at L8
    EXPECT_EQ(total(parsed.entries[3]), 211u);  // d4
    EXPECT_EQ(parsed.entries[3].divisor, 16070 >> 4);
    EXPECT_EQ(total(parsed.entries[12]), 211u);  // f4
}

// A divisor is the octave 0 value shifted right once per octave. N counts semitones from 1, so n49
// lies 48 semitones, or four octaves, above n1 and equals c in octave 4: 18078 >> 4 = 1129. At
// either end of the range > and < leave the octave as it is.
TEST(Tune, CommandsVariantOne) {
    struct Case {
        std::string tune;
        SoundEntry want;  // the last entry queued
    };
    // The normal gap is an eighth of the slot, rounded down, and the sound is what remains, so no
    // tick is lost: for c4. the slot 436 splits into 54 and 382.
    const std::vector<Case> cases = {
        {"c", {18078 >> 4, 255, 36}},
        {"C", {18078 >> 4, 255, 36}},
        {"c#", {17016 >> 4, 255, 36}},
        {"c+", {17016 >> 4, 255, 36}},
        {"d-", {17016 >> 4, 255, 36}},
        {"b-", {10220 >> 4, 255, 36}},
        {"o0 a", {10847, 255, 36}},
        {"o6 b", {9642 >> 6, 255, 36}},
        {"o6 > c", {18078 >> 6, 255, 36}},
        {"o0 < c", {18078, 255, 36}},
        {"o3 > c", {18078 >> 4, 255, 36}},
        {"o3 < c", {18078 >> 2, 255, 36}},
        {"c8", {18078 >> 4, 127, 18}},
        {"c8 c", {18078 >> 4, 255, 36}},  // the length was for that note only
        {"l16 c", {18078 >> 4, 63, 9}},
        {"c4.", {18078 >> 4, 382, 54}},   // 291 + 145
        {"c4..", {18078 >> 4, 445, 63}},  // 291 + 145 + 72
        {"c . .", {18078 >> 4, 445, 63}},
        {"ms c", {18078 >> 4, 146, 145}},
        {"ml c", {18078 >> 4, 291, 0}},
        {"ml mn c", {18078 >> 4, 255, 36}},
        {"ml p", {36, 291, 0}},
        {"p8", {36, 127, 18}},
        {"n0", {36, 255, 36}},
        {"n1", {18078, 255, 36}},
        {"n48", {9642 >> 3, 255, 36}},
        {"n84", {9642 >> 6, 255, 36}},
        {"n9.", {11418, 382, 54}},
        {"l8 n49", {18078 >> 4, 127, 18}},
        {"t255 c64", {18078 >> 4, 7, 1}},        // 548 / 64 = 8
        {"t32 c1", {18078 >> 4, 3823, 546}},     // 4369
        {"T 200 L 2 E", {14463 >> 4, 306, 43}},  // 699 / 2 = 349
        {"c,d;e", {14463 >> 4, 255, 36}},
        {"mb c", {18078 >> 4, 255, 36}},
    };
    for (const auto& [tune, want] : cases) {
        auto parsed = parse_fresh(tune);
        ASSERT_TRUE(parsed.result.ok) << tune;
        // Calling back() on an empty vector is undefined, so this has to stop the test first.
        ASSERT_FALSE(parsed.entries.empty()) << tune;
        EXPECT_EQ(parsed.entries.back(), want) << tune;
    }
}

TEST(Tune, CommandsWithoutNotesQueueNothing) {
    for (std::string tune : {"", "  ,;", "t200", "l16 o2 > < mn ml ms mf mb", "\t\n"}) {
        auto parsed = parse_fresh(tune);
        EXPECT_TRUE(parsed.result.ok) << tune;
        EXPECT_TRUE(parsed.entries.empty()) << tune;
    }
}

TEST(Tune, MusicStateCarriesOverCalls) {
    MusicState music;
    ASSERT_TRUE(parse("t150 l8 o2 ms mb", music).result.ok);
    auto parsed = parse("c", music);
    ASSERT_EQ(parsed.entries.size(), 1u);
    // W = 139825 / 150 = 932, an eighth 116, staccato halves it.
    EXPECT_EQ(parsed.entries[0], (SoundEntry{18078 >> 2, 58, 58}));
    EXPECT_EQ(music.mode, PlayMode::background);
    // MF and MB change only the mode; MS set beside MB above still halved the note.
    ASSERT_TRUE(parse("mf", music).result.ok);
    EXPECT_EQ(music.mode, PlayMode::foreground);
}

// A number too long for an integer has to be refused, not wrapped round into the valid range. A
// note with a bad length or accidental is not queued at all.
TEST(Tune, ErrorsVariantOne) {
    struct Case {
        std::string tune;
        std::size_t notes_before;  // queued before the error
        // Where the failing command starts, not the character that spoils it: "c d e# f" gives 4,
        // the e, though the # is at 5.
        std::size_t error_at;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"e#", 0, 0}, {"b#", 0, 0}, {"c-", 0, 0}, {"f-", 0, 0}, {"E+", 0, 0}, {"B+", 0, 0},
        {"l", 0, 0}, {"l0", 0, 0}, {"l65", 0, 0}, {"l-4", 0, 0},
        {"t", 0, 0}, {"t31", 0, 0}, {"t256", 0, 0},
        {"o", 0, 0}, {"o7", 0, 0}, {"o-1", 0, 0},
        {"n", 0, 0}, {"n85", 0, 0}, {"n-1", 0, 0},
        {"c0", 0, 0}, {"c65", 0, 0}, {"p0", 0, 0}, {"p65", 0, 0},
        {"x", 0, 0}, {"h", 0, 0}, {"$", 0, 0}, {"\r", 0, 0}, {"#", 0, 0}, {".", 0, 0},
        {"m", 0, 0}, {"mx", 0, 0}, {"o=3;", 0, 0}, {"xa$;", 0, 0},
        {"l99999999999999999999999999999999", 0, 0},
        {"t99999999999999999999999999999999", 0, 0},
        {"c d e# f", 2, 4},
        {"cde l8 c l", 4, 9},
    };
    // clang-format on
    for (const auto& [tune, notes_before, error_at] : cases) {
        auto parsed = parse_fresh(tune);
        EXPECT_FALSE(parsed.result.ok) << tune;
        EXPECT_EQ(parsed.entries.size(), notes_before) << tune;
        EXPECT_EQ(parsed.result.error_at, error_at) << tune;
    }
}

// Settings read before an error stay in force, as the PC leaves them.
TEST(Tune, StateBeforeAnErrorStays) {
    MusicState music;
    EXPECT_FALSE(parse("t200 l8 o2 z", music).result.ok);
    EXPECT_EQ(music.tempo, 200);
    EXPECT_EQ(music.length, 8);
    EXPECT_EQ(music.octave, 2);
}

TEST(Tune, LongHostileTunesEndQuickly) {
    // Each dot adds half of what the one before added, rounded down. From 291 that reaches 1 after
    // eight dots and then 0, so the other dots add nothing and the sum cannot overflow.
    std::string dots = "c" + std::string(1'000'000, '.');
    auto parsed = parse_fresh(dots);
    ASSERT_TRUE(parsed.result.ok);
    ASSERT_EQ(parsed.entries.size(), 1u);
    EXPECT_EQ(total(parsed.entries[0]), 291u + 145 + 72 + 36 + 18 + 9 + 4 + 2 + 1);

    std::string notes(200'000, 'a');
    EXPECT_EQ(parse_fresh(notes).entries.size(), notes.size());

    std::string digits = "c" + std::string(100'000, '9');
    EXPECT_FALSE(parse_fresh(digits).result.ok);

    // The position is that of the q, so skipped blanks count towards it.
    std::string spaces = std::string(500'000, ' ') + "q";
    auto bad = parse_fresh(spaces);
    EXPECT_FALSE(bad.result.ok);
    EXPECT_EQ(bad.result.error_at, 500'000u);
}

// This variant goes through whole hertz: the octave 6 frequency is halved once per octave below 6,
// rounded to the nearest, and only then divides 1193180. The results differ from variant one: n1
// gives 1193180 / 65 = 18356, not 18078.
TEST(Tune, PitchVariantTwo) {
    struct Case {
        std::string tune;
        std::uint16_t divisor;
    };
    const std::vector<Case> cases = {
        {"c", 1193180 / 1047},  // 4186 / 4 = 1046.5, rounded up
        {"a", 1193180 / 1760},
        {"o6 a", 1193180 / 7040},
        {"o6 b", 1193180 / 7902},
        {"o0 c", 1193180 / 65},    // 4186 / 64 = 65.4
        {"o0 c#", 1193180 / 69},   // 4435 / 64 = 69.3
        {"o3 f#", 1193180 / 740},  // 5920 / 8
        {"n1", 1193180 / 65},
        {"n84", 1193180 / 7902},
        {"p", 36},
        {"n0", 36},
    };
    for (const auto& [tune, divisor] : cases) {
        auto parsed = parse_fresh(tune, Variant::two);
        ASSERT_EQ(parsed.entries.size(), 1u) << tune;
        EXPECT_EQ(parsed.entries[0].divisor, divisor) << tune;
    }
}

// Sound and gap are each rounded down on their own, so their sum can fall short of d: 300 gives
// 262 and 37. Staccato sounds for three quarters of the slot here, against half in variant one.
TEST(Tune, DurationVariantTwo) {
    struct Case {
        std::string tune;
        std::uint32_t sound;
        std::uint16_t gap;
    };
    // d = 96000 / (T * length) in 2/3 ticks; each part then becomes v + v / 2 ticks.
    const std::vector<Case> cases = {
        {"c", 262, 37},         // d 200: 175 and 25
        {"ml c", 300, 0},       // 200
        {"ms c", 225, 75},      // 150 and 50
        {"c4.", 393, 55},       // d 300: 262 and 37
        {"t255 c64", 6, 0},     // d 5: 4 and 0
        {"t32 c1", 3937, 562},  // d 3000: 2625 and 375
        {"l8 p", 130, 18},      // d 100: 87 and 12
    };
    for (const auto& [tune, sound, gap] : cases) {
        auto parsed = parse_fresh(tune, Variant::two);
        ASSERT_EQ(parsed.entries.size(), 1u) << tune;
        EXPECT_EQ(parsed.entries[0].duration, sound) << tune;
        EXPECT_EQ(parsed.entries[0].gap, gap) << tune;
    }
}

TEST(Tune, ErrorsVariantTwo) {
    for (std::string tune : {"e#", "c-", "l0", "t20", "o9", "n99", "c 70", "k"}) {
        EXPECT_FALSE(parse_fresh(tune, Variant::two).result.ok) << tune;
    }
}

// The frequency is rounded to whole hertz before the division: 440.4 becomes 440 and gives 2711,
// where dividing by 440.4 would give 2709. A clock tick is 32 engine ticks, rounded to the
// nearest, so 0.3 gives 9.6 and then 10.
TEST(Tone, EntriesVariantOne) {
    struct Case {
        float hz;
        float clock_ticks;
        SoundEntry want;
    };
    const std::vector<Case> cases = {
        {900, 3, {1325, 96, 0}},
        {500, 4, {2386, 128, 0}},
        {37, 1, {32248, 32, 0}},
        {32767, 1, {36, 32, 0}},
        {1000, 0.3f, {1193, 10, 0}},
        {1000, 0.01f, {1193, 1, 0}},  // at least one engine tick
        {1000, 0, {1193, 1, 0}},
        {440.4f, 2, {2711, 64, 0}},
        {1000, 67108864, {1193, 2147483648u, 0}},
    };
    for (const auto& [hz, ticks, want] : cases) {
        auto entry = tone_entry(Variant::one, hz, ticks);
        // A refused tone gives an empty result, which must not be dereferenced below.
        ASSERT_TRUE(entry) << hz << " " << ticks;
        EXPECT_EQ(*entry, want) << hz << " " << ticks;
    }
}

// A clock tick counts 22 units here. The cap comes before the step v + v / 2, so the longest entry
// is 65535 + 32767 = 98302. Zero ticks stay zero, unlike in variant one, and 0 Hz is accepted and
// gives the divisor of a rest.
TEST(Tone, EntriesVariantTwo) {
    struct Case {
        float hz;
        float clock_ticks;
        SoundEntry want;
    };
    const std::vector<Case> cases = {
        {0, 1, {36, 33, 0}},  // 22, times 3/2
        {1000, 1, {1193, 33, 0}},
        {1000, 0.5f, {1193, 16, 0}},     // 11
        {100, 3000, {11931, 98302, 0}},  // 66000 capped at 65535
        {1000, 0, {1193, 0, 0}},
        {1000, 1e9f, {1193, 98302, 0}},  // no upper limit: the cap applies
    };
    for (const auto& [hz, ticks, want] : cases) {
        auto entry = tone_entry(Variant::two, hz, ticks);
        ASSERT_TRUE(entry) << hz << " " << ticks;
        EXPECT_EQ(*entry, want) << hz << " " << ticks;
    }
}

// Variant one takes 37 to 32767 Hz. The tick value just over the limit is 67108880 because floats
// of that size are 8 apart: 67108865 would round back to 67108864, which is accepted.
TEST(Tone, OutOfRange) {
    struct Case {
        Variant variant;
        float hz;
        float clock_ticks;
    };
    // NaN compares false with both limits, so a check written as "below the lowest or above the
    // highest" would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // clang-format off
    const std::vector<Case> cases = {
        {Variant::one, 36, 1},   {Variant::one, 0, 1},     {Variant::one, 32768, 1},
        {Variant::one, -440, 1}, {Variant::one, 440, -1},  {Variant::one, 440, 67108880},
        {Variant::one, nan, 1},  {Variant::one, 440, nan},
        {Variant::two, 1, 1},    {Variant::two, 36, 1},    {Variant::two, -1, 1},
        {Variant::two, 40000, 1}, {Variant::two, 440, -0.5f},
    };
    // clang-format on
    for (const auto& [variant, hz, ticks] : cases) {
        EXPECT_FALSE(tone_entry(variant, hz, ticks)) << hz << " " << ticks;
    }
}

}  // namespace
}  // namespace console::detail
