// Material programs with precompiled techniques ("DX9S" chunks) on the
// software device. The chunks come from an independent writer of the
// chunk's layout (make_dx9s_fixtures.py, dx9s_writer.py): damaged chunks of
// every kind fall back to the texture stage set-up with one log line, the
// technique follows the quality and the device's versions, passes apply
// their blocks, cull mode, samplers and fog colour, the programs stay in the
// cache exactly as long as the objects that hold them, and a drawn pass
// gives the colour of the numpy model of its two programs.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport/TestSupport.h"
#include "Dx9DevTestSupport.h"
#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrMatInt.h"
#include "Engine/Mdl/PostProcInt.h"
#include "TestSupport/TestPaths.h"

namespace {

std::vector<uint8_t> ReadData(const std::string &file) {
    return ReadFileBytes(VdSourcePath("/tests/Engine/Dx/data/dx9s/" + file));
}
std::vector<uint8_t> ReadChunk(const std::string &name) {
    return ReadData(name + ".bin");
}

// The tests branch on two words of the expect field: "valid" must load and "refused" marks a chunk
// whose program the device turns down. Other words count as damage found by the reader. The what
// field only describes the case in failure traces.
struct FixtureCase {
    std::string name, expect, what;
};
// Each line reads name|expect|what. The third getline has no separator, so the description may
// itself contain '|'. A line with fewer than three fields, or with nothing after the second '|',
// is skipped without a message. A file that can't be opened gives an empty list, which the caller
// catches by asking for at least 30 cases.
std::vector<FixtureCase> LoadCases() {
    std::vector<FixtureCase> cases;
    std::ifstream in(VdSourcePath("/tests/Engine/Dx/data/dx9s/cases.txt"));
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        FixtureCase c;
        if (std::getline(fields, c.name, '|') && std::getline(fields, c.expect, '|') && std::getline(fields, c.what))
            cases.push_back(c);
    }
    return cases;
}

// The core as the back end sees it: one chunk for every program id that
// carries shaders, the material's flags and transform ids, passes of the
// stage set-up, and the holds the back end reports.
struct FakeCore {
    std::vector<uint8_t> chunk;  // exactly sized, so overruns show
    uint32_t flags = 0;
    std::vector<uint32_t> transforms;
    std::vector<std::pair<uint32_t, uint32_t>> held;
};
FakeCore *g_core = nullptr;

// The returned pointers lead straight into the vectors of g_core. Assigning a new chunk or
// transform list may free the memory they point to, so the tests fill both before they create a
// program and change them only after deleting it.
const void *FindChunk(uint32_t, uint32_t tag, uint32_t *flags, uint32_t *count, const uint32_t **map) {
    // The tag is the four letters read as a little-endian word: 'D' 0x44, 'X' 0x58, '9' 0x39 and
    // 'S' 0x53 give 0x53395844.
    EXPECT_EQ(tag, 0x53395844u) << "only DX9S is asked for";
    *flags = g_core->flags;
    *count = uint32_t(g_core->transforms.size());
    *map = g_core->transforms.data();
    // The emptiness test is needed because data() of an empty vector need not be null. The flags
    // and transform ids are filled in either way.
    return g_core->chunk.empty() ? nullptr : g_core->chunk.data();
}
uint32_t CarriesShaders(uint32_t) {
    return 1;
}
// Appends in the order of the reports and never removes anything, so back() is the newest hold. A
// test that compares the whole list has to clear it first.
void Held(uint32_t, uint32_t kind, uint32_t id) {
    g_core->held.emplace_back(kind, id);
}
// The stage set-up's one pass: a texture stage and its terminator.
uint32_t StagePass(uint32_t, uint32_t, uint32_t *counts, void *out, uint32_t *flags, uint32_t *last) {
    // The output buffer is untyped and must have room for two GrStageRecord entries, the stage and
    // its terminator.
    auto *records = static_cast<GrStageRecord *>(out);
    records[0] = GrStageRecord{0x1 | 0x2 | 0x400 | 0x800, 13, 16, 0, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    records[1] = GrStageRecord{0x7FFFFFFF, 0, kGrOpNone, 0, kGrNoSlot, kGrNoTexArray, 0x7FFFFFFF, 0xFFFFFFFFu,
                               0xFFFFFFFFu};
    // The count includes the terminator: two records make one texture stage, and the fallback test
    // accordingly expects a stage count of 1.
    counts[0] = 2;
    *flags = 0x10;
    *last = 1;
    return 1;
}

// Fixture for a windowed device whose material lookups are answered by the member core, reached
// through g_core because the callbacks are plain functions. Start creates the device and then
// swaps four callbacks; TearDown puts the saved set back. The tests read d as the device handle
// and x as the back end's own object behind it.
class Dx9ShaderBinaryTest : public Dx9DevTest {
  protected:
    void SetUp() override {
        Dx9DevTest::SetUp();
        Start(320, 240);
    }
    // The size is set before GrDeviceApplySettings, so the device is brought up with it. Until
    // that has succeeded the core's own callbacks are in place; only then are they replaced.
    void Start(uint32_t width, uint32_t height) {
        d = Make(kGrModeWindowed, false);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, width);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, height);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
        x = X(d);
        ASSERT_TRUE(x && x->d3dDevice && x->shaderCache);
        // The whole callback table is copied before the first replacement. Entries not replaced
        // below keep serving from the core, and a test can write the copy back to get all the
        // core's services again.
        saved = Dx9Global().callbacks;
        g_core = &core;
        Dx9Global().callbacks.findMaterialChunk = &FindChunk;
        Dx9Global().callbacks.isMaterialFileBased = &CarriesShaders;
        Dx9Global().callbacks.idCreated = &Held;
        Dx9Global().callbacks.getMaterialPass = &StagePass;
    }
    // The core's callbacks return before the base class shuts down, so nothing in that shutdown
    // reaches the functions that read g_core, which is null by then.
    void TearDown() override {
        Dx9Global().callbacks = saved;
        g_core = nullptr;
        Dx9DevTest::TearDown();
    }
    void Use(const std::string &name) {
        core.chunk = ReadChunk(name);
        ASSERT_GE(core.chunk.size(), 8u) << name;
        uint32_t length;
        // The second word of a chunk is the length of what follows the 8-byte header. memcpy reads
        // it without asking for alignment.
        memcpy(&length, core.chunk.data() + 4, 4);
        // A file of 108 bytes must therefore carry the length 100. The sum is made in 64 bits
        // because a length of 0xFFFFFFFF plus 8 would wrap to 7 in 32 bits.
        ASSERT_EQ(8 + uint64_t(length), core.chunk.size()) << "the core hands out only chunks inside the file";
    }
    // The programs the shader cache holds now.
    uint32_t LivePrograms() const {
        uint32_t n = 0;
        // The table may contain empty slots, so its count alone is no measure; only the non-null
        // entries are live programs.
        for (uint32_t i = 0; i < x->shaderCache->programs.count; ++i)
            n += x->shaderCache->programs.data[i] != nullptr;
        return n;
    }
    // Asks the device itself, not the back end's own bookkeeping, so the tests see what really
    // arrived there. If the call fails, the test is marked as failed and 0 comes back. Sampler
    // works the same way.
    uint32_t Render(uint32_t type) {
        DWORD v = 0;
        EXPECT_EQ(x->d3dDevice->GetRenderState(D3DRENDERSTATETYPE(type), &v), D3D_OK);
        return v;
    }
    uint32_t Sampler(uint32_t stage, uint32_t type) {
        DWORD v = 0;
        EXPECT_EQ(x->d3dDevice->GetSamplerState(stage, D3DSAMPLERSTATETYPE(type), &v), D3D_OK);
        return v;
    }

    HGrDevice d = nullptr;
    Dx9Device *x = nullptr;
    DdiCallbacks saved{};
    FakeCore core;
};

