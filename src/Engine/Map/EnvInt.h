// The environment module's inside: the settings records after import, the
// regions and tags, the environment object, and the three pieces that live
// beside the blend: the sky (domes and sun), the cloud layer over the map
// and the environment's lights.
//
// Files: EnvChunk.cpp (import of the chunk), EnvRuntime.cpp (lifecycle,
// blend, scripts, queries, interned names), EnvSky.cpp, EnvCloud.cpp and
// EnvLight.cpp (the three pieces).
//
// Names are interned: equal names (compared without case) are one pointer,
// reference-counted; every settings record holds one reference per non-null
// name, so records compare names by pointer.
//
// Thread rules: the calling event context's thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Math.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Map/EnvApi.h"
#include "Engine/Map/FwApi.h"
#include "Engine/Services/Partition.h"

// ---------------------------------------------------------------------------
// Settings groups (one environment = one of each).
// ---------------------------------------------------------------------------
struct EnvCloudParams {
    float opacity;
    float fadeBand;      // fraction of the height over which high ground fades the clouds; 0: no alpha texture
    float height;        // above the ground plane
    float tiling;
    float scrollFactor;  // multiplies the wind
    const char16_t *texture;
};

struct EnvPostParams {
    float baseBloom;
    float tintBlend;
    float tintAmount;
    uint8_t tintColour[3];  // blue, green, red
};

struct EnvFogParams {
    uint8_t colour[3];  // blue, green, red
    float start;
    float end;
    float hazeNear;
    float hazeFar;
};

// EnvLightParams is in EnvApi.h: the avatars read it through the map.

struct EnvSkyParams {
    float domeSize;
    float hazeOffset;
    float hazeHeight;
    const char16_t *skyTexture;
    const char16_t *cloudTexture1;
    const char16_t *cloudTexture2;
    float scrollSpeed[2];
    float sunSize;
    const char16_t *sunTexture;
};

struct EnvWaterParams {
    uint32_t kind;   // 0..3
    uint32_t flags;  // bits 0..2
    float level;
    float amplitude;
    float detailScale;
    float detailScale2;
    float detailScroll;
    float colourScale;
    float colourScroll;
    float fresnel;
    float specularStrength;
    float specularSize;
    uint8_t waterColour[4];    // blue, green, red, alpha
    uint8_t surfaceColour[4];
    const char16_t *colourTexture;
    const char16_t *detailTexture;
};

struct EnvWindParams {
    float azimuth;    // radians
    float elevation;  // radians, -3/2 pi .. pi/2
    float gust;       // 0..1
    float speed;
};

// Group flag bits: which groups a region sets.
enum : uint32_t {
    kEnvGroupCloud = 1u << 0,
    kEnvGroupPost = 1u << 1,
    kEnvGroupFog = 1u << 2,
    kEnvGroupLight = 1u << 3,
    kEnvGroupExtra = 1u << 5,
    kEnvGroupSky = 1u << 6,
    kEnvGroupWater = 1u << 7,
    kEnvGroupWind = 1u << 8,
    kEnvGroupAll = 0xFFFFFFFFu,
};

struct EnvParams {
    float centre[2];
    float innerSq;
    float outerSq;
    uint32_t flags;
    EnvCloudParams cloud;
    EnvPostParams post;
    EnvFogParams fog;
    EnvLightParams light;
    const char16_t *extraName;
    EnvSkyParams sky;
    EnvWaterParams water;
    EnvWindParams wind;
};

struct EnvTag;

// A region of the map's environment, or the default environment (index -1,
// never in the grid).
struct EnvRegion {
    EnvParams params;
    int32_t index;
    IPartition::Entry entry;  // in the environment's grid
    EnvTag *tag;              // null: untagged
    CArray<Vec2> outline;     // empty for a circle
};

struct EnvTag {
    CHashLink link;  // keyed by the byte hash of the tag's four bytes
    uint32_t tag;
    int32_t index;   // region index, -1 for the default
    uint32_t active;
};

// One entry of the sky's and the cloud layer's weight lists.
struct EnvWeight {
    int32_t index;  // region index, -1 for the default
    float weight;
};

// ---------------------------------------------------------------------------
// The three pieces beside the blend.
// ---------------------------------------------------------------------------
inline constexpr float kEnvSkyRadius = 33941.0f;
inline constexpr uint32_t kEnvCloudAlphaSlots = 5;

// A sky texture loaded once per name (case-sensitive).
struct EnvSkyTexture {
    CHashLink link;
    const char16_t *name;
    HGrTexture texture;
};

struct EnvSky {
    uint32_t constants[5];  // skyBlendWeights0/1, skyCloudScroll1/2, skyHazeScale
    int32_t key;            // -2: stale
    uint32_t secondDomeVisible;
    Environment *environment;
    float radius;
    uint32_t built;
    HGrModel outer;
    HGrModel inner;
    HGrMaterialProgram programs[6];
    HGrTexture empty;
    CHashTable<EnvSkyTexture> textures;
    float phase[2];
    CArray<EnvWeight> weights;
    HGrModel sun;
    uint32_t shaderPath;
};

struct EnvCloudLayer {
    HGrTexture alpha[kEnvCloudAlphaSlots];
    float alphaHeight[kEnvCloudAlphaSlots];  // 0: slot free
    int32_t key;                             // -2: stale
    float scroll[2];
    Environment *environment;
    HGrGeoset disc;
    HGrModel models[2];
    uint32_t usesAlpha[2];
    CArray<EnvWeight> weights;
};

