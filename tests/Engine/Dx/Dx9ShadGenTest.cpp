// The Direct3D 9 vertex shader generator: listings of small keys through
// the disassembler, written from the rules, and random keys run on the
// software device's vs_1_1 interpreter against numpy's equations
// (make_shadergen_ref.py writes them).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Dx/Dx9Int.h"
#include "Engine/Dx/DxShadTestSupport.h"
#include "Platform/D3d/PlatD3dCore.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Checks the vertex shader generator from two sides. Small keys are turned into token streams, and
// their listings, constant maps and log text are compared with expectations written by hand. The
// reference cases are then generated the same way, split into instructions and literals, loaded
// with constants at the registers the generated map names, and run, so a change in register order
// or instruction choice passes as long as the outputs stay right. Each generation gets a cache and
// map of its own, so no state passes from one case to the next.
constexpr uint32_t kXyz = D3DFVF_XYZ, kNormal = D3DFVF_NORMAL;

// The generator writes its tokens into the cache's token buffer, so the cache has to live as long
// as those tokens are read. The reference test reads them again after the listing has been made.
struct Generated {
    Dx9ShaderCache cache{};
    Dx9ConstantMap map;
    uint32_t ok = 0;
    std::string listing;
};
// Runs the generator once and keeps its result, map and listing. The words go one to a texture
// stage, and an empty list is passed as count 0. The default of 14 bones only matters to skinned
// formats.
void Generate(Generated *g, uint32_t key, uint32_t fvf, std::vector<uint32_t> words = {}, uint32_t bones = 14) {
    g->ok = Dx9ShaderGenCreate(&g->cache, &g->map, key, fvf, uint32_t(words.size()), words.data(), bones);
    g->listing = Disassemble(g->cache.tokens);
}
// The map is a flat run of pairs, a constant id followed by its register range, so count is twice
// the number of constants. The copy lets a test compare the whole map, order included.
std::vector<uint32_t> Pairs(const Dx9ConstantMap &map) {
    return std::vector<uint32_t>(map.data, map.data + map.count);
}
// Packs a register range as the map stores it, the first register in the low half and the number
// of registers in the high half: P(5, 3) is 0x30005 and covers c5 to c7.
constexpr uint32_t P(uint32_t first, uint32_t count) {
    return first | count << 16;
}