TEST_F(Dx9ShaderBinaryTest, EveryDamagedChunkIsLoggedAndLeavesNoPassesNorPrograms) {
    const std::vector<FixtureCase> cases = LoadCases();
    ASSERT_GE(cases.size(), 30u) << "data/dx9s/cases.txt";
    // The id grows with every case, so the number in a log line or a reported hold can belong only
    // to the case being run.
    uint32_t id = 10, refusedSeen = 0;
    for (const FixtureCase &c : cases) {
        SCOPED_TRACE(c.name + ": " + c.what);
        Use(c.name);
        LogCapture log;
        // Calls the chunk reader directly. Dx9GetProgram would put the stage set-up in place of a
        // bad chunk and report one pass, which would hide the zero passes checked here.
        Dx9MaterialProgram *p = Dx9ShaderBinaryCreate(x, id);
        const std::string lines = log.Take();
        const std::string invalid = "Invalid shader data for " + std::to_string(id) + ".";
        if (c.expect == "valid") {
            EXPECT_GT(p->PassCount(), 0u);
            EXPECT_EQ(lines.find("Invalid shader data"), std::string::npos) << lines;
            EXPECT_EQ(core.held.back(), std::make_pair(8u, id)) << "the device holds the program";
        } else {
            // Adds 1 only for a "refused" case, since the comparison yields 0 or 1. The final
            // check wants exactly one such case, which also proves that the branch clearing the
            // refusals has run.
            refusedSeen += c.expect == "refused";
            EXPECT_EQ(p->PassCount(), 0u);
            EXPECT_FALSE(p->IsValid());
            EXPECT_NE(lines.find(invalid), std::string::npos) << lines;
            EXPECT_EQ(LivePrograms(), 0u) << "a refused chunk keeps no program in the cache";
            // Applying a pass of an empty program must report 0; the pass index is checked against
            // zero passes.
            Dx9PassOutputs out{};
            EXPECT_EQ(p->ApplyPass(0, &out), 0u);
            if (c.expect == "refused")
                refusals.clear();  // the software device's own line about the program it refused
        }
        delete p;
        EXPECT_EQ(LivePrograms(), 0u) << "destruction releases every program index";
        ++id;
    }
    EXPECT_EQ(refusedSeen, 1u);
}

TEST_F(Dx9ShaderBinaryTest, RefusedOrMissingChunkFallsBackToTheStageSetUp) {
    for (const char *name : {"pixel_index", "refused", ""}) {
        SCOPED_TRACE(name);
        // An empty chunk makes FindChunk return null, as for a material that has none. Use is
        // bypassed because it insists on at least 8 bytes.
        core.chunk = *name ? ReadChunk(name) : std::vector<uint8_t>{};
        core.held.clear();
        const uint32_t id = 3;
        Dx9MaterialProgram *p = Dx9GetProgram(x, id);
        ASSERT_EQ(p->PassCount(), 1u);
        uint32_t program = 0, keyFlags = 0, stages = 0;
        const uint32_t *words = nullptr;
        p->VertexShaderInputs(0, &program, &keyFlags, &stages, &words);
        EXPECT_EQ(program, kDx9ShadGenerated);
        EXPECT_EQ(stages, 1u) << "the stage set-up's one texture stage";
        // The whole list is compared, so a hold reported by the failed chunk attempt in addition
        // to the one of the set-up would show up as a second entry.
        EXPECT_EQ(core.held, (std::vector<std::pair<uint32_t, uint32_t>>{{8, id}})) << "held once, by the set-up";
        // Every round asks for the same id again and expects a new hold, so deleting the program
        // must also take it out of the device's table.
        delete p;
        refusals.clear();
    }
}

