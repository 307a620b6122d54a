// The water surface: the chunk's quality, the technique table over records,
// capability words and refusals, the reflection target's sizes, the
// generated texels, the disc and the bobbing against numpy (water_model.py),
// the scroll and the screen transforms, the visibility and reflection cases,
// the load's frame names, and the object on a recording device (technique
// chosen, reflection pass clipped above the surface).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrMatInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/EnvApi.h"
#include "Engine/Map/EnvSkyInt.h"
#include "Engine/Map/WaterInt.h"
#include "Engine/Mdl/MdlModelFixture.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// The arguments go into the command line as they are, so one string can carry several. A failing
// script marks the test as failed but does not stop it, and the caller still gets the output to
// parse.
std::string Model(const std::string &args) {
    const std::string script = VdSourcePath("/tests/Engine/Map/water_model.py");
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + script + " " + args);
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
}

// Fields not set here stay zero, among them fresnel, specularStrength and detailScale2, so the
// plain record wants technique 1. The water alpha of 192 and the surface alpha of 96 make it
// visible and let it ask for a reflection. The wind has length 1, so scroll distances need no
// scaling.
WaterRecord Record() {
    WaterRecord r{};
    r.level = 100.0f;
    r.radius = 33941.0f;
    r.amplitude = 3.0f;
    r.detailScale = 1.0f;
    r.colourScale = 2.0f;
    r.colourScroll = 5.0f;
    r.detailScroll = 7.0f;
    r.spotSize = 0.25f;
    r.windX = 0.6f;
    r.windY = 0.8f;
    const uint8_t water[4] = {208, 176, 128, 192}, surface[4] = {128, 128, 128, 96};
    memcpy(r.waterColour, water, 4);
    memcpy(r.surfaceColour, surface, 4);
    return r;
}

// Sizes of a full mip chain, largest first. A side that has reached 1 stays there while the other
// goes on halving: 256 x 4 gives 128 x 2, 64 x 1, 32 x 1 and so on to 1 x 1, nine levels in all.
std::vector<std::pair<uint32_t, uint32_t>> Levels(uint32_t w, uint32_t h) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (;;) {
        out.push_back({w, h});
        if (w == 1 && h == 1)
            return out;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
}

TEST(WaterChunk, QualityFromThePayload) {
    // The first four bytes have to be 1 as a little-endian number, and the fifth is the quality,
    // where anything but zero counts as 1. Bytes after that are ignored. An empty payload means
    // quality 1, but one that is cut short or has another number in front means 0.
    const struct {
        std::vector<uint8_t> bytes;
        uint32_t quality;
    } cases[] = {
        {{}, 1},
        {{1, 0, 0, 0, 1}, 1},
        {{1, 0, 0, 0, 7, 9, 9}, 1},
        {{1, 0, 0, 0, 0}, 0},
        {{1, 0, 0, 0}, 0},          // short
        {{2, 0, 0, 0, 1}, 0},       // another version
        {{1, 0, 0, 1, 1}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.size());
        EXPECT_EQ(WaterChunkQuality(uint32_t(c.bytes.size()), c.bytes.data()), c.quality);
        // The loaded object has to agree with the bare function, also for payloads that are
        // refused: loading still returns a water, with quality 0.
        MapWater *w = WaterLoad(uint32_t(c.bytes.size()), c.bytes.data(), nullptr);
        EXPECT_EQ(WaterQualityForTest(w), c.quality);
        WaterDestroy(w);
    }
    // A water made without a payload starts at quality 0, unlike one loaded from an empty payload.
    // Nothing is built until the first update.
    MapWater *made = WaterCreate();
    EXPECT_EQ(WaterQualityForTest(made), 0u);
    EXPECT_EQ(WaterTechniqueForTest(made), kWaterNothingBuilt);
    EXPECT_EQ(WaterFrameNameCountForTest(made), 0u);
    WaterDestroy(made);
}

// Names are joined in one string, each closed by a null, and an empty name ends the list. With n =
// 0 only the closing null is left. The names are plain ASCII, so widening them byte by byte gives
// valid UTF-16.
std::u16string NameList(uint32_t n) {
    std::u16string list;
    for (uint32_t i = 0; i < n; ++i) {
        const std::string name = "wave" + std::to_string(i) + ".tga";
        list += std::u16string(name.begin(), name.end()) + u'\0';
    }
    return list + u'\0';
}

