// The sky, the cloud layer and the lights over the recording graphics back
// end: which domes and materials each device capability gives, the
// selection key rebuilding materials only on change, the blend weights and
// per-frame constants the domes carry, the inner dome's scale, the sun, the
// cloud layer's models, colour and placement, and the lights' colours and
// directions sent only on change.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrMatInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Map/EnvInt.h"
#include "Engine/Map/EnvSkyInt.h"
#include "Engine/Terrain/TrnApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// The three levels the sky tells apart. The first has the two bits of the second plus 0x200, and
// that one bit decides whether the domes get program materials. With no bits set there is no inner
// dome at all.
constexpr uint32_t kCapsPrograms = 0x800000 | 0x8000 | 0x200;
constexpr uint32_t kCapsDescriptions = 0x800000 | 0x8000;
constexpr uint32_t kCapsFixed = 0;
constexpr float kPi = 3.14159265358979323846f;

// One environment's settings with the given sky and cloud textures.
void Fill(EnvParams *p, const char16_t *sky, const char16_t *cloud1, const char16_t *cloud2) {
    *p = EnvParams{};
    p->flags = kEnvGroupAll;
    // In order: opacity, alpha band, height, tiling, scroll factor and texture. With a null
    // texture the record names no cloud texture, so tests of the cloud layer replace this whole
    // record.
    p->cloud = EnvCloudParams{1.0f, 0.0f, 1600.0f, 4.0f, 0.5f, nullptr};
    // The ambient colour and intensity come first, then the sun's, then its angle. In both colours
    // the first byte differs from the other two, so a reversed byte order would show in the light
    // test.
    p->light = EnvLightParams{{255, 200, 200}, 0.7f, {128, 255, 255}, 0.8f, kPi / 4};
    p->sky.domeSize = 1.0f;
    // These are string literals and not interned names. They live for the whole run, so the
    // records can hold the bare pointers and nothing has to be released.
    p->sky.skyTexture = sky;
    p->sky.cloudTexture1 = cloud1;
    p->sky.cloudTexture2 = cloud2;
}

// The environment is put together by hand, without the usual initialisation, so that the sky,
// clouds and lights can be driven one at a time. Tests call Caps first, then AddRegion and edits
// to the default, then Start, then frames. Caps has to come before Start because the form of the
// domes is chosen when the sky is initialised.
class EnvSkyDevice : public ::testing::Test {
protected:
    void SetUp() override {
        GrDdiResetForTest();
        GrIdResetForTest();
        GrLightResetForTest();
        // The recorder must be registered before the device is created, since the device is
        // created for that back end type.
        backEnd.Register(kDdiTypeDx8);
        device = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
        ASSERT_TRUE(device);
        env = std::make_unique<Environment>();
        env->rect = MapRect{-6144.0f, -6144.0f, 6144.0f, 6144.0f};
        Fill(&env->defaultRegion.params, u"sky0.dds", u"cloudA.dds", nullptr);
        // The index by which the weight lists refer to the default environment; regions count from
        // 0.
        env->defaultRegion.index = -1;
        // No environment update runs in these tests to blend the current settings, so they are
        // filled in here. A test that changes the default and wants the frame to see it has to
        // copy it again.
        env->current = env->defaultRegion.params;
    }
    void TearDown() override {
        // The sky, clouds and lights hold handles made on the device, so they are released while
        // it is still open.
        EnvSkyDestroy(&env->sky);
        EnvCloudDestroy(&env->cloud);
        EnvLightsDestroy(&env->lights);
        for (EnvRegion *r : regionStore)
            delete r;
        env.reset();
        HandleClose(HandleOf(device));
        GrDdiResetForTest();
        // The recorder is a member of the fixture and dies with it, so the registered pointer is
        // cleared to keep the next test from reaching a destroyed object.
        GrRecorder::ForType(kDdiTypeDx8) = nullptr;
        GrLightResetForTest();
        GrIdResetForTest();
    }

    void Caps(uint32_t caps) {
        // The value is written to every mode set, so the result does not depend on which set the
        // device uses. Switching the mode is what puts it into effect.
        for (uint32_t set = 0; set < kGrModeSetCount; ++set)
            GrDeviceSetModeParam(device, set, kGrParamCaps, caps);
        GrDeviceSetMode(device, kGrModeWindowed);
        // A failed check here leaves this helper but not the calling test, which goes on with the
        // old capabilities.
        ASSERT_EQ(GrDeviceGetParam(nullptr, kGrParamCaps), caps);
    }

