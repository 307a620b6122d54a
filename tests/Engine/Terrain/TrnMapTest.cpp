/*
 * Checks a terrain's height, texture, variant, surface-code and shadow maps without a device or
 * drawing. A fixture owns a bare terrain, and each test first gives it a size through Init, then
 * fills the maps and reads them back through the iterators, queries and store functions. Expected
 * values come either from records made by a Python model or from small maps whose results can be
 * worked out by hand. Much of the checking is at the edges: the repeated last column and row,
 * indices beyond a list, and records cut short.
 */
#include <cmath>

#include "Engine/Terrain/TrnInt.h"
#include "TrnTestSupport.h"

namespace {

// A terrain holding only its maps, as the map queries read them.
struct TrnMaps : testing::Test {
    std::unique_ptr<CTerrain> terrain = std::make_unique<CTerrain>();
    // Bound to a member of *terrain, so it has to be declared after it: members are initialised in
    // declaration order.
    TrnMap &map = terrain->maps;
    void Init(uint32_t w, uint32_t h) {
        // The iterators and queries take the terrain while the fill functions take a map, so both
        // are given the same size.
        terrain->width = w;
        terrain->height = h;
        TrnMapInit(&map, w, h);
    }
    void TearDown() override { TrnMapDestroy(&map); }
};

// Appends the four bytes in the host's byte order; v is a by-value copy, so its address is good
// for the whole call.
void PutU32(std::vector<uint8_t> *out, uint32_t v) {
    out->insert(out->end(), reinterpret_cast<uint8_t *>(&v), reinterpret_cast<uint8_t *>(&v) + 4);
}

}  // namespace

TEST_F(TrnMaps, IteratorsWalkRandomRectanglesAsNumpySlicesThem) {
    const TrnRecords cases = RunTerrainModel("terrain_cases.py", "maps 117");
    ASSERT_FALSE(cases.empty());
    const std::vector<uint32_t> size = RecordAs<uint32_t>(cases, "size");
    Init(size[0], size[1]);
    TrnTiledMapSetTiles(&map.heights, cases.at("heights").data());
    TrnTiledMapSetTiles(&map.textureIndex, cases.at("textures").data());
    const std::vector<uint32_t> rects = RecordAs<uint32_t>(cases, "rects");
    // The neighbour lists run parallel to values, with NaN where a cell has no neighbour on that
    // side. NaN equals nothing, itself included, so those entries have to be skipped rather than
    // compared.
    const std::vector<float> values = RecordAs<float>(cases, "values"), right = RecordAs<float>(cases, "right"),
                             down = RecordAs<float>(cases, "down"), left = RecordAs<float>(cases, "left"),
                             up = RecordAs<float>(cases, "up");
    const std::vector<uint8_t> &tvalues = cases.at("tvalues");
    // Running positions in the expected lists. They are not reset per rectangle, because the lists
    // hold the cells of all rectangles end to end, row by row.
    size_t k = 0, kt = 0;
    for (size_t r = 0; r + 3 < rects.size(); r += 4) {
        const uint32_t x0 = rects[r], y0 = rects[r + 1], x1 = rects[r + 2], y1 = rects[r + 3];
        SCOPED_TRACE(testing::Message() << "rectangle " << x0 << "," << y0 << " to " << x1 << "," << y1);
        TrnMapIterF it;
        TrnMapHeightIter(&it, terrain.get(), x0, y0, x1, y1);
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x, ++k) {
                ASSERT_FALSE(TrnMapIterDone(&it));
                ASSERT_EQ(TrnMapIterColumn(&it), x);
                ASSERT_EQ(it.y, y);
                ASSERT_EQ(*it.cur, values[k]);
                // Neighbours inside the map with its extra column and row.
                if (!std::isnan(right[k])) {
                    ASSERT_EQ(TrnMapIterRight(&it), right[k]);
                }
                if (!std::isnan(down[k])) {
                    ASSERT_EQ(TrnMapIterDown(&it), down[k]);
                }
                if (!std::isnan(left[k])) {
                    ASSERT_EQ(TrnMapIterLeft(&it), left[k]);
                }
                if (!std::isnan(up[k])) {
                    ASSERT_EQ(TrnMapIterUp(&it), up[k]);
                }
                TrnMapIterNext(&it);
            }
        // The walk has to end exactly after the last cell; an empty rectangle skips the loops and
        // must be done at once.
        EXPECT_TRUE(TrnMapIterDone(&it));
        TrnMapIterB bt;
        TrnMapTextureIter(&bt, terrain.get(), x0, y0, x1, y1);
        for (; !TrnMapIterDone(&bt); TrnMapIterNext(&bt), ++kt)
            ASSERT_EQ(*bt.cur, tvalues[kt]);
    }
    // Catches a texture walk that stops early, which the loop above would pass without a failed
    // comparison.
    EXPECT_EQ(k, values.size());
    EXPECT_EQ(kt, tvalues.size());

    CArray<float> rows;
    uint32_t w = 0, h = 0;
    TrnMapCopyHeights(terrain.get(), &w, &h, &rows);
    EXPECT_EQ(w, size[0]);
    EXPECT_EQ(h, size[1]);
    const std::vector<uint8_t> &want = cases.at("rows");
    ASSERT_EQ(size_t(rows.count) * 4, want.size());
    EXPECT_EQ(std::memcmp(rows.data, want.data(), want.size()), 0);

    const std::vector<uint8_t> &tiled = cases.at("variantsTiled");
    const uint8_t *cursor = tiled.data();
    // With the end one byte short the read fails and leaves the cursor at the start, so the same
    // cursor serves for the full read that follows.
    EXPECT_FALSE(TrnVariantMapRead(&map.variants, &cursor, tiled.data() + tiled.size() - 1));
    EXPECT_EQ(cursor, tiled.data());
    ASSERT_TRUE(TrnVariantMapRead(&map.variants, &cursor, tiled.data() + tiled.size()));
    EXPECT_EQ(cursor, tiled.data() + tiled.size());
    EXPECT_EQ(std::vector<uint8_t>(map.variants.bits.begin(), map.variants.bits.end()), cases.at("variantsRows"));
}

