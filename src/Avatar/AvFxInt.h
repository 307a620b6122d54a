// The avatar effects' inside: projectiles, shadows and mannequins, and what
// they ask of the map, the graphics device and the preferences (a table that
// tests replace, as g_avWorld).
//
// Thread rules: the game's event context's thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "Avatar/AvInt.h"
#include "Engine/Mdl/CpsApi.h"

// ---------------------------------------------------------------------------
// What the effects ask of the map, the device and the preferences.
// ---------------------------------------------------------------------------
// The map's light record (MapGetEnvRecord 0).
using AvLightRecord = MapEnvLightRecord;
struct AvFxQueries {
    // The ground points along the horizontal line, appended (none without a
    // terrain).
    void (*terrainLine)(const Vec3 &from, const Vec3 &to, CArray<Vec3> *out);
    // 1 with the map's sun elevation in radians.
    uint32_t (*sunElevation)(float *radians);
    void (*lightRecord)(AvLightRecord *out);
    // 1 when the device can render shadow silhouettes into targets.
    uint32_t (*shadowCapable)();
    // The "ShadowQuality" preference.
    uint32_t (*shadowQuality)();
    // Queues archive files with the downloader's flags.
    void (*download)(uint32_t count, const uint32_t *files, uint32_t flags);
    // Attaches a streak of the kind to the model for the seconds (the
    // streak lives until it ends).
    void (*attachStreak)(uint32_t kind, HModel model, float seconds);
    // The composite services the mannequins dress their figures with.
    HComposite (*playerComposite)(uint32_t flags, uint32_t detail, uint32_t appearance, const Vec3 &position,
                                  HModel *model, float *scale);
    void (*setItem)(HComposite composite, uint32_t id, uint32_t dye, uint32_t colorPart);
    void (*manifestAdd)(uint32_t count, const uint32_t *ids, CArray<uint32_t> *manifest);
};
extern AvFxQueries g_avFx;
void AvFxQueriesReset();

// ---------------------------------------------------------------------------
// Projectiles (AvProj.cpp)
// ---------------------------------------------------------------------------
inline constexpr uint32_t kAvProjBackwards = 0x1;
inline constexpr uint32_t kAvProjFlightSequence = 0xf60d3909u;
inline constexpr float kAvProjGravity = 720.0f;
inline constexpr float kAvProjMaxGravity = 7200.0f;
inline constexpr float kAvProjMaxRise = 5000.0f;
inline constexpr uint32_t kAvStreakKinds = 12;

// The ballistic arc: x and y move at the horizontal velocity, z (growing
// downwards) is start z + (gravity t + velocity z) t.
struct AvProjArc {
    Vec3 start;
    Vec3 end;
    float time;
    Vec3 velocity;
    float gravity;
};

// Fits the arc from start to end over the time to the terrain samples of
// the line (absolute points, in order from the start); 0 when none fits.
uint32_t AvProjFitArc(AvProjArc *arc, const Vec3 *samples, uint32_t count);
// The arc's point and unit frame at the time since launch (flag 0x1 turns
// the forward vector back towards the start).
void AvProjPose(const AvProjArc &arc, uint32_t flags, float elapsed, Vec3 *position, Vec3 *forward, Vec3 *up,
                Vec3 *side);
// The live projectiles, for tests.
uint32_t AvProjCount();

// ---------------------------------------------------------------------------
// Mannequins (AvMannequin.cpp): dressed player figures without agents, by
// the server's index 0..63 (larger ones are logged and dropped).
// ---------------------------------------------------------------------------
inline constexpr uint32_t kMannequinMaxIndex = 63;
inline constexpr uint32_t kMannequinItems = 5;
inline constexpr uint32_t kMannequinSequence = 0x8985fc38u;
inline constexpr float kMannequinScale = 2.5f;
inline constexpr uint32_t kMannequinDownloadFlags = 16;
// Stores the placement; the figure moves with the next look.
void MannequinSetPlacement(uint32_t index, const float position[3], const float direction[2]);
void MannequinRelease(uint32_t index);
void MannequinDrawNear(const Vec3 &point, CArray<HGrModel> *list);
// The figure's model (null when none), for tests.
HModel MannequinGetModel(uint32_t index);

// ---------------------------------------------------------------------------
// Shadows (AvShadow.cpp)
// ---------------------------------------------------------------------------
// A row of silhouette targets: nearest avatars take the first rows.
struct AvShadowRow {
    uint32_t count;
    uint32_t width, height;
};
// The level's steps, public for the client's option code: the scratch
// target and its quad released or created, and the rows of targets the
// set is rebuilt with (nothing without the device's capability or when
// unchanged).
void AvShadowReleaseTextures();
void AvShadowCreateTargets();
void AvShadowSetTarget(uint32_t rowCount, const AvShadowRow *rows);
// A shadow's state, for tests.
struct AvShadowView {
    int32_t row, texture, nextRow;
    float fade;
    float strength;  // the last step's visibility factor
    uint32_t fadingOut;
    HMapOverlay overlay;
    uint32_t listed;  // 0: a permanent blob
    float size, height;  // the overlay's half-size and height
};
void AvShadowGetState(HShadow shadow, AvShadowView *out);
uint32_t AvShadowPendingCount();
