// State blocks and the texture stage set-up of the Direct3D 9 back end on the
// software device: the calls the recorder sees as blocks follow each other,
// the reset, the built-in constant names, the feature key, and passes that
// the set-up builds from the core's stage descriptions (stage counts asked,
// operations and arguments, samplers, blends, stage words, fog colours),
// read back from the device itself.
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Dx9DevTestSupport.h"
#include "Engine/Gr/GrMat.h"

namespace {

// A stand-in for the core's material programs: texture stages packed into
// passes by the stage counts asked for, the same terminating stage on every
// pass; a program without stages cannot be described.
struct FakeProgram {
    // In drawing order; FakePass takes a run of these for a pass and leaves the rest to the passes
    // after it.
    std::vector<GrStageRecord> stages;
    GrStageRecord end;
    // Handed out unchanged with every pass that can be described.
    uint32_t flags;
};
// Programs by id. FakePass looks them up with at(), so an id asked for without an entry here
// throws instead of passing as a program without stages.
std::map<uint32_t, FakeProgram> g_programs;
std::vector<uint32_t> g_asked;  // the stage count asked by every call
// The (kind, id) pairs in the order FakeHold received them.
std::vector<std::pair<uint32_t, uint32_t>> g_held;

// counts[pass] comes in as the room for records, terminator included, and goes out as the number
// written. The entries before it must still hold what earlier calls wrote, because they decide
// where this pass begins. With three stages and 3 asked twice, pass 0 writes two stages and the
// end (3 records), and pass 1 starts at stage 2, writes one stage and the end (2 records) and is
// the last.
uint32_t FakePass(uint32_t id, uint32_t pass, uint32_t *counts, void *out, uint32_t *flags, uint32_t *last) {
    g_asked.push_back(counts[pass]);
    const FakeProgram &p = g_programs.at(id);
    auto *records = static_cast<GrStageRecord *>(out);
    // A return of 0 is the refusal. The count and the last flag are still written, while the
    // records and the flags are left as they were.
    if (p.stages.empty()) {
        counts[pass] = 2;
        *last = 1;
        return 0;
    }
    uint32_t at = 0;
    // One is taken off each count because the terminator of an earlier pass is no stage of the
    // program.
    for (uint32_t q = 0; q < pass; ++q)
        at += counts[q] - 1;
    // Clamping first keeps the unsigned subtraction from wrapping when the earlier passes have
    // already used up the stages.
    const uint32_t left = uint32_t(p.stages.size()) - std::min(at, uint32_t(p.stages.size()));
    // One record of the room asked for is kept back for the terminator.
    const uint32_t take = std::min(counts[pass] - 1, left);
    for (uint32_t k = 0; k < take; ++k)
        records[k] = p.stages[at + k];
    records[take] = p.end;
    counts[pass] = take + 1;
    *flags = p.flags;
    *last = take == left;
    return 1;
}
// Installed as the idCreated callback, so a test can see which ids the back end announces.
void FakeHold(uint32_t, uint32_t kind, uint32_t id) {
    g_held.emplace_back(kind, id);
}

constexpr uint32_t kTexture = 0x1 | 0x2;  // texture colour and alpha
// A texture stage: texture id 10 + the stage's own number as given.
GrStageRecord Stage(uint32_t colourOp, uint32_t args = kTexture | 0x400 | 0x800, uint32_t alphaOp = 16,
                    uint32_t flags = 0, int32_t source = 0, uint32_t transform = 0xFFFFFFFFu,
                    uint32_t texture = 10) {
    // The sign of the source is the switch: a negative one marks the stage as generated here, and
    // the number itself is still passed on, so -1 arrives as 0xFFFFFFFF.
    if (source < 0)
        flags |= kGrStageGenerated;
    return GrStageRecord{args, colourOp, alphaOp, flags, texture, uint32_t(source), transform, 0xFFFFFFFFu,
                         0xFFFFFFFFu};
}
// The terminating stage as the core writes it.
GrStageRecord End(uint32_t mode, uint32_t flags = 0) {
    return GrStageRecord{0x7FFFFFFF, mode, kGrOpNone, flags, kGrNoSlot, kGrNoTexArray, 0x7FFFFFFF, 0xFFFFFFFFu,
                         0xFFFFFFFFu};
}

using Call = std::vector<uint64_t>;  // the arguments of one recorded call

// The expected values come from two places: the recorder tells which calls were made and in what
// order, and the getters of the device tell which state is in force afterwards. Most tests need
// both, since a skipped call and a wrong value look alike from one side.
class Dx9Shader : public Dx9DevTest {
  protected:
    void SetUp() override {
        Dx9DevTest::SetUp();
        Start();
    }
    void Start() {
        d = MakeWindowed();
        x = X(d);
        ASSERT_TRUE(x && x->d3dDevice);
        saved = Dx9Global().callbacks;
        // The back end reads stage descriptions through this pointer, which is how the entries of
        // g_programs reach the pass set-up.
        Dx9Global().callbacks.getMaterialPass = &FakePass;
        // The stand-in's program ids are none of the core's: none carries shaders.
        Dx9Global().callbacks.isMaterialFileBased = [](uint32_t) -> uint32_t { return 0; };
        Dx9Global().callbacks.idCreated = &FakeHold;
        g_programs.clear();
        g_asked.clear();
        g_held.clear();
    }
    void TearDown() override {
        // A failed ASSERT leaves a test in the middle of a recording, so the recorder is stopped
        // here as well. The callbacks go back before the base class tears down.
        PlatD3dRecordStop();
        Dx9Global().callbacks = saved;
        Dx9DevTest::TearDown();
    }
    // Copies the arguments in call order. Comparing the result with a literal list therefore
    // checks the number of calls, their order and the argument count at once.
    static std::vector<Call> Recorded(const char *name) {
        std::vector<Call> out;
        for (const PlatD3dCall &c : Calls(name))
            out.emplace_back(c.args, c.args + c.argCount);
        return out;
    }
    void Record() {
        // Cleared first so that the calls counted later belong to this recording alone. What was
        // recorded stays readable after the stop, which is when the tests look at it.
        PlatD3dRecordClear();
        PlatD3dRecordStart();
    }
    // Asks the device and not x->states, so a tracking table that has drifted away from the device
    // shows up as a wrong value.
    uint32_t Render(uint32_t type) {
        DWORD v = 0;
        EXPECT_EQ(x->d3dDevice->GetRenderState(D3DRENDERSTATETYPE(type), &v), D3D_OK);
        return v;
    }
    uint32_t StageState(uint32_t stage, uint32_t type) {
        DWORD v = 0;
        EXPECT_EQ(x->d3dDevice->GetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(type), &v), D3D_OK);
        return v;
    }
    // Values come back as raw words; a float state such as the mip bias has to be compared by its
    // bit pattern.
    uint32_t Sampler(uint32_t stage, uint32_t type) {
        DWORD v = 0;
        EXPECT_EQ(x->d3dDevice->GetSamplerState(stage, D3DSAMPLERSTATETYPE(type), &v), D3D_OK);
        return v;
    }
    // Builds program id from one pass of stages and applies its pass 0.
    bool SetUpPass(uint32_t id, std::vector<GrStageRecord> stages, GrStageRecord end, uint32_t flags = 0x4) {
        // The device keeps the program object it built under an id, so a new description needs a
        // new id. Tests that loop over cases count the id up for this reason.
        g_programs[id] = FakeProgram{std::move(stages), end, flags};
        return Dx9SetupPass(x, id, 0, &out) != 0;
    }

