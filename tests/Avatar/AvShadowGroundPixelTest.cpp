// A shadow's overlay on the ground, drawn on the software device: the map's
// overlay pass cuts the rectangle from a raised flat terrain and the picture
// shows the ground under it multiplied by one minus the overlay's colour
// where the texture is white, and untouched under its black border and
// beyond it. The camera stands far from the world's origin, so coordinates
// generated in camera space must be carried back to the ground's own.
// Both back ends draw it.
#include <cstring>
#include <vector>

#include "Engine/Dx/Dx9DevTestSupport.h"
#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrTransInt.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Map/MapQueryFixture.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnPriv.h"
#include "TestSupport/TestSupport.h"

namespace {

constexpr uint32_t kGroundSide = 64;          // the back buffer
constexpr float kGroundView = 400.0f;         // world units across it
constexpr float kGroundZ = -100.0f;           // the ground stands 100 units up
constexpr float kGroundHalf = 100.0f;         // the overlay's half-size
constexpr uint32_t kGroundTexSide = 16;       // its texture: white inside
constexpr uint32_t kGroundTexBorder = 2;      // a black border, as targets keep
constexpr uint32_t kGroundGrey = 0xFFC8C8C8;  // the ground's colour (200)
constexpr uint32_t kGroundShadowLayer = 10;   // the shadows' stage flags
const Vec2 kGroundAt{1500.0f, 2500.0f};

template <class Base>
class AvShadowGroundOn : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        if (this->HasFatalFailure())
            return;
        d = this->Make(kGrModeWindowed, false);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, kGroundSide);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, kGroundSide);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
        map = MakeQueryMap(0);
        // The map's terrain was made before the map had its rectangle.
        TrnDestroy(map->terrain);
        map->terrain = TrnCreate(&map->settings, 0);
        ASSERT_TRUE(map->terrain);
        uint32_t columns = 0, rows = 0;
        TrnGetSampleSize(map->terrain, &columns, &rows);
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < columns; ++c)
                TrnSetHeightForTest(map->terrain, c, r, kGroundZ);
        // The camera's update opens the window of chunks overlays are cut from.
        TrnUpdate(map->terrain, Vec3{kGroundAt.x, kGroundAt.y, kGroundZ - 1000.0f},
                  Vec3{kGroundAt.x, kGroundAt.y, kGroundZ}, 1);
    }
    void TearDown() override {
        if (overlay)
            HandleClose(HandleOf(overlay));
        MapSetCurrent(nullptr);
        TrnResetForTest();
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        Base::TearDown();
    }

    static HGrTexture BorderedWhite() {
        ImgImage image = ImgCreate(kImgFmtArgb8888, {kGroundTexSide, kGroundTexSide}, 1, nullptr);
        auto *pixels = reinterpret_cast<uint32_t *>(image[0]);
        for (uint32_t y = 0; y < kGroundTexSide; ++y)
            for (uint32_t x = 0; x < kGroundTexSide; ++x) {
                const bool inside = x >= kGroundTexBorder && y >= kGroundTexBorder &&
                                    x < kGroundTexSide - kGroundTexBorder && y < kGroundTexSide - kGroundTexBorder;
                pixels[y * kGroundTexSide + x] = inside ? 0xFFFFFFFFu : 0xFF000000u;
            }
        return GrTextureCreate(image, kImgFmtArgb8888, {kGroundTexSide, kGroundTexSide}, 1, GR_TEX_TAKE_IMAGE);
    }

    // Looks straight down on the overlay's point from 1000 units above it.
    static void GroundCamera() {
        const float h = kGroundView / 2;
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransOrtho(GR_TRANS_PROJECTION, RectF{-h, -h, h, h}, 5000.0f);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrTransLookAt(GR_TRANS_VIEW, Vec3{kGroundAt.x, kGroundAt.y, kGroundZ - 1000.0f},
                      Vec3{kGroundAt.x, kGroundAt.y, kGroundZ}, Vec3{0.0f, 1.0f, 0.0f});
        GrTransLoadIdentity(GR_TRANS_MODEL);
    }

    // The ground drawn as a grey square, the overlay pass over it; the
    // picture of the last of two frames.
    std::vector<uint32_t> Draw(const uint8_t colour[4]) {
        const HGrTexture texture = BorderedWhite();
        EXPECT_TRUE(texture);
        const uint32_t layer = kGroundShadowLayer;
        overlay = MapOverlayCreateRect(MapRect{-kGroundHalf, -kGroundHalf, kGroundHalf, kGroundHalf}, 1, &texture,
                                       &layer);
        HandleClose(HandleOf(texture));
        MapOverlaySetColor(overlay, colour);
        MapOverlaySetPosition(overlay, MapOverlayPosition{kGroundAt.x, kGroundAt.y, 0, 0}, Vec2{0.0f, 1.0f});

        const HGrMaterial grey = GrBuildColorMaterial(kGroundGrey, kGrMatTwoSided, 0);
        const float g = kGroundView;
        const HGrModel ground = GrBuildQuadModel(
            RectF{kGroundAt.x - g, kGroundAt.y - g, kGroundAt.x + g, kGroundAt.y + g}, 1, {kGroundZ, grey});
        std::vector<uint32_t> pixels(kGroundSide * kGroundSide, 0xDEADBEEF);
        const uint32_t black = 0xFF000000u;
        for (int frame = 0; frame < 2; ++frame) {
            GroundCamera();
            GrModelSetTransform(ground, 0);
            // The map's frame lays the overlays before the terrain.
            CArray<void *> list;
            MapOverlayListRender(map->overlays, map, 0.05f, &list);
            ArrayPush(&list, static_cast<void *>(ground));
            EXPECT_EQ(list.count, 2u) << "the overlay was cut from the ground and drawn";
            GrModelGroup(list.count, reinterpret_cast<const HGrModel *>(list.data));
            GrDeviceClear(d, 3, &black);
            GrDeviceRenderModels(d, list.count, reinterpret_cast<const HGrModel *>(list.data), 0);
            if (frame == 1) {
                const DdiReadBackSize size{kGroundSide, kGroundSide};
                GrDeviceReadBack(d, kImgFmtArgb8888, &size, pixels.data());
            }
            GrDeviceEndFrame(d);
        }
        HandleClose(HandleOf(ground));
        HandleClose(HandleOf(grey));
        return pixels;
    }
    static uint32_t Red(const std::vector<uint32_t> &p, uint32_t col, uint32_t row) {
        return p[row * kGroundSide + col] >> 16 & 0xFF;
    }


    // Colour 95: the ground keeps 1 - 95 / 255 of its light (200 -> 125).
    void ExpectShadowMultipliesTheGround() {
    const uint8_t colour[4] = {95, 95, 95, 255};
    const std::vector<uint32_t> p = Draw(colour);
    const uint32_t mid = kGroundSide / 2;
    const double expected = 200.0 * (1.0 - 95.0 / 255.0);
    // The white inside covers 150 of the 400 units: 24 pixels about the middle.
    for (uint32_t col : {mid - 10, mid - 1, mid, mid + 9})
        for (uint32_t row : {mid - 10, mid, mid + 9})
            EXPECT_NEAR(double(Red(p, col, row)), expected, 3.0) << "under the shadow at " << col << "," << row;
    // Beyond the overlay (100 units = 16 pixels from the middle) and under
    // its black border (the 12.5 units inside its edge) the ground is whole.
    for (uint32_t at : {2u, mid - 15, mid + 14, kGroundSide - 3}) {
        EXPECT_EQ(Red(p, at, mid), 200u) << "column " << at;
        EXPECT_EQ(Red(p, mid, at), 200u) << "row " << at;
    }
    }

    // Strength 0 makes the colour black: zero times the texture removes
    // nothing from the ground.
    void ExpectFadedShadowLeavesTheGround() {
    const uint8_t colour[4] = {0, 0, 0, 255};
    const std::vector<uint32_t> p = Draw(colour);
    const uint32_t mid = kGroundSide / 2;
    EXPECT_EQ(Red(p, mid, mid), 200u);
    EXPECT_EQ(Red(p, 2, 2), 200u);
    }

    // The terrain's own chunk models in place of the grey square, with and
    // without the overlay pass before them (as the map's frame lays them):
    // the centre keeps 1 - 95 / 255 of the bare ground, the corner all.
    void ExpectShadowDarkensTheTerrainsChunks() {
        const HGrTexture texture = BorderedWhite();
        const uint32_t layer = kGroundShadowLayer;
        overlay = MapOverlayCreateRect(MapRect{-kGroundHalf, -kGroundHalf, kGroundHalf, kGroundHalf}, 1, &texture,
                                       &layer);
        HandleClose(HandleOf(texture));
        const uint8_t colour[4] = {95, 95, 95, 255};
        MapOverlaySetColor(overlay, colour);
        MapOverlaySetPosition(overlay, MapOverlayPosition{kGroundAt.x, kGroundAt.y, 0, 0}, Vec2{0.0f, 1.0f});
        const std::vector<uint32_t> bare = DrawTerrain(false), shown = DrawTerrain(true);
        const uint32_t mid = kGroundSide / 2;
        ASSERT_GT(Red(bare, mid, mid), 100u) << "the terrain is drawn";
        EXPECT_NEAR(double(Red(shown, mid, mid)), Red(bare, mid, mid) * (1.0 - 95.0 / 255.0), 3.0);
        EXPECT_EQ(Red(shown, 2, 2), Red(bare, 2, 2));
    }
    std::vector<uint32_t> DrawTerrain(bool withOverlay) {
        std::vector<uint32_t> pixels(kGroundSide * kGroundSide, 0xDEADBEEF);
        const uint32_t black = 0xFF000000u;
        uint32_t terrainModels = 0;
        for (int frame = 0; frame < 3; ++frame) {
            GroundCamera();
            TrnUpdate(map->terrain, Vec3{kGroundAt.x, kGroundAt.y, kGroundZ - 1000.0f},
                      Vec3{kGroundAt.x, kGroundAt.y, kGroundZ}, 1);
            CArray<void *> list;
            if (withOverlay)
                MapOverlayListRender(map->overlays, map, 0.05f, &list);
            const uint32_t before = list.count;
            TrnRender(map->terrain, 0, &list);
            terrainModels = list.count - before;
            GrModelGroup(list.count, reinterpret_cast<const HGrModel *>(list.data));
            GrDeviceClear(d, 3, &black);
            GrDeviceRenderModels(d, list.count, reinterpret_cast<const HGrModel *>(list.data), 0);
            if (frame == 2) {
                const DdiReadBackSize size{kGroundSide, kGroundSide};
                GrDeviceReadBack(d, kImgFmtArgb8888, &size, pixels.data());
            }
            GrDeviceEndFrame(d);
        }
        EXPECT_GT(terrainModels, 0u) << "chunk models under the camera";
        return pixels;
    }

    HGrDevice d = nullptr;
    CMap *map = nullptr;
    HMapOverlay overlay{};
};
using AvShadowGroundPixel = AvShadowGroundOn<DxTest>;
using AvShadowGroundPixel9 = AvShadowGroundOn<Dx9DevTest>;

TEST_F(AvShadowGroundPixel, TheShadowMultipliesTheGroundUnderItsWhiteTexels) {
    ExpectShadowMultipliesTheGround();
}
TEST_F(AvShadowGroundPixel, AFadedShadowLeavesTheGroundAsItWas) {
    ExpectFadedShadowLeavesTheGround();
}
TEST_F(AvShadowGroundPixel, TheShadowDarkensTheTerrainsOwnChunks) {
    ExpectShadowDarkensTheTerrainsChunks();
}
TEST_F(AvShadowGroundPixel9, TheDefaultBackEndDarkensTheTerrainsOwnChunks) {
    ExpectShadowDarkensTheTerrainsChunks();
}
TEST_F(AvShadowGroundPixel9, TheDefaultBackEndMultipliesTheGroundUnderTheShadow) {
    this->ExpectShadowMultipliesTheGround();
}
TEST_F(AvShadowGroundPixel9, TheDefaultBackEndLeavesTheGroundUnderAFadedShadow) {
    this->ExpectFadedShadowLeavesTheGround();
}

}  // namespace
