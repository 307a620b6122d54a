// The shader token generator: vs_1_1 programs that do what the fixed-function
// pipeline does for a key, material vertex programs with their macros
// expanded, and pixel programs relinked to this device's constant registers.
// Programs are written as token streams directly; there is no assembler.
#include <algorithm>
#include <cstring>

#include "Base/rtl/Str.h"
#include "Engine/Dx/DxInt.h"

namespace {

using namespace DxTok;

// Marks an empty slot in the register tables and in the feature array. Zero cannot do this job,
// because register 0 and temporary 0 are real numbers.
constexpr uint32_t kNoReg = 0xFFFFFFFFu;
constexpr uint32_t kFeatureCount = 7;

// Input registers of the declaration.
constexpr uint32_t kInPosition = 0, kInBlend = 2, kInNormal = 3, kInDiffuse = 5, kInTex0 = 7;

// The features of the generator: registers made once per program.
enum Feature : uint32_t { kDirSum, kPointSum, kViewNormal, kViewPos, kEye, kWorldNormal, kWorldPos };

// The working state of one program, created on the stack by DxShaderGenCreate or DxShadAsmRelink.
// The token and constant map arrays belong to the caller; this struct only points at them.
struct DxShaderGen {
    uint32_t tempMask;
    CArray<uint32_t> *constantMap;
    // Covers sources 0 to 95 only. Named constants from 96 up are not remembered here, so
    // CopyProgram keeps its own table per name for them.
    uint32_t mapped[kDxShadShadowRegisters];  // hardware register of a source, or none
    uint32_t constantFlags;
    uint32_t capabilities;
    CArray<uint32_t> *tokens;
    uint32_t skinned;
    // A feature keeps its temporary once it is made, so later steps reuse the value instead of
    // computing it again. Whoever takes one through Feat must emit the code that fills it.
    uint32_t feature[kFeatureCount];  // temporary number, or none
    // The program's table: the source constant each hardware register holds.
    uint32_t regSource[kDxShadShadowRegisters];
    // Mapping stays below this number. For vertex shaders that keeps it clear of the bone rows,
    // which start at c75 and are never entered in the map.
    uint32_t registerCount;  // 75 for vertex shaders, 8 for pixel shaders
    const DxShaderKey *key;
    uint32_t materialPresent;
};

void Put(DxShaderGen *g, uint32_t token) {
    ArrayPush(g->tokens, token);
}
void Emit(DxShaderGen *g, uint32_t op, Reg dst, uint32_t mask, std::initializer_list<Src> sources) {
    DxTok::Emit(g->tokens, op, dst, mask, sources);
}

void DxShaderGenInit(DxShaderGen *g, uint32_t capabilities, const DxShaderKey *key, uint32_t materialPresent,
                     CArray<uint32_t> *tokens, CArray<uint32_t> *constantMap, uint32_t registerCount) {
    memset(g, 0, sizeof *g);
    g->constantMap = constantMap;
    g->tokens = tokens;
    g->capabilities = capabilities;
    g->key = key;
    g->materialPresent = materialPresent;
    g->registerCount = registerCount;
    // The key is null when a program is only relinked. The position bits of the vertex format read
    // 6 for D3DFVF_XYZB1, a position with one blend element, which here means a skinned vertex.
    g->skinned = key && (key->fvf & 0xE) == 6;
    for (uint32_t &m : g->mapped)
        m = kNoReg;
    for (uint32_t &s : g->regSource)
        s = kNoReg;
    for (uint32_t &f : g->feature)
        f = kNoReg;
}

uint32_t DxShaderGenAllocTemp(DxShaderGen *g) {
    return AllocTemp(&g->tempMask, "DxShadGen", 101);
}
void DxShaderGenFreeTemp(DxShaderGen *g, uint32_t n) {
    FreeTemp(&g->tempMask, n, "DxShadGen", 109);
}

uint32_t DxShaderGenMapConstant(DxShaderGen *g, uint32_t source) {
    // The preferred register is the source number itself when it fits, so source 13 asks for c13
    // in a vertex shader. Larger numbers wrap: source 101 asks for 101 % 75 = c26. In a pixel
    // shader with 8 registers, sources 18 and 66 both ask for c2, and the second one gets the
    // lowest free register. Code must therefore never assume that a source sits in the register of
    // the same number.
    uint32_t r = source % g->registerCount;
    if (g->regSource[r] != kNoReg && g->regSource[r] != source) {
        r = 0;
        while (r < g->registerCount && g->regSource[r] != kNoReg)
            ++r;
        DX_ASSERT(r < g->registerCount, "DxShadGen", 121, "no constant register left");
        if (r >= g->registerCount)
            r = 0;
    }
    // Each mapping appends one pair, in order of first use. SortConstantMap puts the pairs in
    // register order once the program is complete.
    ArrayPush(g->constantMap, source);
    ArrayPush(g->constantMap, r);
    g->regSource[r] = source;
    if (source < kDxShadShadowRegisters)
        g->mapped[source] = r;
    return r;
}

// The hardware register of a fixed source constant, mapped on first use.
Reg C(DxShaderGen *g, uint32_t source) {
    const uint32_t r = g->mapped[source] != kNoReg ? g->mapped[source] : DxShaderGenMapConstant(g, source);
    return {kConst, r, 0};
}
// Addressed relative to a0.x, so DxShaderGenSkinIndex must have been emitted before any
// instruction that reads a bone row.
Reg Bone(uint32_t row) {
    return {kConst, kDxShadBoneRegister + row, 1};
}

// When *isNew comes back true the temporary holds nothing yet, and the caller has to emit its
// value before any read.
Reg Feat(DxShaderGen *g, Feature f, bool *isNew) {
    *isNew = g->feature[f] == kNoReg;
    if (*isNew)
        g->feature[f] = DxShaderGenAllocTemp(g);
    return Temp(g->feature[f]);
}
bool Has(const DxShaderGen *g, Feature f) {
    return g->feature[f] != kNoReg;
}

void Normalise(DxShaderGen *g, Reg r) {
    DxTok::Normalise(g->tokens, r);
}

// Loads a0.x with the vertex's bone index scaled by c74.x. With UBYTE4 support the first index
// byte is read from .x; without it .z is read, which is where a D3DCOLOR element delivers its
// first byte.
void DxShaderGenSkinIndex(DxShaderGen *g) {
    const Reg t = Temp(DxShaderGenAllocTemp(g));
    const bool ubyte4 = (g->capabilities & kDxCapsUbyte4) != 0;
    Emit(g, kMul, t, kX, {Sw(Input(kInBlend), ubyte4 ? kSwzX : kSwzZ), Sw(C(g, 74), kSwzX)});
    Emit(g, kMov, {kAddr, 0, 0}, kX, {Sw(t, kSwzX)});
    DxShaderGenFreeTemp(g, t.num);
}

// The world-space position into w (a feature temporary or a program's
// register).
void WorldPositionInto(DxShaderGen *g, Reg w) {
    // Bone rows lead straight to world space, so a skinned vertex needs no world matrix and the
    // upload flag for c4..c6 stays clear on that path.
    if (g->skinned) {
        for (uint32_t i = 0; i < 3; ++i)
            Emit(g, kDp4, w, 1u << i, {{Input(kInPosition)}, {Bone(i)}});
    } else {
        g->constantFlags |= kDxShadWorld;
        for (uint32_t i = 0; i < 3; ++i)
            Emit(g, kDp4, w, 1u << i, {{Input(kInPosition)}, {C(g, 4 + i)}});
    }
    // c71.z serves as the homogeneous 1. Later dp4 instructions multiply w by the fourth element
    // of each matrix row, so without it the view and projection translations would read an unset
    // component.
    Emit(g, kMov, w, kW, {Sw(C(g, 71), kSwzZ)});
}
void WorldNormalInto(DxShaderGen *g, Reg n) {
    if (g->skinned) {
        // dp3 leaves out the fourth element of each row, so the translation does not bend the
        // normal. The result is normalised afterwards because the rows may carry scale.
        for (uint32_t i = 0; i < 3; ++i)
            Emit(g, kDp3, n, 1u << i, {{Input(kInNormal)}, {Bone(i)}});
    } else {
        g->constantFlags |= kDxShadWorld;
        for (uint32_t i = 0; i < 3; ++i)
            Emit(g, kDp3, n, 1u << i, {{Input(kInNormal)}, {C(g, 4 + i)}});
    }
    Normalise(g, n);
}

Reg DxShaderGenWorldPosition(DxShaderGen *g) {
    bool isNew;
    const Reg w = Feat(g, kWorldPos, &isNew);
    if (isNew)
        WorldPositionInto(g, w);
    return w;
}
Reg DxShaderGenWorldNormal(DxShaderGen *g) {
    bool isNew;
    const Reg n = Feat(g, kWorldNormal, &isNew);
    if (isNew)
        WorldNormalInto(g, n);
    return n;
}

Reg DxShaderGenViewNormal(DxShaderGen *g) {
    if (Has(g, kViewNormal))
        return Temp(g->feature[kViewNormal]);
    Reg source = Input(kInNormal);
    uint32_t first = 10;
    // A skinned normal goes through world space and then the view rows c7..c9. An unskinned one
    // takes the combined world-view rows c10..c12 in a single step.
    if (g->skinned) {
        source = DxShaderGenWorldNormal(g);
        first = 7;
        g->constantFlags |= kDxShadView;
    } else {
        g->constantFlags |= kDxShadWorldView;
    }
    bool isNew;
    const Reg vn = Feat(g, kViewNormal, &isNew);
    Emit(g, kDp3, vn, kX, {{source}, {C(g, first)}});
    Emit(g, kDp3, vn, kY, {{source}, {C(g, first + 1)}});
    // The third row goes to z and w together, so no component stays unwritten.
    // DxShaderGenReflection reads all four.
    Emit(g, kDp3, vn, kZW, {{source}, {C(g, first + 2)}});
    Normalise(g, vn);
    return vn;
}

Reg DxShaderGenViewPosition(DxShaderGen *g) {
    if (Has(g, kViewPos))
        return Temp(g->feature[kViewPos]);
    Reg source = Input(kInPosition);
    uint32_t first = 10;
    // Uses the world position only when an earlier step has already made it. In the built-in
    // program a skinned vertex has one by now, because DxShaderGenPosition runs first, and so the
    // bones are taken into account.
    if (Has(g, kWorldPos)) {
        source = Temp(g->feature[kWorldPos]);
        first = 7;
        g->constantFlags |= kDxShadView;
    } else {
        g->constantFlags |= kDxShadWorldView;
    }
    bool isNew;
    const Reg vp = Feat(g, kViewPos, &isNew);
    Emit(g, kDp4, vp, kX, {{source}, {C(g, first)}});
    Emit(g, kDp4, vp, kY, {{source}, {C(g, first + 1)}});
    Emit(g, kDp4, vp, kZW, {{source}, {C(g, first + 2)}});
    return vp;
}

// The view-space depth in .z; *temp is set when a temporary was taken for
// it (the caller frees it).
Reg DxShaderGenViewDepth(DxShaderGen *g, uint32_t *temp) {
    *temp = kNoReg;
    // Reuses the full view position if there is one. Otherwise a single dp4 with the z row, c9
    // from world space or c12 from object space, replaces the three that DxShaderGenViewPosition
    // would emit.
    if (Has(g, kViewPos))
        return Temp(g->feature[kViewPos]);
    *temp = DxShaderGenAllocTemp(g);
    const Reg t = Temp(*temp);
    if (Has(g, kWorldPos)) {
        g->constantFlags |= kDxShadView;
        Emit(g, kDp4, t, kZ, {{Temp(g->feature[kWorldPos])}, {C(g, 9)}});
    } else {
        g->constantFlags |= kDxShadWorldView;
        Emit(g, kDp4, t, kZ, {{Input(kInPosition)}, {C(g, 12)}});
    }
    return t;
}

// The unit vector from the vertex to the eye. The eye is the origin of view space, so this is the
// negated view position times its inverse length, which is left in .w.
Reg DxShaderGenEyeVector(DxShaderGen *g) {
    if (Has(g, kEye))
        return Temp(g->feature[kEye]);
    const Reg vp = DxShaderGenViewPosition(g);
    bool isNew;
    const Reg e = Feat(g, kEye, &isNew);
    Emit(g, kDp3, e, kW, {{vp}, {vp}});
    Emit(g, kRsq, e, kW, {Sw(e, kSwzW)});
    Emit(g, kMul, e, kXYZ, {Neg(vp), Sw(e, kSwzW)});
    return e;
}

// Computes r = -E - 2(-E.N)N, the view direction mirrored about the normal. For N = (0, 0, -1) and
// E = (0.6, 0, -0.8) the dot product is -0.8, doubled to -1.6, and r becomes (-0.6, 0, -0.8).
void DxShaderGenReflection(DxShaderGen *g, Reg r) {
    const Reg e = DxShaderGenEyeVector(g);
    const Reg vn = DxShaderGenViewNormal(g);
    const Reg t = Temp(DxShaderGenAllocTemp(g));
    Emit(g, kDp3, t, kAll, {Neg(e), {vn}});
    Emit(g, kAdd, t, kAll, {{t}, {t}});
    Emit(g, kMad, r, kAll, {{vn}, Neg(t), Neg(e)});
    DxShaderGenFreeTemp(g, t.num);
}

void DxShaderGenPosition(DxShaderGen *g) {
    const bool farPlane = g->key->farPlane != 0;
    Reg source = Input(kInPosition);
    uint32_t first = 0;
    if (g->skinned) {
        source = DxShaderGenWorldPosition(g);
        first = 13;
        g->constantFlags |= kDxShadViewProj;
    } else {
        g->constantFlags |= kDxShadWorldViewProj;
    }
    Emit(g, kDp4, kOPos, kX, {{source}, {C(g, first)}});
    Emit(g, kDp4, kOPos, kY, {{source}, {C(g, first + 1)}});
    if (!farPlane) {
        Emit(g, kDp4, kOPos, kZ, {{source}, {C(g, first + 2)}});
        Emit(g, kDp4, kOPos, kW, {{source}, {C(g, first + 3)}});
    } else {
        // Writing one value to both z and w makes z / w exactly 1 after the divide, so the
        // geometry lands on the far plane. The fourth matrix row is not used in this case.
        Emit(g, kDp4, kOPos, kZW, {{source}, {C(g, first + 2)}});
    }
}

void DxShaderGenDirLights(DxShaderGen *g) {
    const uint32_t n = g->key->dirLights;
    if (!n)
        return;
    const Reg normal = DxShaderGenWorldNormal(g);
    bool isNew;
    const Reg d = Feat(g, kDirSum, &isNew);
    const Reg t = Temp(DxShaderGenAllocTemp(g));
    // Directions are sources 18 and up, colours 26 and up. Eight lights fill 18..25, so a ninth
    // would read the first colour as a direction.
    for (uint32_t i = 0; i < n; ++i) {
        // The direction is negated because it points the way the light travels. The max with c71.x
        // is the clamp that keeps lights behind the surface from subtracting.
        Emit(g, kDp3, t, kAll, {{normal}, Neg(C(g, 18 + i))});
        Emit(g, kMax, t, kAll, {{t}, Sw(C(g, 71), kSwzX)});
        // The first light uses mul because the sum register holds nothing yet; the following ones
        // add to it with mad. DxShaderGenPointLights does the same.
        if (i == 0)
            Emit(g, kMul, d, kAll, {{t}, {C(g, 26 + i)}});
        else
            Emit(g, kMad, d, kAll, {{t}, {C(g, 26 + i)}, {d}});
    }
    DxShaderGenFreeTemp(g, t.num);
}

void DxShaderGenPointLights(DxShaderGen *g) {
    const uint32_t n = g->key->pointLights;
    if (!n)
        return;
    const Reg normal = DxShaderGenWorldNormal(g);
    const Reg w = DxShaderGenWorldPosition(g);
    bool isNew;
    const Reg p = Feat(g, kPointSum, &isNew);
    const Reg l = Temp(DxShaderGenAllocTemp(g));
    const Reg e = Temp(DxShaderGenAllocTemp(g));
    const Reg s = Temp(DxShaderGenAllocTemp(g));
    // Positions are sources 34..41 and colours 42..49, which again leaves room for eight lights
    // before the texture transforms at 50.
    for (uint32_t i = 0; i < n; ++i) {
        const Reg position = C(g, 34 + i);
        Emit(g, kAdd, l, kAll, {{position}, Neg(w)});
        // l.w holds the squared distance first, then its inverse root. For a light 4 units away
        // that is 16, then 0.25, which both normalises l.xyz and serves as the 1 / distance
        // falloff.
        Emit(g, kDp3, l, kW, {{l}, {l}});
        Emit(g, kRsq, l, kW, {Sw(l, kSwzW)});
        Emit(g, kMul, l, kXYZ, {{l}, Sw(l, kSwzW)});
        Emit(g, kDp3, e, kAll, {{normal}, {l}});
        Emit(g, kMax, e, kAll, {{e}, Sw(C(g, 71), kSwzX)});
        Emit(g, kMul, e, kAll, {{e}, Sw(l, kSwzW)});
        // Turns l.w from 1 / distance back into the distance, 0.25 into 4 in the example above.
        // The falloff multiply has to come before this, since it needs the inverse.
        Emit(g, kRcp, l, kW, {Sw(l, kSwzW)});
        Emit(g, kMul, e, kAll, {{e}, Sw(position, kSwzW)});
        const Reg colour = C(g, 42 + i);
        // colour.w is the light's range: s.x is 1 while the distance is below it and 0 otherwise.
        // At distance 4 a range of 10 keeps the light and a range of 3 cuts it off sharply.
        // position.w, applied just before, scales the falloff.
        Emit(g, kSlt, s, kX, {Sw(l, kSwzW), Sw(colour, kSwzW)});
        Emit(g, kMul, e, kAll, {{e}, Sw(s, kSwzX)});
        if (i == 0)
            Emit(g, kMul, p, kAll, {{e}, {colour}});
        else
            Emit(g, kMad, p, kAll, {{e}, {colour}, {p}});
    }
    DxShaderGenFreeTemp(g, s.num);
    DxShaderGenFreeTemp(g, e.num);
    DxShaderGenFreeTemp(g, l.num);
}

void DxShaderGenLights(DxShaderGen *g) {
    const bool dir = Has(g, kDirSum), point = Has(g, kPointSum);
    DX_ASSERT(dir || point, "DxShadGen", 381, "lit colour without lights");
    const Reg oD0{kColourOut, 0, 0};
    if (dir && point) {
        const Reg d = Temp(g->feature[kDirSum]);
        // Adds the point sum into the directional register itself, so from here on kDirSum holds
        // both. The point sum stays unchanged, and DxShaderGenLightsDual depends on that.
        Emit(g, kAdd, d, kAll, {{d}, {Temp(g->feature[kPointSum])}});
    }
    const Reg sum = dir ? Temp(g->feature[kDirSum]) : Temp(g->feature[kPointSum]);
    Emit(g, kAdd, oD0, kAll, {{sum}, {C(g, 17)}});
}

// oD0 gets all lights plus the ambient c17. oD1 gets the same without the directional lights:
// point lights plus ambient, or ambient alone when there are only directional lights.
void DxShaderGenLightsDual(DxShaderGen *g) {
    DxShaderGenLights(g);
    const Reg oD1{kColourOut, 1, 0};
    if (Has(g, kPointSum))
        Emit(g, kAdd, oD1, kAll, {{Temp(g->feature[kPointSum])}, {C(g, 17)}});
    else if (Has(g, kDirSum))
        Emit(g, kMov, oD1, kAll, {{C(g, 17)}});
}

void DxShaderGenLinearFog(DxShaderGen *g, Reg dst) {
    uint32_t temp;
    const Reg z = DxShaderGenViewDepth(g, &temp);
    const Reg c67 = C(g, 67);
    // The factor falls linearly with view depth. With c67.z = 0.0025 and c67.w = 1.25, depth 300
    // gives -0.75 + 1.25 = 0.5.
    Emit(g, kMad, dst, kX, {Neg(z, kSwzZ), Sw(c67, kSwzZ), Sw(c67, kSwzW)});
    if (temp != kNoReg)
        DxShaderGenFreeTemp(g, temp);
}

void DxShaderGenHaze(DxShaderGen *g, Reg dst) {
    // Has to precede the depth call: once kWorldPos exists, DxShaderGenViewDepth takes the depth
    // from the world position instead of the input position.
    const Reg w = DxShaderGenWorldPosition(g);
    uint32_t temp;
    const Reg z = DxShaderGenViewDepth(g, &temp);
    const Reg t = Temp(DxShaderGenAllocTemp(g));
    const Reg c67 = C(g, 67), c68 = C(g, 68);
    Emit(g, kMad, t, kX, {Neg(z, kSwzZ), Sw(c67, kSwzZ), Sw(c67, kSwzW)});
    Emit(g, kMad, t, kY, {Neg(w, kSwzZ), Sw(c68, kSwzZ), Sw(c68, kSwzW)});
    // Copied into t.w first because a vs_1_1 instruction may read only one constant register, and
    // the next mad already reads c68.
    Emit(g, kMov, t, kW, {Sw(C(g, 71), kSwzZ)});
    Emit(g, kMad, t, kZ, {Neg(z, kSwzZ), Sw(c68, kSwzY), Sw(t, kSwzW)});
    // The thicker of the distance fog in x and the height fog in y wins, but never below the floor
    // in z, which itself sinks with depth. With x = 0.7, y = 0.3 and z = 0.5, the min gives 0.3
    // and the max returns 0.5.
    Emit(g, kMin, t, kX, {Sw(t, kSwzX), Sw(t, kSwzY)});
    Emit(g, kMax, dst, kX, {Sw(t, kSwzX), Sw(t, kSwzZ)});
    DxShaderGenFreeTemp(g, t.num);
    if (temp != kNoReg)
        DxShaderGenFreeTemp(g, temp);
}

void DxShaderGenFog(DxShaderGen *g, Reg dst) {
    switch (g->key->hazeMode) {
    case 0:
        DxShaderGenLinearFog(g, dst);
        break;
    case 1:
        DxShaderGenHaze(g, dst);
        break;
    default:
        // With neither fog nor haze, oFog is simply left unwritten. A register of a material
        // program still gets the no-fog value, since the program's later code may read it.
        if (!(dst.type == kOFog.type && dst.num == kOFog.num))
            Emit(g, kMov, dst, kX, {Sw(C(g, 71), kSwzZ)});
        break;
    }
}

void DxShaderGenTexCoords(DxShaderGen *g) {
    const uint32_t fvf = g->key->fvf;
    const uint32_t sets = (fvf >> 8) & 0xF;
    DX_ASSERT(sets < 8, "DxShadGen", 455, "a format with 8 texture-coordinate sets");
    uint32_t next = 0;  // the first stage not written yet
    for (uint32_t k = 0; k < kDxShadStages; ++k) {
        const uint32_t x = g->key->texCoordIndex[k], d = g->key->texTransformFlags[k];
        const bool generated = x >= 0x10000;
        // A stage is skipped when it asks for its own set, the format has no such set and nothing
        // is generated. With one set, stage 1 with index 1 is skipped, while stage 2 with index 0
        // is written.
        if (!(k < sets || x != k || generated))
            continue;
        Reg source;
        uint32_t reflection = kNoReg;
        if (!generated) {
            // Texture-coordinate sets start at input v7, so index 2 reads v9. The values from
            // 0x10000 up are Direct3D's generated coordinates: camera-space normal, camera-space
            // position and, for the rest, the reflection vector.
            source = Input(kInTex0 + (x & 7));
        } else if (x == 0x10000) {
            source = DxShaderGenViewNormal(g);
        } else if (x == 0x20000) {
            source = DxShaderGenViewPosition(g);
        } else {
            reflection = DxShaderGenAllocTemp(g);
            source = Temp(reflection);
            DxShaderGenReflection(g, source);
        }
        const bool count3 = (d & 0xFF) == 3;
        uint32_t gt = kNoReg, ht = kNoReg;
        if (d) {
            gt = DxShaderGenAllocTemp(g);
            ht = DxShaderGenAllocTemp(g);
            const Reg gr = Temp(gt), h = Temp(ht);
            const Reg one = C(g, 71);
            // Three-component and generated coordinates become (x, y, z, 1). The plain case below
            // becomes (u, v, 1, 1), so a row (2, 0, 0.5, 0) turns u = 0.25 into 1.0. Stage k's
            // matrix rows start at source 50 + 4k, so stage 1 uses 54..56.
            if (count3 || generated) {
                Emit(g, kMov, gr, kXYZ, {{source}});
                Emit(g, kMov, gr, kW, {Sw(one, kSwzZ)});
                Emit(g, kDp4, h, kX, {{gr}, {C(g, 50 + 4 * k)}});
                Emit(g, kDp4, h, kY, {{gr}, {C(g, 51 + 4 * k)}});
                Emit(g, kDp4, h, kZW, {{gr}, {C(g, 52 + 4 * k)}});
            } else {
                Emit(g, kMov, gr, kXY, {{source}});
                Emit(g, kMov, gr, kZW, {Sw(one, kSwzZ)});
                Emit(g, kDp4, h, kX, {{gr}, {C(g, 50 + 4 * k)}});
                Emit(g, kDp4, h, kY, {{gr}, {C(g, 51 + 4 * k)}});
            }
            source = h;
        }
        // Fills the outputs of skipped stages, so no texture output below a written one stays
        // unset. In the example with stages 0 and 2 written, oT1 is filled here.
        for (; next < k; ++next)
            Emit(g, kMov, {kTexOut, next, 0}, kXY, {Sw(C(g, 71), kSwzZ)});
        // 0x100 is D3DTTFF_PROJECTED. All four components are written only when the third row was
        // computed into h.zw, for instance with flags 0x103; in the two-component case h.zw is
        // never set and must not be read.
        const bool full = (d & 0x100) && (count3 || generated);
        Emit(g, kMov, {kTexOut, k, 0}, full ? kAll : kXY, {{source}});
        next = k + 1;
        if (gt != kNoReg) {
            DxShaderGenFreeTemp(g, ht);
            DxShaderGenFreeTemp(g, gt);
        }
        if (reflection != kNoReg)
            DxShaderGenFreeTemp(g, reflection);
    }
}

// Sorts the {source, register} pairs by register.
void SortConstantMap(CArray<uint32_t> *map) {
    const uint32_t pairs = map->count / 2;
    if (pairs < 2)
        return;
    struct Pair {
        uint32_t source, reg;
    };
    // Pairs are always pushed as two words, so the flat array can be sorted in place as structs.
    // The sort is stable: pairs of equal register keep the order they were mapped in.
    auto *p = reinterpret_cast<Pair *>(map->data);
    std::stable_sort(p, p + pairs, [](const Pair &a, const Pair &b) { return a.reg < b.reg; });
}

// The order matters. The address register comes before any bone row, the position before
// everything that can reuse its world position, and the light sums before the colour that adds
// them up. The constant map is sorted last, because every step may still add to it.
void DxShaderGenBuiltin(DxShaderGen *g) {
    Put(g, kVersionVs);
    if (g->skinned)
        DxShaderGenSkinIndex(g);
    DxShaderGenPosition(g);
    DxShaderGenDirLights(g);
    DxShaderGenPointLights(g);
    if (Has(g, kDirSum) || Has(g, kPointSum)) {
        if (g->key->dualLight)
            DxShaderGenLightsDual(g);
        else
            DxShaderGenLights(g);
    } else if (g->key->fvf & 0x40) {
        Emit(g, kMov, {kColourOut, 0, 0}, kAll, {{Input(kInDiffuse)}});
    }
    DxShaderGenFog(g, kOFog);
    if (g->materialPresent)
        DxShaderGenTexCoords(g);
    Put(g, kEndToken);
    SortConstantMap(g->constantMap);
}

struct BuiltinName {
    const char *name;
    uint32_t source;
};
// Sorted by byte value.
constexpr BuiltinName kBuiltinNames[] = {
    {"grCamera", 69},          {"grConstColor", 70},      {"grFogColor", 66},        {"grFogParams", 67},
    {"grHalf", 72},            {"grLightAmbient", 17},    {"grLightDir0", 18},       {"grLightDirDiffuse0", 26},
    {"grOne", 73},             {"grTexTrans0T0", 50},     {"grTexTrans0T1", 51},     {"grTexTrans0T2", 52},
    {"grTexTrans0T3", 53},     {"grTexTrans1T0", 54},     {"grTexTrans1T1", 55},     {"grTexTrans1T2", 56},
    {"grTexTrans1T3", 57},     {"grTexTrans2T0", 58},     {"grTexTrans2T1", 59},     {"grTexTrans2T2", 60},
    {"grTexTrans2T3", 61},     {"grTexTrans3T0", 62},     {"grTexTrans3T1", 63},     {"grTexTrans3T2", 64},
    {"grTexTrans3T3", 65},     {"grViewProjT0", 13},      {"grViewProjT1", 14},      {"grViewProjT2", 15},
    {"grViewProjT3", 16},      {"grViewT0", 7},           {"grViewT1", 8},           {"grViewT2", 9},
    {"grWorldT0", 4},          {"grWorldT1", 5},          {"grWorldT2", 6},          {"grWorldViewProjT0", 0},
    {"grWorldViewProjT1", 1},  {"grWorldViewProjT2", 2},  {"grWorldViewProjT3", 3},  {"grWorldViewT0", 10},
    {"grWorldViewT1", 11},     {"grWorldViewT2", 12},     {"grZhot", 71},
};

// The register number field of an operand token, and whether a token is an
// operand of a constant register.
constexpr uint32_t kRegNumberMask = 0x7FF;
// Bit 31 marks an operand token and bits 28 to 30 hold its register type. Macro tokens have bit 31
// clear, so the two tests cannot overlap.
bool IsConstOperand(uint32_t token) {
    return (token & 0x80000000u) && ((token >> 28) & 7) == kConst;
}
bool IsMacro(uint32_t token) {
    return token >= 0xF000 && token <= 0xF003;
}

// Copies program tokens, mapping each constant operand by its name; macros
// run through expand (null: macros are not allowed).
template <typename Expand>
void CopyProgram(DxShaderGen *g, uint32_t count, const uint32_t *program, uint32_t nameCount,
                 const char *const *names, bool vertex, Expand &&expand) {
    CArray<uint32_t> regOfName;
    ArraySetCount(&regOfName, nameCount, 0);
    for (uint32_t i = 0; i < nameCount; ++i)
        regOfName.data[i] = kNoReg;
    // Starts behind the version token, which the caller has already written.
    for (uint32_t i = 1; i < count; ++i) {
        uint32_t token = program[i];
        if (token == kEndToken)
            break;
        // Comment words are data and could look like operands or an end token, so they are passed
        // over as a block. A length of 3 copies four words, the token included, and the loop's own
        // increment covers the fourth.
        if ((token & 0xFFFF) == 0xFFFE && !(token & 0x80000000u)) {  // a comment: copied as it is
            const uint32_t length = (token >> 16) & 0x7FFF;
            for (uint32_t k = 0; k <= length && i + k < count; ++k)
                Put(g, program[i + k]);
            i += length;
            continue;
        }
        if (IsMacro(token)) {
            // 0xF001 carries only the temporaries mask; the other macros also carry a destination
            // operand.
            const uint32_t words = token == 0xF001 ? 1 : 2;
            DX_ASSERT(i + words < count, "DxShadGen", 563, "macro token without its words");
            if (i + words >= count)
                break;
            expand(token, program[i + 1], words == 2 ? program[i + 2] : 0);
            i += words;
            continue;
        }
        if (IsConstOperand(token)) {
            // In the stored program the register number is an index into the names, not a hardware
            // register.
            const uint32_t index = token & kRegNumberMask;
            DX_ASSERT(index < nameCount, "DxShadGen", 572, "constant beyond the program's names");
            if (index >= nameCount)
                continue;
            if (regOfName.data[index] == kNoReg) {
                const uint32_t source = DxShaderConstantNumber(names[index]);
                // Fixed matrix names set the flag that makes the draw upload them: grViewProjT2 is
                // source 15 and sets kDxShadViewProj. Relinked programs pass false and collect no
                // flags.
                if (vertex) {
                    static constexpr struct {
                        uint32_t first, last, flag;
                    } kFlags[] = {{0, 3, kDxShadWorldViewProj}, {4, 6, kDxShadWorld},   {7, 9, kDxShadView},
                                  {10, 12, kDxShadWorldView},   {13, 16, kDxShadViewProj}, {69, 69, kDxShadEye}};
                    for (const auto &f : kFlags)
                        if (source >= f.first && source <= f.last)
                            g->constantFlags |= f.flag;
                }
                // The skin index code or a macro may have mapped this source already; sharing its
                // register avoids a second copy of the constant.
                if (source < kDxShadShadowRegisters && g->mapped[source] != kNoReg)
                    regOfName.data[index] = g->mapped[source];
                else
                    regOfName.data[index] = DxShaderGenMapConstant(g, source);
            }
            // Only the low 11 bits change, so type, swizzle, negation and relative addressing
            // survive.
            token = (token & ~kRegNumberMask) | regOfName.data[index];
        }
        Put(g, token);
    }
    Put(g, kEndToken);
    SortConstantMap(g->constantMap);
}

void DxShaderGenProgram(DxShaderGen *g) {
    uint32_t size = 0, nameCount = 0;
    const uint8_t *data = nullptr;
    const char *const *names = nullptr;
    DxCallbacks().getMaterialProgram10(uint32_t(g->key->vertexProgramId), &size, &data, &nameCount, &names);
    const uint32_t count = size / 4;
    CArray<uint32_t> program;
    ArraySetCount(&program, count, 0);
    if (count)
        memcpy(program.data, data, size_t(count) * 4);
    DX_ASSERT(count && program.data[0] == kVersionVs, "DxShadGen", 601, "vertex program without vs_1_1 version");
    // Leaves a complete but empty shader, so the caller still gets a well-formed token stream.
    if (!count || program.data[0] != kVersionVs) {
        Put(g, kVersionVs);
        Put(g, kEndToken);
        return;
    }
    Put(g, kVersionVs);
    if (g->skinned)
        DxShaderGenSkinIndex(g);
    CopyProgram(g, count, program.data, nameCount, names, true, [g](uint32_t macro, uint32_t mask, uint32_t dst) {
        // The mask word replaces the generator's own record of temporaries, so allocations follow
        // what the program states at this point. The features are forgotten as well, because the
        // program's code between two macros may have overwritten their registers.
        g->tempMask = mask;
        for (uint32_t &f : g->feature)
            f = kNoReg;
        // The destination may be an output or a temporary, so both its type and its number come
        // from the operand token.
        const Reg target{(dst >> 28) & 7, dst & kRegNumberMask, 0};
        switch (macro) {
        case 0xF000:
            DxShaderGenFog(g, target);
            break;
        case 0xF001:
            if (g->materialPresent)
                DxShaderGenTexCoords(g);
            break;
        case 0xF002:
            WorldPositionInto(g, target);
            break;
        default:
            WorldNormalInto(g, target);
            break;
        }
    });
}

}  // namespace

