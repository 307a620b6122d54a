// The map's water: one large disc centred on the ground plane's origin at a
// level the environment sets, bobbing gently with time, drawn with the
// richest technique the device takes and the environment asks for, over
// generated or named textures, with a reflection pass of the mirrored scene.
// The Water chunk only chooses the reflection quality; everything else comes
// from the environment each frame (WaterRecord).
//
// Thread rules: the map's thread. The scroll offsets, the animation phase
// and the bobbing phases are process-wide, shared by every water object.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Gr/GrModel.h"

struct MapWater;

// What the environment hands the water each frame. Colours are blue, green,
// red, alpha.
struct WaterRecord {
    float level;  // height above the ground plane (up is -z)
    float radius;
    float amplitude;
    float detailScale;
    float detailScale2;
    float detailScroll;
    float colourScale;
    float colourScroll;
    float fresnel;
    float specularStrength;
    float spotSize;
    float windX, windY;  // horizontal unit wind direction
    uint8_t waterColour[4];
    uint8_t surfaceColour[4];
};

// Default state: nothing built, low reflection quality, no frame names.
MapWater *WaterCreate();
// The chunk's payload (any bytes) and the map's name list (null or
// terminated names closed by an empty one). A list of fewer than 32
// non-empty names keeps no frame names (the grey frames are drawn) and logs
// one level-2 line. Never fails.
MapWater *WaterLoad(uint32_t size, const void *data, const char16_t *names);
// Null is ignored.
void WaterDestroy(MapWater *water);
// The current surface z (world z; up is negative).
float WaterGetLevel(const MapWater *water);
// Store a texture name (null or empty for none) and drop what was built;
// the next update rebuilds.
void WaterSetColourTextureName(MapWater *water, const char16_t *name);
void WaterSetDetailTextureName(MapWater *water, const char16_t *name);
// Bobbing, the technique's choice and build, and the frame's setup. sun
// colour: blue, green, red bytes. Returns (and stores when out is not null)
// whether the reflection pass is wanted.
uint32_t WaterUpdate(MapWater *water, const Vec3 &target, float elapsed, const Vec3 &sunDirection,
                     const uint8_t *sunColour, const WaterRecord &record, uint32_t *reflectionNeeded);
// Appends the disc model when the water is visible.
void WaterAddToList(const MapWater *water, CArray<void *> *list);
// Draws the models into the reflection target, clipped above the surface,
// then restores the back buffer.
void WaterRenderReflection(MapWater *water, uint32_t count, const HGrModel *models);