TEST(WaterChunk, FewerThan32FrameNamesKeepNoneWithOneLine) {
    const uint8_t payload[5] = {1, 0, 0, 0, 1};
    // 31 and 32 stand on either side of the limit. 40 shows that a longer list is accepted and
    // that 32 names are kept from it.
    for (uint32_t n : {0u, 1u, 31u, 32u, 40u}) {
        SCOPED_TRACE(n);
        const std::u16string list = NameList(n);
        LogCapture log;
        MapWater *w = WaterLoad(5, payload, list.c_str());
        const std::string lines = log.Take();
        if (n < 32) {
            EXPECT_EQ(WaterFrameNameCountForTest(w), 0u);
            EXPECT_NE(lines.find("frame names"), std::string::npos) << lines;
            // The message has to be a single line, so nothing else may be logged in the short
            // case. With enough names only this message is ruled out, and other lines may appear.
            EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
        } else {
            EXPECT_EQ(WaterFrameNameCountForTest(w), 32u);
            EXPECT_EQ(lines.find("frame names"), std::string::npos) << lines;
        }
        WaterDestroy(w);
    }
}

TEST(WaterTechnique, WantedFromTheRecord) {
    // Fresnel is looked at first. Above zero it gives 3, or 4 when the specular strength is not
    // zero, negative values included. At zero or below, the specular strength is ignored and a
    // second detail scale above zero gives 2, otherwise 1.
    const struct {
        float fresnel, specular, detail2;
        uint32_t wanted;
    } cases[] = {
        {0.0f, 0.0f, 0.0f, 1}, {0.0f, 5.0f, 0.0f, 1}, {0.0f, 0.0f, 0.5f, 2}, {-1.0f, 0.0f, 0.5f, 2},
        {0.3f, 0.0f, 0.0f, 3}, {0.3f, 0.0f, 0.5f, 3}, {0.3f, 2.0f, 0.0f, 4}, {0.3f, -2.0f, 0.5f, 4},
    };
    for (const auto &c : cases) {
        WaterRecord r = Record();
        r.fresnel = c.fresnel;
        r.specularStrength = c.specular;
        r.detailScale2 = c.detail2;
        EXPECT_EQ(WaterWantedTechnique(r), c.wanted) << c.fresnel << " " << c.specular << " " << c.detail2;
    }
}

// Passed through the void context of WaterChooseTechnique: refused is set by the test, tried is
// filled in by Prepare.
struct Refusals {
    uint32_t refused;  // bit t: technique t's material is refused
    uint32_t tried;    // bits of the techniques tried
};

// The attempt is noted before the answer is given, so tried holds refused techniques as well.
// Returning 1 accepts the technique and ends the search.
uint32_t Prepare(uint32_t t, void *context) {
    auto *r = static_cast<Refusals *>(context);
    r->tried |= 1u << t;
    return (r->refused >> t) & 1 ? 0 : 1;
}

TEST(WaterTechnique, ChosenFromFourDownByCapabilitiesAndRefusals) {
    const uint32_t all = kWaterCapStages | kWaterCapPixelPrograms | kWaterCapVertexPrograms;
    // The search starts at the wanted technique and goes down. With 4 refused (0x10) it tries 4,
    // then 3, which leaves bits 4 and 3 set, 0x18. Techniques ruled out by the capabilities are
    // skipped without a try, and technique 0 is the fallback that is never prepared, so bit 0
    // stays clear.
    const struct {
        uint32_t wanted, caps, refused, chosen, tried;
    } cases[] = {
        {4, all, 0, 4, 0x10},
        {4, all, 0x10, 3, 0x18},
        {4, all, 0x1E, 0, 0x1E},
        {3, all, 0, 3, 0x08},
        {2, all, 0x04, 1, 0x06},
        {1, all, 0, 1, 0x02},
        {4, kWaterCapStages | kWaterCapPixelPrograms, 0, 2, 0x04},   // no vertex programs
        {4, kWaterCapStages | kWaterCapVertexPrograms, 0, 2, 0x04},  // no pixel programs
        {4, kWaterCapPixelPrograms | kWaterCapVertexPrograms, 0, 0, 0},  // no bit 19
        {1, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.wanted) + " caps " + std::to_string(c.caps) + " refused " +
                     std::to_string(c.refused));
        // Everything starts allowed and WaterApplyCaps takes away what the device lacks. The
        // search goes on to clear entries in this same array.
        uint32_t allowed[kWaterTechniques] = {1, 1, 1, 1, 1};
        WaterApplyCaps(c.caps, allowed);
        Refusals r{c.refused, 0};
        EXPECT_EQ(WaterChooseTechnique(c.wanted, allowed, Prepare, &r), c.chosen);
        EXPECT_EQ(r.tried, c.tried);
        for (uint32_t t = 1; t < kWaterTechniques; ++t) {
            // Only techniques that were both tried and refused are checked, since one that was
            // never reached has not been struck out by the search. Keeping the 0 spares later
            // searches with this table a second attempt.
            if (c.refused & r.tried & (1u << t)) {
                EXPECT_EQ(allowed[t], 0u) << "a refused technique stays disallowed";
            }
        }
    }
}