uint32_t DxShaderConstantNumber(const char *name) {
    if (name[0] == 'g' && name[1] == 'r') {
        const BuiltinName *begin = kBuiltinNames, *end = kBuiltinNames + std::size(kBuiltinNames);
        const BuiltinName *at = std::lower_bound(
            begin, end, name, [](const BuiltinName &e, const char *n) { return StrCompareA(e.name, n) < 0; });
        // lower_bound only finds the first name that is not smaller: "grFog" would land on
        // "grFogColor". An unknown "gr" name therefore falls through to the named constants, where
        // id 4 becomes source 100.
        if (at != end && StrCompareA(at->name, name) == 0)
            return at->source;
    }
    return kDxShadNamedBase + DxCallbacks().shaderConstantRegister(name, 1);
}

void DxShaderGenCreate(uint32_t capabilities, const DxShaderKey *key, uint32_t materialPresent,
                       CArray<uint32_t> *tokens, CArray<uint32_t> *constantMap, uint32_t *constantFlags) {
    DxShaderGen g;
    DxShaderGenInit(&g, capabilities, key, materialPresent, tokens, constantMap, kDxShadBoneRegister);
    ArrayGrow(tokens, tokens->count + 512, tokens->count);
    if (key->vertexProgramId == -1)
        DxShaderGenBuiltin(&g);
    else
        DxShaderGenProgram(&g);
    *constantFlags = g.constantFlags;
}

