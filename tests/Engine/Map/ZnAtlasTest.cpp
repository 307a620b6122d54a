// The ground-cover atlas's packing: the atlas size from the carried class
// counts, the buddy slots, the sizes it will not take, the budget.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Engine/Map/ZnAtlas.h"
#include "TestSupport/TestSupport.h"

namespace {

// Runs ZnPackAtlas over small sets with known answers, one set above the budget, and three hundred
// random sets judged by rules alone. Pack passes each width and height pair through
// ZnAtlasUsableSize, packs, and returns the success flag, the atlas size and the slots. Sizes and
// slots are parallel flat lists of pairs, so texture i owns elements 2i and 2i + 1 in both.
struct Packed {
    uint32_t ok;
    uint32_t atlas[2];
    std::vector<uint32_t> slots;
};

// Takes the sizes by value because ZnAtlasUsableSize rewrites them in place: 1024, 512 becomes 8,
// 8 while the caller keeps its own numbers.
Packed Pack(std::vector<uint32_t> sizes) {
    Packed p{};
    for (size_t i = 0; i < sizes.size(); i += 2)
        ZnAtlasUsableSize(&sizes[i]);
    // A slot the packer leaves unwritten keeps this filler, so it shows up in the comparisons.
    p.slots.assign(sizes.size(), 0xEEEEu);
    p.ok = ZnPackAtlas(uint32_t(sizes.size() / 2), sizes.data(), p.atlas, p.slots.data());
    return p;
}

TEST(ZnAtlas, SmallSetsGiveTheSmallestAtlasWithBuddySlots) {
    struct Case {
        const char *what;
        std::vector<uint32_t> sizes;
        uint32_t width, height;
        std::vector<uint32_t> slots;
    } cases[] = {
        {"one 64 x 64", {64, 64}, 64, 64, {0, 0}},
        {"two 64 x 64 side by side", {64, 64, 64, 64}, 128, 64, {0, 0, 64, 0}},
        {"three 64 x 64: a square atlas, the wide half split",
         {64, 64, 64, 64, 64, 64},
         128,
         128,
         {0, 0, 64, 0, 0, 64}},
        {"a wide half above the other", {64, 32, 64, 32}, 64, 64, {0, 0, 0, 32}},
        {"largest first, ties by index", {16, 16, 64, 64, 16, 16}, 128, 64, {64, 0, 0, 0, 80, 0}},
        {"1024 x 512 is taken as 8 x 8", {1024, 512}, 8, 8, {0, 0}},
        {"taller than wide is taken as 8 x 8", {32, 64, 8, 8}, 16, 8, {0, 0, 8, 0}},
        {"sixteen 512 x 512 fill the largest atlas", std::vector<uint32_t>(32, 512), 2048, 2048, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Packed p = Pack(c.sizes);
        EXPECT_EQ(p.ok, 1u);
        EXPECT_EQ(p.atlas[0], c.width);
        EXPECT_EQ(p.atlas[1], c.height);
        if (!c.slots.empty()) {
            EXPECT_EQ(p.slots, c.slots);
        }
    }
}

TEST(ZnAtlas, TooManyTexturesAreLoggedAndAllShareTheCorner) {
    LogCapture log;
    const Packed p = Pack(std::vector<uint32_t>(34, 512));  // seventeen 512 x 512
    EXPECT_EQ(p.ok, 0u);
    EXPECT_EQ(p.atlas[0], 2048u);
    EXPECT_EQ(p.atlas[1], 2048u);
    EXPECT_EQ(p.slots, std::vector<uint32_t>(34, 0));
    EXPECT_EQ(log.Take(), "Maximum groundcover texture budget exceeded\n");
}

TEST(ZnAtlas, RandomSetsNeverOverlapAndStayInside) {
    // The seed is fixed and the raw generator output is used without a distribution, so a failing
    // round number names the same set on every run.
    std::mt19937 rng(83);
    const uint32_t sides[] = {8, 16, 32, 64, 128, 256, 512};
    for (int round = 0; round < 300; ++round) {
        const uint32_t n = 1 + rng() % 40;
        std::vector<uint32_t> sizes;
        uint64_t area = 0;
        for (uint32_t i = 0; i < n; ++i) {
            // The first 150 rounds stay at heights up to 64, where even 40 textures are far below
            // the budget; the later ones go up to 512 and can exceed it.
            const uint32_t h = sides[rng() % (round < 150 ? 4 : 7)];
            const uint32_t w = (rng() & 1) && h < 512 ? 2 * h : h;
            sizes.push_back(w);
            sizes.push_back(h);
            area += uint64_t(w) * h;
        }
        const Packed p = Pack(sizes);
        if (!p.ok) {
            EXPECT_GT(area, 2048ull * 2048) << "refused although the textures would fit";
            continue;
        }
        EXPECT_GE(uint64_t(p.atlas[0]) * p.atlas[1], area);
        // Three 64 x 64 textures cover 12288 texels and get a 128 x 128 atlas of 16384, well below
        // the bound of 49152.
        EXPECT_LT(uint64_t(p.atlas[0]) * p.atlas[1], 4 * area) << "more than the next class up";
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t x = p.slots[2 * i], y = p.slots[2 * i + 1], w = sizes[2 * i], h = sizes[2 * i + 1];
            ASSERT_LE(x + w, p.atlas[0]);
            ASSERT_LE(y + h, p.atlas[1]);
            EXPECT_EQ(x % w, 0u) << "slots are aligned to their size";
            EXPECT_EQ(y % h, 0u);
            for (uint32_t j = 0; j < i; ++j) {
                const uint32_t x2 = p.slots[2 * j], y2 = p.slots[2 * j + 1];
                // Touching edges count as apart: x 0 with width 64 and x2 64 pass.
                const bool apart = x + w <= x2 || x2 + sizes[2 * j] <= x || y + h <= y2 || y2 + sizes[2 * j + 1] <= y;
                ASSERT_TRUE(apart) << "round " << round << ": textures " << i << " and " << j << " overlap";
            }
        }
    }
}

}  // namespace
