// The shader token generator: listings of small keys through a disassembler,
// material programs with their macros, pixel-program relinking, and the
// built-in program run on the software device's vs_1_1 interpreter against
// numpy's fixed-function outputs (make_shadergen_ref.py writes them).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Dx/DxInt.h"
#include "Engine/Dx/DxShadTestSupport.h"
#include "Platform/D3d/PlatD3dCore.h"
#include "TestSupport/TestPaths.h"

namespace {

// Stages beyond the given routing read the coordinate set of their own number. The program id of
// -1 selects the built-in program; a test that wants a material's program sets another id
// afterwards.
DxShaderKey Key(uint32_t fvf, uint32_t dirs, uint32_t points, uint32_t haze, std::vector<uint32_t> routing = {}) {
    DxShaderKey k{};
    k.fvf = fvf;
    k.dirLights = dirs;
    k.pointLights = points;
    k.hazeMode = haze;
    for (uint32_t s = 0; s < kDxShadStages; ++s)
        k.texCoordIndex[s] = s < routing.size() ? routing[s] : s;
    k.vertexProgramId = -1;
    return k;
}

struct Generated {
    // The map is a flat list of pairs, first the source constant's number and then the hardware
    // register that it goes to.
    CArray<uint32_t> tokens, map;
    // In the listings tested here the bits go with the rows a program reads: 0x20 with c0 to c3,
    // 0x8 with c4 to c6, 0x10 with c12 and 0x4 with the rows from c13.
    uint32_t flags = 0;
};
void Generate(const DxShaderKey &key, uint32_t caps, uint32_t material, Generated *g) {
    DxShaderGenCreate(caps, &key, material, &g->tokens, &g->map, &g->flags);
}

// The format 0x112 is position, normal and one coordinate set, read from v0, v3 and v7. The normal
// is turned by c4 to c6 and scaled to length one through rsq. The light direction c18 is negated
// because it points away from the light, and max bounds the product from below before the diffuse
// colour c26 is applied. Haze mode 2 writes no fog.
TEST(DxShadGen, OneLightKeyListsTransformNormalLightAndCoordinates) {
    Generated g;
    Generate(Key(0x112, 1, 0, 2), 0, 1, &g);
    EXPECT_EQ(Disassemble(g.tokens),
              "vs_1_1\n"
              "dp4 oPos.x, v0, c0\n"
              "dp4 oPos.y, v0, c1\n"
              "dp4 oPos.z, v0, c2\n"
              "dp4 oPos.w, v0, c3\n"
              "dp3 r0.x, v3, c4\n"
              "dp3 r0.y, v3, c5\n"
              "dp3 r0.z, v3, c6\n"
              "dp3 r0.w, r0, r0\n"
              "rsq r0.w, r0.w\n"
              "mul r0.xyz, r0, r0.w\n"
              "dp3 r2, r0, -c18\n"
              "max r2, r2, c71.x\n"
              "mul r1, r2, c26\n"
              "add oD0, r1, c17\n"
              "mov oT0.xy, v7\n"
              "end\n");
    EXPECT_EQ(g.flags, 0x28u);
    // Sorted by register, each source in its own register.
    std::vector<uint32_t> map(g.map.begin(), g.map.end());
    // Only registers that the program reads appear, once each, however often they are used.
    EXPECT_EQ(map, (std::vector<uint32_t>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 17, 17, 18, 18, 26, 26, 71, 71}));
}

