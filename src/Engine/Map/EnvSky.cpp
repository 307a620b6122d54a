// The sky of the current map: an outer and an inner dome around the origin,
// textured with the sky and cloud textures of the one or two heaviest
// environments at the camera's target, blended by their weights, with
// scrolling clouds, a haze toward the fog colour and a sun square opposite
// the sun light. What each material form computes is in docs/sky.md.
//
// Devices with vertex and pixel programs draw both domes with material
// programs (or, without program support in the back end, with built-in
// material descriptions); the others draw the outer dome alone with stage
// materials, blending the second environment by the dome's colour.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "Base/rtl/Hash.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Map/EnvInt.h"
#include "Engine/Map/EnvSkyInt.h"

namespace {

constexpr float kEnvSkyPi = 3.14159265358979323846f;
constexpr float kEnvSkyTwoPi = 2.0f * kEnvSkyPi;
constexpr uint32_t kEnvSkyRenderClassSky = 4;

// Capability bits of device setting 19.
constexpr uint32_t kCapPrograms = 0x200;         // the back end takes material programs
constexpr uint32_t kCapPixelPrograms = 0x8000;
constexpr uint32_t kCapVertexPrograms = 0x800000;

constexpr uint32_t kSkyMaterialFlags = kGrMatNoFog | kGrMatTwoSided;
constexpr uint32_t kInnerMaterialFlags = kGrMatNoFog | kGrMatNoDepthWrite | kGrMatTwoSided;
constexpr uint32_t kPassEndOpaque = 0, kEnvSkyPassEndAlphaBlend = 7;
constexpr uint32_t kEnvSkyOpReplace = 0, kOpBlendTextureAlpha = 7, kEnvSkyOpSelectCurrent = 16;
constexpr int32_t kNoTransform = -1;
constexpr uint32_t kFileStageTransform = 0x400;  // a material file's "uses a texture transform"

// The ring table of the dome: height, radius and texture v of each ring,
// as fractions of the dome's radius.
struct DomeRing {
    float h, r, v;
};
constexpr DomeRing kDomeRings[kEnvDomeRings] = {
    {0.0f, 1.0f, 1.0f},          {1.0f / 32, 1.0f, 31.0f / 32}, {1.0f / 16, 1.0f, 15.0f / 16},
    {1.0f / 8, 1.0f, 7.0f / 8},  {1.0f / 4, 1.0f, 3.0f / 4},    {1.0f, 1.0f, 1.0f / 4},
    {1.0f, 0.5f, 1.0f / 8},      {1.0f, 0.25f, 1.0f / 16},      {1.0f, 0.125f, 1.0f / 32},
    {1.0f, 0.0625f, 1.0f / 64},  {1.0f, 0.0f, 1.0f / 512},
};

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

// ---------------------------------------------------------------------------
// The dome programs: vs.1.1 and ps.1.1 token streams for the Direct3D 8 back
// end's generator. Constants are named by their index in kProgramNames.
// ---------------------------------------------------------------------------
const char *const kProgramNames[] = {
    "grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2", "grWorldViewProjT3",
    "skyBlendWeights0",  "skyBlendWeights1",  "skyCloudScroll1",   "skyCloudScroll2",
    "skyHazeScale",      "grFogColor",
};
constexpr uint32_t kNameCount = sizeof kProgramNames / sizeof kProgramNames[0];
constexpr uint32_t cWvp = 0, cBlend0 = 4, cBlend1 = 5, cScroll1 = 6, cScroll2 = 7, cHaze = 8, cFog = 9;
// The five constants the sky sets, in the order of EnvSky::constants.
constexpr uint32_t kSkyConstantNames[5] = {cBlend0, cBlend1, cScroll1, cScroll2, cHaze};

// Token encoding.
constexpr uint32_t kVs11 = 0xFFFE0101u, kPs11 = 0xFFFF0101u, kEnd = 0x0000FFFFu;
constexpr uint32_t kOpMov = 1, kOpAdd = 2, kOpMad = 4, kOpMul = 5, kOpDp4 = 9, kOpLrp = 18, kOpTex = 66;
constexpr uint32_t kX = 1, kY = 2, kZ = 4, kW = 8, kXY = 3, kAll = 15;
constexpr uint32_t kSwId = 0xE4, kSwX = 0x00, kSwY = 0x55, kSwW = 0xFF;
constexpr uint32_t kRegTemp = 0, kRegInput = 1, kRegConst = 2, kRegTexture = 3, kRegRastOut = 4, kRegAttrOut = 5,
                   kRegTexOut = 6;
// The generator's input registers: position, diffuse colour, first texture set.
constexpr uint32_t kInPosition = 0, kInDiffuse = 5, kInTex0 = 7;

constexpr uint32_t Dst(uint32_t type, uint32_t num, uint32_t mask) {
    return 0x80000000u | type << 28 | mask << 16 | num;
}
constexpr uint32_t Src(uint32_t type, uint32_t num, uint32_t swizzle = kSwId) {
    return 0x80000000u | type << 28 | swizzle << 16 | num;
}

// The vertex programs: the position through world, view and projection;
// t0 and t2 the dome's coordinates, t1 and t3 those moved by the scroll
// constant (first clouds on the outer dome, second on the inner); the
// colour's every channel the haze weight f = grey x skyHazeScale.x +
// skyHazeScale.y (clamped to 0..1 by the device), grey the vertex colour.
#define ENV_SKY_VERTEX_PROGRAM(scroll)                                                                         \
    {                                                                                                          \
        kVs11, kOpDp4, Dst(kRegRastOut, 0, kX), Src(kRegInput, kInPosition), Src(kRegConst, cWvp + 0),         \
            kOpDp4, Dst(kRegRastOut, 0, kY), Src(kRegInput, kInPosition), Src(kRegConst, cWvp + 1), kOpDp4,    \
            Dst(kRegRastOut, 0, kZ), Src(kRegInput, kInPosition), Src(kRegConst, cWvp + 2), kOpDp4,            \
            Dst(kRegRastOut, 0, kW), Src(kRegInput, kInPosition), Src(kRegConst, cWvp + 3), kOpMov,            \
            Dst(kRegTexOut, 0, kXY), Src(kRegInput, kInTex0), kOpAdd, Dst(kRegTexOut, 1, kXY),                 \
            Src(kRegInput, kInTex0), Src(kRegConst, scroll), kOpMov, Dst(kRegTexOut, 2, kXY),                  \
            Src(kRegInput, kInTex0), kOpAdd, Dst(kRegTexOut, 3, kXY), Src(kRegInput, kInTex0),                 \
            Src(kRegConst, scroll), kOpMad, Dst(kRegAttrOut, 0, kAll), Src(kRegInput, kInDiffuse, kSwX),       \
            Src(kRegConst, cHaze, kSwX), Src(kRegConst, cHaze, kSwY), kEnd,                                    \
    }
constexpr uint32_t kOuterVertexProgram[] = ENV_SKY_VERTEX_PROGRAM(cScroll1);
constexpr uint32_t kInnerVertexProgram[] = ENV_SKY_VERTEX_PROGRAM(cScroll2);
#undef ENV_SKY_VERTEX_PROGRAM

constexpr uint32_t R(uint32_t n, uint32_t mask = kAll) {
    return Dst(kRegTemp, n, mask);
}
constexpr uint32_t T(uint32_t n) {
    return Dst(kRegTexture, n, kAll);
}
constexpr uint32_t SR(uint32_t n, uint32_t sw = kSwId) {
    return Src(kRegTemp, n, sw);
}
constexpr uint32_t ST(uint32_t n, uint32_t sw = kSwId) {
    return Src(kRegTexture, n, sw);
}
constexpr uint32_t SC(uint32_t n, uint32_t sw = kSwId) {
    return Src(kRegConst, n, sw);
}
constexpr uint32_t SV0() {
    return Src(kRegInput, 0);
}

// Outer dome, one environment (t0 sky, t1 clouds): the clouds over the sky
// by their alpha, then hazed: lerp(fog colour, sky, f).
constexpr uint32_t kOuterOneProgram[] = {
    kPs11,  kOpTex, T(0),  kOpTex, T(1), kOpLrp, R(0), ST(1, kSwW), ST(1), ST(0),
    kOpLrp, R(0),   SV0(), SR(0),  SC(cFog), kEnd,
};
// Outer dome, two environments (t0, t1 the first's sky and clouds, t2, t3
// the second's): each environment's sky with its clouds, summed by the two
// blend weights, then hazed.
constexpr uint32_t kOuterTwoProgram[] = {
    kPs11,  kOpTex, T(0),  kOpTex, T(1), kOpTex, T(2), kOpTex, T(3),
    kOpLrp, R(0),   ST(1, kSwW), ST(1), ST(0),
    kOpLrp, R(1),   ST(3, kSwW), ST(3), ST(2),
    kOpMul, R(0),   SR(0), SC(cBlend0, kSwW),
    kOpMad, R(0),   SR(1), SC(cBlend1, kSwW), SR(0),
    kOpLrp, R(0),   SV0(), SR(0), SC(cFog),
    kEnd,
};
// Inner dome, one environment (t0 the second clouds): hazed colour, the
// clouds' own alpha.
constexpr uint32_t kInnerOneProgram[] = {
    kPs11, kOpTex, T(0), kOpLrp, R(0), SV0(), ST(0), SC(cFog), kOpMov, R(0, kW), ST(0, kSwW), kEnd,
};
// Inner dome, two environments: the two second clouds summed by the weights
// (colour and alpha), then the colour hazed.
constexpr uint32_t kInnerTwoProgram[] = {
    kPs11,  kOpTex, T(0), kOpTex, T(1),
    kOpMul, R(1),   ST(0), SC(cBlend0, kSwW),
    kOpMad, R(1),   ST(1), SC(cBlend1, kSwW), SR(1),
    kOpLrp, R(0),   SV0(), SR(1), SC(cFog),
    kOpMov, R(0, kW), SR(1, kSwW),
    kEnd,
};

enum ProgramSlot : uint32_t { kOuterOne, kOuterTwo, kInnerOne, kInnerTwo, kOuterVertex, kInnerVertex };

struct ProgramSource {
    uint32_t kind;  // 0 pixel, 1 vertex
    const uint32_t *tokens;
    uint32_t bytes;
};
const ProgramSource kPrograms[6] = {
    {0, kOuterOneProgram, sizeof kOuterOneProgram},       {0, kOuterTwoProgram, sizeof kOuterTwoProgram},
    {0, kInnerOneProgram, sizeof kInnerOneProgram},       {0, kInnerTwoProgram, sizeof kInnerTwoProgram},
    {1, kOuterVertexProgram, sizeof kOuterVertexProgram}, {1, kInnerVertexProgram, sizeof kInnerVertexProgram},
};

// ---------------------------------------------------------------------------
// The built-in dome descriptions: material files ("QMAT" version 4, a GRMT
// and a GRSN chunk) of texture layers, for back ends that take no material
// programs. They cannot read the blend constants: a description draws the
// heavier environment's textures.
// ---------------------------------------------------------------------------
using DescLayer = EnvDescLayer;

void Description(const DescLayer *layers, uint32_t n, uint8_t sortCode, uint16_t grmtFlags, CArray<uint8_t> *out) {
    uint8_t transforms = 0;
    for (uint32_t i = 0; i < n; ++i)
        if (layers[i].transform >= 0)
            transforms = std::max<uint8_t>(transforms, uint8_t(layers[i].transform + 1));
    const uint8_t grmt[8] = {1, uint8_t(n), transforms, sortCode, uint8_t(grmtFlags), uint8_t(grmtFlags >> 8), 0, 0};
    GrMatFileWrite(out, grmt, n, n, [&](uint32_t i) {
        const DescLayer &l = layers[i];
        // The loader keeps a layer's transform only when its stage flags ask
        // for one.
        return GrMatFileLayer{l.fileOp, uint32_t(l.texArray), uint32_t(l.transform),
                              l.stageFlags | (l.transform >= 0 ? kFileStageTransform : 0), i};
    });
}

// A description's sort codes (the file's code 1 is sort order 2, 2 is 3, 3
// is 4). The inner dome's clouds take order 4, the first translucent one,
// so that they follow the outer dome and the water at kEnvSortAfterGround
// and still come before the cloud layer, the sun and the other translucent
// parts at their default order.
constexpr uint8_t kSortOpaque = 1, kSortAfterGround = 2, kSortTranslucent = 3;
constexpr uint16_t kGrmtTranslucent = 0x80;

HGrMaterial DescriptionMaterial(const DescLayer *layers, uint32_t n, const HGrTexture *textures, bool translucent,
                                uint32_t flags) {
    const uint32_t transformMap[1] = {0};
    return EnvDescriptionMaterial(layers, n, textures, translucent, flags, 1, transformMap, !translucent);
}

// ---------------------------------------------------------------------------
// The sky object's pieces.
// ---------------------------------------------------------------------------
uint32_t Caps() {
    return GrDeviceExists() ? GrDeviceGetParam(nullptr, kGrParamCaps) : 0;
}

HGrTexture EmptyRef(const EnvSky *sky) {
    return HandleAs<HGrTexture>(HandleDuplicate(HandleOf(sky->empty)));
}

void CloseTexture(HGrTexture t) {
    if (t)
        HandleClose(HandleOf(t));
}

void CloseModel(HGrModel *m) {
    if (*m)
        HandleClose(HandleOf(*m));
    *m = nullptr;
}

// The fixed-function form of a sky texture: the image in RGB 565, or the
// empty texture when it cannot be read or held.
HGrTexture ReadRgb565(const EnvSky *sky, const char16_t *name) {
    ImgImage image = nullptr;
    ImgFormat format = kImgFmtNone;
    ImgSize size{0, 0};
    uint32_t levels = 0;
    HGrTexture texture = nullptr;
    if (GrImageReadFile(name, &image, nullptr, &format, &size, &levels) && image) {
        const bool fits = format < kImgFmtCount && format != kImgFmtP8 && levels && size.width > 3 &&
                          size.height > 3 && !(size.width & (size.width - 1)) && !(size.height & (size.height - 1));
        if (fits) {
            ImgImage rgb = GrImageCreate(kImgFmtRgb565, size, levels, nullptr);
            if (rgb) {
                GrImageBlt(rgb, nullptr, kImgFmtRgb565, image, nullptr, format, size, levels, 0);
                texture = GrTextureCreate(rgb, kImgFmtRgb565, size, levels, GR_TEX_TAKE_IMAGE);
            }
        }
    }
    if (image)
        GrImageDestroy(image);
    return texture ? texture : EmptyRef(sky);
}

EnvSkyTexture *FindTexture(const EnvSky *sky, const char16_t *name) {
    return HashFind(&sky->textures, StrHashW(name),
                    [&](const EnvSkyTexture *e) { return StrCompareW(e->name, name) == 0; });
}

// A reference on a texture by name: the empty texture for no name.
HGrTexture FromFile(const EnvSky *sky, const char16_t *name) {
    return name && *name ? GrTextureCreateFromFile(name, 0) : EmptyRef(sky);
}

// A reference on the sky texture of a slot: from the table (registered
// first when absent).
HGrTexture SkyTexture(EnvSky *sky, const char16_t *name) {
    if (!name || !*name)
        return EmptyRef(sky);
    EnvSkyRegisterTexture(sky, name);
    EnvSkyTexture *e = FindTexture(sky, name);
    return HandleAs<HGrTexture>(HandleDuplicate(HandleOf(e->texture)));
}

HGrGeoset DomeGeoset(float radius) {
    EnvVertex vertices[kEnvDomeVertexCount];
    uint16_t indices[kEnvDomeIndexCount];
    EnvDomeVertices(radius, vertices);
    EnvRingIndices(kEnvDomeRings, indices);
    return GrGeosetCreate(kEnvDomeVertexCount, kEnvVertexFormat, vertices, kEnvDomeIndexCount, indices, 0);
}

HGrModel SkyModel(HHandle geometry, HGrMaterial material) {
    HGrModel m = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    if (m) {
        GrModelSetRenderClass(m, kEnvSkyRenderClassSky);
        GrTransPush(GR_TRANS_MODEL);
        GrTransLoadIdentity(GR_TRANS_MODEL);
        GrModelSetTransform(m, 0);
        GrTransPop(GR_TRANS_MODEL, 1);
    }
    return m;
}

// One layer of the texture; op kOpBlendTextureAlpha lays it over what is
// drawn by its alpha.
HGrMaterial OneLayer(HGrTexture texture, uint32_t flags, uint32_t op = kEnvSkyOpReplace) {
    const int32_t none = kNoTransform;
    return GrMaterialCreate(1, &texture, &op, nullptr, nullptr, &none, flags, 0);
}

void BuildSun(EnvSky *sky, const EnvSkyParams &params, const Vec3 &sunDirection) {
    CloseModel(&sky->sun);
    if (!params.sunTexture || !*params.sunTexture || params.sunSize == 0.0f)
        return;
    EnvVertex v[4];
    EnvSunVertices(sky->radius, sunDirection, params.sunSize, v);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    HGrGeoset g = GrGeosetCreate(4, kEnvVertexFormat, v, 6, indices, 0);
    HGrTexture t = GrTextureCreateFromFile(params.sunTexture, 0);
    HGrMaterial m = OneLayer(t, kGrMatNoFog | kGrMatNoDepthWrite | kGrMatTwoSided, kOpBlendTextureAlpha);
    if (g && m)
        sky->sun = SkyModel(HandleOf(g), m);
    CloseTexture(t);
    if (m)
        HandleClose(HandleOf(m));
    if (g)
        HandleClose(HandleOf(g));
}

// The empty texture and the path, once: a texture registered before the
// first update (the fireworks' night sky) already needs both.
void Prepare(EnvSky *sky) {
    if (sky->empty)
        return;
    sky->empty = GrBuildColorTexture(0);
    const uint32_t caps = Caps();
    sky->shaderPath = (caps & kCapVertexPrograms) && (caps & kCapPixelPrograms) ? 1 : 0;
}

void Build(EnvSky *sky, const EnvParams &next) {
    Prepare(sky);
    const uint32_t caps = Caps();
    // The domes start with a plain material; the first selection replaces it.
    HGrMaterial plain = OneLayer(sky->empty, kSkyMaterialFlags);
    HGrGeoset dome = DomeGeoset(sky->radius);
    if (dome && plain) {
        sky->outer = SkyModel(HandleOf(dome), plain);
        if (sky->shaderPath)
            sky->inner = SkyModel(HandleOf(dome), plain);
    }
    if (dome)
        HandleClose(HandleOf(dome));
    if (plain)
        HandleClose(HandleOf(plain));
    if (sky->shaderPath) {
        if (caps & kCapPrograms)
            for (uint32_t i = 0; i < 6; ++i)
                sky->programs[i] =
                    GrMaterialProgramCreate(kPrograms[i].kind, kPrograms[i].bytes, kPrograms[i].tokens, kNameCount,
                                            kProgramNames);
        for (uint32_t i = 0; i < 5; ++i)
            sky->constants[i] = GrMatConstGetId(kProgramNames[kSkyConstantNames[i]]);
    }
    BuildSun(sky, next.sky, sky->environment->lights.sunDirection);
    const Environment *env = sky->environment;
    EnvSkyRegisterTexture(sky, env->defaultRegion.params.sky.skyTexture);
    for (uint32_t i = 0; i < env->regions.count; ++i)
        if (env->regions.data[i]->params.flags & kEnvGroupSky)
            EnvSkyRegisterTexture(sky, env->regions.data[i]->params.sky.skyTexture);
    sky->built = 1;
}

bool UsesPrograms(const EnvSky *sky) {
    return sky->programs[kOuterOne] != nullptr;
}

// Only a device can refuse a material; without one every form stands.
bool Accepted(HGrMaterial m) {
    return m && (!GrDeviceExists() || GrDevicePrepareMaterial(nullptr, m));
}

void CloseMaterials(HGrMaterial *outer, HGrMaterial *inner) {
    for (HGrMaterial *m : {outer, inner}) {
        if (*m)
            HandleClose(HandleOf(*m));
        *m = nullptr;
    }
}

void ProgramForms(const EnvSky *sky, uint32_t n, const HGrTexture *skyTex, const HGrTexture *cloud1,
                  const HGrTexture *cloud2, HGrMaterial *outer, HGrMaterial *inner) {
    const HGrTexture outerTex[4] = {skyTex[0], cloud1[0], skyTex[1], cloud1[1]};
    const uint32_t outerCount = 2 * n, innerCount = n;
    const uint32_t opaque = kPassEndOpaque, blend = kEnvSkyPassEndAlphaBlend;
    *outer = GrMaterialCreateFromPrograms(1, &sky->programs[n == 1 ? kOuterOne : kOuterTwo],
                                          &sky->programs[kOuterVertex], &outerCount, outerTex, nullptr, nullptr,
                                          nullptr, &opaque, kSkyMaterialFlags, kEnvSortAfterGround);
    *inner = GrMaterialCreateFromPrograms(1, &sky->programs[n == 1 ? kInnerOne : kInnerTwo],
                                          &sky->programs[kInnerVertex], &innerCount, cloud2, nullptr, nullptr,
                                          nullptr, &blend, kInnerMaterialFlags, 0);
}

void DescriptionForms(const HGrTexture *skyTex, const HGrTexture *cloud1, const HGrTexture *cloud2,
                      HGrMaterial *outer, HGrMaterial *inner) {
    const DescLayer outerLayers[2] = {{0, kNoTransform}, {6, 0}};
    const DescLayer innerLayer = {6, 0};  // over the outer dome by its alpha
    const HGrTexture outerTex[2] = {skyTex[0], cloud1[0]};
    *outer = DescriptionMaterial(outerLayers, 2, outerTex, false, kSkyMaterialFlags);
    *inner = DescriptionMaterial(&innerLayer, 1, cloud2, true, kInnerMaterialFlags);
}

// Stage materials: the first environment's sky with its clouds over it by
// their alpha (scrolled by texture transform 0); the second environment's
// in a second pass blended in by the dome colour's alpha.
HGrMaterial StageForm(uint32_t n, const HGrTexture *skyTex, const HGrTexture *cloud1) {
    const uint32_t passEnds[2] = {kPassEndOpaque, kEnvSkyPassEndAlphaBlend};
    const uint32_t stagesPerPass[2] = {2, 2};
    const HGrTexture textures[4] = {skyTex[0], cloud1[0], skyTex[1], cloud1[1]};
    const uint32_t args[4] = {kGrArgTexColour, kGrArgTexColour | kGrArgTexAlpha, kGrArgTexColour | kGrArgDrawAlpha,
                              kGrArgTexColour | kGrArgTexAlpha};
    const uint32_t colourOps[4] = {kEnvSkyOpReplace, kOpBlendTextureAlpha, kEnvSkyOpReplace, kOpBlendTextureAlpha};
    const uint32_t alphaOps[4] = {kGrOpDisabled, kGrOpDisabled, kEnvSkyOpReplace, kEnvSkyOpSelectCurrent};
    const int32_t sets[4] = {0, 0, 0, 0};
    const int32_t transforms[4] = {kNoTransform, 0, kNoTransform, 0};
    const uint32_t flags[4] = {0, kGrStageTransform, 0, kGrStageTransform};
    return GrMaterialCreateFromStages(n, passEnds, stagesPerPass, 2 * n, args, textures, colourOps, alphaOps, flags,
                                      sets, transforms, kSkyMaterialFlags, kEnvSortAfterGround);
}

// The materials of the selection: each kept environment's sky, first and
// second cloud textures; the outer dome from the first two, the inner dome
// from the third.
void RebuildMaterials(EnvSky *sky) {
    const uint32_t n = sky->weights.count;
    ASSERTMSG(n >= 1 && n <= 2, "EnvSky: a selection of one or two environments");
    if (n < 1 || n > 2 || !sky->outer)
        return;
    HGrTexture skyTex[2] = {}, cloud1[2] = {}, cloud2[2] = {};
    sky->secondDomeVisible = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const EnvSkyParams &p = EnvParamsOf(sky->environment, sky->weights.data[i].index)->sky;
        skyTex[i] = SkyTexture(sky, p.skyTexture);
        cloud1[i] = FromFile(sky, p.cloudTexture1);
        cloud2[i] = FromFile(sky, p.cloudTexture2);
        if (p.cloudTexture2 && *p.cloudTexture2)
            sky->secondDomeVisible = 1;
    }
    HGrMaterial outer = nullptr, inner = nullptr;
    // The richest form the device takes: programs, descriptions, stages. A
    // refused program form switches the programs off for the sky's life.
    if (sky->shaderPath && UsesPrograms(sky)) {
        ProgramForms(sky, n, skyTex, cloud1, cloud2, &outer, &inner);
        if (!Accepted(outer) || !Accepted(inner)) {
            CloseMaterials(&outer, &inner);
            for (HGrMaterialProgram &p : sky->programs) {
                if (p)
                    HandleClose(HandleOf(p));
                p = nullptr;
            }
        }
    }
    if (!outer && sky->shaderPath) {
        DescriptionForms(skyTex, cloud1, cloud2, &outer, &inner);
        if (!Accepted(outer) || !Accepted(inner))
            CloseMaterials(&outer, &inner);
        // A description shows one environment; two blend through the stages
        // (by the dome colour) where the device takes them.
        if (outer && n == 2) {
            HGrMaterial blended = StageForm(n, skyTex, cloud1);
            if (Accepted(blended)) {
                HandleClose(HandleOf(outer));
                outer = blended;
            } else if (blended) {
                HandleClose(HandleOf(blended));
            }
        }
    }
    if (!outer)
        outer = StageForm(n, skyTex, cloud1);
    if (!inner)
        sky->secondDomeVisible = 0;
    if (outer) {
        GrModelSetMaterial(sky->outer, 0, outer);
        HandleClose(HandleOf(outer));
    }
    if (inner) {
        if (sky->inner)
            GrModelSetMaterial(sky->inner, 0, inner);
        HandleClose(HandleOf(inner));
    }
    for (uint32_t i = 0; i < 2; ++i) {
        CloseTexture(skyTex[i]);
        CloseTexture(cloud1[i]);
        CloseTexture(cloud2[i]);
    }
}

