/*
 * Checks the data built from a terrain's height map: slopes, chunk and near-detail vertices, light
 * intensities, node roughness and lowest points. One test compares them with what a Python model
 * gives for the same heights; the others use small hand-made height maps whose results can be
 * worked out on paper. The fixture sets up a terrain of 2 x 2 chunks; a test writes its samples
 * first, since the builds read them, and node data lands in the fixture's own block. Nodes are
 * numbered as a quadtree in which node n has the children 4n + 1 to 4n + 4.
 */
#include <cmath>
#include <cstring>
#include <memory>

#include "Engine/Terrain/TrnData.h"
#include "Engine/Terrain/TrnInt.h"
#include "TrnTestSupport.h"

namespace {

// 64 cells a side means 65 samples a side, so loops over samples include kSide and a sample's
// row-major index is r * (kSide + 1) + c.
constexpr uint32_t kSide = 64;  // 2 x 2 chunks

// A terrain holding only its height map, and one chunk record's node block.
struct TrnBuild : testing::Test {
    std::unique_ptr<CTerrain> terrain = std::make_unique<CTerrain>();
    TrnChunk chunk{};
    uint8_t block[kTrnNodeBlockBytes] = {};

    void SetUp() override {
        terrain->width = terrain->height = kSide;
        terrain->chunksX = terrain->chunksY = kSide / kTrnChunkCells;
        // A non-zero corner, so that a vertex position which left out the terrain's origin would
        // not match. x grows with the column from rect[0], y falls with the row from rect[3].
        terrain->rect[0] = -1000.5f;
        terrain->rect[3] = 777.25f;
        TrnMapInit(&terrain->maps, kSide, kSide);
        // Every terrain has a texture list, at least the solid white one,
        // which the near-detail vertices' atlas layers name.
        TrnTexInit(&terrain->tex);
        TrnTexSetTextures(&terrain->tex, 0, nullptr);
        chunk.nodeLowest = block;
        // The two tables share the block: two bytes a node for the lowest vertex, then one byte a
        // node for roughness. With 341 splittable nodes the roughness starts at byte 682.
        chunk.nodeError = block + 2 * kTrnQuadSplittable;
    }
    void TearDown() override {
        TrnTexDestroy(&terrain->tex);
        TrnMapDestroy(&terrain->maps);
    }

    void Fill(float h) {
        for (uint32_t r = 0; r <= kSide; ++r)
            for (uint32_t c = 0; c <= kSide; ++c)
                Set(c, r, h);
    }
    void Set(uint32_t c, uint32_t r, float h) { *TrnTiledMapAt(&terrain->maps.heights, c, r) = h; }
    void Build(uint32_t cx, uint32_t cy) {
        // The chunk's coordinates have to be in place before the two calls, which have no other
        // way to know the chunk's samples. Afterwards minHeight and maxHeight are set as well.
        chunk.cx = cx;
        chunk.cy = cy;
        TrnChunkComputeNodeError(terrain.get(), &chunk);
        TrnChunkComputeNodeLowest(terrain.get(), &chunk);
    }
    // The (column, row) in the chunk of node n's lowest vertex.
    std::pair<uint32_t, uint32_t> Lowest(uint32_t n) {
        uint16_t v;
        // Copied bytewise, because a uint8_t array promises no alignment for a uint16_t.
        std::memcpy(&v, block + 2 * n, 2);
        // The block stores a vertex number; the table turns it into a column and row, each 0 to
        // 32.
        const TrnCell cell = TrnTables().vertexCoords[v];
        return {cell.x, cell.y};
    }
};

}  // namespace

