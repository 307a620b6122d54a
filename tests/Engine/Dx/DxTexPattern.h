// A core image of random bytes in the format itself, with a full mip chain,
// for the texture tests of both Direct3D back ends (every bit pattern is a
// valid texel or block of the formats they use).
#pragma once

#include <cstdint>
#include <random>

#include "Img/ImgApi.h"

inline ImgImage DxTexPattern(ImgFormat format, ImgSize size, uint32_t seed) {
    std::mt19937 rng(seed);
    ImgImage image = ImgCreate(format, size, 0, nullptr);
    for (uint32_t i = 0; i < ImgCalcLevelCount(size); ++i)
        for (uint64_t b = 0; b < ImgCalcLevelSize(format, size, i); ++b)
            image[i][b] = uint8_t(rng());
    return image;
}
