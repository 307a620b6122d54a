// Material passes on the software device: the encoded stream, the state
// calls the recorder sees when passes follow each other, validation that
// moves stages to a later pass, the blend table's fog colours and alpha
// references, pixel shaders made on first use, and the releases.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DxTestSupport.h"
#include "Engine/Dx/DxInt.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrMatInt.h"

namespace {

// A stand-in for the core's materials: texture stages packed into passes by
// the capacities asked for, the same pass end on every pass.
struct FakeMaterial {
    // Texture stages in drawing order, without any pass end; FakePass puts the end behind the
    // stages of each pass it fills.
    std::vector<GrStageRecord> stages;
    GrStageRecord end;
    uint32_t implFlags;
};
std::map<uint32_t, FakeMaterial> g_materials;
// Pairs of kind and id in the order they were reported, so a test can check both what was made and
// what came first.
std::vector<std::pair<uint32_t, uint32_t>> g_created;
// FakeProgram9 hands out pointers into this vector and the names below, so neither may change
// while a program is being read.
std::vector<uint32_t> g_pixelProgram;
std::vector<const char *> g_pixelNames;

// Capacities count records, and the pass end takes one of them, so a capacity must be at least 1.
// With three stages and a capacity of 4, pass 0 gets all three and is the last. With a capacity of
// 3 it gets stages 0 and 1, and pass 1 goes on with stage 2. An id that no test registered makes
// at() throw.
uint32_t FakePass(uint32_t id, uint32_t pass, uint32_t *capacities, void *out, uint32_t *flags, uint32_t *last) {
    const FakeMaterial &m = g_materials.at(id);
    uint32_t at = 0;
    // Each earlier pass left the number of records it took in its capacity, so these sums give the
    // first stage not yet placed. It works only if the passes are asked for in order.
    for (uint32_t q = 0; q < pass; ++q)
        at += capacities[q] - 1;
    // The clamp keeps the unsigned subtraction from wrapping when the earlier capacities add up to
    // more than the stages.
    const uint32_t left = uint32_t(m.stages.size()) - std::min(at, uint32_t(m.stages.size()));
    const uint32_t take = std::min(capacities[pass] - 1, left);
    auto *records = static_cast<GrStageRecord *>(out);
    for (uint32_t k = 0; k < take; ++k)
        records[k] = m.stages[at + k];
    records[take] = m.end;
    // Written back for the caller and for the next pass, whose start is counted from it.
    capacities[pass] = take + 1;
    *flags = m.implFlags;
    *last = take == left;
    return 1;
}
void FakeCreated(uint32_t, uint32_t kind, uint32_t id) {
    g_created.emplace_back(kind, id);
}
void FakeProgram9(uint32_t, uint32_t *size, const uint8_t **data, uint32_t *count, const char *const **names) {
    *size = uint32_t(g_pixelProgram.size() * 4);
    *data = reinterpret_cast<const uint8_t *>(g_pixelProgram.data());
    *count = uint32_t(g_pixelNames.size());
    *names = g_pixelNames.data();
}

// Texture k modulated by the lit colour.
GrStageRecord Stage(uint32_t slot, uint32_t colourOp = 13, uint32_t alphaOp = 16, uint32_t flags = 0,
                    uint32_t texArray = 0, uint32_t transform = 0xFFFFFFFFu) {
    // Alpha op 16 leaves the stage without an alpha operation; a test that needs one passes
    // another op, such as 13.
    return GrStageRecord{0x1 | 0x2 | 0x400, colourOp, alphaOp, flags, slot, texArray, transform, 0xFFFFFFFFu,
                         0xFFFFFFFFu};
}
// In a pass end the colour op's place holds the blend op of the whole pass, and the program field
// the id of its pixel program, with all bits set for none. The missing slot is what shows up as
// the last entry of info.textureSlots.
GrStageRecord End(uint32_t op, uint32_t flags = 0, uint32_t program = 0xFFFFFFFFu) {
    return GrStageRecord{0x7FFFFFFF, op, kGrOpNone, flags, kGrNoSlot, kGrNoTexArray, 0x7FFFFFFF, program,
                         0xFFFFFFFFu};
}

class DxShadPass : public DxTest {
  protected:
    void SetUp() override {
        DxTest::SetUp();
        Start();
    }
    // Kept apart from SetUp so that a test can close the device, choose another profile and come
    // through here again.
    void Start() {
        device = MakeWindowed();
        dx = Dx(device);
        ASSERT_TRUE(dx && dx->d3dDevice);
        // Has to come before the fakes are installed, since TearDown puts back whatever is saved
        // here.
        saved = DxGlobal().callbacks;
        DxGlobal().callbacks.getMaterialPass = &FakePass;
        DxGlobal().callbacks.idCreated = &FakeCreated;
        DxGlobal().callbacks.getMaterialProgram9 = &FakeProgram9;
        g_materials.clear();
        g_created.clear();
    }
    // Recording and injected failures outlast a single test unless they are ended here, and the
    // real callbacks return before the base class takes the devices down.
    void TearDown() override {
        PlatD3dRecordStop();
        PlatD3dInjectClear();
        DxGlobal().callbacks = saved;
        DxTest::TearDown();
    }
    void Material(uint32_t id, std::vector<GrStageRecord> stages, GrStageRecord end, uint32_t implFlags = 0x4) {
        g_materials[id] = FakeMaterial{std::move(stages), end, implFlags};
    }
    // Builds the pass if need be and applies it; the result is 1 on success and 0 when the pass
    // fails. Each call writes to the same info, so a test reads it before asking for the next
    // pass.
    uint32_t Get(uint32_t id, uint32_t pass = 0, uint32_t vertexShader = 0) {
        return DxShadGetPass(dx, id, pass, vertexShader, &info);
    }
    // The stream words of a built pass.
    std::vector<uint32_t> Stream(uint32_t id, uint32_t pass) {
        const DxProgramRecord *r = dx->shad.records.data[id];
        const uint32_t n = r->stageCount[pass];
        // Skips the pass's header of 4 words and 5 more for each stage, so with three stages the
        // state masks begin 19 words in.
        const uint32_t from = r->offset[pass] + 4 + 5 * n;
        // A pass ends where the next built one begins, and the last built one at the end of the
        // data.
        const uint32_t to = pass + 1 < r->builtCount ? r->offset[pass + 1] : r->data.count;
        return {r->data.data + from, r->data.data + to};
    }
    static std::vector<std::pair<uint64_t, uint64_t>> States(const char *name) {
        std::vector<std::pair<uint64_t, uint64_t>> out;
        // SetTextureStageState has the stage as its first argument, so state and value sit one
        // place further on than in SetRenderState. The stage itself is dropped from the pairs.
        for (const PlatD3dCall &c : Calls(name))
            out.emplace_back(c.args[!strcmp(name, "SetTextureStageState") ? 1 : 0],
                             c.args[!strcmp(name, "SetTextureStageState") ? 2 : 1]);
        return out;
    }

