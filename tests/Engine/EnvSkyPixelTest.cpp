// The sky of a map's environment drawn over the software device: on the
// Direct3D 8 back end every material form (programs, descriptions, stages)
// draws a solid sky, the haze turns the foot of the dome's wall to the fog
// colour, two skies blend by their weights, the inner dome's clouds and the
// sun lie over the sky by their alpha, and the cloud layer fades with the
// camera's distance and over high ground; on the Direct3D 9 back end the
// descriptions draw the solid sky, two skies blend and the layer fades too.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Engine/Dx/Dx9DevTestSupport.h"
#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrTransInt.h"
#include "Engine/Map/EnvApi.h"
#include "Engine/Map/EnvInt.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnPriv.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

constexpr uint32_t kW = 64, kH = 64;
constexpr uint32_t kClear = 0xFFFF00FFu;  // magenta: nothing drawn
constexpr uint32_t kSkyBlue = 0xFF2040E0u;

struct Rgb {
    int r, g, b;
};
Rgb Channels(uint32_t argb) {
    return Rgb{int(argb >> 16 & 255), int(argb >> 8 & 255), int(argb & 255)};
}

// An environment whose default sky is a solid texture (put in the sky's
// table under the default's name).
Environment *SolidSky() {
    Environment *env = EnvCreate(MapRect{-6144.0f, -6144.0f, 6144.0f, 6144.0f});
    const char16_t *name = EnvNameAcquire(u"solid-sky.dds");
    env->defaultRegion.params.sky.skyTexture = name;
    EnvSkyRegisterTexture(&env->sky, name);
    for (EnvSkyTexture *e = ListFirst(&env->sky.textures.all); e; e = ListNext(&env->sky.textures.all, e)) {
        HandleClose(HandleOf(e->texture));
        e->texture = GrBuildColorTexture(kSkyBlue);
    }
    return env;
}

// An 8 x 8 uncompressed TGA of one colour (bytes blue, green, red, alpha)
// in the test's folder; its name as a program path.
std::u16string SolidTga(const std::string &folder, const char *file, std::initializer_list<uint8_t> bgra) {
    const std::string path = folder + "/" + file;
    std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 32, 0x28};
    for (int i = 0; i < 64; ++i)
        tga.insert(tga.end(), bgra);
    std::FILE *f = std::fopen(path.c_str(), "wb");
    EXPECT_TRUE(f);
    if (f) {
        std::fwrite(tga.data(), 1, tga.size(), f);
        std::fclose(f);
    }
    return ProgramPath(path);
}

