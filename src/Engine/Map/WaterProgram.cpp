// The water's material programs for techniques 3 and 4: vs.1.1 and ps.1.1
// token streams for the Direct3D 8 back end's generator, which maps each
// constant operand by its name in kWaterProgramNames. What they compute is
// in docs/water.md.
#include "Engine/Map/WaterInt.h"

namespace {
namespace water_tokens {

constexpr uint32_t kVs11 = 0xFFFE0101u, kPs11 = 0xFFFF0101u, kEnd = 0x0000FFFFu;
constexpr uint32_t kMov = 1, kAdd = 2, kMul = 5, kRsq = 7, kDp3 = 8, kDp4 = 9, kMax = 11, kLrp = 18, kTex = 66,
                   kTexBem = 67;
// Back end macros: the texture coordinates as the fixed pipeline makes
// them (one word: the temporaries in use), and the device's fog (two
// words: the temporaries in use and the destination).
constexpr uint32_t kMacroFog = 0xF000, kMacroTexCoords = 0xF001;
constexpr uint32_t kX = 1, kY = 2, kZ = 4, kW = 8, kXY = 3, kXYZ = 7, kAll = 15, kRgb = 7;
constexpr uint32_t kSwId = 0xE4, kSwX = 0x00, kSwZ = 0xAA, kSwW = 0xFF;
constexpr uint32_t kNeg = 1u << 24;
enum : uint32_t { kTemp = 0, kInput = 1, kConst = 2, kTexture = 3, kRastOut = 4, kAttrOut = 5, kTexOut = 6 };

constexpr uint32_t Dst(uint32_t type, uint32_t num, uint32_t mask) {
    return 0x80000000u | type << 28 | mask << 16 | num;
}
constexpr uint32_t Src(uint32_t type, uint32_t num, uint32_t swizzle = kSwId) {
    return 0x80000000u | type << 28 | swizzle << 16 | num;
}
constexpr uint32_t R(uint32_t n, uint32_t mask = kAll) {
    return Dst(kTemp, n, mask);
}
constexpr uint32_t T(uint32_t n) {
    return Dst(kTexture, n, kAll);
}

// Constants by their index in kWaterProgramNames.
constexpr uint32_t cWvp = 0, cWorld = 4, cCamera = 7, cAbsorption = 8, cFresnel = 9, cPattern = 10, cSpecular = 11,
                   cHalf = 12;

// Both passes' vertex program: the position through world, view and
// projection; the stages' coordinates as the fixed pipeline makes them
// (each slot's transform of the camera-space position, the reflection's
// and the spot's projective); then stage 2's (the fresnel ramp's) u and v
// the cosine of the angle between the eye ray and the vertical,
// |e.z| / |e| with e = camera - world position; the second colour the
// specular colour, whose channels count in bytes, over 256 (0.5^8: within a
// unit of over 255); the device's fog.
constexpr uint32_t kVertexProgram[] = {
    kVs11,
    kDp4, Dst(kRastOut, 0, kX), Src(kInput, 0), Src(kConst, cWvp + 0),
    kDp4, Dst(kRastOut, 0, kY), Src(kInput, 0), Src(kConst, cWvp + 1),
    kDp4, Dst(kRastOut, 0, kZ), Src(kInput, 0), Src(kConst, cWvp + 2),
    kDp4, Dst(kRastOut, 0, kW), Src(kInput, 0), Src(kConst, cWvp + 3),
    kDp4, R(0, kX), Src(kInput, 0), Src(kConst, cWorld + 0),
    kDp4, R(0, kY), Src(kInput, 0), Src(kConst, cWorld + 1),
    kDp4, R(0, kZ), Src(kInput, 0), Src(kConst, cWorld + 2),
    kAdd, R(1, kXYZ), Src(kConst, cCamera), Src(kTemp, 0) | kNeg,
    kDp3, R(1, kW), Src(kTemp, 1), Src(kTemp, 1),
    kRsq, R(1, kW), Src(kTemp, 1, kSwW),
    kMul, R(2, kX), Src(kTemp, 1, kSwZ), Src(kTemp, 1, kSwW),
    kMax, R(2, kX), Src(kTemp, 2, kSwX), Src(kTemp, 2, kSwX) | kNeg,
    kMul, R(3, kX), Src(kConst, cHalf, kSwX), Src(kConst, cHalf, kSwX),
    kMul, R(3, kX), Src(kTemp, 3, kSwX), Src(kTemp, 3, kSwX),
    kMul, R(3, kX), Src(kTemp, 3, kSwX), Src(kTemp, 3, kSwX),
    kMul, Dst(kAttrOut, 1, kAll), Src(kConst, cSpecular), Src(kTemp, 3, kSwX),
    kMacroTexCoords, 0x7,
    kMov, Dst(kTexOut, 2, kXY), Src(kTemp, 2, kSwX),
    kMacroFog, 0x7, Dst(kRastOut, 1, kX),
    kEnd,
};

// The surface (technique 3, and technique 4's first pass): t0 the detail
// (bump) texture, t1 the reflection, t2 the fresnel ramp, t3 the named
// colour moved by the bump. The water colour over the reflection by its
// alpha; the reflection again over that by the ramp's alpha times the
// fresnel value (the more, the flatter the view); the named colour times
// the pattern colour laid over by the pattern's alpha.
constexpr uint32_t kSurfaceProgram[] = {
    kPs11,
    kTex, T(0),
    kTex, T(1),
    kTex, T(2),
    kTexBem, T(3), Src(kTexture, 0),
    kLrp, R(0, kRgb), Src(kConst, cAbsorption, kSwW), Src(kConst, cAbsorption), Src(kTexture, 1),
    kMul, R(1, kW), Src(kTexture, 2, kSwW), Src(kConst, cFresnel, kSwW),
    kLrp, R(0, kRgb), Src(kTemp, 1, kSwW), Src(kTexture, 1), Src(kTemp, 0),
    kMul, R(1, kRgb), Src(kTexture, 3), Src(kConst, cPattern),
    kLrp, R(0, kRgb), Src(kConst, cPattern, kSwW), Src(kTemp, 1), Src(kTemp, 0),
    kMov, R(0, kW), Src(kConst, cAbsorption, kSwW),
    kEnd,
};

// Technique 4's second pass, added: t0 the spot texture around the sun's
// mirror image times the specular colour (v1, from the vertex program).
constexpr uint32_t kSpotProgram[] = {
    kPs11,
    kTex, T(0),
    kMul, R(0), Src(kTexture, 0), Src(kInput, 1),
    kEnd,
};

}  // namespace water_tokens
}  // namespace

const char *const kWaterProgramNames[kWaterProgramNameCount] = {
    "grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2", "grWorldViewProjT3",
    "grWorldT0",         "grWorldT1",         "grWorldT2",         "grCamera",
    "waterAbsorption",   "waterFresnel",      "waterPattern",      "waterSpecularColor",
    "grHalf",
};

WaterProgramSource WaterProgram(uint32_t which) {
    using namespace water_tokens;
    switch (which) {
    case kWaterVertexProgram:
        return {1, kVertexProgram, sizeof kVertexProgram};
    case kWaterSurfaceProgram:
        return {0, kSurfaceProgram, sizeof kSurfaceProgram};
    default:
        return {0, kSpotProgram, sizeof kSpotProgram};
    }
}
