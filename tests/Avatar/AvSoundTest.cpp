// Avatar sounds through a recording port with an injected random source on
// the avatar clock: the sound table and the class fallbacks, the busy-fight
// sound after more than 15 hits in six seconds, the effects level gates of
// the material sounds, the whoosh variable and the random bit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Avatar/AvInt.h"
#include "Base/files/File.h"
#include "TestSupport/TestSupport.h"

namespace {

struct Played {
    std::u16string name;
    uint32_t flags;
    Vec3 position;
    float distance;
    std::vector<std::pair<uint32_t, int32_t>> vars;
    // Set by RecordRelease through the handle, which lets a test see that the module gave the
    // sound back.
    bool released = false;
};
std::vector<Played> g_played;
uint32_t g_random = 0;
uint32_t g_level = 2;

HSound RecordPlay(const char16_t *name, uint32_t flags, const Vec3 &position, float distance) {
    g_played.push_back({name, flags, position, distance, {}, false});
    // The handle is the sound's index plus one, so the first sound gets 1 and not a null handle;
    // RecordVar and RecordRelease subtract the one again. Clearing g_played starts the numbers
    // over, so a handle must not be used across a clear.
    return reinterpret_cast<HSound>(uintptr_t(g_played.size()));
}
void RecordVar(HSound sound, uint32_t id, int32_t value) {
    g_played.at(reinterpret_cast<uintptr_t>(sound) - 1).vars.push_back({id, value});
}
void RecordRelease(HSound sound) {
    g_played.at(reinterpret_cast<uintptr_t>(sound) - 1).released = true;
}
// The entries are positional: play, set a variable, release, effects level, random number. The
// last two read the globals at each call, so a test steers them by assignment.
const AvSoundPort kRecorder = {RecordPlay, RecordVar, RecordRelease, [] { return g_level; }, [] { return g_random; }};

std::u16string File(uint32_t id) {
    return FileIdName(id).name;
}

class AvSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorder is in place before the map is entered and removed only after it is left, so
        // sounds made by either step reach it too. The clear below then drops whatever entering
        // played.
        AvSoundSetPort(&kRecorder);
        AvClockReset();
        AvSoundMapEnter();
        g_played.clear();
        g_random = 0;
        g_level = 2;
    }
    void TearDown() override {
        AvSoundMapLeave();
        AvSoundSetPort(nullptr);
    }
    // Moves the avatar clock directly, so pauses of many seconds cost the test no time.
    static void Advance(double seconds) { g_av.clock += seconds; }
};

TEST_F(AvSoundTest, HitSoundsComeFromTheTableOrTheClassFallback) {
    const struct {
        uint32_t soundClass;
        uint32_t bits;
        uint32_t file;  // 0: nothing plays
    } cases[] = {
        {2, 0x1, 78310},  {2, 0x200, 78354}, {7, 0x10, 175316}, {1, 0x20, 89729},
        {0, 0x4, 78981},  // class 0 without a model: class 3 of the table
        {9, 0x1, 107746}, {14, 0x80, 111860}, {15, 0x1, 0}, {3, 0x400, 0},
    };
    for (const auto &c : cases) {
        // Each case starts with an empty record, so entry 0 is the sound of this case or there is
        // none.
        g_played.clear();
        AvSoundHit(nullptr, c.soundClass, c.bits, Vec3{1, 2, 3}, 700.0f, 0, 0, 0);
        if (!c.file) {
            EXPECT_TRUE(g_played.empty()) << c.soundClass;
            continue;
        }
        ASSERT_EQ(g_played.size(), 1u) << c.soundClass;
        EXPECT_EQ(g_played[0].name, File(c.file)) << c.soundClass;
        EXPECT_EQ(g_played[0].flags, kAvSoundFlagsScripted);
        EXPECT_EQ(g_played[0].distance, 700.0f);
        EXPECT_TRUE(g_played[0].released) << "the handle is not kept";
        EXPECT_TRUE(g_played[0].vars.empty());
    }
    g_played.clear();
    // The last three arguments, zero in the loop above, are 1 here and show up as the two
    // variables. The vectors compare in order, so the order in which the variables are set counts
    // too.
    AvSoundHit(nullptr, 2, 0x2, Vec3{}, 0.0f, 1, 1, 1);
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].flags, 0x2001u);
    EXPECT_EQ(g_played[0].vars, (std::vector<std::pair<uint32_t, int32_t>>{{0xd2064289, 1}, {0xd204d98e, 1}}));
}

TEST_F(AvSoundTest, SixteenHitsInSixSecondsMayAddTheBusyFightSound) {
    auto busy = [] {
        uint32_t n = 0;
        for (const Played &p : g_played)
            n += p.name == File(78952);
        return n;
    };
    // The hits fall at 0 to 4.9 s, all inside the six seconds, and the clock ends at 5.25 s.
    for (int i = 0; i < 15; ++i) {
        AvSoundHit(nullptr, 2, 0x1, Vec3{}, 0.0f, 0, 0, 0);
        Advance(0.35);
    }
    EXPECT_EQ(AvSoundHitRate(), 15u);
    // g_random is still 0, which would win the one chance in six, so the silence comes from the
    // count alone.
    EXPECT_EQ(busy(), 0u) << "fifteen hits are not busy";
    g_random = 1;  // 1 mod 6: no chance this time
    AvSoundHit(nullptr, 2, 0x1, Vec3{}, 0.0f, 0, 0, 0);
    EXPECT_EQ(AvSoundHitRate(), 16u);
    EXPECT_EQ(busy(), 0u);
    g_random = 6;  // 6 mod 6 = 0: the one chance in six
    AvSoundHit(nullptr, 2, 0x1, Vec3{}, 0.0f, 0, 0, 0);
    EXPECT_EQ(busy(), 1u);
    g_played.clear();
    // The random number still wins and the rate is above 15, so only the class can be what keeps
    // the second sound away.
    AvSoundHit(nullptr, 1, 0x1, Vec3{}, 0.0f, 0, 0, 0);
    EXPECT_EQ(g_played.size(), 1u) << "class 1 has no busy-fight sound";
    // Old buckets leave the window: 18 hits so far, the first ones 6.2 s ago.
    Advance(2.0);
    // The clock is now 7.25 s past the first hit. Counted exactly, the hits at 0, 0.35, 0.7 and
    // 1.05 s are too old: 18 - 4 + 1 = 15, just under the limit.
    AvSoundHit(nullptr, 2, 0x1, Vec3{}, 0.0f, 0, 0, 0);
    EXPECT_LT(AvSoundHitRate(), 16u);
    // A long pause starts the count afresh.
    Advance(20.0);
    AvSoundHit(nullptr, 2, 0x1, Vec3{}, 0.0f, 0, 0, 0);
    EXPECT_EQ(AvSoundHitRate(), 1u);
}