void SetConstant(EnvSky *sky, uint32_t slot, const Vec4 &v) {
    const float value[4] = {v.x, v.y, v.z, v.w};
    for (HGrModel m : {sky->outer, sky->inner})
        if (m)
            GrModelSetPartConstant(m, 0, sky->constants[slot], reinterpret_cast<const float (*)[4]>(value));
}

float Fraction(float x) {
    return x - std::floor(x);
}

bool SameName(const char16_t *a, const char16_t *b) {
    return a == b;  // interned
}

}  // namespace

HGrMaterial EnvDescriptionMaterial(const EnvDescLayer *layers, uint32_t n, const HGrTexture *textures,
                                   bool translucent, uint32_t flags, uint32_t transformCount,
                                   const uint32_t *transformMap, bool afterGround) {
    CArray<uint8_t> bytes;
    Description(layers, n, translucent ? kSortTranslucent : afterGround ? kSortAfterGround : kSortOpaque,
                translucent ? kGrmtTranslucent : 0, &bytes);
    return GrMaterialCreateFromMemory(bytes.count, bytes.data, n, textures, transformCount, transformMap, flags);
}

// ---------------------------------------------------------------------------
// Geometry and arithmetic.
// ---------------------------------------------------------------------------
void EnvDomeVertices(float radius, EnvVertex *out) {
    for (uint32_t i = 0; i < kEnvDomeRings; ++i) {
        const DomeRing &ring = kDomeRings[i];
        const float shade = (1.0f - ring.v) * (1.0f - ring.v) * 255.0f;
        const uint32_t g = std::max<uint32_t>(1, uint32_t(shade));
        for (uint32_t j = 0; j < kEnvRingVertices; ++j) {
            const float theta = float(j) * (kEnvSkyTwoPi / 23.0f);
            EnvVertex &v = out[i * kEnvRingVertices + j];
            v.x = radius * ring.r * std::cos(theta);
            v.y = radius * ring.r * std::sin(theta);
            v.z = -radius * ring.h;
            v.colour = Argb(255, g, g, g);
            v.u = 1.0f - float(j) / 23.0f;
            v.v = ring.v;
        }
    }
}