// A small windowed device of the back end under Base.
template <class Base>
class EnvSkyOn : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        d = this->Make(kGrModeWindowed, false);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, kW);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, kH);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    }
    void TearDown() override {
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        Base::TearDown();
    }

    // Frames of the environment seen from just above the ground looking
    // along +x; the last one read back.
    // update: in place of the environment's update (null: EnvUpdate).
    std::vector<uint32_t> Draw(Environment *env, uint32_t frames, Vec3 eye = Vec3{0.0f, 0.0f, -100.0f},
                               Vec3 target = Vec3{1000.0f, 0.0f, -100.0f}, Vec3 up = Vec3{0.0f, 0.0f, -1.0f},
                               const std::function<void()> &update = nullptr) {
        std::vector<uint32_t> p(kW * kH, 0xDEADBEEF);
        Vec3 view{target.x - eye.x, target.y - eye.y, target.z - eye.z};
        Vec3Normalize(&view);
        for (uint32_t frame = 0; frame < frames; ++frame) {
            if (update)
                update();
            else
                EnvUpdate(env, 0.0f, target, view);
            GrDeviceClear(d, 3, &kClear);
            GrTransLoadIdentity(GR_TRANS_PROJECTION);
            GrTransPerspective(GR_TRANS_PROJECTION, GR_FOV_HORIZONTAL, 1.5f, 100000.0f, 1.0f);
            GrTransLoadIdentity(GR_TRANS_VIEW);
            GrTransLookAt(GR_TRANS_VIEW, eye, target, up);
            CArray<void *> list;
            EnvRender(env, eye, &list);
            const auto *models = reinterpret_cast<const HGrModel *>(list.data);
            GrModelsSetView(list.count, models);
            GrDeviceRenderModels(d, list.count, models, 0);
            if (frame + 1 == frames) {
                const DdiReadBackSize size{kW, kH};
                GrDeviceReadBack(d, kImgFmtArgb8888, &size, p.data());
            }
            GrDeviceEndFrame(d);
        }
        return p;
    }

    // The default's solid sky at weight 0.75 with a region's other solid
    // sky at 0.25: the centre shows the second by wb over the first.
    void ExpectTwoSkiesBlended(float wb) {
        constexpr uint32_t kOther = 0xFFE08020u;
        Environment *env = SolidSky();
        EnvRegion *region = EnvNewRegion(env);
        region->params = env->defaultRegion.params;
        region->params.sky.skyTexture = EnvNameAcquire(u"other-sky.dds");
        EnvParamsAddRefs(&region->params);
        EnvNameRelease(region->params.sky.skyTexture);  // the record holds one reference
        EnvSkyRegisterTexture(&env->sky, region->params.sky.skyTexture);
        for (EnvSkyTexture *e = ListFirst(&env->sky.textures.all); e; e = ListNext(&env->sky.textures.all, e)) {
            if (e->name == region->params.sky.skyTexture) {
                HandleClose(HandleOf(e->texture));
                e->texture = GrBuildColorTexture(kOther);
            }
        }
        const std::vector<uint32_t> p = Draw(env, 4, Vec3{0.0f, 0.0f, -100.0f}, Vec3{1000.0f, 0.0f, -100.0f},
                                             Vec3{0.0f, 0.0f, -1.0f}, [env] {
                                                 ArrayTruncate(&env->sky.weights, 0);
                                                 EnvSkyAddWeight(&env->sky, -1, 0.75f);
                                                 EnvSkyAddWeight(&env->sky, 0, 0.25f);
                                                 EnvSkyUpdate(&env->sky, 0.0f, env, &env->current);
                                             });
        const Rgb a = Channels(kSkyBlue), b = Channels(kOther), mid = Channels(p[(kH / 2) * kW + kW / 2]);
        EXPECT_NEAR(mid.r, a.r + (b.r - a.r) * wb, 4);
        EXPECT_NEAR(mid.g, a.g + (b.g - a.g) * wb, 4);
        EXPECT_NEAR(mid.b, a.b + (b.b - a.b) * wb, 4);
        EnvDestroy(env);
    }

    // Seen from below, the cloud layer shows its texture at the strength
    // the camera's distance from it gives, over the (black) dome.
    void ExpectCloudFades() {
        const std::u16string name = SolidTga(dir.Path(), "cloud.tga", {0, 40, 200, 255});
        Environment *env = EnvCreate(MapRect{-6144.0f, -6144.0f, 6144.0f, 6144.0f});
        env->defaultRegion.params.cloud.texture = EnvNameAcquire(name.c_str());
        env->defaultRegion.params.cloud.height = 1600.0f;
        env->defaultRegion.params.cloud.opacity = 1.0f;
        struct Case {
            float eyeZ;
            int red;  // 200 x the layer's alpha over black
        };
        for (const Case &c : {Case{-600.0f, 200}, Case{-1350.0f, int(200 * (63 / 255.0))}}) {
            SCOPED_TRACE(c.eyeZ);
            const std::vector<uint32_t> p =
                Draw(env, 6, Vec3{0.0f, 0.0f, c.eyeZ}, Vec3{0.0f, 0.0f, -3000.0f}, Vec3{1.0f, 0.0f, 0.0f});
            ASSERT_TRUE(env->cloud.models[0]) << "the device took the layer's material";
            const Rgb mid = Channels(p[(kH / 2) * kW + kW / 2]);
            EXPECT_NEAR(mid.r, c.red, 4);
            EXPECT_NEAR(mid.g, c.red / 5, 3);
            EXPECT_NEAR(mid.b, 0, 3);
        }
        EnvDestroy(env);
    }

    HGrDevice d = nullptr;
    TempDir dir;
};
using EnvSkyPixel = EnvSkyOn<DxTest>;
using EnvSkyPixel9 = EnvSkyOn<Dx9DevTest>;

TEST_F(EnvSkyPixel, EveryMaterialFormDrawsTheSolidSky) {
    const uint32_t caps = GrDeviceGetParam(d, kGrParamCaps);
    struct Case {
        const char *form;
        uint32_t cleared;
    };
    for (const Case &c : {Case{"programs", 0u}, Case{"descriptions", 0x200u}, Case{"stages", 0x808000u}}) {
        SCOPED_TRACE(c.form);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamCaps, caps & ~c.cleared);
        Environment *env = SolidSky();
        const std::vector<uint32_t> p = Draw(env, 4);
        EXPECT_EQ(env->sky.inner != nullptr, c.cleared != 0x808000u);
        const Rgb mid = Channels(p[(kH / 2) * kW + kW / 2]), sky = Channels(kSkyBlue);
        EXPECT_NEAR(mid.r, sky.r, 3);
        EXPECT_NEAR(mid.g, sky.g, 3);
        EXPECT_NEAR(mid.b, sky.b, 3);
        EnvDestroy(env);
    }
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamCaps, caps);
}