TEST_F(Dx9ShaderBinaryTest, TechniqueFollowsQualityVersionsAndNames) {
    // Technique i samples through state record i, whose first word is 100 + i.
    const struct {
        const char *chunk;
        uint32_t quality;
        // The number identifies the technique that was chosen: 102 stands for 102 - 100 = 2, the
        // third technique in the chunk. It comes back as the first texture id of pass 0.
        uint32_t firstWord;  // 0: no technique
        bool oddNameLogged;
    } rows[] = {
        {"quality", 3, 100, false},
        {"quality", 2, 101, false},
        {"quality", 1, 102, false},
        {"quality", 0, 0, false},
        {"high_medium", 1, 101, false},  // neither by name: the last candidate
        {"high_medium", 3, 100, false},
        {"odd_name", 1, 100, true},  // chosen at once, logged
        {"odd_name", 3, 100, true},
        {"versions", 3, 101, false},  // high needs ps 2.0
    };
    uint32_t id = 20;
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.chunk) + " at quality " + std::to_string(r.quality));
        Use(r.chunk);
        // Set before the program is created, so that the choice of technique already sees it. The
        // same chunk "quality" gives technique 0 at quality 3, technique 1 at 2, technique 2 at 1
        // and none at 0.
        x->shaderQuality = r.quality;
        LogCapture log;
        Dx9MaterialProgram *p = Dx9ShaderBinaryCreate(x, id);
        const std::string lines = log.Take();
        // The search result is turned into a bool and compared with the row, so the line must
        // appear for the odd name and must be absent for every other row.
        EXPECT_EQ(lines.find("Invalid shader technique name for " + std::to_string(id) + ".") != std::string::npos,
                  r.oddNameLogged)
            << lines;
        if (!r.firstWord) {
            EXPECT_EQ(p->PassCount(), 0u);
        } else {
            Dx9PassOutputs out{};
            ASSERT_EQ(p->ApplyPass(0, &out), 1u);
            ASSERT_EQ(out.stageCount, 1u);
            EXPECT_EQ(out.textureIds[0], r.firstWord);
        }
        delete p;
        ++id;
    }
    // A device of ps 2.0 runs the high technique of "versions".
    Use("versions");
    x->shaderQuality = 3;
    // Direct3D packs a pixel shader version as 0xFFFF0000 | major << 8 | minor, so 0xFFFF0200 is
    // 2.0. At the same quality of 3 the device's unchanged version gave technique 1 in the table
    // above; now it is technique 0.
    x->adapter.pixelShaderVersion = 0xFFFF0200;
    Dx9MaterialProgram *p = Dx9ShaderBinaryCreate(x, id);
    Dx9PassOutputs out{};
    ASSERT_EQ(p->ApplyPass(0, &out), 1u);
    EXPECT_EQ(out.textureIds[0], 100u);
    delete p;
}

TEST_F(Dx9ShaderBinaryTest, PassWithoutVertexProgramTakesItsShaderFromTheGenerator) {
    Use("base");
    // Dx9GetProgram enters the program in the device's table under id 5. Dx9SetupPass and
    // Dx9SelectVertexShader below receive only the id and find it there, so it must not be deleted
    // in between.
    Dx9MaterialProgram *p = Dx9GetProgram(x, 5);
    ASSERT_EQ(p->PassCount(), 2u);
    uint32_t program = 0, keyFlags = 0, stages = 0;
    const uint32_t *words = nullptr;
    p->VertexShaderInputs(0, &program, &keyFlags, &stages, &words);
    EXPECT_NE(program, kDx9ShadGenerated) << "pass 0 names its vertex program";
    EXPECT_EQ(stages, 2u);
    p->VertexShaderInputs(1, &program, &keyFlags, &stages, &words);
    EXPECT_EQ(program, kDx9ShadGenerated) << "the vertex index equal to the record count means none";
    // Both shaders are made: the precompiled one and the generated one.
    uint32_t map[kDx9ConstBuiltInCount];
    for (uint32_t pass = 0; pass < 2; ++pass) {
        Dx9PassOutputs out{};
        ASSERT_EQ(Dx9SetupPass(x, 5, pass, &out), 1u);
        EXPECT_EQ(out.last, pass == 1);
        Dx9SelectVertexShader(x, 5, 0, pass, D3DFVF_XYZ | D3DFVF_TEX1, 0, 0, nullptr, 0, map);
        EXPECT_NE(x->vertexShader, nullptr);
        // An entry packs the first register and the register count, for example 0 | 4 << 16 =
        // 0x40000. A value of 0xFFFFFFFF would mean that the shader has no place for the matrix.
        EXPECT_NE(map[kDx9ConstWorldViewProj], 0xFFFFFFFFu);
    }
    EXPECT_EQ(refusals, std::vector<std::string>{});
}

