// Environments: the atmosphere of a map. A default environment applies
// everywhere; regions (circles or polygons on the ground plane) override it
// near them, blending in toward their inner radius. Once a frame the
// environment at the camera's target is blended and drives the device's fog
// and haze, the screen post-processing, the model wind, the sun and ambient
// lights, the sky domes with their clouds and sun, and the cloud layer over
// the map. Tagged environments let scripts copy one environment's settings
// over another (EnvFade) and a fireworks show swaps in a night setting.
//
// The map owns one environment, made by the Environment chunk's row (import
// then initialisation) or, for a map without one, by EnvCreate.
//
// Every operation taking an environment requires a non-null one (a failed
// assertion otherwise).
//
// Thread rules: the calling event context's thread; the module's shared
// state (interned names, fog scale, wind clock) takes no lock.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Services/MsParams.h"

struct Environment;
struct MapWater;
struct TrnTerrain;

// The lighting group of an environment.
struct EnvLightParams {
    uint8_t ambientColour[3];  // blue, green, red
    float ambientIntensity;
    uint8_t sunColour[3];
    float sunIntensity;
    float sunAngle;  // radians; regions take the default's
};

// ---------------------------------------------------------------------------
// Lifecycle.
// ---------------------------------------------------------------------------
// The built-in default environment without regions, initialised over rect
// with no terrain.
Environment *EnvCreate(const MapRect &rect, MapWater *water = nullptr);
// A chunk payload into a new environment, not yet initialised; null on
// malformed data (nothing is logged). names: null or the chunk's list of
// terminated file names closed by an empty one; the chunk names textures by
// index into it.
Environment *EnvImport(uint32_t size, const void *data, const char16_t *names);
// Readies an imported environment for frames over rect: lights, sky, the
// cloud layer's alpha textures (when terrain is given), the region grid;
// sends the default's fog and haze. water: null or the map's water, which
// gets the default's water texture names now and the blended water record
// each update.
void EnvInit(Environment *env, const MapRect &rect, TrnTerrain *terrain, MapWater *water = nullptr);
// Frees everything; the device's fog and haze go to 0 and the screen
// post-processing is reset. Null is ignored.
void EnvDestroy(Environment *env);

// ---------------------------------------------------------------------------
// The frame.
// ---------------------------------------------------------------------------
// Blends the environment at target and hands it on; elapsed in seconds,
// view the unit view direction. Returns whether the water wants its
// reflection pass.
uint32_t EnvUpdate(Environment *env, float elapsed, const Vec3 &target, const Vec3 &view);
// Appends the cloud layer's and the sky's models (graphics models).
void EnvRender(Environment *env, const Vec3 &eye, CArray<void *> *list);

// ---------------------------------------------------------------------------
// Scripts.
// ---------------------------------------------------------------------------
// Copies the settings of the environment tagged targetTag over the one
// tagged sourceTag (the default when no environment carries sourceTag). The
// settings apply at once; seconds is accepted for the scripts' sake.
void EnvFade(Environment *env, uint32_t sourceTag, uint32_t targetTag, float seconds);
// textures: four particle texture names (entries may be null). Replaces the
// default environment with the night setting and runs a fireworks show
// (advanced by EnvUpdate, drawn by EnvRender; with a graphics device only)
// until EnvFireworksStop; a running show makes the call do nothing.
void EnvFireworksStart(Environment *env, const char16_t *const *textures, const char16_t *nightSky,
                       const char16_t *sound, uint32_t palette);
void EnvFireworksStop(Environment *env);

// ---------------------------------------------------------------------------
// Queries and settings.
// ---------------------------------------------------------------------------
// Process-wide; raised to 0.1 when lower. Only the fog end is scaled.
void EnvSetFogScale(float scale);
float EnvGetFogScale();
// Three bytes blue, green, red in the low 24 bits.
uint32_t EnvGetFogColour(const Environment *env);
float EnvGetFogDistance(const Environment *env);
void EnvGetLightParams(const Environment *env, EnvLightParams *out);
void EnvGetDefaultLightParams(const Environment *env, EnvLightParams *out);
Vec3 EnvGetSunDirection(const Environment *env);
float EnvGetWaterLevel(const Environment *env);
uint32_t EnvNeedsReflection(const Environment *env);
float EnvGetWindStrength(const Environment *env);
// kind 0: the graphics core's default light zone; 1 and 2 the
// environment's zones. REQUIRES: kind <= 2.
void EnvSelectLightZone(Environment *env, uint32_t kind);