// At level 0 even a loud hit is silent, level 1 plays only loud ones, and level 2 plays both. The
// last row has flags without a sound, so it stays silent at level 2 as well.
TEST_F(AvSoundTest, MaterialSoundsFollowTheEffectsLevel) {
    const struct {
        uint32_t level, side, flags, loud, file;
    } cases[] = {
        {0, 1, 0x20, 1, 0},      {1, 1, 0x20, 0, 0},      {1, 1, 0x20, 1, 230128}, {2, 1, 0x20, 0, 230128},
        {2, 1, 0x242, 0, 230029}, {2, 0, 0x240, 0, 230106}, {2, 0, 0x40, 0, 230073}, {2, 0, 0x1, 0, 0},
    };
    for (const auto &c : cases) {
        g_played.clear();
        g_level = c.level;
        AvSoundHitMaterial(c.side, c.flags, Vec3{}, c.loud);
        if (!c.file) {
            EXPECT_TRUE(g_played.empty()) << c.level << " " << c.flags;
            continue;
        }
        ASSERT_EQ(g_played.size(), 1u);
        EXPECT_EQ(g_played[0].name, File(c.file));
        // A loud hit differs from a quiet one only by the added 0x2000.
        EXPECT_EQ(g_played[0].flags, c.loud ? 0x2041u : 0x41u);
    }
}

TEST_F(AvSoundTest, WhooshPlaysNearTheTargetWithItsTime) {
    AvSoundWhoosh(Vec3{0, 0, 0}, Vec3{100, -50, 10}, 1.0f, 0);
    AvSoundWhoosh(Vec3{0, 0, 0}, Vec3{100, -50, 10}, 0.25f, 1);
    ASSERT_EQ(g_played.size(), 2u);
    EXPECT_EQ(g_played[0].name, File(301114));
    // The sound sits nine tenths of the way from the first point to the second: 0.9 x 100 = 90 and
    // 0.9 x -50 = -45.
    EXPECT_FLOAT_EQ(g_played[0].position.x, 90.0f);
    EXPECT_FLOAT_EQ(g_played[0].position.y, -45.0f);
    EXPECT_EQ(g_played[0].vars, (std::vector<std::pair<uint32_t, int32_t>>{{0xf604410c, 780}}));
    // The value does not scale with the time: a quarter of 780 would be 195, but 0.25 gives 100.
    EXPECT_EQ(g_played[1].vars, (std::vector<std::pair<uint32_t, int32_t>>{{0xf604410c, 100}}));
    EXPECT_EQ(g_played[1].flags, 0x2001u);
    EXPECT_TRUE(g_played[1].released);
}

TEST_F(AvSoundTest, RandomBitAndItemTypeClassesAndPreconditions) {
    // The mask 0x124 has three bits set, and the random number modulo three picks one, counted
    // from the lowest. 3 wraps round to 0x4 again.
    const uint32_t want[] = {0x4, 0x20, 0x100, 0x4};
    for (uint32_t r = 0; r < 4; ++r) {
        g_random = r;
        EXPECT_EQ(AvSoundRandomBit(0x124), want[r]) << r;
    }
    // Types 0 and 45 both end in class 3, the class that a hit of class 0 without a model uses as
    // well.
    const uint32_t classes[][2] = {{3, 9}, {4, 12}, {5, 13}, {6, 8}, {7, 10}, {13, 10}, {8, 14}, {11, 11}, {0, 3}, {45, 3}};
    for (const auto &c : classes)
        EXPECT_EQ(AvSoundClassOfType(c[0]), c[1]) << c[0];
    EXPECT_ASSERTS(AvSoundRandomBit(0));
    EXPECT_ASSERTS(AvSoundIndexed(1, Vec3{}, 0));
    EXPECT_ASSERTS(AvSoundModelSlot(nullptr, 0, 0, 0, Vec3{}, 0));
    AvSoundIndexed(-1, Vec3{}, 0);
    // Also covers the asserting calls above: none of them may have played anything before or after
    // its assert. Index -1 is a legal way to ask for no sound, while 1 is out of range.
    EXPECT_TRUE(g_played.empty());
    AvSoundIndexed(0, Vec3{}, 0);
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].name, File(230194));
    EXPECT_EQ(AvSoundTableFind(7, 0x200), 79085u);
    // A missing entry is reported as 0, the same value that marks a silent case in the hit table
    // above.
    EXPECT_EQ(AvSoundTableFind(8, 0x1), 0u);
}

}  // namespace