    HGrDevice device = nullptr;
    DxDevice *dx = nullptr;
    DdiCallbacks saved{};
    DxPassInfo info{};
};

// Reads the encoded stream word by word: for each stage a mask of the states that differ from the
// defaults, followed by their values, then two masks for the render states and their values.
TEST_F(DxShadPass, StagesCarryLinearMagnificationThePassEndNothingAndASecondApplySetsNothing) {
    Material(1, {Stage(0), Stage(1, 3)}, End(0));
    ASSERT_EQ(Get(1), 1u);
    EXPECT_EQ(info.stageCount, 3u);
    EXPECT_TRUE(info.textured);
    EXPECT_TRUE(info.lastPass);
    EXPECT_EQ(info.vertexProgramId, -1);
    // The pass end counts as a third stage, though it has no texture.
    EXPECT_EQ(std::vector<uint32_t>(info.textureSlots, info.textureSlots + 3),
              (std::vector<uint32_t>{0, 1, kGrNoSlot}));
    const std::vector<uint32_t> s = Stream(1, 0);
    // Stage 0: COLORARG2 diffuse, ALPHAOP select arg 2 (alpha disabled),
    // MAGFILTER and MINFILTER linear, MIPFILTER point (the filter switch is
    // off); COLOROP modulate and COLORARG1 texture are the defaults.
    const uint32_t mask0 = 1u << D3DTSS_COLORARG2 | 1u << D3DTSS_ALPHAOP | 1u << D3DTSS_MAGFILTER |
                           1u << D3DTSS_MINFILTER | 1u << D3DTSS_MIPFILTER;
    ASSERT_GE(s.size(), 6u);
    EXPECT_EQ(s[0], mask0);
    // Values follow their mask from the highest state number down, so MIPFILTER comes first and
    // COLORARG2 last.
    EXPECT_EQ((std::vector<uint32_t>(s.begin() + 1, s.begin() + 6)),
              (std::vector<uint32_t>{D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTOP_SELECTARG2, D3DTA_DIFFUSE}));
    // Stage 0 took one mask and five values, words 0 to 5, so the next mask is word 6.
    const uint32_t mask1 = s[6];
    EXPECT_TRUE(mask1 & (1u << D3DTSS_MAGFILTER));
    EXPECT_TRUE(mask1 & (1u << D3DTSS_TEXCOORDINDEX)) << "stage 1 reads set 0, not its own number";
    // One word for each bit set in the mask lies between it and the next mask.
    const uint32_t afterStage1 = 7 + uint32_t(__builtin_popcount(mask1));
    EXPECT_EQ(s[afterStage1], 0u) << "the pass end's stage keeps the defaults";
    EXPECT_EQ(s[afterStage1 + 1], 0u) << "opaque, culled counter-clockwise: no render state differs";
    // The second render state mask covers states 32 to 63, hence the subtraction. The one word
    // left after it is the value of STENCILPASS, which makes up the size checked below.
    EXPECT_EQ(s[afterStage1 + 2], 1u << (D3DRS_STENCILPASS - 32));
    EXPECT_EQ(s.size(), afterStage1 + 4);

    // Recording starts only after the first apply, so the zeros below speak for the second one
    // alone.
    PlatD3dRecordStart();
    ASSERT_EQ(Get(1), 1u);
    EXPECT_EQ(Calls("SetTextureStageState").size(), 0u);
    EXPECT_EQ(Calls("SetRenderState").size(), 0u);
    EXPECT_EQ(Calls("SetPixelShader").size(), 0u);
}

TEST_F(DxShadPass, BlendedToOpaqueResetsTheThreeBlendStates) {
    Material(1, {Stage(0)}, End(9));
    Material(2, {Stage(0)}, End(0));
    ASSERT_EQ(Get(1), 1u);
    PlatD3dRecordStart();
    ASSERT_EQ(Get(2), 1u);
    // The order of the calls is not part of the contract; sorting by state number makes the lists
    // comparable.
    auto set = States("SetRenderState");
    std::sort(set.begin(), set.end());
    EXPECT_EQ(set, (std::vector<std::pair<uint64_t, uint64_t>>{
                       {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ZERO}, {D3DRS_ALPHABLENDENABLE, 0}}));
    EXPECT_EQ(Calls("SetTextureStageState").size(), 0u);
}

// Each blend op under test brings its own fog colour: black for 4 and 3, white for 10, mid grey
// for 14, and the device's own colour for 7 and 0.
TEST_F(DxShadPass, ForcedFogColoursFollowTheBlendOp) {
    dx->fogEnabled = 1;
    dx->fogColor = 0xFF123456u;
    struct Case {
        uint32_t op;
        uint32_t colour;
    } cases[] = {{4, 0}, {7, 0xFF123456u}, {10, 0xFFFFFFFFu}, {14, 0xFF7F7F7Fu}, {0, 0xFF123456u}, {3, 0}};
    // A record that is built stays built, so each case takes a new id to have its pass encoded
    // afresh.
    uint32_t id = 1;
    for (const Case &c : cases) {
        Material(id, {Stage(0)}, End(c.op));
        PlatD3dRecordClear();
        PlatD3dRecordStart();
        ASSERT_EQ(Get(id), 1u);
        // Neighbouring cases have different colours, so a value that is already set and therefore
        // not sent again cannot leave this list empty.
        std::vector<uint64_t> fog;
        for (const auto &[state, value] : States("SetRenderState"))
            if (state == D3DRS_FOGCOLOR)
                fog.push_back(value);
        EXPECT_EQ(fog, std::vector<uint64_t>{c.colour}) << "op " << c.op;
        ++id;
    }
    // Without fog the colour is left alone.
    dx->fogEnabled = 0;
    // Op 4 forced black above, so a fog colour set here would show at once.
    Material(id, {Stage(0)}, End(4));
    PlatD3dRecordClear();
    ASSERT_EQ(Get(id), 1u);
    for (const auto &[state, value] : States("SetRenderState"))
        EXPECT_NE(state, uint64_t(D3DRS_FOGCOLOR));
}

// Pairs of ops keep opposite halves of the alpha range: op 1 keeps 128 and up, op 2 keeps 127 and
// down. The stage flag 0x40000 moves the border to 192 and up, or 63 and down. A reference of 254
// with LESSEQUAL drops only full alpha, 1 with GREATEREQUAL only zero alpha, and 0 with
// GREATEREQUAL nothing.
TEST_F(DxShadPass, AlphaTestReferencesByOp) {
    struct Case {
        uint32_t op, implFlags, stageFlags;
        uint32_t func, ref;
    } cases[] = {
        {1, 0x4, 0, D3DCMP_GREATEREQUAL, 128},  {2, 0x4, 0, D3DCMP_LESSEQUAL, 127},
        {5, 0x4, 0, D3DCMP_GREATEREQUAL, 0},    {8, 0x4, 0, D3DCMP_LESSEQUAL, 254},
        {12, 0x6, 0, D3DCMP_LESSEQUAL, 254},    {7, 0x4, 0, D3DCMP_GREATEREQUAL, 1},
        {7, 0x4, 0x40000, D3DCMP_GREATEREQUAL, 192}, {2, 0x4, 0x40000, D3DCMP_LESSEQUAL, 63},
        {0, 0x6, 0, D3DCMP_GREATEREQUAL, 1},
    };
    uint32_t id = 1;
    for (const Case &c : cases) {
        // The last stage with an alpha op decides 192.
        Material(id, {Stage(0, 13, 13, c.stageFlags), Stage(1, 13, 16)}, End(c.op), c.implFlags);
        // Stage 1 has no alpha op, so the flag on stage 0 still decides although it is not the
        // last texture stage.
        ASSERT_EQ(Get(id), 1u);
        // The checks read the driver's record of current states and not the recorder, because a
        // state equal to that of the case before is not sent again.
        EXPECT_EQ(dx->shad.rsValue[D3DRS_ALPHATESTENABLE], 1u) << "op " << c.op;
        EXPECT_EQ(dx->shad.rsValue[D3DRS_ALPHAFUNC], c.func) << "op " << c.op;
        EXPECT_EQ(dx->shad.rsValue[D3DRS_ALPHAREF], c.ref) << "op " << c.op;
        ++id;
    }
    // Implementation flag 0x8 leaves the alpha test off and culls clockwise, where 0x4 culls
    // counter-clockwise and 0x10 not at all.
    Material(id, {Stage(0)}, End(3), 0x8);
    ASSERT_EQ(Get(id), 1u);
    EXPECT_EQ(dx->shad.rsValue[D3DRS_ALPHATESTENABLE], 0u);
    EXPECT_EQ(dx->shad.rsValue[D3DRS_CULLMODE], uint32_t(D3DCULL_CW));
}

// Passes of one material lie at the same depth; a ZBIAS that grows with the pass index lets the
// later lines win over the earlier ones.
TEST_F(DxShadPass, WireframePassEndsDrawWithADepthBiasOfThePassIndex) {
    std::vector<GrStageRecord> stages;
    for (uint32_t k = 0; k < 6; ++k)
        stages.push_back(Stage(k));
    Material(1, stages, End(0, kGrStageWireframe), 0x10);
    ASSERT_EQ(Get(1, 0), 1u);
    // Six stages and the end do not fit one pass here, so pass 1 exists and its bias is 1. Pass 0
    // has to be built first, because the fake counts from its capacity.
    ASSERT_EQ(Get(1, 1), 1u);
    EXPECT_TRUE(info.lastPass);
    EXPECT_EQ(dx->shad.rsValue[D3DRS_FILLMODE], uint32_t(D3DFILL_WIREFRAME));
    EXPECT_EQ(dx->shad.rsValue[D3DRS_ZBIAS], 1u);
    EXPECT_EQ(dx->shad.rsValue[D3DRS_CULLMODE], uint32_t(D3DCULL_NONE));
}

TEST_F(DxShadPass, AFailedValidationMovesAStageToTheNextPass) {
    Material(1, {Stage(0), Stage(1), Stage(2)}, End(0));
    // The number picks the call that fails, here the first; the second attempt goes through to the
    // device.
    PlatD3dInject("ValidateDevice", 1, D3DERR_TOOMANYOPERATIONS);
    PlatD3dRecordStart();
    ASSERT_EQ(Get(1, 0), 1u);
    EXPECT_EQ(Calls("ValidateDevice").size(), 2u) << "four records refused, three taken";
    // With room for three records the pass keeps stages 0 and 1 and the end, which leaves stage 2
    // for pass 1.
    EXPECT_EQ(info.stageCount, 3u);
    EXPECT_FALSE(info.lastPass);
    ASSERT_EQ(Get(1, 1), 1u);
    EXPECT_EQ(info.stageCount, 2u);
    EXPECT_EQ(info.textureSlots[0], 2u) << "the later pass carries the third stage";
    EXPECT_TRUE(info.lastPass);
    EXPECT_EQ(dx->shad.records.data[1]->passCount, 2u);
    // The material is reported once, as kind 8, although two passes were built.
    EXPECT_EQ(g_created, (std::vector<std::pair<uint32_t, uint32_t>>{{8, 1}}));
}

TEST_F(DxShadPass, ATwoStageDeviceSplitsAThreeStagePass) {
    // SetUp has already made a device with the usual profile; it has to be closed and the binding
    // freed before another profile can count.
    for (HGrDevice d : devices)
        HandleClose(HandleOf(d));
    devices.clear();
    // Start saves the callbacks it finds, so the real ones go back first; otherwise the fakes
    // would be saved as the originals.
    DxGlobal().callbacks = saved;
    DxBindFree();
    PlatD3dProfile profile;
    ASSERT_TRUE(PlatD3dProfileByName("twostages", &profile));
    PlatD3dSetProfile(profile);
    Start();
    Material(1, {Stage(0), Stage(1), Stage(2)}, End(0));
    ASSERT_EQ(Get(1, 0), 1u);
    // Two texture stages and the end: the end only switches its stage off, so it does not count
    // against the device's two.
    EXPECT_EQ(info.stageCount, 3u);
    ASSERT_EQ(Get(1, 1), 1u);
    EXPECT_EQ(info.stageCount, 2u);
    EXPECT_TRUE(info.lastPass);
    DWORD passes = 0;
    // Asks the device directly, with the states of pass 1 still applied.
    EXPECT_EQ(dx->d3dDevice->ValidateDevice(&passes), D3D_OK) << "the last pass applied validates";
}

TEST_F(DxShadPass, BumpStagesValidateWithStandInTexturesOnTheFlaggedChips) {
    // Compatibility flag 0x800000 makes validation bind a texture to the bump stage for the time
    // of the check.
    dx->record.compatFlags |= 0x800000;
    Material(1, {Stage(0), Stage(1, 23, 16), Stage(2)}, End(0), 0x4004);
    PlatD3dRecordStart();
    ASSERT_EQ(Get(1), 1u);
    const auto made = Calls("CreateTexture");
    // A single texture of 4 by 4 with the full chain of three levels (4, 2, 1) in a signed
    // two-channel format.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ((std::vector<uint64_t>(made[0].args, made[0].args + 6)),
              (std::vector<uint64_t>{4, 4, 3, 0, D3DFMT_V8U8, D3DPOOL_MANAGED}));
    auto textures = Calls("SetTexture");
    // One call binds, four unbind: three texture stages and the stage of the pass end.
    ASSERT_EQ(textures.size(), 5u) << "bound on stage 1, then stages 0..3 unbound";
    EXPECT_EQ(textures[0].args[0], 1u);
    // On chips that cannot draw bump stages the pass fails.
    dx->record.compatFlags |= 0x400;
    // Material 1 is built already and would not be judged again, so the failing case needs an id
    // of its own.
    Material(2, {Stage(0), Stage(1, 23, 16)}, End(0));
    EXPECT_EQ(Get(2), 0u);
}