// ---------------------------------------------------------------------------
// Listings written from the rules.
// ---------------------------------------------------------------------------
TEST(Dx9ShadGen, SmallKeysListTheirProgramsAndConstantMaps) {
    // A null listing leaves only the map and log to be compared in the loop. The map is in binding
    // order, not sorted by id, and an empty log means that the generator must print nothing.
    struct Case {
        const char *name;
        uint32_t key, fvf;
        std::vector<uint32_t> words;
        const char *listing;
        std::vector<uint32_t> map;
        const char *log;
    };
    // Key bits 0 to 2 count directional lights, bits 3 to 5 point lights, and bits 6 and 7 hold
    // the fog mode. 0x80 is mode 2, without fog, which keeps fog code out of the other listings.
    // Registers are handed out upwards from c0 and the literals follow the last named one: with
    // three directional lights the map ends at c11, so the def is c12. A stage word holds the
    // vector in its low four bits and the space in the next two, so 0x39 is vector 9 in space 3.
    const Case cases[] = {
        {"no fog, nothing else", 0x80, kXyz, {}, "vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c0\nend\n", {5, P(0, 4)}, ""},
        {"depth fog binds the haze parameters, then the third row of the world-view",
         0x00,
         kXyz,
         {},
         "vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c0\ndp4 r0.z, v0, c7\nmad oFog.x, -r0.z, c4.z, c4.w\nend\n",
         {5, P(0, 4), 52, P(4, 1), 4, P(5, 3)},
         ""},
        {"three directional lights into oD1 only: light 0 is skipped",
         0x80 | 0x200 | 3,
         kXyz | kNormal,
         {},
         "vs_1_1\ndef c12, 0, 1, 0, 0\ndcl_position v0\ndcl_normal v2\nm4x4 oPos, v0, c0\nmov r0, c4\n"
         "m3x3 r2.xyz, v2, c5\ndp3 r2.w, r2, r2\nrsq r2.w, r2.w\nmul r2.xyz, r2, r2.w\n"
         "dp3 r1, r2, -c8\nmax r1, r1, c12.x\nmad r0, r1, c9, r0\n"
         "dp3 r1, r2, -c10\nmax r1, r1, c12.x\nmad r0, r1, c11, r0\n"
         "mov oD1.xyz, r0\nmov oD1.w, c12.y\nend\n",
         {5, P(0, 4), 6, P(4, 1), 3, P(5, 3), 16, P(8, 1), 8, P(9, 1), 17, P(10, 1), 9, P(11, 1)},
         ""},
        {"two lights into two halved colours: oD0 = (light 0 + min(ambient + light 1, 0)) / 2",
         0x80 | 0x100 | 0x200 | 0x1000 | 2,
         kXyz | kNormal,
         {},
         "vs_1_1\ndef c12, 0, 0.5, 1, 0\ndcl_position v0\ndcl_normal v2\nm4x4 oPos, v0, c0\n"
         "mov r0, c12.x\nmov r1, c4\n"
         "m3x3 r3.xyz, v2, c5\ndp3 r3.w, r3, r3\nrsq r3.w, r3.w\nmul r3.xyz, r3, r3.w\n"
         "dp3 r2, r3, -c8\nmax r2, r2, c12.x\nmad r0, r2, c9, r0\n"
         "dp3 r2, r3, -c10\nmax r2, r2, c12.x\nmad r1, r2, c11, r1\n"
         "min r2, r1, c12.x\nadd r2, r0, r2\nmul oD0, r2, c12.y\n"
         "mul oD1.xyz, r1, c12.y\nmov oD1.w, c12.z\nend\n",
         {5, P(0, 4), 6, P(4, 1), 3, P(5, 3), 15, P(8, 1), 7, P(9, 1), 16, P(10, 1), 8, P(11, 1)},
         ""},
        {"half vector in world space gives three components",
         0x80,
         kXyz | kNormal,
         {0x39},
         "vs_1_1\ndef c9, 1, 0, 0, 0\ndcl_position v0\ndcl_normal v2\nm4x4 oPos, v0, c0\n"
         "m4x3 r0.xyz, v0, c4\nmov r0.w, c9.x\nadd r1.xyz, c7, -r0\n"
         "dp3 r1.w, r1, r1\nrsq r1.w, r1.w\nmul r1.xyz, r1, r1.w\nadd r2.xyz, r1, -c8\n"
         "dp3 r2.w, r2, r2\nrsq r2.w, r2.w\nmul r2.xyz, r2, r2.w\nmov oT0.xyz, r2\nend\n",
         {5, P(0, 4), 3, P(4, 3), 47, P(7, 1), 15, P(8, 1)},
         ""},
        {"light 0 in object space: the negated direction by the transposed world",
         0x80,
         kXyz | kNormal,
         {0x0A},
         "vs_1_1\ndcl_position v0\ndcl_normal v2\nm4x4 oPos, v0, c0\nmov r0, -c4\n"
         "mul r1.xyz, r0.x, c5\nmad r1.xyz, r0.y, c6, r1\nmad r1.xyz, r0.z, c7, r1\nmov oT0.xyz, r1\nend\n",
         {5, P(0, 4), 15, P(4, 1), 3, P(5, 3)},
         ""},
        {"eye vector in object space has no value",
         0x80,
         kXyz | kNormal,
         {0x08},
         "vs_1_1\ndef c4, 0, 0, 0, 0\ndcl_position v0\ndcl_normal v2\nm4x4 oPos, v0, c0\nmov oT0.xy, c4.x\nend\n",
         {5, P(0, 4)},
         "Unhandled vector / space combination 8, 0.\n"},
        {"literals 1.0 then 0.5 share one def register after every named constant",
         0x80 | 0x100 | 0x400 | 0x1000 | 1 << 3,
         kXyz | kNormal,
         {},
         nullptr,
         {5, P(0, 4), 6, P(4, 1), 3, P(5, 3), 47, P(8, 1), 31, P(9, 1), 23, P(10, 1)},
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The capture is opened anew for each case, so a message from one key cannot count for the
        // next.
        LogCapture log;
        Generated g;
        Generate(&g, c.key, c.fvf, c.words);
        // Generation succeeds even for the vector and space pair it cannot handle. That case logs
        // a message and writes zero to the texture coordinate.
        EXPECT_EQ(g.ok, 1u);
        if (c.listing) {
            EXPECT_EQ(g.listing, c.listing);
        }
        EXPECT_EQ(Pairs(g.map), c.map);
        EXPECT_EQ(log.Take(), c.log);
    }
    // The packing case's listing in part: one def, (1, 0.5, 0, 0) at c11,
    // the halving and the alpha reading it.
    Generated g;
    Generate(&g, 0x80 | 0x100 | 0x400 | 0x1000 | 1 << 3, kXyz | kNormal);
    // The version line "vs_1_1" and its newline take seven characters, so position 7 means that
    // the def comes directly after it.
    EXPECT_EQ(g.listing.find("def c11, 1, 0.5, 0, 0\n"), 7u) << g.listing;
    // Searching from 8 starts one character into the first def, so any hit would be a second def
    // register.
    EXPECT_EQ(g.listing.find("def", 8), std::string::npos);
    EXPECT_NE(g.listing.find("mul oD0.xyz, r0, c11.y\nmov oD0.w, c11.x\n"), std::string::npos) << g.listing;
}

TEST(Dx9ShadGen, DeclarationsFollowTheVertexFormat) {
    struct Case {
        uint32_t fvf;
        const char *dcls;
    };
    // The input registers are fixed by meaning, not packed: the first format has no tangent,
    // binormal or second colour, yet its colour stays at v5 and its texture coordinates at v7 and
    // v8. The packed frame flag alone yields normal, tangent and binormal, the same declarations
    // as the three separate flags.
    const Case cases[] = {
        {0x8006 | kNormal | D3DFVF_DIFFUSE | 2 << 8,
         "dcl_position v0\ndcl_blendindices v1\ndcl_normal v2\ndcl_color v5\ndcl_texcoord v7\ndcl_texcoord1 v8\n"},
        {kXyz | kDx9FvfPackedFrame, "dcl_position v0\ndcl_normal v2\ndcl_tangent v3\ndcl_binormal v4\n"},
        {kXyz | kNormal | kDx9FvfTangent | kDx9FvfBinormal,
         "dcl_position v0\ndcl_normal v2\ndcl_tangent v3\ndcl_binormal v4\n"},
    };
    for (const Case &c : cases) {
        Generated g;
        Generate(&g, 0x80, c.fvf);
        std::string dcls;
        std::istringstream lines(g.listing);
        // Only the declaration lines are kept, in listing order, so the instructions that a format
        // brings with it don't affect the comparison.
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("dcl_", 0) == 0)
                dcls += line + "\n";
        EXPECT_EQ(dcls, c.dcls) << g.listing;
    }
    // Skinning: the bone address from the blue byte, the bones bound at
    // their register with three rows each, and the position by view-projection.
    Generated g;
    // Five bones of three rows take 15 registers, c53 to c67. The literals sit at c4, right after
    // the four rows of the view-projection, and the bones come first in the map.
    Generate(&g, 0x80, 0x8006, {}, 5);
    EXPECT_NE(g.listing.find("mul r0.x, v1.z, c4.x\nmov a0.x, r0.x\nm4x3 r0.xyz, v0, c[a0.x+53]\nmov r0.w, c4.y\n"
                             "m4x4 oPos, r0, c0\n"),
              std::string::npos)
        << g.listing;
    EXPECT_EQ(Pairs(g.map), (std::vector<uint32_t>{53, P(53, 15), 2, P(0, 4)}));
}