TEST(WaterTechnique, UsesFollowTheTable) {
    // Technique 0 needs none of the listed resources, while the four above it all need the
    // reflection target. From 2 to 3 the colour texture gives way to the fresnel one, and 4 adds
    // the spot to what 3 uses.
    EXPECT_EQ(WaterUses(0), 0u);
    EXPECT_EQ(WaterUses(1), kWaterUsesTarget | kWaterUsesColour | kWaterUsesFrames);
    EXPECT_EQ(WaterUses(2), kWaterUsesTarget | kWaterUsesColour | kWaterUsesDetail);
    EXPECT_EQ(WaterUses(3), kWaterUsesTarget | kWaterUsesDetail | kWaterUsesFresnel);
    EXPECT_EQ(WaterUses(4), kWaterUsesTarget | kWaterUsesDetail | kWaterUsesFresnel | kWaterUsesSpot);
}

TEST(WaterTarget, SizedByQualityDisplayAndVideoMemory) {
    const uint32_t plenty = 128u << 20;
    // A display side is brought down to a power of two, as 200 rows to 128, within 1024 x 512 at
    // quality 1. Quality 0 gets half of that, 512 x 256 for the same display. For 2000 x 20 the
    // height becomes 16, and eight times 16 limits the width to 128. A display too small for a
    // target gives 0 x 0.
    const struct {
        uint32_t quality, width, height, memory, w, h, qualityAfter;
    } cases[] = {
        {1, 1280, 1024, plenty, 1024, 512, 1},
        {0, 1280, 1024, plenty, 512, 256, 0},
        {1, 3000, 200, plenty, 1024, 128, 1},
        {1, 1280, 1024, kWaterHighVideoMemory - 1, 512, 256, 0},
        {1, 1280, 1024, kWaterHighVideoMemory, 1024, 512, 1},
        {1, 640, 2000, plenty, 512, 512, 1},   // height kept at most the width
        {1, 2000, 20, plenty, 128, 16, 1},     // width at most 8 x height
        {0, 2, 2, plenty, 1, 1, 0},
        {1, 1, 1024, plenty, 0, 0, 1},
        {1, 1024, 0, plenty, 0, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // The quality goes in by pointer because it may be lowered: one byte less than
        // kWaterHighVideoMemory turns 1 into 0, and the size follows the lowered value.
        uint32_t q = c.quality;
        const ImgSize s = WaterTargetSize(&q, c.width, c.height, c.memory);
        EXPECT_EQ(s.width, c.w);
        EXPECT_EQ(s.height, c.h);
        EXPECT_EQ(q, c.qualityAfter);
    }
}

TEST(WaterTextures, EveryLevelMatchesTheModel) {
    TempDir dir;
    // The script leaves its textures as files in the directory, so its output is not needed.
    // TempDir has to outlive the reads below.
    Model("textures " + dir.Path());
    const std::vector<uint8_t> fresnel = ReadFileBytes(dir.Path() + "/fresnel.bin");
    const std::vector<uint8_t> spot = ReadFileBytes(dir.Path() + "/spot.bin");
    const std::vector<uint8_t> bump = ReadFileBytes(dir.Path() + "/bump.bin");
    std::vector<uint8_t> got;
    // The levels are strung together from the largest down, and the whole chain is compared at
    // once. For 256 x 4 that is 1024 + 256 + 64 + 32 + 16 + 8 + 4 + 2 + 1 = 1407 bytes.
    for (const auto &[n, m] : Levels(256, 4)) {
        std::vector<uint8_t> level(size_t(n) * m);
        WaterFresnelLevel(n, m, level.data());
        got.insert(got.end(), level.begin(), level.end());
    }
    EXPECT_EQ(got, fresnel);
    EXPECT_EQ(got[0], 255);
    got.clear();
    for (const auto &[n, m] : Levels(256, 256)) {
        std::vector<uint8_t> level(size_t(n) * m);
        WaterSpotLevel(n, m, level.data());
        got.insert(got.end(), level.begin(), level.end());
    }
    EXPECT_EQ(got, spot);
    EXPECT_EQ(got[128 * 256 + 128], 255) << "the spot's centre";
    got.clear();
    float amplitude = 1.0f;
    for (const auto &[n, m] : Levels(256, 256)) {
        // A bump texel is two signed bytes. Copying them into the unsigned vector keeps their
        // bits, which is why the last check casts back to int8_t.
        std::vector<int8_t> level(size_t(n) * m * 2);
        WaterBumpLevel(n, m, amplitude, level.data());
        got.insert(got.end(), level.begin(), level.end());
        // Each smaller level is drawn with three quarters of the amplitude before it: 1, 0.75,
        // 0.5625 and so on, which flattens the waves with distance.
        amplitude *= 0.75f;
    }
    // The loop below indexes both arrays by the size of got, so a difference in length has to stop
    // the test first. Counting the differences gives a short failure message instead of a dump of
    // both textures.
    ASSERT_EQ(got.size(), bump.size());
    size_t differing = 0;
    for (size_t i = 0; i < got.size(); ++i)
        differing += got[i] != bump[i];
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(int8_t(got[2 * (128 * 256 + 128)]), 112) << "every wave in phase at the centre";
}

TEST(WaterDisc, MatchesTheModel) {
    // The script prints three numbers for each vertex and then the indices. The vertices have to
    // be read in full before the index loop, which takes whatever is left until the stream ends.
    std::istringstream in(Model("disc 33941"));
    std::vector<WaterVertex> v(kWaterVertexCount);
    WaterDiscVertices(33941.0f, v.data());
    for (uint32_t i = 0; i < kWaterVertexCount; ++i) {
        double x, y, z;
        in >> x >> y >> z;
        // At a radius near 34000 neighbouring floats are about 0.004 apart, so 0.01 allows only a
        // few steps of rounding.
        EXPECT_NEAR(v[i].x, x, 0.01) << i;
        EXPECT_NEAR(v[i].y, y, 0.01) << i;
        EXPECT_EQ(v[i].z, 0.0f);
        EXPECT_EQ(v[i].nz, -1.0f);
    }
    std::vector<uint16_t> indices(kWaterIndexCount);
    WaterDiscIndices(indices.data());
    std::vector<uint16_t> want;
    uint32_t k;
    while (in >> k)
        want.push_back(uint16_t(k));
    EXPECT_EQ(indices, want);
    EXPECT_NEAR(v[kWaterVertexCount - 1].x, 33941.0f, 0.01f) << "the last ring at the full radius";
}

TEST(WaterBobbing, FollowsTheFourPeriods) {
    const std::vector<float> steps = {0.5f, 1.0f, 2.5f, 10.0f, 30.0f, 0.016f, 7.3f};
    // Amplitude 3 and level 100, the same values as in the calls to WaterBob below, followed by
    // the time steps.
    std::string args = "bob 3 100";
    for (float t : steps)
        args += " " + std::to_string(t);
    std::istringstream in(Model(args));
    // The phases live in the shared state and grow with each call. The model starts from zero, so
    // the state has to as well, and the steps have to run in the same order on both sides.
    WaterResetSharedForTest();
    for (float t : steps) {
        double want;
        in >> want;
        EXPECT_NEAR(WaterBob(WaterSharedState(), t, 3.0f, 100.0f), want, 2e-4) << t;
    }
    // Amplitude 0 gives -level exactly, whatever the phases.
    for (float t : steps)
        EXPECT_EQ(WaterBob(WaterSharedState(), t, 0.0f, 100.0f), -100.0f);
    // Leaves no phases behind for tests that run later.
    WaterResetSharedForTest();
}

TEST(WaterScroll, OffsetsMoveWithTheWindByTechnique) {
    const WaterRecord r = Record();
    // The first offset moves for technique 0 too: 0.6 * 2 * 5 * 0.01 = 0.06 in x and 0.08 in y.
    // The second moves only from technique 2 up, against the wind and by its own speed: 0.6 *
    // -0.28 = -0.168 in x.
    for (uint32_t technique : {0u, 1u, 2u, 4u}) {
        WaterResetSharedForTest();
        WaterShared *s = WaterSharedState();
        WaterScroll(s, r, 2.0f, technique);
        EXPECT_FLOAT_EQ(s->scroll0.x, 0.6f * 2.0f * 5.0f * 0.01f);
        EXPECT_FLOAT_EQ(s->scroll0.y, 0.8f * 2.0f * 5.0f * 0.01f);
        const float d = technique >= 2 ? -2.0f * 7.0f * 0.02f : 0.0f;
        EXPECT_FLOAT_EQ(s->scroll2.x, 0.6f * d);
        EXPECT_FLOAT_EQ(s->scroll2.y, 0.8f * d);
    }
    WaterResetSharedForTest();
}

// Rows applied to a point of the disc.
Vec3 Apply(const float (*rows)[4], const Vec3 &p) {
    // The fourth column is added as an offset. The third result is the divisor: callers divide the
    // first two by it to get texture coordinates.
    float q[3];
    for (int i = 0; i < 3; ++i)
        q[i] = rows[i][0] * p.x + rows[i][1] * p.y + rows[i][2] * p.z + rows[i][3];
    return Vec3{q[0], q[1], q[2]};
}

// Puts a known camera in the transform stacks, since the functions under test read the current
// view and projection instead of taking them as arguments.
class WaterView : public ::testing::Test {
protected:
    // Pushing before loading the identity keeps the matrices that were there, and TearDown brings
    // them back. The frustum reaches 1000 to either side at distance 1000, so the view is 90
    // degrees wide. Up is (0, 0, -1) because z grows downwards.
    void SetUp() override {
        GrTransPush(GR_TRANS_PROJECTION);
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransFrustum(GR_TRANS_PROJECTION, RectF{-1000.0f, -750.0f, 1000.0f, 750.0f}, 1000.0f);
        GrTransPush(GR_TRANS_VIEW);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrTransLookAt(GR_TRANS_VIEW, eye, target, Vec3{0.0f, 0.0f, -1.0f});
    }
    void TearDown() override {
        GrTransPop(GR_TRANS_VIEW, 1);
        GrTransPop(GR_TRANS_PROJECTION, 1);
    }
    // The device's own projection of a world point, to 0..1 of the screen.
    static Vec2 Screen(const Vec3 &world) {
        // The view transform comes first, then the projection. Dividing by w gives -1 to 1, and
        // halving and adding 0.5 moves that to 0 to 1.
        Vec3 p = world;
        GrTransTransformPoints(GR_TRANS_VIEW, 0, 1, &p);
        Vec4 h{p.x, p.y, p.z, 1.0f};
        GrTransProjectPoints(1, &h);
        return Vec2{0.5f * h.x / h.w + 0.5f, 0.5f * h.y / h.w + 0.5f};
    }
    // The eye is 250 units above the target, and the target lies on the plane z = -50 that the
    // tests use as the water surface.
    const Vec3 eye{0.0f, -500.0f, -300.0f}, target{0.0f, 0.0f, -50.0f};
};

// The disc's stages read camera-space positions.
Vec3 Camera(const Vec3 &world) {
    Vec3 p = world;
    GrTransTransformPoints(GR_TRANS_VIEW, 0, 1, &p);
    return p;
}

TEST_F(WaterView, ReflectionRowsProjectTheDiscOntoTheScreen) {
    const float surfaceZ = -50.0f;
    float rows[3][4];
    // Takes only the output array, so the view and projection have to be in place before the call.
    WaterReflectionRows(rows);
    for (const Vec3 &p : {Vec3{0.0f, 0.0f, 0.0f}, Vec3{120.0f, 40.0f, 0.0f}, Vec3{-300.0f, 200.0f, 0.0f}}) {
        // The sample points are given on the disc, where z is 0, and are lifted to the surface
        // height before they are projected.
        const Vec3 world{p.x, p.y, p.z + surfaceZ};
        const Vec3 q = Apply(rows, Camera(world));
        const Vec2 want = Screen(world);
        EXPECT_NEAR(q.x / q.z, want.x, 1e-4f);
        EXPECT_NEAR(q.y / q.z, want.y, 1e-4f);
    }
    const Vec3 centre = Apply(rows, Camera(target));
    EXPECT_NEAR(centre.x / centre.z, 0.5f, 1e-4f) << "the target lies at the screen's centre";
    EXPECT_NEAR(centre.y / centre.z, 0.5f, 1e-4f);
}

TEST_F(WaterView, SpotRowsCentreOnTheSunsMirrorImage) {
    const float surfaceZ = -50.0f, radius = 1000.0f, size = 0.25f;
    const Vec3 sun{0.0f, -0.6f, 0.8f};  // shining down and toward +y
    float rows[3][4];
    WaterSpotRows(surfaceZ, radius, target, sun, size, rows);
    // The sun's position is radius units from the target against its direction: (0, 600, -850).
    // Mirrored at the surface its z becomes 2 * -50 + 850 = 750, which puts the image below the
    // water.
    const Vec3 world{target.x - radius * sun.x, target.y - radius * sun.y,
                     2.0f * surfaceZ - (target.z - radius * sun.z)};
    const Vec3 atMirror = Apply(rows, Camera(world));
    EXPECT_NEAR(atMirror.x / atMirror.z, 0.5f, 1e-4f);
    EXPECT_NEAR(atMirror.y / atMirror.z, 0.5f, 1e-4f);
    // A disc point's offset from the mirror image on the screen's -1..1,
    // over 2 x size.
    const Vec3 p{80.0f, 60.0f, surfaceZ};
    const Vec3 q = Apply(rows, Camera(p));
    const Vec2 a = Screen(p), c = Screen(world);
    // Screen works in 0 to 1, so the factor 2 turns the difference into the -1 to 1 range. With
    // size 0.25 the divisor is 0.5, and an offset on the screen comes out four times as large in
    // the spot texture.
    EXPECT_NEAR(q.x / q.z - 0.5f, (a.x - c.x) * 2.0f / (2.0f * size), 1e-3f);
    EXPECT_NEAR(q.y / q.z - 0.5f, (a.y - c.y) * 2.0f / (2.0f * size), 1e-3f);
}

TEST(WaterFrame, VisibilityAndReflectionCases) {
    // One alpha above zero is enough to be visible. A reflection needs more: a water alpha above
    // zero, a surface alpha below 255 and a technique other than 0.
    const struct {
        uint8_t waterAlpha, surfaceAlpha;
        uint32_t technique, visible, reflection;
    } cases[] = {
        {0, 0, 1, 0, 0},      // neither colour shows
        {0, 96, 1, 1, 0},     // no water colour: no reflection
        {192, 255, 1, 1, 0},  // an opaque surface hides the reflection
        {192, 96, 1, 1, 1},   {192, 96, 4, 1, 1},
        {192, 96, 0, 1, 0},   // technique 0 draws no reflection
        {255, 0, 2, 1, 1},
    };
    for (const auto &c : cases) {
        WaterRecord r = Record();
        r.waterColour[3] = c.waterAlpha;
        r.surfaceColour[3] = c.surfaceAlpha;
        SCOPED_TRACE(std::to_string(c.waterAlpha) + " " + std::to_string(c.surfaceAlpha) + " technique " +
                     std::to_string(c.technique));
        EXPECT_EQ(WaterVisible(r), c.visible);
        EXPECT_EQ(WaterWantsReflection(c.technique, r), c.reflection);
    }
    // The ends of the range are pulled in by one, so the result is never fully clear or fully
    // opaque; values between stay as they are.
    EXPECT_EQ(WaterAdjustedAlpha(0), 1);
    EXPECT_EQ(WaterAdjustedAlpha(255), 254);
    EXPECT_EQ(WaterAdjustedAlpha(128), 128);
}

// The object on a recording device.
class WaterDevice : public MdlModelFixture {
protected:
    // The base class comes up first and goes down last, because the water has to be destroyed
    // while the device still exists. A test may leave water null, and WaterDestroy accepts that.
    void SetUp() override {
        MdlModelFixture::SetUp();
        WaterResetSharedForTest();
    }
    void TearDown() override {
        WaterDestroy(water);
        WaterResetSharedForTest();
        MdlModelFixture::TearDown();
    }
    // The values are written to every mode set before the mode is set, so they hold whichever set
    // the device reads.
    void Settings(uint32_t caps, uint32_t width, uint32_t height, uint32_t memory) {
        for (uint32_t set = 0; set < kGrModeSetCount; ++set) {
            GrDeviceSetModeParam(device, set, kGrParamCaps, caps);
            GrDeviceSetModeParam(device, set, kGrParamWidth, width);
            GrDeviceSetModeParam(device, set, kGrParamHeight, height);
            GrDeviceSetModeParam(device, set, kGrParamVideoMemory, memory);
        }
        GrDeviceSetMode(device, kGrModeWindowed);
    }
    uint32_t Update(const WaterRecord &r, float t = 0.1f) {
        const uint8_t sun[3] = {200, 220, 240};
        // out starts at 7, which is no valid answer, so comparing it with the return value also
        // shows that WaterUpdate wrote it.
        uint32_t out = 7;
        const uint32_t got = WaterUpdate(water, Vec3{0, 0, 0}, t, Vec3{0, 0, 1}, sun, r, &out);
        EXPECT_EQ(got, out);
        return got;
    }
    MapWater *water = nullptr;
};

TEST_F(WaterDevice, WithoutStagesTechniqueOneFallsToZero) {
    Settings(0, 1280, 1024, 128u << 20);
    const uint8_t payload[5] = {1, 0, 0, 0, 1};
    water = WaterLoad(5, payload, nullptr);
    const WaterRecord r = Record();
    // The record wants technique 1, but without stages the capabilities rule out 1 to 4. Technique
    // 0 still draws, which is why the water is in the list below.
    EXPECT_EQ(Update(r), 0u) << "technique 0 wants no reflection";
    EXPECT_EQ(WaterTechniqueForTest(water), 0u);
    EXPECT_EQ(WaterTargetSizeForTest(water).width, 0u) << "the target is released";
    CArray<void *> list;
    WaterAddToList(water, &list);
    EXPECT_EQ(list.count, 1u);
    ArrayDestroy(&list);
}

TEST_F(WaterDevice, TechniqueOneDrawsTheReflectionClippedAboveTheSurface) {
    Settings(kWaterCapStages, 1280, 1024, 128u << 20);
    const uint8_t payload[5] = {1, 0, 0, 0, 1};
    water = WaterLoad(5, payload, nullptr);
    WaterRecord r = Record();
    EXPECT_EQ(Update(r), 1u);
    EXPECT_EQ(WaterTechniqueForTest(water), 1u);
    EXPECT_EQ(WaterTargetSizeForTest(water).width, 1024u);
    EXPECT_EQ(WaterTargetSizeForTest(water).height, 512u);
    // The level has bobbed during the update, so the clip plane further down is compared with this
    // value and not with -100.
    const float z = WaterGetLevel(water);
    EXPECT_LT(std::fabs(z + 100.0f), 6.01f) << "within twice the amplitude of -level";
    // Drops the commands recorded so far, so that only those of the reflection pass are counted.
    // The flush afterwards is needed for them to reach the recorder.
    backEnd.Clear();
    WaterRenderReflection(water, 0, nullptr);
    GrDeviceFlush(nullptr);
    std::vector<DdiCmdClipPlanes> clips;
    std::vector<DdiVec4> planes;
    uint32_t depthClears = 0, targets = 0;
    for (const GrSeen &s : backEnd.seen) {
        if (s.code == DDI_CMD_CLIP_PLANES) {
            clips.push_back(s.As<DdiCmdClipPlanes>());
            // The plane is read from the recorded bytes, not from the copy in clips, and only when
            // the command says there is one. The command that clears the clipping has a count of 0
            // and no plane to read.
            if (clips.back().count == 1)
                planes.push_back(*DdiClipPlanesOf(reinterpret_cast<const DdiCmdClipPlanes *>(s.bytes.data())));
        }
        if (s.code == DDI_CMD_CLEAR && s.As<DdiCmdClear>().flags == 2)
            ++depthClears;
        if (s.code == DDI_CMD_SET_RENDER_TARGET)
            ++targets;
    }
    // One command sets the plane and one removes it. Without the second, whatever is drawn after
    // the pass would be clipped too.
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[1].count, 0u) << "the clip records are cleared after the pass";
    ASSERT_EQ(planes.size(), 1u);
    // With a factor of -1 on z and z + 1 as the constant, the plane lies one unit below the
    // surface. For a level of -100 it stands at -99, which leaves a narrow margin under the
    // waterline.
    EXPECT_EQ(planes[0].v[2], -1.0f);
    EXPECT_FLOAT_EQ(planes[0].v[3], z + 1.0f);
    EXPECT_EQ(depthClears, 1u);
    EXPECT_EQ(targets, 2u) << "the target, then the back buffer";
    // An opaque surface colour: drawn, but no reflection asked for.
    r.surfaceColour[3] = 255;
    EXPECT_EQ(Update(r), 0u);
    // Nothing shows: not in the list.
    r.surfaceColour[3] = 0;
    r.waterColour[3] = 0;
    EXPECT_EQ(Update(r), 0u);
    CArray<void *> list;
    WaterAddToList(water, &list);
    EXPECT_EQ(list.count, 0u);
    ArrayDestroy(&list);
}