// Applies one built pass in both modes. In fixed-function mode the stages carry the coordinate set
// and the transform; with a vertex shader those go back to neutral, as the shader writes each
// stage's coordinates itself.
TEST_F(DxShadPass, VertexShaderModeLeavesCoordinateIndicesToTheShader) {
    // Stage 0 reads set 1 through a transform; stage 1 projects camera-space
    // positions.
    Material(1,
             {Stage(0, 13, 16, 0x800, 1, 0),
              Stage(1, 13, 16, kGrStageProjected | kGrStageGenerated | 0x800, uint32_t(-1), 1)},
             End(0));
    ASSERT_EQ(Get(1, 0, 0), 1u);
    EXPECT_EQ(dx->shad.stageValue[0][D3DTSS_TEXCOORDINDEX], 1u);
    EXPECT_EQ(dx->shad.stageValue[0][D3DTSS_TEXTURETRANSFORMFLAGS], uint32_t(D3DTTFF_COUNT2));
    EXPECT_EQ(dx->shad.stageValue[1][D3DTSS_TEXCOORDINDEX], uint32_t(D3DTSS_TCI_CAMERASPACEPOSITION));
    EXPECT_EQ(dx->shad.stageValue[1][D3DTSS_TEXTURETRANSFORMFLAGS], uint32_t(D3DTTFF_COUNT3 | D3DTTFF_PROJECTED));
    const uint32_t *index, *flags;
    // The routing is kept with the pass, so it can be read whatever mode was applied last. 0x20000
    // is the camera-space position and 0x103 three coordinates with projection; the end's stage
    // has its own number and no transform.
    DxShadGetPassTexCoords(dx, 1, 0, 3, &index, &flags);
    EXPECT_EQ((std::vector<uint32_t>(index, index + 3)), (std::vector<uint32_t>{1, 0x20000, 2}));
    EXPECT_EQ((std::vector<uint32_t>(flags, flags + 3)), (std::vector<uint32_t>{2, 0x103, 0}));
    PlatD3dRecordStart();
    ASSERT_EQ(Get(1, 0, 1), 1u);
    // Stage 2 already has index 2 and no transform, so only stages 0 and 1 change. Stages past the
    // pass are left out of the count.
    uint32_t onPassStages = 0;
    for (const PlatD3dCall &c : Calls("SetTextureStageState"))
        onPassStages += c.args[0] < 3;
    EXPECT_EQ(onPassStages, 4u) << "TEXCOORDINDEX and the transform flags of stages 0 and 1";
    for (uint32_t k = 2; k < 7; ++k) {
        EXPECT_EQ(dx->shad.stageValue[k][D3DTSS_TEXCOORDINDEX], k);
        EXPECT_EQ(dx->shad.stageValue[k][D3DTSS_TEXTURETRANSFORMFLAGS], 0u);
    }
    EXPECT_EQ(dx->shad.stageValue[0][D3DTSS_TEXCOORDINDEX], 0u);
    EXPECT_EQ(dx->shad.stageValue[1][D3DTSS_TEXCOORDINDEX], 1u);
    EXPECT_EQ(dx->shad.stageValue[0][D3DTSS_TEXTURETRANSFORMFLAGS], 0u);
    // Projection stays on, since the divide comes after the vertex shader has run.
    EXPECT_EQ(dx->shad.stageValue[1][D3DTSS_TEXTURETRANSFORMFLAGS], uint32_t(D3DTTFF_PROJECTED));
}