TEST_F(Dx9ShaderBinaryTest, PassOutputsCarryCullFlagsBindingsAndKeyFlags) {
    Use("base");
    core.transforms = {40, 41};
    // Pass 0 asks for counter-clockwise culling (pass flag 1), pass 1 for none;
    // the material's flags win when they name one.
    const struct {
        // The cull columns give the expected mode of pass 0 and pass 1. In the last row the extra
        // material flag 0x1000 has nothing to do with culling: it adds 0x10 to the key flags of
        // pass 0, turning 0x1 into 0x11.
        uint32_t materialFlags, cull0, cull1, keyFlags0;
    } rows[] = {
        {0, D3DCULL_CCW, D3DCULL_NONE, 0x1},
        {kGrImplCullCcw, D3DCULL_CCW, D3DCULL_CCW, 0x1},
        {kGrImplCullCw, D3DCULL_CW, D3DCULL_CW, 0x1},
        {kGrImplCullNone | 0x1000, D3DCULL_NONE, D3DCULL_NONE, 0x11},
    };
    uint32_t id = 30;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.materialFlags);
        core.flags = r.materialFlags;
        Dx9MaterialProgram *p = Dx9ShaderBinaryCreate(x, id++);
        Dx9PassOutputs out{};
        ASSERT_EQ(p->ApplyPass(0, &out), 1u);
        EXPECT_EQ(Render(D3DRS_CULLMODE), r.cull0);
        EXPECT_EQ(Render(D3DRS_SRCBLEND), 2u) << "the pass's render block";
        EXPECT_EQ(Render(D3DRS_DESTBLEND), 1u);
        EXPECT_EQ(out.stageCount, 2u);
        EXPECT_EQ(std::vector<uint32_t>(out.textureIds, out.textureIds + 2), (std::vector<uint32_t>{0, 1}));
        EXPECT_EQ(out.coordStageCount, 2u);
        EXPECT_EQ(std::vector<uint32_t>(out.stageWords, out.stageWords + 2), (std::vector<uint32_t>{0, 1}));
        // Slots 0 and 1 index the material's list {40, 41}. The second binding also carries 0x100,
        // which must survive the translation: 41 | 0x100 = 0x129.
        EXPECT_EQ(std::vector<uint32_t>(out.transformWords, out.transformWords + 2),
                  (std::vector<uint32_t>{40, 41 | 0x100}))
            << "slots through the material's ids, the bump bit kept";
        EXPECT_EQ(out.passFlags, 0x1u);
        // Each pixel constant takes two words, the constant's id and then its register, so a count
        // of 1 covers pixelConstants[0] and [1].
        ASSERT_EQ(out.pixelConstantCount, 1u);
        EXPECT_EQ(out.pixelConstants[0], uint32_t(kDx9ConstModelColor));
        EXPECT_EQ(out.pixelConstants[1], 1u) << "the register alone";
        uint32_t program = 0, keyFlags = 0, stages = 0;
        const uint32_t *words = nullptr;
        p->VertexShaderInputs(0, &program, &keyFlags, &stages, &words);
        EXPECT_EQ(keyFlags, r.keyFlags0);
        // The outputs still hold the values of pass 0 here. The first transform word changing from
        // 40 to kDx9None shows that a pass writes its empty bindings too and doesn't leave the old
        // ones standing.
        ASSERT_EQ(p->ApplyPass(1, &out), 1u);
        EXPECT_EQ(Render(D3DRS_CULLMODE), r.cull1);
        EXPECT_EQ(Render(D3DRS_SRCBLEND), uint32_t(D3DBLEND_ONE)) << "a block without it restores the default";
        EXPECT_EQ(out.transformWords[0], kDx9None) << "a binding of no slot";
        EXPECT_EQ(p->ApplyPass(2, &out), 0u) << "beyond the passes";
        delete p;
    }
    // A slot beyond the material's transform ids binds none.
    core.transforms = {40};
    Dx9MaterialProgram *p = Dx9ShaderBinaryCreate(x, id);
    Dx9PassOutputs out{};
    ASSERT_EQ(p->ApplyPass(0, &out), 1u);
    // The list now has one id, so slot 1 lies just past its end. The result is exactly kDx9None,
    // without the bump bit 0x100 added.
    EXPECT_EQ(out.transformWords[1], kDx9None);
    delete p;
}

TEST_F(Dx9ShaderBinaryTest, PixelShaderIsSetOnlyWhenItChanges) {
    Use("base");
    Dx9MaterialProgram *p = Dx9ShaderBinaryCreate(x, 7);
    Dx9PassOutputs out{};
    // Recording begins after the program exists, so calls made while creating it are not counted.
    PlatD3dRecordClear();
    PlatD3dRecordStart();
    // Three applications must produce one SetPixelShader call: the first sets the shader, and the
    // other two find the same one already current in x->pixelShader. A test with distinct pixel
    // programs would see more calls.
    for (uint32_t pass : {0u, 1u, 0u})
        ASSERT_EQ(p->ApplyPass(pass, &out), 1u);
    PlatD3dRecordStop();
    EXPECT_EQ(Calls("SetPixelShader").size(), 1u) << "both passes share their pixel program";
    EXPECT_NE(x->pixelShader, nullptr);
    delete p;
}

TEST_F(Dx9ShaderBinaryTest, StagesWithProjectedWordsDivideAndTheOthersLoseTheirStageStates) {
    Use("projected");  // stage words {0x100, 0}, then {0, 0x101}, then one stage of {0, 0x100}
    Dx9MaterialProgram *p = Dx9ShaderBinaryCreate(x, 9);
    ASSERT_EQ(p->PassCount(), 3u);
    // Reads the texture transform flags of a stage back from the device, which is how the
    // projected divide is switched on in Direct3D 9.
    auto flags = [&](uint32_t stage) {
        DWORD v = 0;
        EXPECT_EQ(x->d3dDevice->GetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, &v), D3D_OK);
        return uint32_t(v);
    };
    // One row for each pass, one column for each stage. Bit 0x100 in a stage word asks for the
    // divide. The passes must run in order: the last row expects in stage 1 what pass 1 left
    // there, and run straight after pass 0 it would find D3DTTFF_DISABLE.
    const uint32_t expected[3][2] = {{D3DTTFF_PROJECTED, D3DTTFF_DISABLE},
                                     {D3DTTFF_DISABLE, D3DTTFF_PROJECTED},
                                     {D3DTTFF_DISABLE, D3DTTFF_PROJECTED}};  // stage 1 is beyond the pass: untouched
    for (uint32_t pass = 0; pass < 3; ++pass) {
        Dx9PassOutputs out{};
        ASSERT_EQ(p->ApplyPass(pass, &out), 1u);
        EXPECT_EQ(flags(0), expected[pass][0]) << "pass " << pass;
        EXPECT_EQ(flags(1), expected[pass][1]) << "pass " << pass;
    }
    delete p;
}