    EnvRegion *AddRegion(const char16_t *sky, const char16_t *cloud1, const char16_t *cloud2) {
        auto *r = new EnvRegion{};
        Fill(&r->params, sky, cloud1, cloud2);
        // Read before the push, so the first region gets 0. This is the index that tests pass in
        // their weights.
        r->index = int32_t(env->regions.count);
        ArrayPush(&env->regions, r);
        regionStore.push_back(r);
        return r;
    }

    // The default's cloud and light records are read through the environment here, so tests set
    // them up first.
    void Start() {
        EnvSkyInit(&env->sky, env.get(), kEnvSkyRadius);
        EnvCloudInit(&env->cloud, env.get());
        EnvLightsInit(&env->lights, env->rect, &env->defaultRegion.params.light);
    }

    // One frame of the sky with the weights given.
    void SkyFrame(std::initializer_list<EnvWeight> weights, float elapsed = 0.0f) {
        // The weights are rebuilt from nothing each time, as they would otherwise add up over the
        // frames. They can be passed in any order; the selection ranks them by weight.
        ArrayTruncate(&env->sky.weights, 0);
        for (const EnvWeight &w : weights)
            EnvSkyAddWeight(&env->sky, w.index, w.weight);
        // The blended settings are the fixture's current ones. A test that wants to pass different
        // next settings calls the update and the render itself.
        EnvSkyUpdate(&env->sky, elapsed, env.get(), &env->current);
        // Only the count is reset, so the list keeps its storage from frame to frame.
        list.count = 0;
        EnvSkyRender(&env->sky, &env->current.sky, &list);
    }

    static CGrModel *Model(HGrModel m) { return GrModelFromHandle(m); }
    static CGrMaterial *Material(HGrModel m) { return Model(m)->parts[0].material; }
    static uint32_t ImplFlags(HGrModel m) {
        uint32_t flags = 0;
        GrMaterialGetRenderInfo(Material(m), nullptr, &flags, nullptr, nullptr, nullptr);
        return flags;
    }
    // Finds a constant on the model's first part by the id of its name and returns a pointer into
    // the model's own storage. Null means it was not set on this model, which the fixed-function
    // test relies on. Fetch it again after a frame, since the array may have been filled anew.
    static const float *Constant(HGrModel m, const char *name) {
        const uint32_t id = GrMatConstGetId(name);
        const CArray<GrModelConstant> &c = Model(m)->parts[0].constants;
        for (uint32_t i = 0; i < c.count; ++i)
            if (c.data[i].constantId == id)
                return c.data[i].value;
        return nullptr;
    }
    // The u offsets a back end reads for the stages of a model's material
    // that take a texture transform: each textured stage record's transform
    // through the model's texture matrices, in pass order.
    static std::vector<float> ScrollingStages(HGrModel m) {
        CGrModel *model = Model(m);
        CGrMatImpl *impl = Material(m)->impl;
        std::vector<float> offsets;
        uint32_t capacities[8] = {};
        GrStageRecord records[16];
        uint32_t last = 0;
        for (uint32_t pass = 0; pass < 8 && !last; ++pass) {
            // The entry holds the room in the record array on the way in and the number of records
            // written on the way out, so the loop below uses it as its limit.
            capacities[pass] = 16;
            // The records are reused for each pass, so they are evaluated before the next one is
            // described. A refused pass ends the walk, and the offsets found so far are returned.
            if (!impl->DescribePass(pass, capacities, records, &last))
                break;
            for (uint32_t k = 0; k < capacities[pass]; ++k) {
                const GrStageRecord &r = records[k];
                // Skips stages without a texture and stages whose coordinates are not transformed.
                // An unscrolled texture therefore adds no entry, and the length of the result
                // tells how many stages scroll.
                if (r.textureSlot == kGrNoSlot || r.transform == 0xFFFFFFFFu)
                    continue;
                const uint32_t full = 0;
                const float(*matrix)[16] = nullptr;
                DdiModelGetTextureMatrices(model->id, 1, &r.transform, &full, &matrix);
                // Element 8 of the matrix is the offset added to u.
                offsets.push_back(matrix[0][8]);
            }
        }
        return offsets;
    }
    bool Listed(HGrModel m) const {
        for (uint32_t i = 0; i < list.count; ++i)
            if (list.data[i] == static_cast<void *>(m))
                return true;
        return false;
    }

    GrRecorder backEnd;
    HGrDevice device = nullptr;
    std::unique_ptr<Environment> env;
    // Owns the regions; the environment's array holds the same pointers.
    std::vector<EnvRegion *> regionStore;
    CArray<void *> list;
};