TEST_F(DxShadPass, InvalidMasksAndUnsupportedOpsFailThePass) {
    // A stream with a bump matrix state, which passes never set.
    const uint32_t data[] = {0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 5, 0, 0, 0};
    EXPECT_EQ(DxShadApplyState(dx, data, 2, uint32_t(std::size(data)), 0), 0u);
    // The mask 0x2 and its value 5 are valid for stage 0, but the words end there and stage 1 has
    // no mask to read.
    const uint32_t truncated[] = {0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x2, 5};
    EXPECT_EQ(DxShadApplyState(dx, truncated, 2, uint32_t(std::size(truncated)), 0), 0u) << "stream runs out";
    Material(1, {Stage(0, 1)}, End(0));
    EXPECT_EQ(Get(1), 0u);
    EXPECT_EQ(dx->shad.records.data[1]->data.count, 0u) << "the record is emptied";
}

TEST_F(DxShadPass, PrepareProgramBuildsEveryPass) {
    std::vector<GrStageRecord> stages;
    for (uint32_t k = 0; k < 6; ++k)
        stages.push_back(Stage(k));
    Material(1, stages, End(0));
    Material(2, {Stage(0, 8)}, End(0));
    DdiCmdPrepareProgram cmd{};
    cmd.implementationId = 1;
    // The first request goes through the command path, the later ones call the function directly
    // to compare its results.
    EXPECT_EQ(Send(IdOf(device), cmd, DDI_CMD_PREPARE_PROGRAM), kDdiOk);
    EXPECT_EQ(dx->shad.records.data[1]->passCount, 2u);
    EXPECT_EQ(DxShadPrepareProgram(dx, &cmd), kDdiOk) << "built already";
    cmd.implementationId = 2;
    // Colour op 8 cannot be built, and a failed build leaves no passes behind.
    EXPECT_EQ(DxShadPrepareProgram(dx, &cmd), kDdiUnavailable);
    EXPECT_EQ(dx->shad.records.data[2]->passCount, 0u);
    dx->lost = 1;
    // Material 2 would be unavailable, so this answer shows that a lost device is reported ahead
    // of the build's result.
    EXPECT_EQ(DxShadPrepareProgram(dx, &cmd), kDdiDeviceLost);
    dx->lost = 0;
    // Releasing kind 8 empties the record.
    DdiCmdRelease release{};
    release.kind = 8;
    release.id = 1;
    Send(IdOf(device), release, DDI_CMD_RELEASE);
    EXPECT_EQ(dx->shad.records.data[1]->passCount, 0u);
    EXPECT_EQ(dx->shad.records.data[1]->data.count, 0u);
}