    HGrDevice d = nullptr;
    Dx9Device *x = nullptr;
    DdiCallbacks saved{};
    // Filled by the last Dx9SetupPass made with it; the tests read the pass flags, stage words and
    // stage counts from here.
    Dx9PassOutputs out{};
};

// The bit of a state inside its mask word. D3DRS_CULLMODE is 22 and lands on bit 22 of word 0;
// D3DRS_STENCILPASS is 55 and lands on bit 23 of word 1. The caller has to pick the word.
constexpr uint32_t Bit(uint32_t type) {
    return 1u << (type % 32);
}

TEST_F(Dx9Shader, RenderBlocksCallOncePerChangeAndRestoreWhatTheyLeaveOut) {
    struct Step {
        const char *what;
        // Two mask words come first, for states 0 to 31 and 32 to 63, then one value for each set
        // bit in ascending state number. In the third step the values belong to states 19, 22 and
        // 55.
        std::vector<uint32_t> block;
        std::vector<Call> calls;  // SetRenderState {type, value}
    } steps[] = {
        {"three states from their defaults",
         {Bit(D3DRS_SRCBLEND) | Bit(D3DRS_DESTBLEND) | Bit(D3DRS_ALPHABLENDENABLE), 0, D3DBLEND_SRCALPHA,
          D3DBLEND_INVSRCALPHA, 1},
         {{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_ALPHABLENDENABLE, 1}}},
        {"the same block again",
         {Bit(D3DRS_SRCBLEND) | Bit(D3DRS_DESTBLEND) | Bit(D3DRS_ALPHABLENDENABLE), 0, D3DBLEND_SRCALPHA,
          D3DBLEND_INVSRCALPHA, 1},
         {}},
        {"two left out go back first; a default value named while unmarked is set, an unchanged one is not",
         {Bit(D3DRS_SRCBLEND) | Bit(D3DRS_CULLMODE), Bit(D3DRS_STENCILPASS), D3DBLEND_SRCALPHA, D3DCULL_CCW,
          D3DSTENCILOP_REPLACE},
         {{D3DRS_DESTBLEND, D3DBLEND_ZERO},
          {D3DRS_ALPHABLENDENABLE, 0},
          {D3DRS_CULLMODE, D3DCULL_CCW},
          {D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE}}},
        {"the empty block restores every tracked state",
         {0, 0},
         {{D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_CULLMODE, D3DCULL_CCW}, {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP}}},
        {"nothing is left to restore", {0, 0}, {}},
    };
    // The steps share one device and each starts from what the one before left behind, so their
    // order is part of the test. The third step makes no call for SRCBLEND because the first
    // already set that value.
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        Record();
        Dx9ApplyRenderStates(x, uint32_t(s.block.size()), s.block.data());
        PlatD3dRecordStop();
        EXPECT_EQ(Recorded("SetRenderState"), s.calls);
        // The masks must end up equal to the block's own, even for a state named with its default
        // value. That is why CULLMODE, set to its default CCW in the third step, is restored by a
        // call in the fourth.
        EXPECT_EQ(x->states.renderMask[0], s.block[0]);
        EXPECT_EQ(x->states.renderMask[1], s.block[1]);
    }
    EXPECT_EQ(Render(D3DRS_SRCBLEND), uint32_t(D3DBLEND_ONE));
    EXPECT_EQ(Render(D3DRS_STENCILPASS), uint32_t(D3DSTENCILOP_KEEP));
}

// A single set and a block differ here: a block marks the states it names whatever their value,
// while a single set back to the default takes the mark away.
TEST_F(Dx9Shader, ASingleStateSetToItsDefaultIsUnmarkedSoBlocksLeaveItAlone) {
    Record();
    Dx9SetRenderState(x, D3DRS_CULLMODE, D3DCULL_NONE);
    Dx9SetRenderState(x, D3DRS_CULLMODE, D3DCULL_NONE);  // held already
    // The second identical set leaves the mark as it is and makes no call.
    EXPECT_EQ(x->states.renderMask[0], Bit(D3DRS_CULLMODE));
    Dx9SetRenderState(x, D3DRS_CULLMODE, D3DCULL_CCW);
    EXPECT_EQ(x->states.renderMask[0], 0u);
    Dx9SetRenderState(x, D3DRS_ALPHAREF, 0);  // its default while unmarked: no call
    // With the mark gone the empty block has nothing to restore, so the list below ends with the
    // single set to CCW.
    const uint32_t empty[] = {0, 0};
    Dx9ApplyRenderStates(x, 2, empty);
    PlatD3dRecordStop();
    EXPECT_EQ(Recorded("SetRenderState"),
              (std::vector<Call>{{D3DRS_CULLMODE, D3DCULL_NONE}, {D3DRS_CULLMODE, D3DCULL_CCW}}));
}

