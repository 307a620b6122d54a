// Vertex shaders by key on the software device: sharing by key, the driver's
// refusals lowering the light counts, the constant shadow and its upload,
// and releases.
#include <cstring>
#include <string>
#include <vector>

#include "DxTestSupport.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx/DxInt.h"

namespace {

// The sink is a plain function without a context argument, so the test that listens leaves its
// list here and sets the pointer back to null when done.
std::vector<std::string> *g_lines = nullptr;
void Sink(uint32_t level, const char16_t *text) {
    if (g_lines && level == 2) {
        std::string s;
        // Narrowing by cast keeps ASCII intact, which is enough for the messages compared here.
        for (const char16_t *p = text; *p; ++p)
            s += char(*p);
        g_lines->push_back(s);
    }
}

class DxShadVertex : public DxTest {
  protected:
    void SetUp() override {
        DxTest::SetUp();
        device = MakeWindowed();
        dx = Dx(device);
        ASSERT_TRUE(dx && dx->d3dDevice);
        dx->fogEnabled = 0;
        // Each stage reads its own coordinate set without a transform, the neutral routing that
        // tests then change in place.
        for (uint32_t k = 0; k < 8; ++k) {
            index[k] = k;
            flags[k] = 0;
        }
        // The draw state points at the fixture's arrays, so a change to index or flags takes
        // effect at the next Select.
        dx->drawState.texCoordIndex = index;
        dx->drawState.texTransformFlags = flags;
        dx->drawState.stageCount = 2;
    }
    void TearDown() override {
        PlatD3dRecordStop();
        // Drops the pointers to the test's arrays and the entry before the base class takes the
        // device down.
        dx->drawState = DxDrawState{};
        DxTest::TearDown();
    }
    // The shader chosen is left in drawState.entry, and the tests look there. A null entry
    // beforehand makes the driver search by key.
    uint32_t Select(uint32_t fvf, uint32_t dirs, uint32_t points, uint32_t implFlags = 0, int32_t program = -1) {
        dx->drawState.dirLightCount = dirs;
        dx->drawState.pointLightCount = points;
        return DxShadGetVertexShader(dx, &dx->drawState, fvf, implFlags, 1, program);
    }
    static uint32_t EntryCount(DxDevice *d) {
        uint32_t n = 0;
        // Walks the list of all entries, whatever their key, so shaders that are cached but not in
        // use count too.
        for (DxShaderEntry *e = ListFirst(&d->shad.keyTable.all); e; e = ListNext(&d->shad.keyTable.all, e))
            ++n;
        return n;
    }