TEST_F(EnvSkyDevice, EachCapabilityGivesItsDomesAndMaterialForm) {
    struct Case {
        uint32_t caps;
        bool inner, program;
    };
    for (const Case &c : {Case{kCapsPrograms, true, true}, Case{kCapsDescriptions, true, false},
                          Case{kCapsFixed, false, false}}) {
        SCOPED_TRACE(c.caps);
        Caps(c.caps);
        // The form of the domes is fixed at initialisation, so the sky is taken down and set up
        // again for each capability. In the first round it has not been initialised yet, so
        // destroying it must work on an empty sky too.
        EnvSkyDestroy(&env->sky);
        EnvSkyInit(&env->sky, env.get(), kEnvSkyRadius);
        SkyFrame({{-1, 1.0f}});
        ASSERT_TRUE(env->sky.outer);
        EXPECT_EQ(env->sky.shaderPath, c.inner ? 1u : 0u);
        EXPECT_EQ(env->sky.inner != nullptr, c.inner);
        EXPECT_EQ((ImplFlags(env->sky.outer) & kGrImplProgram) != 0, c.program);
        EXPECT_EQ(Model(env->sky.outer)->renderClass, 4u);
        EXPECT_TRUE(Listed(env->sky.outer));
        EXPECT_FALSE(env->sky.inner && Listed(env->sky.inner)) << "no second cloud texture: no inner dome";
        // The key packs two indices, each raised by 1: the heaviest environment in the upper 16
        // bits and the second in the lower. The default alone gives 0 above and FFFF below, for no
        // second one. Region 0 followed by the default gives 0x00010000.
        EXPECT_EQ(env->sky.key, 0x0000FFFF);
    }
}

// The outer dome holds the camera, so the opaque parts' front-to-back order
// would draw it first and shade the whole window under the ground; every
// form of it sorts after the ground's default opaque order, still opaque.
TEST_F(EnvSkyDevice, EveryOuterDomeFormDrawsAfterTheOpaqueGround) {
    // Both environments get two cloud textures, so that the inner dome is filled wherever the
    // device allows one and its order can be compared too.
    Fill(&env->defaultRegion.params, u"sky0.dds", u"cloudA.dds", u"cloudB.dds");
    env->current = env->defaultRegion.params;
    AddRegion(u"sky1.dds", u"cloudC.dds", u"cloudD.dds");
    for (const uint32_t caps : {kCapsPrograms, kCapsDescriptions, kCapsFixed}) {
        Caps(caps);
        EnvSkyDestroy(&env->sky);
        EnvSkyInit(&env->sky, env.get(), kEnvSkyRadius);
        // One environment and a blend of two select different materials, and the order has to hold
        // for both.
        for (const std::initializer_list<EnvWeight> &weights :
             {std::initializer_list<EnvWeight>{{-1, 1.0f}}, std::initializer_list<EnvWeight>{{-1, 0.6f}, {0, 0.4f}}}) {
            SCOPED_TRACE(testing::Message() << "caps " << caps << ", environments " << weights.size());
            SkyFrame(weights);
            ASSERT_TRUE(env->sky.outer);
            EXPECT_EQ(Material(env->sky.outer)->sortOrder, kEnvSortAfterGround);
            if (env->sky.inner) {
                EXPECT_GT(Material(env->sky.inner)->sortOrder, kEnvSortAfterGround) << "the clouds over it";
            }
        }
    }
}

TEST_F(EnvSkyDevice, MaterialsAreRebuiltOnlyWhenTheSelectionChanges) {
    Caps(kCapsPrograms);
    AddRegion(u"sky1.dds", u"cloudB.dds", u"high.dds");
    Start();
    SkyFrame({{-1, 1.0f}});
    // Kept as an address: the test tells a rebuilt material from a kept one by comparing pointers.
    CGrMaterial *first = Material(env->sky.outer);
    SkyFrame({{-1, 1.0f}});
    EXPECT_EQ(Material(env->sky.outer), first) << "the same selection keeps its material";
    SkyFrame({{0, 0.75f}, {-1, 0.25f}});
    EXPECT_EQ(env->sky.key, 0x00010000) << "region 0, then the default";
    EXPECT_NE(Material(env->sky.outer), first);
    EXPECT_TRUE(Listed(env->sky.inner)) << "the region has a second cloud texture";
    const float *w0 = Constant(env->sky.outer, "skyBlendWeights0");
    const float *w1 = Constant(env->sky.outer, "skyBlendWeights1");
    ASSERT_TRUE(w0 && w1);
    // The weight of each environment sits in the fourth component, heaviest first, and the first
    // component stays 0.
    EXPECT_FLOAT_EQ(w0[3], 0.75f);
    EXPECT_FLOAT_EQ(w1[3], 0.25f);
    EXPECT_EQ(w0[0], 0.0f);
    // Stale after a fade: rebuilt although the key is the same.
    EnvSkyMarkStale(&env->sky);
    // The stale mark replaces the key, so the next frame finds a difference although it selects
    // the same two environments. Without it the old textures would stay in use.
    EXPECT_EQ(env->sky.key, -2);
    SkyFrame({{0, 0.75f}, {-1, 0.25f}});
    EXPECT_EQ(env->sky.key, 0x00010000);
}

