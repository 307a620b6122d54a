// Graphics core: lights and light zones.
//
// Lights are directional or point lights with a diffuse (first) and an
// ambient (second) colour, given as bytes blue, green, red and stored as
// byte / 255 x intensity. They live in light zones; every render model draws
// under one. A zone may have bounds: its point lights of finite range then
// sit in a spatial grid, so that only nearby lights are tested per part.
//
// Thread rules: the rendering thread only; zones, slots and module state are
// unlocked process-wide data.
#pragma once

#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Base/rtl/Math.h"

VD_DECLARE_HANDLE(HGrLight);
VD_DECLARE_HANDLE(HGrLightZone);

enum : uint32_t {
    GR_LIGHT_DIRECTIONAL = 0,
    GR_LIGHT_POINT = 1,
};
// Zone flag: models under the zone do not also get the default zone's lights.
inline constexpr uint32_t GR_LIGHT_ZONE_EXCLUSIVE = 0x1;

// Every HGrLight and HGrLightZone argument must resolve (a failed assertion,
// after which the call does nothing). REQUIRES for the creators: an
// interactive module context.

// A light in the default zone, which the first call creates. Null for a type
// above 1 (a failed assertion).
HGrLight GrLightCreate(uint32_t type, const uint8_t *color, float intensity);
HGrLight GrLightCreateInZone(HGrLightZone zone, uint32_t type, const uint8_t *color, float intensity);
void GrLightSetColor(HGrLight light, const uint8_t *color, float intensity);
void GrLightSetSecondaryColor(HGrLight light, const uint8_t *color, float intensity);
// Directional lights only. transform: rotate by the model stack's top first.
void GrLightSetDirection(HGrLight light, const Vec3 *direction, uint32_t transform);
// Point lights only. transform: place by the model stack's top first.
void GrLightSetPosition(HGrLight light, const Vec3 *position, uint32_t transform);
// Point lights only. +infinity for start: the light reaches everything.
void GrLightSetRange(HGrLight light, float start, float end);
void GrLightEnable(HGrLight light);
void GrLightDisable(HGrLight light);

HGrLightZone GrLightZoneCreate(uint32_t flags);
void GrLightZoneSetCurrent(HGrLightZone zone);
void GrLightZoneUseDefault();
// zone: null for the default zone. Cells of 96 x n units over rect {min x,
// min y, max x, max y}. REQUIRES: n a power of two, 2 <= n <= 63.
void GrLightZoneSetBounds(HGrLightZone zone, const float *rect, uint32_t n);
