// Shore lines: animated foam strips where water meets land. The Shore
// chunk holds the author's chains of points along the water's edge, each
// with a texture, a height, an opacity and a wave frequency. The map is cut
// into square tiles of 3072 units; the tiles in a window of at most 10 x 10
// around the camera's tile get a pair of models built from the chains that
// start segments in them, and tiles leaving the window are freed, strip by
// strip as the camera crosses tile borders. Every frame both models of each
// tile run two wave layers half a period apart, tinted by the map's light,
// and the tiles the sight sweep sees go to the draw list.
//
// Thread rules: the calling event context's thread.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Services/MsParams.h"

struct ShoreLines;

// An empty object over the settings' map rectangle.
ShoreLines *ShoreCreate(const MapParams *settings);
// The chunk payload; dependencies: null or the list of terminated texture
// names closed by an empty one. Null on malformed data (nothing logged).
// REQUIRES: data when size is not 0.
ShoreLines *ShoreLoad(const MapParams *settings, uint32_t size, const void *data, const char16_t *dependencies);
// Null does nothing.
void ShoreDestroy(ShoreLines *shore);
// Moves the tile window with the camera and animates every built tile.
// verticalOffset: the water's altitude offset; only a negative one lifts.
void ShoreUpdate(ShoreLines *shore, const Vec3 &camera, float seconds, float verticalOffset);
// The shore colour from the map's two light colours (three bytes as colours
// are stored: blue, green, red) and intensities: the second plus the first weighted by the light
// direction's z, each channel clamped to 0..255.
void ShoreSetLight(ShoreLines *shore, const Vec3 &direction, const uint8_t *firstColor, float firstIntensity,
                   const uint8_t *secondColor, float secondIntensity);
// Appends the models of the window's tiles the sight sweep sees (graphics
// models, the layer-1 model of a tile before its layer-0 one) and returns
// how many.
uint32_t ShoreRender(ShoreLines *shore, CArray<void *> *drawList);