// The program's constant 0 ends up in register 2, the place that belongs to its name. The shader
// is created once, and its constant is sent only when the material's flags ask for a program.
TEST_F(DxShadPass, PixelProgramsAreRelinkedMadeOnceAndFedTheirConstants) {
    // ps_1_1: mov r0, c[0] with c[0] named "grFogColor" (source 66, c2).
    g_pixelProgram = {0xFFFF0101u, 1, 0x800F0000u, 0xA0E40000u, 0xFFFF};
    g_pixelNames = {"grFogColor"};
    Material(1, {Stage(0)}, End(0, 0, 3), 0x10000004);
    PlatD3dRecordStart();
    ASSERT_EQ(Get(1), 1u);
    ASSERT_EQ(Get(1), 1u);
    EXPECT_EQ(Calls("CreatePixelShader").size(), 1u);
    EXPECT_EQ(Calls("SetPixelShader").size(), 1u);
    // The pixel program, kind 9, is reported before the material, kind 8, that uses it.
    EXPECT_EQ(g_created, (std::vector<std::pair<uint32_t, uint32_t>>{{9, 3}, {8, 1}}));
    const float fog[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // Only fills the driver's copy; the call below brings the value to the device.
    DxShadSetConstant(dx, 66, fog);
    DxShadSetPixelConstants(dx, 1, 0x10000004, 0, nullptr, 0);
    const auto sets = Calls("SetPixelShaderConstant");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].args[0], 2u);
    float got[4];
    dx->d3dDevice->GetPixelShaderConstant(2, got, 1);
    EXPECT_EQ(memcmp(got, fog, 16), 0);
    // Without the program flag nothing is set.
    PlatD3dRecordClear();
    DxShadSetPixelConstants(dx, 1, 0x4, 0, nullptr, 0);
    EXPECT_EQ(Calls("SetPixelShaderConstant").size(), 0u);
    // Releasing kind 9 deletes the shader and unsets it.
    DdiCmdRelease release{};
    release.kind = 9;
    release.id = 3;
    Send(IdOf(device), release, DDI_CMD_RELEASE);
    EXPECT_EQ(Calls("DeletePixelShader").size(), 1u);
    // The handle is cleared together with the shader, so that no later pass takes the deleted
    // shader for the one in use.
    EXPECT_EQ(dx->shad.pixelShader, 0u);
}