void EnvRingIndices(uint32_t rings, uint16_t *out) {
    uint32_t n = 0;
    for (uint32_t k = 0; k + 1 < rings; ++k) {
        for (uint32_t j = 0; j < 23; ++j) {
            const uint32_t a = 24 * k + j, b = 24 * (k + 1) + j;
            const uint16_t tri[6] = {uint16_t(a), uint16_t(b + 1), uint16_t(a + 1),
                                     uint16_t(a), uint16_t(b),     uint16_t(b + 1)};
            for (uint16_t i : tri)
                out[n++] = i;
        }
    }
}

void EnvWeightsAdd(CArray<EnvWeight> *list, int32_t index, float weight) {
    for (uint32_t i = 0; i < list->count; ++i) {
        if (list->data[i].index == index) {
            list->data[i].weight += weight;
            return;
        }
    }
    ArrayPush(list, EnvWeight{index, weight});
}

void EnvWeightsScale(CArray<EnvWeight> *list, float total) {
    const float inv = 1.0f / total;
    for (uint32_t i = 0; i < list->count; ++i)
        list->data[i].weight *= inv;
}

void EnvWeightsKeepTopTwo(CArray<EnvWeight> *list) {
    if (!list->count)
        ArrayPush(list, EnvWeight{-1, 1.0f});
    // The two heaviest in one pass, as a stable sort would leave them: of
    // equal weights the one the blend found first comes first. Only the
    // first two places matter, so nothing is sorted or allocated.
    EnvWeight top[2] = {list->data[0], {-1, 0.0f}};
    uint32_t kept = 1;
    for (uint32_t i = 1; i < list->count; ++i) {
        const EnvWeight &w = list->data[i];
        if (w.weight > top[0].weight) {
            top[1] = top[0];
            top[0] = w;
        } else if (kept == 1 || w.weight > top[1].weight) {
            top[1] = w;
        }
        kept = 2;
    }
    list->data[0] = top[0];
    if (kept == 2)
        list->data[1] = top[1];
    ArrayTruncate(list, kept);
    float sum = 0.0f;
    for (uint32_t i = 0; i < list->count; ++i)
        sum += list->data[i].weight;
    if (sum > 0.0f)
        EnvWeightsScale(list, sum);
}

