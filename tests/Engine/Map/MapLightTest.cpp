// The Light and VisData chunks: lights made from the generator's map, the
// header and size checks, the run-length codes of the vis data applied to a
// block's heights, and vis data that fails its check leaving the map
// without it.
#include <cmath>
#include <vector>

#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/MapLight.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Mdl/MdlPriv.h"
#include "MapTestFiles.h"
#include "MapTestUtil.h"
#include "TestSupport/TestSupport.h"

namespace {

using maptest::Put16;
using maptest::Put32;
using maptest::PutF;

// One light as the chunk stores it: five 32-bit words, three colour bytes and the code byte, 24
// bytes in all. Positions are signed whole numbers here, while the loaded records hold floats.
struct LightEntry {
    int32_t x, y, z;
    uint32_t start, end;
    uint8_t colour[3];
    uint8_t code;
};

// Builds a chunk of a 7-byte header (magic, version byte, 16-bit count) followed by the entries. A
// negative `count` writes the true number of entries; another value goes in as given, so the
// header can claim more than follows. `LightChunk({e}, 2, 2)` is 7 + 24 = 31 bytes but declares
// two entries.
Bytes LightChunk(const std::vector<LightEntry> &entries, uint32_t version = 2, int32_t count = -1) {
    Bytes b = {'L', 'I', 'T', 'E', uint8_t(version)};
    Put16(&b, uint16_t(count < 0 ? entries.size() : uint32_t(count)));
    for (const LightEntry &e : entries) {
        for (uint32_t v : {uint32_t(e.x), uint32_t(e.y), uint32_t(e.z), e.start, e.end})
            Put32(&b, v);
        b.insert(b.end(), e.colour, e.colour + 3);
        b.push_back(e.code);
    }
    return b;
}

// A VisData chunk over `columns` x `rows` blocks with the given records
// (block index -> scale, bias, raw stream).
struct VisBlock {
    // Row times columns plus column: in a 2 x 2 table, index 3 is applied as block (1, 1) and
    // index 1 as block (1, 0).
    uint32_t index;
    // A code's height is code * scale + bias.
    float scale, bias;
    Bytes stream;
};
// Lays out a 16-byte header (magic, the `zero` word, margin, data size), then one 32-bit offset
// per block, then the records. Columns and rows aren't written, so a test must pair the chunk with
// a map rectangle that gives the same table.
Bytes VisChunk(uint32_t columns, uint32_t rows, const std::vector<VisBlock> &blocks, float margin = 300.0f,
               uint32_t zero = 0) {
    Bytes table, records;
    // A block without a record keeps this offset, which must load as "nothing to apply" and not as
    // an offset outside the data.
    std::vector<uint32_t> offsets(size_t(columns) * rows, 0xffffffffu);
    for (const VisBlock &blk : blocks) {
        // Offsets count from the start of the table, not of the chunk. With 2 x 2 blocks the first
        // record is at 16; if its stream has 6 bytes, the next one is at 16 + 8 + 6 = 30.
        offsets[blk.index] = uint32_t(4 * offsets.size() + records.size());
        PutF(&records, blk.scale);
        PutF(&records, blk.bias);
        records.insert(records.end(), blk.stream.begin(), blk.stream.end());
    }
    for (uint32_t o : offsets)
        Put32(&table, o);
    Bytes b = {'V', 'I', 'S', 'D'};
    Put32(&b, zero);
    PutF(&b, margin);
    // The size covers table and records but not the 16 header bytes.
    Put32(&b, uint32_t(table.size() + records.size()));
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), records.begin(), records.end());
    return b;
}

// A stream of one code for every entry: the code, again, and 254 more.
Bytes Fill(uint8_t code) {
    // Two equal codes are followed by a count of further repeats, and 1 + 1 + 254 = 256 fills one
    // block exactly.
    return {code, code, 254};
}

// A square of 6144 around the origin, used with the 2 x 2 tables below. The loader is given this
// rectangle and the chunk, so it is what the table's size can be worked out from.
MapParams Rect6144() {
    MapParams p{};
    p.rect = {-3072.0f, -3072.0f, 3072.0f, 3072.0f};
    return p;
}

// The 256 entries of one block, each with the same low. A smaller number is a higher place, so a
// coded height replaces a low just when it is numerically smaller.
std::vector<MapVisEntry> Heights(float low) {
    return std::vector<MapVisEntry>(256, MapVisEntry{low, 0.0f});
}

