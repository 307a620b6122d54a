// The terrain drawn through the Direct3D 8 back end on the software device:
// a 4 x 4-chunk terrain with one solid texture, seen straight down through
// an orthographic projection into a 128 x 128 target, against a numpy
// picture of the same view (terrain_drawn_model.py): the clear colour
// outside the terrain, inside it the texel darkened towards the shadow
// colour by the light of the sample cell's two triangles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrTransInt.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnData.h"
#include "Engine/Terrain/TrnInt.h"
#include "Engine/Terrain/TrnMap.h"
#include "Engine/Terrain/TrnPriv.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

constexpr uint32_t kW = 128, kH = 128, kClear = 0xFF203040, kChunks = 4;
// The terrain's side is 100 pixels, 14 from the target's left and top.
constexpr float kOffset = 14.0f, kScale = 100.0f / (kTrnChunkSide * kChunks);

class TrnDrawn : public DxTest {
protected:
    void SetUp() override {
        DxTest::SetUp();
        d = Make(kGrModeWindowed, false);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, kW);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, kH);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
        TrnResetForTest();
    }
    void TearDown() override {
        if (t)
            TrnTerrainDestroy(t);
        TrnResetForTest();
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        DxTest::TearDown();
    }
    // Draws the terrain's visible models for a few frames (their textures
    // reach the device at the end of a frame) and reads the last one back.
    std::vector<uint32_t> Draw() {
        std::vector<uint32_t> p(kW * kH, 0xDEADBEEF);
        for (int frame = 0; frame < 8; ++frame) {
            GrDeviceClear(d, 3, &kClear);
            // Straight down through a rigid view, scaled by the projection:
            // column from x, row from y (the top edge y1 at row 14), depth
            // from the altitude.
            GrTransLoadIdentity(GR_TRANS_PROJECTION);
            GrTransOrtho(GR_TRANS_PROJECTION, RectF{0, 0, float(kW) / kScale, float(kH) / kScale}, 2000.0f);
            GrTransLoadIdentity(GR_TRANS_VIEW);
            const float r0[4] = {1, 0, 0, kOffset / kScale - t->rect[0]};
            const float r1[4] = {0, 1, 0, (float(kH) - kOffset) / kScale - t->rect[3]};
            const float r2[4] = {0, 0, 1, 1000.0f};
            GrTransMultiply(GR_TRANS_VIEW, r0, r1, r2);
            // The terrain's own lighting values in white light, as the map's
            // draw sets them.
            const uint8_t white[3] = {255, 255, 255};
            TrnTexSetLightConstants(white, t->tex.diffuse, white, t->tex.ambient, t->tex.sunDir);
            CArray<HGrModel> list;
            TrnTerrainGetVisibleModels(t, nullptr, 0, 0, &list);
            EXPECT_EQ(list.count, kChunks * kChunks);
            GrModelsSetView(list.count, list.data);
            if (list.count)
                GrDeviceRenderModels(d, list.count, list.data, 0);
            if (frame == 7) {
                const DdiReadBackSize size{kW, kH};
                GrDeviceReadBack(d, kImgFmtArgb8888, &size, p.data());
            }
            GrDeviceEndFrame(d);
            ArrayDestroy(&list);
        }
        return p;
    }
    HGrDevice d = nullptr;
    CTerrain *t = nullptr;
    TempDir dir;
};

TEST_F(TrnDrawn, ASolidTexturedTerrainShowsTheTexelDarkenedByItsLight) {
    const float rect[4] = {0.0f, 0.0f, kTrnChunkSide * kChunks, kTrnChunkSide * kChunks};
    t = TrnTerrainCreate(rect, 0);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->tex.textures.count, 1u);
    ASSERT_EQ(std::u16string(t->tex.textures[0]->name.data), u"SolidWhite");
    // Light that rolls over the ground, every corner sample including the
    // repeated last column and row.
    for (uint32_t y = 0; y <= t->height; ++y)
        for (uint32_t x = 0; x <= t->width; ++x)
            *TrnTiledMapAt(&t->maps.intensity, x, y) =
                uint8_t(std::lround(170.0 + 60.0 * std::sin(x / 14.0) * std::cos(y / 19.0)));
    // The viewer over the middle; the window's work done.
    const Vec3 eye{rect[2] / 2 + 100.0f, rect[3] / 2 + 100.0f, -100.0f};
    TrnTerrainSetBudgetLevel(t, 2);
    TrnTerrainSetView(t, eye, nullptr, 1);
    TrnTerrainSetView(t, eye, nullptr, 1);
    ASSERT_EQ(t->tasks.total, 0u);
    const std::vector<uint32_t> p = Draw();

    const std::string image = dir.Path() + "/terrain.argb", light = dir.Path() + "/intensity.u8";
    FILE *f = fopen(image.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(p.data(), 4, p.size(), f);
    fclose(f);
    // The intensity of every cell corner, row-major.
    f = fopen(light.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (uint32_t y = 0; y <= t->height; ++y)
        for (uint32_t x = 0; x <= t->width; ++x)
            fputc(*TrnTiledMapAt(&t->maps.intensity, x, y), f);
    fclose(f);
    char args[160];
    std::snprintf(args, sizeof args, " %u %u %u %u %.9g %u %u", kW, kH, t->width, t->height, double(kOffset),
                  kClear, t->tex.shadowColor & 0xFFFF);
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Terrain/terrain_drawn_model.py") + " " + image +
                                      " " + light + args);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.rfind("ok ", 0), 0u) << run.output;
}

}  // namespace
