// The avatar effects' inside: projectiles, shadows and mannequins, and what
// they ask of the map, the graphics device and the preferences (a table that
// tests replace, as g_avWorld).
//
// Thread rules: the game's event context's thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "Avatar/AvInt.h"

// ---------------------------------------------------------------------------
// What the effects ask of the map, the device and the preferences.
// ---------------------------------------------------------------------------
// The map's light record: the shadow colour and the light colour as bytes
// blue, green, red, alpha.
struct AvLightRecord {
    uint8_t shadowColor[4];
    float shadowBias;
    uint8_t lightColor[4];
    float intensity;
};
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