TEST_F(Dx9ShaderBinaryTest, FogColourFollowsThePassFlagsAndNeverTheRenderBlock) {
    Use("fog");  // passes of fog bits 0, 0x80, 0x100, 0x200, 0x180; blocks name the fog colour
    Dx9MaterialProgram *p = Dx9ShaderBinaryCreate(x, 8);
    ASSERT_EQ(p->PassCount(), 5u);
    Dx9PassOutputs out{};
    ASSERT_EQ(p->ApplyPass(0, &out), 1u);
    EXPECT_EQ(Render(D3DRS_FOGCOLOR), 0u) << "fog off: the block's colour is not applied";
    x->fogEnabled = 1;
    x->fogColourArgb = 0xFF336699;
    // Without fog bits the device's own colour is used; 0x80 gives black, 0x100 mid grey and 0x200
    // white. The last pass has 0x180, which is 0x80 and 0x100 together, and gets the black of
    // 0x80, not the grey.
    const uint32_t expected[5] = {0xFF336699, 0, 0xFF7F7F7F, 0xFFFFFFFF, 0};
    for (uint32_t pass = 0; pass < 5; ++pass) {
        ASSERT_EQ(p->ApplyPass(pass, &out), 1u);
        EXPECT_EQ(Render(D3DRS_FOGCOLOR), expected[pass]) << "pass " << pass;
    }
    x->fogEnabled = 0;
    delete p;
}

TEST_F(Dx9ShaderBinaryTest, AnisotropyUpgradesStagesUntilOneAsksForPointFiltering) {
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamTexFilter, 1);
    // Both levels are offered, and the upgraded stage is expected to use the higher one, 8. The
    // parameters take effect without another GrDeviceApplySettings.
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamCaps, kDxCapsAniso8 | kDxCapsAniso4);
    struct Expect {
        uint32_t minFilter, mipFilter, maxAnisotropy;
    };
    // An upgraded stage changes its minification filter and its anisotropy. The other two entries
    // are stages left as their state records ask, with an anisotropy of 1.
    const Expect upgraded{D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR, 8}, point{D3DTEXF_POINT, D3DTEXF_NONE, 1},
        linear{D3DTEXF_LINEAR, D3DTEXF_LINEAR, 1};
    const struct {
        const char *chunk;
        std::vector<Expect> stages;
    } rows[] = {
        {"aniso_point_first", {point, linear}},  // the first stage stops the upgrade at once
        {"aniso_stop", {upgraded, point, linear}},
    };
    uint32_t id = 40;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.chunk);
        Use(r.chunk);
        Dx9MaterialProgram *p = Dx9ShaderBinaryCreate(x, id++);
        Dx9PassOutputs out{};
        ASSERT_EQ(p->ApplyPass(0, &out), 1u);
        for (uint32_t k = 0; k < r.stages.size(); ++k) {
            EXPECT_EQ(Sampler(k, D3DSAMP_MINFILTER), r.stages[k].minFilter) << "stage " << k;
            EXPECT_EQ(Sampler(k, D3DSAMP_MIPFILTER), r.stages[k].mipFilter) << "stage " << k;
            EXPECT_EQ(Sampler(k, D3DSAMP_MAXANISOTROPY), r.stages[k].maxAnisotropy) << "stage " << k;
        }
        delete p;
    }
    // Without the filter setting nothing is upgraded.
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamTexFilter, 0);
    Use("aniso_stop");
    Dx9MaterialProgram *p = Dx9ShaderBinaryCreate(x, id);
    Dx9PassOutputs out{};
    ASSERT_EQ(p->ApplyPass(0, &out), 1u);
    EXPECT_EQ(Sampler(0, D3DSAMP_MINFILTER), uint32_t(D3DTEXF_LINEAR));
    delete p;
}

TEST_F(Dx9ShaderBinaryTest, ProgramsSharedByObjectsGoWithTheLastReleaseOfKindEight) {
    Use("base");
    // The returned pointers are not kept, because the programs stay in the device's table under
    // their ids. The release commands below name them by id.
    Dx9GetProgram(x, 11);
    Dx9GetProgram(x, 12);
    // Two objects of two programs each would make four entries if the cache stored them
    // separately; identical programs are found again and counted.
    EXPECT_EQ(LivePrograms(), 2u) << "one vertex and one pixel program, each stored once";
    DdiCmdRelease release{};
    release.kind = 8;
    release.id = 11;
    EXPECT_EQ(Send(x, release, DDI_CMD_RELEASE), kDdiOk);
    EXPECT_EQ(x->programs.data[11], nullptr);
    EXPECT_EQ(LivePrograms(), 2u) << "program 12 still holds both";
    release.id = 12;
    EXPECT_EQ(Send(x, release, DDI_CMD_RELEASE), kDdiOk);
    EXPECT_EQ(LivePrograms(), 0u);
}