struct EnvLights {
    HGrLight cameraLight;  // zone A
    HGrLightZone zoneA;
    HGrLight sunLight;     // default zone
    Vec3 sunDirection;
    HGrLight sunLightB;    // zone B
    HGrLightZone zoneB;
    Vec3 cameraDirection;  // last given to the camera light
};

// The water's share of an update: what the water surface module reads.
struct EnvWaterState {
    EnvWaterParams params;  // the blend's values with the dominant region's kind, flags, level and names
    float skyRadius;
    Vec2 windDirection;     // horizontal, unit (0 when the wind is vertical)
    uint8_t sunColour[3];   // sun colour x sun intensity
};

// ---------------------------------------------------------------------------
// The environment object.
// ---------------------------------------------------------------------------
struct Environment {
    EnvCloudLayer cloud;
    uint32_t fireworks;  // 1 while a show runs
    FwShow *show;        // the running show's particles; null without a graphics device
    EnvLights lights;
    EnvSky sky;
    EnvParams current;
    uint32_t reflectionNeeded;
    float fogScaleInUse;
    Vec3 windDirection;
    Vec3 modelWind;  // the wind last handed to the models
    EnvRegion defaultRegion;
    CArray<EnvRegion *> regions;
    EnvParams savedDefault;  // while a show runs
    CPartition grid;
    CHashTable<EnvTag> tags;
    MapRect rect;
    uint32_t initialised;
    EnvWaterState water;
    MapWater *waterObject;  // null: the map has no water
    CArray<void *> found;  // scratch of the grid query
};

// ---------------------------------------------------------------------------
// Interned names and settings records (EnvRuntime.cpp).
// ---------------------------------------------------------------------------
// The interned form of name with one more reference (null for null).
const char16_t *EnvNameAcquire(const char16_t *name);
// One more reference on an interned name (null ignored).
void EnvNameAddRef(const char16_t *name);
// REQUIRES: null or an interned name with references left.
void EnvNameRelease(const char16_t *name);
// Takes or drops one reference on every name of the record.
void EnvParamsAddRefs(const EnvParams *params);
void EnvParamsReleaseNames(EnvParams *params);
// The built-in default environment (every group flag set, no names).
void EnvDefaultParams(EnvParams *out);

// An empty environment object: the parts initialised, no regions.
Environment *EnvAlloc();
// Frees the object and everything it holds without touching the device.
void EnvFree(Environment *env);
EnvRegion *EnvNewRegion(Environment *env);
void EnvAddTag(Environment *env, uint32_t tag, int32_t index, uint32_t active);
EnvTag *EnvFindTag(const Environment *env, uint32_t tag);
// The settings of region index, or of the default for -1.
// REQUIRES: index -1 or below the region count.
const EnvParams *EnvParamsOf(const Environment *env, int32_t index);

// The weight of a region at (x, y); 0 with applies 0 when it does not
// apply.
float EnvRegionWeight(const EnvRegion *region, float x, float y, uint32_t *applies);

// The model wind: the unit direction d wobbled by the gust toward the
// horizontal unit (g1, g2, 0), scaled to speed; 0 when the wobble cancels
// the direction.
Vec3 EnvWindVector(const Vec3 &d, float gust, float g1, float g2, float speed);

// The grid of the blend: cells of 96 x 16 units.
inline constexpr uint32_t kEnvGridCells = 16;

#if VD_TEST_BUILD
// The wind clock and the intern table's size, for tests.
void EnvResetClockForTest();
uint32_t EnvNameCountForTest();
#endif

// ---------------------------------------------------------------------------
// Sky (EnvSky.cpp).
// ---------------------------------------------------------------------------
void EnvSkyInit(EnvSky *sky, Environment *env, float radius);
void EnvSkyAddWeight(EnvSky *sky, int32_t index, float weight);
void EnvSkyNormalise(EnvSky *sky, float total);
// next: the environment being blended; env->current still holds the last
// frame's.
void EnvSkyUpdate(EnvSky *sky, float elapsed, Environment *env, const EnvParams *next);
void EnvSkyRender(EnvSky *sky, const EnvSkyParams *current, CArray<void *> *list);
void EnvSkyRegisterTexture(EnvSky *sky, const char16_t *name);
void EnvSkyMarkStale(EnvSky *sky);
void EnvSkyDestroy(EnvSky *sky);

// ---------------------------------------------------------------------------
// Cloud layer (EnvCloud.cpp).
// ---------------------------------------------------------------------------
void EnvCloudInit(EnvCloudLayer *cloud, Environment *env);
void EnvCloudBuildAlpha(EnvCloudLayer *cloud, TrnTerrain *terrain);
void EnvCloudAddWeight(EnvCloudLayer *cloud, int32_t index, float weight);
void EnvCloudNormalise(EnvCloudLayer *cloud, float total);
void EnvCloudUpdate(EnvCloudLayer *cloud, float elapsed, const Vec3 &wind);
void EnvCloudRender(EnvCloudLayer *cloud, const Vec3 &eye, CArray<void *> *list);
void EnvCloudMarkStale(EnvCloudLayer *cloud);
void EnvCloudDestroy(EnvCloudLayer *cloud);

// ---------------------------------------------------------------------------
// Lights (EnvLight.cpp).
// ---------------------------------------------------------------------------
void EnvLightsInit(EnvLights *lights, const MapRect &rect, const EnvLightParams *light);
void EnvLightsUpdate(EnvLights *lights, const Vec3 &view, const EnvLightParams *current,
                     const EnvLightParams *next);
// REQUIRES: kind <= 2.
void EnvSelectLightZone(EnvLights *lights, uint32_t kind);
void EnvLightsDestroy(EnvLights *lights);
