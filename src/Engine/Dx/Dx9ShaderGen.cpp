// The Direct3D 9 back end's vertex shader generator: a vs_1_1 program for a
// feature key that does what the fixed-function vertex pipeline would
// (transform and rigid skinning, per-vertex lighting into one or two colour
// outputs, depth or height fog, per-stage texture coordinates), written as a
// token stream. Every derived value is emitted once, at its first use;
// literals are shared and packed four to a def register after the named
// constants.
#include <cstring>

#include "Base/rtl/Log.h"
#include "Engine/Dx/Dx9Int.h"

namespace {

using namespace DxTok;

constexpr const char *kGenSource = "Dx9ShaderGen";
// Lies above the registers of named constants, so PlaceLiterals can recognise a literal by its
// register number alone.
constexpr uint32_t kLiteralBase = 512;  // placeholder register of literal 0
constexpr uint32_t kMaxRegisters = 512;

// Input registers of the declarations.
constexpr uint32_t kInPosition = 0, kInBlend = 1, kInNormal = 2, kInTangent = 3, kInBinormal = 4, kInDiffuse = 5,
                   kInTex0 = 7;
// Declaration usages.
constexpr uint32_t kUsePosition = 0, kUseBlendIndices = 2, kUseNormal = 3, kUseTexcoord = 5, kUseTangent = 6,
                   kUseBinormal = 7, kUseColour = 10;

// Derived values, each computed once at first need.
enum Slot : uint32_t {
    // Slot 0 has no maker: Position fills it. VectorValue also uses this value as a mark for
    // vectors read straight from the object-space data.
    kClip,
    kWorldPos,
    kViewPos,
    kWorldNormal,
    kViewNormal,
    kTangentNormal,
    kNdotV,
    kEyeWorld,
    kEyeView,
    kEyeTangent,
    kHalfWorld,
    kHalfView,
    kHalfTangent,
    kLightWorld,
    kLightObject,
    kLightTangent,
    kSlotCount,
};

// The state of one program while it is written; it lives for a single Dx9ShaderGenCreate call.
struct Gen {
    CArray<uint32_t> *tokens;
    Dx9ConstantMap *map;
    uint32_t reg[kDx9ConstBuiltInCount];  // first register of a bound constant, or kDx9None
    CArray<float> literals{64};
    // The next free constant register: named constants take theirs from here as they are bound,
    // then the literals follow. The bones do not advance it.
    uint32_t registerCount;
    uint32_t boneLimit;
    uint32_t skinned;
    uint32_t tempMask;
    uint32_t fvf;
    uint32_t key;
    uint32_t overflow;  // named constants or literals would reach the bone rows
    Reg normal, tangent, binormal;  // the object-space frame
    // An entry is valid only where has is set. The temporaries held here are not freed, so a value
    // stays readable up to the end of the program.
    Reg slot[kSlotCount];
    bool has[kSlotCount];
};

void E(Gen *g, uint32_t op, Reg dst, uint32_t mask, std::initializer_list<Src> sources) {
    Emit(g->tokens, op, dst, mask, sources);
}
Reg NewTemp(Gen *g) {
    return Temp(AllocTemp(&g->tempMask, kGenSource, 2140));
}
void Free(Gen *g, Reg r) {
    FreeTemp(&g->tempMask, r.num, kGenSource, 2150);
}
// Keeps the relative flag, so rows of a bone matrix stay addressed through a0.x.
Reg Row(Reg r, uint32_t k) {
    return {r.type, r.num + k, r.relative};
}
// A swizzle has two bits per channel, so multiplying by 0x55 repeats one component in all four:
// component 2 gives 0xAA, which is zzzz.
Src Rep(Reg r, uint32_t component, bool negate = false) {
    return {r, component * 0x55u, negate};
}

uint32_t RegistersOf(uint32_t id) {
    // Matrices that include the projection need a fourth row for w. The view, world and texture
    // matrices are used by three rows, and the other constants are single vectors.
    if (id == kDx9ConstWorldViewProj || id == kDx9ConstViewProj)
        return 4;
    if (id == kDx9ConstView || id == kDx9ConstWorld || id == kDx9ConstWorldView ||
        (id >= kDx9ConstTexTrans0 && id < kDx9ConstTexTrans0 + 8))
        return 3;
    return 1;
}

// A built-in constant, bound to registers on its first use. The bones sit at
// their fixed register, addressed relative to a0.x.
Reg C(Gen *g, uint32_t id) {
    if (g->reg[id] == kDx9None) {
        uint32_t first = kDx9BoneRegister, count = 3 * g->boneLimit;
        if (id != kDx9ConstBones) {
            count = RegistersOf(id);
            first = g->registerCount;
            if (first + count > kDx9BoneRegister) {
                // Too many named constants for one program: it cannot be
                // made, and the cache asks again with a smaller key.
                g->overflow = 1;
                // Any register in range will do: emission runs on to the end, and the overflow
                // flag makes the result count as failed.
                first = 0;
            } else {
                g->registerCount += count;
            }
        }
        g->reg[id] = first;
        // A map entry is the id, then the first register with the register count in the high half.
        // A world matrix bound at register 4 is stored as 0x00030004.
        ArrayPush(g->map, id);
        ArrayPush(g->map, first | count << 16);
    }
    return {kConst, g->reg[id], id == kDx9ConstBones ? 1u : 0u};
}

// A literal: a placeholder register until the end of the program.
Src Lit(Gen *g, float value, bool negate = false) {
    // Equal values share one component, and negate acts at the use, so 0.5 and its negation need
    // one literal. The generator uses six distinct values, 0, 0.5, 1, 2, -1 and 768, hence at most
    // two def registers.
    uint32_t index = 0;
    while (index < g->literals.count && g->literals.data[index] != value)
        ++index;
    if (index == g->literals.count)
        ArrayPush(&g->literals, value);
    return {{kConst, kLiteralBase + index, 0}, kSwzX, negate};
}

// Declared ahead because the makers call it for the values they build on, while its body needs the
// table of makers.
Reg Derived(Gen *g, Slot s);

// The makers of the derived values; each runs once a program (Derived).
Reg MakeWorldPos(Gen *g) {
    // For a skinned vertex the bone matrix stands in for the world matrix. M4x3 fills only xyz; w
    // is set to 1 so that later products with a view matrix include its translation.
    const Reg m = g->skinned ? C(g, kDx9ConstBones) : C(g, kDx9ConstWorld);
    const Reg w = NewTemp(g);
    E(g, kM4x3, w, kXYZ, {{Input(kInPosition)}, {m}});
    E(g, kMov, w, kW, {Lit(g, 1.0f)});
    return w;
}

// The view transform's source and matrix: the position by the world-view,
// or for a skinned vertex the world position by the view.
void ViewSource(Gen *g, Reg *source, Reg *m) {
    *source = g->skinned ? Derived(g, kWorldPos) : Input(kInPosition);
    *m = g->skinned ? C(g, kDx9ConstView) : C(g, kDx9ConstWorldView);
}

Reg MakeViewPos(Gen *g) {
    Reg source, m;
    ViewSource(g, &source, &m);
    const Reg v = NewTemp(g);
    E(g, kM4x3, v, kXYZ, {{source}, {m}});
    E(g, kMov, v, kW, {Lit(g, 1.0f)});
    return v;
}

// The view-space depth in .z; *temp is a temporary the caller frees, or
// kDx9None when the view position holds it.
Reg ViewDepth(Gen *g, uint32_t *temp) {
    *temp = kDx9None;
    // A view position already emitted is reused. Otherwise only the third row is computed, one dp4
    // in place of the whole transform, and the result is not kept in a slot.
    if (g->has[kViewPos])
        return g->slot[kViewPos];
    Reg source, m;
    ViewSource(g, &source, &m);
    const Reg t = NewTemp(g);
    E(g, kDp4, t, kZ, {{source}, {Row(m, 2)}});
    *temp = t.num;
    return t;
}

Reg Transformed3(Gen *g, Reg source, Reg m) {
    const Reg n = NewTemp(g);
    E(g, kM3x3, n, kXYZ, {{source}, {m}});
    // A matrix with scale changes the length, so the result is normalised again.
    Normalise(g->tokens, n);
    return n;
}
Reg MakeWorldNormal(Gen *g) {
    return Transformed3(g, g->normal, g->skinned ? C(g, kDx9ConstBones) : C(g, kDx9ConstWorld));
}
Reg MakeViewNormal(Gen *g) {
    // A bone has no combined world-view matrix, so a skinned normal goes through world space
    // first.
    if (g->skinned) {
        const Reg world = Derived(g, kWorldNormal);
        return Transformed3(g, world, C(g, kDx9ConstView));
    }
    return Transformed3(g, g->normal, C(g, kDx9ConstWorldView));
}

// In the tangent frame the normal is the z axis itself, so this is the constant (0, 0, 1) with w
// also 1, and no vertex input is read.
Reg MakeTangentNormal(Gen *g) {
    const Reg n = NewTemp(g);
    E(g, kMov, n, kXY, {Lit(g, 0.0f)});
    E(g, kMov, n, kZW, {Lit(g, 1.0f)});
    return n;
}

// a - b, normalised.
Reg Direction(Gen *g, Reg a, Reg b) {
    const Reg d = NewTemp(g);
    E(g, kAdd, d, kXYZ, {{a}, Neg(b)});
    Normalise(g->tokens, d);
    return d;
}
Reg MakeEyeWorld(Gen *g) {
    const Reg w = Derived(g, kWorldPos);
    return Direction(g, C(g, kDx9ConstCameraPosition), w);
}
Reg MakeEyeView(Gen *g) {
    // The camera is the origin of view space, so the direction to the eye is the negated position.
    const Reg v = Derived(g, kViewPos);
    const Reg e = NewTemp(g);
    E(g, kMov, e, kXYZ, {Neg(v)});
    Normalise(g->tokens, e);
    return e;
}
Reg MakeHalfWorld(Gen *g) {
    const Reg e = Derived(g, kEyeWorld);
    // The light constant points the way the light travels. Subtracting it adds the direction
    // towards the light, which gives the half vector once normalised.
    return Direction(g, e, C(g, kDx9ConstLightDirDir0));
}
Reg MakeHalfView(Gen *g) {
    const Reg world = Derived(g, kHalfWorld);
    const Reg view = C(g, kDx9ConstView);
    const Reg h = NewTemp(g);
    // One dp3 for each component, with write masks 1, 2 and 4 for x, y and z; only the rotation
    // part of each view row takes part.
    for (uint32_t i = 0; i < 3; ++i)
        E(g, kDp3, h, 1u << i, {{world}, {Row(view, i)}});
    Normalise(g->tokens, h);
    return h;
}

// o.xyz = v by the transposed 3x3 of the world (or the bone): a world
// direction taken back into object space.
void BackToObject(Gen *g, Reg o, Reg v) {
    // Adds up the matrix rows weighted by the components of v, so v = (0, 1, 0) yields row 1. For
    // a rotation the transpose is the inverse. o must not be the register of v, since v is still
    // read after o is first written.
    const Reg m = g->skinned ? C(g, kDx9ConstBones) : C(g, kDx9ConstWorld);
    E(g, kMul, o, kXYZ, {Rep(v, 0), {Row(m, 0)}});
    E(g, kMad, o, kXYZ, {Rep(v, 1), {Row(m, 1)}, {o}});
    E(g, kMad, o, kXYZ, {Rep(v, 2), {Row(m, 2)}, {o}});
}
// An object-space direction (negated on request) in the vertex's tangent
// frame, normalised.
Reg ToTangent(Gen *g, Reg o, bool negate) {
    const Reg r = NewTemp(g);
    E(g, kDp3, r, kX, {{o, kSwzXYZW, negate}, {g->tangent}});
    E(g, kDp3, r, kY, {{o, kSwzXYZW, negate}, {g->binormal}});
    E(g, kDp3, r, kZ, {{o, kSwzXYZW, negate}, {g->normal}});
    Normalise(g->tokens, r);
    return r;
}
Reg WorldToTangent(Gen *g, Slot world, bool negate) {
    const Reg source = Derived(g, world);
    const Reg o = NewTemp(g);
    BackToObject(g, o, source);
    const Reg r = ToTangent(g, o, negate);
    // Freed only after ToTangent has allocated its result; otherwise the result could land in the
    // register it is still reading.
    Free(g, o);
    return r;
}
Reg MakeEyeTangent(Gen *g) {
    // The negation makes this slot point from the camera to the vertex, the opposite sense to
    // kEyeWorld and kEyeView.
    return WorldToTangent(g, kEyeWorld, true);
}
Reg MakeHalfTangent(Gen *g) {
    return WorldToTangent(g, kHalfWorld, false);
}

Reg MakeLightWorld(Gen *g) {
    const Reg light = C(g, kDx9ConstLightDirDir0);
    const Reg l = NewTemp(g);
    E(g, kMov, l, kAll, {Neg(light)});
    return l;
}
Reg MakeLightObject(Gen *g) {
    const Reg world = Derived(g, kLightWorld);
    const Reg l = NewTemp(g);
    BackToObject(g, l, world);
    return l;
}
Reg MakeLightTangent(Gen *g) {
    return ToTangent(g, Derived(g, kLightObject), false);
}

Reg MakeNdotV(Gen *g) {
    const Reg e = Derived(g, kEyeWorld);
    const Reg n = Derived(g, kWorldNormal);
    const Reg d = NewTemp(g);
    E(g, kDp3, d, kX, {{e}, {n}});
    return d;
}

// By slot; the clip position is kept by the position step alone.
constexpr Reg (*kMakers[kSlotCount])(Gen *) = {
    nullptr,           MakeWorldPos,  MakeViewPos,       MakeWorldNormal, MakeViewNormal,  MakeTangentNormal,
    MakeNdotV,         MakeEyeWorld,  MakeEyeView,       MakeEyeTangent,  MakeHalfWorld,   MakeHalfView,
    MakeHalfTangent,   MakeLightWorld, MakeLightObject, MakeLightTangent,
};

Reg Keep(Gen *g, Slot s, Reg r) {
    g->slot[s] = r;
    g->has[s] = true;
    return r;
}
// A derived value, emitted at its first need.
Reg Derived(Gen *g, Slot s) {
    // A maker may call back here for what it needs, so its inputs are emitted ahead of it. The
    // program has no branches, so a value emitted once holds for the instructions after it.
    if (!g->has[s])
        Keep(g, s, kMakers[s](g));
    return g->slot[s];
}

// ---------------------------------------------------------------------------
// Program parts in emission order.
// ---------------------------------------------------------------------------
void Dcl(Gen *g, uint32_t usage, uint32_t index, uint32_t input) {
    ArrayPush(g->tokens, uint32_t(kDcl));
    // Bit 31 marks a parameter token, with the usage in the low bits and the usage index from bit
    // 16: texture coordinate set 1 gives 0x80010005.
    ArrayPush(g->tokens, 0x80000000u | usage | index << 16);
    ArrayPush(g->tokens, DstToken(Input(input), kAll));
}

uint32_t SetCount(const Gen *g) {
    // The texture count field of an FVF code: 0x200 means two sets.
    return (g->fvf >> 8) & 0xF;
}

void Declarations(Gen *g) {
    // The packed form implies all three frame vectors, whether or not their own bits are set.
    const uint32_t packed = g->fvf & kDx9FvfPackedFrame;
    Dcl(g, kUsePosition, 0, kInPosition);
    if (g->skinned)
        Dcl(g, kUseBlendIndices, 0, kInBlend);
    if ((g->fvf & D3DFVF_NORMAL) || packed)
        Dcl(g, kUseNormal, 0, kInNormal);
    if ((g->fvf & kDx9FvfTangent) || packed)
        Dcl(g, kUseTangent, 0, kInTangent);
    if ((g->fvf & kDx9FvfBinormal) || packed)
        Dcl(g, kUseBinormal, 0, kInBinormal);
    if (g->fvf & D3DFVF_DIFFUSE)
        Dcl(g, kUseColour, 0, kInDiffuse);
    for (uint32_t i = 0; i < SetCount(g); ++i)
        Dcl(g, kUseTexcoord, i, kInTex0 + i);
}

void SkinAddress(Gen *g) {
    // Three registers a bone; the index is the blue byte of the blend colour.
    const Reg t = NewTemp(g);
    // A colour byte reads as b / 255, and 768 is 3 * 256. Bone 10 gives 10 / 255 * 768 = 30.1, and
    // the move to a0.x rounds down to 30, its first row. The excess, 3 * b / 255, stays below one
    // register up to index 84.
    E(g, kMul, t, kX, {Rep(Input(kInBlend), 2), Lit(g, 768.0f)});
    E(g, kMov, {kAddr, 0, 0}, kX, {Rep(t, 0)});
    Free(g, t);
}

void FrameVectors(Gen *g) {
    g->tangent = Input(kInTangent);
    g->binormal = Input(kInBinormal);
    g->normal = Input(kInNormal);
    if (!(g->fvf & kDx9FvfPackedFrame))
        return;
    // Colours in 0..1 back to -1..1.
    Reg *frame[3] = {&g->tangent, &g->binormal, &g->normal};
    // For example 0, 0.5 and 1 become -1, 0 and 1. The three temporaries replace the inputs and
    // stay taken for the rest of the program.
    for (Reg *r : frame) {
        const Reg t = NewTemp(g);
        E(g, kMad, t, kXYZ, {{*r}, Lit(g, 2.0f), Lit(g, -1.0f)});
        *r = t;
    }
}

void Position(Gen *g, uint32_t stageCount, const uint32_t *stageWords) {
    Reg source = Input(kInPosition), m;
    if (g->skinned) {
        // The world position lands in its slot, so lighting, fog and texture coordinates can reuse
        // it.
        source = Derived(g, kWorldPos);
        m = C(g, kDx9ConstViewProj);
    } else {
        m = C(g, kDx9ConstWorldViewProj);
    }
    bool keepClip = false;
    for (uint32_t k = 0; k < stageCount; ++k)
        keepClip |= stageWords[k] == 13;
    // Projected depth needs clip z and w later, and an output register cannot be read back. In
    // that case the transform goes to a kept temporary and is copied to oPos.
    if (!keepClip) {
        E(g, kM4x4, kOPos, kAll, {{source}, {m}});
        return;
    }
    const Reg clip = Keep(g, kClip, NewTemp(g));
    E(g, kM4x4, clip, kAll, {{source}, {m}});
    E(g, kMov, kOPos, kAll, {{clip}});
}

void Output(Gen *g, Reg dst, uint32_t mask, Reg value, bool halve) {
    if (halve)
        E(g, kMul, dst, mask, {{value}, Lit(g, 0.5f)});
    else
        E(g, kMov, dst, mask, {{value}});
}

void Colours(Gen *g) {
    const uint32_t want0 = g->key & kDx9KeyColour0, want1 = g->key & kDx9KeyColour1;
    if (!want0 && !want1)
        return;
    const Reg oD0{kColourOut, 0, 0}, oD1{kColourOut, 1, 0};
    // A vertex that brings its own colour passes it through unlit, and one without a normal gets
    // white. The lighting below runs only when neither case applies.
    if (g->fvf & D3DFVF_DIFFUSE) {
        if (want0)
            E(g, kMov, oD0, kAll, {{Input(kInDiffuse)}});
        if (want1)
            E(g, kMov, oD1, kAll, {{Input(kInDiffuse)}});
        return;
    }
    if (!(g->fvf & (D3DFVF_NORMAL | kDx9FvfPackedFrame))) {
        if (want0)
            E(g, kMov, oD0, kAll, {Lit(g, 1.0f)});
        if (want1)
            E(g, kMov, oD1, kAll, {Lit(g, 1.0f)});
        return;
    }
    Reg acc0{}, acc1{};
    const Reg ambient = C(g, kDx9ConstLightAmbient);
    // With both outputs wanted, acc0 starts at zero and takes directional light 0 alone, while
    // acc1 takes the ambient and the other lights. With one output, its accumulator starts from
    // the ambient.
    if (want0) {
        acc0 = NewTemp(g);
        if (want1)
            E(g, kMov, acc0, kAll, {Lit(g, 0.0f)});
        else
            E(g, kMov, acc0, kAll, {{ambient}});
    }
    if (want1) {
        acc1 = NewTemp(g);
        E(g, kMov, acc1, kAll, {{ambient}});
    }
    const bool byNdotV = (g->key & kDx9KeyNdotV) != 0;
    // Emitted now because the lambda below reads the slot directly. Weighting by it replaces the
    // clamp at zero.
    if (byNdotV)
        Derived(g, kNdotV);
    auto clampOrWeigh = [&](Reg t) {
        if (byNdotV)
            E(g, kMul, t, kAll, {{t}, Rep(g->slot[kNdotV], 0)});
        else
            E(g, kMax, t, kAll, {{t}, Lit(g, 0.0f)});
    };
    const uint32_t dirs = g->key & kDx9KeyDirMask;
    const uint32_t points = (g->key & kDx9KeyPointMask) >> kDx9KeyPointShift;
    const Reg t = NewTemp(g);
    // Light 0 belongs to the first output, so it is skipped when only the second is wanted. With
    // three lights and both outputs, light 0 goes to acc0 and lights 1 and 2 go to acc1.
    for (uint32_t i = want0 ? 0 : 1; i < dirs; ++i) {
        const Reg n = Derived(g, kWorldNormal);
        E(g, kDp3, t, kAll, {{n}, Neg(C(g, kDx9ConstLightDirDir0 + i))});
        // Wrapped lighting, (0.5 * d + 0.5) squared: a dot product of 1 gives 1, 0 gives 0.25 and
        // -1 gives 0, so surfaces turned sideways still get some light.
        if (g->key & kDx9KeyWrap) {
            E(g, kMad, t, kAll, {{t}, Lit(g, 0.5f), Lit(g, 0.5f)});
            E(g, kMul, t, kAll, {{t}, {t}});
        }
        clampOrWeigh(t);
        const Reg acc = i >= 1 && want1 ? acc1 : acc0;
        E(g, kMad, acc, kAll, {{t}, {C(g, kDx9ConstLightDirDiffuse0 + i)}, {acc}});
    }
    if (points) {
        const Reg n = Derived(g, kWorldNormal);
        const Reg w = Derived(g, kWorldPos);
        const Reg l = NewTemp(g);
        const Reg acc = want1 ? acc1 : acc0;
        for (uint32_t i = 0; i < points; ++i) {
            const Reg position = C(g, kDx9ConstLightPtPos0 + i);
            E(g, kAdd, l, kAll, {{position}, Neg(w)});
            // l.w carries distance terms in turn. For a light 2 units away it is 4, then 0.5 after
            // rsq, which normalises l and attenuates the light, then 2 after rcp for the range
            // test. With N.L of 0.8 and position.w of 3 the weight is 0.8 * 0.5 * 3 = 1.2.
            E(g, kDp3, l, kW, {{l}, {l}});
            E(g, kRsq, l, kW, {Rep(l, 3)});
            E(g, kMul, l, kXYZ, {{l}, Rep(l, 3)});
            E(g, kDp3, t, kAll, {{n}, {l}});
            clampOrWeigh(t);
            E(g, kMul, t, kAll, {{t}, Rep(l, 3)});
            E(g, kRcp, l, kW, {Rep(l, 3)});
            E(g, kMul, t, kAll, {{t}, Rep(position, 3)});
            const Reg colour = C(g, kDx9ConstLightPtDiffuse0 + i);
            // The light's w component is its range: the test gives 1 while the distance is below
            // it and 0 otherwise, which cuts the light off. l.x is free for this because the
            // direction has already been used.
            E(g, kSlt, l, kX, {Rep(l, 3), Rep(colour, 3)});
            E(g, kMul, t, kAll, {{t}, Rep(l, 0)});
            E(g, kMad, acc, kAll, {{t}, {colour}, {acc}});
        }
        Free(g, l);
    }
    const bool halve = (g->key & kDx9KeyHalve) != 0;
    if (!want1) {
        Output(g, oD0, kXYZ, acc0, halve);
        E(g, kMov, oD0, kW, {Lit(g, 1.0f)});
    } else {
        if (want0) {
            if (dirs + points == 1) {
                Output(g, oD0, kAll, acc0, halve);
            } else {
                // Only the negative part of acc1 is carried into the first output: -0.2 in acc1
                // turns 0.5 into 0.3, while a positive acc1 leaves acc0 as it is. A sum can fall
                // below zero because weighting by N.V does not clamp.
                E(g, kMin, t, kAll, {{acc1}, Lit(g, 0.0f)});
                E(g, kAdd, t, kAll, {{acc0}, {t}});
                Output(g, oD0, kAll, t, halve);
            }
        }
        Output(g, oD1, kXYZ, acc1, halve);
        E(g, kMov, oD1, kW, {Lit(g, 1.0f)});
    }
    Free(g, t);
    if (want1)
        Free(g, acc1);
    if (want0)
        Free(g, acc0);
}

// The value of a stage word's vector in a space; false for a pair that has
// none.
bool VectorValue(Gen *g, uint32_t vector, uint32_t space, Reg *out) {
    // kNo marks a pair without a value. The object normal and the position both borrow kClip as
    // their mark, and the vector number tells them apart when the result is chosen.
    constexpr Slot kNo = kSlotCount, kObjectNormal = kClip, kPosition = kClip;
    static constexpr Slot kSlots[5][4] = {
        {kNo, kEyeTangent, kEyeView, kEyeWorld},
        {kNo, kHalfTangent, kHalfView, kHalfWorld},
        {kLightObject, kLightTangent, kNo, kLightWorld},
        {kObjectNormal, kTangentNormal, kViewNormal, kWorldNormal},
        {kPosition, kPosition, kViewPos, kWorldPos},
    };
    if (vector == 13) {  // projected depth
        DX_ASSERT(g->has[kClip], kGenSource, 2810, "projected depth without a kept clip position");
        const Reg clip = g->slot[kClip];
        const Reg d = NewTemp(g);
        // The result has z / w in x and 1 / w in y: clip z 3 and w 4 give 0.75 and 0.25. The
        // temporary is new for each stage, so the caller frees it.
        E(g, kRcp, d, kY, {Rep(clip, 3)});
        E(g, kMul, d, kX, {Rep(clip, 2), Rep(d, 1)});
        *out = d;
        return true;
    }
    // Rows are vectors 8 to 12 and columns are object, tangent, view and world space. The caller
    // has already sorted out vectors below 8 and spaces above 3.
    const Slot s = kSlots[vector - 8][space];
    if (s == kNo)
        return false;
    *out = s != kClip ? Derived(g, s) : vector == 11 ? g->normal : Input(kInPosition);
    return true;
}

void TexCoords(Gen *g, uint32_t stageCount, const uint32_t *stageWords) {
    // Colour and texture outputs are counted separately, so a texture, a colour and a texture
    // stage write oT0, oD0 and oT1.
    uint32_t nextTex = 0, nextColour = 0;
    for (uint32_t k = 0; k < stageCount; ++k) {
        const uint32_t word = stageWords[k];
        if (word == kDx9StageZero) {
            E(g, kMov, {kTexOut, nextTex++, 0}, kXY, {Lit(g, 0.0f)});
            continue;
        }
        const bool colour = (word & kDx9StageColour) != 0;
        const Reg out = colour ? Reg{kColourOut, nextColour++, 0} : Reg{kTexOut, nextTex++, 0};
        const uint32_t vector = word & kDx9StageVectorMask;
        const uint32_t space = (word & kDx9StageSpaceMask) >> kDx9StageSpaceShift;
        DX_ASSERT(vector < 14, kGenSource, 2790, "stage word vector 14 or 15");
        Reg source{};
        bool have = false, unhandled = space > 3;
        if (!unhandled && vector < 8) {
            // A set the vertex does not have is not logged as unhandled; its output is simply
            // written as zero.
            have = vector < SetCount(g);
            source = Input(kInTex0 + vector);
        } else if (!unhandled) {
            have = VectorValue(g, vector, space, &source);
            unhandled = !have;
        }
        if (unhandled)
            LogPrintf(2, "Unhandled vector / space combination %u, %u.", vector, space);
        if (!have) {
            E(g, kMov, out, colour ? kAll : kXY, {Lit(g, 0.0f)});
            continue;
        }
        const bool ownDepth = vector == 13;
        const Reg depth = source;
        uint32_t comps = (vector >= 8 && vector <= 10) || (word & kDx9StageThree) ? 3 : 2;
        // Each step below takes its temporary from here and then becomes the new source. At most
        // five are used for one stage.
        Reg scratch[6];  // input copy, reflection, packing, transform input and result
        uint32_t scratchCount = 0;
        auto temp = [&] { return scratch[scratchCount++] = NewTemp(g); };
        if (word & kDx9StageReflect) {
            const Reg n = space == 0   ? Input(kInPosition)
                          : space == 1 ? Derived(g, kTangentNormal)
                          : space == 2 ? Derived(g, kViewNormal)
                                       : Derived(g, kWorldNormal);
            if (source.type == kInput && n.type == kInput && source.num != n.num) {
                const Reg copy = temp();  // one input register an instruction
                E(g, kMov, copy, kAll, {{source}});
                source = copy;
            }
            const Reg r = temp();
            // Works out 2 * (s.n) * n - s, with the signs carried in the source modifiers. For s =
            // (0.6, 0, 0.8) and n = (0, 0, 1) the result is (-0.6, 0, 0.8).
            E(g, kDp3, r, kAll, {Neg(source), {n}});
            E(g, kAdd, r, kAll, {{r}, {r}});
            E(g, kMad, r, kXYZ, {Neg(r), {n}, Neg(source)});
            source = r;
        }
        if (word & kDx9StageSphere) {
            const Reg p = temp();
            // Maps -1..1 to 0..1 with y flipped: (1, 1) becomes (1, 0) and (-1, -1) becomes (0,
            // 1).
            E(g, kMad, p, kX, {Rep(source, 0), Lit(g, 0.5f), Lit(g, 0.5f)});
            E(g, kMad, p, kY, {Rep(source, 1), Lit(g, 0.5f, true), Lit(g, 0.5f)});
            source = p;
            comps = 2;
        }
        const bool four = (word & kDx9StageFour) != 0;
        if (word & (kDx9StageTransform2 | kDx9StageTransform3)) {
            const bool full = (word & kDx9StageTransform3) != 0;
            const Reg v = temp();
            // Components not copied are set to 1, so a two-component source becomes (u, v, 1, 1)
            // and the third and fourth matrix columns both act as translation.
            E(g, kMov, v, full ? kXYZ : kXY, {{source}});
            E(g, kMov, v, full ? kW : kZW, {Lit(g, 1.0f)});
            // The matrix goes by the stage number k, not by the output number, and the two differ
            // once a colour stage has come before.
            const Reg m = C(g, kDx9ConstTexTrans0 + k);
            const Reg r = temp();
            E(g, kDp4, r, kX, {{v}, {Row(m, 0)}});
            E(g, kDp4, r, kY, {{v}, {Row(m, 1)}});
            const bool keepThree = full && comps == 3;
            // The third row is computed only when something reads it. It goes to both z and w, so
            // a four-component output has w equal to z.
            if (four || keepThree)
                E(g, kDp4, r, kZW, {{v}, {Row(m, 2)}});
            comps = keepThree && !four ? 3 : 2;
            source = r;
        }
        if (four)
            comps = 4;
        // Colour outputs hold 0..1, so signed components are halved and shifted: -1 becomes 0 and
        // 1 stays 1.
        if (colour)
            E(g, kMad, out, kAll,
              {Sw(source, (word & kDx9StageColourWyzx) ? kSwzWYZX : kSwzXYZW), Lit(g, 0.5f), Lit(g, 0.5f)});
        else
            E(g, kMov, out, comps == 4 ? kAll : comps == 3 ? kXYZ : kXY, {{source}});
        // Only this stage's temporaries are freed. A source that came from a slot is not among
        // them and stays valid for later stages and the fog.
        while (scratchCount)
            Free(g, scratch[--scratchCount]);
        if (ownDepth)
            Free(g, depth);
    }
}

void Fog(Gen *g) {
    const uint32_t mode = (g->key & kDx9KeyFogMask) >> kDx9KeyFogShift;
    DX_ASSERT(mode != 3, kGenSource, 2900, "fog mode 3");
    if (mode == kDx9KeyFogNone)
        return;
    const Reg params = C(g, kDx9ConstHazeParams);
    uint32_t depthTemp;
    const Reg z = ViewDepth(g, &depthTemp);
    if (mode == 0) {
        // The factor falls linearly with depth: with params.z 0.01 and params.w 1.1, depth 60
        // gives 1.1 - 0.6 = 0.5.
        E(g, kMad, kOFog, kX, {Rep(z, 2, true), Rep(params, 2), Rep(params, 3)});
    } else {
        const Reg a = NewTemp(g), b = NewTemp(g), c = NewTemp(g);
        E(g, kMad, a, kX, {Rep(z, 2, true), Rep(params, 2), Rep(params, 3)});
        const Reg w = Derived(g, kWorldPos);
        const Reg height = C(g, kDx9ConstHazeHeight);
        // The same linear form applied to the world z of the vertex, so this term depends on
        // height instead of depth.
        E(g, kMad, b, kX, {Rep(w, 2, true), Rep(height, 2), Rep(height, 3)});
        E(g, kMul, c, kX, {Rep(z, 2), Rep(height, 1)});
        E(g, kAdd, c, kX, {Rep(c, 0, true), Lit(g, 1.0f)});
        // The smaller factor, which is the denser fog, wins, but not below 1 - depth * height.y.
        // With a = 0.9, b = 0.2, depth 50 and height.y 0.01 that limit is 0.5, and 0.5 is written.
        E(g, kMin, a, kX, {Rep(a, 0), Rep(b, 0)});
        E(g, kMax, kOFog, kX, {Rep(a, 0), Rep(c, 0)});
        Free(g, c);
        Free(g, b);
        Free(g, a);
    }
    if (depthTemp != kDx9None)
        Free(g, Temp(depthTemp));
}

// Literals into def registers after the named constants; placeholders
// become those registers with the replicate swizzle of their component.
void PlaceLiterals(Gen *g) {
    // Padded with zeros to whole registers, since a def sets four components.
    while (g->literals.count % 4)
        ArrayPush(&g->literals, 0.0f);
    const uint32_t n = g->literals.count / 4, first = g->registerCount;
    DX_ASSERT(first + n <= kMaxRegisters, kGenSource, 2960, "more than 512 constant registers");
    // Def registers would overwrite the bone rows a skinned draw uploads.
    if (g->skinned && first + n > kDx9BoneRegister)
        g->overflow = 1;
    g->registerCount += n;
    CArray<uint32_t> *tokens = g->tokens;
    // Must run before the defs are inserted: their raw floats are not tokens, and a negative one
    // has bit 31 set like an operand. Relative operands are passed over because they address the
    // bones.
    for (uint32_t i = 1; i < tokens->count; ++i) {
        const uint32_t t = tokens->data[i];
        const uint32_t num = t & 0x7FF;
        if ((t & 0x80000000u) && ((t >> 28) & 7) == kConst && !(t & kRelative) && num >= kLiteralBase) {
            const uint32_t index = num - kLiteralBase;
            // Replaces the register number and the swizzle and keeps the other bits, the negation
            // among them. With first = 10, literal 5 becomes register 11 with swizzle 0x55, its y
            // component.
            tokens->data[i] = (t & ~0x00FF07FFu) | (first + index / 4) | (index % 4) * 0x55u << 16;
        }
    }
    if (!n)
        return;
    // A def takes six tokens: the opcode, the register and four floats. Two of them shift the
    // stream by 12, so token 1 moves to 13 while the version stays at 0.
    const uint32_t count = tokens->count, extra = 6 * n;
    ArraySetCount(tokens, count + extra, 0);
    memmove(tokens->data + 1 + extra, tokens->data + 1, size_t(count - 1) * 4);
    for (uint32_t r = 0; r < n; ++r) {
        uint32_t *d = tokens->data + 1 + 6 * r;
        d[0] = kDef;
        d[1] = DstToken({kConst, first + r, 0}, kAll);
        memcpy(d + 2, g->literals.data + 4 * r, 16);
    }
}

}  // namespace