// These blocks carry one mask word, then the values. The arguments before the block are the stage
// number and the block's length in words: 3 for a mask and two values, 1 for a mask alone.
TEST_F(Dx9Shader, StageAndSamplerBlocksTrackEachStageAgainstItsOwnColumn) {
    // Stage 3's coordinate index defaults to 3 and its colour operation to
    // DISABLE; a block naming them while unmarked sets them all the same.
    const uint32_t stage[] = {Bit(D3DTSS_COLOROP) | Bit(D3DTSS_TEXCOORDINDEX), D3DTOP_DISABLE, 3};
    // Values follow the ascending state numbers, not the order in which the mask is written:
    // ADDRESSU is 1 and MINFILTER is 6, so the clamp comes before the linear filter.
    const uint32_t sampler[] = {Bit(D3DSAMP_MINFILTER) | Bit(D3DSAMP_ADDRESSU), D3DTADDRESS_CLAMP, D3DTEXF_LINEAR};
    const uint32_t none[] = {0};
    Record();
    Dx9ApplyStageStates(x, 3, 3, stage);
    Dx9ApplySamplerStates(x, 3, 3, sampler);
    // The same blocks again must make no calls, since the values are held and marked.
    Dx9ApplyStageStates(x, 3, 3, stage);
    Dx9ApplySamplerStates(x, 3, 3, sampler);
    Dx9ApplyStageStates(x, 3, 1, none);
    Dx9ApplySamplerStates(x, 3, 1, none);
    // Stage 4 was never given a block, so the marks of stage 3 must not leak into it and this
    // makes no call.
    Dx9ApplySamplerStates(x, 4, 1, none);
    PlatD3dRecordStop();
    // The first two calls come from the block and the last two from the restore. They look the
    // same because the block named the default values of stage 3.
    EXPECT_EQ(Recorded("SetTextureStageState"),
              (std::vector<Call>{{3, D3DTSS_COLOROP, D3DTOP_DISABLE},
                                 {3, D3DTSS_TEXCOORDINDEX, 3},
                                 {3, D3DTSS_COLOROP, D3DTOP_DISABLE},
                                 {3, D3DTSS_TEXCOORDINDEX, 3}}));
    EXPECT_EQ(Recorded("SetSamplerState"), (std::vector<Call>{{3, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
                                                              {3, D3DSAMP_MINFILTER, D3DTEXF_LINEAR},
                                                              {3, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},
                                                              {3, D3DSAMP_MINFILTER, D3DTEXF_POINT}}));
}

TEST_F(Dx9Shader, ResetPutsTheDefaultsOfEveryStageBackAndUploadsTheConstantsInTwoCalls) {
    const uint32_t block[] = {Bit(D3DRS_CULLMODE), 0, D3DCULL_NONE};
    Dx9ApplyRenderStates(x, 3, block);
    const uint32_t stage[] = {Bit(D3DTSS_COLOROP), D3DTOP_ADD};
    Dx9ApplyStageStates(x, 5, 2, stage);
    // Written straight into the device's own copy of the constants. Register 52 is the last of the
    // 53 that the reset uploads, so reading it back from the device proves the whole range
    // arrived.
    x->vsConstants[52][3] = 7.0f;
    Record();
    EXPECT_EQ(Apply(x, 0x1000), kDdiOk);  // a shader quality change
    PlatD3dRecordStop();
    EXPECT_EQ(x->states.renderMask[0], 0u);
    EXPECT_EQ(x->states.stageMask[5], 0u);
    EXPECT_EQ(Render(D3DRS_CULLMODE), uint32_t(D3DCULL_CCW));
    EXPECT_EQ(StageState(5, D3DTSS_COLOROP), uint32_t(D3DTOP_DISABLE));
    // Stage 0 has its own column of defaults: its colour operation is MODULATE where stage 5 has
    // DISABLE, and the coordinate index of stage 7 is 7.
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), uint32_t(D3DTOP_MODULATE));
    EXPECT_EQ(StageState(7, D3DTSS_TEXCOORDINDEX), 7u);
    // 11 render states; 7 sampler and 12 stage states on each of 8 stages.
    EXPECT_EQ(Calls("SetRenderState").size(), 11u);
    EXPECT_EQ(Calls("SetSamplerState").size(), 56u);
    EXPECT_EQ(Calls("SetTextureStageState").size(), 96u);
    const std::vector<Call> vs = Recorded("SetVertexShaderConstantF"), ps = Recorded("SetPixelShaderConstantF");
    ASSERT_EQ(vs.size(), 1u);
    ASSERT_EQ(ps.size(), 1u);
    // The recorded arguments are the first register, the data pointer and the number of four-float
    // registers, so index 2 is the count.
    EXPECT_EQ(vs[0][0], 0u);
    EXPECT_EQ(vs[0][2], 53u);
    EXPECT_EQ(ps[0][2], 8u);
    float c[4] = {};
    x->d3dDevice->GetVertexShaderConstantF(52, c, 1);
    EXPECT_EQ(c[3], 7.0f);
}

// 54 is the answer for a name that is not found. The whole name must match, with its case: a bare
// prefix, a trailing letter, a lower-case spelling or a light number of 8 finds nothing.
TEST_F(Dx9Shader, ConstantIdsAreFoundForBuiltInNamesOnly) {
    const std::pair<const char *, uint32_t> cases[] = {
        {"grWorldViewProj", 5}, {"grProjection", 0},    {"grBones", 53},          {"grLightDirDir7", 22},
        {"grTexTrans0", 39},    {"grLightPtPos3", 34},  {"gr", 54},               {"grWorldViewProjX", 54},
        {"grworldviewproj", 54}, {"WorldViewProj", 54}, {"", 54},                 {"grLightDirDir8", 54},
    };
    for (const auto &[name, id] : cases)
        EXPECT_EQ(Dx9ConstantId(name), id) << name;
    // The round trip shows that the name table and the lookup agree, and that no two ids share a
    // name.
    for (uint32_t id = 0; id < kDx9ConstBuiltInCount; ++id)
        EXPECT_EQ(Dx9ConstantId(Dx9ConstantName(id)), id) << id;
}

// The key is put together from bit fields. Two directional and three point lights give 2 | 3 << 3
// = 0x1A, and key flags are shifted up by 8, so 0x12 with one directional light gives 0x1201.
// Seven of both give 0x3F.
TEST_F(Dx9Shader, FeatureKeysCarryLightCountsFogModeAndKeyFlags) {
    struct Case {
        // Haze gives 0x40 with fog on and 0x80 with fog off, and draw flag 0x100 has the effect of
        // fog off. Draw flag 0x800 and key flag 8 fall on the same bit and are merged, not added:
        // with one point light the key is 0x808.
        uint32_t fog, haze, drawFlags, keyFlags, dir, point, key;
    } cases[] = {
        {1, 0, 0, 0, 2, 3, 0x1A},          {1, 1, 0, 0, 0, 0, 0x40},        {0, 1, 0, 0, 0, 0, 0x80},
        {1, 1, 0x100, 0, 0, 0, 0x80},      {1, 0, 0x800, 1, 7, 7, 0x93F},  {1, 0, 0x800, 8, 0, 1, 0x808},
        {1, 0, 0, 0x12, 1, 0, 0x1201},
    };
    for (const Case &c : cases) {
        x->fogEnabled = c.fog;
        x->hazeEnabled = c.haze;
        EXPECT_EQ(Dx9FeatureKey(x, c.drawFlags, c.keyFlags, c.dir, c.point), c.key)
            << c.fog << c.haze << " " << c.drawFlags << " " << c.keyFlags << " " << c.dir << c.point;
    }
}

// The count asked is the number of stages wanted plus one for the terminator. For {13, 23} with
// the compat flag set, 3 is asked and refused, 2 gives the first stage alone, and the next pass
// asks 3 again. It gets just the stage that cannot be done, so nothing shorter is left to try and
// the program ends with no passes.
TEST_F(Dx9Shader, PassesAreDescribedAgainWithOneStageLessUntilTheDeviceCanDoThem) {
    struct Case {
        const char *what;
        const char *profile;
        uint32_t compat;
        std::vector<uint32_t> ops;
        std::vector<uint32_t> asked;
        uint32_t passes;
    } cases[] = {
        {"two stages fit the two-texture device in one pass", "twotextures", 0, {13, 13}, {3}, 1},
        {"three stages on it take two passes", "twotextures", 0, {13, 13, 13}, {3, 3}, 2},
        {"the default device asks for its four stages and the terminator", "default", 0, {13, 3}, {5}, 1},
        {"a bump stage the driver cannot do is left to a later pass", "twotextures", 0x400, {13, 23}, {3, 2, 3},
         0},
        {"a disabled operation fails the stage", "twotextures", 0, {13, 1}, {3, 2, 3}, 0},
    };
    uint32_t id = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new device for each case, because the profile decides the stage limit. Start also
        // empties g_asked and g_held, so the lists compared below belong to this case.
        Close(d);
        Open(c.profile);
        Start();
        // Added before the program is prepared, since the description is fitted to the device
        // while the program is being built.
        x->adapter.compatFlags |= c.compat;
        std::vector<GrStageRecord> stages;
        for (uint32_t op : c.ops)
            stages.push_back(Stage(op));
        g_programs[id] = FakeProgram{stages, End(0), 0x4};
        DdiCmdPrepareProgram prepare{};
        prepare.implementationId = id;
        EXPECT_EQ(Send(x, prepare, DDI_CMD_PREPARE_PROGRAM), c.passes ? kDdiOk : kDdiUnavailable);
        EXPECT_EQ(g_asked, c.asked);
        // The object is entered in the table even when the program cannot be drawn; a pass count
        // of 0 marks it then.
        ASSERT_TRUE(id < x->programs.count && x->programs.data[id]);
        EXPECT_EQ(x->programs.data[id]->PassCount(), c.passes);
        // Announced once under kind 8, the same kind a release names, and also for a program that
        // failed.
        EXPECT_EQ(g_held, (std::vector<std::pair<uint32_t, uint32_t>>{{8, id}}));
        ++id;
    }
}

