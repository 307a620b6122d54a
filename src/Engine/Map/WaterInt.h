// The water's arithmetic apart from its graphics objects: the chunk's
// quality, the technique wanted and allowed, the reflection target's size,
// the generated texels, the disc, the bobbing and the frame's visibility.
// Water.cpp builds on these; the tests check them against numpy.
#pragma once

#include <cstdint>

#include "Engine/Gr/GrApi.h"
#include "Engine/Map/WaterApi.h"
#include "Img/ImgApi.h"

inline constexpr uint32_t kWaterTechniques = 5;  // 0..4
inline constexpr uint32_t kWaterNothingBuilt = 5;
inline constexpr uint32_t kWaterFrames = 32;
inline constexpr uint32_t kWaterRings = 16, kWaterRingVertices = 24;
inline constexpr uint32_t kWaterVertexCount = 1 + kWaterRings * kWaterRingVertices;  // 385
inline constexpr uint32_t kWaterIndexCount = 23 * 3 + (kWaterRings - 1) * 23 * 6;
inline constexpr float kWaterStartRadius = 28072.0f;
inline constexpr float kWaterFramesPerSecond = 10.666667f;
inline constexpr uint32_t kWaterHighVideoMemory = 67108864;

// Capability bits of device setting 19.
inline constexpr uint32_t kWaterCapStages = 1u << 19;
inline constexpr uint32_t kWaterCapPixelPrograms = 1u << 15;
inline constexpr uint32_t kWaterCapVertexPrograms = 1u << 23;

// The device's back end takes material programs (setting 19).
inline constexpr uint32_t kWaterCapPrograms = 1u << 9;

// The material programs of techniques 3 and 4 (WaterProgram.cpp): one
// vertex program for both passes, the surface's pixel program and the
// spot's, added in technique 4's second pass. Constants are named by their
// index in kWaterProgramNames.
enum : uint32_t { kWaterVertexProgram, kWaterSurfaceProgram, kWaterSpotProgram, kWaterProgramCount };
inline constexpr uint32_t kWaterProgramNameCount = 13;
extern const char *const kWaterProgramNames[kWaterProgramNameCount];
struct WaterProgramSource {
    uint32_t kind;  // 0 pixel, 1 vertex
    const uint32_t *tokens;
    uint32_t bytes;
};
WaterProgramSource WaterProgram(uint32_t which);

struct WaterVertex {
    float x, y, z;
    float nx, ny, nz;
};
static_assert(sizeof(WaterVertex) == 24, "position and normal");
inline constexpr uint32_t kWaterVertexFormat = 5;

// 1 high, 0 low: an empty payload is high; a short one or another version
// than 1 is low.
uint32_t WaterChunkQuality(uint32_t size, const uint8_t *data);
// Fresnel above 0: 4 with specular strength, else 3; otherwise 2 with a
// second detail scale above 0, else 1.
uint32_t WaterWantedTechnique(const WaterRecord &record);
// Clears the allowed flags the capability word rules out.
void WaterApplyCaps(uint32_t caps, uint32_t *allowed);
// Tries each allowed technique from 4 down to wanted's and below; a
// technique prepare refuses is disallowed. Technique 0 always stands.
using WaterPrepareProc = uint32_t (*)(uint32_t technique, void *context);
uint32_t WaterChooseTechnique(uint32_t wanted, uint32_t *allowed, WaterPrepareProc prepare, void *context);
// The reflection target's size for a display; *quality drops to 0 when it is
// high and video memory is short. 0 x 0 for a display below 2 x 2.
ImgSize WaterTargetSize(uint32_t *quality, uint32_t width, uint32_t height, uint32_t videoMemory);
// Which textures a technique keeps: bits of WaterUses.
enum : uint32_t {
    kWaterUsesTarget = 1,
    kWaterUsesColour = 2,
    kWaterUsesFrames = 4,
    kWaterUsesDetail = 8,
    kWaterUsesFresnel = 16,
    kWaterUsesSpot = 32,
};
uint32_t WaterUses(uint32_t technique);

// One level's texels, row-major: fresnel ramp (A 8, width n x rows m),
// spot (L 8), bump (VU 88, two signed bytes per texel, amplitude a).
void WaterFresnelLevel(uint32_t n, uint32_t m, uint8_t *out);
void WaterSpotLevel(uint32_t n, uint32_t m, uint8_t *out);
void WaterBumpLevel(uint32_t columns, uint32_t rows, float amplitude, int8_t *out);

// The disc of a radius: kWaterVertexCount vertices, kWaterIndexCount indices.
void WaterDiscVertices(float radius, WaterVertex *out);
void WaterDiscIndices(uint16_t *out);

// The process-wide animation state.
struct WaterShared {
    float phases[4];
    Vec2 scroll0, scroll2;
    float framePhase;
    uint32_t frame;
};
WaterShared *WaterSharedState();
// Advances the four phases by t and gives the surface z.
float WaterBob(WaterShared *s, float t, float amplitude, float level);

// Slot 0's offset moves with the wind by the colour scroll speed; from
// technique 2 on slot 2's moves against it by the detail scroll speed.
void WaterScroll(WaterShared *s, const WaterRecord &record, float t, uint32_t technique);
// Texture transform rows (u w, v w, w) from a camera-space position (the
// disc's stages read their generated camera-space positions), through the
// current projection: reflection: u and v run 0..1 across the screen;
// spot: the spot texture's centre lies on the sun's mirror image (target -
// radius x sun mirrored in the surface at surfaceZ, projected with the
// current camera) and its side spans 2 x spot size of the screen's -1..1.
void WaterReflectionRows(float (*rows)[4]);
void WaterSpotRows(float surfaceZ, float radius, const Vec3 &target, const Vec3 &sun, float spotSize,
                   float (*rows)[4]);

// Visible: the water colour's or the surface colour's alpha is not 0.
uint32_t WaterVisible(const WaterRecord &record);
// Reflection: the technique draws the target, the water colour's alpha is
// not 0 and the surface colour's is not 255.
uint32_t WaterWantsReflection(uint32_t technique, const WaterRecord &record);
// The water colour's alpha kept within 1..254.
uint8_t WaterAdjustedAlpha(uint8_t alpha);

#if VD_TEST_BUILD
uint32_t WaterTechniqueForTest(const MapWater *water);
uint32_t WaterQualityForTest(const MapWater *water);
uint32_t WaterFrameNameCountForTest(const MapWater *water);
ImgSize WaterTargetSizeForTest(const MapWater *water);
HGrTexture WaterTargetForTest(const MapWater *water);
// 1 when techniques 3 and 4 draw with the programs.
uint32_t WaterUsesProgramsForTest(const MapWater *water);
void WaterResetSharedForTest();
#endif
