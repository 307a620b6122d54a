// The terrain's texture context as far as the terrain object needs it now:
// the lighting values with their defaults, the detail texture settings and
// the names of the terrain textures, kept until the textures themselves are
// loaded and drawn.
#include <cmath>

#include "Base/rtl/Str.h"
#include "Engine/Terrain/TrnData.h"
#include "Engine/Terrain/TrnInt.h"

namespace {

void CopyName(CArray<char16_t> *names, const char16_t *name) {
    const uint32_t length = StrLenW(name);
    for (uint32_t i = 0; i <= length; ++i)
        ArrayPush(names, name[i]);
}

}  // namespace

Vec3 TrnLightDirection(float elevation) {
    // Rounded to f32 from the double results, so that the expansion and the
    // tools that check it agree to the bit.
    const double a = elevation;
    return Vec3{static_cast<float>(std::cos(a)), 0.0f, static_cast<float>(std::sin(a))};
}

void TrnTexInit(TrnTex *tex) {
    *tex = TrnTex{};
    tex->lightDirection = TrnLightDirection(tex->lightAngle);
}

void TrnTexDestroy(TrnTex *tex) {
    ArrayDestroy(&tex->textureNames);
    ArrayDestroy(&tex->detailName);
}

uint8_t TrnTexFlatIntensity(const TrnTex *tex) {
    float light = std::sin(tex->lightAngle) * tex->diffuse + tex->ambient;
    if (light > 1.0f)
        light = 1.0f;
    return static_cast<uint8_t>(MathRoundToUint(255.0f * light));
}

void TrnTexSetAmbient(CTerrain *terrain, float ambient) {
    ASSERT(terrain && terrain->reserved == 0);
    terrain->tex.ambient = ambient;
}

void TrnTexSetDiffuse(CTerrain *terrain, float diffuse) {
    ASSERT(terrain && terrain->reserved == 0);
    terrain->tex.diffuse = diffuse;
}

void TrnTexSetSunElevation(CTerrain *terrain, float elevation) {
    ASSERT(terrain && terrain->reserved == 0);
    terrain->tex.lightAngle = elevation;
    terrain->tex.lightDirection = TrnLightDirection(elevation);
}

void TrnTexSetShadowColor(CTerrain *terrain, uint16_t rgb565) {
    ASSERT(terrain && terrain->reserved == 0);
    terrain->tex.shadowColor = rgb565;
}

void TrnTexSetShadowColorRgb(CTerrain *terrain, uint8_t r, uint8_t g, uint8_t b) {
    TrnTexSetShadowColor(terrain, static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3));
}

void TrnTexSetDetail(CTerrain *terrain, const char16_t *name, const float values[4]) {
    ASSERT(terrain && terrain->reserved == 0 && values);
    for (int i = 0; i < 4; ++i)
        terrain->tex.detail[i] = values[i];
    if (name) {
        ArrayTruncate(&terrain->tex.detailName, 0);
        CopyName(&terrain->tex.detailName, name);
    }
}

void TrnTexSetTextures(TrnTex *tex, const char16_t *names) {
    ArrayTruncate(&tex->textureNames, 0);
    tex->textureCount = 0;
    for (const char16_t *name = names; name && *name; name += StrLenW(name) + 1) {
        CopyName(&tex->textureNames, name);
        ++tex->textureCount;
    }
}