// Named constants that would reach the bone register make generation fail
// (the cache reduces the key); so do the literals of a skinned program,
// whose def registers would overwrite the bone rows. Under the limit
// generation succeeds.
TEST(Dx9ShadGen, ConstantsReachingTheBoneRegisterFailGeneration) {
    struct Case {
        const char *name;
        uint32_t key, fvf, ok;  // 2: made, with a def register at c53
    };
    constexpr uint32_t kSkinned = 0x8006 | kNormal | 7 << 8, kPlain = kXyz | kNormal | 7 << 8;
    // One point light costs two registers, which moves a case across the limit: 7 lights need 56
    // registers and 1 light needs 44. Named constants may fill c0 to c52. With 53 of them the
    // literals land on c53, which fails for a skinned format, where the bones begin there, but is
    // allowed for a plain one. With 51 the literals fit below the bones.
    const Case cases[] = {
        {"56 named registers", 0x100 | 7 | 7 << 3 | 0x40, kPlain, 0},
        {"44 named registers", 0x100 | 7 | 1 << 3 | 0x40, kPlain, 1},
        {"53 named registers and a literal register, skinned", 0x500 | 7 | 6 << 3 | 0x80, kSkinned, 0},
        {"51 named registers and a literal register, skinned", 0x500 | 7 | 5 << 3 | 0x80, kSkinned, 1},
        {"53 named registers and a literal register at c53", 0x100 | 7 | 5 << 3 | 0x80, kPlain, 2},
    };
    // Seven stage words, one for each of the seven texture coordinate sets that both formats
    // declare with 7 << 8.
    const std::vector<uint32_t> transforms = {0x8000, 0x8001, 0x8002, 0x8003, 0x8004, 0x8005, 0x8006};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Generated g;
        Generate(&g, c.key, c.fvf, transforms);
        // The expectation has three values but the generator's answer has two, so 1 and 2 both
        // count as success here.
        EXPECT_EQ(g.ok, c.ok != 0);
        // A refused key has no finished map, so the range checks below apply to successful
        // generations only.
        if (!c.ok)
            continue;
        if (c.ok == 2) {
            EXPECT_NE(g.listing.find("\ndef c53, "), std::string::npos) << g.listing;
        }
        for (uint32_t i = 0; i + 1 < g.map.count; i += 2) {
            if (g.map.data[i] != kDx9ConstBones) {
                // First register plus count must not pass 53: a range of three from c50 gives 53
                // and ends at c52, the last register below the bones. The bone entry itself starts
                // at c53 and is left out.
                EXPECT_LE((g.map.data[i + 1] & 0xFFFF) + (g.map.data[i + 1] >> 16), 53u);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The purpose: numpy's equations for random keys.
// ---------------------------------------------------------------------------
struct Case {
    // Only the first count of the seven words are given to the generator.
    uint32_t key = 0, fvf = 0, count = 0, words[7] = {}, bones = 0;
    // The vertex, as sixteen input registers of four components.
    float v[16][4] = {};
    // Kept by id and row, not by register, so the reference data does not depend on where the
    // generator places a constant.
    std::map<std::pair<uint32_t, uint32_t>, std::array<float, 4>> constants;  // {id, row}
    // Bone rows can be kept by register because their place is fixed from c53 on.
    std::map<uint32_t, std::array<float, 4>> boneRows;                          // by register
    // The expected outputs by name, compared with those of the interpreter.
    std::map<std::string, std::array<float, 4>> out;
};

std::vector<Case> ReadCases() {
    return ReadRefCases<Case>("shadergen9_cases.txt", [](Case &c, const std::string &tag, std::istringstream &s) {
        if (tag == "key") {
            s >> c.key >> c.fvf >> c.count;
            // All seven words are read whatever count says, since the bone count follows them on
            // the same line.
            for (uint32_t &w : c.words)
                s >> w;
            s >> c.bones;
        } else if (tag == "c") {
            uint32_t id, row;
            s >> id >> row;
            c.constants[{id, row}] = ReadFour(s);
        } else if (tag == "b") {
            uint32_t r;
            s >> r;
            c.boneRows[r] = ReadFour(s);
        }
    });
}

TEST(Dx9ShadGen, GeneratedProgramsComputeTheFixedFunctionEquations) {
    const std::vector<Case> cases = ReadCases();
    // A fatal check, because with no cases the loop below would compare nothing.
    ASSERT_EQ(cases.size(), 200u) << "the reference data is there";
    uint32_t checked = 0;
    std::set<uint32_t> vectors, dirCounts, pointCounts, fogModes;
    uint32_t skinned = 0, packed = 0, transformed = 0, routed = 0, reflected = 0, sphere = 0;
    for (size_t n = 0; n < cases.size(); ++n) {
        const Case &c = cases[n];
        Generated g;
        Generate(&g, c.key, c.fvf, std::vector<uint32_t>(c.words, c.words + c.count), c.bones);
        ASSERT_EQ(g.ok, 1u) << "case " << n;
        const DWORD *tokens = reinterpret_cast<const DWORD *>(g.cache.tokens.data);
        std::vector<DWORD> plain;
        std::vector<IPlatD3d::VsBinding> inputs;
        std::vector<std::pair<uint32_t, std::array<float, 4>>> defs;
        std::string why;
        // The interpreter runs the instructions without their def lines. The literals come back
        // separately, each with its register, and must be put into the register file before the
        // run.
        ASSERT_TRUE(IPlatD3d::SplitVertexShader9(tokens, g.cache.tokens.count, &plain, &inputs, &defs, &why))
            << "case " << n << ": " << why << "\n"
            << g.listing;
        // Programs beyond vs_1_1's temporaries or slots are the device's to
        // refuse (the cache then reduces them); the cases keep them rare.
        if (!IPlatD3d::ValidateVertexShader(plain.data(), plain.size(), 96, nullptr, &why)) {
            // Only these two limits excuse a refusal; any other reason is a fault in the generated
            // program. The skipped case also stays out of the coverage counts below.
            EXPECT_TRUE(why.find("beyond r11") != std::string::npos || why.find("128") != std::string::npos) << why;
            continue;
        }
        // The 96 constant registers start at zero, so a program that reads a register nobody bound
        // gets zero rather than leftovers from the case before.
        float hw[96][4] = {};
        for (uint32_t i = 0; i + 1 < g.map.count; i += 2) {
            // The pair 3, 0x30005 copies rows 0 to 2 of constant 3 into c5 to c7.
            const uint32_t id = g.map.data[i], first = g.map.data[i + 1] & 0xFFFF, count = g.map.data[i + 1] >> 16;
            // The bone rows are loaded by register below and have no entry under this id in the
            // constants.
            if (id == kDx9ConstBones)
                continue;
            for (uint32_t row = 0; row < count; ++row) {
                const auto it = c.constants.find({id, row});
                // A constant that the generator binds but the reference lacks stops the test here,
                // before the missing entry is read.
                ASSERT_NE(it, c.constants.end()) << "case " << n << " constant " << id << " row " << row;
                memcpy(hw[first + row], it->second.data(), 16);
            }
        }
        for (const auto &[reg, row] : c.boneRows)
            memcpy(hw[reg], row.data(), 16);
        // The literals go in last, so they win over any row already at their register, as def
        // values do in Direct3D 9.
        for (const auto &[reg, value] : defs)
            memcpy(hw[reg], value.data(), 16);
        IPlatD3d::VsOutput out;
        IPlatD3d::RunVertexShader(plain.data(), plain.size(), hw, 96, c.v, &out);
        ExpectOutputs(out, c.out, "case " + std::to_string(n) + "\n" + g.listing);
        ++checked;
        dirCounts.insert(c.key & 7);
        pointCounts.insert((c.key >> 3) & 7);
        fogModes.insert((c.key >> 6) & 3);
        // Masking with 0xE leaves the position type: 0x8006 gives 6, the skinned form, while a
        // plain position gives 2.
        skinned += (c.fvf & 0xE) == 6;
        packed += (c.fvf & kDx9FvfPackedFrame) != 0;
        for (uint32_t k = 0; k < c.count; ++k) {
            const uint32_t w = c.words[k];
            // A stage of this value names no vector, so its bits must not count towards the
            // coverage.
            if (w == kDx9StageZero)
                continue;
            vectors.insert(w & 0xFF);
            transformed += (w & 0x18000) != 0;
            routed += (w & 0x20000) != 0;
            reflected += (w & 0x2000) != 0;
            sphere += (w & 0x400) != 0;
        }
    }
    // The cases reach every building block.
    EXPECT_GE(checked, 180u);
    // Eight distinct values means that every light count from 0 to 7 was run, since the field has
    // three bits.
    EXPECT_EQ(dirCounts.size(), 8u);
    EXPECT_EQ(pointCounts.size(), 8u);
    EXPECT_EQ(fogModes.size(), 3u);
    EXPECT_GT(skinned, 15u);
    EXPECT_GT(packed, 10u);
    EXPECT_GT(transformed, 20u);
    EXPECT_GT(routed, 10u);
    EXPECT_GT(reflected, 10u);
    EXPECT_GT(sphere, 10u);
    // Vectors 8 to 13 in four spaces make 24 pairs. Six are exempt: 8 and 9 in space 0, 10 in
    // space 2, and 13 outside space 0. The other 18 must each occur in a case that was run.
    for (uint32_t vector = 8; vector < 14; ++vector)
        for (uint32_t space = 0; space < 4; ++space)
            if (!((vector == 8 || vector == 9) && space == 0) && !(vector == 10 && space == 2) &&
                !(vector == 13 && space)) {
                EXPECT_TRUE(vectors.count(vector | space << 4)) << vector << " " << space;
            }
}

}  // namespace
