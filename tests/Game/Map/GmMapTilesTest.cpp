// The detail tile cache on an injected clock over the recording device:
// tiles load one a tick once their files are readable, fade in, go 10 s
// after their last request, load at once without fade when asked, and stay
// off for good once the device refuses the tile material. The tile
// pictures are DXT1 files written by gm_map_tile_dds.py; the file layer is
// a fake whose files become readable when the test says.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Gr/GrTexInt.h"
#include "Game/Map/GmMapApi.h"
#include "Game/Map/GmMapInt.h"
#include "Img/ImgApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace gm_map_tiles_test {

struct FakeFile {
    std::vector<uint8_t> bytes;
    // Only the readiness callback looks at this flag. The read callback hands out the bytes either
    // way, which lets an immediate request load a file still marked unreadable.
    bool readable = false;
    uint32_t opens = 0, closes = 0, reads = 0, frees = 0;
};

struct Fake {
    std::map<std::u16string, FakeFile> files;                       // by name
    std::map<std::pair<uint32_t, uint32_t>, std::u16string> names;  // (column, row) of row 3
    // Entries are never removed, so a handle keeps naming its file after the close, and two opens
    // of one file get different handles. Counting from 1 leaves the null handle to mean a failed
    // open.
    std::vector<std::u16string> open;                               // index + 1 is the handle
    CBitArray explored{};
    uint32_t width = 0, height = 0;
};
// The callback tables hold lambdas without captures, so this pointer is their way to the running
// test's fixture. SetUp sets it before the tables go in and TearDown clears it after they come
// out.
Fake *g_fake;

FakeFile &Of(HFile f) {
    // Handle 1 is entry 0. A null handle wraps to the largest index, and at() throws for it
    // instead of reading outside the vector.
    return g_fake->files.at(g_fake->open.at(reinterpret_cast<uintptr_t>(f) - 1));
}

const GmMapTileFiles kFakeFiles = {
    [](uint32_t worldRow, uint32_t column, uint32_t row) -> FileName {
        const auto it = g_fake->names.find({column, row});
        return worldRow == 3 && it != g_fake->names.end() ? it->second.c_str() : nullptr;
    },
    [](FileName name) -> HFile {
        const auto it = g_fake->files.find(name);
        if (it == g_fake->files.end())
            return nullptr;
        ++it->second.opens;
        g_fake->open.push_back(name);
        return reinterpret_cast<HFile>(uintptr_t(g_fake->open.size()));
    },
    [](HFile f) -> uint32_t { return Of(f).readable; },
    [](HFile f, uint32_t *size) -> void * {
        FakeFile &file = Of(f);
        ++file.reads;
        *size = uint32_t(file.bytes.size());
        // The caller gets the file's own storage, not a copy, so the bytes must not be resized
        // between the read and its free. The free callback therefore releases nothing and only
        // counts.
        return file.bytes.data();
    },
    [](HFile f, void *) { ++Of(f).frees; },
    [](HFile f) { ++Of(f).closes; },
};

const GmMapWorld kFakeWorld = {
    [] { return 0u; },
    [] { return 3u; },
    [] { return 0u; },
    [](MapRect *out) {
        *out = MapRect{0, 0, 0, 0};
    },
    [](uint32_t *w, uint32_t *h) -> const CBitArray * {
        *w = g_fake->width;
        *h = g_fake->height;
        // The size is read from the fixture on each call, so a test can change the grid after
        // SetUp. The array pointer is not null even at width 0; only the size tells that no grid
        // has arrived.
        return &g_fake->explored;
    },
    [](uint32_t *bytes) -> const uint8_t * {
        *bytes = 0;
        return nullptr;
    },
    [] { return 877u; },
    [] { return 0u; },
    [] { return 0u; },
    [] { return 0u; },
};