    HGrDevice device = nullptr;
    DxDevice *dx = nullptr;
    uint32_t index[8], flags[8];
};

// 0x102 is a position with one coordinate set, and 0x112 adds the normal. Without a normal there
// is nothing to light, so light counts and flag 0x800 must not split the key.
TEST_F(DxShadVertex, AFormatWithoutNormalSharesOneShaderWhateverTheLights) {
    PlatD3dRecordStart();
    Select(0x102, 0, 0);
    DxShaderEntry *first = dx->drawState.entry;
    Select(0x102, 3, 2, 0x800);
    Select(0x102, 8, 0);
    EXPECT_EQ(dx->drawState.entry, first);
    EXPECT_EQ(Calls("CreateVertexShader").size(), 1u);
    EXPECT_EQ(Calls("SetVertexShader").size(), 1u) << "an unchanged shader is not set again";
    // With a normal the lights make other keys.
    Select(0x112, 3, 2);
    Select(0x112, 2, 2);
    EXPECT_EQ(Calls("CreateVertexShader").size(), 3u);
    EXPECT_EQ(EntryCount(dx), 3u);
}

TEST_F(DxShadVertex, PassesOfEqualRoutingShareOneShader) {
    // Swaps the sets of stages 0 and 1, which is real work for the shader and so must give another
    // key.
    uint32_t otherIndex[8] = {1, 0, 2, 3, 4, 5, 6, 7}, otherFlags[8] = {};
    PlatD3dRecordStart();
    dx->drawState.stageCount = 3;
    Select(0x212, 1, 0);
    DxShaderEntry *first = dx->drawState.entry;
    dx->drawState.entry = nullptr;  // another pass: its arrays, equal content
    // The same numbers at another address: the key has to compare contents, not pointers.
    uint32_t sameIndex[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    dx->drawState.texCoordIndex = sameIndex;
    Select(0x212, 1, 0);
    EXPECT_EQ(dx->drawState.entry, first);
    dx->drawState.texCoordIndex = otherIndex;
    dx->drawState.texTransformFlags = otherFlags;
    Select(0x212, 1, 0);
    EXPECT_NE(dx->drawState.entry, first);
    EXPECT_EQ(Calls("CreateVertexShader").size(), 2u);
}

// The generator's tokens of a key with the given lights.
std::vector<uint32_t> TokensOf(DxShaderKey key, uint32_t dirs, uint32_t points, uint32_t caps) {
    key.dirLights = dirs;
    key.pointLights = points;
    CArray<uint32_t> tokens, map;
    uint32_t flags;
    DxShaderGenCreate(caps, &key, 1, &tokens, &map, &flags);
    return {tokens.begin(), tokens.end()};
}

TEST_F(DxShadVertex, RefusedShadersLoseLightsPointFirstThenDirectionalDownToOne) {
    struct Case {
        uint32_t failures;
        uint32_t dirs, points;
    } cases[] = {{1, 2, 2}, {2, 2, 1}, {3, 2, 0}, {4, 1, 0}};
    // For 2 directional and 3 point lights the attempts run 2/3, 2/2, 2/1, 2/0, 1/0; four refusals
    // therefore end at one directional light.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failures);
        // Without this the shader of the previous case would be found by its key and nothing would
        // be created.
        DxShadReleaseAll(dx);
        PlatD3dInjectClear();
        for (uint32_t i = 1; i <= c.failures; ++i)
            PlatD3dInject("CreateVertexShader", i, E_FAIL);
        PlatD3dRecordClear();
        PlatD3dRecordStart();
        Select(0x112, 2, 3);
        ASSERT_TRUE(dx->drawState.entry);
        EXPECT_EQ(Calls("CreateVertexShader").size(), c.failures + 1);
        EXPECT_EQ(dx->drawState.entry->key.pointLights, 3u) << "the entry keeps the key it was asked for";
        EXPECT_EQ(dx->drawState.entry->key.dirLights, 2u);
        std::vector<uint32_t> made(dx->drawState.entry->tokens.begin(), dx->drawState.entry->tokens.end());
        EXPECT_EQ(made, TokensOf(dx->drawState.entry->key, c.dirs, c.points, dx->record.capsFlags));
        // The same key again finds the reduced shader.
        dx->drawState.entry = nullptr;
        Select(0x112, 2, 3);
        EXPECT_EQ(Calls("CreateVertexShader").size(), c.failures + 1);
    }
    PlatD3dInjectClear();
}

TEST_F(DxShadVertex, AShaderBeyondTheDevicesLimitsIsMadeWithFewerLights) {
    std::vector<std::string> lines;
    g_lines = &lines;
    LogAddSink(&Sink);
    PlatD3dRecordStart();
    // The device itself refuses here, with no injected failure, so the number of attempts depends
    // on its limits.
    Select(0x112, 8, 8);  // 8 point lights alone need more than 128 slots
    LogRemoveSink(&Sink);
    g_lines = nullptr;
    ASSERT_TRUE(dx->drawState.entry);
    const size_t attempts = Calls("CreateVertexShader").size();
    EXPECT_GT(attempts, 1u);
    // Nine attempts would mean that no point light is left; fewer leave at least one.
    EXPECT_LT(attempts, 9u);
    EXPECT_EQ(Calls("CreateVertexShader").back().result, D3D_OK);
    // What was made is the first count of point lights the device takes.
    const uint32_t points = 8 - uint32_t(attempts - 1);
    std::vector<uint32_t> made(dx->drawState.entry->tokens.begin(), dx->drawState.entry->tokens.end());
    EXPECT_EQ(made, TokensOf(dx->drawState.entry->key, 8, points, dx->record.capsFlags));
    EXPECT_EQ(lines, std::vector<std::string>{}) << "a shader made at last logs nothing";
    // They were expected, and are cleared so that they do not count as errors of this test.
    refusals.clear();  // the device's own lines for the refused attempts
}

TEST_F(DxShadVertex, AShaderThatCannotBeMadeAtAllLogsItsKeyAndAsserts) {
    std::vector<std::string> lines;
    g_lines = &lines;
    LogAddSink(&Sink);
    // Number 0 makes every call fail, while 1 and up picks a single one.
    PlatD3dInject("CreateVertexShader", 0, E_FAIL);
    PlatD3dRecordStart();
    // Unusual values on stage 0 make its pair easy to recognise in the second log line.
    index[0] = 0x30000;
    flags[0] = 0x103;
    EXPECT_ASSERTS(Select(0x116, 2, 3, 0x800));
    LogRemoveSink(&Sink);
    g_lines = nullptr;
    PlatD3dInjectClear();
    // The counts are written as point lights before directional ones, the reverse of Select's
    // arguments.
    EXPECT_EQ(Calls("CreateVertexShader").size(), 5u) << "3/2, 2/2, 1/2, 0/2, 0/1";
    ASSERT_EQ(lines.size(), 2u);
    // The message has the counts of the last attempt, 1 and 0, not the 2 and 3 asked for.
    EXPECT_EQ(lines[0], "Error creating shader: 0x116 fvf, 1 dir lights, 0 point lights, haze mode: 2, dual light: on, "
                        "skinned: true");
    EXPECT_EQ(lines[1], "[0x30000 0x103] [0x1 0x0] [0x2 0x0] [0x3 0x0] [0x4 0x0] [0x5 0x0] [0x6 0x0] ");
    // A key without a shader must not stay in the table, or a later search would find an entry
    // that cannot draw.
    EXPECT_EQ(EntryCount(dx), 0u);
}

TEST_F(DxShadVertex, ConstantsUploadInRunsOfAtMostFifteenConsecutiveRegisters) {
    Select(0x112, 8, 0);  // c0..c6, c17, c18..c25, c26..c33, c71
    // Fills more registers than the shader reads, so that the runs below show only the used ones
    // being sent. Each value names its register.
    for (uint32_t r = 0; r < 96; ++r) {
        const float v[4] = {float(r), float(r) + 0.25f, -float(r), 1.0f};
        DxShadSetConstant(dx, r, v);
    }
    PlatD3dRecordStart();
    DxShadSetVertexConstants(dx, &dx->drawState, nullptr, 0);
    std::vector<std::pair<uint64_t, uint64_t>> runs;
    for (const PlatD3dCall &c : Calls("SetVertexShaderConstant"))
        runs.emplace_back(c.args[0], c.args[2]);
    // Registers 17 to 33 are seventeen in a row, so they go as 17 to 31 and then 32 and 33.
    EXPECT_EQ(runs, (std::vector<std::pair<uint64_t, uint64_t>>{{0, 7}, {17, 15}, {32, 2}, {71, 1}}));
    float got[4];
    // Register 33 is in the second part of the split run, so a wrong source offset there would
    // show.
    dx->d3dDevice->GetVertexShaderConstant(33, got, 1);
    EXPECT_EQ(got[0], 33.0f);
    EXPECT_EQ(got[1], 33.25f);
    // Unchanged values are not sent again.
    PlatD3dRecordClear();
    DxShadSetVertexConstants(dx, &dx->drawState, nullptr, 0);
    EXPECT_EQ(Calls("SetVertexShaderConstant").size(), 0u);
}

// Sources below 96 are registers of the shadow, those from 96 on are numbered entries. 96 + 1 is
// both in the list and in the table, and the list's 1 wins over the table's 11; 96 + 3 is only in
// the table and gives 13; 96 + 7 is in neither and gives 0.
TEST(DxShadLookup, NamedConstantsComeFromTheDrawThenTheDeviceThenZeros) {
    float shadow[96][4] = {};
    shadow[40][2] = 7.0f;
    const DdiShaderConstEntry list[] = {{1, {1, 1, 1, 1}}, {5, {5, 5, 5, 5}}, {9, {9, 9, 9, 9}}};
    const DdiVec4 table[4] = {{{10, 0, 0, 0}}, {{11, 0, 0, 0}}, {{12, 0, 0, 0}}, {{13, 0, 0, 0}}};
    struct Case {
        uint32_t source;
        float x;
    } cases[] = {{40, 0.0f}, {96 + 5, 5.0f}, {96 + 9, 9.0f}, {96 + 1, 1.0f}, {96 + 3, 13.0f}, {96 + 0, 10.0f},
                 {96 + 7, 0.0f},  {96 + 20, 0.0f}};
    for (const Case &c : cases) {
        // Starts at -1 so that an expected 0 proves the value was written.
        float out[4] = {-1, -1, -1, -1};
        DxShadLookupConstant(c.source, shadow, list, 3, 4, table, out);
        EXPECT_EQ(out[0], c.x) << c.source;
    }
    float out[4];
    DxShadLookupConstant(40, shadow, list, 3, 4, table, out);
    EXPECT_EQ(out[2], 7.0f);
    // Null pointers go with counts of zero, and the result is still four zeros.
    DxShadLookupConstant(96 + 2, shadow, nullptr, 0, 0, nullptr, out);
    EXPECT_EQ((std::vector<float>{out[0], out[1], out[2], out[3]}), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(DxShadVertex, ResetWritesTheFixedConstantsAndClearsThePassMasks) {
    const float zero[4] = {};
    // Overwrites registers 70 to 74, so the values found afterwards can only come from the reset.
    for (uint32_t r = 70; r < 75; ++r)
        DxShadSetConstant(dx, r, zero);
    DxShadReset(dx);
    const bool ubyte4 = dx->record.capsFlags & kDxCapsUbyte4;
    // The last constant depends on whether the device takes byte indices: 3 if so, otherwise 3
    // times 256.
    const float skin = ubyte4 ? 3.0f : 768.0f;
    const float want[5][4] = {{1, 1, 1, 1}, {0, 0.5f, 1, 2}, {0.5f, 0.5f, 0.5f, 0.5f}, {1, 1, 1, 1}, {skin, skin, skin, skin}};
    for (uint32_t r = 70; r < 75; ++r)
        EXPECT_EQ(memcmp(dx->shaderShadow.data[r].v, want[r - 70], 16), 0) << r;
    EXPECT_GE(dx->shad.records.capacity, 512u);
    EXPECT_GE(dx->shaderShadow.count, 96u);
}

TEST_F(DxShadVertex, ReleasingAVertexProgramDeletesEveryShaderMadeWithIt) {
    // A material program of kind 10: vs_1_1, mov oPos, v0.
    static const uint32_t kProgram[] = {0xFFFE0101u, 1, 0x80000000u | 4u << 28 | 0xFu << 16, 0x90E40000u, 0xFFFF};
    DdiCallbacks saved = DxGlobal().callbacks;
    // Static because the callbacks are plain function pointers and their lambdas can capture
    // nothing; the list therefore survives a repeated run and is emptied first.
    static std::vector<uint32_t> created;
    created.clear();
    DxGlobal().callbacks.getMaterialProgram10 = [](uint32_t, uint32_t *size, const uint8_t **data, uint32_t *n,
                                                   const char *const **names) {
        *size = sizeof kProgram;
        *data = reinterpret_cast<const uint8_t *>(kProgram);
        *n = 0;
        *names = nullptr;
    };
    DxGlobal().callbacks.idCreated = [](uint32_t, uint32_t kind, uint32_t id) { created.push_back(kind << 16 | id); };
    Select(0x112, 0, 0, 0, 7);
    Select(0x112, 1, 0, 0, 7);
    Select(0x112, 1, 0, 0, 8);
    Select(0x112, 1, 0, 0, -1);
    // Program 7 is reported for each of its two shaders, which differ in their lights, and the
    // generated one without a program not at all.
    EXPECT_EQ(created, (std::vector<uint32_t>{10 << 16 | 7, 10 << 16 | 7, 10 << 16 | 8}));
    EXPECT_EQ(EntryCount(dx), 4u);
    PlatD3dRecordStart();
    DdiCmdRelease release{};
    release.kind = 10;
    release.id = 7;
    Send(IdOf(device), release, DDI_CMD_RELEASE);
    // Both shaders of program 7 go, whatever their lights; those of program 8 and of no program
    // stay.
    EXPECT_EQ(Calls("DeleteVertexShader").size(), 2u);
    EXPECT_EQ(EntryCount(dx), 2u);
    // The fixture does not restore callbacks, so the test does it before the device is closed.
    DxGlobal().callbacks = saved;
}

}  // namespace
