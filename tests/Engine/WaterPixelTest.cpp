// The water's techniques 3 and 4 drawn by their material programs on the
// software device through the Direct3D 8 back end: the reflection under the
// water colour, the reflection again by the fresnel ramp at a flat view,
// the pattern over both and the sun's spot added, each pixel against the
// numpy composite of tests/Engine/Map/water_model.py.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrTransInt.h"
#include "Engine/Map/WaterInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

constexpr uint32_t kSide = 64;
constexpr uint32_t kMagenta = 0xFFFF00FFu;
constexpr uint32_t kReflection = 0xFFC82828u;  // red 200, green 40, blue 40
constexpr uint8_t kReflectionRgb[3] = {200, 40, 40};
// Colours as the record holds them: blue, green, red, alpha.
constexpr uint8_t kWaterBgra[4] = {208, 176, 128, 192}, kSurfaceBgra[4] = {128, 128, 128, 96};
constexpr uint8_t kSunBgr[3] = {60, 120, 180};
constexpr float kSpecularStrength = 127.5f;  // half the sun's colour

struct Rgb {
    float r, g, b;
};

Rgb Channels(uint32_t argb) {
    return Rgb{float(argb >> 16 & 255), float(argb >> 8 & 255), float(argb & 255)};
}

// The numpy composite for a pixel whose view makes the given cosine with
// the vertical, with the spot texel (0 for none).
Rgb Composite(float fresnel, float cosine, float spotTexel) {
    char args[512];
    const uint8_t *w = kWaterBgra, *p = kSurfaceBgra;
    const float k = kSpecularStrength / 255.0f;
    snprintf(args, sizeof args,
             " shade %u %u %u  %u %u %u %u  %u %u %u %u  0 0 0  %.9g %.9g  %.9g %.9g %.9g %.9g", kReflectionRgb[0],
             kReflectionRgb[1], kReflectionRgb[2], w[2], w[1], w[0], w[3], p[2], p[1], p[0], p[3], double(fresnel),
             double(cosine), double(spotTexel), double(kSunBgr[2] * k), double(kSunBgr[1] * k),
             double(kSunBgr[0] * k));
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Map/water_model.py") + args);
    EXPECT_EQ(run.status, 0) << run.output;
    Rgb out{};
    EXPECT_EQ(sscanf(run.output.c_str(), "%f %f %f", &out.r, &out.g, &out.b), 3) << run.output;
    return out;
}

class WaterPixel : public DxTest {
protected:
    void SetUp() override {
        DxTest::SetUp();
        d = Make(kGrModeWindowed, false);
        ASSERT_TRUE(d);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, kSide);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, kSide);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
        WaterResetSharedForTest();
    }
    void TearDown() override {
        WaterDestroy(water);
        WaterResetSharedForTest();
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        DxTest::TearDown();
    }

    WaterRecord Record(float fresnel, float specular) const {
        WaterRecord r{};
        r.level = 0.0f;  // no amplitude: the surface lies at z 0
        r.radius = 33941.0f;
        r.detailScale = 1.0f;
        r.colourScale = 1.0f;
        r.spotSize = 8.0f;  // the spot's centre spread over the view
        r.fresnel = fresnel;
        r.specularStrength = specular;
        // No second detail scale: a zero bump transform, the named colour
        // unmoved.
        r.detailScale2 = 0.0f;
        r.windX = 1.0f;
        memcpy(r.waterColour, kWaterBgra, 4);
        memcpy(r.surfaceColour, kSurfaceBgra, 4);
        return r;
    }

    // A frame of the water seen from eye toward target through a vertical
    // field of view, with the reflection target filled with one colour;
    // the picture read back.
    std::vector<uint32_t> Draw(const WaterRecord &r, Vec3 eye, Vec3 target, Vec3 up, float fov) {
        if (!water)
            water = WaterCreate();
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransPerspective(GR_TRANS_PROJECTION, GR_FOV_VERTICAL, fov, 100000.0f, 1.0f);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrTransLookAt(GR_TRANS_VIEW, eye, target, up);
        uint32_t reflection = 0;
        WaterUpdate(water, target, 0.0f, Vec3{0.0f, 0.0f, 1.0f}, kSunBgr, r, &reflection);
        EXPECT_EQ(reflection, 1u);
        if (HGrTexture t = WaterTargetForTest(water)) {
            GrDeviceSetRenderTarget(d, t, 1);
            GrDeviceClear(d, 1, &kReflection);
            GrDeviceSetRenderTarget(d, nullptr, 1);
        }
        GrDeviceClear(d, 3, &kMagenta);
        CArray<void *> list;
        WaterAddToList(water, &list);
        const auto *models = reinterpret_cast<const HGrModel *>(list.data);
        GrModelsSetView(list.count, models);
        GrDeviceRenderModels(d, list.count, models, 0);
        std::vector<uint32_t> p(kSide * kSide, 0);
        const DdiReadBackSize size{kSide, kSide};
        GrDeviceReadBack(d, kImgFmtArgb8888, &size, p.data());
        GrDeviceEndFrame(d);
        ArrayDestroy(&list);
        return p;
    }

    static void ExpectNear(uint32_t pixel, Rgb want, float tolerance) {
        const Rgb got = Channels(pixel);
        EXPECT_NEAR(got.r, want.r, tolerance);
        EXPECT_NEAR(got.g, want.g, tolerance);
        EXPECT_NEAR(got.b, want.b, tolerance);
    }

    HGrDevice d = nullptr;
    MapWater *water = nullptr;
};

