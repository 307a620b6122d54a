// The vertex program interpreter, one hand-assembled program per
// instruction, against the instruction definitions computed here.
#include <cmath>
#include <functional>
#include <vector>

#include "PlatD3dTestSupport.h"
#include "Platform/D3d/PlatD3dCore.h"
#include "PlatD3dTokens.h"

namespace {

// Builds vs_1_1 token streams by hand, runs them through IPlatD3d::RunVertexShader and compares
// the outputs with values worked out in the tests. The first two tests go through RunOp, which
// puts one instruction behind fixed moves and hands back oT0. The last two write whole streams
// themselves, to reach the address register, write masks and the other outputs. Each run gets its
// own input array and output struct, so no run depends on an earlier one. The constant below is
// the bit that, set in a constant's source token, adds a0.x to its index.
constexpr DWORD kRelative = 0x2000;

using V4 = std::array<float, 4>;

// Runs "mov r1, v1; mov r2, v2; mov r3, v3; <op> oT0, r1[, r2[, r3]]".
V4 RunOp(DWORD op, int sources, const V4 &a, const V4 &b, const V4 &c, const float (*constants)[4] = nullptr) {
    std::vector<DWORD> t{D3DVS_VERSION(1, 1)};
    // vs_1_1 lets an instruction read only one input register, so the operands go through
    // temporaries first; a three-source op such as mad could not name v1, v2 and v3 directly.
    for (DWORD r = 1; r <= 3; ++r)
        t.insert(t.end(), {1, Dst(kTemp, r), Src(kInput, r)});
    t.push_back(op);
    t.push_back(Dst(kTexOut, 0));
    // Ops 20 to 24 are the matrix macros: their second source is c0, the first of the consecutive
    // rows they read. Other ops take r1, r2, r3 in turn.
    for (int s = 0; s < sources; ++s)
        t.push_back(op >= 20 && op <= 24 && s == 1 ? Src(kConst, 0) : Src(kTemp, DWORD(s + 1)));
    t.push_back(0x0000FFFF);
    float in[16][4] = {};
    for (int i = 0; i < 4; ++i) {
        in[1][i] = a[i];
        in[2][i] = b[i];
        in[3][i] = c[i];
    }
    static const float kNone[1][4] = {};
    IPlatD3d::VsOutput out;
    // A count of 0 goes with kNone, so its single row is never in range. A caller that passes
    // constants must supply all 96 rows.
    IPlatD3d::RunVertexShader(t.data(), t.size(), constants ? constants : kNone, constants ? 96 : 0, in, &out);
    return {out.tex[0][0], out.tex[0][1], out.tex[0][2], out.tex[0][3]};
}

}  // namespace