TEST_F(Dx9ShaderBinaryTest, AMemoryMaterialsChunkReachesTheBackEndThroughTheCore) {
    // This drops all the replaced callbacks at once, so the chunk has to be found by the core in
    // the created material and not by FindChunk. From here on core.chunk and core.held play no
    // part.
    Dx9Global().callbacks = saved;  // the core's own services from here
    const std::vector<uint8_t> file = ReadData("material.qmat");
    ASSERT_GT(file.size(), 40u);
    static const uint32_t kTransforms[2] = {40, 41};
    HGrMaterial m = GrMaterialCreateFromMemory(uint32_t(file.size()), file.data(), 0, nullptr, 2, kTransforms, 0);
    ASSERT_TRUE(m);
    uint32_t implId = 0;
    // The path from handle to program: the handle is resolved to the material, the material gives
    // its implementation id, and the back end looks up or builds the program under that id.
    GrMaterialGetRenderInfo(GrMaterialResolve(m), &implId, nullptr, nullptr, nullptr, nullptr);
    Dx9MaterialProgram *p = Dx9GetProgram(x, implId);
    ASSERT_EQ(p->PassCount(), 2u) << "the chunk's technique, not the stage set-up";
    Dx9PassOutputs out{};
    ASSERT_EQ(p->ApplyPass(0, &out), 1u);
    EXPECT_EQ(std::vector<uint32_t>(out.transformWords, out.transformWords + 2),
              (std::vector<uint32_t>{40, 41 | 0x100}))
        << "bindings through the material's transform ids";
    EXPECT_EQ(LivePrograms(), 2u);
    HandleClose(HandleOf(m));
}

// The screen post-processing ships its ten passes as material files whose
// programs sit in a DX9S chunk, written by its own packer: this back end's
// reader takes every one as valid data and draws it from the chunk's own
// programs, not from the stage set-up.
TEST_F(Dx9ShaderBinaryTest, EveryPostProcessingPassMaterialReadsAsTheChunksOwnPrograms) {
    Dx9Global().callbacks = saved;  // the core's own services from here
    for (uint32_t pass = 0; pass < kPostProcPassCount; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        const PostProcMaterialFile file = PostProcPassMaterial(pass);
        // Capturing starts before the material is created, so a complaint made at that point is
        // caught as well as one made while reading the chunk.
        LogCapture log;
        HGrMaterial m = GrMaterialCreateFromMemory(file.size, file.bytes, 0, nullptr, 0, nullptr, 0);
        ASSERT_TRUE(m);
        uint32_t implId = 0;
        GrMaterialGetRenderInfo(GrMaterialResolve(m), &implId, nullptr, nullptr, nullptr, nullptr);
        Dx9MaterialProgram *p = Dx9GetProgram(x, implId);
        ASSERT_TRUE(p);
        EXPECT_TRUE(p->IsValid());
        ASSERT_EQ(p->PassCount(), 1u);
        uint32_t program = 0, keyFlags = 0, stages = 0;
        const uint32_t *words = nullptr;
        p->VertexShaderInputs(0, &program, &keyFlags, &stages, &words);
        EXPECT_NE(program, kDx9ShadGenerated) << "the pass's own vertex program";
        Dx9PassOutputs out{};
        EXPECT_EQ(p->ApplyPass(0, &out), 1u);
        const std::string lines = log.Take();
        // The shortened text matches both kinds of complaint, "Invalid shader data" and "Invalid
        // shader technique name".
        EXPECT_EQ(lines.find("Invalid shader"), std::string::npos) << lines;
        HandleClose(HandleOf(m));
    }
}

// ---------------------------------------------------------------------------
// The pixel check
// ---------------------------------------------------------------------------
struct PixelCase {
    // Sixteen ARGB values, row after row, for a texture of 4 by 4; the tests copy them as they are
    // into an A8R8G8B8 surface.
    std::vector<uint32_t> texels;
    uint32_t model = 0;
    std::map<std::string, std::vector<float>> constants;
    std::vector<std::vector<uint32_t>> pixels;  // {x, y, argb}
};
// The first word of a line decides how the rest is read: hexadecimal texels, a hexadecimal model
// colour, floats of a named constant, or else a pixel as decimal x, decimal y and hexadecimal
// colour. The last branch takes everything unknown, so a blank line or a misspelt word makes
// std::stoul throw. Repeated texel or constant lines append to the earlier ones.
PixelCase LoadPixelCase() {
    PixelCase c;
    std::ifstream in(VdSourcePath("/tests/Engine/Dx/data/dx9s/pixel.txt"));
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream f(line);
        std::string head;
        f >> head;
        if (head == "texels") {
            std::string t;
            while (f >> t)
                c.texels.push_back(uint32_t(std::stoul(t, nullptr, 16)));
        } else if (head == "model") {
            std::string t;
            f >> t;
            c.model = uint32_t(std::stoul(t, nullptr, 16));
        } else if (head == "vdUvScale" || head == "vdTint") {
            float v;
            while (f >> v)
                c.constants[head].push_back(v);
        } else {
            std::string argb;
            const uint32_t px = uint32_t(std::stoul(head));
            uint32_t py;
            f >> py >> argb;
            c.pixels.push_back({px, py, uint32_t(std::stoul(argb, nullptr, 16))});
        }
    }
    return c;
}

class Dx9ShaderBinaryPixel : public Dx9ShaderBinaryTest {
  protected:
    void SetUp() override {
        // Goes past the parent's SetUp to the base class, because the parent would already create
        // a device of 320 by 240. TearDown is inherited and fits both.
        Dx9DevTest::SetUp();
        Start(32, 32);
    }
};