int32_t EnvWeightsKey(const CArray<EnvWeight> &list) {
    // Each index + 1 in 16 bits (region counts are 16-bit): every selection
    // has its own key, and none is the stale mark. Packing the indices
    // themselves into overlapping bits would give a region followed by the
    // default (-1) the key of the default alone, so a region blending in
    // from outside would keep the default's materials.
    const uint32_t first = list.count ? uint32_t(list.data[0].index + 1) & 0xFFFFu : 0u;
    const uint32_t second = list.count > 1 ? uint32_t(list.data[1].index + 1) & 0xFFFFu : 0xFFFFu;
    return int32_t(first << 16 | second);
}

Vec4 EnvSkyHazeScale(float hazeHeight, float hazeOffset) {
    const float x = hazeHeight != 0.0f ? 1.0f / (hazeHeight * hazeHeight) : 100000000.0f;
    return Vec4{x, -hazeOffset, 0.0f, 0.0f};
}

float EnvSkyInnerScale(float domeSize) {
    return (std::min(domeSize, 0.95f) + 1.0f) / 2.0f;
}

uint32_t EnvSkyBlendByte(float firstWeight) {
    const long r = std::lround(double(std::clamp(firstWeight, 0.0f, 1.0f)) * 255.0);
    return 255u - uint32_t(r);
}