TEST_F(TrnMaps, RectanglesBeyondTheExtraColumnAndRowAreRefused) {
    Init(32, 32);
    EXPECT_EQ(map.heights.tilesX, 2u);
    EXPECT_EQ(map.heights.tilesY, 2u);
    TrnMapIterF it;
    // The end of a rectangle is exclusive and may reach 33 on a 32-cell map, taking in the extra
    // column or row; 34 is one too far. A start past its end is refused too, while an equal start
    // and end gives an empty walk.
    EXPECT_ASSERTS(TrnMapHeightIter(&it, terrain.get(), 0, 0, 34, 1));
    EXPECT_ASSERTS(TrnMapHeightIter(&it, terrain.get(), 0, 0, 1, 34));
    EXPECT_ASSERTS(TrnMapHeightIter(&it, terrain.get(), 5, 0, 4, 1));
    EXPECT_ASSERTS(TrnMapHeightIter(&it, nullptr, 0, 0, 1, 1));
    TrnMapHeightIter(&it, terrain.get(), 7, 3, 7, 9);
    EXPECT_TRUE(TrnMapIterDone(&it));
    // A 32 x 32 map reads 33 x 33 vertices, the last row and column repeated.
    TrnTiledMapFill(&map.heights, -100.0f);
    EXPECT_EQ(*TrnTiledMapAt(&map.heights, 32, 5), 0.0f) << "extra tiles start zeroed";
    *TrnTiledMapAt(&map.heights, 31, 31) = 5.0f;
    // Needed after the last write: the plain fill leaves the extra column at zero, and only this
    // call copies the edge cells into it.
    TrnTiledMapFillExtra(&map.heights);
    float sum = 0;
    uint32_t n = 0;
    for (TrnMapHeightIter(&it, terrain.get(), 0, 0, 33, 33); !TrnMapIterDone(&it); TrnMapIterNext(&it), ++n)
        sum += *it.cur;
    EXPECT_EQ(n, 33u * 33u);
    // The 5 at (31, 31) is repeated at (32, 31), (31, 32) and (32, 32), so four vertices hold it:
    // 1085 * -100 + 20 = -108480. Whole numbers this small are exact in a float, so the sum can be
    // compared for equality.
    EXPECT_EQ(sum, -100.0f * (33 * 33 - 4) + 4 * 5.0f);
}