TEST_F(EnvSkyDevice, FixedFunctionDomeCarriesTheBlendInItsColour) {
    Caps(kCapsFixed);
    AddRegion(u"sky1.dds", nullptr, nullptr);
    Start();
    // The default is passed first on purpose. The key must still put region 0 on top, because it
    // is the heavier one.
    SkyFrame({{-1, 0.25f}, {0, 0.75f}});
    EXPECT_EQ(env->sky.key, 0x00010000) << "region 0 first, then the default";
    // 0.75 x 255 = 191.25 rounds to 191, and 255 - 191 = 64, which is 0x40. The colour thus
    // carries the share of the second environment.
    EXPECT_EQ(Model(env->sky.outer)->parts[0].color, 0x40404040u) << "255 - round(0.75 x 255) in every byte";
    EXPECT_EQ(Constant(env->sky.outer, "skyHazeScale"), nullptr) << "no shader constants";
    // A single environment sets no blend.
    SkyFrame({{-1, 1.0f}});
    // The colour of the frame before is still there, which shows that the single case does not
    // write it.
    EXPECT_EQ(Model(env->sky.outer)->parts[0].color, 0x40404040u);
}

TEST_F(EnvSkyDevice, FixedFunctionSkyTexturesAreRgb565OrTheEmptyTexture) {
    Caps(kCapsFixed);
    const TempDir folder;
    // An 8 x 4 uncompressed true-colour TGA, every texel blue 255, green 128, red 0.
    const std::string path = folder.Path() + "/sky.tga";
    // The pixels that follow the header are 32 triples, one for each texel of 8 x 4.
    std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 4, 0, 24, 0x20};
    for (int i = 0; i < 32; ++i)
        tga.insert(tga.end(), {255, 128, 0});
    {
        std::FILE *f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(tga.data(), 1, tga.size(), f);
        // Closing the file writes out its buffer, so the complete image is on disk before the
        // texture is registered.
        std::fclose(f);
    }
    Start();
    const std::u16string name = ProgramPath(path);
    EnvSkyRegisterTexture(&env->sky, name.c_str());
    EnvSkyRegisterTexture(&env->sky, u"no-such-sky.tga");
    EnvSkyRegisterTexture(&env->sky, name.c_str());  // once per name
    uint32_t entries = 0;
    for (EnvSkyTexture *e = ListFirst(&env->sky.textures.all); e; e = ListNext(&env->sky.textures.all, e)) {
        ++entries;
        CIGrTexture2dData *data = GrTexture2dResolve(e->texture, nullptr);
        ASSERT_TRUE(data);
        // Names are compared by their text. The entry may hold its own copy, so equal pointers
        // cannot be relied on.
        if (std::u16string(e->name) == name) {
            EXPECT_EQ(data->format, kImgFmtRgb565);
            EXPECT_EQ(data->size.width, 8u);
            EXPECT_EQ(data->size.height, 4u);
        } else {
            EXPECT_EQ(GrTextureIdentity(e->texture), GrTextureIdentity(env->sky.empty)) << "unreadable: the empty texture";
        }
    }
    // Three registrations leave two entries: the repeated name adds none, while the unreadable one
    // still gets an entry of its own.
    EXPECT_EQ(entries, 2u);
}