// Expected values come in two groups, colour and then alpha. Alpha operation 16 becomes
// SELECTARG2, which hands the current alpha through. The second alpha argument is CURRENT unless
// the stage names one: 0x800 makes it DIFFUSE in the first row, and without it the second row
// reads CURRENT.
TEST_F(Dx9Shader, OperationsMapToTextureOpsWithTheirSwapsAndComplements) {
    constexpr uint32_t kLit2 = 0x400, kTf2 = 0x100;
    struct Case {
        // Operation 15 reads the complement of the texture, and adding 0x40 to the arguments turns
        // it back to the plain texture. Operation 19 swaps its colour arguments, so the factor
        // comes first, and alpha operation 22 swaps the alpha pair; in both rows the other pair
        // keeps its order.
        uint32_t op, args, alphaOp;
        uint32_t colourOp, arg1, arg2, alphaOpOut, alpha1, alpha2;
    } cases[] = {
        {13, kTexture | kLit2 | 0x800, 13, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE,
         D3DTA_TEXTURE, D3DTA_DIFFUSE},
        {15, kTexture | kLit2, 16, D3DTOP_MODULATE, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE,
         D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_CURRENT},
        {15, kTexture | 0x40 | kLit2, 16, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2,
         D3DTA_TEXTURE, D3DTA_CURRENT},
        {19, kTexture | kTf2, 16, D3DTOP_MODULATEALPHA_ADDCOLOR, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTOP_SELECTARG2,
         D3DTA_TEXTURE, D3DTA_CURRENT},
        {0, 0x10 | 0x20 | 0x1000, 22, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT | D3DTA_COMPLEMENT,
         D3DTOP_BLENDCURRENTALPHA, D3DTA_CURRENT, D3DTA_DIFFUSE},
        {23, kTexture | kLit2, 16, D3DTOP_BUMPENVMAP, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE,
         D3DTA_CURRENT},
        {11, 0x4 | 0x8 | kLit2 | 0x200 | 0x2000, 7, D3DTOP_BLENDTEXTUREALPHAPM, D3DTA_TFACTOR, D3DTA_DIFFUSE,
         D3DTOP_BLENDTEXTUREALPHA, D3DTA_TFACTOR, D3DTA_TFACTOR | D3DTA_COMPLEMENT},
    };
    uint32_t id = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE("op " + std::to_string(c.op) + " alpha " + std::to_string(c.alphaOp));
        // A single stage and the terminator, so the chain must be closed at stage 1 and out must
        // count one stage.
        ASSERT_TRUE(SetUpPass(id++, {Stage(c.op, c.args, c.alphaOp)}, End(0)));
        EXPECT_EQ(StageState(0, D3DTSS_COLOROP), c.colourOp);
        EXPECT_EQ(StageState(0, D3DTSS_COLORARG1), c.arg1);
        EXPECT_EQ(StageState(0, D3DTSS_COLORARG2), c.arg2);
        EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), c.alphaOpOut);
        EXPECT_EQ(StageState(0, D3DTSS_ALPHAARG1), c.alpha1);
        EXPECT_EQ(StageState(0, D3DTSS_ALPHAARG2), c.alpha2);
        EXPECT_EQ(StageState(1, D3DTSS_COLOROP), uint32_t(D3DTOP_DISABLE)) << "the terminator ends the chain";
        EXPECT_EQ(out.stageCount, 1u);
        EXPECT_TRUE(out.last);
    }
}

// The rows run on one device in this order, so each also checks that the states of the row before
// are put back. The wireframe row follows one with the alpha test on at reference 1 and must read
// ALWAYS and 0 again; the last row must return to solid fill.
TEST_F(Dx9Shader, BlendModesGiveTheirBlendAlphaTestCullStencilAndFill) {
    struct Case {
        // Cull and stencil come from the material flags, not from the mode: 0x4 gives CCW, 0x8
        // gives CW and neither gives no culling. The opaque layer flag on the stage halves the
        // alpha reference of mode 2 from 127 to 63.
        uint32_t mode, stageFlags, endFlags, materialFlags;
        uint32_t src, dest, blend, test, func, ref, cull, stencilPass, stencilFunc, fill;
    } cases[] = {
        {0, 0, 0, 0x4, D3DBLEND_ONE, D3DBLEND_ZERO, 0, 0, D3DCMP_ALWAYS, 0, D3DCULL_CCW, D3DSTENCILOP_REPLACE,
         D3DCMP_ALWAYS, D3DFILL_SOLID},
        {2, 0, 0, 0x8, D3DBLEND_ONE, D3DBLEND_ZERO, 1, 1, D3DCMP_LESSEQUAL, 127, D3DCULL_CW, D3DSTENCILOP_REPLACE,
         D3DCMP_ALWAYS, D3DFILL_SOLID},
        {2, kGrStageOpaqueLayer, 0, 0, D3DBLEND_ONE, D3DBLEND_ZERO, 1, 1, D3DCMP_LESSEQUAL, 63, D3DCULL_NONE,
         D3DSTENCILOP_REPLACE, D3DCMP_ALWAYS, D3DFILL_SOLID},
        {1, 0, 0, 0x800000, D3DBLEND_ONE, D3DBLEND_ZERO, 1, 1, D3DCMP_GREATEREQUAL, 128, D3DCULL_NONE,
         D3DSTENCILOP_INCRSAT, D3DCMP_ALWAYS, D3DFILL_SOLID},
        {5, 0, 0, 0x1000000, D3DBLEND_ONE, D3DBLEND_SRCALPHA, 1, 1, D3DCMP_GREATEREQUAL, 0, D3DCULL_NONE,
         D3DSTENCILOP_DECRSAT, D3DCMP_ALWAYS, D3DFILL_SOLID},
        {8, 0, 0, 0x2000000, D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 1, 1, D3DCMP_LESSEQUAL, 254, D3DCULL_NONE,
         D3DSTENCILOP_KEEP, D3DCMP_LESS, D3DFILL_SOLID},
        {12, 0, 0, 0x4, D3DBLEND_INVSRCALPHA, D3DBLEND_ONE, 1, 1, D3DCMP_GREATEREQUAL, 1, D3DCULL_CCW,
         D3DSTENCILOP_REPLACE, D3DCMP_ALWAYS, D3DFILL_SOLID},
        {3, 0, kGrStageWireframe, 0x4, D3DBLEND_ONE, D3DBLEND_ONE, 1, 0, D3DCMP_ALWAYS, 0, D3DCULL_CCW,
         D3DSTENCILOP_REPLACE, D3DCMP_ALWAYS, D3DFILL_WIREFRAME},
        {23, 0, 0, 0x4, D3DBLEND_ZERO, D3DBLEND_ZERO, 1, 0, D3DCMP_ALWAYS, 0, D3DCULL_CCW, D3DSTENCILOP_REPLACE,
         D3DCMP_ALWAYS, D3DFILL_SOLID},
    };
    uint32_t id = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " material flags " + std::to_string(c.materialFlags));
        ASSERT_TRUE(SetUpPass(id++, {Stage(13, kTexture | 0x400, 13, c.stageFlags)}, End(c.mode, c.endFlags),
                              c.materialFlags));
        EXPECT_EQ(Render(D3DRS_SRCBLEND), c.src);
        EXPECT_EQ(Render(D3DRS_DESTBLEND), c.dest);
        EXPECT_EQ(Render(D3DRS_ALPHABLENDENABLE), c.blend);
        EXPECT_EQ(Render(D3DRS_ALPHATESTENABLE), c.test);
        // Read even where the test is disabled; those rows expect ALWAYS with reference 0.
        EXPECT_EQ(Render(D3DRS_ALPHAFUNC), c.func);
        EXPECT_EQ(Render(D3DRS_ALPHAREF), c.ref);
        EXPECT_EQ(Render(D3DRS_CULLMODE), c.cull);
        EXPECT_EQ(Render(D3DRS_STENCILPASS), c.stencilPass);
        EXPECT_EQ(Render(D3DRS_STENCILFUNC), c.stencilFunc);
        EXPECT_EQ(Render(D3DRS_FILLMODE), c.fill);
    }
}