TEST_F(WaterDevice, LowQualityAndShortVideoMemoryHalveTheTarget) {
    // One byte short of the limit. The payload asks for quality 1, and the update lowers it in the
    // object itself, so the quality read at the end is 0.
    Settings(kWaterCapStages, 1280, 1024, kWaterHighVideoMemory - 1);
    const uint8_t payload[5] = {1, 0, 0, 0, 1};
    water = WaterLoad(5, payload, nullptr);
    Update(Record());
    EXPECT_EQ(WaterTargetSizeForTest(water).width, 512u);
    EXPECT_EQ(WaterTargetSizeForTest(water).height, 256u);
    EXPECT_EQ(WaterQualityForTest(water), 0u);
}

TEST_F(WaterDevice, AWaterColourChangeRefillsTheColourTexture) {
    Settings(kWaterCapStages, 1280, 1024, 128u << 20);
    water = WaterCreate();
    WaterRecord r = Record();
    // The alphas include both ends of the range and one value twice in a row, so an update without
    // a colour change is covered as well. The technique has to stay at 1 throughout.
    for (uint8_t alpha : {255, 0, 128, 128, 254}) {
        r.waterColour[3] = alpha;
        r.waterColour[0] = uint8_t(alpha / 2);
        Update(r);
        EXPECT_EQ(WaterTechniqueForTest(water), 1u);
    }
    // Water alpha 0 still draws (the surface shows) but wants no reflection.
    r.waterColour[3] = 0;
    EXPECT_EQ(Update(r), 0u);
}

