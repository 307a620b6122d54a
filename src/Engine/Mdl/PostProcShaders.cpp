// The post-processing passes' built-in material files: shader model 1.1
// vertex and pixel programs in token form, each pass packed once into a
// "QMAT" file with a "GRMT" chunk and a "DX9S" chunk of one technique
// ("high") of one pass.
//
// Every vertex program places the unit square (positions in 0..1) at clip
// position (2x - 1, 1 - 2y, 0, 1) and hands the sampling coordinates to the
// pixel program. Pixel centres interpolate to the pixel's top left corner
// (i / w, j / h), so the half-texel offsets sample texel centres and no
// further correction is made.
//
// How the passes fit shader model 1.1:
// - Pixel programs have four samples, eight arithmetic instructions, two
//   temporaries and constants within -1..1. Values are kept within -1..1:
//   the composites fold "2 k x blur" into a doubling result modifier
//   ("mul_x2"), and the tint composite halves its blend ("lrp_d2") so that
//   its last instruction "mad_x2" adds k x blur and doubles the sum, which
//   keeps it to eight instructions. The tint composite's spare texture
//   registers t2 and t3 serve as temporaries.
// - Vertex programs read one constant register and one input per
//   instruction, so sums of two constants pass through a temporary first.
// - The distortion grid's three sines are evaluated together in the
//   components of one register: each angle is folded into -pi..pi (frc,
//   with expp's fractional part for the third component, since frc writes
//   only x and y) and run through the odd Taylor series to x^11, whose
//   error stays below 5e-4 of the amplitude.
#include <cstring>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Engine/Mdl/PostProcInt.h"