// Compares without any tolerance, so even a reordering of float operations in the build that
// changes the last bit fails here.
TEST_F(TrnBuild, SlopesRoughnessAndLowestPointsEqualTheModel) {
    for (const char *style : {"rough", "steep", "plateaus"}) {
        SCOPED_TRACE(style);
        const TrnRecords records = RunTerrainModel("terrain_build_model.py", std::string(style) + " 7");
        const std::vector<float> heights = RecordAs<float>(records, "heights");
        const std::vector<float> slopes = RecordAs<float>(records, "slopes");
        // Sizes are asserted before use because the loops index the records without bounds checks.
        ASSERT_EQ(heights.size(), (kSide + 1) * (kSide + 1));
        ASSERT_EQ(slopes.size(), 3 * heights.size());
        for (uint32_t r = 0; r <= kSide; ++r)
            for (uint32_t c = 0; c <= kSide; ++c)
                Set(c, r, heights[r * (kSide + 1) + c]);
        uint32_t slopeMismatches = 0;
        for (uint32_t r = 0; r <= kSide; ++r) {
            for (uint32_t c = 0; c <= kSide; ++c) {
                const Vec3 s = TrnChunkSampleSlope(terrain.get(), c, r);
                // Three floats a sample, row by row: sample (2, 1) starts at 3 * (1 * 65 + 2) =
                // 201.
                const float *want = &slopes[3 * (r * (kSide + 1) + c)];
                // Mismatches are counted and checked once, so a broken build gives one message and
                // not up to 4225.
                slopeMismatches += s.x != want[0] || s.y != want[1] || s.z != want[2];
            }
        }
        EXPECT_EQ(slopeMismatches, 0u);
        const std::vector<float> vertices = RecordAs<float>(records, "vertices");
        ASSERT_EQ(vertices.size(), 8u * kTrnVertices);
        // Each style needs a fresh cache: it keeps its array while the same chunk is asked for, so
        // a shared one would hand back the previous style's vertices.
        auto cache = std::make_unique<TrnVertexCache>();
        const TrnVertex *built = TrnChunkBuildVertexArray(cache.get(), terrain.get(), 1, 1);
        uint32_t vertexMismatches = 0;
        for (uint32_t i = 0; i < kTrnVertices; ++i) {
            // The model lists the vertices in the order of i, while the built array has its own
            // order; vertexIndex leads from the one to the other.
            const TrnVertex &v = built[TrnTables().vertexIndex[i]];
            const float got[8] = {v.position.x, v.position.y, v.position.z, v.slope.x, v.slope.y, v.slope.z, v.u, v.v};
            // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 differ here.
            vertexMismatches += std::memcmp(got, &vertices[8 * i], sizeof got) != 0;
        }
        EXPECT_EQ(vertexMismatches, 0u);
        const std::vector<uint8_t> near = RecordAs<uint8_t>(records, "near");
        ASSERT_EQ(near.size(), sizeof(TrnNearVertex) * kTrnNearVertices);
        // Has to start as null, since the build frees a buffer it is handed.
        TrnNearVertex *nearBuilt = nullptr;
        TrnChunkBuildNearVertices(&nearBuilt, terrain.get(), 1, 0);
        // The atlas layers' coordinates are the blending's, tested with it.
        uint32_t nearMismatches = 0;
        for (uint32_t i = 0; i < kTrnNearVertices; ++i) {
            TrnNearVertex model;
            std::memcpy(&model, near.data() + i * sizeof model, sizeof model);
            // Giving the model the built blend makes that field equal, so the byte comparison
            // below judges the rest of the vertex.
            std::memcpy(model.blend, nearBuilt[i].blend, sizeof model.blend);
            nearMismatches += std::memcmp(&model, &nearBuilt[i], sizeof model) != 0;
        }
        EXPECT_EQ(nearMismatches, 0u);
        TrnChunkFreeNearVertices(&nearBuilt);
        // The light task's rectangles: a chunk's 33 x 33 samples, the last
        // one reaching the extra column and row, then the rest.
        const std::vector<float> light = RecordAs<float>(records, "light");
        const std::vector<uint8_t> intensity = RecordAs<uint8_t>(records, "intensity");
        ASSERT_EQ(light.size(), 2u);
        ASSERT_EQ(intensity.size(), heights.size());
        terrain->tex.sunDir = {light[0], 0.0f, light[1]};
        // 7 marks a sample as not yet relit.
        for (uint32_t r = 0; r <= kSide; ++r)
            for (uint32_t c = 0; c <= kSide; ++c)
                *TrnTiledMapAt(&terrain->maps.intensity, c, r) = 7;
        // The last two arguments are an end column and row that are not included: 32 to 65 covers
        // samples 32..64, which is 33 x 33 = 1089 of the 4225.
        TrnTerrainRelight(terrain.get(), 32, 32, kSide + 1, kSide + 1);
        uint32_t relit = 0, untouched = 0;
        for (uint32_t r = 0; r <= kSide; ++r) {
            for (uint32_t c = 0; c <= kSide; ++c) {
                const uint8_t got = *TrnTiledMapAt(&terrain->maps.intensity, c, r);
                if (c >= 32 && r >= 32)
                    relit += got == intensity[r * (kSide + 1) + c];
                else
                    untouched += got == 7;
            }
        }
        EXPECT_EQ(relit, 33u * 33u);
        EXPECT_EQ(untouched, 65u * 65u - 33u * 33u);
        // Rows 0..31 in full, then columns 0..31 of rows 32..64: 2080 + 1056 samples, which
        // together with the 1089 above cover the map exactly once.
        TrnTerrainRelight(terrain.get(), 0, 0, kSide + 1, 32);
        TrnTerrainRelight(terrain.get(), 0, 32, 32, kSide + 1);
        uint32_t intensityMismatches = 0;
        for (uint32_t r = 0; r <= kSide; ++r)
            for (uint32_t c = 0; c <= kSide; ++c)
                intensityMismatches += *TrnTiledMapAt(&terrain->maps.intensity, c, r) != intensity[r * (kSide + 1) + c];
        EXPECT_EQ(intensityMismatches, 0u);
        for (uint32_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            // k counts the chunks row by row, so k = 2 is chunk (0, 1). Build overwrites the one
            // shared block, so a chunk's results must be compared before the next is built.
            Build(k % 2, k / 2);
            const std::vector<uint8_t> error = RecordAs<uint8_t>(records, "error" + std::to_string(k));
            const std::vector<uint8_t> lowest = RecordAs<uint8_t>(records, "lowest" + std::to_string(k));
            const std::vector<float> extremes = RecordAs<float>(records, "extremes" + std::to_string(k));
            ASSERT_EQ(error.size(), kTrnQuadSplittable);
            ASSERT_EQ(lowest.size(), 2 * kTrnQuadSplittable);
            ASSERT_EQ(extremes.size(), 2u);
            EXPECT_EQ(std::vector<uint8_t>(chunk.nodeError, chunk.nodeError + kTrnQuadSplittable), error);
            std::vector<uint8_t> got;
            for (uint32_t n = 0; n < kTrnQuadSplittable; ++n) {
                got.push_back(static_cast<uint8_t>(Lowest(n).first));
                got.push_back(static_cast<uint8_t>(Lowest(n).second));
            }
            EXPECT_EQ(got, lowest);
            EXPECT_EQ(chunk.maxHeight, extremes[0]);
            EXPECT_EQ(chunk.minHeight, extremes[1]);
        }
    }
}