// Writes one program into the cache's token array, where it stays until the next call. Entries are
// only appended to constantMap, so the caller passes it empty. Returns 0 when the constants did
// not fit.
uint32_t Dx9ShaderGenCreate(Dx9ShaderCache *cache, Dx9ConstantMap *constantMap, uint32_t keyWord, uint32_t fvfCode,
                            uint32_t stageCount, const uint32_t *stageWords, uint32_t boneLimit) {
    Gen g{};
    g.tokens = &cache->tokens;
    g.map = constantMap;
    // Zero is a valid register, so unbound entries need a mark of their own.
    for (uint32_t &r : g.reg)
        r = kDx9None;
    g.boneLimit = boneLimit;
    g.fvf = fvfCode;
    g.key = keyWord;
    g.skinned = (fvfCode & D3DFVF_POSITION_MASK) == D3DFVF_XYZB1;
    ArrayTruncate(g.tokens, 0);
    ArrayGrow(g.tokens, 512, 0);
    ArrayPush(g.tokens, kVersionVs);
    // The order matters: declarations come before any use of the inputs, a0.x is loaded before the
    // first bone access, and the frame vectors are set before the lighting reads them.
    Declarations(&g);
    if (g.skinned)
        SkinAddress(&g);
    FrameVectors(&g);
    Position(&g, stageCount, stageWords);
    Colours(&g);
    TexCoords(&g, stageCount, stageWords);
    Fog(&g);
    ArrayPush(g.tokens, kEndToken);
    // Comes last because the literals start where the named constants end, which is known only
    // after the other parts have bound theirs.
    PlaceLiterals(&g);
    return !g.overflow;
}