// Straight down the ramp gives the reflection next to nothing: the water
// colour over it by its alpha and the black pattern over that by the
// surface's. Along a flat view (a narrow field just below the horizon, the
// eye 50 units up) the ramp is near full and half the reflection (fresnel
// 0.5) comes back over the water colour.
TEST_F(WaterPixel, TechniqueThreeComposesTheReflectionByTheFresnelRamp) {
    const uint32_t caps = GrDeviceGetParam(d, kGrParamCaps);
    ASSERT_EQ(caps & (kWaterCapStages | kWaterCapPixelPrograms | kWaterCapVertexPrograms | kWaterCapPrograms),
              kWaterCapStages | kWaterCapPixelPrograms | kWaterCapVertexPrograms | kWaterCapPrograms);
    const WaterRecord r = Record(0.5f, 0.0f);
    std::vector<uint32_t> p = Draw(r, Vec3{0.0f, 0.0f, -5000.0f}, Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f}, 0.5f);
    ASSERT_EQ(WaterTechniqueForTest(water), 3u);
    ASSERT_EQ(WaterUsesProgramsForTest(water), 1u) << "the device takes programs";
    const Rgb down = Composite(0.5f, 1.0f, 0.0f);
    for (uint32_t at : {kSide / 2 * kSide + kSide / 2, 5 * kSide + 5, (kSide - 6) * kSide + kSide - 6}) {
        SCOPED_TRACE(at);
        ExpectNear(p[at], down, 3.0f);
    }
    // Row 34's view lies 2.5 pixels of a 0.2 radian field below the
    // horizon: a cosine of tan(0.1) x 2.5 / 32.
    p = Draw(r, Vec3{0.0f, 0.0f, -50.0f}, Vec3{10000.0f, 0.0f, -50.0f}, Vec3{0.0f, 0.0f, -1.0f}, 0.2f);
    const Rgb flat = Composite(0.5f, 0.1003f * 2.5f / 32.0f, 0.0f);
    for (uint32_t column : {8u, kSide / 2, kSide - 8}) {
        SCOPED_TRACE(column);
        ExpectNear(p[34 * kSide + column], flat, 4.0f);
    }
    const Rgb seen = Channels(p[34 * kSide]);
    EXPECT_GT(seen.r, down.r + 10.0f) << "the flat view shows more of the red reflection";
    EXPECT_LT(seen.g, down.g - 20.0f);
}

// Technique 4 adds the spot texture around the sun's mirror image times the
// sun's colour by the specular strength: with the sun overhead and the eye
// looking straight down, at the centre of the view.
TEST_F(WaterPixel, TechniqueFourAddsTheSunsSpot) {
    const WaterRecord r = Record(0.5f, kSpecularStrength);
    const std::vector<uint32_t> p =
        Draw(r, Vec3{0.0f, 0.0f, -5000.0f}, Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f}, 0.5f);
    ASSERT_EQ(WaterTechniqueForTest(water), 4u);
    // The spot's four middle texels lie between 242 and 255.
    ExpectNear(p[kSide / 2 * kSide + kSide / 2], Composite(0.5f, 1.0f, 248.0f), 4.0f);
    // Without the specular strength, technique 3: the same pixel lacks the
    // sun's colour.
    const std::vector<uint32_t> plain =
        Draw(Record(0.5f, 0.0f), Vec3{0.0f, 0.0f, -5000.0f}, Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f}, 0.5f);
    ASSERT_EQ(WaterTechniqueForTest(water), 3u);
    EXPECT_GT(Channels(p[kSide / 2 * kSide + kSide / 2]).r, Channels(plain[kSide / 2 * kSide + kSide / 2]).r + 60.0f);
}

}  // namespace