TEST_F(EnvSkyDevice, RenderSetsHazeScrollAndTheInnerDomeScale) {
    Caps(kCapsPrograms);
    // Without a second cloud texture the inner dome is not drawn, and its scale and scroll could
    // not be checked.
    env->defaultRegion.params.sky.cloudTexture2 = u"high.dds";
    env->current = env->defaultRegion.params;
    env->current.sky.scrollSpeed[0] = 0.5f;
    env->current.sky.scrollSpeed[1] = -0.25f;
    Start();
    SkyFrame({{-1, 1.0f}}, 0.0f);
    const float *haze = Constant(env->sky.outer, "skyHazeScale");
    ASSERT_TRUE(haze);
    // A haze height of 0 gives this large finite scale in place of a division by zero.
    EXPECT_EQ(haze[0], 100000000.0f) << "haze height 0";
    ASSERT_TRUE(Listed(env->sky.inner));
    const GrTransform *t = GrModelGetTransform(Model(env->sky.inner), 0);
    EXPECT_NEAR(t->m[0][0], 0.975f, 1e-6f) << "dome size 1";
    EXPECT_NEAR(t->m[2][2], 0.975f, 1e-6f);
    // The phases move by elapsed x speed / 32 with the last frame's speeds;
    // the second starts at a quarter turn.
    SkyFrame({{-1, 1.0f}}, 64.0f);
    const float *s1 = Constant(env->sky.outer, "skyCloudScroll1");
    const float *s2 = Constant(env->sky.inner, "skyCloudScroll2");
    ASSERT_TRUE(s1 && s2);
    // The first phase moves by 64 x 0.5 / 32 = 1 radian and the second by 64 x -0.25 / 32 = -0.5
    // from its start at pi / 2. The constants hold the phase as a fraction of a full turn, with
    // whole turns removed: about 0.159 and 0.170.
    const double p1 = 1.0 / (2 * kPi), p2 = (kPi / 2 - 0.5) / (2 * kPi);
    EXPECT_NEAR(s1[0], p1 - std::floor(p1), 1e-5);
    EXPECT_NEAR(s2[0], p2 - std::floor(p2), 1e-5);
    env->current.sky.domeSize = 0.0f;
    env->current.sky.hazeHeight = 0.5f;
    env->current.sky.hazeOffset = 0.25f;
    SkyFrame({{-1, 1.0f}});
    // The ends of the range: size 1 scales the inner dome to 0.975 and size 0 still leaves half of
    // it, so the dome does not collapse to a point.
    EXPECT_NEAR(GrModelGetTransform(Model(env->sky.inner), 0)->m[1][1], 0.5f, 1e-6f) << "dome size 0";
    haze = Constant(env->sky.outer, "skyHazeScale");
    EXPECT_FLOAT_EQ(haze[0], 4.0f);
    // The offset is passed on with its sign reversed.
    EXPECT_FLOAT_EQ(haze[1], -0.25f);
}

TEST_F(EnvSkyDevice, CloudsScrollWithTimeWhereTheDeviceTakesNoPrograms) {
    // The sky's cloud stage and the cloud layer's texture stage move their
    // texture coordinates by the time that passed; the sky texture stays.
    for (uint32_t caps : {kCapsDescriptions, kCapsFixed}) {
        SCOPED_TRACE(caps);
        Caps(caps);
        EnvSkyDestroy(&env->sky);
        env->current.sky.scrollSpeed[0] = 0.5f;
        // Setting the sky up again also starts the scroll phase anew, so the second capability
        // begins at offset 0 like the first.
        EnvSkyInit(&env->sky, env.get(), kEnvSkyRadius);
        SkyFrame({{-1, 1.0f}}, 0.0f);
        std::vector<float> u = ScrollingStages(env->sky.outer);
        ASSERT_EQ(u.size(), 1u) << "one cloud stage scrolls";
        EXPECT_EQ(u[0], 0.0f);
        SkyFrame({{-1, 1.0f}}, 64.0f);  // phase 64 x 0.5 / 32 = 1 radian
        u = ScrollingStages(env->sky.outer);
        ASSERT_EQ(u.size(), 1u);
        // One radian as a fraction of a full turn, about 0.159: the same movement that the shader
        // constants carry on a device with programs.
        EXPECT_NEAR(u[0], 1.0 / (2 * kPi), 1e-6);
    }
    env->defaultRegion.params.cloud = EnvCloudParams{0.8f, 0.0f, 1600.0f, 4.0f, 0.5f, u"cloud.dds"};
    // Start is not called in this test, so the cloud layer is initialised here, after its record
    // is set. The device still has the fixed-function capabilities of the last round.
    EnvCloudInit(&env->cloud, env.get());
    // The layer lies at z = -1600, well away from this height, so it is not faded out and does get
    // drawn.
    const Vec3 eye{0.0f, 0.0f, -3000.0f};
    std::vector<float> before, after;
    for (std::vector<float> *u : {&before, &after}) {
        // Both frames are identical. Their difference is the movement of one update, independent
        // of where the scroll started: 4 x 2 x 0.01 x 0.5 = 0.04.
        ArrayTruncate(&env->cloud.weights, 0);
        EnvCloudAddWeight(&env->cloud, -1, 1.0f);
        EnvCloudUpdate(&env->cloud, 2.0f, Vec3{1.0f, 0.0f, 0.0f});
        list.count = 0;
        EnvCloudRender(&env->cloud, eye, &list);
        ASSERT_EQ(list.count, 1u);
        *u = ScrollingStages(env->cloud.models[0]);
        ASSERT_EQ(u->size(), 1u) << "the cloud texture's stage";
    }
    EXPECT_NEAR(after[0] - before[0], 4.0f * 2.0f * 0.01f * 0.5f, 1e-6) << "tiling x seconds x wind x 0.01 x factor";
}

