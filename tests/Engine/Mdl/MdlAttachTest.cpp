// What models carry besides geometry: the effect parts of the build in
// part order, clouds advanced in batches, cloth force and form, toggle
// tracks, sequence sound windows and sound variables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Engine/Gr/GrFxInt.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Mdl/MdlModelFixture.h"
#include "Engine/Sound/SndPriv.h"
#include "TestSupport/SndFixture.h"
#include "TestSupport/TestSupport.h"

namespace {

// Checks what model instances own beyond their geosets, by building models from named test assets
// and reading instance and graphics state directly. The tests with moving parts call
// ModelUpdateTransforms once, then drive MdlUpdateAttachments by hand with a chosen elapsed time,
// so clouds, cloth, toggles and lights can be checked frame by frame. MdlClothForce and
// MdlToggleState are called on their own with tables of values. The sound tests use a second
// fixture that pairs a model with a sound device, and fire sequence sounds through explicit time
// windows.
class MdlAttachTest : public MdlModelFixture {};

TEST_F(MdlAttachTest, TheBuildAddsCloudsClothLightningAndStreaksAfterTheGeosetsInThatOrder) {
    HModel model = Create("effects");
    ASSERT_EQ(ModelIsLoaded(model), 1u);
    MdlInstance *I = MdlInstanceOf(model);
    // One geoset, two clouds, two cloth, two lightning, two streaks.
    EXPECT_EQ(MdlFirstCloudPart(I), 1u);
    // Each first index is the previous one plus the count before it: 1 + 2 clouds = 3, 3 + 2 cloth
    // = 5, 5 + 2 lightning = 7, and 7 + 2 streaks gives the 9 parts checked below.
    EXPECT_EQ(MdlFirstClothPart(I), 3u);
    EXPECT_EQ(MdlFirstLightningPart(I), 5u);
    EXPECT_EQ(MdlFirstStreakPart(I), 7u);
    const CGrModel *g = GrModelFromHandle(I->model);
    ASSERT_EQ(g->partCount, 9u);
    // Indexed by part: entry 1 is the first cloud, naming material 0, and entry 2 is the second
    // cloud, naming material 2.
    const std::vector<uint32_t> materials{0, 0, 2, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(I->partMaterial, materials) << "clouds name theirs; the others' records name 0";
    for (const MdlCloudState &c : I->clouds)
        EXPECT_EQ(c.emitting, 1u) << "clouds start emitting";
    EXPECT_EQ(I->streakTrails, (std::vector<uint32_t>{0})) << "the one link is its streak's first trail";
    HandleClose(HandleOf(model));
}

// The list file holds pairs of a label and a result code. Each label picks a model with one bad
// effect, and the code must appear in parentheses in the log captured during its creation.
TEST_F(MdlAttachTest, EffectValuesTheGraphicsCoreWouldRefuseLeaveTheInstanceUnbuilt) {
    std::ifstream list(std::string(VdWorldgenDir()) + "/models/effect_faults.txt");
    std::string label;
    uint32_t result, cases = 0;
    while (list >> label >> result) {
        ++cases;
        LogCapture log;
        HModel model = Create("effect_fault_" + label);
        EXPECT_EQ(ModelIsLoaded(model), 0u) << label;
        EXPECT_NE(log.Take().find("(" + std::to_string(result) + ")"), std::string::npos) << label;
        // Created while the first instance is still open, so this one meets the mesh that has
        // already failed.
        HModel again = Create("effect_fault_" + label);
        EXPECT_EQ(ModelIsLoaded(again), 0u) << label << ": the mesh failed for every instance";
        HandleClose(HandleOf(again));
        HandleClose(HandleOf(model));
    }
    // A list file that is missing or cut short would run the loop too few times and pass without
    // testing anything; the count catches that.
    EXPECT_EQ(cases, 5u);
}

TEST_F(MdlAttachTest, CloudsAdvanceInBatchesOfAtLeast500Units) {
    HModel model = Create("effects");
    MdlInstance *I = MdlInstanceOf(model);
    ModelUpdateTransforms(I, true);
    const GrCloud *cloud = GrCloudFromHandle(I->clouds[0].cloud);
    // Frames of 200 units: the clouds advance at 600, then 1200, ...
    const int32_t kept[] = {200, 400, 0, 200, 400, 0};
    // The clock returns to 0 when a batch runs and does not carry the excess: 200, 400, then 600
    // reaches 500 and leaves 0, not 100.
    for (uint32_t frame = 0; frame < 6; ++frame) {
        MdlUpdateAttachments(I, 200, 0);
        EXPECT_EQ(I->cloudClock, kept[frame]) << "frame " << frame;
        EXPECT_EQ(cloud->updated != 0, frame >= 2) << "frame " << frame;
        EXPECT_NE(I->flags & kMdlInstParticles, 0u) << "between batches the clouds count as active";
    }
    HandleClose(HandleOf(model));
}

// The force is wind / mass, plus 980 * mass on z. In the third row z is 9 / 3 + 980 * 3 = 2943,
// while x and y get the wind's share alone.
TEST_F(MdlAttachTest, ClothFeelsTheWindOverItsMassAndGravityTimesIt) {
    const struct {
        Vec3 wind;
        float mass;
        Vec3 force;
    } cases[] = {
        {{4, 0, 0}, 2.0f, {2, 0, 1960}},
        {{0, 0, 0}, 0.5f, {0, 0, 490}},
        {{3, -6, 9}, 3.0f, {1, -2, 2943}},
    };
    for (const auto &c : cases) {
        const Vec3 f = MdlClothForce(c.wind, c.mass);
        EXPECT_FLOAT_EQ(f.x, c.force.x);
        EXPECT_FLOAT_EQ(f.y, c.force.y);
        EXPECT_FLOAT_EQ(f.z, c.force.z);
    }
}

TEST_F(MdlAttachTest, ClothFormFollowsTheLevelOfDetailUnlessTheUpdateKeepsIt) {
    HModel model = Create("effects");
    MdlInstance *I = MdlInstanceOf(model);
    ModelUpdateTransforms(I, true);
    // The wind is set without naming a model, so it is put back to zero at the end to keep it from
    // reaching later tests.
    ModelSetWind(Vec3{4.0f, 0.0f, 0.0f});
    const struct {
        uint32_t level, flags;
        bool reduced;
    } cases[] = {{2, 0, true}, {1, kModelUpdateKeepLod, true}, {1, 0, false}, {4, 0, true}, {1, 0, false}};
    // The rows depend on their order, since the form carries over from one to the next. Level 2
    // reduces the cloth, level 1 with the keep flag leaves it reduced, and level 1 without the
    // flag restores the full form.
    for (const auto &c : cases) {
        // Replaces the level bits only; the reduced bit left by the previous row has to survive
        // for the keep case to mean anything.
        I->state = (I->state & ~kMdlStateLodMask) | c.level;
        MdlUpdateAttachments(I, 100, c.flags);
        EXPECT_EQ((I->state & kMdlStateClothReduced) != 0, c.reduced) << c.level << ' ' << c.flags;
    }
    ModelSetWind(Vec3{});
    HandleClose(HandleOf(model));
}

// A toggle track {bit number, switch count, rest state, switch times}.
std::vector<uint8_t> Toggle(uint32_t bit, uint32_t rest, const std::vector<int32_t> &times) {
    // Toggle(3, 0, {100, 200}) gives the values 3, 2, 0, 100, 200; the count is taken from the
    // list, so the two can't disagree.
    std::vector<uint8_t> t;
    MdlPutU32(&t, bit);
    MdlPutU32(&t, uint32_t(times.size()));
    MdlPutU32(&t, rest);
    for (int32_t x : times)
        MdlPutU32(&t, uint32_t(x));
    return t;
}

// With two or more times, the state is the parity of the index of the last switch reached. For
// {100, 200, 300}, time 250 has reached index 1, giving 1, and time 300 reaches index 2, giving 0.
// Before the first time it is 0.
TEST(MdlToggleTest, ATrackSwitchesAtItsTimesAndRestsWithFewerThanTwo) {
    const struct {
        const char *what;
        std::vector<uint8_t> track;
        // A mask with one bit for each track number. Clearing 8 masks track 3, and track 35 also
        // uses bit 3, because 35 & 31 = 3.
        uint32_t toggles;
        int32_t t;
        // -1 means the track was passed over, which is distinct from an off state of 0.
        int32_t state;
    } cases[] = {
        {"no switch times: the rest state", Toggle(3, 1, {}), ~0u, 500, 1},
        {"one switch time rests as well", Toggle(3, 1, {100}), ~0u, 500, 1},
        {"two: 0 before the second", Toggle(3, 0, {100, 200}), ~0u, 50, 0},
        {"two: 0 between", Toggle(3, 0, {100, 200}), ~0u, 150, 0},
        {"two: 1 from the second on", Toggle(3, 0, {100, 200}), ~0u, 200, 1},
        {"two: 1 long after", Toggle(3, 0, {100, 200}), ~0u, 900000, 1},
        {"three: the last switch index's parity", Toggle(3, 0, {100, 200, 300}), ~0u, 250, 1},
        {"three: from the last on", Toggle(3, 0, {100, 200, 300}), ~0u, 300, 0},
        {"its bit masked: passed over", Toggle(3, 0, {100, 200}), ~0u & ~8u, 150, -1},
        {"a bit number past 31 uses its low 5 bits", Toggle(35, 1, {}), 8u, 0, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MdlToggleState(c.track.data(), c.toggles, c.t), c.state) << c.what;
}

TEST_F(MdlAttachTest, ToggleListsSwitchPartsLightsCloudsAndLinkLocations) {
    HModel model = Create("toggled");
    MdlInstance *I = MdlInstanceOf(model);
    ASSERT_EQ(ModelIsLoaded(model), 1u);
    ModelUpdateTransforms(I, true);
    const CGrModel *g = GrModelFromHandle(I->model);
    const CGrLight *light = GrLightFromHandle(I->lights[0]);
    // The track rests at 0 until its second switch time (200).
    const struct {
        int32_t t;
        uint32_t on;
    } steps[] = {{50, 0}, {250, 1}, {300, 1}, {150, 0}, {200, 1}};
    // Time goes back from 300 to 150 on purpose: the state must follow the current time, not stay
    // on once the switch has been passed.
    for (const auto &s : steps) {
        I->current.time = s.t;
        MdlUpdateAttachments(I, 100, 0);
        EXPECT_EQ(g->parts[1].enabled, s.on) << s.t;
        EXPECT_EQ(g->parts[0].enabled, 1u) << "not in the list";
        EXPECT_EQ(light->enabled, s.on) << s.t;
        EXPECT_EQ(I->clouds[0].emitting, s.on) << s.t;
        EXPECT_EQ(I->links[0].visible, s.on) << s.t;
        EXPECT_EQ(I->toggles & 1u, s.on) << s.t;
    }
    HandleClose(HandleOf(model));
}

TEST_F(MdlAttachTest, LightTracksSetColourIntensityAndBothRangesAtTheSequenceTime) {
    // The cube's point light (colour 255, 128, 0, intensity 1.5, ranges 10
    // and 20) with keys: colour (1, 2, 3), intensity 1 at 0 to 2 at 133333,
    // second range 7.
    HModel cube = Create("cube");
    MdlInstance *I = MdlInstanceOf(cube);
    ModelUpdateTransforms(I, true);
    I->current.time = 66666;
    // No time elapses here, so the light's values come from the sequence time set above.
    MdlUpdateAttachments(I, 0, 0);
    const CGrLight *light = GrLightFromHandle(I->lights[0]);
    // The key is interpolated linearly: 66666 / 133333 is just under one half, so intensity is
    // about 1.5 and the first colour channel about 1 / 255 * 1.5 = 0.0059.
    const float intensity = 1.0f + 66666.0f / 133333.0f;
    for (uint32_t c = 0; c < 3; ++c)
        EXPECT_NEAR(light->secondary[c], float(c + 1) / 255.0f * intensity, 1e-6f) << c;
    EXPECT_EQ(light->rangeStart, 10.0f) << "the record's first range";
    EXPECT_EQ(light->rangeEnd, 7.0f) << "the second range's key";
    HandleClose(HandleOf(cube));
}

// Sets up a sounding model for the sound tests and records the variables sent to sounds. Each
// Sounding call needs its own SndFixture, because copy_file throws when the target already exists.
// The model and sound files are in place before ModelCreate, and the sounds are loaded after it.
class MdlSoundTest : public MdlModelFixture {
protected:
    // The sounding model in a folder of its own, its sounds beside it.
    HModel Sounding(SndFixture *sound, uint32_t flags = 0) {
        const std::string model = sound->dir.Path() + "/sounding.mdl";
        std::filesystem::copy_file(std::string(VdWorldgenDir()) + "/models/sounding.mdl", model);
        sound->File("hum", 100);
        sound->File("step", 100);
        HModel m = ModelCreate(ProgramPath(model).c_str(), Vec3{100.0f, 200.0f, 300.0f}, flags, nullptr);
        sound->Load();
        return m;
    }
    static uint32_t Plays(const SndFixture &sound) { return sound.device.Count(kSndOpPlay); }
    // Static because Record is passed as a plain function pointer and has no object to write to.
    // It is shared between tests, so clear it before counting.
    static std::vector<std::pair<uint32_t, int32_t>> s_sent;
    static void Record(HSound, uint32_t id, int32_t value) { s_sent.emplace_back(id, value); }
};
std::vector<std::pair<uint32_t, int32_t>> MdlSoundTest::s_sent;

// The window is half open: it includes its start and leaves out its end, so adjoining windows
// neither repeat nor skip a sound.
TEST_F(MdlSoundTest, ASequenceSoundPlaysWhenTheWindowHoldsItsTime) {
    SndFixture sound;
    sound.Start();
    HModel model = Sounding(&sound);
    MdlInstance *I = MdlInstanceOf(model);
    const MdlSequence *sequence = &I->skeleton->sequences[0];  // its sound at relative time 0
    const struct {
        int32_t from, to;
        // A running total, since started sounds stay in the instance's list: the third window adds
        // the first and the fourth adds another.
        size_t started;
    } cases[] = {
        {-10, 0, 0},     // one at the window's end is not played
        {1, 1000, 0},    // past it
        {0, 1, 1},       // one at the window's start is
        {-500, 500, 2},  // again, in a wider window
    };
    for (const auto &c : cases) {
        MdlFireSoundEvents(I, sequence, sequence->start + c.from, sequence->start + c.to);
        EXPECT_EQ(I->sequenceSounds.size(), c.started) << c.from << ".." << c.to;
    }
    sound.Load();
    EXPECT_EQ(Plays(sound), 3u) << "the placed sound and the two of the sequence";
    HandleClose(HandleOf(model));

    SndFixture quiet;
    quiet.Start();
    HModel silent = Sounding(&quiet, 0x4);
    MdlFireSoundEvents(MdlInstanceOf(silent), &MdlInstanceOf(silent)->skeleton->sequences[0], -500, 500);
    EXPECT_TRUE(MdlInstanceOf(silent)->sequenceSounds.empty()) << "creation flag 0x4: no sounds at all";
    HandleClose(HandleOf(silent));
}

TEST_F(MdlSoundTest, SoundVariablesStaySortedAndAnUnchangedValueSendsNothing) {
    SndFixture sound;
    sound.Start();
    HModel model = Sounding(&sound);
    MdlInstance *I = MdlInstanceOf(model);
    // The counts below rely on this: with one sound playing, a changed variable is sent exactly
    // once.
    ASSERT_EQ(I->placedSounds.size(), 1u);
    s_sent.clear();
    MdlSetSoundVarHookForTest(&Record);
    const struct {
        uint32_t id;
        int32_t value;
        size_t sent;
    } steps[] = {{9, 4, 1}, {9, 4, 0}, {9, 5, 1}, {3, 5, 1}, {3, 5, 0}};
    // Setting 9 to 4 sends, repeating it does not, and changing it to 5 does. Variable 3 arrives
    // later but has to be stored ahead of 9.
    for (const auto &s : steps) {
        s_sent.clear();
        ModelSetSoundVar(model, s.id, s.value);
        EXPECT_EQ(s_sent.size(), s.sent) << s.id << '=' << s.value;
    }
    ASSERT_EQ(I->soundVariables.size(), 2u);
    EXPECT_EQ(I->soundVariables[0].id, 3u);
    EXPECT_EQ(I->soundVariables[1].id, 9u);
    EXPECT_EQ(I->soundVariables[1].value, 5);
    // A sound started later gets every variable at once.
    s_sent.clear();
    // The window is given without adding the sequence's start, so this relies on sequence 0
    // starting at time 0.
    MdlFireSoundEvents(I, &I->skeleton->sequences[0], 0, 1);
    // The variables arrive in ascending id order, as they are stored, not in the order they were
    // set.
    EXPECT_EQ(s_sent, (std::vector<std::pair<uint32_t, int32_t>>{{3, 5}, {9, 5}}));
    // The hook was installed for no particular model, so it is removed before anything else runs.
    MdlSetSoundVarHookForTest(nullptr);
    CArray<const char16_t *> names{};
    ModelGetSequenceSoundNames(model, 0, &names);
    ASSERT_EQ(names.count, 1u);
    EXPECT_EQ(std::u16string(names.data[0]), u"step");
    // The caller owns the array that was filled in and must release it.
    ArrayDestroy(&names);
    HandleClose(HandleOf(model));
}

}  // namespace