// The largest anisotropy among the caps wins: 4 and 16 give 16, 4 and 8 give 8. The last row has
// the caps for 16 but a bump operation, and falls back to linear with an anisotropy of 1.
TEST_F(Dx9Shader, SamplersFollowTheStageFlagsCapsAndFilterSettings) {
    const uint32_t plus = 0x3F000000, minus = 0xBF000000;  // 0.5 and -0.5
    struct Case {
        // The stage flags override the trilinear setting both ways: the third row keeps POINT mips
        // with it on, and the fourth gets LINEAR with it off.
        uint32_t caps, trilinear, stageFlags, op;
        uint32_t minFilter, anisotropy, mip, bias, u, v;
    } cases[] = {
        {kDxCapsAniso4 | kDxCapsAniso16, 0, 0x2000, 13, D3DTEXF_ANISOTROPIC, 16, D3DTEXF_POINT, 0,
         D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
        {kDxCapsAniso4 | kDxCapsAniso8, 1, 0x2000 | kGrStageClampU, 13, D3DTEXF_ANISOTROPIC, 8, D3DTEXF_LINEAR, 0,
         D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP},
        {kDxCapsAniso4, 1, 0x2000 | 0x10000 | 0x4000, 13, D3DTEXF_ANISOTROPIC, 4, D3DTEXF_POINT, plus,
         D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
        {0, 0, 0x2000 | 0x20000 | 0x8000 | 0x4000 | kGrStageClampV, 13, D3DTEXF_LINEAR, 1, D3DTEXF_LINEAR, minus,
         D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP},
        {kDxCapsAniso4 | kDxCapsAniso16, 0, 0x2000, 23, D3DTEXF_LINEAR, 1, D3DTEXF_POINT, 0, D3DTADDRESS_WRAP,
         D3DTADDRESS_WRAP},
    };
    // Held at one value so that the caps, the trilinear switch, the stage flags and the operation
    // are all that differ between the rows.
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamTexFilter, 0);
    uint32_t id = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE("case " + std::to_string(id));
        // The old bits are cleared first. Otherwise the 16 of the first row would still be there
        // in the second, which expects 8.
        x->adapter.capsFlags = (x->adapter.capsFlags & ~uint32_t(0x1E)) | c.caps;
        // Set directly, without the filtering update, and before the pass is set up, because the
        // sampler values are worked out when the program is built.
        x->trilinear = c.trilinear;
        ASSERT_TRUE(SetUpPass(id++, {Stage(c.op, kTexture | 0x400, 16, c.stageFlags)}, End(0)));
        EXPECT_EQ(Sampler(0, D3DSAMP_MAGFILTER), uint32_t(D3DTEXF_LINEAR));
        EXPECT_EQ(Sampler(0, D3DSAMP_MINFILTER), c.minFilter);
        EXPECT_EQ(Sampler(0, D3DSAMP_MAXANISOTROPY), c.anisotropy);
        EXPECT_EQ(Sampler(0, D3DSAMP_MIPFILTER), c.mip);
        EXPECT_EQ(Sampler(0, D3DSAMP_MIPMAPLODBIAS), c.bias);
        EXPECT_EQ(Sampler(0, D3DSAMP_ADDRESSU), c.u);
        EXPECT_EQ(Sampler(0, D3DSAMP_ADDRESSV), c.v);
    }
}

// A plain source with no transform is its own stage word, so source 2 gives 2. A transform shows
// up in both words: transform 2 on source 1 gives the stage word 0x8001 and the transform word 2.
TEST_F(Dx9Shader, StageWordsTransformWordsAndPassFlagsOfEachCoordinateSource) {
    struct Case {
        int32_t source;
        // Two rows differ from another by one stage flag. Bump environment turns the transform
        // word 2 into 0x102 and the pass flags 0x800 into 0xC00. Projection turns the stage word
        // 0x22C into 0x32C and sets D3DTTFF_PROJECTED on the device.
        uint32_t stageFlags, transform, texture, materialFlags;
        uint32_t word, transformWord, passFlags, keyFlags, projected;
    } cases[] = {
        {0, 0, 0xFFFFFFFFu, 10, 0, 0, 0xFFFFFFFFu, 0, 0, 0},
        {2, 0x20, 0xFFFFFFFFu, 10, 0x40, 2, 0xFFFFFFFFu, 0x8, 1, 0},
        {-1, 0, 0xFFFFFFFFu, 10, 0x20, 0x22C, 0xFFFFFFFFu, 0x4, 0, 0},
        {-2, 0, 0xFFFFFFFFu, 10, 0x1000000, 0x22B, 0xFFFFFFFFu, 0x4, 0, 0},
        {-3, 0, 0xFFFFFFFFu, 10, 0, 0x2228, 0xFFFFFFFFu, 0, 0, 0},
        {-3, 0, 3, 10, 0, 0x12028, 3, 0x800, 0, 0},
        {1, 0, 2, 10, 0, 0x8001, 2, 0x800, 0, 0},
        {1, kGrStageBumpEnv, 2, 10, 0, 0x8001, 0x102, 0xC00, 0, 0},
        {-1, kGrStageProjected, 0xFFFFFFFFu, 10, 0, 0x32C, 0xFFFFFFFFu, 0, 0, D3DTTFF_PROJECTED},
        {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 1, 0},
    };
    uint32_t id = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE("source " + std::to_string(c.source) + " case " + std::to_string(id));
        // The stage without texture reads the lit colour instead.
        const uint32_t args = c.texture == 0xFFFFFFFFu ? 0x10 | 0x20 : kTexture;
        ASSERT_TRUE(SetUpPass(
            id, {Stage(0, args, 16, c.stageFlags, c.source, c.transform, c.texture)}, End(0), c.materialFlags));
        // Also 1 for the row without a texture: the stage is still counted, with 0xFFFFFFFF as its
        // word.
        ASSERT_EQ(out.coordStageCount, 1u);
        EXPECT_EQ(out.stageWords[0], c.word);
        EXPECT_EQ(out.transformWords[0], c.transformWord);
        EXPECT_EQ(out.textureIds[0], c.texture);
        EXPECT_EQ(out.passFlags, c.passFlags);
        EXPECT_EQ(StageState(0, D3DTSS_TEXTURETRANSFORMFLAGS), c.projected);
        uint32_t index = 0, keyFlags = 0, count = 0;
        const uint32_t *words = nullptr;
        // These are the values from which the vertex shader of the pass is chosen, so they have to
        // agree with what the set-up put into out.
        x->programs.data[id]->VertexShaderInputs(0, &index, &keyFlags, &count, &words);
        // This index stands for a shader built from the stage words; Precompiled below returns the
        // index of a stored program instead.
        EXPECT_EQ(index, kDx9ShadGenerated);
        EXPECT_EQ(keyFlags, c.keyFlags);
        EXPECT_EQ(count, 1u);
        // Compares addresses, not contents: the pass outputs and the shader inputs refer to the
        // same array.
        EXPECT_EQ(words, out.stageWords);
        ++id;
    }
}