// The vis margin and the light state outlive a single map, so they are put back on both sides of
// each test.
class MapLightChunks : public ::testing::Test {
protected:
    void SetUp() override {
        GrLightResetForTest();
        MapVisSetMargin(kMapVisDefaultMargin);
    }
    void TearDown() override {
        MapVisSetMargin(kMapVisDefaultMargin);
        GrLightResetForTest();
        GrIdResetForTest();
    }
};

}  // namespace

// Loads a whole generated map and follows each light from its record to the graphics light behind
// its handle.
TEST_F(MapLightChunks, GeneratedMapMakesEveryLightWithItsRecord) {
    const Bytes image = Generated("frame.bloated");
    ASSERT_FALSE(image.empty());
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    CMap *map = MapDataLoad(kMapKindClient, u"frame", 0, uint32_t(image.size()), image.data(), &progress);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->light, nullptr);
    // The generator's three entries (tests/worldgen/chunks_light.py).
    struct Want {
        float x, y, z, start, end;
        uint8_t colour[3];
        // The wanted values fit code * 0.234375 - 30: code 128 gives 0, code 0 gives -30 and code
        // 255 gives 29.765625.
        float intensity;
    } const want[] = {{100, -200, -300, 50, 400, {10, 20, 30}, 0.0f},
                      {-1, 2, 3, 0, 0, {255, 0, 128}, -30.0f},
                      {3000, 3000, -10, 1000, 5000, {1, 2, 3}, 255 * 0.234375f - 30.0f}};
    // Both counts are asserted before the loop, which uses one index for the record and for its
    // light.
    ASSERT_EQ(map->light->records.count, 3u);
    ASSERT_EQ(map->light->lights.count, 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        const MapLightRecord &r = map->light->records[i];
        const Want &w = want[i];
        EXPECT_EQ(r.x, w.x);
        EXPECT_EQ(r.y, w.y);
        EXPECT_EQ(r.z, w.z);
        EXPECT_EQ(r.rangeStart, w.start);
        EXPECT_EQ(r.rangeEnd, w.end);
        // Exact comparison works because 0.234375 is 15/64, which a float holds without rounding.
        EXPECT_EQ(r.intensity, w.intensity);
        const CGrLight *l = GrLightFromHandle(map->light->lights[i]);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->type, GR_LIGHT_POINT);
        EXPECT_EQ(l->vector.x, w.x);
        EXPECT_EQ(l->vector.y, w.y);
        EXPECT_EQ(l->vector.z, w.z);
        EXPECT_EQ(l->rangeStart, w.start);
        EXPECT_EQ(l->rangeEnd, w.end);
        for (uint32_t c = 0; c < 3; ++c) {
            EXPECT_EQ(r.color[c], w.colour[c]);
            // The division by 255 rounds, so this comparison allows for it. Colour 255 at
            // intensity -30 gives -30: negative light is kept and not clamped to 0.
            EXPECT_FLOAT_EQ(l->color[c], w.colour[c] / 255.0f * w.intensity);
            EXPECT_EQ(l->secondary[c], l->color[c]);
        }
    }
    // The vis data came with its margin; the triangle among the occluders
    // was skipped.
    ASSERT_NE(map->visData, nullptr);
    // Loading the map changed the global margin from the default that SetUp stored.
    EXPECT_EQ(MapVisGetMargin(), 320.0f);
    EXPECT_EQ(map->visData->columns, 2u);
    EXPECT_EQ(map->visData->rows, 2u);
    MapDataDestroy(map);
}