// Sets up the device, the fake world, the fake files and four tiles in row 0, all still
// unreadable. Creating the cache is left to each test, which can change files and grid first;
// whatever cache is still set at the end is destroyed in TearDown.
class GmMapTiles : public ::testing::Test {
protected:
    void SetUp() override {
        g_fake = &fake;
        device = GrRecordedDeviceOpen(backEnd);
        ASSERT_TRUE(device);
        GmMapSetWorldForTest(&kFakeWorld);
        GmMapSetTileFilesForTest(&kFakeFiles);
        // An explored grid of 64 x 32 cells (4 x 2 tiles), nothing explored.
        fake.width = 64;
        fake.height = 32;
        ArraySetCount(&fake.explored, 64, 1);
        std::memset(fake.explored.data, 0, 64 * sizeof(uint32_t));
        const CommandRun run =
            RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Map/gm_map_tile_dds.py") + " " +
                       dir.Path() + " t0 t1 t2 t3");
        ASSERT_EQ(run.status, 0) << run.output;
        for (uint32_t c = 0; c < 4; ++c)
            AddTile(c, 0, ReadFileBytes(dir.Path() + "/t" + std::to_string(c) + ".dds"));
    }
    void TearDown() override {
        // The cache goes first, while the file callbacks and the device are still in place: files
        // it holds open have to be closed here, before the loop below compares opens with closes.
        GmMapTileCacheDestroy(cache);
        for (const auto &[name, file] : fake.files)
            EXPECT_EQ(file.opens, file.closes) << "every opened tile file is closed";
        GmMapSetTileFilesForTest(nullptr);
        GmMapSetWorldForTest(nullptr);
        ArrayDestroy(&fake.explored);
        GrRecordedDeviceClose(device);
        g_fake = nullptr;
    }

    // A second call for the same tile replaces the bytes but keeps the readable flag and the
    // counters, because the name is the same and operator[] finds the existing entry. Tile (3, 0),
    // for example, is always tile3_0.
    void AddTile(uint32_t column, uint32_t row, std::vector<uint8_t> bytes) {
        const std::u16string name = u"tile" + WideOf(std::to_string(column) + "_" + std::to_string(row));
        fake.names[{column, row}] = name;
        fake.files[name].bytes = std::move(bytes);
    }
    FakeFile &File(uint32_t column, uint32_t row) { return fake.files.at(fake.names.at({column, row})); }

    // The alpha the collect gives the tile's model, or -1 when nothing was
    // appended.
    int Collected(uint32_t column, uint32_t row, float alpha) {
        CArray<HGrModel> list{};
        GmMapTileCacheCollect(cache, column, row, &list, alpha);
        int a = -1;
        // The top byte of the part colour is the alpha: 0xCC there reads as 204. Alpha 0 is a
        // valid result for a loaded tile, so only -1 means that none was appended.
        if (list.Count() == 1)
            a = int(GrModelFromHandle(list[0])->parts[0].color >> 24);
        EXPECT_LE(list.Count(), 1u);
        ArrayDestroy(&list);
        return a;
    }
    uint32_t Prepares() const {
        uint32_t n = 0;
        for (uint32_t code : backEnd.Codes())
            n += code == DDI_CMD_PREPARE_PROGRAM;
        return n;
    }
    // The explored values of a loaded tile's mesh.
    std::vector<float> MeshAlphas(uint32_t column, uint32_t row) {
        // An unloaded tile gives an empty vector, which is not equal to a full mesh of zeros;
        // comparing against kGmMapTileVertices values therefore checks the load as well.
        CArray<HGrModel> list{};
        GmMapTileCacheCollect(cache, column, row, &list, 1.0f);
        std::vector<float> a;
        if (list.Count() == 1) {
            const auto *g = static_cast<const GrGeoset *>(GrModelGetPartGeometry(GrModelFromHandle(list[0]), 0));
            EXPECT_EQ(g->vertexCount, kGmMapTileVertices);
            EXPECT_EQ(g->indices.Count(), kGmMapTileIndices);
            for (uint32_t v = 0; v < g->vertexCount; ++v) {
                GmMapTileVertex t;
                std::memcpy(&t, g->store->bytes.data + size_t(v) * sizeof t, sizeof t);
                a.push_back(t.a);
            }
        }
        ArrayDestroy(&list);
        return a;
    }

    Fake fake;
    TempDir dir;
    GrRecorder backEnd;
    HGrDevice device = nullptr;
    CMapTileCache *cache = nullptr;
};

