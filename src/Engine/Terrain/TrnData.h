// The terrain payload's full form and what its import, its expansion and
// the terrain object share: the header sizes, the creation flags, the
// lighting values of the texture context, tile-order copies and the light
// intensity of samples.
//
// Thread rules: the map's thread, except the intensity and tile-copy
// routines, which touch only their arguments.
#pragma once

#include <cstdint>
#include <cstring>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"

struct CTerrain;
struct TrnTex;

inline constexpr uint32_t kTrnHeaderSize = 26;  // the full form's header record
inline constexpr uint32_t kTrnDetailSize = 17;  // the optional detail record
// Creation flags handed down by the map loader.
inline constexpr uint32_t kTrnFlagDetailName = 0x08;   // the first texture name is the detail texture
inline constexpr uint32_t kTrnFlagAltMaterials = 0x20;  // the texture context's second material set

struct TrnSize {
    uint32_t width, height;
};

// ---------------------------------------------------------------------------
// Terrain object.
// ---------------------------------------------------------------------------
// The object with its maps, chunk table and texture context, nothing filled
// in. REQUIRES: width and height nonzero multiples of 32.
CTerrain *TrnTerrainConstruct(const float rect[4], uint32_t width, uint32_t height, uint32_t flags);
// 1 when the rectangle measures width x 96 by height x 96 units, else 0 and a
// level-2 line naming both sizes.
int TrnCheckRect(const float rect[4], uint32_t width, uint32_t height);
// The view radius in chunks: max(3, round(distance / 3072)).
void TrnSetViewDistance(CTerrain *terrain, float distance);

// ---------------------------------------------------------------------------
// Texture context: lighting values, detail settings and texture names.
// ---------------------------------------------------------------------------
void TrnTexInit(TrnTex *tex);
void TrnTexDestroy(TrnTex *tex);
// (cos a, 0, sin a), each rounded to f32 from the double result.
Vec3 TrnLightDirection(float elevation);
// round(255 x min(1, sin(angle) x diffuse + ambient)): a flat terrain's light.
uint8_t TrnTexFlatIntensity(const TrnTex *tex);
void TrnTexSetAmbient(CTerrain *terrain, float ambient);
void TrnTexSetDiffuse(CTerrain *terrain, float diffuse);
void TrnTexSetSunElevation(CTerrain *terrain, float elevation);
void TrnTexSetShadowColor(CTerrain *terrain, uint16_t rgb565);
// Limited to 15% of full intensity in its largest component, then RGB 565.
void TrnTexSetShadowColorRgb(CTerrain *terrain, uint8_t r, uint8_t g, uint8_t b);
// The four detail values (normal scale, shine height, shine scale, shine
// strength) and, when given, the detail texture's name: the shiny settings.
void TrnTexSetDetail(CTerrain *terrain, const char16_t *name, const float values[4]);
// The terrain texture list: one texture per distinct name (without case),
// loaded or the solid white one; none: "SolidWhite" alone. Names beyond 63
// are dropped with a level-2 line (the atlas holds no more).
void TrnTexSetTextures(TrnTex *tex, uint32_t count, const char16_t *const *names);
// The same from NUL-terminated names closed by an empty one (null: none).
void TrnTexSetTextureList(TrnTex *tex, const char16_t *names);

// ---------------------------------------------------------------------------
// Light intensity.
// ---------------------------------------------------------------------------
// The intensity byte of a sample of the given height with the heights of its
// neighbours in the row before (up), to the left, to the right and in the row
// after (down), lit from the direction (x, 0, z).
uint8_t TrnLightSample(float height, float up, float left, float right, float down, const Vec3 &light);
// Appends width x height intensity bytes in tile order, computed from tiled
// f32 heights (any alignment). REQUIRES: light.y == 0; multiples of 32.
void TrnIntensityBuild(const TrnSize &size, const Vec3 &light, const void *tiledHeights, CArray<uint8_t> *out);

// Copies a width x height map between tile order (rows of 32 x 32 tiles from
// the top) and row-major order. REQUIRES: multiples of 32.
template <typename T>
void TrnTileCopy(uint32_t width, uint32_t height, const T *source, T *destination, bool toRows) {
    const uint32_t tilesX = width / 32;
    const size_t tileElements = 32 * 32;
    for (uint32_t ty = 0; ty < height / 32; ++ty) {
        for (uint32_t tx = 0; tx < tilesX; ++tx) {
            const size_t tile = (size_t(ty) * tilesX + tx) * tileElements;
            for (uint32_t r = 0; r < 32; ++r) {
                const size_t row = (size_t(ty) * 32 + r) * width + size_t(tx) * 32;
                if (toRows)
                    memcpy(destination + row, source + tile + r * 32, 32 * sizeof(T));
                else
                    memcpy(destination + tile + r * 32, source + row, 32 * sizeof(T));
            }
        }
    }
}