void EnvSunVertices(float radius, const Vec3 &sunDirection, float size, EnvVertex out[4]) {
    Vec3 d{-sunDirection.x, -sunDirection.y, -sunDirection.z};
    if (!Vec3Normalize(&d))
        d = Vec3{0.0f, 0.0f, -1.0f};
    // One side horizontal (perpendicular to d and to up); straight overhead
    // any horizontal side serves.
    Vec3 side{d.y, -d.x, 0.0f};
    if (!Vec3Normalize(&side))
        side = Vec3{1.0f, 0.0f, 0.0f};
    Vec3 other{d.y * side.z - d.z * side.y, d.z * side.x - d.x * side.z, d.x * side.y - d.y * side.x};
    Vec3Normalize(&other);
    const float half = kEnvSunUnit * size;
    const Vec3 c{d.x * radius, d.y * radius, d.z * radius};
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (uint32_t i = 0; i < 4; ++i) {
        const float a = corner[i][0] * half, b = corner[i][1] * half;
        out[i] = EnvVertex{c.x + a * side.x + b * other.x, c.y + a * side.y + b * other.y,
                           c.z + a * side.z + b * other.z, 0xFFFFFFFFu, (corner[i][0] + 1) / 2,
                           (corner[i][1] + 1) / 2};
    }
}

