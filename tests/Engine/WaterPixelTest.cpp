// The water's techniques 3 and 4 drawn by their material programs on the
// software device through the Direct3D 8 back end: the reflection under the
// water colour, the reflection again by the fresnel ramp at a flat view,
// the pattern over both and the sun's spot added, each pixel against the
// numpy composite of tests/Engine/Map/water_model.py.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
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
    snprintf(args, sizeof args, " shade %u %u %u  %u %u %u %u  %u %u %u %u  0 0 0  %.9g %.9g  %.9g %.9g %.9g %.9g",
             kReflectionRgb[0], kReflectionRgb[1], kReflectionRgb[2], w[2], w[1], w[0], w[3], p[2], p[1], p[0], p[3],
             double(fresnel), double(cosine), double(spotTexel), double(kSunBgr[2] * k), double(kSunBgr[1] * k),
             double(kSunBgr[0] * k));
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Engine/Map/water_model.py") + args);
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
        return DrawAfter(r, eye, target, up, fov, 0.0f);
    }
    // The same after an update of the given elapsed seconds.
    std::vector<uint32_t> DrawAfter(const WaterRecord &r, Vec3 eye, Vec3 target, Vec3 up, float fov, float elapsed) {
        if (!water)
            water = WaterCreate();
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransPerspective(GR_TRANS_PROJECTION, GR_FOV_VERTICAL, fov, 100000.0f, 1.0f);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrTransLookAt(GR_TRANS_VIEW, eye, target, up);
        uint32_t reflection = 0;
        WaterUpdate(water, target, elapsed, Vec3{0.0f, 0.0f, 1.0f}, kSunBgr, r, &reflection);
        EXPECT_EQ(reflection, WaterWantsReflection(WaterTechniqueForTest(water), r));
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

    // A world point's place across the screen, 0 at the left edge.
    static double ScreenX(const Vec3 &world) {
        Vec3 p = world;
        GrTransTransformPoints(GR_TRANS_VIEW, 0, 1, &p);
        Vec4 h{p.x, p.y, p.z, 1.0f};
        GrTransProjectPoints(1, &h);
        return 0.5 * h.x / h.w + 0.5;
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

// An 8 x 8 TGA in the test's folder, its texel (x, y) of colour(x) (bytes
// blue, green, red, alpha); its name as a program path.
template <typename Colour>
std::u16string Tga8(const std::string &folder, const char *file, Colour colour) {
    const std::string path = folder + "/" + file;
    std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 32, 0x28};
    for (int i = 0; i < 64; ++i) {
        const std::array<uint8_t, 4> c = colour(i % 8);
        tga.insert(tga.end(), c.begin(), c.end());
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(tga.data()), std::streamsize(tga.size()));
    return ProgramPath(path);
}

// The red of the split texture (four black columns, then four red) filtered
// at u, wrapping: texel centres at (i + 0.5) / 8, linear between.
float SplitRed(double u) {
    const double w = u - std::floor(u);
    double v;
    if (w < 0.0625)
        v = (0.0625 - w) / 0.125;
    else if (w < 0.4375)
        v = 0.0;
    else if (w < 0.5625)
        v = (w - 0.4375) / 0.125;
    else if (w < 0.9375)
        v = 1.0;
    else
        v = 1.0 - (w - 0.9375) / 0.125;
    return float(255.0 * v);
}

// Looking straight down at the surface (z 0) from 2,000 units, the middle
// row of the picture against u = x s + o of the world x under each pixel.
// Slot 0 (technique 0, the named colour): s = colour scale x 0.00025, o
// moving with the wind by colour scroll speed x 0.01 a second. Slot 2
// (technique 2, the detail texture under a white named colour, the surface
// opaque): s = detail scale x 0.0005, o moving against the wind by detail
// scroll speed x 0.02 a second.
TEST_F(WaterPixel, TheTexturesOfSlotsZeroAndTwoScrollWithTheWind) {
    TempDir dir;
    const std::u16string split = Tga8(dir.Path(), "split.tga", [](int x) {
        return x < 4 ? std::array<uint8_t, 4>{0, 0, 0, 255} : std::array<uint8_t, 4>{0, 0, 255, 255};
    });
    const std::u16string white = Tga8(dir.Path(), "white.tga", [](int) {
        return std::array<uint8_t, 4>{255, 255, 255, 255};
    });
    const uint32_t caps = GrDeviceGetParam(d, kGrParamCaps);
    struct Case {
        const char *slot;
        uint32_t caps, technique;
        float scale, speed;  // u per world unit; u per second
    };
    const Case cases[] = {
        {"slot 0", 0u, 0u, 3.0f * 0.00025f, 40.0f * 0.01f},
        {"slot 2", caps & ~kWaterCapPrograms, 2u, 2.0f * 0.0005f, -30.0f * 0.02f},
    };
    const Vec3 eye{0.0f, 0.0f, -2000.0f}, target{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.slot);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamCaps, c.caps);
        WaterDestroy(water);
        water = WaterCreate();
        WaterResetSharedForTest();
        WaterRecord r = Record(0.0f, 0.0f);
        r.colourScale = 3.0f;
        r.colourScroll = 40.0f;
        r.detailScale = 2.0f;
        r.detailScale2 = c.technique == 2 ? 1.0f : 0.0f;
        r.detailScroll = 30.0f;
        r.surfaceColour[3] = 255;
        if (c.technique == 0) {
            WaterSetColourTextureName(water, split.c_str());
        } else {
            WaterSetColourTextureName(water, white.c_str());
            WaterSetDetailTextureName(water, split.c_str());
        }
        for (float t : {0.0f, 0.7f, 1.9f}) {
            SCOPED_TRACE(t);
            // The offset after this update: its elapsed times so far.
            const double offset = c.speed * (t == 0.0f ? 0.0 : t == 0.7f ? 0.7 : 2.6);
            const std::vector<uint32_t> p = DrawAfter(r, eye, target, up, 0.5f, t);
            ASSERT_EQ(WaterTechniqueForTest(water), c.technique);
            // The world x a column samples (a pixel samples at its top-left
            // corner, as the device's rasterizer does): the view straight
            // down maps the surface to the screen linearly.
            const double x0 = ScreenX(Vec3{0.0f, 0.0f, 0.0f}), x1 = ScreenX(Vec3{100.0f, 0.0f, 0.0f});
            uint32_t off = 0;
            for (uint32_t column = 0; column < kSide; ++column) {
                const double fx = double(column) / kSide, x = (fx - x0) / (x1 - x0) * 100.0;
                const float want = SplitRed(x * c.scale + offset);
                const Rgb got = Channels(p[kSide / 2 * kSide + column]);
                off += std::fabs(got.r - want) > 3.0f;
            }
            EXPECT_EQ(off, 0u) << "columns whose red is not the texture's at u = x s + o";
        }
    }
}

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