TEST_F(EnvSkyDevice, TheSunNeedsATextureAndASize) {
    Caps(kCapsPrograms);
    Start();
    SkyFrame({{-1, 1.0f}});
    EXPECT_EQ(env->sky.sun, nullptr) << "no sun texture, size 0";
    // The settings change one at a time, so each step shows that a texture alone or a size alone
    // is not enough. The copy is passed directly, because SkyFrame would use the fixture's current
    // settings.
    EnvParams next = env->current;
    next.sky.sunTexture = u"sun.dds";
    next.sky.sunSize = 0.0f;
    EnvSkyUpdate(&env->sky, 0.0f, env.get(), &next);
    EXPECT_EQ(env->sky.sun, nullptr) << "size 0";
    next.sky.sunSize = 0.25f;
    EnvSkyUpdate(&env->sky, 0.0f, env.get(), &next);
    ASSERT_NE(env->sky.sun, nullptr);
    list.count = 0;
    EnvSkyRender(&env->sky, &next.sky, &list);
    EXPECT_TRUE(Listed(env->sky.sun));
}

TEST_F(EnvSkyDevice, CloudLayerFadesWithTheCameraHeightAndFollowsTheCamera) {
    Caps(kCapsPrograms);
    env->defaultRegion.params.cloud = EnvCloudParams{0.8f, 0.0f, 1600.0f, 4.0f, 0.5f, u"cloud.dds"};
    Start();
    EnvCloudAddWeight(&env->cloud, -1, 0.5f);
    // The single weight of 0.5 is divided by the total of 0.5 and becomes 1, so the layer is drawn
    // at its full opacity below.
    EnvCloudNormalise(&env->cloud, 0.5f);
    EnvCloudUpdate(&env->cloud, 2.0f, Vec3{1.0f, 0.0f, 0.0f});
    ASSERT_TRUE(env->cloud.models[0]) << "the recording device takes the layer's material";
    EXPECT_EQ(env->cloud.usesAlpha[0], 0u) << "no terrain: no alpha texture";
    // The stored scroll is seconds x wind x 0.01 x factor = 0.01. The tiling is not part of it and
    // enters with the texture's transform.
    EXPECT_FLOAT_EQ(env->cloud.scroll[0], 2.0f * 0.01f * 0.5f);
    EXPECT_EQ(env->cloud.scroll[1], 0.0f);
    list.count = 0;
    // Up is negative z, so height 1600 is z = -1600, exactly where this camera is. The next camera
    // is 500 units away and sees the layer unfaded.
    EnvCloudRender(&env->cloud, Vec3{100.0f, 200.0f, -1600.0f}, &list);
    EXPECT_EQ(list.count, 0u) << "the camera in the layer sees nothing";
    EnvCloudRender(&env->cloud, Vec3{100.0f, 200.0f, -2100.0f}, &list);
    ASSERT_EQ(list.count, 1u);
    CGrModel *m = Model(env->cloud.models[0]);
    // 0.8 x 255 = 204, so the alpha byte is CC and the colour stays white.
    EXPECT_EQ(m->parts[0].color, uint32_t(0.8f * 255.0f) << 24 | 0xFFFFFFu);
    EXPECT_EQ(m->renderClass, 4u);
    EXPECT_FLOAT_EQ(GrModelGetTransform(m, 0)->m[2][3], -1600.0f) << "at the layer's height";
}

