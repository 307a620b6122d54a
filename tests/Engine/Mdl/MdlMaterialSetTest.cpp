// Material sets of model instances: sharing by key, slot textures and build
// flags (checked against a dictionary model in python), the idle list and
// its purge, slot replacement, and the effect key of an instance.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Gr/GrBuild.h"
#include "MdlModelFixture.h"

namespace {

// Material sets are watched here from two sides: through the set pointers of whole instances, and
// by acquiring sets straight from a mesh record. An instance holds an opaque and a translucent
// set, so closing the last user of a combination adds two to the idle count. The idle list and its
// clock are shared between instances, so the order of creating, closing and purging decides the
// counts. The tests close their handles before they end, since the base teardown expects no live
// instance.
class MdlMaterialSetTest : public MdlModelFixture {
protected:
    void SetUp() override {
        MdlModelFixture::SetUp();
        // The idle sets outlive the last instance, as in the game.
        ModelSetKeepCaches(1);
    }
    void TearDown() override {
        // The variant is shared state and one test leaves it at 1, so it goes back to 0 for the
        // tests that follow.
        ModelSetMaterialVariant(0);
        MdlModelFixture::TearDown();
    }
};

TEST_F(MdlMaterialSetTest, InstancesShareASetUntilOneReplacesASlotAndShareAgainWhenItIsCleared) {
    HModel a = Create("parts"), b = Create("parts");
    MdlInstance *A = MdlInstanceOf(a), *B = MdlInstanceOf(b);
    ASSERT_TRUE(A->flags & kMdlInstBuilt);
    ASSERT_TRUE(A->slots[0]) << "the file's texture fills the used slot";
    EXPECT_EQ(A->opaque, B->opaque);
    EXPECT_EQ(A->translucent, B->translucent);
    EXPECT_NE(A->opaque, A->translucent);
    EXPECT_EQ(A->opaque->users, 2u);

    HGrTexture dye = GrBuildColorTexture(0xFF20A040u);
    ModelSetTexture(a, 0, dye);
    EXPECT_NE(A->opaque, B->opaque) << "a replaced slot gets a set of its own";
    EXPECT_EQ(A->opaque->slots[0], GrTextureIdentity(dye));
    EXPECT_EQ(B->opaque->users, 1u);

    // Null does not empty the slot but brings the file's texture back. The combination then equals
    // b's again, so a rejoins b's sets and the dyed pair loses its last user.
    ModelSetTexture(a, 0, nullptr);
    EXPECT_EQ(GrTextureIdentity(A->slots[0]), GrTextureIdentity(B->slots[0])) << "the file's texture again";
    EXPECT_EQ(A->opaque, B->opaque);
    EXPECT_EQ(MdlIdleSetCountForTest(), 2u) << "the dyed opaque and translucent sets wait idle";
    HandleClose(HandleOf(dye));
    HandleClose(HandleOf(a));
    HandleClose(HandleOf(b));
}

TEST_F(MdlMaterialSetTest, InstanceFlagOneLoadsNoSlotTextureAndItsSlotStaysEmpty) {
    HModel bare = Create("parts", kMdlInstNoSlotTextures);
    MdlInstance *I = MdlInstanceOf(bare);
    ASSERT_TRUE(I->flags & kMdlInstBuilt);
    EXPECT_EQ(I->slots[0], nullptr);
    EXPECT_EQ(I->mesh->slotTextures[0][0], nullptr) << "nothing loaded for the slot";
    // Opened while the bare instance still lives, so one file needs two different sets at once:
    // one for an empty slot and one for the texture.
    HModel dressed = Create("parts");
    EXPECT_NE(MdlInstanceOf(dressed)->slots[0], nullptr);
    EXPECT_NE(MdlInstanceOf(dressed)->opaque, I->opaque) << "an empty slot is another set";
    HandleClose(HandleOf(dressed));
    HandleClose(HandleOf(bare));
}

TEST_F(MdlMaterialSetTest, AReleasedSetIsReusedWithinTenSecondsOfModelTimeAndDestroyedAfter) {
    HModel a = Create("parts");
    MdlMaterialSet *first = MdlInstanceOf(a)->opaque;
    HandleClose(HandleOf(a));
    ASSERT_EQ(MdlIdleSetCountForTest(), 2u);
    MdlMaterialSetPurge(kMdlSetIdleUnits - 1);
    ASSERT_EQ(MdlIdleSetCountForTest(), 2u);
    HModel again = Create("parts");
    EXPECT_EQ(MdlInstanceOf(again)->opaque, first) << "the same object, taken off the idle list";
    EXPECT_EQ(MdlIdleSetCountForTest(), 0u);
    HandleClose(HandleOf(again));
    // Had the age run on from the first release, this second step would take it past the limit.
    // Both sets surviving shows that the wait restarted.
    MdlMaterialSetPurge(kMdlSetIdleUnits - 1);
    EXPECT_EQ(MdlIdleSetCountForTest(), 2u) << "released again: its age starts anew";
    // The wait is now (limit - 1) + 1, exactly the limit, and that is already enough for
    // destruction.
    MdlMaterialSetPurge(1);
    EXPECT_EQ(MdlIdleSetCountForTest(), 0u) << "10 s after the release";
}

TEST_F(MdlMaterialSetTest, TheVariantSwitchAndANegativeStepDestroyEveryIdleSetAtOnce) {
    HandleClose(HandleOf(Create("parts")));
    ASSERT_EQ(MdlIdleSetCountForTest(), 2u);
    ModelSetMaterialVariant(0);
    EXPECT_EQ(MdlIdleSetCountForTest(), 2u) << "the same value changes nothing";
    ModelSetMaterialVariant(1);
    EXPECT_EQ(MdlIdleSetCountForTest(), 0u);

    HandleClose(HandleOf(Create("parts")));
    MdlMaterialSetPurge(5);
    ASSERT_EQ(MdlIdleSetCountForTest(), 2u);
    // The step takes the clock one below zero: from 5 it would be -6, giving -1. The idle sets go
    // whatever their age, and the clock reads 0 afterwards.
    MdlMaterialSetPurge(-MdlSetClockForTest() - 1);
    EXPECT_EQ(MdlIdleSetCountForTest(), 0u);
    EXPECT_EQ(MdlSetClockForTest(), 0);
}

TEST_F(MdlMaterialSetTest, ModelTimeAdvancesTheSetClock) {
    HandleClose(HandleOf(Create("parts")));
    ModelAdvanceTime(9.9f);
    EXPECT_EQ(MdlIdleSetCountForTest(), 2u);
    ModelAdvanceTime(0.2f);
    EXPECT_EQ(MdlIdleSetCountForTest(), 0u);
}

// The Part's build flags of an instance's flags (capture counter 0).
TEST_F(MdlMaterialSetTest, SharingFollowsKeySlotsAndBuildFlagsAsADictionaryModelSays) {
    // This instance keeps the mesh record in use while sets are acquired from it directly.
    HModel owner = Create("parts");
    MdlMeshRecord *mesh = MdlInstanceOf(owner)->mesh;
    HGrTexture pool[3] = {GrBuildColorTexture(0xFF0000FFu), GrBuildColorTexture(0xFF00FF00u),
                          GrBuildColorTexture(0xFFFF0000u)};
    const int32_t keys[] = {0, 0x0709, 5};
    const uint32_t flagBits[] = {0x1, 0x20, 0x40, 0x80, 0x100, 0x200};
    std::mt19937 random(77);
    struct Acquired {
        MdlMaterialSet *set = nullptr;
        uint32_t flags = 0;
    };
    std::vector<Acquired> sets(60);
    std::ostringstream lines;
    for (Acquired &a : sets) {
        const int32_t key = keys[random() % 3];
        HGrTexture slots[6] = {};
        lines << key;
        for (uint32_t s = 0; s < 6; ++s) {
            // Mostly empty slots, so that equal combinations recur.
            const uint32_t pick = random() % 8;
            slots[s] = pick < 3 && s < 2 ? pool[pick] : nullptr;
            // Textures are written as pool indices, with -1 for an empty slot, because handles
            // mean nothing to the script. The line "1801 2 -1 -1 -1 -1 -1 33" stands for key
            // 0x0709, pool[2] in slot 0 and flags 0x21.
            lines << ' ' << (slots[s] ? int(pick) : -1);
        }
        uint32_t flags = 0;
        for (uint32_t bit : flagBits)
            flags |= (random() % 3 == 0) ? bit : 0;
        lines << ' ' << flags << '\n';
        a.flags = flags;
        MdlMaterialSetAcquire(mesh, key, slots, 0, &a.set, &a.flags);
    }
    TempDir dir;
    const std::string input = dir.Path() + "/acquired.txt";
    FILE *f = fopen(input.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(lines.str().c_str(), f);
    fclose(f);
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Mdl/mdl_set_model.py") + " " + input);
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream groups(run.output);
    std::vector<int> group(sets.size());
    for (int &g : group)
        groups >> g;
    ASSERT_TRUE(groups) << run.output;
    // All 60 x 59 / 2 = 1770 pairs are checked in both directions: the same group must mean the
    // same set, and different groups different sets.
    for (size_t i = 0; i < sets.size(); ++i) {
        for (size_t j = 0; j < i; ++j)
            EXPECT_EQ(sets[i].set == sets[j].set, group[i] == group[j]) << "acquisitions " << j << " and " << i;
    }
    for (Acquired &a : sets)
        MdlMaterialSetRelease(mesh, a.set);
    for (HGrTexture t : pool)
        HandleClose(HandleOf(t));
    HandleClose(HandleOf(owner));
}

TEST_F(MdlMaterialSetTest, EffectIdsKeepTheFourLargestInDescendingOrder) {
    HModel m = Create("parts");
    MdlInstance *I = MdlInstanceOf(m);
    // The steps run in sequence on one instance. The key packs one id per byte with the largest
    // lowest, so 9, 3, 7 and 5 give 0x03050709. Id 1 then finds no room, 8 pushes out 3, and a
    // second 8 changes nothing. Removing 7 leaves 0x00050809, because the displaced 3 does not
    // come back. Id 0 leaves the key as it was.
    const struct {
        uint32_t id;
        bool add;
        uint32_t key;
    } steps[] = {
        {9, true, 0x00000009},  {3, true, 0x00000309},  {7, true, 0x00030709},  {5, true, 0x03050709},
        {1, true, 0x03050709},  {8, true, 0x05070809},  {8, true, 0x05070809},  {6, false, 0x05070809},
        {7, false, 0x00050809}, {9, false, 0x00000508}, {0, true, 0x00000508},
    };
    for (const auto &step : steps) {
        if (step.add)
            ModelAddEffect(m, step.id);
        else
            ModelRemoveEffect(m, step.id);
        EXPECT_EQ(I->effectKey, step.key) << (step.add ? "add " : "remove ") << step.id;
        EXPECT_EQ(I->opaque->key, int32_t(step.key));
    }
    HandleClose(HandleOf(m));
}

TEST_F(MdlMaterialSetTest, RemovingAnAbsentEffectBuildsNothingAndAnUnbuiltInstanceTakesNoEffects) {
    HModel m = Create("parts");
    MdlInstance *I = MdlInstanceOf(m);
    ModelAddEffect(m, 4);
    MdlMaterialSet *set = I->opaque;
    // A rebuild for a new key could add a set to the mesh, so the count is compared as well as the
    // pointer.
    const size_t built = I->mesh->sets.size();
    ModelRemoveEffect(m, 2);
    EXPECT_EQ(I->opaque, set);
    EXPECT_EQ(I->mesh->sets.size(), built);
    HandleClose(HandleOf(m));

    HModel still = Create("still");
    ASSERT_FALSE(MdlInstanceOf(still)->flags & kMdlInstBuilt);
    ModelAddEffect(still, 4);
    EXPECT_EQ(MdlInstanceOf(still)->effectKey, 0u);
    HandleClose(HandleOf(still));
}

}  // namespace
