// Texel access of the drawing half (internal to src/Platform/D3d): reading
// any texture or target format as floats 0..1 (V8U8 as -1..1, block formats
// decoded from their 4x4 block), writing targets by rounding to nearest, and
// sampling one level.
#pragma once

#include "Platform/D3d/PlatD3dCore.h"

namespace IPlatD3d {

// REQUIRES: x < width and y < height of the image's level.
void ReadTexel(const Image &image, uint32_t x, uint32_t y, float out[4]);
// mask: D3DCOLORWRITEENABLE bits; channels outside it keep their bits.
void WriteTarget(Image &image, uint32_t x, uint32_t y, const float colour[4], uint32_t mask);
// Texel centres at (i + 0.5) / size; coordinates that are not finite read
// texel 0; outside the level the address modes wrap, mirror or clamp.
void SampleLevel(const Image &image, float u, float v, bool linear, DWORD addressU, DWORD addressV, float out[4]);

// The workers (PlatD3dRasterPool.cpp). The count comes from
// PlatD3dSetRasterThreads or VD_RASTER_THREADS (1 to 64; *forced true: every
// flush takes them all, so that tests and benchmarks compare counts), else
// min(processors, 8) (*forced false: each flush takes as many as its work
// fills).
uint32_t RasterThreadCount(bool *forced);
using RasterTask = void (*)(void *context, uint32_t index);
// Runs task(context, i) for every i below count on at most threads threads,
// the caller among them, and returns when all have run. Tasks must touch
// disjoint memory.
void RasterRun(uint32_t threads, uint32_t count, RasterTask task, void *context);


}  // namespace IPlatD3d