TEST_F(EnvSkyDevice, AFaintLayerSkipsOnlyItselfAndTheOtherKeepsItsAlpha) {
    Caps(kCapsPrograms);
    env->defaultRegion.params.cloud = EnvCloudParams{1.0f, 0.0f, 1600.0f, 4.0f, 0.5f, u"low.dds"};
    EnvRegion *high = AddRegion(nullptr, nullptr, nullptr);
    high->params.cloud = EnvCloudParams{0.5f, 0.0f, 3000.0f, 2.0f, 0.0f, u"high.dds"};
    Start();
    // The default is the heavier one and takes model 0; region 0 takes model 1.
    EnvCloudAddWeight(&env->cloud, -1, 0.6f);
    EnvCloudAddWeight(&env->cloud, 0, 0.4f);
    EnvCloudUpdate(&env->cloud, 0.0f, Vec3{1.0f, 0.0f, 0.0f});
    ASSERT_TRUE(env->cloud.models[0] && env->cloud.models[1]);
    list.count = 0;
    EnvCloudRender(&env->cloud, Vec3{0.0f, 0.0f, -1600.0f}, &list);  // inside the heavier, lower layer
    ASSERT_EQ(list.count, 1u);
    EXPECT_EQ(list.data[0], static_cast<void *>(env->cloud.models[1]));
    // Opacity 0.5 times weight 0.4 gives an alpha of 51. The weight is not raised to 1 to make up
    // for the layer that was skipped.
    EXPECT_EQ(Model(env->cloud.models[1])->parts[0].color >> 24, uint32_t(0.5f * 0.4f * 255.0f));
}

TEST_F(EnvSkyDevice, AlphaTexturesAreSharedByHeightAndAtMostFive) {
    Caps(kCapsPrograms);
    MapParams settings{};
    settings.rect = MapRect{0.0f, 0.0f, 32 * 96.0f, 32 * 96.0f};
    TrnTerrain *terrain = TrnCreate(&settings, 0);
    ASSERT_TRUE(terrain);
    env->defaultRegion.params.cloud = EnvCloudParams{1.0f, 0.25f, 1000.0f, 4.0f, 0.5f, u"cloud.dds"};
    // Heights 1000 (again), 2000 .. 6000: six distinct heights in all.
    for (uint32_t i = 0; i < 6; ++i) {
        EnvRegion *r = AddRegion(nullptr, nullptr, nullptr);
        // The multipliers are 1, 2, 3, 4, 5 and 6. The first repeats the default's height and
        // shares its slot; the last, 6000, finds the five slots taken and causes the message.
        r->params.cloud = EnvCloudParams{1.0f, 0.25f, 1000.0f * float(i == 0 ? 1 : i + 1), 4.0f, 0.5f, u"c.dds"};
    }
    EnvRegion *noBand = AddRegion(nullptr, nullptr, nullptr);
    noBand->params.cloud = EnvCloudParams{1.0f, 0.0f, 9000.0f, 4.0f, 0.5f, u"c.dds"};
    Start();
    // Capturing starts right before the build, so the message found below comes from it.
    LogCapture log;
    EnvCloudBuildAlpha(&env->cloud, terrain);
    for (uint32_t i = 0; i < kEnvCloudAlphaSlots; ++i) {
        EXPECT_TRUE(env->cloud.alpha[i]) << i;
        // The slots fill in the order the heights are met, starting with the default's.
        EXPECT_EQ(env->cloud.alphaHeight[i], 1000.0f * float(i + 1)) << i;
    }
    EXPECT_NE(log.Take().find("Maps can have a maximum of 5 cloud alpha textures."), std::string::npos);
    // A new alpha texture changes the form of the material but not the selected indices, so the
    // key is marked stale to force a rebuild at the next update.
    EXPECT_EQ(env->cloud.key, -2);
    // The region at 1000 draws with the default's alpha texture.
    EnvCloudAddWeight(&env->cloud, 0, 1.0f);
    EnvCloudUpdate(&env->cloud, 0.0f, Vec3{1.0f, 0.0f, 0.0f});
    ASSERT_TRUE(env->cloud.models[0]);
    EXPECT_EQ(env->cloud.usesAlpha[0], 1u);
    list.count = 0;
    EnvCloudRender(&env->cloud, Vec3{100.0f, 100.0f, -3000.0f}, &list);
    ASSERT_EQ(list.count, 1u);
    const CArray<GrTransform> &stages = Model(env->cloud.models[0])->textureTransforms;
    // The first transform belongs to the cloud texture and the second to the alpha texture.
    ASSERT_GE(stages.count, 2u);
    // 12288 is the side of the environment's rectangle, twice 6144, and not the size of the
    // smaller terrain made above. The v axis is mirrored, hence the negative sign below.
    EXPECT_NEAR(stages.data[1].m[0][0], 56144.0f / 12288.0f, 1e-4f) << "the disc onto the map rectangle";
    EXPECT_NEAR(stages.data[1].m[1][1], -56144.0f / 12288.0f, 1e-4f);
    // The cloud layer is taken down while the terrain still exists. TearDown destroys it a second
    // time, so that call must work on an already empty layer.
    EnvCloudDestroy(&env->cloud);
    TrnDestroy(terrain);
}