TEST(DxShadGen, SkinnedKeyReadsBoneRowsRelativeAndUsesViewProjection) {
    // Without the UBYTE4 capability the indices come in as a D3DCOLOR, whose first byte in memory
    // arrives in z and not in x. The index is then scaled by c74.x to a row offset, as each bone
    // takes three rows from c75. The bones already lead to world space, so only the
    // view-projection rows c13 to c16 follow.
    for (uint32_t caps : {0u, uint32_t(kDxCapsUbyte4)}) {
        Generated g;
        Generate(Key(0x6, 0, 0, 2), caps, 0, &g);
        EXPECT_EQ(Disassemble(g.tokens), std::string("vs_1_1\n") +
                                             (caps ? "mul r0.x, v2.x, c74.x\n" : "mul r0.x, v2.z, c74.x\n") +
                                             "mov a0.x, r0.x\n"
                                             "dp4 r0.x, v0, c[a0.x+75]\n"
                                             "dp4 r0.y, v0, c[a0.x+76]\n"
                                             "dp4 r0.z, v0, c[a0.x+77]\n"
                                             "mov r0.w, c71.z\n"
                                             "dp4 oPos.x, r0, c13\n"
                                             "dp4 oPos.y, r0, c14\n"
                                             "dp4 oPos.z, r0, c15\n"
                                             "dp4 oPos.w, r0, c16\n"
                                             "end\n");
        EXPECT_EQ(g.flags, 0x4u);
    }
}

TEST(DxShadGen, RoutingOfOneCoordinateSetWritesOnlyTheStagesThatReadIt) {
    const std::string head = "vs_1_1\ndp4 oPos.x, v0, c0\ndp4 oPos.y, v0, c1\ndp4 oPos.z, v0, c2\ndp4 oPos.w, v0, c3\n";
    Generated twice, once;
    // The format 0x102 has a single coordinate set. With {0, 0} both stages read it and both are
    // written; with {0, 1} stage 1 asks for a set the vertex lacks and gets no output. The later
    // stages ask for sets 2 and up by default and drop out the same way.
    Generate(Key(0x102, 0, 0, 2, {0, 0}), 0, 1, &twice);
    Generate(Key(0x102, 0, 0, 2, {0, 1}), 0, 1, &once);
    EXPECT_EQ(Disassemble(twice.tokens), head + "mov oT0.xy, v7\nmov oT1.xy, v7\nend\n");
    EXPECT_EQ(Disassemble(once.tokens), head + "mov oT0.xy, v7\nend\n");
}

TEST(DxShadGen, FarPlaneAndFogFormsAndSkippedStages) {
    // Stage 2 reads set 0 again; stage 1 in between writes (1, 1).
    DxShaderKey k = Key(0x102, 0, 0, 0, {0, 1, 0});
    // Writing z and w from the same row c2 makes their quotient 1, which puts the vertex at the
    // far plane; row c3 is then not needed. Fog takes its depth from c12 instead of the output
    // position, so it is not affected.
    k.farPlane = 1;
    Generated g;
    Generate(k, 0, 1, &g);
    EXPECT_EQ(Disassemble(g.tokens),
              "vs_1_1\n"
              "dp4 oPos.x, v0, c0\n"
              "dp4 oPos.y, v0, c1\n"
              "dp4 oPos.zw, v0, c2\n"
              "dp4 r0.z, v0, c12\n"
              "mad oFog.x, -r0.z, c67.z, c67.w\n"
              "mov oT0.xy, v7\n"
              "mov oT1.xy, c71.z\n"
              "mov oT2.xy, v7\n"
              "end\n");
    EXPECT_EQ(g.flags, 0x30u);
}

// Fake core answers for programs and named constants.
struct FakeCore {
    // The callbacks are plain function pointers, so the fake keeps its state in static members,
    // which outlast a single test.
    static inline std::vector<std::string> registered;
    // Borrowed from the test, whose array must live until the generator has run.
    static inline const CArray<uint32_t> *program = nullptr;
    static inline std::vector<const char *> names;
    // A known name gives back its earlier index and a new one is appended, so the numbers depend
    // on the order in which names are first asked for.
    static uint32_t Register(const char *name, uint32_t) {
        for (size_t i = 0; i < registered.size(); ++i)
            if (registered[i] == name)
                return uint32_t(i);
        registered.push_back(name);
        return uint32_t(registered.size() - 1);
    }
    // The size is in bytes, four per token. The id is ignored, and the caller gets pointers into
    // the fake's own data, not copies.
    static void Program(uint32_t, uint32_t *size, const uint8_t **data, uint32_t *count, const char *const **n) {
        *size = program->count * 4;
        *data = reinterpret_cast<const uint8_t *>(program->data);
        *count = uint32_t(names.size());
        *n = names.data();
    }
};
class DxShadGenCore : public testing::Test {
  protected:
    // The callbacks are global, so the old ones are kept and restored in TearDown. The three
    // placeholders make the first name a test registers number 3, which tells a true index from a
    // default of 0.
    void SetUp() override {
        saved = DxGlobal().callbacks;
        DxGlobal().callbacks.shaderConstantRegister = &FakeCore::Register;
        DxGlobal().callbacks.getMaterialProgram10 = &FakeCore::Program;
        FakeCore::registered = {"unused0", "unused1", "unused2"};
    }
    void TearDown() override { DxGlobal().callbacks = saved; }
    DdiCallbacks saved;
};