// ---------------------------------------------------------------------------
// The sky object.
// ---------------------------------------------------------------------------
void EnvSkyInit(EnvSky *sky, Environment *env, float radius) {
    sky->key = -2;
    sky->built = 0;
    sky->phase[0] = 0.0f;
    sky->phase[1] = kEnvSkyPi / 2.0f;
    sky->environment = env;
    sky->radius = radius;
    if (!sky->textures.mask)
        HashInitialize(&sky->textures, offsetof(EnvSkyTexture, link), 8);
}

void EnvSkyAddWeight(EnvSky *sky, int32_t index, float weight) {
    EnvWeightsAdd(&sky->weights, index, weight);
}

void EnvSkyNormalise(EnvSky *sky, float total) {
    EnvWeightsScale(&sky->weights, total);
}

void EnvSkyRegisterTexture(EnvSky *sky, const char16_t *name) {
    if (!name || !*name || FindTexture(sky, name))
        return;
    auto *e = new EnvSkyTexture{};
    e->name = EnvNameAcquire(name);
    Prepare(sky);
    e->texture = sky->shaderPath ? GrTextureCreateFromFile(name, 0) : ReadRgb565(sky, name);
    HashInsert(&sky->textures, e, StrHashW(name));
}

void EnvSkyUpdate(EnvSky *sky, float elapsed, Environment *env, const EnvParams *next) {
    if (!sky->built)
        Build(sky, *next);
    const EnvParams &current = env->current;
    if (next->sky.sunSize != current.sky.sunSize || !SameName(next->sky.sunTexture, current.sky.sunTexture) ||
        next->light.sunAngle != current.light.sunAngle)
        BuildSun(sky, next->sky, env->lights.sunDirection);
    EnvWeightsKeepTopTwo(&sky->weights);
    const int32_t key = EnvWeightsKey(sky->weights);
    if (key != sky->key) {
        RebuildMaterials(sky);
        sky->key = key;
    }
    if (sky->weights.count == 2) {
        const float w0 = sky->weights.data[0].weight, w1 = sky->weights.data[1].weight;
        if (sky->shaderPath) {
            SetConstant(sky, 0, Vec4{0.0f, 0.0f, 0.0f, w0});
            SetConstant(sky, 1, Vec4{0.0f, 0.0f, 0.0f, w1});
        }
        if (!UsesPrograms(sky) && sky->outer) {
            const uint32_t b = EnvSkyBlendByte(w0);
            const uint32_t colour = Argb(b, b, b, b);
            GrModelSetColor(sky->outer, &colour);
        }
    }
    sky->phase[0] += elapsed * current.sky.scrollSpeed[0] / 32.0f;
    sky->phase[1] += elapsed * current.sky.scrollSpeed[1] / 32.0f;
}

