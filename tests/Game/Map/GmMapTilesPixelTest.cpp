// A detail tile drawn on the software device: its picture shows where the
// character explored and the background where it did not, through the
// tile material's stages and the common fade texture.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Engine/Dx/DxModelFixture.h"
#include "Engine/Gr/GrModel.h"
#include "Game/Map/GmMapApi.h"
#include "Game/Map/GmMapInt.h"
#include "Img/ImgApi.h"

namespace gm_map_tiles_pixel_test {

constexpr uint32_t kTarget = 32;
constexpr uint32_t kClear = 0xFF000000, kPicture = 0xFF20C040;

std::vector<uint8_t> g_tile;
CBitArray *g_explored = nullptr;

const GmMapTileFiles kFiles = {
    [](uint32_t, uint32_t column, uint32_t row) -> FileName { return column == 0 && row == 0 ? u"tile" : nullptr; },
    [](FileName) { return reinterpret_cast<HFile>(uintptr_t(1)); },
    [](HFile) { return 1u; },
    [](HFile, uint32_t *size) -> void * {
        *size = uint32_t(g_tile.size());
        return g_tile.data();
    },
    [](HFile, void *) {},
    [](HFile) {},
};
const GmMapWorld kWorld = {
    [] { return 0u; },
    [] { return 0u; },
    [] { return 0u; },
    [](MapRect *out) {
        *out = MapRect{0, 0, 0, 0};
    },
    [](uint32_t *w, uint32_t *h) -> const CBitArray * {
        *w = *h = 16;
        return g_explored;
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

std::vector<uint8_t> Dds(uint32_t w, uint32_t h, const std::vector<uint32_t> &texels) {
    const uint8_t *level = reinterpret_cast<const uint8_t *>(texels.data());
    CArray<uint8_t> bytes{};
    EXPECT_EQ(ImgFileWriteMemory(u"t.dds", &level, nullptr, kImgFmtArgb8888, ImgSize{w, h}, 1, &bytes), 1);
    std::vector<uint8_t> out(bytes.data, bytes.data + bytes.count);
    ArrayDestroy(&bytes);
    return out;
}

class GmMapTilesPixel : public DxModelTest {
protected:
    GmMapTilesPixel() : DxModelTest(kTarget, kTarget) {}
};

TEST_F(GmMapTilesPixel, TheTileShowsWhereExploredAndTheBackgroundElsewhere) {
    // The picture: one opaque colour. The common texture: white, its alpha
    // rising from 0 to 255 along u (the explored value).
    g_tile = Dds(512, 512, std::vector<uint32_t>(512 * 512, kPicture));
    std::vector<uint32_t> ramp(64 * 4);
    for (uint32_t x = 0; x < 64; ++x)
        for (uint32_t y = 0; y < 4; ++y)
            ramp[y * 64 + x] = (uint32_t(x * 255 / 63) << 24) | 0xFFFFFF;
    const std::vector<uint8_t> common = Dds(64, 4, ramp);
    uint32_t error = 0;
    HFile file = FileOpenStream(nullptr, 52024, 0, kFileWrite, &error);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(FileWrite(file, common.data(), uint32_t(common.size())));
    HandleClose(HandleOf(file));
    // The left half of the tile's 16 x 16 cells explored.
    // 16 cells a row: two rows a word, columns 0..7 of each.
    CBitArray explored{};
    for (uint32_t w = 0; w < 8; ++w)
        ArrayPush(&explored, 0x00FF00FFu);
    g_explored = &explored;
    GmMapSetWorldForTest(&kWorld);
    GmMapSetTileFilesForTest(&kFiles);

    CMapTileCache *cache = GmMapTileCacheCreate(0);
    GmMapTileCacheRequest(cache, 0, 0, 0.0f, true);
    CArray<HGrModel> list{};
    GmMapTileCacheCollect(cache, 0, 0, &list, 1.0f);
    ASSERT_EQ(list.Count(), 1u);
    std::vector<uint32_t> pixels(kTarget * kTarget, 0xDEADBEEF);
    auto at = [&](uint32_t col, uint32_t row) { return pixels[row * kTarget + col] & 0xFFFFFF; };
    // The common texture arrives from the archive's reader: each frame
    // waits for the file work first, until the picture shows.
    for (int frame = 0; frame < 60 && at(4, 16) != (kPicture & 0xFFFFFF); ++frame) {
        WaitForFileWork();
        GrDeviceClear(d, 3, &kClear);
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        // World map pixels 0..512 across, y negated: -512..0 up the target.
        GrTransOrtho(GR_TRANS_PROJECTION, RectF{0.0f, -512.0f, 512.0f, 0.0f}, 1.0f);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrTransLoadIdentity(GR_TRANS_MODEL);
        GrModelSetTransform(list[0], 0);
        GrModelGroup(1, &list[0]);
        GrDeviceRenderModels(d, 1, &list[0], 0);
        const DdiReadBackSize size{kTarget, kTarget};
        GrDeviceReadBack(d, kImgFmtArgb8888, &size, pixels.data());
        GrDeviceEndFrame(d);
    }
    EXPECT_EQ(at(4, 16), kPicture & 0xFFFFFF) << "explored: the picture";
    EXPECT_EQ(at(28, 16), 0u) << "unexplored: the background";
    const uint32_t edge = at(16, 16);
    EXPECT_NE(edge, 0u) << "the border of the explored half blends";
    EXPECT_NE(edge, kPicture & 0xFFFFFF);

    ArrayDestroy(&list);
    GmMapTileCacheDestroy(cache);
    GmMapSetTileFilesForTest(nullptr);
    GmMapSetWorldForTest(nullptr);
    g_explored = nullptr;
    ArrayDestroy(&explored);
    g_tile.clear();
}

}  // namespace gm_map_tiles_pixel_test