TEST_F(WaterDevice, TheEnvironmentHandsItsRecordAndTakesTheAnswer) {
    const uint32_t all = kWaterCapStages | kWaterCapPixelPrograms | kWaterCapVertexPrograms;
    // The default record wants technique 3. With stages alone 3 is ruled out and the search stops
    // at 2, and with no capabilities it ends at 0, which asks for no reflection.
    const struct {
        uint32_t caps, technique, reflection;
    } cases[] = {{all, 3, 1}, {kWaterCapStages, 2, 1}, {0, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caps);
        Settings(c.caps, 1280, 1024, 128u << 20);
        WaterResetSharedForTest();
        water = WaterCreate();
        // The built-in default: fresnel 0.5 without specular strength, level
        // 0, amplitude 1, water alpha 192 and surface alpha 96.
        Environment *env = EnvCreate(MapRect{-4096.0f, -4096.0f, 4096.0f, 4096.0f}, water);
        EXPECT_EQ(EnvUpdate(env, 0.5f, Vec3{0, 0, 0}, Vec3{0, 1, 0}), c.reflection);
        EXPECT_EQ(EnvNeedsReflection(env), c.reflection);
        EXPECT_EQ(WaterTechniqueForTest(water), c.technique);
        // The record's level is 0, so any other value can only come from the bobbing.
        EXPECT_NE(WaterGetLevel(water), 0.0f) << "the surface bobs";
        EXPECT_LE(std::fabs(WaterGetLevel(water)), 3.0f);
        // The environment was handed the water but does not destroy it, so the test does, after
        // the environment that uses it. The pointer is then cleared, or TearDown would destroy the
        // water a second time after the last round.
        EnvDestroy(env);
        WaterDestroy(water);
        water = nullptr;
    }
}