// In shader model 1 an instruction token is the bare opcode, without a length.
constexpr uint32_t Op(uint32_t code) {
    return code;
}
// A destination has bit 31 set, the register type from bit 28, the write mask from bit 16 and the
// number at the bottom. D(4, 0, 1) is 0xC0010000, which is oPos.x.
constexpr uint32_t D(uint32_t type, uint32_t num, uint32_t mask = 0xF) {
    return 0x80000000u | type << 28 | mask << 16 | num;
}
// As above, but with a swizzle of two bits per component in place of the mask. 0xE4 selects x, y,
// z, w in order, so S(2, 1) is 0xA0E40001.
constexpr uint32_t S(uint32_t type, uint32_t num, uint32_t swizzle = 0xE4) {
    return 0x80000000u | type << 28 | swizzle << 16 | num;
}

TEST_F(DxShadGenCore, MaterialProgramMapsNamesAndExpandsMacros) {
    // Constants by index: 0 "grViewProjT0", 1 "waterTint", 2 "grFogParams".
    CArray<uint32_t> program;
    // The tokens 0xF002 and 0xF000 are macros, each followed by an operand and a destination. The
    // first expands to the world position in r1, the second to the fog factor in oFog.x. The fog
    // code works in r2 and so leaves the program's r1 alone.
    for (uint32_t t : {0xFFFE0101u, 0xF002u, 0x1u, D(0, 1),                       // r1 = world position
                       Op(9), D(4, 0, 1), S(0, 1), S(2, 0),                       // dp4 oPos.x, r1, c[0]
                       Op(1), D(5, 0), S(2, 1),                                   // mov oD0, c[1]
                       Op(5), D(5, 1), S(2, 1), S(2, 2),                          // mul oD1, c[1], c[2]
                       0xF000u, 0x3u, D(4, 1, 1), 0xFFFFu})
        ArrayPush(&program, t);
    FakeCore::program = &program;
    FakeCore::names = {"grViewProjT0", "waterTint", "grFogParams"};
    DxShaderKey key = Key(0x12, 0, 0, 0);
    // An id other than -1 makes the generator fetch the tokens and names through the callback.
    key.vertexProgramId = 5;
    Generated g;
    Generate(key, 0, 1, &g);
    // Registered names are numbered from 96 after the built-in ones. This one becomes 96 + 3 = 99
    // and lands in 99 % 75 = c24, whereas the built-in names keep their numbers, 13 and 67.
    const uint32_t named = 96 + 3;  // "waterTint" after the three placeholders
    const std::string tint = "c" + std::to_string(named % 75);
    EXPECT_EQ(Disassemble(g.tokens),
              "vs_1_1\n"
              "dp4 r1.x, v0, c4\n"
              "dp4 r1.y, v0, c5\n"
              "dp4 r1.z, v0, c6\n"
              "mov r1.w, c71.z\n"
              "dp4 oPos.x, r1, c13\n"
              "mov oD0, " + tint + "\n"
              "mul oD1, " + tint + ", c67\n"
              "dp4 r2.z, v0, c12\n"
              "mad oFog.x, -r2.z, c67.z, c67.w\n"
              "end\n");
    EXPECT_EQ(g.flags, 0x8u | 0x4u | 0x10u);
    std::vector<uint32_t> map(g.map.begin(), g.map.end());
    // The order is by hardware register, so source 99 stands between 13 and 67 because it sits in
    // c24.
    EXPECT_EQ(map, (std::vector<uint32_t>{4, 4, 5, 5, 6, 6, 12, 12, 13, 13, named, named % 75, 67, 67, 71, 71}));
}