TEST(D3dVertexProgram, EachInstructionComputesItsDefinition) {
    // The operands are exact in binary. For dp3, 0.5*4 - 2*0.5 - 3*1 = -2, and dp4 adds 0.25*2 to
    // give -1.5. The scalar ops (rcp, rsq, exp, log, expp, logp) read w under the identity
    // swizzle, here 0.25.
    const V4 a{0.5f, -2.0f, 3.0f, 0.25f}, b{4.0f, 0.5f, -1.0f, 2.0f}, c{1.0f, -1.0f, 0.5f, 8.0f};
    struct Case {
        const char *name;
        DWORD op;
        int sources;
        std::function<V4()> expected;
    } cases[] = {
        {"mov", 1, 1, [&] { return a; }},
        {"add", 2, 2, [&] { return V4{4.5f, -1.5f, 2.0f, 2.25f}; }},
        {"sub", 3, 2, [&] { return V4{-3.5f, -2.5f, 4.0f, -1.75f}; }},
        {"mad", 4, 3, [&] { return V4{3.0f, -2.0f, -2.5f, 8.5f}; }},
        {"mul", 5, 2, [&] { return V4{2.0f, -1.0f, -3.0f, 0.5f}; }},
        {"rcp", 6, 1, [&] { return V4{4, 4, 4, 4}; }},
        {"rsq", 7, 1, [&] { return V4{2, 2, 2, 2}; }},
        {"dp3", 8, 2, [&] { return V4{-2, -2, -2, -2}; }},
        {"dp4", 9, 2, [&] { return V4{-1.5f, -1.5f, -1.5f, -1.5f}; }},
        {"min", 10, 2, [&] { return V4{0.5f, -2.0f, -1.0f, 0.25f}; }},
        {"max", 11, 2, [&] { return V4{4.0f, 0.5f, 3.0f, 2.0f}; }},
        {"slt", 12, 2, [&] { return V4{1, 1, 0, 1}; }},
        {"sge", 13, 2, [&] { return V4{0, 0, 1, 0}; }},
        {"exp", 14, 1, [&] { float e = std::exp2(0.25f); return V4{e, e, e, e}; }},
        {"log", 15, 1, [&] { return V4{-2, -2, -2, -2}; }},
        // lit of (N.L 0.5, N.H 0.5, -, power 2) ... here x = 0.5, y = -2: specular 0.
        {"lit", 16, 1, [&] { return V4{1, 0.5f, 0.0f, 1}; }},
        {"dst", 17, 2, [&] { return V4{1, -1.0f, 3.0f, 2.0f}; }},
        {"frc", 19, 1, [&] { return V4{0.5f, 0.0f, 0.0f, 0.25f}; }},
        {"expp", 78, 1, [&] { return V4{1.0f, 0.25f, std::exp2(0.25f), 1}; }},
        {"logp", 79, 1, [&] { return V4{-2, 1.0f, -2, 1}; }},
    };
    for (const Case &k : cases) {
        V4 got = RunOp(k.op, k.sources, a, b, c), want = k.expected();
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(got[i], want[i]) << k.name << " component " << i;
    }
    // lit with a lit specular: y^w when x > 0.
    V4 lit = RunOp(16, 1, V4{0.5f, 0.5f, 0, 3.0f}, b, c);
    // With x above 0, z is y to the power w: 0.5^3 = 0.125.
    EXPECT_FLOAT_EQ(lit[2], 0.125f);
}

TEST(D3dVertexProgram, MatrixMacrosReadConsecutiveConstants) {
    float k[96][4] = {};
    // Row r holds 4r+1 to 4r+4, so each row gives a different product and a wrong row or width
    // shows. Row 0 with v gives 30 over four components and 14 over three.
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 4; ++i)
            k[r][i] = float(r * 4 + i + 1);
    const V4 v{1.0f, 2.0f, 3.0f, 4.0f}, none{};
    auto dp = [&](int row, int n) {
        float s = 0;
        for (int i = 0; i < n; ++i)
            s += v[i] * k[row][i];
        return s;
    };
    struct Case {
        DWORD op;
        // rows is how many result components the macro writes, width how many components each dot
        // product covers.
        int rows, width;
    } cases[] = {{20, 4, 4}, {21, 3, 4}, {22, 4, 3}, {23, 3, 3}, {24, 2, 3}};
    for (const Case &c : cases) {
        V4 got = RunOp(c.op, 2, v, none, none, k);
        for (int r = 0; r < c.rows; ++r)
            EXPECT_FLOAT_EQ(got[r], dp(r, c.width)) << "op " << c.op << " row " << r;
        // The destination mask names all four components, yet a macro with fewer rows must leave
        // the rest at zero: op 24 fills only x and y.
        for (int r = c.rows; r < 4; ++r)
            EXPECT_EQ(got[r], 0.0f) << "op " << c.op << " leaves row " << r;
    }
}