TEST_F(GmMapTiles, LoadOneATickFadeInAndGoTenSecondsAfterTheLastRequest) {
    // (0, 0) and (1, 0) readable at once, (2, 0) from 2 s on, (3, 0) does
    // not decode, (0, 1) has no file, (1, 1) is a picture of 12 x 12 that no
    // texture takes. Ticks of 1/8 s, exact in binary.
    AddTile(3, 0, std::vector<uint8_t>(200, 0x5A));
    {
        const std::vector<uint32_t> texels(12 * 12, 0xFF808080u);
        const uint8_t *level = reinterpret_cast<const uint8_t *>(texels.data());
        CArray<uint8_t> odd{};
        ASSERT_EQ(ImgFileWriteMemory(u"odd.dds", &level, nullptr, kImgFmtArgb8888, ImgSize{12, 12}, 1, &odd), 1);
        AddTile(1, 1, std::vector<uint8_t>(odd.data, odd.data + odd.count));
        ArrayDestroy(&odd);
        File(1, 1).readable = true;
    }
    for (uint32_t c : {0u, 1u, 3u})
        File(c, 0).readable = true;
    cache = GmMapTileCacheCreate(3);
    const float dt = 0.125f;
    const std::pair<uint32_t, uint32_t> span[6] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}};
    uint32_t loaded = 0;
    int loadTick[4] = {-1, -1, -1, -1};
    // Ticks 0 to 96 run from 0 to 12 s: the other tiles are last requested at 1 s (tick 8) and go
    // at 11 s (tick 88), and the last second shows that tile (0, 0), still requested, stays.
    for (int tick = 0; tick <= 96; ++tick) {
        const float t = float(tick) * dt;
        File(2, 0).readable = t >= 2.0f;
        // The whole span until 1 s; after it only (0, 0).
        for (const auto &[c, r] : span)
            if (t <= 1.0f || (c == 0 && r == 0))
                GmMapTileCacheRequest(cache, c, r, t, false);
        // Requests come before the load step, which is why tile (0, 0) can load in tick 0.
        // Evicting last means that a tile requested in this tick has its new time before ages are
        // judged.
        GmMapTileCacheLoadStep(cache, dt);
        GmMapTileCacheEvict(cache, t);
        const GmMapTileCacheStatus s = GmMapTileCacheGetStatus(cache);
        ASSERT_LE(s.loaded, loaded + 1) << "at most one tile a tick, t " << t;
        loaded = s.loaded;
        for (uint32_t c = 0; c < 3; ++c)
            if (loadTick[c] < 0 && Collected(c, 0, 0.8f) >= 0)
                loadTick[c] = tick;
        // The count covers tiles without a file and tiles that failed to decode, hence 6. At
        // exactly 11.0 s the age is 10 s and five are already gone, so the limit itself counts as
        // expired.
        EXPECT_EQ(s.tiles, t < 11.0f ? 6u : 1u) << "t " << t;
        EXPECT_EQ(s.loading, kGmMapTilesWorking);
    }
    EXPECT_EQ(loadTick[0], 0);
    EXPECT_EQ(loadTick[1], 1) << "the second readable tile waits for the next tick";
    EXPECT_EQ(loadTick[2], 16) << "queued until its file arrived at 2 s";
    EXPECT_EQ(File(3, 0).reads, 1u) << "a tile that does not decode is not read again";
    EXPECT_EQ(File(3, 0).closes, 1u) << "and its file is closed at once";
    EXPECT_EQ(File(1, 1).reads, 1u) << "a picture of sides no texture takes is one that does not decode";
    EXPECT_EQ(File(1, 1).closes, 1u);
    EXPECT_EQ(Collected(0, 0, 0.8f), 204) << "faded in: floor(0.8 x 255)";
    EXPECT_EQ(Collected(1, 0, 0.8f), -1) << "evicted 10 s after its last request";
    EXPECT_EQ(Prepares(), 1u) << "the material is prepared once";
    for (uint32_t c = 0; c < 3; ++c)
        EXPECT_EQ(File(c, 0).frees, File(c, 0).reads);
}