TEST_F(Dx9ShaderBinaryPixel, PrecompiledTechniqueDrawsTheColourOfTheNumpyModel) {
    const PixelCase c = LoadPixelCase();
    ASSERT_EQ(c.texels.size(), 16u) << "data/dx9s/pixel.txt";
    ASSERT_EQ(c.pixels.size(), 16u);
    Use("pixel");
    IDirect3DDevice9 *dev = x->d3dDevice;
    IDirect3DTexture9 *texture = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Copied row by row because the surface's pitch may be larger than the 16 bytes that four
    // texels take.
    for (uint32_t y = 0; y < 4; ++y)
        memcpy(static_cast<uint8_t *>(locked.pBits) + y * locked.Pitch, &c.texels[4 * y], 16);
    texture->UnlockRect(0);

    const uint32_t id = 9;
    DdiCmdPrepareProgram prepare{};
    prepare.implementationId = id;
    // The program is built by a command this time, and the checks find it in the device's table
    // under the same id.
    ASSERT_EQ(Send(x, prepare, DDI_CMD_PREPARE_PROGRAM), kDdiOk);
    ASSERT_EQ(x->programs.data[id]->PassCount(), 1u);
    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Dx9DeviceBeginScene(x), kDdiOk);

    // The draw as the batch makes it: the pass, its textures by slot, the
    // vertex shader with the material's named constants, the built-in ones.
    Dx9PassOutputs out{};
    ASSERT_EQ(Dx9SetupPass(x, id, 0, &out), 1u);
    ASSERT_EQ(out.stageCount, 1u);
    ASSERT_EQ(out.textureIds[0], 0u) << "the state record samples texture slot 0";
    dev->SetTexture(0, texture);
    std::vector<DdiShaderConstEntry> named;
    for (const char *name : {"vdUvScale", "vdTint"}) {
        // The core turns the name into a constant id, and the second argument is the same in both
        // pixel tests. The value copied next is 16 bytes, so each constant in the file must have
        // at least four floats; a missing one makes at() throw.
        DdiShaderConstEntry e{Dx9Global().callbacks.shaderConstantRegister(name, 1), {}};
        memcpy(e.value, c.constants.at(name).data(), 16);
        named.push_back(e);
    }
    // The list is handed over in ascending order of constant id. The order of the names says
    // nothing about the order of their ids.
    std::sort(named.begin(), named.end(), [](const auto &a, const auto &b) { return a.constantId < b.constantId; });
    uint32_t map[kDx9ConstBuiltInCount];
    const uint32_t fvf = D3DFVF_XYZ | D3DFVF_TEX1;
    Dx9SelectVertexShader(x, id, 0, 0, fvf, 0, 0, named.data(), uint32_t(named.size()), map);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The shift binds tighter than the or: first register 0, four registers, 0x40000. That is what
    // allows the next line to write the matrix to registers 0 to 3.
    ASSERT_EQ(map[kDx9ConstWorldViewProj], 0u | 4u << 16);
    dev->SetVertexShaderConstantF(0, identity, 4);
    ASSERT_EQ(out.pixelConstantCount, 1u);
    ASSERT_EQ(out.pixelConstants[0], uint32_t(kDx9ConstModelColor));
    // The packed colour is ARGB, while the shader register wants red, green, blue, alpha. For
    // example 0xFF336699 becomes 0.2, 0.4, 0.6, 1.0.
    const float model[4] = {((c.model >> 16) & 0xFF) / 255.0f, ((c.model >> 8) & 0xFF) / 255.0f,
                            (c.model & 0xFF) / 255.0f, (c.model >> 24) / 255.0f};
    dev->SetPixelShaderConstantF(out.pixelConstants[1], model, 1);
    struct Vertex {
        float x, y, z, u, v;
    };
    // With an identity matrix these positions are clip coordinates, so the strip covers the whole
    // target. The upper edge, y = 1, has v = 0, which puts the first texel row at the top.
    const Vertex quad[4] = {{-1, -1, 0.5f, 0, 1}, {-1, 1, 0.5f, 0, 0}, {1, -1, 0.5f, 1, 1}, {1, 1, 0.5f, 1, 0}};
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    dev->SetTexture(0, nullptr);

    // The fill value makes pixels that the read-back didn't write stand out, since they would
    // otherwise look like a plausible black.
    std::vector<uint32_t> pixels(32 * 32, 0xDEADBEEF);
    DdiCmdReadBack r{};
    r.convert = &GrDeviceReadBackConvert;
    r.width = 32;
    r.height = 32;
    r.pixels = pixels.data();
    EXPECT_EQ(Send(x, r, DDI_CMD_READ_BACK), kDdiOk);
    texture->Release();
    for (const std::vector<uint32_t> &p : c.pixels) {
        // The buffer is row by row, 32 pixels to a row: pixel (5, 2) is entry 2 * 32 + 5 = 69. The
        // loop compares blue, green and red with a tolerance of 2 in 255 and leaves alpha out.
        const uint32_t got = pixels[p[1] * 32 + p[0]];
        for (int shift = 0; shift <= 16; shift += 8)
            EXPECT_LE(std::abs(int((got >> shift) & 0xFF) - int((p[2] >> shift) & 0xFF)), 2)
                << "pixel (" << p[0] << ", " << p[1] << "): got " << std::hex << got << " want " << p[2];
    }
}

// The same material drawn by a draw batch: a memory material over the
// chunk and a texture of the texels, a geoset quad over the whole target,
// the named constants on the draw record and the model colour as its colour.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Reports a single bone matrix. The pointer stays valid after the call because kIdentity lives as
// long as the program.
void IdentityBones(uint32_t, uint32_t, uint32_t *count, const float (**matrices)[16]) {
    *count = 1;
    *matrices = reinterpret_cast<const float(*)[16]>(kIdentity);
}
// View and projection are both identity and the eye is at the origin, so with the identity bone
// the quad's positions reach clip space unchanged.
void IdentityView(uint32_t, float *view, float *projection, float *eye) {
    memcpy(view, kIdentity, 64);
    memcpy(projection, kIdentity, 64);
    eye[0] = eye[1] = eye[2] = 0.0f;
}