// A raised sample shows along one path down the tree. The child numbering gives the path: 24 = 4 *
// 5 + 4 is the bottom-right child of 5, and 99 = 4 * 24 + 3 the bottom-left child of 24.
TEST_F(TrnBuild, RoughnessMarksOnlyTheNodesHoldingARaisedSample) {
    const struct {
        const char *name;
        uint32_t c, r;  // raised sample in chunk (0, 0), or kSide + 1 for none
        std::vector<uint32_t> rough;
    } cases[] = {
        {"flat chunk", kSide + 1, 0, {}},
        // Sample (1, 1) is the middle of node 85 (cells 0..1) inside 21, 5,
        // 1 and 0; over the whole chunk one sample averages out below 0.5.
        {"middle of a size-2 node", 1, 1, {1, 5, 21, 85}},
        // Sample (5, 7): node 24 (cells 4..7, 4..7), its bottom-left child 99
        // (cells 4..5, 6..7).
        {"middle of another size-2 node", 5, 7, {1, 5, 24, 99}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Also wipes the sample raised by the case before.
        Fill(10.0f);
        if (c.c <= kSide)
            Set(c.c, c.r, 10.0f + 96.0f);
        Build(0, 0);
        // Collected by rising node number, so the expected lists have to be sorted the same way.
        std::vector<uint32_t> rough;
        for (uint32_t n = 0; n < kTrnQuadSplittable; ++n)
            if (chunk.nodeError[n])
                rough.push_back(n);
        EXPECT_EQ(rough, c.rough);
        EXPECT_EQ(chunk.maxHeight, c.c <= kSide ? 106.0f : 10.0f);
        EXPECT_EQ(chunk.minHeight, 10.0f);
    }
    // Flat ground lit from 40 degrees: round(255 (1 - (1 - 0.6428)^4)).
    Fill(10.0f);
    // The sun's direction is the one left by the fixture's texture set-up. 1 - 0.6428 = 0.3572,
    // its fourth power is about 0.0163, and 255 * 0.9837 is about 250.8, which rounds to 251.
    TrnTerrainRelight(terrain.get(), 0, 0, kSide + 1, kSide + 1);
    uint32_t lit = 0;
    for (uint32_t r = 0; r <= kSide; ++r)
        for (uint32_t c = 0; c <= kSide; ++c)
            lit += *TrnTiledMapAt(&terrain->maps.intensity, c, r) == 251;
    EXPECT_EQ(lit, 65u * 65u);
}

// On this checkerboard the corners and middle of a size-2 node share one height and its four edge
// midpoints lie 2e9 away, so even the smallest nodes are far over the cap.
TEST_F(TrnBuild, SteepHeightsCapRoughnessAt255) {
    // Alternating heights of +-1e9: the unrounded figure is far beyond what
    // rounding accepts; the cap comes first.
    for (uint32_t r = 0; r <= kSide; ++r)
        for (uint32_t c = 0; c <= kSide; ++c)
            Set(c, r, (c + r) % 2 ? 1.0e9f : -1.0e9f);
    Build(1, 1);
    for (uint32_t n = 0; n < kTrnQuadSplittable; ++n)
        ASSERT_EQ(chunk.nodeError[n], 255) << n;
}

TEST_F(TrnBuild, LowestPointIsTheFirstOfEqualsInRowOrder) {
    Fill(3.0f);
    // Both in node 85 (samples 0..2); (2, 1) comes first in row order.
    Set(1, 2, -5.0f);
    // Row 1 comes before row 2, so this sample wins although its column is larger and it is set
    // later.
    Set(2, 1, -5.0f);
    Set(30, 30, -5.0f);  // a later node of the same height loses too
    Build(0, 0);
    EXPECT_EQ(Lowest(0), std::make_pair(2u, 1u));
    EXPECT_EQ(Lowest(85), std::make_pair(2u, 1u));
    // Node 86 (samples 2..4, 0..2) holds (2, 1) as well.
    EXPECT_EQ(Lowest(86), std::make_pair(2u, 1u));
    // Without a lower sample a node keeps its first sample.
    EXPECT_EQ(Lowest(340), std::make_pair(30u, 30u));
    EXPECT_EQ(chunk.minHeight, -5.0f);
}

TEST_F(TrnBuild, SlopeAtTheTerrainsEdgesUsesTheSampleItself) {
    Fill(0.0f);
    Set(kSide - 1, 5, 96.0f);
    Set(kSide, 4, 192.0f);
    Set(kSide, 5, 48.0f);
    Set(kSide, 6, 0.0f);
    const Vec3 edge = TrnChunkSampleSlope(terrain.get(), kSide, 5);
    // No column lies east of 64, so the sample's own 48 stands in for it: east minus west is 48 -
    // 96, over one cell's 96 units, giving -0.5.
    EXPECT_EQ(edge.x, (48.0f - 96.0f) / 96.0f);
    // North minus south: (192 - 0) / 96 = 2. These two samples lie two cells apart, which the
    // constant z of -2 matches.
    EXPECT_EQ(edge.y, 2.0f);
    EXPECT_EQ(edge.z, -2.0f);
    const Vec3 corner = TrnChunkSampleSlope(terrain.get(), 0, 0);
    EXPECT_EQ(corner.x, 0.0f);
    EXPECT_EQ(corner.y, 0.0f);
}

// The cache holds one chunk's array and goes by the chunk's coordinates, not by its heights. A
// changed height therefore stays unseen until the chunk is forgotten or another one takes its
// place.
TEST_F(TrnBuild, VertexArrayIsRebuiltOnlyForAnotherChunk) {
    Fill(5.0f);
    auto cache = std::make_unique<TrnVertexCache>();
    const uint16_t corner = TrnTables().vertexIndex[0];
    EXPECT_EQ(TrnChunkBuildVertexArray(cache.get(), terrain.get(), 1, 0)[corner].position.z, 5.0f);
    Set(32, 0, 9.0f);  // chunk (1, 0)'s first sample
    // The order of the steps matters: the first must still see the old 5, and the last shows that
    // asking for chunk 0 pushed chunk 1 out.
    const struct {
        const char *step;
        uint32_t cx;
        bool forget;
        float z;  // height of the chunk's first vertex
    } steps[] = {
        {"the same chunk again keeps the array", 1, false, 5.0f},
        {"after the chunk was forgotten", 1, true, 9.0f},
        {"another chunk", 0, false, 5.0f},
        {"back to the first", 1, false, 9.0f},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        // No chunk has column -1, so the next request cannot match what is cached.
        if (s.forget)
            cache->cx = -1;
        const TrnVertex *v = TrnChunkBuildVertexArray(cache.get(), terrain.get(), s.cx, 0);
        EXPECT_EQ(v[corner].position.z, s.z);
        EXPECT_EQ(v[corner].position.x, -1000.5f + 3072.0f * static_cast<float>(s.cx));
    }
    // The 33 texture coordinates stay 1/2048 inside the range 0 to 1 at both ends. Even steps put
    // entry 16 at 1/2048 + 16/32 * 2046/2048 = 0.5.
    EXPECT_EQ(TrnChunkUv[0], 1.0f / 2048.0f);
    EXPECT_EQ(TrnChunkUv[32], 2047.0f / 2048.0f);
    EXPECT_EQ(TrnChunkUv[16], 0.5f);
}

TEST_F(TrnBuild, NearDetailIndicesCutEachCellAlongTheSameDiagonal) {
    Fill(0.0f);
    TrnNearVertex *buffer = nullptr;
    TrnChunkBuildNearVertices(&buffer, terrain.get(), 0, 1);
    TrnChunkBuildNearVertices(&buffer, terrain.get(), 1, 1);  // frees the first
    std::vector<uint16_t> indices(kTrnNearIndices);
    TrnChunkBuildNearIndices(indices.data());
    // Every cell's two triangles cover its square once and wind the same
    // way (the signed areas in x, y agree); corners stay inside the cell.
    for (uint32_t k = 0; k < kTrnNearIndices / 6; ++k) {
        float area[2];
        for (uint32_t t = 0; t < 2; ++t) {
            // Six indices a cell, three a triangle. Cells share no vertices but own four each, so
            // cell 33 may use only vertices 132..135.
            const Vec3 &a = buffer[indices[6 * k + 3 * t]].position;
            const Vec3 &b = buffer[indices[6 * k + 3 * t + 1]].position;
            const Vec3 &c = buffer[indices[6 * k + 3 * t + 2]].position;
            area[t] = 0.5f * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
            for (uint32_t i = 0; i < 3; ++i)
                ASSERT_EQ(indices[6 * k + 3 * t + i] / 4, k);
        }
        ASSERT_EQ(area[0], area[1]) << k;
        // Two halves of 4608 make the cell's 9216. Exact equality is fair, as these coordinates
        // are multiples of 0.25 that a float holds without rounding.
        ASSERT_EQ(std::fabs(area[0] + area[1]), 96.0f * 96.0f) << k;
    }
    // Cell 33 is column 1, row 1, and its first vertex is its top-left corner, so it lies one cell
    // in from the chunk's corner on both axes.
    EXPECT_EQ(buffer[4 * 33].position.x, -1000.5f + 3072.0f + 96.0f);
    EXPECT_EQ(buffer[4 * 33].position.y, 777.25f - 3072.0f - 96.0f);
    TrnChunkFreeNearVertices(&buffer);
    EXPECT_EQ(buffer, nullptr);
}