TEST_F(EnvSkyPixel, TheDomeDrawsItsSkyAndHazesItsFootToTheFogColour) {
    ASSERT_EQ(GrDeviceGetParam(d, kGrParamCaps) & 0x808200u, 0x808200u) << "programs on the software device";
    Environment *env = SolidSky();
    std::vector<uint32_t> p = Draw(env, 4);
    ASSERT_TRUE(env->sky.outer);
    EXPECT_TRUE(env->sky.programs[0]) << "the device took the dome programs";
    const Rgb mid = Channels(p[(kH / 2) * kW + kW / 2]);
    const Rgb sky = Channels(kSkyBlue);
    EXPECT_NEAR(mid.r, sky.r, 3);
    EXPECT_NEAR(mid.g, sky.g, 3);
    EXPECT_NEAR(mid.b, sky.b, 3) << "haze height 0: the sky comes through";

    // Haze height 1: the foot of the wall (vertex grey 1) is the fog colour,
    // higher up the grey lets the sky through.
    env->defaultRegion.params.sky.hazeHeight = 1.0f;
    p = Draw(env, 2);
    const uint8_t *fog = env->current.fog.colour;  // blue, green, red
    const Rgb foot = Channels(p[(kH / 2) * kW + kW / 2]);
    EXPECT_NEAR(foot.r, fog[2], 4);
    EXPECT_NEAR(foot.g, fog[1], 4);
    EXPECT_NEAR(foot.b, fog[0], 4);
    const Rgb high = Channels(p[1 * kW + kW / 2]);
    EXPECT_GT(high.b - high.r, foot.b - foot.r) << "the sky shows higher up";
    EnvDestroy(env);
}

// Two environments' skies blended by their weights: w0 A + w1 B in the
// programs, B laid over A by the dome colour's alpha in the stages.
TEST_F(EnvSkyPixel, TwoSkiesBlendByTheirWeights) {
    const uint32_t caps = GrDeviceGetParam(d, kGrParamCaps);
    for (uint32_t cleared : {0u, 0x200u, 0x808000u}) {
        SCOPED_TRACE(cleared == 0 ? "programs" : cleared == 0x200u ? "descriptions" : "stages");
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamCaps, caps & ~cleared);
        // The stages blend by 255 - round(0.75 x 255).
        ExpectTwoSkiesBlended(cleared ? 64.0f / 255.0f : 0.25f);
    }
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamCaps, caps);
}

// The inner dome's second clouds lie over the sky by their alpha.
TEST_F(EnvSkyPixel, TheInnerDomeLaysTheSecondCloudsOverTheSky) {
    const std::u16string name = SolidTga(dir.Path(), "high.tga", {240, 240, 240, 128});
    const uint32_t caps = GrDeviceGetParam(d, kGrParamCaps);
    for (uint32_t cleared : {0u, 0x200u}) {
        SCOPED_TRACE(cleared ? "descriptions" : "programs");
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamCaps, caps & ~cleared);
        Environment *env = SolidSky();
        env->defaultRegion.params.sky.cloudTexture2 = EnvNameAcquire(name.c_str());
        const std::vector<uint32_t> p = Draw(env, 6);
        ASSERT_TRUE(env->sky.inner);
        EXPECT_EQ(env->sky.secondDomeVisible, 1u);
        const Rgb a = Channels(kSkyBlue), mid = Channels(p[(kH / 2) * kW + kW / 2]);
        const float alpha = 128.0f / 255.0f;
        EXPECT_NEAR(mid.r, a.r + (240 - a.r) * alpha, 4);
        EXPECT_NEAR(mid.g, a.g + (240 - a.g) * alpha, 4);
        EXPECT_NEAR(mid.b, a.b + (240 - a.b) * alpha, 4);
        EnvDestroy(env);
    }
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamCaps, caps);
}