// The stage flag works against the default. Pass 1 gets the equal test simply for not being the
// first, and pass 2, whose stage carries kGrStageDepthEqual, does not get it.
TEST_F(Dx9Shader, LaterPassesTestDepthEqualUnlessAStageSaysOtherwise) {
    g_programs[1] = FakeProgram{{Stage(13), Stage(13), Stage(13, kTexture | 0x400, 16, kGrStageDepthEqual)},
                                End(0), 0x40000000};
    // Lowered before the first set-up, which builds the program and splits the three stages into
    // three passes of one.
    x->adapter.textureStages = 1;  // one texture stage a pass
    uint32_t flags[3] = {};
    for (uint32_t pass = 0; pass < 3; ++pass) {
        ASSERT_TRUE(Dx9SetupPass(x, 1, pass, &out));
        flags[pass] = out.passFlags;
        EXPECT_EQ(out.last, pass == 2);
    }
    EXPECT_EQ(flags[0], 0u);
    EXPECT_EQ(flags[1], uint32_t(kDx9PassDepthEqual));
    EXPECT_EQ(flags[2], 0u);
}

// The blend mode picks the colour: 0 for mode 3, white for 10, grey for 14, and the fog colour of
// the device for 7 and 0. Mode 0 comes after 7 and makes no call, because the colour is the same
// although the mode is not.
TEST_F(Dx9Shader, FogColourFollowsTheBlendModeAndIsSetOnlyWhenItChanges) {
    x->fogEnabled = 1;
    x->fogColourArgb = 0xFF336699;
    struct Step {
        uint32_t mode;
        std::vector<Call> calls;
    } steps[] = {
        {3, {{D3DRS_FOGCOLOR, 0}}},  // black; the value set last is not known
        {3, {}},
        {10, {{D3DRS_FOGCOLOR, 0xFFFFFFFF}}},
        {14, {{D3DRS_FOGCOLOR, 0xFF7F7F7F}}},
        {7, {{D3DRS_FOGCOLOR, 0xFF336699}}},
        {0, {}},
    };
    // Marks the last colour as unknown, so the first step must set 0 even if the device already
    // holds it.
    x->fogColourValid = 0;
    uint32_t id = 1;
    for (const Step &s : steps) {
        SCOPED_TRACE("mode " + std::to_string(s.mode));
        // A new id at each step, also where the mode repeats. The missing call in the second step
        // is thus due to the colour, not to the program being the same.
        g_programs[id] = FakeProgram{{Stage(13)}, End(s.mode), 0x4};
        ASSERT_NE(Dx9GetProgram(x, id), nullptr);  // built outside the recording
        Record();
        ASSERT_TRUE(Dx9SetupPass(x, id++, 0, &out));
        PlatD3dRecordStop();
        // The pass sets other render states too, so the recording is cut down to the fog colour;
        // argument 0 is the state type.
        std::vector<Call> fog;
        for (const Call &c : Recorded("SetRenderState"))
            if (c[0] == D3DRS_FOGCOLOR)
                fog.push_back(c);
        EXPECT_EQ(fog, s.calls);
    }
}

// A release takes away one program and a shader quality change takes away all of them. The table
// is indexed by id, and a program that is gone leaves a null entry in its place.
TEST_F(Dx9Shader, ProgramsGoWithTheirReleaseAndWithAShaderQualityChange) {
    for (uint32_t id : {2u, 5u}) {
        g_programs[id] = FakeProgram{{Stage(13)}, End(0), 0x4};
        ASSERT_TRUE(Dx9GetProgram(x, id)->IsValid());
    }
    DdiCmdRelease release{};
    release.kind = 8;
    release.id = 5;
    EXPECT_EQ(Send(x, release, DDI_CMD_RELEASE), kDdiOk);
    EXPECT_EQ(x->programs.data[5], nullptr);
    // The neighbour must outlive the release, or the reset below would have nothing to show.
    ASSERT_NE(x->programs.data[2], nullptr);
    EXPECT_EQ(Apply(x, 0x1000), kDdiOk);
    EXPECT_EQ(x->programs.data[2], nullptr);
    EXPECT_TRUE(ListIsEmpty(&x->programList));
    EXPECT_NE(x->shaderCache, nullptr) << "the reset made the cache again";
}