// Used without any material: the texture's colour and alpha are multiplied by the diffuse ones and
// blended by source alpha.
TEST_F(DxShadPass, TheDefaultStateBlendsTextureByDiffuse) {
    DxShadApplyDefaultState(dx);
    EXPECT_EQ(dx->shad.stageValue[0][D3DTSS_COLOROP], uint32_t(D3DTOP_MODULATE));
    EXPECT_EQ(dx->shad.stageValue[0][D3DTSS_COLORARG2], uint32_t(D3DTA_DIFFUSE));
    EXPECT_EQ(dx->shad.stageValue[0][D3DTSS_ALPHAOP], uint32_t(D3DTOP_MODULATE));
    EXPECT_EQ(dx->shad.rsValue[D3DRS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(dx->shad.rsValue[D3DRS_SRCBLEND], uint32_t(D3DBLEND_SRCALPHA));
    EXPECT_EQ(dx->shad.rsValue[D3DRS_DESTBLEND], uint32_t(D3DBLEND_INVSRCALPHA));
}

}  // namespace

namespace {

TEST_F(DxShadPass, AfterAResetTheNextPassSetsItsStatesAndPutsTheOthersBack) {
    Material(1, {Stage(0)}, End(9));
    Material(2, {Stage(0)}, End(0));
    ASSERT_EQ(Get(1), 1u);
    // From here on the recorded states no longer count as known, so the next pass has to send even
    // values that look unchanged.
    DxShadReset(dx);
    PlatD3dRecordStart();
    ASSERT_EQ(Get(2), 1u);
    const auto rs = States("SetRenderState");
    // Of these only STENCILPASS is in the opaque pass's stream; the others are put back to their
    // defaults. Exactly one call each shows that none is first reset and then set again.
    for (uint32_t state : {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ALPHATESTENABLE,
                           D3DRS_FILLMODE, D3DRS_STENCILPASS})
        EXPECT_EQ(std::count_if(rs.begin(), rs.end(), [&](const auto &p) { return p.first == state; }), 1)
            << "state " << state;
    EXPECT_EQ(dx->shad.rsValue[D3DRS_ALPHABLENDENABLE], 0u);
    EXPECT_EQ(dx->shad.rsValue[D3DRS_STENCILPASS], uint32_t(D3DSTENCILOP_REPLACE));
    EXPECT_EQ(dx->shad.stageValue[0][D3DTSS_MAGFILTER], uint32_t(D3DTEXF_LINEAR));
    // The pass end sits on stage 1, and its disabled colour op ends the texture chain there.
    EXPECT_EQ(dx->shad.stageValue[1][D3DTSS_COLOROP], uint32_t(D3DTOP_DISABLE));
    // And once more sets nothing.
    PlatD3dRecordClear();
    ASSERT_EQ(Get(2), 1u);
    EXPECT_EQ(Calls("SetRenderState").size() + Calls("SetTextureStageState").size(), 0u);
}

}  // namespace