TEST_F(TrnMaps, ChunkRangesCoverEach33By33Grid) {
    Init(64, 32);
    TrnTiledMapFill(&map.heights, 10.0f);
    *TrnTiledMapAt(&map.heights, 32, 5) = 1000.0f;   // shared by both chunks
    *TrnTiledMapAt(&map.heights, 63, 31) = -50.0f;   // chunk 1's corner, repeated into the extra tiles
    *TrnTiledMapAt(&map.heights, 0, 0) = 20.0f;
    // Row 32 lies in the extra tiles, which start at zero. Chunk 0's minimum of 10 therefore shows
    // that they are filled from the edge before the ranges are taken.
    TrnComputeChunkHeightBounds(&map);
    ASSERT_EQ(map.chunkRange.count, 2u);
    EXPECT_EQ(map.chunkRange[0].min, 10.0f);
    EXPECT_EQ(map.chunkRange[0].max, 1000.0f);
    EXPECT_EQ(map.chunkRange[1].min, -50.0f);
    EXPECT_EQ(map.chunkRange[1].max, 1000.0f);
    EXPECT_EQ(*TrnTiledMapAt(&map.heights, 64, 32), -50.0f);
}

TEST_F(TrnMaps, SurfaceCodesOfIndicesBeyondTheListsAreZero) {
    Init(32, 32);
    const uint32_t codes[] = {0x11, 0x22, 0x33};
    const uint8_t priorities[] = {1, 2};
    TrnMapSetSurfaceCodes(&map, 3, codes);
    TrnMapSetPriorities(&map, 2, priorities);
    uint32_t count = 0;
    EXPECT_EQ(TrnMapGetSurfaceCodes(terrain.get(), &count), map.surfaceCodes.data);
    // Index 2 has a code, 0x33, but no priority, so it counts as beyond the lists and reads as 0
    // below.
    EXPECT_EQ(count, 2u) << "the smaller of the two lists";
    struct Case {
        uint8_t index;
        uint32_t code;
    } cases[] = {{0, 0x11}, {1, 0x22}, {2, 0}, {255, 0}};
    for (const Case &c : cases) {
        *TrnTiledMapAt(&map.textureIndex, 3, 4) = c.index;
        EXPECT_EQ(TrnMapGetSurfaceCode(terrain.get(), 3, 4), c.code) << int(c.index);
    }
    TrnMapSetSurfaceCodes(&map, 0, nullptr);
    *TrnTiledMapAt(&map.textureIndex, 3, 4) = 0;
    EXPECT_EQ(TrnMapGetSurfaceCode(terrain.get(), 3, 4), 0u);
}