TEST_F(DxShadGenCore, PixelRelinkMapsNamesModuloEightAndTakesTheFirstFreeRegister) {
    // c[0] "grFogColor" (66 -> c2), c[1] "a" (96 + 3 -> c3), c[2] "b" (96 + 4
    // -> c4), c[3] "grHalf" (72 -> c0), c[4] "grOne" (73 -> c1), c[5]
    // "grConstColor" (70 -> c6), c[6] "c" (96 + 5 -> c5), c[7] "d" (96 + 6
    // -> c6 is taken: c7).
    const char *names[] = {"grFogColor", "a", "b", "grHalf", "grOne", "grConstColor", "c", "d"};
    // The program reads c[0] to c[7] once each in turn, so the listing shows directly where each
    // index went. Together the eight names fill the eight pixel constants.
    std::vector<uint32_t> ps = {0xFFFF0101u};
    for (uint32_t i = 0; i < 8; ++i)
        for (uint32_t t : {Op(1), D(0, 0), S(2, i)})
            ps.push_back(t);
    ps.push_back(0xFFFF);
    CArray<uint32_t> tokens, map;
    ASSERT_EQ(DxShadAsmRelinkPixel(uint32_t(ps.size() * 4), ps.data(), 8, names, &tokens, &map), 1u);
    std::string expected = "ps_1_1\n";
    for (uint32_t r : {2, 3, 4, 0, 1, 6, 5, 7})
        expected += "mov r0, c" + std::to_string(r) + "\n";
    EXPECT_EQ(Disassemble(tokens), expected + "end\n");
    std::vector<uint32_t> m(map.begin(), map.end());
    // Again sorted by register. The last pair shows the collision: 102 % 8 is 6, already held by
    // 70, so 102 goes to 7.
    EXPECT_EQ(m, (std::vector<uint32_t>{72, 0, 73, 1, 66, 2, 99, 3, 100, 4, 101, 5, 70, 6, 102, 7}));
}

TEST(DxShadGen, ConstantNumbersOfBuiltInNames) {
    // A trailing T and digit add a row to the matrix's first number, as in grWorldViewProjT3 for
    // 3. Texture matrices take four rows each from 50: matrix 2, row 1 is 50 + 8 + 1 = 59.
    const std::pair<const char *, uint32_t> cases[] = {
        {"grCamera", 69},      {"grConstColor", 70},     {"grLightDir0", 18},       {"grLightDirDiffuse0", 26},
        {"grTexTrans2T1", 59}, {"grTexTrans3T3", 65},    {"grViewT2", 9},           {"grWorldViewProjT3", 3},
        {"grWorldViewT0", 10}, {"grZhot", 71},           {"grViewProjT0", 13},      {"grWorldT1", 5}};
    for (const auto &[name, source] : cases)
        EXPECT_EQ(DxShaderConstantNumber(name), source) << name;
}

// ---------------------------------------------------------------------------
// The purpose: numpy's fixed-function outputs for random keys.
// ---------------------------------------------------------------------------
struct Case {
    DxShaderKey key{};
    uint32_t caps = 0, material = 0;
    // One row for each of the input registers v0 to v15.
    float v[16][4] = {};
    // The two maps have different keys: sources go by source constant number and still need the
    // program's map, while bones go by hardware register.
    std::map<uint32_t, std::array<float, 4>> sources, bones;
    std::map<std::string, std::array<float, 4>> out;
};

