// Model effect files made by the world generator's writer: loading, the
// whole-file check and its failure line, the stage look-up, the art root,
// and effect stages on a model's materials.
#include <gtest/gtest.h>

#include <string>

#include "Engine/Gr/GrMatInt.h"
#include "MdlModelFixture.h"

namespace {

// Loads effect files into the disk effect set and checks what a look-up by key returns, what a
// refused file leaves behind and how effects change a model's materials. SetUp has a Python script
// write the case files into the temporary folder, Case turns a case name into its path, and Find
// looks a key up in the set that was loaded last. That set is shared between tests, so TearDown
// empties it while the fixture is still up.
class MdlEffectTest : public MdlModelFixture {
protected:
    void SetUp() override {
        MdlModelFixture::SetUp();
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/Engine/Mdl/mdl_qmet_cases.py") + " " +
                                          VdSourcePath("/tests/worldgen") + " " + dir.Path());
        ASSERT_EQ(run.status, 0) << run.output;
    }
    void TearDown() override {
        MdlEffectSetEmpty(MdlEffectSetDisk());
        MdlModelFixture::TearDown();
    }
    std::u16string Case(const std::string &name) const { return ProgramPath(dir.Path() + "/" + name); }
    // Adds the key's stages behind the first *count entries and raises *count, so callers set the
    // count before each look-up. The arrays need room for 16 entries. The 5 passed on is the value
    // that comes back for a stage using the texture transform, and 0 comes back for one that does
    // not; the slots are dropped.
    static uint32_t Find(uint32_t key, uint32_t *count, HGrTexture *textures, uint32_t *ops, uint32_t *flags,
                         int32_t *values, uint32_t *materialFlags) {
        int32_t slots[16];
        return MdlEffectFindStages(MdlEffectSetDisk(), key, count, textures, ops, flags, slots, values, 5,
                                   materialFlags, nullptr);
    }
    TempDir dir;
};