uint32_t DxShadAsmRelink(uint32_t size, const uint32_t *program, uint32_t nameCount, const char *const *names,
                         uint32_t version, CArray<uint32_t> *tokens, CArray<uint32_t> *constantMap) {
    const bool vertex = version == kVersionVs;
    DxShaderGen g;
    // Without a key the program counts as unskinned, and nothing on this path may read g.key.
    // Pixel programs are limited to the eight registers c0..c7.
    DxShaderGenInit(&g, 0, nullptr, 0, tokens, constantMap, vertex ? kDxShadBoneRegister : 8);
    // The map is rebuilt from empty, while the tokens are appended to whatever the caller's array
    // already holds.
    ArrayTruncate(constantMap, 0);
    const uint32_t count = size / 4;
    DX_ASSERT(count && program[0] == version, "DxShadGen", 660, "program without its version token");
    if (!count || program[0] != version)
        return 1;
    Put(&g, version);
    CopyProgram(&g, count, program, nameCount, names, false, [](uint32_t, uint32_t, uint32_t) {
        DX_ASSERT(false, "DxShadGen", 667, "macro token in a pixel program");
    });
    return 1;
}

uint32_t DxShadAsmRelinkPixel(uint32_t size, const uint32_t *program, uint32_t nameCount, const char *const *names,
                              CArray<uint32_t> *tokens, CArray<uint32_t> *constantMap) {
    return DxShadAsmRelink(size, program, nameCount, names, kVersionPs, tokens, constantMap);
}