TEST_F(WaterDevice, TechniqueOneAnimatesItsFramesWhileTheDetailScaleIsSet) {
    Settings(kWaterCapStages, 1280, 1024, 128u << 20);
    water = WaterCreate();
    WaterRecord r = Record();
    double phase = 0.0;
    // A step whose phases keep clear of whole frames, so single and double
    // precision agree on each frame.
    for (int i = 0; i < 60; ++i) {
        Update(r, 0.13f);
        // A step is 0.13 * 10.666667 = 1.387 frames. After 23 steps the phase is 31.89, frame 31,
        // and the 24th takes it to 33.28, which wraps to 1.28 and frame 1.
        phase = std::fmod(phase + 0.13 * 10.666667, 32.0);
        EXPECT_EQ(WaterSharedState()->frame, uint32_t(phase)) << i;
    }
    const uint32_t held = WaterSharedState()->frame;
    // Only the animation depends on this field: the update still runs, and the frame stays where
    // it was instead of going back to 0.
    r.detailScale = 0.0f;
    Update(r, 0.25f);
    EXPECT_EQ(WaterSharedState()->frame, held) << "no detail scale, no animation";
}

// The disc holds the camera, so the opaque parts' front-to-back order would
// draw it first, under the whole ground; every technique's material sorts
// after the ground's default opaque order, still opaque.
TEST_F(WaterDevice, EveryTechniqueDrawsAfterTheOpaqueGround) {
    const uint32_t all = kWaterCapStages | kWaterCapPixelPrograms | kWaterCapVertexPrograms;
    const struct {
        uint32_t caps;
        float detailScale2, fresnel;
    } cases[] = {{0, 0, 0}, {kWaterCapStages, 0, 0}, {kWaterCapStages, 0.5f, 0}, {all, 0.5f, 0.5f},
                 {all | kWaterCapPrograms, 0.5f, 0.5f}};
    // Collects one bit for each technique that was really built, so the test fails if the cases
    // stop reaching 0, 1 and 2. Techniques above those are not demanded.
    uint32_t seen = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "caps " << c.caps);
        // The water of the round before has to go before the device changes mode. In the first
        // round the pointer is still null.
        WaterDestroy(water);
        WaterResetSharedForTest();
        Settings(c.caps, 1280, 1024, 128u << 20);
        water = WaterCreate();
        WaterRecord r = Record();
        r.detailScale2 = c.detailScale2;
        r.fresnel = c.fresnel;
        Update(r);
        seen |= 1u << WaterTechniqueForTest(water);
        CArray<void *> list;
        WaterAddToList(water, &list);
        ASSERT_EQ(list.count, 1u);
        // The list holds model handles as plain pointers, so the entry is cast back before the
        // model is looked up.
        const CGrModel *model = GrModelFromHandle(static_cast<HGrModel>(list.data[0]));
        ASSERT_TRUE(model && model->partCount);
        EXPECT_EQ(model->parts[0].material->sortOrder, kEnvSortAfterGround);
        ArrayDestroy(&list);
    }
    EXPECT_EQ(seen & 7u, 7u) << "techniques 0, 1 and 2 among the cases";
}

TEST_F(WaterDevice, ANameChangeRebuildsAndAWantedTechniqueSwitches) {
    Settings(kWaterCapStages, 1280, 1024, 128u << 20);
    water = WaterCreate();
    WaterRecord r = Record();
    Update(r);
    EXPECT_EQ(WaterTechniqueForTest(water), 1u);
    // Setting a name, even null, drops what was built, and the technique reads as nothing built
    // until the next update.
    WaterSetDetailTextureName(water, nullptr);
    EXPECT_EQ(WaterTechniqueForTest(water), kWaterNothingBuilt);
    r.detailScale2 = 0.5f;
    Update(r);
    EXPECT_EQ(WaterTechniqueForTest(water), 2u);
    r.fresnel = 0.5f;  // wants 3, which this device rules out: 2 stays
    // Wanting 3 leads the search down to 2 again, as this device has stages but no programs.
    Update(r);
    EXPECT_EQ(WaterTechniqueForTest(water), 2u);
}

}  // namespace