namespace {

// Token helpers.
enum : uint32_t { kTemp = 0, kInput = 1, kConst = 2, kTex = 3, kRastOut = 4, kTexOut = 6 };
enum : uint32_t {
    kOpMov = 1, kOpAdd = 2, kOpSub = 3, kOpMad = 4, kOpMul = 5, kOpRsq = 7, kOpDp3 = 8, kOpMin = 10,
    kOpSge = 13, kOpLrp = 18, kOpFrc = 19, kOpDcl = 31, kOpTex = 66, kOpExpp = 78, kOpDef = 81,
};
constexpr uint32_t kVs11 = 0xFFFE0101u, kPs11 = 0xFFFF0101u, kEnd = 0x0000FFFFu;
constexpr uint32_t X = 0, Y = 1, Z = 2, W = 3;
constexpr uint32_t kSwizzleAll = 0xE4;

struct Reg {
    uint32_t type, num;
    uint32_t mask = 0xF;        // destination write mask
    uint32_t swizzle = kSwizzleAll;
    uint32_t modifier = 0;      // source: 1 negate, 6 one minus
    uint32_t shift = 0;         // destination: 1 x2, 15 d2
    uint32_t saturate = 0;
};

Reg R(uint32_t n) { return {kTemp, n}; }
Reg V(uint32_t n) { return {kInput, n}; }
Reg C(uint32_t n) { return {kConst, n}; }
Reg T(uint32_t n) { return {kTex, n}; }
Reg OPos() { return {kRastOut, 0}; }
Reg OT(uint32_t n) { return {kTexOut, n}; }
Reg Mask(Reg r, uint32_t mask) { r.mask = mask; return r; }
Reg Rep(Reg r, uint32_t c) { r.swizzle = c | c << 2 | c << 4 | c << 6; return r; }
Reg Neg(Reg r) { r.modifier = 1; return r; }
Reg Inv(Reg r) { r.modifier = 6; return r; }
Reg X2(Reg r) { r.shift = 1; return r; }
Reg D2(Reg r) { r.shift = 15; return r; }
Reg Sat(Reg r) { r.saturate = 1; return r; }

struct Program {
    std::vector<uint32_t> t;
    explicit Program(uint32_t version) { t.push_back(version); }
    static uint32_t Dst(const Reg &r) {
        return 0x80000000u | r.type << 28 | r.shift << 24 | r.saturate << 20 | r.mask << 16 | r.num;
    }
    static uint32_t Src(const Reg &r) {
        return 0x80000000u | r.type << 28 | r.modifier << 24 | r.swizzle << 16 | r.num;
    }
    Program &Op(uint32_t op, const Reg &d, std::initializer_list<Reg> sources) {
        t.push_back(op);
        t.push_back(Dst(d));
        for (const Reg &s : sources)
            t.push_back(Src(s));
        return *this;
    }
    Program &Def(uint32_t reg, float a, float b, float c, float d) {
        t.push_back(kOpDef);
        t.push_back(Dst(C(reg)));
        for (float f : {a, b, c, d}) {
            uint32_t bits;
            memcpy(&bits, &f, 4);
            t.push_back(bits);
        }
        return *this;
    }
    Program &DclPosition() {
        t.push_back(kOpDcl);
        t.push_back(0x80000000u);  // usage position, index 0
        t.push_back(Dst(V(0)));
        return *this;
    }
    Program &Tex(uint32_t n) {
        t.push_back(kOpTex);
        t.push_back(Dst(T(n)));
        return *this;
    }
    std::vector<uint32_t> End() {
        t.push_back(kEnd);
        return t;
    }
};

// Named constant registers. Vertex programs: c0 ScreenDimsInv, c1
// BlurParams, c2 MotionBlur, c3 DistortAFT. Pixel programs: c0 BloomAmount,
// c1 PostProcSaturation, c3 PostProcTintColor, c4 PostProcTintColorComp, c0
// MotionBlur (its amount in w).
struct NamedConst {
    const char *name;
    uint32_t reg;
};

// The clip position of the unit square's vertex (or of r9 for the grid).
void ClipPosition(Program &p, Reg from) {
    p.Def(8, 2, -2, 0, 0).Def(9, -1, 1, 0, 1);
    p.Op(kOpMul, R(11), {from, C(8)});  // one constant per instruction
    p.Op(kOpAdd, OPos(), {R(11), C(9)});
}

// Coordinates offset from the vertex by the given multiples of
// ScreenDimsInv: one output per offset.
std::vector<uint32_t> OffsetVs(std::initializer_list<std::pair<float, float>> offsets) {
    Program p(kVs11);
    p.DclPosition();
    uint32_t reg = 10, out = 0;
    for (const auto &o : offsets)
        p.Def(reg++, o.first, o.second, 0, 0);
    p.Op(kOpMov, R(1), {C(0)});
    reg = 10;
    for (size_t i = 0; i < offsets.size(); ++i)
        p.Op(kOpMad, OT(out++), {R(1), C(reg++), V(0)});
    ClipPosition(p, V(0));
    return p.End();
}

// Four taps along one axis around the texel centre, the step weight / size.
std::vector<uint32_t> BlurVs(bool vertical) {
    static const float kTaps[4] = {-2.24766f, -0.444672f, 1.33924f, 3.0f};
    Program p(kVs11);
    p.DclPosition();
    p.Def(10, 0.5f, 0.5f, 0, 0);
    for (uint32_t i = 0; i < 4; ++i)
        p.Def(11 + i, vertical ? 0.0f : kTaps[i], vertical ? kTaps[i] : 0.0f, 0, 0);
    p.Op(kOpMov, R(1), {C(1)});
    p.Op(kOpMul, R(2), {R(1), Rep(R(1), W)});  // (weight / w, weight / h)
    p.Op(kOpMad, R(3), {R(1), C(10), V(0)});   // the centre
    for (uint32_t i = 0; i < 4; ++i)
        p.Op(kOpMad, OT(i), {R(2), C(11 + i), R(3)});
    ClipPosition(p, V(0));
    return p.End();
}

std::vector<uint32_t> MotionVs() {
    Program p(kVs11);
    p.DclPosition();
    p.Def(10, 0.5f, 0.5f, 0, 0);
    p.Op(kOpMov, R(1), {C(0)});
    p.Op(kOpMad, R(2), {R(1), C(10), V(0)});
    p.Op(kOpMov, R(3), {C(2)});
    p.Op(kOpMad, OT(0), {R(2), Rep(R(3), Y), Rep(R(3), X)});  // zoom about the centre
    ClipPosition(p, V(0));
    return p.End();
}

// The composites' coordinates: scene at (x + 0.5 W, y + 0.5 H), blur at
// (x + 0.125 W, y + 0.125 H).
std::vector<uint32_t> CompositeVs() {
    return OffsetVs({{0.5f, 0.5f}, {0.125f, 0.125f}});
}

std::vector<uint32_t> DistortionVs() {
    Program p(kVs11);
    p.DclPosition();
    p.Def(10, 0.5f, 0.5f, 0, 0).Def(11, 0.125f, 0.125f, 0, 0);
    p.Def(12, 0.15915494f, 0.5f, 6.2831853f, 1.41421f);
    p.Def(13, -1.0f / 6.0f, 1.0f / 120.0f, -1.0f / 5040.0f, 1.0f / 362880.0f);
    p.Def(14, -1.0f / 39916800.0f, 10.0f, 0.001f, 0.33333333f);
    p.Def(15, 1, 1, 0, 0);
    // Texture coordinates of the unmoved vertex.
    p.Op(kOpMov, R(1), {C(0)});
    p.Op(kOpMad, OT(0), {R(1), C(10), V(0)});
    p.Op(kOpMad, OT(1), {R(1), C(11), V(0)});
    // (dx, dy), d and 1 / d.
    p.Op(kOpSub, R(0), {V(0), C(10)});
    p.Op(kOpDp3, Mask(R(2), 1u << W), {R(0), R(0)});
    p.Op(kOpRsq, Mask(R(2), 1u << Z), {Rep(R(2), W)});
    p.Op(kOpMul, Mask(R(4), 1u << X), {Rep(R(2), W), Rep(R(2), Z)});
    // r4 = (d, 1.41421 (dx + dy), 1.41421 (dy - dx)); angles r3 = r4 F + P.
    p.Op(kOpAdd, Mask(R(4), 1u << Y), {Rep(R(0), X), Rep(R(0), Y)});
    p.Op(kOpSub, Mask(R(4), 1u << Z), {Rep(R(0), Y), Rep(R(0), X)});
    p.Op(kOpMul, Mask(R(4), 1u << Y | 1u << Z), {R(4), Rep(C(12), W)});
    p.Op(kOpMov, R(5), {C(3)});
    p.Op(kOpMad, R(3), {R(4), Rep(R(5), Y), Rep(R(5), Z)});
    // Fold into -pi..pi.
    p.Op(kOpMad, R(6), {R(3), Rep(C(12), X), Rep(C(12), Y)});
    p.Op(kOpFrc, Mask(R(6), 1u << X | 1u << Y), {R(6)});
    p.Op(kOpExpp, Mask(R(7), 1u << Y), {Rep(R(6), Z)});
    p.Op(kOpMov, Mask(R(6), 1u << Z), {Rep(R(7), Y)});
    p.Op(kOpAdd, R(6), {R(6), Neg(Rep(C(12), Y))});
    p.Op(kOpMul, R(6), {R(6), Rep(C(12), Z)});
    // sin by the odd series in x^2.
    p.Op(kOpMul, R(7), {R(6), R(6)});
    p.Op(kOpMov, R(8), {Rep(C(14), X)});
    for (Reg coef : {Rep(C(13), W), Rep(C(13), Z), Rep(C(13), Y), Rep(C(13), X), Rep(C(15), X)})
        p.Op(kOpMad, R(8), {R(8), R(7), coef});
    p.Op(kOpMul, R(8), {R(8), R(6)});
    p.Op(kOpMul, R(8), {R(8), Rep(R(5), X)});  // the waves w0, w1, w2
    // Offset: w0 (dx, dy) / d + 1.41421 (w1 - w2, w1 + w2).
    p.Op(kOpMul, R(9), {R(0), Rep(R(2), Z)});
    p.Op(kOpMul, R(9), {R(9), Rep(R(8), X)});
    p.Op(kOpSub, Mask(R(10), 1u << X), {Rep(R(8), Y), Rep(R(8), Z)});
    p.Op(kOpAdd, Mask(R(10), 1u << Y), {Rep(R(8), Y), Rep(R(8), Z)});
    p.Op(kOpMad, Mask(R(9), 1u << X | 1u << Y), {R(10), Rep(C(12), W), R(9)});
    // Edge fade g = min(1, 10 ex) min(1, 10 ey), 0 below 0.001.
    p.Op(kOpAdd, R(11), {Neg(V(0)), C(15)});
    p.Op(kOpMin, R(11), {R(11), V(0)});
    p.Op(kOpMul, R(11), {R(11), Rep(C(14), Y)});
    p.Op(kOpMin, R(11), {R(11), Rep(C(15), X)});
    p.Op(kOpMul, Mask(R(11), 1u << X), {Rep(R(11), X), Rep(R(11), Y)});
    p.Op(kOpSge, Mask(R(10), 1u << Z), {Rep(R(11), X), Rep(C(14), Z)});
    p.Op(kOpMul, Mask(R(11), 1u << X), {Rep(R(11), X), Rep(R(10), Z)});
    p.Op(kOpMul, Mask(R(11), 1u << X), {Rep(R(11), X), Rep(C(14), W)});
    p.Op(kOpMad, Mask(R(9), 1u << X | 1u << Y), {R(9), Rep(R(11), X), V(0)});
    ClipPosition(p, R(9));
    return p.End();
}

constexpr float kLum[3] = {0.2125f, 0.7154f, 0.0721f};

std::vector<uint32_t> CopyPs() {
    Program p(kPs11);
    p.Tex(0);
    p.Op(kOpMov, R(0), {T(0)});
    return p.End();
}

// m x L(m) with m the mean of four bilinear samples.
std::vector<uint32_t> DownsamplePs() {
    Program p(kPs11);
    p.Def(0, 0.25f, 0.25f, 0.25f, 0.25f).Def(1, kLum[0], kLum[1], kLum[2], 0);
    for (uint32_t i = 0; i < 4; ++i)
        p.Tex(i);
    p.Op(kOpMul, R(0), {T(0), C(0)});
    for (uint32_t i = 1; i < 4; ++i)
        p.Op(kOpMad, R(0), {T(i), C(0), R(0)});
    p.Op(kOpDp3, R(1), {R(0), C(1)});
    p.Op(kOpMul, R(0), {R(0), R(1)});
    return p.End();
}

std::vector<uint32_t> BlurPs() {
    static const float kWeights[4] = {0.147914f, 0.487427f, 0.328026f, 0.0366328f};
    Program p(kPs11);
    for (uint32_t i = 0; i < 4; ++i)
        p.Def(i, kWeights[i], kWeights[i], kWeights[i], kWeights[i]);
    for (uint32_t i = 0; i < 4; ++i)
        p.Tex(i);
    p.Op(kOpMul, R(0), {T(0), C(0)});
    for (uint32_t i = 1; i < 4; ++i)
        p.Op(kOpMad, R(0), {T(i), C(i), R(0)});
    return p.End();
}

std::vector<uint32_t> MotionPs() {
    Program p(kPs11);
    p.Tex(0);
    p.Op(kOpMov, R(0), {T(0)});
    p.Op(kOpMov, Mask(R(0), 1u << W), {Rep(C(0), W)});  // alpha = amount
    return p.End();
}

// scene + 2 k blur.
std::vector<uint32_t> BloomPs() {
    Program p(kPs11);
    p.Tex(0).Tex(1);
    p.Op(kOpMul, X2(R(1)), {T(1), C(0)});
    p.Op(kOpAdd, R(0), {T(0), R(1)});
    return p.End();
}

// 1 - (1 - scene) (1 - 2 k blur).
std::vector<uint32_t> BloomAltPs() {
    Program p(kPs11);
    p.Tex(0).Tex(1);
    p.Op(kOpMul, X2(R(1)), {T(1), C(0)});
    p.Op(kOpMul, R(0), {Inv(T(0)), Inv(R(1))});
    p.Op(kOpMov, R(0), {Inv(R(0))});
    return p.End();
}

// s' scene + (1 - s') L(scene) + 2 k blur, s' = s within 0..1.
std::vector<uint32_t> SaturationPs() {
    Program p(kPs11);
    p.Def(2, kLum[0], kLum[1], kLum[2], 0);
    p.Tex(0).Tex(1);
    p.Op(kOpDp3, R(1), {T(0), C(2)});
    p.Op(kOpMov, Sat(R(0)), {C(1)});
    p.Op(kOpLrp, R(0), {R(0), T(0), R(1)});
    p.Op(kOpMul, X2(R(1)), {T(1), C(0)});
    p.Op(kOpAdd, R(0), {R(0), R(1)});
    return p.End();
}

// c = s scene + (1 - s) L; e = L^2; m = e (1 - (1 - c)(1 - t)) + (1 - e) c t;
// a m + (1 - a) c + 2 k blur.
std::vector<uint32_t> TintPs() {
    Program p(kPs11);
    p.Def(2, kLum[0], kLum[1], kLum[2], 0);
    p.Tex(0).Tex(1);
    p.Op(kOpDp3, R(1), {T(0), C(2)});                    // L
    p.Op(kOpLrp, R(0), {C(1), T(0), R(1)});              // c
    p.Op(kOpMul, R(1), {R(1), R(1)});                    // e
    p.Op(kOpMul, T(2), {R(0), C(3)});                    // product c t
    p.Op(kOpMul, T(3), {Inv(R(0)), C(4)});               // (1 - c)(1 - t)
    p.Op(kOpLrp, T(2), {R(1), Inv(T(3)), T(2)});         // m
    p.Op(kOpLrp, D2(R(0)), {Rep(C(3), W), T(2), R(0)});  // (a m + (1 - a) c) / 2
    p.Op(kOpMad, X2(R(0)), {T(1), C(0), R(0)});          // doubled, with k blur
    return p.End();
}

struct PassProgram {
    std::vector<uint32_t> (*vs)();
    std::vector<uint32_t> (*ps)();
    std::vector<NamedConst> vsConsts, psConsts;
    uint32_t textures;
    bool blend;
    uint32_t stages = 0;  // samplers the pixel program reads (0: one per texture)
};

std::vector<uint32_t> CopyVs() { return OffsetVs({{0.5f, 0.5f}}); }
std::vector<uint32_t> DownsampleVs() { return OffsetVs({{1, 1}, {3, 1}, {1, 3}, {3, 3}}); }
std::vector<uint32_t> BlurHVs() { return BlurVs(false); }
std::vector<uint32_t> BlurVVs() { return BlurVs(true); }

const std::vector<NamedConst> kCompositePs = {{"BloomAmount", 0}, {"PostProcSaturation", 1},
                                              {"PostProcTintColor", 3}, {"PostProcTintColorComp", 4}};

PassProgram ProgramOf(uint32_t pass) {
    const std::vector<NamedConst> dims = {{"ScreenDimsInv", 0}};
    switch (pass) {
    case kPostProcBloom: return {CompositeVs, BloomPs, dims, {{"BloomAmount", 0}}, 2, false};
    case kPostProcBloomAlt: return {CompositeVs, BloomAltPs, dims, {{"BloomAmount", 0}}, 2, false};
    case kPostProcSaturation:
        return {CompositeVs, SaturationPs, dims, {{"BloomAmount", 0}, {"PostProcSaturation", 1}}, 2, false};
    case kPostProcTint: return {CompositeVs, TintPs, dims, kCompositePs, 2, false};
    case kPostProcDistortion:
        return {DistortionVs, TintPs, {{"ScreenDimsInv", 0}, {"DistortAFT", 3}}, kCompositePs, 2, false};
    case kPostProcBlurH: return {BlurHVs, BlurPs, {{"BlurParams", 1}}, {}, 1, false, 4};
    case kPostProcBlurV: return {BlurVVs, BlurPs, {{"BlurParams", 1}}, {}, 1, false, 4};
    case kPostProcCopy: return {CopyVs, CopyPs, dims, {}, 1, false};
    case kPostProcDownsample: return {DownsampleVs, DownsamplePs, dims, {}, 1, false, 4};
    default: return {MotionVs, MotionPs, {{"ScreenDimsInv", 0}, {"MotionBlur", 2}}, {{"MotionBlur", 0}}, 1, true};
    }
}

// Little-endian byte writer with offsets patched relative to their own
// field, as the chunk wants them.
struct Bytes {
    std::vector<uint8_t> b;
    size_t U32(uint32_t v) {
        const size_t at = b.size();
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
        return at;
    }
    void Set(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
    }
    void Tag(const char *t) { b.insert(b.end(), t, t + 4); }
    void Str(const char *s) { b.insert(b.end(), s, s + strlen(s) + 1); }
    void Align() {
        while (b.size() % 4)
            b.push_back(0);
    }
    // The offset field at `field` points at the current end.
    void Point(size_t field) { Set(field, uint32_t(int32_t(b.size() - field))); }
};

// One shader record: tokens, constant words, the name table and the names.
void ShaderRecord(Bytes &o, size_t tableField, const std::vector<uint32_t> &tokens,
                  const std::vector<NamedConst> &consts) {
    o.Point(tableField);
    const size_t start = o.U32(0);
    const size_t length = o.U32(0);
    o.U32(uint32_t(tokens.size()));
    const size_t tokensAt = o.U32(0);
    o.U32(uint32_t(consts.size()));
    const size_t wordsAt = o.U32(0);
    const size_t namesAt = o.U32(0);
    o.Point(tokensAt);
    for (uint32_t t : tokens)
        o.U32(t);
    o.Point(wordsAt);
    for (const NamedConst &c : consts)
        o.U32(c.reg | 1u << 16);
    o.Point(namesAt);
    std::vector<size_t> nameFields;
    for (size_t i = 0; i < consts.size(); ++i)
        nameFields.push_back(o.U32(0));
    for (size_t i = 0; i < consts.size(); ++i) {
        o.Point(nameFields[i]);
        o.Str(consts[i].name);
    }
    o.Align();
    o.Set(length, uint32_t(o.b.size() - start - 8));
}

// A sampler state record: the texture slot, clamped bilinear sampling.
void StateRecord(Bytes &o, size_t tableField, uint32_t slot) {
    enum : uint32_t { kAddressU = 1, kAddressV = 2, kMagFilter = 5, kMinFilter = 6, kClamp = 3, kLinear = 2 };
    o.Point(tableField);
    o.U32(slot);
    o.U32(4);
    const size_t mask = o.U32(0);
    o.Point(mask);
    o.U32(1u << kAddressU | 1u << kAddressV | 1u << kMagFilter | 1u << kMinFilter);
    for (uint32_t v : {kClamp, kClamp, kLinear, kLinear})
        o.U32(v);
}

std::vector<uint8_t> BuildDx9s(const PassProgram &s) {
    enum : uint32_t { kSrcBlend = 19, kDestBlend = 20, kCullMode = 22, kAlphaBlend = 27 };
    enum : uint32_t { kBlendSrcAlpha = 5, kBlendInvSrcAlpha = 6, kBlendOne = 2, kBlendZero = 1, kCullNone = 1 };
    Bytes o;
    o.Tag("DX9S");
    const size_t length = o.U32(0);
    o.U32(s.textures);
    const size_t stateTable = o.U32(0);
    o.U32(2);
    const size_t shaderTable = o.U32(0);
    o.U32(1);
    const size_t techTable = o.U32(0);
    // Tables.
    o.Point(stateTable);
    std::vector<size_t> stateFields, shaderFields;
    for (uint32_t i = 0; i < s.textures; ++i)
        stateFields.push_back(o.U32(0));
    o.Point(shaderTable);
    for (int i = 0; i < 2; ++i)
        shaderFields.push_back(o.U32(0));
    o.Point(techTable);
    const size_t techField = o.U32(0);
    for (uint32_t i = 0; i < s.textures; ++i)
        StateRecord(o, stateFields[i], i);
    ShaderRecord(o, shaderFields[0], s.vs(), s.vsConsts);  // record 0: vertex
    ShaderRecord(o, shaderFields[1], s.ps(), s.psConsts);  // record 1: pixel
    // Technique "high" with one pass.
    o.Point(techField);
    o.Tag("TECH");
    o.U32(0);
    const size_t techName = o.U32(0);
    o.U32(0);
    o.U32(1);
    const size_t passTable = o.U32(0);
    o.U32(0x0101u | 0x0101u << 16);  // ps 1.1, vs 1.1
    o.Point(techName);
    o.Str("high");
    o.Align();
    o.Point(passTable);
    const size_t passField = o.U32(0);
    o.Point(passField);
    o.Tag("PASS");
    o.U32(0);
    o.U32(2 + 4);
    const size_t renderAt = o.U32(0);
    const uint32_t stages = s.stages ? s.stages : s.textures;
    o.U32(stages);
    const size_t stagesAt = o.U32(0);
    o.U32(1);  // pixel program: record 1
    o.U32(0);  // vertex program: record 0
    o.U32(0);  // no generated coordinate stages
    const size_t stageWordsAt = o.U32(0);
    const size_t bindingsAt = o.U32(0);
    o.U32(0);  // key flags
    o.U32(0);  // pass flags: no culling
    o.Point(renderAt);
    o.U32(1u << kSrcBlend | 1u << kDestBlend | 1u << kCullMode | 1u << kAlphaBlend);
    o.U32(0);
    // Values in bit order: source blend, destination blend, cull mode, blending.
    o.U32(s.blend ? kBlendSrcAlpha : kBlendOne);
    o.U32(s.blend ? kBlendInvSrcAlpha : kBlendZero);
    o.U32(kCullNone);
    o.U32(s.blend ? 1 : 0);
    // Each sampler's state record: its own texture's, or the one texture's
    // for the four-sample passes.
    o.Point(stagesAt);
    for (uint32_t i = 0; i < stages; ++i)
        o.U32(i < s.textures ? i : 0);
    o.Point(stageWordsAt);
    o.Point(bindingsAt);
    o.Set(length, uint32_t(o.b.size() - 8));
    return o.b;
}

std::vector<uint8_t> BuildMaterial(uint32_t pass) {
    const PassProgram s = ProgramOf(pass);
    Bytes o;
    o.Tag("QMAT");
    o.U32(4);
    o.Tag("GRMT");
    o.U32(24);
    const uint32_t textureMask = (1u << s.textures) - 1;
    o.b.push_back(1);                   // one coordinate array
    o.b.push_back(uint8_t(s.textures)); // textures expected
    o.b.push_back(0);                   // no texture transforms
    o.b.push_back(0);                   // sort code
    const uint16_t flags = s.blend ? 0x80 : 0;  // the motion trail blends: translucent
    o.b.push_back(uint8_t(flags));
    o.b.push_back(uint8_t(flags >> 8));
    o.b.push_back(0);
    o.b.push_back(0);
    for (int level = 0; level < 4; ++level)
        o.U32(textureMask);
    const std::vector<uint8_t> dx9s = BuildDx9s(s);
    o.b.insert(o.b.end(), dx9s.begin(), dx9s.end());
    return o.b;
}

}  // namespace

PostProcMaterialFile PostProcPassMaterial(uint32_t pass) {
    ASSERT(pass < kPostProcPassCount);
    static std::vector<uint8_t> files[kPostProcPassCount];
    std::vector<uint8_t> &f = files[pass < kPostProcPassCount ? pass : 0];
    if (f.empty())
        f = BuildMaterial(pass < kPostProcPassCount ? pass : 0);
    return {f.data(), uint32_t(f.size())};
}

#if VD_TEST_BUILD
const uint32_t *PostProcPassTokensForTest(uint32_t pass, uint32_t pixel, uint32_t *count) {
    static std::vector<uint32_t> tokens[kPostProcPassCount][2];
    std::vector<uint32_t> &t = tokens[pass][pixel ? 1 : 0];
    if (t.empty()) {
        const PassProgram s = ProgramOf(pass);
        t = pixel ? s.ps() : s.vs();
    }
    *count = uint32_t(t.size());
    return t.data();
}
#endif