TEST(D3dVertexProgram, RelativeAddressingSwizzlesMasksAndOutputs) {
    float k[96][4] = {};
    // Only c3 is set, so oT0 gets 7 and 9 only if the index comes out as 2 + 1; 95 + 2 = 97 lies
    // past the last constant.
    k[3][0] = 7.0f;
    k[3][1] = 9.0f;
    // mov a0.x, v1.x; mov oT0, c[a0.x + 1]; mov oT1, c[a0.x + 95] (outside: 0);
    // mov oT2.yw, v2.wzyx with a negation; mov oD0, v2 (clamped); mov oFog, v1.x; mov oPos, v1.
    std::vector<DWORD> t{D3DVS_VERSION(1, 1),
                         1, Dst(kAddr, 0, 1), Src(kInput, 1, 0x00),
                         1, Dst(kTexOut, 0), Src(kConst, 1) | kRelative,
                         1, Dst(kTexOut, 1), Src(kConst, 95) | kRelative,
                         1, Dst(kTexOut, 2, 0xA), Src(kInput, 2, 0x1B, 1),
                         1, Dst(kAttr, 0), Src(kInput, 2),
                         1, Dst(kRast, 1, 1), Src(kInput, 1),
                         1, Dst(kRast, 0), Src(kInput, 1),
                         0x0000FFFF};
    float in[16][4] = {};
    in[1][0] = 2.7f;  // a0.x = 2 (rounded down)
    in[2][0] = -0.5f;
    in[2][1] = 0.25f;
    in[2][2] = 1.5f;
    in[2][3] = 0.75f;
    IPlatD3d::VsOutput out;
    IPlatD3d::RunVertexShader(t.data(), t.size(), k, 96, in, &out);
    EXPECT_EQ(out.tex[0][0], 7.0f);
    EXPECT_EQ(out.tex[0][1], 9.0f);
    EXPECT_EQ(out.tex[1][0], 0.0f);
    EXPECT_EQ(out.tex[2][0], 0.0f);   // masked out
    // Swizzle 0x1B reverses the components, so y takes v2.z (1.5) and w takes v2.x (-0.5), each
    // then negated. Mask 0xA writes y and w alone.
    EXPECT_EQ(out.tex[2][1], -1.5f);  // -(v2.z)
    EXPECT_EQ(out.tex[2][3], 0.5f);   // -(v2.x)
    EXPECT_EQ(out.colour[0][0], 0.0f);  // clamped to 0..1
    EXPECT_EQ(out.colour[0][2], 1.0f);
    EXPECT_EQ(out.colour[0][3], 0.75f);
    // Fog and position keep the fraction: rounding down belongs to the address register, and the
    // 0..1 clamp to the colours.
    EXPECT_FLOAT_EQ(out.fog[0], 2.7f);
    EXPECT_FLOAT_EQ(out.position[0], 2.7f);
}

TEST(D3dVertexProgram, RelativeReadWithAnAddressFarOutsideReadsZero) {
    // a0.x comes from vertex data: values no integer type holds must not wrap
    // into the constants, and NaN reads nothing either.
    float k[96][4] = {};
    // With 5 in every row, a read that lands anywhere inside the constants shows up as 5, and 0
    // can only mean outside.
    for (auto &row : k)
        row[0] = 5.0f;
    // mov a0.x, v1.x; mov oT0, c[a0.x + 1]
    const std::vector<DWORD> t{D3DVS_VERSION(1, 1), 1, Dst(kAddr, 0, 1), Src(kInput, 1, 0x00),
                               1, Dst(kTexOut, 0), Src(kConst, 1) | kRelative, 0x0000FFFF};
    auto read = [&](float a0) {
        float in[16][4] = {};
        in[1][0] = a0;
        IPlatD3d::VsOutput out;
        IPlatD3d::RunVertexShader(t.data(), t.size(), k, 96, in, &out);
        return out.tex[0][0];
    };
    // 4.3e9 lies just above 2^32 and 9.3e18 just above 2^63. The last two miss by one row: 95 + 1
    // = 96 and -2 + 1 = -1.
    for (float a0 : {-2.1e38f, 3.0e38f, INFINITY, -INFINITY, NAN, 9.3e18f, -9.3e18f, 4.3e9f, 95.0f, -2.0f})
        EXPECT_EQ(read(a0), 0.0f) << "a0.x = " << a0;
    // The two edges inside: -1 + 1 reads c0, and 94.9 rounds down to 94, so 94 + 1 reads c95.
    for (float a0 : {-1.0f, 94.9f})
        EXPECT_EQ(read(a0), 5.0f) << "a0.x = " << a0 << " is inside";
}