void EnvSkyRender(EnvSky *sky, const EnvSkyParams *current, CArray<void *> *list) {
    if (!sky->built || !sky->outer)
        return;
    const float u1 = Fraction(sky->phase[0] / kEnvSkyTwoPi);
    if (sky->shaderPath) {
        SetConstant(sky, 4, EnvSkyHazeScale(current->hazeHeight, current->hazeOffset));
        SetConstant(sky, 2, Vec4{u1, 0.0f, 0.0f, 0.0f});
        if (sky->inner)
            SetConstant(sky, 3, Vec4{Fraction(sky->phase[1] / kEnvSkyTwoPi), 0.0f, 0.0f, 0.0f});
    }
    if (!UsesPrograms(sky)) {
        // Without programs the clouds scroll by texture transform 0 of each
        // dome: the first cloud texture on the outer, the second on the inner.
        GrTransPush(GR_TRANS_TEXTURE);
        GrTransLoadIdentity(GR_TRANS_TEXTURE);
        GrTransTranslate(GR_TRANS_TEXTURE, Vec3{u1, 0.0f, 0.0f});
        GrModelSetTextureTransform(sky->outer, 0);
        if (sky->inner) {
            GrTransLoadIdentity(GR_TRANS_TEXTURE);
            GrTransTranslate(GR_TRANS_TEXTURE, Vec3{Fraction(sky->phase[1] / kEnvSkyTwoPi), 0.0f, 0.0f});
            GrModelSetTextureTransform(sky->inner, 0);
        }
        GrTransPop(GR_TRANS_TEXTURE, 1);
    }
    ArrayPush(list, static_cast<void *>(sky->outer));
    if (sky->inner && sky->secondDomeVisible) {
        GrTransPush(GR_TRANS_MODEL);
        GrTransLoadIdentity(GR_TRANS_MODEL);
        GrTransScaleUniform(GR_TRANS_MODEL, EnvSkyInnerScale(current->domeSize));
        GrModelSetTransform(sky->inner, 0);
        GrTransPop(GR_TRANS_MODEL, 1);
        ArrayPush(list, static_cast<void *>(sky->inner));
    }
    if (sky->sun)
        ArrayPush(list, static_cast<void *>(sky->sun));
}

void EnvSkyMarkStale(EnvSky *sky) {
    sky->key = -2;
}

void EnvSkyDestroy(EnvSky *sky) {
    CloseModel(&sky->outer);
    CloseModel(&sky->inner);
    CloseModel(&sky->sun);
    while (EnvSkyTexture *e = ListFirst(&sky->textures.all)) {
        HashRemove(&sky->textures, e);
        CloseTexture(e->texture);
        EnvNameRelease(e->name);
        delete e;
    }
    HashDestroy(&sky->textures);
    for (HGrMaterialProgram &p : sky->programs) {
        if (p)
            HandleClose(HandleOf(p));
        p = nullptr;
    }
    CloseTexture(sky->empty);
    sky->empty = nullptr;
    ArrayDestroy(&sky->weights);
    sky->built = 0;
    sky->key = -2;
}