TEST_F(MdlEffectTest, TheGeneratorsFileGivesEachKeyItsStagesAfterTheMaterialsOwn) {
    MdlEffectSet *set = MdlEffectSetDisk();
    ASSERT_EQ(ModelEffectsInitialize(set, Case("glow").c_str()), 1u);
    ASSERT_EQ(set->textures.size(), 1u);
    ASSERT_EQ(set->colours.size(), 1u);
    HGrTexture textures[16] = {};
    uint32_t ops[16] = {}, flags[16] = {}, count = 1, materialFlags = 0;
    int32_t values[16] = {};
    ASSERT_EQ(Find(3, &count, textures, ops, flags, values, &materialFlags), 1u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(textures[1], set->colours[0]);
    EXPECT_EQ(ops[1], MdlConvertTextureOp(1)) << "converted in place at the load";
    EXPECT_EQ(flags[1], MdlConvertStageFlags(0x1));
    EXPECT_EQ(values[1], 5) << "record flag 2: the texture transform slot";
    EXPECT_EQ(materialFlags, 0x800u);

    // The count is both input and output: left at 2 from the look-up above, it would put this
    // key's stage at index 2 instead of 0.
    count = 0;
    materialFlags = 0;
    ASSERT_EQ(Find(5, &count, textures, ops, flags, values, &materialFlags), 1u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(textures[0], set->textures[0]);
    EXPECT_EQ(ops[0], MdlConvertTextureOp(6));
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(materialFlags, 0u);
    EXPECT_EQ(Find(2, &count, textures, ops, flags, values, &materialFlags), 0u);
}

TEST_F(MdlEffectTest, ARefusedFileLogsOnlyTheEffectLineAndLeavesTheSetEmpty) {
    for (const char *name : {"twelve", "size_equal", "version2", "slot_low", "descending", "escape", "missing"}) {
        MdlEffectSet *set = MdlEffectSetDisk();
        LogCapture log;
        EXPECT_EQ(ModelEffectsInitialize(set, Case(name).c_str()), 0u) << name;
        EXPECT_EQ(set->header, nullptr) << name;
        EXPECT_EQ(set->bytes.count, 0u) << name;
        EXPECT_TRUE(set->textures.empty()) << name;
        const std::string lines = log.Take();
        const std::string line = "ModelEffectsInitialize() failed on file '";
        EXPECT_NE(lines.find(line), std::string::npos) << name << ": " << lines;
        EXPECT_NE(lines.find(std::string(name) + "'\n"), std::string::npos) << name << ": " << lines;
        // The first line break has to be the last character, so a second logged line fails here.
        EXPECT_EQ(lines.find('\n'), lines.size() - 1) << name << ": one line only: " << lines;
    }
    // Loading after seven refusals also shows that a refused file does not block a later load into
    // the same set.
    EXPECT_EQ(ModelEffectsInitialize(MdlEffectSetDisk(), Case("slot_lowest").c_str()), 1u) << "slot -3 is fine";
}

TEST_F(MdlEffectTest, UnknownSourcesAndIndicesPastTheTablesFindNoEffectAndStagesStopAtSixteen) {
    ASSERT_EQ(ModelEffectsInitialize(MdlEffectSetDisk(), Case("sources").c_str()), 1u);
    HGrTexture textures[16];
    uint32_t ops[16], flags[16], count = 0, materialFlags = 0;
    int32_t values[16];
    EXPECT_EQ(Find(4, &count, textures, ops, flags, values, &materialFlags), 0u) << "source kind 5";
    count = 0;
    EXPECT_EQ(Find(6, &count, textures, ops, flags, values, &materialFlags), 0u) << "texture 3 of none";
    // Three stages plus twenty would make 23; the look-up stops at 16, so 13 are added, and it
    // still reports an effect.
    count = 3;
    EXPECT_EQ(Find(8, &count, textures, ops, flags, values, &materialFlags), 1u);
    EXPECT_EQ(count, 16u) << "twenty stages after three: the stage buffers hold 16";
}

TEST_F(MdlEffectTest, TheArtRootIsTheVariablesFolderElseTheProgramsArtFolder) {
    std::u16string root;
    {
        EnvScope env("ArtRoot", dir.Path());
        ASSERT_TRUE(MdlArtRoot(&root));
        EXPECT_EQ(root, ProgramPath(dir.Path()) + u"\\");
        EXPECT_EQ(ModelEffectsInitialize(MdlEffectSetDisk(), Case("paths").c_str()), 1u);
    }
    EnvScope unset({{"ArtRoot", nullptr}});
    ASSERT_TRUE(MdlArtRoot(&root));
    // Checked first because size() - 4 would wrap on a shorter string and make substr throw.
    ASSERT_GE(root.size(), 4u);
    EXPECT_EQ(root.substr(root.size() - 4), u"art\\");
}

TEST_F(MdlEffectTest, EffectStagesReachOnlyMaterialsNotStartingWithOperationThreeAndAnAbsentKeyGivesNoEffect) {
    ASSERT_EQ(ModelEffectsInitialize(MdlEffectSetDisk(), Case("glow").c_str()), 1u);
    // The glowing instance comes first: the key-0 set is built over its slot
    // textures, and the plain one shares it.
    HModel glowing = Create("parts"), plain = Create("parts");
    MdlInstance *P = MdlInstanceOf(plain), *G = MdlInstanceOf(glowing);
    ASSERT_TRUE(G->mesh->flags & kMdlMeshFlagFromDisk) << "a disk model takes the disk set";
    auto same = [](HGrMaterial a, HGrMaterial b) { return GrMaterialResolve(a) == GrMaterialResolve(b); };
    // Equal materials over the same textures are one object.
    const CGrMaterial *own[3];
    for (uint32_t i = 0; i < 3; ++i)
        own[i] = GrMaterialResolve(G->opaque->materials[i]);
    ModelAddEffect(glowing, 3);
    ASSERT_EQ(G->effectKey, 3u);
    // Materials 0 and 2 start with operation 3, material 1 has no stages
    // and draws a white replacing stage.
    EXPECT_EQ(GrMaterialResolve(G->opaque->materials[0]), own[0]);
    EXPECT_EQ(GrMaterialResolve(G->opaque->materials[2]), own[2]);
    EXPECT_NE(GrMaterialResolve(G->opaque->materials[1]), own[1]) << "the glow stage";
    // The two instances shared one set until the effect was added; now the glowing one has a set
    // of its own.
    EXPECT_NE(P->opaque, G->opaque);
    EXPECT_FALSE(same(G->opaque->materials[1], MdlWhiteMaterial()));
    EXPECT_TRUE(G->flags & 0x800) << "the record's set flag";

    // Started after the first effect, so it captures only what the second one logs.
    LogCapture log;
    // A second effect moves the old key up by eight bits: 3 * 256 + 7 = 0x307. No effect is found
    // for that combined key, so material 1 loses the glow stage and becomes the white material.
    ModelAddEffect(glowing, 7);
    ASSERT_EQ(G->effectKey, 0x0307u);
    EXPECT_TRUE(same(G->opaque->materials[1], MdlWhiteMaterial()));
    EXPECT_EQ(GrMaterialResolve(G->opaque->materials[0]), own[0]);
    EXPECT_NE(log.Take().find("no effect found for 0x307"), std::string::npos);
    HandleClose(HandleOf(plain));
    HandleClose(HandleOf(glowing));
}

}  // namespace
