// The ground-cover texture atlas's packing: power-of-two textures of one
// or two squares into one atlas by a buddy tree of size classes.
//
// Class k has the size of entry k of the size table {8, 8}, {16, 8},
// {16, 16}, ... {2048, 2048} (k = log2(w x h / 64)): even classes are
// squares, odd ones twice as wide as high.
//
// Thread rules: none (pure).
#pragma once

#include <cstdint>

inline constexpr uint32_t kZnAtlasClasses = 17;
inline constexpr uint32_t kZnAtlasMaxSide = 2048;

// The {width, height} of class k (0..16).
void ZnAtlasClassSize(uint32_t k, uint32_t *width, uint32_t *height);
// A texture size as the atlas takes it: sizes other than
// 8 <= height <= width <= 2 x height, width <= 512, powers of two, count
// as {8, 8}. sizes: {w, h} in place.
void ZnAtlasUsableSize(uint32_t *size);
// Packs count usable sizes ({w, h} pairs). Fills atlas {W, H} and slots
// ({x, y} pairs) and returns 1; 0 when they do not fit one 2048 x 2048
// atlas (logged): then the atlas is 2048 x 2048 with every slot at {0, 0}.
// REQUIRES: count >= 1; every size usable.
uint32_t ZnPackAtlas(uint32_t count, const uint32_t *sizes, uint32_t *atlas, uint32_t *slots);