TEST_F(TrnMaps, ShadowStoreReadsWhatItWritesAndRefusesWhatDoesNotFit) {
    Init(64, 32);  // two chunks
    TrnShadowStore &store = map.shadows;
    std::vector<uint8_t> payload;
    const uint8_t coded[] = {255, 18};
    // A chunk's record is a four-byte size, that many bytes of coded data, then a block of 128
    // bytes. Here the first takes 4 + 544 + 128 = 676 bytes and the second 4 + 3 + 128 = 135, 811
    // in all.
    PutU32(&payload, 2 * 272);
    for (uint32_t i = 0; i < 272; ++i)
        payload.insert(payload.end(), coded, coded + 2);
    for (uint32_t i = 0; i < 128; ++i)
        payload.push_back(uint8_t(i));
    PutU32(&payload, 3);
    payload.insert(payload.end(), {1, 2, 3});
    payload.insert(payload.end(), 128, 0xB7);

    const uint8_t *cursor = payload.data();
    ASSERT_TRUE(TrnShadowStoreRead(&store, &cursor, payload.data() + payload.size()));
    EXPECT_EQ(cursor, payload.data() + payload.size());
    EXPECT_EQ(store.entries[1].size, 3u);
    // Blocks lie back to back, 128 bytes a chunk, so this is byte 5 of the second chunk's block.
    EXPECT_EQ(store.blocks[128 + 5], 0xB7);
    // Filled with a non-zero value so that a decode that writes nothing cannot pass for an image
    // of zeros.
    std::vector<uint8_t> image(kTrnShadowBytes, 0x99);
    EXPECT_TRUE(TrnShadowStoreDecode(&store, 0, 0, image.data()));
    EXPECT_EQ(std::count(image.begin(), image.end(), 0), int(kTrnShadowBytes));
    // Three bytes are accepted by the read, which goes by sizes, but they do not decode to an
    // image.
    EXPECT_FALSE(TrnShadowStoreDecode(&store, 1, 0, image.data()));
    CArray<uint8_t> written;
    TrnShadowStoreWrite(&store, &written);
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), payload);

    // Each cut of the record, and a size that points past it, fails the read.
    struct Case {
        const char *what;
        size_t end;
    } cuts[] = {
        {"no room for the first size", 3},
        {"first chunk's data cut", 4 + 100},
        {"first chunk's block cut", 4 + 544 + 127},
        {"second size cut", 4 + 544 + 128 + 2},
        {"second block cut", payload.size() - 1},
    };
    for (const Case &c : cuts) {
        cursor = payload.data();
        EXPECT_FALSE(TrnShadowStoreRead(&store, &cursor, payload.data() + c.end)) << c.what;
        // The cursor stays at the start even when the first chunk was complete and the cut falls
        // in the second.
        EXPECT_EQ(cursor, payload.data()) << c.what;
    }
    std::vector<uint8_t> huge = payload;
    const uint32_t big = 0xFFFFFFF0u;
    // Overwrites the second chunk's size at offset 676. Added to the data's offset in 32 bits it
    // would wrap, 680 + 0xFFFFFFF0 = 664, and seem to fit within the 811 bytes.
    std::memcpy(huge.data() + 4 + 544 + 128, &big, 4);
    cursor = huge.data();
    EXPECT_FALSE(TrnShadowStoreRead(&store, &cursor, huge.data() + huge.size()));
}

TEST_F(TrnMaps, AFlatStoreSharesOneImageOfNoShadow) {
    Init(96, 64);
    TrnShadowStoreInitFlat(&map.shadows);
    ASSERT_EQ(map.shadows.entries.count, 6u);
    // 96 x 64 cells make 3 x 2 chunks, yet the data holds a single coded image of 544 bytes, and
    // all six entries point at it.
    EXPECT_EQ(map.shadows.data.count, 2u * 272u);
    for (const TrnShadowEntry &e : map.shadows.entries) {
        EXPECT_EQ(e.offset, 0u);
        EXPECT_EQ(e.size, 544u);
    }
    std::vector<uint8_t> image(kTrnShadowBytes, 0x42);
    EXPECT_TRUE(TrnShadowStoreDecode(&map.shadows, 2, 1, image.data()));
    EXPECT_EQ(std::count(image.begin(), image.end(), 0), int(kTrnShadowBytes));
    // Chunk columns run from 0 to 2. Column 3 asserts instead of returning false as undecodable
    // data does.
    EXPECT_ASSERTS(TrnShadowStoreDecode(&map.shadows, 3, 0, image.data()));
}
