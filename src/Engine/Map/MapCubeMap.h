// The CubeMap chunk: environment cube textures sampled at points of the
// map, which the terrain asks for by position. The chunk uses the compact
// record framing in every form and is copied unchanged by an expansion.
//
// Thread rules: the calling event context's thread (textures are made and
// released there).
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Map/MapInt.h"

inline constexpr uint32_t kCubeMagic = 0x45425543;  // "CUBE"
inline constexpr uint32_t kCubeVersion = 2;
inline constexpr uint32_t kCubeSampleHead = 20;     // u32 image size, f32 x, y, z, u32 flags
inline constexpr uint32_t kCubeSampleFirst = 0x1;   // the sample MapGetCubeMap may return
// The smallest cube texture the graphics core makes; the stand-in textures
// (grey fallback, white for an unreadable sample) are of this side.
inline constexpr uint32_t kCubeStandInSide = 4;

struct CubeSample {
    float x, y, z;
    HGrTextureCube texture;
    uint32_t flags;
};

struct CubeMapSet {
    CArray<CubeSample> samples{12};
    HGrTextureCube fallback = nullptr;  // grey, made on first need
};

CubeMapSet *CubeMapCreate();
// Null when the header, the sample record or the end tag is missing or
// malformed; an unreadable sample image loads as a white texture.
CubeMapSet *CubeMapLoad(uint32_t size, const void *data, const char16_t *dependencies);
// Releases every texture, the fallback among them.
void CubeMapDestroy(CubeMapSet *set);
// The sample nearest in 3-D (the first of equals); null for an empty set.
const CubeSample *CubeMapFindNearest(const CubeMapSet *set, float x, float y, float z);
// A new handle on the first sample's texture when which is 1 and that
// sample has flag bit 0; null otherwise. The caller closes it.
HGrTextureCube CubeMapGetFirst(const CubeMapSet *set, uint32_t which);
// The set's grey 4 x 4 texture, made once (kept by the set).
HGrTextureCube CubeMapGetFallback(CubeMapSet *set);
// A cube texture of one colour (bytes in the order blue, green, red, alpha).
HGrTextureCube CubeMapMakeSolid(uint32_t argb);