TEST_F(Dx9ShaderBinaryPixel, ADrawBatchOfTheMaterialGivesTheColourOfTheNumpyModel) {
    const PixelCase c = LoadPixelCase();
    ASSERT_EQ(c.pixels.size(), 16u) << "data/dx9s/pixel.txt";
    // The order matters: writing back the saved table after the next two lines would undo them.
    Dx9Global().callbacks = saved;  // the core's own services, but for the transforms
    Dx9Global().callbacks.modelGetMatrices = &IdentityBones;
    Dx9Global().callbacks.viewGetMatrices = &IdentityView;

    ImgImage image = GrImageCreate(kImgFmtArgb8888, {4, 4}, 1, nullptr);
    memcpy(image[0], c.texels.data(), 64);
    // With GR_TEX_TAKE_IMAGE the image is handed over to the texture, and the test doesn't free it
    // itself.
    HGrTexture texture = GrTextureCreate(image, kImgFmtArgb8888, {4, 4}, 1, GR_TEX_TAKE_IMAGE);
    ASSERT_TRUE(texture);
    const std::vector<uint8_t> file = ReadData("pixel.qmat");
    HGrMaterial material = GrMaterialCreateFromMemory(uint32_t(file.size()), file.data(), 1, &texture, 0, nullptr, 0);
    ASSERT_TRUE(material);
    uint32_t implId = 0, implFlags = 0, setId = 0;
    GrMaterialGetRenderInfo(GrMaterialResolve(material), &implId, &implFlags, &setId, nullptr, nullptr);
    struct Vertex {
        float x, y, z, u, v;
    };
    const Vertex quad[4] = {{-1, -1, 0.5f, 0, 1}, {-1, 1, 0.5f, 0, 0}, {1, -1, 0.5f, 1, 1}, {1, 1, 0.5f, 1, 0}};
    // The same two triangles as the strip in the previous test: 0, 1, 2 and then 2, 1, 3, which
    // keeps the winding of the first.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    GrGeoset *quadSet = GrGeosetNew(4, GR_FVF_POSITION | GR_FVF_TEX0, quad, 6, indices, 0);

    std::vector<DdiShaderConstEntry> named;
    for (const char *name : {"vdUvScale", "vdTint"}) {
        DdiShaderConstEntry e{Dx9Global().callbacks.shaderConstantRegister(name, 1), {}};
        memcpy(e.value, c.constants.at(name).data(), 16);
        named.push_back(e);
    }
    std::sort(named.begin(), named.end(), [](const auto &a, const auto &b) { return a.constantId < b.constantId; });
    // The records lie one behind another in memory, so the order of the members is the order in
    // which the batch is read, whatever the order of the assignments below. Material and texture
    // set come before the draw that uses them.
    struct Batch {
        DdiCmdDrawBatch head;
        DdiCmdDrawMaterial material;
        DdiCmdDrawTextureSet textures;
        DdiCmdDraw draw;
    } b{};
    // The record's own header holds the size of the head alone; the last field holds the size of
    // the entire batch, from which its end follows.
    b.head = {{sizeof b.head, DDI_CMD_DRAW_BATCH}, 0, sizeof b};
    b.textures = {{sizeof b.textures, DDI_CMD_DRAW_TEXTURE_SET}, setId, 0.0f};
    b.material = {{sizeof b.material, DDI_CMD_DRAW_MATERIAL}, implId, implFlags};
    b.draw.header = {sizeof b.draw, DDI_CMD_DRAW_GEOSET};
    GrGeosetGetIds(quadSet, &b.draw.geometryId, &b.draw.vertexDataId);
    b.draw.viewId = 1;
    // The colour stays packed here. The back end has to unpack it into the pixel constant that the
    // previous test filled by hand.
    b.draw.color = c.model;
    // The record holds only a pointer into this vector, so the vector must stay alive and
    // unchanged until the batch has been drawn.
    b.draw.constants = named.data();
    b.draw.constantCount = uint32_t(named.size());

    EXPECT_EQ(Clear(x, 3, 0xFF000000), kDdiOk);
    EXPECT_EQ(Dx9DrawBatch(x, &b.head), kDdiOk);
    // The size of the table is tested before the index is used. This test sends no prepare command
    // itself.
    ASSERT_TRUE(x->programs.count > implId && x->programs.data[implId]);
    EXPECT_EQ(x->programs.data[implId]->PassCount(), 1u);
    std::vector<uint32_t> pixels(32 * 32, 0xDEADBEEF);
    DdiCmdReadBack r{};
    r.convert = &GrDeviceReadBackConvert;
    r.width = 32;
    r.height = 32;
    r.pixels = pixels.data();
    // The pixels are fetched before EndFrame, while the target still holds what this batch has
    // drawn.
    EXPECT_EQ(Send(x, r, DDI_CMD_READ_BACK), kDdiOk);
    EXPECT_EQ(EndFrame(x, 16), kDdiOk);
    for (const std::vector<uint32_t> &p : c.pixels) {
        const uint32_t got = pixels[p[1] * 32 + p[0]];
        for (int shift = 0; shift <= 16; shift += 8)
            EXPECT_LE(std::abs(int((got >> shift) & 0xFF) - int((p[2] >> shift) & 0xFF)), 2)
                << "pixel (" << p[0] << ", " << p[1] << "): got " << std::hex << got << " want " << p[2];
    }
    quadSet->Release();
    HandleClose(HandleOf(material));
    HandleClose(HandleOf(texture));
}

}  // namespace