TEST_F(GmMapTiles, TheFadeInRisesOverAQuarterSecond) {
    File(0, 0).readable = true;
    cache = GmMapTileCacheCreate(3);
    GmMapTileCacheRequest(cache, 0, 0, 0.0f, false);
    EXPECT_EQ(Collected(0, 0, 1.0f), -1) << "not loaded before its tick";
    const float dt = 0.0625f;
    const int want[5] = {63, 127, 191, 255, 255};  // floor((1 - fade / 0.25) x 255)
    // The step that loads a tile also takes its dt off the fade. After step 0, 0.1875 s of 0.25 s
    // are left, giving 0.25 x 255 = 63.75 and so 63; step 3 reaches 255 and step 4 must not go
    // past it.
    for (int k = 0; k < 5; ++k) {
        GmMapTileCacheLoadStep(cache, dt);
        EXPECT_EQ(Collected(0, 0, 1.0f), want[k]) << "step " << k;
    }
    EXPECT_EQ(Collected(0, 0, 0.5f), 127) << "the view's alpha on its own once faded";
    EXPECT_EQ(GmMapTileCacheGetStatus(cache).fading, 0u);
}

TEST_F(GmMapTiles, AnImmediateRequestLoadsAtOnceWithoutFade) {
    // Not readable yet: an immediate request forces the read.
    cache = GmMapTileCacheCreate(3);
    GmMapTileCacheRequest(cache, 1, 0, 0.0f, true);
    GmMapTileCacheRequest(cache, 2, 1, 0.0f, true);  // no file for it
    const GmMapTileCacheStatus s = GmMapTileCacheGetStatus(cache);
    // The tile without a file still gets an entry, but it is neither loaded nor left in the queue.
    EXPECT_EQ(s.tiles, 2u);
    EXPECT_EQ(s.loaded, 1u);
    EXPECT_EQ(s.queued, 0u);
    EXPECT_EQ(s.fading, 0u);
    EXPECT_EQ(Collected(1, 0, 0.5f), 127);
    EXPECT_EQ(Collected(2, 1, 0.5f), -1);
    // A second immediate request of the same tile only records the use.
    GmMapTileCacheRequest(cache, 1, 0, 5.0f, true);
    EXPECT_EQ(File(1, 0).reads, 1u);
    // At 14.9 s the tile used at 5 s is 9.9 s old, while (2, 1), last requested at 0 s, is past 10
    // s and goes. One tile is left.
    GmMapTileCacheEvict(cache, 14.9f);
    EXPECT_EQ(GmMapTileCacheGetStatus(cache).tiles, 1u) << "used at 5 s: kept until 15 s";
}