TEST_F(Dx9Shader, OverlayStatesAreOneBlockOfEachKindOverWhatThePassesLeft) {
    // The pass is chosen to disagree with the overlay: mode 2 with its alpha test on, wireframe
    // fill and clockwise culling. The overlay has to replace or restore all of them, and its point
    // filter has to replace the pass's linear one.
    ASSERT_TRUE(SetUpPass(1, {Stage(13, kTexture | 0x400, 13, 0x80)}, End(2, kGrStageWireframe), 0x8));
    Dx9OverlayStates(x);
    EXPECT_EQ(Render(D3DRS_SRCBLEND), uint32_t(D3DBLEND_SRCALPHA));
    EXPECT_EQ(Render(D3DRS_DESTBLEND), uint32_t(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(Render(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(Render(D3DRS_ALPHATESTENABLE), 0u);
    EXPECT_EQ(Render(D3DRS_CULLMODE), uint32_t(D3DCULL_CCW));
    EXPECT_EQ(Render(D3DRS_FILLMODE), uint32_t(D3DFILL_SOLID));
    EXPECT_EQ(Sampler(0, D3DSAMP_MINFILTER), uint32_t(D3DTEXF_POINT));
    EXPECT_EQ(Sampler(0, D3DSAMP_MIPFILTER), uint32_t(D3DTEXF_NONE));
    EXPECT_EQ(Sampler(0, D3DSAMP_ADDRESSU), uint32_t(D3DTADDRESS_WRAP));
    EXPECT_EQ(StageState(0, D3DTSS_COLORARG2), uint32_t(D3DTA_DIFFUSE));
    EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), uint32_t(D3DTOP_MODULATE));
    EXPECT_EQ(StageState(0, D3DTSS_ALPHAARG2), uint32_t(D3DTA_CURRENT));
}

// Trilinear needs both the wish and the cap, so the second and third rows each lack one of them.
TEST_F(Dx9Shader, TheFilteringUpdateMakesProgramsAgainWithTrilinearMipsWhenWantedAndPossible) {
    struct Case {
        uint32_t wanted, caps, trilinear, mip;
    } cases[] = {
        {1, kDxCapsTrilinear, 1, D3DTEXF_LINEAR},
        {1, 0, 0, D3DTEXF_POINT},
        {0, kDxCapsTrilinear, 0, D3DTEXF_POINT},
    };
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamTexFilter, 0);
    g_programs[1] = FakeProgram{{Stage(13)}, End(0), 0x4};
    for (const Case &c : cases) {
        SCOPED_TRACE("wanted " + std::to_string(c.wanted) + " caps " + std::to_string(c.caps));
        // Builds the program under the settings of the row before, so that the update has
        // something to throw away.
        ASSERT_TRUE(Dx9SetupPass(x, 1, 0, &out));
        x->adapter.capsFlags = (x->adapter.capsFlags & ~uint32_t(kDxCapsTrilinear)) | c.caps;
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamFilterSwitch, c.wanted);
        // Neither the cap nor the parameter reaches x->trilinear until the change is applied. The
        // programs go even if the outcome stays the same, as from the second row to the third,
        // where trilinear is 0 both times.
        EXPECT_EQ(Apply(x, 0x4000), kDdiOk);
        EXPECT_EQ(x->trilinear, c.trilinear);
        EXPECT_TRUE(ListIsEmpty(&x->programList)) << "the programs were made with the old filtering";
        // The same description built again; the mip filter it sets must now follow the new value.
        ASSERT_TRUE(Dx9SetupPass(x, 1, 0, &out));
        EXPECT_EQ(Sampler(0, D3DSAMP_MIPFILTER), c.mip);
    }
}

// A program object that draws through one precompiled vertex program.
struct Precompiled : Dx9MaterialProgram {
    // The base class takes the device and the id, and the object is reachable by that id
    // afterwards.
    Precompiled(Dx9Device *device, uint32_t id, uint32_t index) : Dx9MaterialProgram(device, id), index(index) {}
    // Reports success without touching a state or the outputs, so the calls recorded around it
    // come from the shader selection.
    uint32_t ApplyPass(uint32_t, Dx9PassOutputs *) override { return 1; }
    uint32_t PassCount() const override { return 1; }
    void VertexShaderInputs(uint32_t, uint32_t *programIndex, uint32_t *keyFlags, uint32_t *stageCount,
                            const uint32_t **stageWords) const override {
        *programIndex = index;
        *keyFlags = 0;
        *stageCount = 0;
        *stageWords = nullptr;
    }
    uint32_t IsValid() const override { return 1; }
    uint32_t index;
};

// A shader record of a vs_1_1 program (position through c0..c3) naming the
// transform and one constant of the material's own at c10.
std::vector<uint32_t> ShaderRecord(const char *ownName) {
    // Nine words. They land at word 7 of the record, right after its header, so record[7] is the
    // version token.
    const uint32_t tokens[] = {0xFFFE0101, 0x1F, 0x80000000, 0x900F0000, 0x14, 0xC00F0000, 0x90E40000,
                               0xA0E40000, 0xFFFF};  // dcl_position v0; m4x4 oPos, v0, c0; end
    std::vector<uint32_t> r(7);
    r[2] = uint32_t(std::size(tokens));
    // Offsets in the record count bytes from the word that holds them. This one is 4 * (7 - 3) =
    // 16, which leads from word 3 to word 7, and it has to be taken before the tokens are
    // appended.
    r[3] = uint32_t(4 * (r.size() - 3));
    r.insert(r.end(), std::begin(tokens), std::end(tokens));
    // The number of constants. Their register words start at word 16, so the offset in word 5 is 4
    // * (16 - 5) = 44.
    r[4] = 2;
    r[5] = uint32_t(4 * (r.size() - 5));
    // The first register is in the low half and the number of registers in the high half: c0 to c3
    // for the transform, c10 alone for the other.
    r.push_back(0 | 4u << 16);
    r.push_back(10 | 1u << 16);
    r[6] = uint32_t(4 * (r.size() - 6));
    const size_t names = r.size();
    // Room for both name offsets comes before the texts, so the first text starts at word 20 and
    // the offset in word 18 is 4 * (20 - 18) = 8.
    r.resize(names + 2);
    std::vector<const char *> texts = {"grWorldViewProj", ownName};
    for (size_t i = 0; i < 2; ++i) {
        r[names + i] = uint32_t(4 * (r.size() - (names + i)));
        const size_t at = r.size();
        // Rounds up to whole words and always leaves at least one zero byte at the end. The 15
        // letters of grWorldViewProj take 4 words, and a text of 4 letters would take 2.
        const size_t words = (strlen(texts[i]) + 4) / 4;
        r.resize(at + words, 0);
        memcpy(&r[at], texts[i], strlen(texts[i]));
    }
    // The size in bytes of what follows the first two words, known once the texts are in. With
    // vdTint the record has 26 words and this is 96.
    r[1] = uint32_t(4 * (r.size() - 2));
    return r;
}

std::vector<DdiVec4> g_deviceConstants;
// Hands out a pointer into the vector, so the vector must not be resized while the back end is
// using it.
void DeviceConstants(uint32_t, uint32_t *count, const DdiVec4 **values) {
    *count = uint32_t(g_deviceConstants.size());
    *values = g_deviceConstants.data();
}

