// The geometry and arithmetic of the sky, the cloud layer and the
// environment's lights, apart from their graphics objects: the dome and the
// cloud disc as vertex and index lists, the weight list's top two and their
// selection key, the per-frame values the domes and the layer draw with, the
// cloud alpha texels and the camera light's direction. EnvSky.cpp,
// EnvCloud.cpp and EnvLight.cpp build on these; the tests check them against
// tables and numpy.
//
// Thread rules: none of these touch shared state.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Gr/GrMat.h"
#include "Img/ImgApi.h"

struct EnvWeight;
struct EnvParams;
struct Environment;
struct TrnTerrain;

// One vertex of the domes, the cloud disc and the sun square: position,
// ARGB colour, one texture coordinate pair (graphics vertex format 0x109).
struct EnvVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(EnvVertex) == 24, "the format's stride");
inline constexpr uint32_t kEnvVertexFormat = 0x109;

// A built-in material description of texture layers, for back ends that
// take no material programs: each layer's file op (0 replace, 6 blend by
// the texture's alpha) and texture transform (-1 none); transformMap maps
// the description's transforms to the model's. texArray and stageFlags are
// the layer's coordinate source (a vertex set, or -1 the generated
// camera-space position) and stage flags.
struct EnvDescLayer {
    uint32_t fileOp;
    int32_t transform;
    int32_t texArray = 0;
    uint32_t stageFlags = 0;
};
// afterGround: an opaque description drawn with kEnvSortAfterGround.
HGrMaterial EnvDescriptionMaterial(const EnvDescLayer *layers, uint32_t n, const HGrTexture *textures,
                                   bool translucent, uint32_t flags, uint32_t transformCount,
                                   const uint32_t *transformMap, bool afterGround = false);

// The sort order of the opaque surfaces around the camera (the sky's outer
// dome, the water): after every other opaque part. Their bounds hold the
// camera, so the front-to-back order of the opaque parts would draw them
// first, and every pixel of theirs that the ground, props and zones cover
// later would be shaded for nothing; drawn after those, the depth test
// drops them there. Each writes depth and passes LESSEQUAL like the ground,
// so the nearest surface still wins every pixel.
inline constexpr uint32_t kEnvSortAfterGround = 3;

// Every ring of the domes and the disc has 24 vertices, the last at the
// first's position with its own texture coordinate.
inline constexpr uint32_t kEnvRingVertices = 24;
inline constexpr uint32_t kEnvDomeRings = 11;
inline constexpr uint32_t kEnvDomeVertexCount = kEnvDomeRings * kEnvRingVertices;     // 264
inline constexpr uint32_t kEnvDomeIndexCount = (kEnvDomeRings - 1) * 23 * 6;          // 1380
inline constexpr uint32_t kEnvDiscRings = 7;
inline constexpr uint32_t kEnvDiscVertexCount = kEnvDiscRings * kEnvRingVertices;     // 168
inline constexpr uint32_t kEnvDiscIndexCount = (kEnvDiscRings - 1) * 23 * 6;          // 828
inline constexpr float kEnvDiscRadius = 28072.0f;
inline constexpr float kEnvDiscSpan = 56144.0f;  // the disc's diameter
inline constexpr float kEnvSunUnit = 25000.0f;   // half the sun square's side at sun size 1
inline constexpr float kEnvCameraLightShare = 0.35f;

// The dome of radius r: a wall of five rings up to height r and a roof of
// six closing at the zenith (up is -z); grey vertex colours darkest at the
// foot. out: kEnvDomeVertexCount vertices.
void EnvDomeVertices(float radius, EnvVertex *out);
// kEnvDomeIndexCount indices (kEnvDiscIndexCount for rings 7): each ring
// joined to the next by two triangles per step.
void EnvRingIndices(uint32_t rings, uint16_t *out);
// The cloud disc: rings out to kEnvDiscRadius at z 0, alpha fading to 0 at
// the rim. out: kEnvDiscVertexCount vertices.
void EnvDiscVertices(EnvVertex *out);

// Sorts the list by descending weight, keeps the first two and scales them
// to sum 1. An empty list becomes the default alone.
void EnvWeightsKeepTopTwo(CArray<EnvWeight> *list);
// The selection key of a kept list: (first index + 1) x 65536 + (second
// index + 1), or + 65535 without a second; never -2 (stale).
int32_t EnvWeightsKey(const CArray<EnvWeight> &list);
// Adds weight to the entry of index, appending one when there is none.
void EnvWeightsAdd(CArray<EnvWeight> *list, int32_t index, float weight);
// Multiplies every weight by 1 / total.
void EnvWeightsScale(CArray<EnvWeight> *list, float total);

// The haze constant of the domes: (1 / h^2, or 100,000,000 for h 0; -offset;
// 0; 0).
Vec4 EnvSkyHazeScale(float hazeHeight, float hazeOffset);
// The inner dome's uniform scale: (min(dome size, 0.95) + 1) / 2.
float EnvSkyInnerScale(float domeSize);
// The byte the fixed-function dome's colour repeats four times: 255 minus the
// first weight x 255 to the nearest integer.
uint32_t EnvSkyBlendByte(float firstWeight);
// The sun square around radius x the negated sun direction, half side
// kEnvSunUnit x size; out: four corners (u, v the square's corners).
void EnvSunVertices(float radius, const Vec3 &sunDirection, float size, EnvVertex out[4]);

// The alpha byte of a cloud alpha texel over ground of world z h (up is
// negative) for a layer at height a with fade band k.
uint32_t EnvCloudAlphaTexel(float h, float a, float k);
// The alpha texels of a layer at height a with fade band k over the
// terrain's height samples: a quarter as many texels as the samples rounded
// up to powers of two (at least 4 a side), rows from the north. 0 for a
// terrain without samples.
uint32_t EnvCloudAlphaTexels(const TrnTerrain *terrain, float a, float k, CArray<uint8_t> *out, ImgSize *size);
// The cloud layer's alpha byte at eye height z (world z) for a layer at
// height a, opacity o and weight w: min(1, |-z - a| x 0.002)^2 x o x w x 255
// truncated.
uint32_t EnvCloudLayerAlpha(float eyeZ, float a, float opacity, float weight);

// The camera light's direction: -view turned by 60 degrees about the
// horizontal axis (view.y, -view.x, 0). A vertical view has no such axis:
// the light then shines along -view.
Vec3 EnvCameraLightDirection(const Vec3 &view);
// (cos a, 0, sin a).
Vec3 EnvSunDirection(float angle);