// A refused chunk must leave the list empty, even when some of its entries could be read.
TEST_F(MapLightChunks, LightChunkIsTakenWholeOrNotAtAll) {
    const LightEntry e{1, 2, 3, 4, 5, {6, 7, 8}, 9};
    struct Case {
        const char *what;
        Bytes chunk;
        int ok;
        // Expected size of both arrays. For the count of 2 with one entry present it is 0, not 1.
        uint32_t lights;
    } const cases[] = {
        {"count 0", LightChunk({}), 1, 0},
        {"two entries", LightChunk({e, e}), 1, 2},
        {"count beyond the entries", LightChunk({e}, 2, 2), 0, 0},
        {"version 3", LightChunk({e}, 3), 0, 0},
        {"header only to the version", Bytes{'L', 'I', 'T', 'E', 2}, 0, 0},
        {"wrong magic", Bytes{'L', 'I', 'T', 'X', 2, 0, 0}, 0, 0},
        {"empty", Bytes{}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new list, since the load fills a list that exists already and a
        // leftover light would spoil the counts.
        MapLightList *list = MapLightCreate();
        // The empty case passes size 0 with a null pointer, which the load must refuse without
        // reading it.
        EXPECT_EQ(MapLightLoad(list, uint32_t(c.chunk.size()), c.chunk.empty() ? nullptr : c.chunk.data()), c.ok);
        EXPECT_EQ(list->records.count, c.lights);
        EXPECT_EQ(list->lights.count, c.lights);
        MapLightDestroy(list);
    }
}

TEST_F(MapLightChunks, VisDataRunsApplyCodesAndLowerOnlyHigherLows) {
    // 5, 5, 3: code 5 for five entries; then code 0 (unchanged) for the
    // rest, as 0, 0, 249.
    Bytes stream = {5, 5, 3, 0, 0, 249};
    const MapParams p = Rect6144();
    // Block 3's record is written before block 1's, so the offsets (16 and 30) don't rise with the
    // block index.
    const Bytes chunk = VisChunk(2, 2, {{3, 10.0f, -100.0f, stream}, {1, 1.0f, 0.0f, Fill(7)}});
    MapVisData *vis = MapVisDataLoad(&p, uint32_t(chunk.size()), chunk.data());
    ASSERT_NE(vis, nullptr);
    EXPECT_EQ(MapVisGetMargin(), 300.0f);

    std::vector<MapVisEntry> h = Heights(0.0f);
    h[2].low = -200.0f;  // already higher than the coded height (-50): kept
    // Column 1, row 1 selects index 3, where code 5 becomes 5 * 10 - 100 = -50.
    MapVisDataApply(vis, 1, 1, h.data());
    for (uint32_t i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        const float want = i == 2 ? -200.0f : i < 5 ? -50.0f : 0.0f;
        EXPECT_EQ(h[i].low, want);
        EXPECT_EQ(h[i].high, 0.0f);
    }
    // Block (1, 0), code 7 everywhere: a low of 3 is already higher.
    std::vector<MapVisEntry> g = Heights(3.0f);
    MapVisDataApply(vis, 1, 0, g.data());
    EXPECT_EQ(g[0].low, 3.0f);
    // The same block again from the other side: 7 * 1 + 0 = 7 is smaller than 10, so it is taken.
    g = Heights(10.0f);
    MapVisDataApply(vis, 1, 0, g.data());
    EXPECT_EQ(g[255].low, 7.0f);
    // No record, and blocks outside the table: unchanged.
    for (auto [bx, by] : {std::pair{0, 0}, {0, 1}, {2, 0}, {0, 2}, {-1, 0}, {0, -1}}) {
        // 1000 is larger than both coded heights, so a record applied here by mistake would change
        // entry 0.
        std::vector<MapVisEntry> u = Heights(1000.0f);
        MapVisDataApply(vis, bx, by, u.data());
        EXPECT_EQ(u[0].low, 1000.0f);
        EXPECT_EQ(u[255].low, 1000.0f);
    }
    MapVisDataDestroy(vis);
}

// Each case spoils one thing in a chunk. The margin must still be the default after each, so it
// may be stored only once the whole chunk, down to the last stream, has passed.
TEST_F(MapLightChunks, VisDataThatFailsItsCheckGivesNoneAndKeepsTheMargin) {
    const MapParams p = Rect6144();
    Bytes overshoot = {9, 9, 255};   // 257 entries
    Bytes shortRun = {9, 9, 200};    // 202 entries, then the data ends
    Bytes countMissing = {1, 2, 2};  // the repeat count lies past the end
    Bytes good = VisChunk(2, 2, {{0, 1.0f, 0.0f, Fill(3)}});
    Bytes farOffset = good;
    // The table starts at byte 16, so this is a byte of block 0's offset.
    farOffset[16] = 0xF0;  // block 0's offset far past the data
    Bytes shortTable = VisChunk(2, 2, {});
    shortTable.resize(shortTable.size() - 4);
    // The size is rewritten to the 12 bytes left, so header and data agree and just the table is
    // too small: three offsets where 2 x 2 blocks need four.
    shortTable[12] = uint8_t(shortTable.size() - 16);
    Bytes cut = good;
    cut.pop_back();  // the declared size no longer fits
    struct Case {
        const char *what;
        Bytes chunk;
    } const cases[] = {
        {"second word not 0", VisChunk(2, 2, {}, 50.0f, 1)},
        {"runs beyond the block", VisChunk(2, 2, {{0, 1.0f, 0.0f, overshoot}})},
        {"stream ends early", VisChunk(2, 2, {{3, 1.0f, 0.0f, shortRun}})},
        {"repeat count missing", VisChunk(2, 2, {{3, 1.0f, 0.0f, countMissing}})},
        {"record header cut", VisChunk(2, 2, {{3, 1.0f, 0.0f, {}}})},
        {"offset outside the data", farOffset},
        {"table larger than the data", shortTable},
        {"data size beyond the chunk", cut},
        {"wrong magic", Bytes{'V', 'I', 'S', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"header cut", Bytes{'V', 'I', 'S', 'D', 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MapVisDataLoad(&p, uint32_t(c.chunk.size()), c.chunk.data()), nullptr);
        EXPECT_EQ(MapVisGetMargin(), kMapVisDefaultMargin);
    }
    // The unaltered chunk loads, which shows that the refusals come from the changes made to its
    // copies.
    MapVisData *vis = MapVisDataLoad(&p, uint32_t(good.size()), good.data());
    EXPECT_NE(vis, nullptr);
    MapVisDataDestroy(vis);

    // A whole map with such a chunk still loads, without vis data.
    const Bytes image = RiffImage(3, {{MapChunkMakeId(kMapChunkHeader, kMapFormBloated), HeaderBytes()},
                                      {MapChunkMakeId(kMapChunkVisData, kMapFormBloated), cases[0].chunk}});
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    CMap *map = MapDataLoad(kMapKindClient, u"v", 0, uint32_t(image.size()), image.data(), &progress);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->visData, nullptr);
    MapDataDestroy(map);
}

TEST_F(MapLightChunks, GeneratedVisDataMatchesTheWritersCodes) {
    const Bytes image = Generated("frame.bloated");
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    CMap *map = MapDataLoad(kMapKindClient, u"frame", 0, uint32_t(image.size()), image.data(), &progress);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->visData, nullptr);
    // Block (0, 0): scale -10, bias 100; codes 0 x 16, 5 x 16, then (i x 7)
    // mod 256 (tests/worldgen/chunks_light.py).
    std::vector<MapVisEntry> h = Heights(0.0f);
    MapVisDataApply(map->visData, 0, 0, h.data());
    for (uint32_t i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        const uint32_t code = i < 16 ? 0 : i < 32 ? 5 : ((i - 32) * 7) % 256;
        const float coded = float(code) * -10.0f + 100.0f;
        // Code 5 gives 50 and code 7 gives 30, neither below 0, so the low stays 0; code 14 at i =
        // 34 gives -40 and is taken. At i = 69 the code has wrapped to 259 - 256 = 3 and the low
        // stays again.
        EXPECT_EQ(h[i].low, code && coded < 0.0f ? coded : 0.0f);
    }
    std::vector<MapVisEntry> g = Heights(0.0f);
    MapVisDataApply(map->visData, 1, 1, g.data());
    EXPECT_EQ(g[0].low, -200.0f);
    EXPECT_EQ(g[255].low, -200.0f);
    MapDataDestroy(map);
}

// Opening must reset the margin before the chunks load: a reset afterwards would lose the 320, and
// none at all would carry it into the default map.
TEST_F(MapLightChunks, OpeningAMapKeepsItsVisDataMarginAndTheNextMapStartsAfresh) {
    ModelResetForTest();
    const std::u16string path = ProgramPath(std::string(VdWorldgenDir()) + "/frame.bloated");
    ASSERT_EQ(MapOpen(path.c_str(), 0, nullptr, 0), 1);
    EXPECT_NE(MapGetCurrent()->visData, nullptr);
    EXPECT_EQ(MapVisGetMargin(), 320.0f);
    ASSERT_EQ(MapOpen(u"(null)", 0, nullptr, 0), 1);
    EXPECT_EQ(MapVisGetMargin(), kMapVisDefaultMargin);
    MapUnload();
    ModelResetForTest();
}