TEST_F(EnvSkyDevice, LightsSendColoursOnlyOnChangeAndZonesSelect) {
    Start();
    CGrLight *sun = GrLightFromHandle(env->lights.sunLight);
    CGrLight *camera = GrLightFromHandle(env->lights.cameraLight);
    CGrLight *sunB = GrLightFromHandle(env->lights.sunLightB);
    ASSERT_TRUE(sun && camera && sunB);
    // The angle lifts the sun from the x axis towards z. At pi / 4 both components are about
    // 0.707, and at pi / 2, further down, z is 1.
    EXPECT_NEAR(sun->vector.x, std::cos(kPi / 4), 1e-6f);
    EXPECT_NEAR(sun->vector.z, std::sin(kPi / 4), 1e-6f);
    // From the start the sun carries its own colour as the device's diffuse
    // (first) colour and the ambient as its ambient (second) colour: sun
    // bytes (128, 255, 255) at 0.8, ambient (255, 200, 200) at 0.7.
    for (CGrLight *l : {sun, sunB}) {
        EXPECT_NEAR(l->color[0], 128.0f / 255.0f * 0.8f, 1e-6f);
        EXPECT_NEAR(l->color[2], 0.8f, 1e-6f);
        EXPECT_NEAR(l->secondary[0], 0.7f, 1e-6f);
        EXPECT_NEAR(l->secondary[2], 200.0f / 255.0f * 0.7f, 1e-6f);
    }
    // The camera light takes just the sun's intensity and not its colour: 0.8 x 0.35 = 0.28 in a
    // channel.
    EXPECT_NEAR(camera->color[1], 0.8f * 0.35f, 1e-6f) << "white at the sun's share";
    EXPECT_EQ(camera->secondary[1], 0.0f);
    EXPECT_EQ(sunB->zone, GrLightZoneFromHandle(env->lights.zoneB));
    EnvLightParams current = env->defaultRegion.params.light, next = current;
    next.sunIntensity = 0.5f;
    next.sunAngle = kPi / 2;
    // The update compares the two records and sends what differs. It is the caller who moves next
    // into current afterwards, as this test does before its second change.
    EnvLightsUpdate(&env->lights, Vec3{0.0f, 1.0f, 0.0f}, &current, &next);
    EXPECT_NEAR(sun->color[2], 0.5f, 1e-6f) << "red byte 255 x 0.5";
    EXPECT_NEAR(sunB->color[0], 128.0f / 255.0f * 0.5f, 1e-6f);
    EXPECT_NEAR(camera->color[0], 0.5f * 0.35f, 1e-6f);
    EXPECT_NEAR(sun->secondary[0], 0.7f, 1e-6f) << "the ambient did not change";
    EXPECT_NEAR(sun->vector.z, 1.0f, 1e-6f);
    EXPECT_NEAR(env->lights.sunDirection.z, 1.0f, 1e-6f);
    const Vec3 d = EnvCameraLightDirection(Vec3{0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(camera->vector.y, d.y, 1e-6f);
    EXPECT_NEAR(camera->vector.z, d.z, 1e-6f);
    current = next;
    // Now the ambient changes alone, so the two halves of the change check are tested separately:
    // 255 / 255 x 0.25 for the ambient, while the sun keeps its 0.5.
    next.ambientIntensity = 0.25f;
    EnvLightsUpdate(&env->lights, Vec3{0.0f, 1.0f, 0.0f}, &current, &next);
    EXPECT_NEAR(sunB->secondary[0], 0.25f, 1e-6f);
    EXPECT_NEAR(sun->color[2], 0.5f, 1e-6f) << "the sun's colour did not change";
    EnvSelectLightZone(&env->lights, 1);
    EXPECT_EQ(GrLightZoneGetCurrent(), GrLightZoneFromHandle(env->lights.zoneA));
    EnvSelectLightZone(&env->lights, 2);
    EXPECT_EQ(GrLightZoneGetCurrent(), GrLightZoneFromHandle(env->lights.zoneB));
    // Selecting 0 returns to the default zone. The current zone is shared by the whole program, so
    // ending here leaves none of this test's zones selected.
    EnvSelectLightZone(&env->lights, 0);
    EXPECT_EQ(GrLightZoneGetCurrent(), GrLightZoneGetDefault());
}

}  // namespace
