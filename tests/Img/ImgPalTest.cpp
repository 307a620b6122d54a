// Palettes: the colour map's choices against an exhaustive search of each
// colour's cell, its transparent index and the transparency test.
#include <cstdio>
#include <random>

#include "Img/ImgApi.h"
#include "TestSupport/TestSupport.h"

namespace {

struct MapOwner {
    uint8_t *map;
    explicit MapOwner(const uint32_t *palette) : map(ImgPalMapCreate(palette)) {}
    ~MapOwner() { ImgPalMapDestroy(map); }
};

uint32_t Expand5(uint32_t c) {
    return (c << 3) | (c >> 2);
}
uint32_t Expand6(uint32_t c) {
    return (c << 2) | (c >> 4);
}

uint32_t Dist(uint32_t argb, uint32_t r, uint32_t g, uint32_t b) {
    auto sq = [](int d) { return uint32_t(d * d); };
    return sq(int((argb >> 16) & 255) - int(r)) + sq(int((argb >> 8) & 255) - int(g)) + sq(int(argb & 255) - int(b));
}

// The cell of a channel value: the one of cells k (covering 16k..16k+31,
// k = 0..14) whose centre 16k + 16 is nearest, the higher on a tie.
int CellOf(uint32_t v) {
    int best = 0;
    for (int k = 1; k < 15; ++k)
        if (std::abs(int(v) - (16 * k + 16)) <= std::abs(int(v) - (16 * best + 16)))
            best = k;
    return best;
}

bool InCell(uint32_t v, int k) {
    return v >= uint32_t(16 * k) && v <= uint32_t(16 * k + 31);
}

// The index the map must hold for 565 colour c, found by searching every
// palette entry: the nearest candidate lying inside the colour's cell (lower
// index on ties); for a cell holding none, the candidate nearest the cell's
// centre (later index on ties).
uint32_t Expected(const uint32_t *palette, uint32_t c) {
    const uint32_t r = Expand5(c >> 11), g = Expand6((c >> 5) & 63), b = Expand5(c & 31);
    const int cr = CellOf(r), cg = CellOf(g), cb = CellOf(b);
    uint32_t best = 0, bestDist = ~0u;
    bool any = false;
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t p = palette[i];
        if ((p >> 24) < 128 || !InCell((p >> 16) & 255, cr) || !InCell((p >> 8) & 255, cg) || !InCell(p & 255, cb))
            continue;
        any = true;
        if (Dist(p, r, g, b) < bestDist) {
            bestDist = Dist(p, r, g, b);
            best = i;
        }
    }
    if (any)
        return best;
    for (uint32_t i = 0; i < 256; ++i) {
        if ((palette[i] >> 24) < 128)
            continue;
        const uint32_t d = Dist(palette[i], uint32_t(16 * cr + 16), uint32_t(16 * cg + 16), uint32_t(16 * cb + 16));
        if (d <= bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

}  // namespace

TEST(ImgPal, MapChoosesTheNearestCandidateOfTheColoursCell) {
    std::mt19937 rng(5);
    // Palettes of different spreads: scattered, clustered (many empty
    // cells), with transparent entries among them, and with duplicates.
    for (int round = 0; round < 4; ++round) {
        uint32_t palette[256];
        for (uint32_t i = 0; i < 256; ++i) {
            const uint32_t rgb = (rng() & 0xFFFFFF) & (round == 1 ? 0x3F3F3Fu : 0xFFFFFFu);
            const uint32_t alpha = round == 2 && (rng() & 1) ? uint32_t(rng() & 0x7F) : 0xFFu;
            palette[i] = alpha << 24 | rgb;
            if (round == 3 && (i & 1))
                palette[i] = palette[i - 1];
        }
        MapOwner m(palette);
        uint32_t wrong = 0, notGlobal = 0;
        for (uint32_t c = 0; c < 65536; ++c) {
            wrong += m.map[c] != Expected(palette, c);
            const uint32_t r = Expand5(c >> 11), g = Expand6((c >> 5) & 63), b = Expand5(c & 31);
            uint32_t global = ~0u;
            for (uint32_t i = 0; i < 256; ++i)
                if ((palette[i] >> 24) >= 128 && Dist(palette[i], r, g, b) < global)
                    global = Dist(palette[i], r, g, b);
            notGlobal += Dist(palette[m.map[c]], r, g, b) != global;
        }
        EXPECT_EQ(wrong, 0u) << "round " << round;
        // Reported, not asserted: the cells make the map approximate.
        std::printf("palette round %d: %.2f %% of colours not at their global nearest\n", round,
                    100.0 * notGlobal / 65536);
    }
}

TEST(ImgPal, TransparentIndexIsTheFirstSmallestAlpha) {
    uint32_t palette[256];
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = 0xFF000000u | (i * 0x010101u);
    {
        MapOwner m(palette);
        EXPECT_EQ(m.map[kImgPalMapTransparent], 0);
        EXPECT_EQ(ImgPalHasAlpha(palette), 0u);
        EXPECT_EQ(m.map[0xFFFF], 255);  // exact white
    }
    palette[40] = 0x03FFFFFF;
    palette[90] = 0x03000000;
    palette[7] = 0x10000000;
    {
        MapOwner m(palette);
        EXPECT_EQ(m.map[kImgPalMapTransparent], 40);
        EXPECT_EQ(ImgPalHasAlpha(palette), 1u);
    }
    palette[40] = palette[90] = palette[7] = 0xFF123456;
    palette[200] = 0xFE000000;
    EXPECT_EQ(ImgPalHasAlpha(palette), 1u);
}

TEST(ImgPal, OneCandidateTakesEveryColour) {
    uint32_t palette[256] = {};
    palette[7] = 0xFFFF0000;
    MapOwner m(palette);
    for (uint32_t c = 0; c < 65536; ++c)
        ASSERT_EQ(m.map[c], 7) << c;
    EXPECT_EQ(m.map[kImgPalMapTransparent], 0);
}

TEST(ImgPal, WithoutCandidatesEveryColourIsTransparent) {
    uint32_t palette[256];
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = (0x7Fu - (i == 33 ? 0x7Fu : i % 7)) << 24 | 0x00FF00;
    MapOwner m(palette);
    for (uint32_t c = 0; c <= 65536; ++c)
        ASSERT_EQ(m.map[c], 33) << c;
}

TEST(ImgPal, TiesGoToTheLowerIndex) {
    // The same colour at 3 and 9 (and another far away).
    uint32_t palette[256] = {};
    palette[3] = 0xFF808080;
    palette[9] = 0xFF808080;
    palette[100] = 0xFF000000;
    MapOwner m(palette);
    EXPECT_EQ(m.map[(16 << 11) | (32 << 5) | 16], 3);
    EXPECT_EQ(m.map[0], 100);
    EXPECT_ASSERTS(ImgPalMapDestroy(nullptr));
}