TEST_F(GmMapTiles, ARefusingDeviceTurnsDetailTilesOffForGood) {
    struct Case {
        const char *what;
        bool immediate;
    } cases[] = {{"queued load", false}, {"immediate load", true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        backEnd.results[DDI_CMD_PREPARE_PROGRAM] = kDdiFailed;
        for (uint32_t c = 0; c < 4; ++c)
            File(c, 0).readable = true;
        cache = GmMapTileCacheCreate(3);
        GmMapTileCacheRequest(cache, 0, 0, 0.0f, k.immediate);
        GmMapTileCacheRequest(cache, 1, 0, 0.0f, false);
        GmMapTileCacheLoadStep(cache, 0.1f);
        GmMapTileCacheLoadStep(cache, 0.1f);
        GmMapTileCacheStatus s = GmMapTileCacheGetStatus(cache);
        EXPECT_EQ(s.loading, kGmMapTilesDisabled);
        EXPECT_EQ(s.loaded, 0u);
        EXPECT_EQ(Prepares(), 1u) << "asked once";
        // The device accepting later changes nothing: new requests create
        // nothing and queued tiles stay unloaded.
        backEnd.results.erase(DDI_CMD_PREPARE_PROGRAM);
        GmMapTileCacheRequest(cache, 2, 0, 1.0f, true);
        GmMapTileCacheRequest(cache, 3, 0, 1.0f, false);
        GmMapTileCacheLoadStep(cache, 0.1f);
        s = GmMapTileCacheGetStatus(cache);
        // Queued: both requests make entries before the first load step meets the refusal.
        // Immediate: the first request meets it itself, so later ones add nothing and one entry
        // remains.
        EXPECT_EQ(s.tiles, k.immediate ? 1u : 2u) << "the immediate load refuses before the second request";
        EXPECT_EQ(s.loaded, 0u);
        EXPECT_EQ(Collected(0, 0, 1.0f), -1);
        EXPECT_EQ(File(2, 0).opens, 0u);
        // The refusal is remembered by the cache, so the next round needs a new one. Clearing the
        // recorder makes its prepare count start from 0 again.
        GmMapTileCacheDestroy(cache);
        cache = nullptr;
        backEnd.Clear();
    }
}

TEST_F(GmMapTiles, RefreshRebuildsOnlyTheLoadedTilesInTheRectangle) {
    cache = GmMapTileCacheCreate(3);
    for (uint32_t c = 0; c < 3; ++c)
        GmMapTileCacheRequest(cache, c, 0, 0.0f, true);
    for (uint32_t c = 0; c < 3; ++c)
        for (float a : MeshAlphas(c, 0))
            ASSERT_EQ(a, 0.0f) << "nothing explored yet";
    // Everything explored now; only tile 1 is refreshed (negative start
    // taken as 0, the end exclusive).
    std::memset(fake.explored.data, 0xFF, 64 * sizeof(uint32_t));
    const int32_t rect[4] = {1, -5, 2, 1};
    GmMapTileCacheRefreshExplored(cache, rect);
    // The explored values are baked into a mesh when it is built, so tiles outside the rectangle
    // keep showing the old grid.
    EXPECT_EQ(MeshAlphas(0, 0), std::vector<float>(kGmMapTileVertices, 0.0f));
    const std::vector<float> refreshed = MeshAlphas(1, 0);
    ASSERT_EQ(refreshed.size(), kGmMapTileVertices);
    // With four vertices a cell and 16 cells a row, 4 * 17 starts cell (1, 1) and 4 * (16 * 15)
    // starts the first cell of the bottom row. Vertex 0 lies on the grid's top edge with two
    // explored cells below it and two outside above, hence 0.5.
    EXPECT_EQ(refreshed[4 * 17], 1.0f) << "cells away from the grid's edge are fully explored";
    EXPECT_EQ(refreshed[0], 0.5f) << "the top row borders cells outside the grid";
    EXPECT_EQ(refreshed[4 * (16 * 15)], 1.0f);
    EXPECT_EQ(MeshAlphas(2, 0), std::vector<float>(kGmMapTileVertices, 0.0f));
}

TEST_F(GmMapTiles, TheTableGrowsWhileBucketsAreLongAndStopsAt1024) {
    cache = GmMapTileCacheCreate(3);
    EXPECT_EQ(GmMapTileCacheGetStatus(cache).buckets, 8u);
    // All requests carry time 0 and no file is readable, so this fills the table with 10,000
    // entries and loads nothing. At 1,024 buckets that is nearly ten a bucket on average.
    for (uint32_t r = 0; r < 100; ++r)
        for (uint32_t c = 0; c < 100; ++c)
            GmMapTileCacheRequest(cache, c, r, 0.0f, false);
    const GmMapTileCacheStatus s = GmMapTileCacheGetStatus(cache);
    EXPECT_EQ(s.tiles, 10000u) << "tiles without files are kept, simply not drawn";
    EXPECT_EQ(s.buckets, 1024u);
    // A repeated request finds the existing entry and only moves its time to 9 s. At 10 s the
    // other 9,999 are exactly 10 s old and go.
    GmMapTileCacheRequest(cache, 99, 99, 9.0f, false);
    GmMapTileCacheEvict(cache, 10.0f);
    EXPECT_EQ(GmMapTileCacheGetStatus(cache).tiles, 1u) << "the lookup finds the one tile used at 9 s";
}

// The coarse textures: 2 x 2 DXT3 textures of 16 x 16 texels (an explored
// grid 8 cells wide matches them), every alpha nibble 8 before an update.
class GmMapCoarse : public GmMapTiles {
protected:
    void MakeCoarse() {
        for (HGrTexture &t : coarse) {
            if (t)
                HandleClose(HandleOf(t));
            ImgImage image = GrImageCreate(kImgFmtDxt3, ImgSize{kSide, kSide}, 1, nullptr);
            // A DXT3 block covers 4 x 4 texels in 16 bytes, so 16 x 16 texels take 16 blocks. The
            // first 8 bytes hold a 4-bit alpha for each texel, here 8; the last 8 hold colour,
            // filled with a pattern that Alpha checks for.
            for (uint32_t b = 0; b < kSide * kSide / 16; ++b) {
                std::memset(image[0] + 16 * b, 0x88, 8);
                std::memset(image[0] + 16 * b + 8, 0x3C, 8);
            }
            t = GrTextureCreate(image, kImgFmtDxt3, ImgSize{kSide, kSide}, 1,
                                GR_TEX_TAKE_IMAGE | GR_TEX_KEEP_COPY | GR_TEX_NO_MIPS | GR_TEX_EDITABLE);
            ASSERT_TRUE(t);
        }
    }
    void TearDown() override {
        for (HGrTexture t : coarse)
            if (t)
                HandleClose(HandleOf(t));
        GmMapTiles::TearDown();
    }
    // The 4-bit alpha of coarse texel (x, y) of the 32 x 32 area, read from
    // the texture's own copy; colour bytes other than the fixture's count as
    // a failure (the copy writes the alpha alone).
    uint32_t Alpha(uint32_t x, uint32_t y) {
        ImgFormat format = kImgFmtNone;
        ImgSize size{};
        const uint8_t *level =
            GrTexture2dResolve(coarse[(y / kSide) * 2 + x / kSide], nullptr)->GetLevel(0, &format, &size);
        EXPECT_EQ(format, kImgFmtDxt3);
        const uint32_t lx = x % kSide, ly = y % kSide;
        // For (20, 6): texture 1, local (4, 6), block 1 * 4 + 1 = 5 at byte 80. Its texel is 2 * 4
        // + 0 = 8, the low nibble of byte 4, since even texels use the low half of a byte.
        const uint8_t *block = level + 16 * ((ly / 4) * (kSide / 4) + lx / 4);
        for (uint32_t b = 8; b < 16; ++b)
            EXPECT_EQ(block[b], 0x3C) << "colour half of the block at (" << x << ", " << y << ")";
        const uint32_t t = (ly % 4) * 4 + lx % 4;
        return (block[t / 2] >> ((t & 1) * 4)) & 15;
    }
    void Update(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        const uint32_t rect[4] = {x0, y0, x1, y1};
        GmMapTileCacheCoarseAlpha(cache, GmMapCoarseTextures{coarse, 2, 2, kSide}, rect);
        GrTextureFrameUpdate();
    }

    static constexpr uint32_t kSide = 16;
    HGrTexture coarse[4] = {};
};

TEST_F(GmMapCoarse, ChangedPartsArePowerOfTwoImagesCopiedWhereTheyBelong) {
    // Before the grid arrives (width 0) every written texel is fully
    // explored, which shows exactly which texels each update wrote.
    fake.width = fake.height = 0;
    cache = GmMapTileCacheCreate(3);
    struct Case {
        const char *what;
        // The second case traced: x 5 to 11 starts at 4, which makes 7 texels, raised to 8, so 4
        // to 12; y 2 to 7 starts at 0 and likewise becomes 0 to 8. In the third, x 4 to 16 needs
        // 16 texels, which fit a texture only from 0.
        uint32_t rect[4];
        uint32_t written[2][4];  // {x0, y0, x1, y1} of the area, up to two parts
    } cases[] = {
        {"one cell: its 4 x 4 block", {5, 6, 6, 7}, {{4, 4, 8, 8}, {}}},
        {"starts lowered to whole blocks, 7 x 7 raised to 8 x 8", {5, 2, 11, 7}, {{4, 0, 12, 8}, {}}},
        {"12 texels raised to 16 start back at the texture's edge", {4, 0, 16, 3}, {{0, 0, 16, 4}, {}}},
        {"across two textures: a part in each", {12, 8, 20, 12}, {{12, 8, 16, 12}, {16, 8, 20, 12}}},
        {"past the area: cut at its edge, moved back inside", {20, 28, 40, 40}, {{16, 28, 32, 32}, {}}},
        {"an empty rectangle writes nothing", {9, 9, 9, 20}, {{}, {}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        MakeCoarse();
        Update(k.rect[0], k.rect[1], k.rect[2], k.rect[3]);
        uint32_t wrong = 0;
        for (uint32_t y = 0; y < 2 * kSide; ++y)
            for (uint32_t x = 0; x < 2 * kSide; ++x) {
                bool in = false;
                for (const auto &w : k.written)
                    in |= x >= w[0] && x < w[2] && y >= w[1] && y < w[3];
                const uint32_t want = in ? 15 : 8;
                if (Alpha(x, y) != want && wrong++ < 4)
                    ADD_FAILURE() << "texel (" << x << ", " << y << ") alpha " << Alpha(x, y) << ", want " << want;
            }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(GmMapCoarse, AGridOfAnotherWidthIsReadInsideItAndLoggedOnce) {
    // Fully explored, 4 cells wide where the textures want 8: cells 4 and
    // up count as unexplored instead of reaching an assertion.
    fake.width = 4;
    fake.height = 8;
    std::memset(fake.explored.data, 0xFF, 64 * sizeof(uint32_t));
    cache = GmMapTileCacheCreate(3);
    MakeCoarse();
    LogCapture log;
    Update(0, 0, 32, 32);
    Update(0, 0, 32, 32);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("explored grid 4 cells wide"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("explored grid"), lines.rfind("explored grid")) << "one line per cache:\n" << lines;
    // Eight cells over 32 texels make 4 texels a cell, so texel 6 is in cell 1, texel 14 in cell 3
    // and texel 20 in cell 5.
    EXPECT_EQ(Alpha(6, 6), 15u) << "cell (1, 1): inside, explored all round";
    EXPECT_EQ(Alpha(20, 6), 0u) << "cell (5, 1): outside the grid";
    EXPECT_EQ(Alpha(30, 30), 0u);
    EXPECT_GT(Alpha(14, 6), 0u) << "cell (3, 1) borders unexplored cells: partly";
    EXPECT_LT(Alpha(14, 6), 15u);
}

}  // namespace gm_map_tiles_test