TEST_F(Dx9Shader, TheVertexShaderIsSetOnceAndItsConstantsUploadedOnlyWhenTheyChange) {
    const std::vector<uint32_t> record = ShaderRecord("vdTint");
    // The number under which the core knows the name. It is an index into the constant lists, not
    // the shader register, which is c10 from the record.
    const uint32_t own = Dx9Global().callbacks.shaderConstantRegister("vdTint", 1);
    const uint32_t index =
        Dx9ShaderProgramAdd(x->shaderCache, reinterpret_cast<const Dx9ShaderRecord *>(record.data()));
    // The pointer is not kept here: the selection below finds the object by its id, 3.
    new Precompiled(x, 3, index);
    Dx9Global().callbacks.deviceGetShaderConstants = &DeviceConstants;
    // One entry more than the index, so that own itself is inside the list.
    g_deviceConstants.assign(own + 1, DdiVec4{{9, 9, 9, 9}});
    const DdiShaderConstEntry mine[] = {{own, {1, 2, 3, 4}}};
    // Names a different constant, so for vdTint the material has no value and the device's has to
    // be used.
    const DdiShaderConstEntry other[] = {{own + 1, {5, 6, 7, 8}}};
    struct Step {
        const char *what;
        const DdiShaderConstEntry *list;
        uint32_t count;
        std::vector<float> upload;  // c10, or nothing
    } steps[] = {
        {"the material's own value", mine, 1, {1, 2, 3, 4}},
        {"the same again", mine, 1, {}},
        {"the device's named constant when the material has none", other, 1, {9, 9, 9, 9}},
        {"the device's again", nullptr, 0, {}},
    };
    uint32_t map[kDx9ConstBuiltInCount];
    // Each step compares with what the step before uploaded. The last has no list at all but
    // arrives at the same device value, so nothing is uploaded.
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        Record();
        Dx9SelectVertexShader(x, 3, 0, 0, D3DFVF_XYZ, 0, 0, s.list, s.count, map);
        PlatD3dRecordStop();
        std::vector<float> uploaded;
        // One upload at most is expected, to c10. The value is read back from the device, because
        // the recorded argument is a pointer.
        for (const PlatD3dCall &c : Calls("SetVertexShaderConstantF")) {
            EXPECT_EQ(c.args[0], 10u);
            float v[4];
            x->d3dDevice->GetVertexShaderConstantF(10, v, 1);
            uploaded.assign(v, v + 4);
        }
        EXPECT_EQ(uploaded, s.upload);
        // The map packs the first register and the register count like the record does, 0 | 4 <<
        // 16. A built-in constant that the shader does not read stays 0xFFFFFFFF.
        EXPECT_EQ(map[kDx9ConstWorldViewProj], 0 | 4u << 16);
        EXPECT_EQ(map[kDx9ConstWorld], 0xFFFFFFFFu);
        // The shader and the vertex format are set in the first step; after that the same ones are
        // held and the calls are left out.
        EXPECT_EQ(Calls("SetVertexShader").size(), &s == &steps[0] ? 1u : 0u);
        EXPECT_EQ(Calls("SetFVF").size(), &s == &steps[0] ? 1u : 0u);
    }
    // The vector is global and would otherwise carry its values into later tests.
    g_deviceConstants.clear();
}

// A material file's vertex program that the device refuses (here its
// version token is no shader version at all) makes no shader:
// the draw is refused with a warning, nothing asserts and nothing is set.
TEST_F(Dx9Shader, AProgramTheDeviceRefusesSelectsNoShaderAndIsSkipped) {
    std::vector<uint32_t> record = ShaderRecord("vdTint");
    record[7] = 0;  // the version token
    const uint32_t index =
        Dx9ShaderProgramAdd(x->shaderCache, reinterpret_cast<const Dx9ShaderRecord *>(record.data()));
    new Precompiled(x, 3, index);
    uint32_t map[kDx9ConstBuiltInCount];
    LogCapture log;
    Record();
    EXPECT_FALSE(Dx9SelectVertexShader(x, 3, 0, 0, D3DFVF_XYZ, 0, 0, nullptr, 0, map));
    EXPECT_FALSE(Dx9SelectVertexShader(x, 3, 0, 0, D3DFVF_XYZ, 0, 0, nullptr, 0, map)) << "the refusal is kept";
    PlatD3dRecordStop();
    EXPECT_TRUE(Calls("SetVertexShader").empty());
    EXPECT_NE(log.Take().find("refused by the device"), std::string::npos);
    ASSERT_EQ(refusals.size(), 1u) << "the device refused the tokens once: the refusal is kept";
    // The refusal was expected, so it is taken off the fixture's list once it has been checked.
    refusals.clear();
}

// The two light counts go into the feature key, so draws of the same pass can need different
// shaders. The same counts must find the shader already made, and other counts must select
// another.
TEST_F(Dx9Shader, GeneratedShadersFollowTheFeatureKeyOfEachDraw) {
    g_programs[1] = FakeProgram{{Stage(13, kTexture | 0x10)}, End(0), 0x4};
    ASSERT_TRUE(Dx9SetupPass(x, 1, 0, &out));
    uint32_t map[kDx9ConstBuiltInCount];
    Record();
    Dx9SelectVertexShader(x, 1, 0, 0, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 2, 1, nullptr, 0, map);
    // Kept for the comparison after the third selection, which has no lights.
    IDirect3DVertexShader9 *lit = x->vertexShader;
    Dx9SelectVertexShader(x, 1, 0, 0, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 2, 1, nullptr, 0, map);
    // The map tells the caller which constants to fill. With two directional lights entries 0 and
    // 1 have registers and entry 2 has none.
    EXPECT_NE(map[kDx9ConstLightDirDir0 + 1], 0xFFFFFFFFu) << "two directional lights read";
    EXPECT_EQ(map[kDx9ConstLightDirDir0 + 2], 0xFFFFFFFFu);
    EXPECT_NE(map[kDx9ConstLightPtPos0], 0xFFFFFFFFu);
    Dx9SelectVertexShader(x, 1, 0, 0, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 0, 0, nullptr, 0, map);
    PlatD3dRecordStop();
    EXPECT_NE(x->vertexShader, lit);
    EXPECT_EQ(map[kDx9ConstLightDirDir0], 0xFFFFFFFFu);
    // Three selections and two shaders: the second had the same key and made no call.
    EXPECT_EQ(Calls("SetVertexShader").size(), 2u);
    // The vertex format is the same in all three, so it is set once, in whichever of the two forms
    // the back end uses.
    EXPECT_EQ(Calls("SetFVF").size() + Calls("SetVertexDeclaration").size(), 1u);
}

TEST_F(Dx9Shader, APresentationResetStartsTheTrackingOverAndKeepsThePrograms) {
    g_programs[1] = FakeProgram{{Stage(13)}, End(7, kGrStageWireframe), 0x8};
    ASSERT_TRUE(Dx9SetupPass(x, 1, 0, &out));
    // The masks have to be non-zero here, or finding them cleared after the reset would prove
    // nothing.
    ASSERT_NE(x->states.renderMask[0], 0u);
    ASSERT_NE(x->states.samplerMask[0], 0u);
    EXPECT_EQ(Apply(x, 0x1), kDdiOk);  // the presentation: the device is reset
    // A device reset puts the states back to their defaults, so marks that survived it would claim
    // values the device no longer holds.
    EXPECT_EQ(x->states.renderMask[0] | x->states.renderMask[1], 0u);
    EXPECT_EQ(x->states.samplerMask[0], 0u);
    EXPECT_EQ(x->states.stageMask[0], 0u);
    // In contrast to a shader quality change, the program object stays and can be applied again
    // without being built.
    ASSERT_NE(x->programs.data[1], nullptr);
    // The pass sets everything again: nothing is taken as already held.
    Record();
    // The same pass as before. With stale marks these states would count as held, the calls would
    // be skipped and the device would stay at its defaults.
    ASSERT_TRUE(Dx9SetupPass(x, 1, 0, &out));
    PlatD3dRecordStop();
    EXPECT_EQ(Render(D3DRS_FILLMODE), uint32_t(D3DFILL_WIREFRAME));
    EXPECT_EQ(Render(D3DRS_SRCBLEND), uint32_t(D3DBLEND_SRCALPHA));
    EXPECT_EQ(Sampler(0, D3DSAMP_MAGFILTER), uint32_t(D3DTEXF_LINEAR));
    EXPECT_EQ(Calls("SetRenderState").size(), 9u);  // blend 3, alpha test 3, cull, stencil, fill
}

}  // namespace