std::vector<Case> ReadCases() {
    return ReadRefCases<Case>("shadergen_cases.txt", [](Case &c, const std::string &tag, std::istringstream &s) {
        if (tag == "key") {
            // The file lists the first 20 words of the key in the order of its declaration. Adding
            // or moving a field in DxShaderKey therefore shifts what is read, and the reference
            // data has to change with it.
            uint32_t *w = reinterpret_cast<uint32_t *>(&c.key);
            for (uint32_t i = 0; i < 20; ++i)
                s >> w[i];
            // Read through the field itself, so that a -1 in the text is parsed by the field's own
            // type.
            s >> c.key.vertexProgramId;
        } else if (tag == "caps") {
            std::string m;
            // The word between the capabilities and the material is read only to step over it.
            s >> c.caps >> m >> c.material;
        } else if (tag == "c" || tag == "b") {
            uint32_t r;
            s >> r;
            (tag == "c" ? c.sources : c.bones)[r] = ReadFour(s);
        }
    });
}

TEST(DxShadGen, BuiltInProgramsComputeTheFixedFunctionEquations) {
    const std::vector<Case> cases = ReadCases();
    // Without this check, missing reference data would leave the loop empty. The cases are checked
    // for validity before they are run, so that a bad program is reported with its listing.
    ASSERT_EQ(cases.size(), 160u) << "the reference data is there";
    uint32_t skinned = 0, generatedStages = 0, hazed = 0, maxPoints = 0, maxDirs = 0, dual = 0;
    for (size_t n = 0; n < cases.size(); ++n) {
        const Case &c = cases[n];
        Generated g;
        Generate(c.key, c.caps, c.material, &g);
        IPlatD3d::ShaderInfo info;
        std::string why;
        ASSERT_TRUE(IPlatD3d::ValidateVertexShader(reinterpret_cast<const DWORD *>(g.tokens.data), g.tokens.count, 96,
                                                   &info, &why))
            << "case " << n << ": " << why << "\n"
            << Disassemble(g.tokens);
        float hw[96][4] = {};
        // Plays the part of the constant upload: each pair copies a source row into its hardware
        // register. A source that the case does not supply stays zero.
        for (uint32_t i = 0; i + 1 < g.map.count; i += 2) {
            const auto it = c.sources.find(g.map.data[i]);
            // Mapped constants must stay below 75, where the bone rows begin; a higher register
            // would be overwritten by them.
            ASSERT_LT(g.map.data[i + 1], 75u);
            if (it != c.sources.end())
                memcpy(hw[g.map.data[i + 1]], it->second.data(), 16);
        }
        // Bones bypass the map because the program reaches them through a0.x, so no fixed register
        // number stands for them in its tokens.
        for (const auto &[reg, row] : c.bones)
            memcpy(hw[reg], row.data(), 16);
        IPlatD3d::VsOutput out;
        IPlatD3d::RunVertexShader(reinterpret_cast<const DWORD *>(g.tokens.data), g.tokens.count, hw, 96, c.v, &out);
        ExpectOutputs(out, c.out, "case " + std::to_string(n) + "\n" + Disassemble(g.tokens));
        // These counters hold no result of a program; they show afterwards that the random cases
        // covered enough. The mask 0xE isolates the position type of the vertex format, and 6 is
        // the one with a blend weight.
        skinned += (c.key.fvf & 0xE) == 6;
        hazed += c.key.hazeMode == 1;
        dual += c.key.dualLight && c.key.pointLights;
        maxPoints = std::max(maxPoints, c.key.pointLights);
        maxDirs = std::max(maxDirs, c.key.dirLights);
        // Values from 0x10000 up ask for generated coordinates, such as the camera-space normal;
        // lower ones are plain set numbers.
        for (uint32_t s = 0; s < 7; ++s)
            generatedStages += c.key.texCoordIndex[s] >= 0x10000;
    }
    // The cases reach every building block.
    EXPECT_GT(skinned, 10u);
    EXPECT_GT(hazed, 10u);
    EXPECT_GT(dual, 3u);
    EXPECT_GT(generatedStages, 20u);
    // The light counts must reach exactly these largest values, so the data has to include a case
    // with 8 directional lights and one with 7 point lights.
    EXPECT_EQ(maxDirs, 8u);
    EXPECT_EQ(maxPoints, 7u);
}

}  // namespace