// The sun square opposite the sun light, over the sky by its alpha.
TEST_F(EnvSkyPixel, TheSunShowsOppositeTheSunLight) {
    const std::u16string name = SolidTga(dir.Path(), "sun.tga", {128, 255, 255, 128});
    Environment *env = SolidSky();
    env->defaultRegion.params.sky.sunTexture = EnvNameAcquire(name.c_str());
    env->defaultRegion.params.sky.sunSize = 0.25f;
    // The default sun light points along (cos, 0, sin) of pi/4: the sun
    // stands up (-z) toward -x.
    const std::vector<uint32_t> p =
        Draw(env, 6, Vec3{0.0f, 0.0f, 0.0f}, Vec3{-1000.0f, 0.0f, -1000.0f}, Vec3{0.0f, 0.0f, -1.0f});
    ASSERT_TRUE(env->sky.sun);
    const Rgb a = Channels(kSkyBlue), mid = Channels(p[(kH / 2) * kW + kW / 2]);
    const float alpha = 128.0f / 255.0f;
    EXPECT_NEAR(mid.r, a.r + (255 - a.r) * alpha, 4);
    EXPECT_NEAR(mid.g, a.g + (255 - a.g) * alpha, 4);
    EXPECT_NEAR(mid.b, a.b + (128 - a.b) * alpha, 4);
    const Rgb corner = Channels(p[0]);
    EXPECT_NEAR(corner.b, a.b, 4) << "the sky around the sun";
    EnvDestroy(env);
}

// Ground reaching up through the layer hides it (the alpha texture's
// stage); flat ground leaves it whole.
TEST_F(EnvSkyPixel, HighGroundFadesTheCloudLayerThroughItsAlphaTexture) {
    const std::u16string name = SolidTga(dir.Path(), "cloud.tga", {0, 40, 200, 255});
    MapParams settings{};
    settings.rect = MapRect{-3072.0f, -3072.0f, 3072.0f, 3072.0f};
    for (float ground : {0.0f, -2000.0f}) {
        SCOPED_TRACE(ground);
        TrnTerrain *terrain = TrnCreate(&settings, 0);
        uint32_t columns = 0, rows = 0;
        TrnGetSampleSize(terrain, &columns, &rows);
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < columns; ++c)
                TrnSetHeightForTest(terrain, c, r, ground);
        Environment *env = EnvAlloc();
        EnvDefaultParams(&env->defaultRegion.params);
        env->defaultRegion.params.cloud = EnvCloudParams{1.0f, 0.5f, 1600.0f, 1.0f, 0.0f,
                                                         EnvNameAcquire(name.c_str())};
        EnvInit(env, settings.rect, terrain);
        ASSERT_TRUE(env->cloud.alpha[0]);
        const std::vector<uint32_t> p =
            Draw(env, 6, Vec3{0.0f, 0.0f, -600.0f}, Vec3{0.0f, 0.0f, -3000.0f}, Vec3{1.0f, 0.0f, 0.0f});
        ASSERT_TRUE(env->cloud.models[0]);
        EXPECT_EQ(env->cloud.usesAlpha[0], 1u);
        const Rgb mid = Channels(p[(kH / 2) * kW + kW / 2]);
        EXPECT_NEAR(mid.r, ground == 0.0f ? 200 : 0, 4);
        EnvDestroy(env);
        TrnDestroy(terrain);
    }
}

TEST_F(EnvSkyPixel, TheCloudLayerFadesAsTheCameraNearsIt) {
    ExpectCloudFades();
}

TEST_F(EnvSkyPixel9, TheDefaultBackEndFadesTheCloudLayer) {
    ExpectCloudFades();
}

TEST_F(EnvSkyPixel9, TheDefaultBackEndBlendsTwoSkies) {
    // Descriptions or stages: the blend goes through the dome colour.
    ExpectTwoSkiesBlended(64.0f / 255.0f);
}

TEST_F(EnvSkyPixel9, TheDefaultBackEndDrawsTheSolidSky) {
    Environment *env = SolidSky();
    const std::vector<uint32_t> p = this->Draw(env, 4);
    EXPECT_EQ(env->sky.shaderPath, 1u) << "vertex and pixel programs";
    EXPECT_EQ(env->sky.programs[0], nullptr) << "a back end without material programs: the descriptions";
    EXPECT_TRUE(env->sky.inner);
    const Rgb mid = Channels(p[(kH / 2) * kW + kW / 2]), sky = Channels(kSkyBlue);
    EXPECT_NEAR(mid.r, sky.r, 3);
    EXPECT_NEAR(mid.g, sky.g, 3);
    EXPECT_NEAR(mid.b, sky.b, 3);
    EnvDestroy(env);
}

}  // namespace
