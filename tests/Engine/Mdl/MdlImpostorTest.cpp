// Impostors on the recording back end: octants, frame rectangles and quads
// against a numpy model (mdl_impostor_model.py); image sharing by key; the
// choice, fade and alpha split of an update; views allocated on first use
// with their texture rectangle; position changes across octants; sheet
// invariants and the reclaim over random scenes; shutdown and init; and the
// model instance's road through ModelUpdate.
//
// Most cases run over hand-made model records with the picture drawing
// replaced (the records are never drawn); the instance road draws for real.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Gr/GrMatInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrModelScene.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlImpostorInt.h"
#include "Engine/Mdl/MdlInt.h"
#include "Engine/Mdl/MdlPriv.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// The longest fade in model time units. A fade runs from 0, the full model alone, up to this
// value, the quad alone.
constexpr int32_t kSpan = kImpostorFadeSpan;
// Up is negative z, so raising a camera or a model lowers its z.
const Vec3 kUp{0.0f, 0.0f, -1.0f};

// The render hook gets two numbers and no context pointer, so the count has to live outside the
// fixture. SetUp puts it back to 0, otherwise one test's drawings would show in the next.
uint32_t g_rendered = 0;
void CountRender(uint32_t, uint32_t) {
    ++g_rendered;
}

// Gives the float's bit pattern as eight hex digits, so the script reads back the exact value with
// no decimal rounding: 1.0f becomes 3f800000.
std::string MdlImpostorHex(float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    char text[12];
    snprintf(text, sizeof text, "%08x", bits);
    return text;
}

// A model's two records as the impostors read them: the first extent, the
// impostor distance and whether the mesh has fixed materials.
struct Records {
    // Held by pointer so that the record addresses stay the same when a Records value is moved or
    // a vector of them grows. ImpostorCreate is handed these raw addresses.
    std::unique_ptr<MdlMeshRecord> mesh = std::make_unique<MdlMeshRecord>();
    std::unique_ptr<MdlSkelRecord> skeleton = std::make_unique<MdlSkelRecord>();
};

// Fills only the fields an impostor needs. Extents go in as radius, top, bottom, in that order,
// and one default material entry is enough to count as having fixed materials.
Records MakeRecords(float radius, float top, float bottom, float distance, bool fixedMaterials = true) {
    Records r;
    r.skeleton->extents[0][0] = radius;
    r.skeleton->extents[0][1] = top;
    r.skeleton->extents[0][2] = bottom;
    r.skeleton->impostorDistance = distance;
    if (fixedMaterials)
        r.mesh->materials.resize(1);
    return r;
}

class ImpostorTest : public GrModelScene {
protected:
    // The order matters: the caps are set before ImpostorSystemInit, which makes no sheets on a
    // device without them. The counting hook goes in before any test can update an impostor, so
    // the empty mesh records never reach real drawing.
    void SetUp() override {
        GrModelScene::SetUp();
        ModelResetForTest();
        GrDeviceSetModeParam(GrTestDevice(), kGrModeWindowed, kGrParamCaps, kImpostorCapsAllowed);
        ImpostorSystemInit();
        ImpostorSetRenderHookForTest(CountRender);
        g_rendered = 0;
    }
    void TearDown() override {
        EndScene();
        ModelResetForTest();
        GrModelScene::TearDown();
    }
    // Passes raw pointers into r, so r must outlive the impostor. The default forward, +y, lies in
    // octant 2, and two calls with the same r and the defaults share one image.
    uint32_t Create(const Records &r, Vec3 position = {}, Vec3 forward = {0.0f, 1.0f, 0.0f}, uint32_t variant = 0,
                    Vec3 up = kUp) {
        return ImpostorCreate(r.mesh.get(), r.skeleton.get(), position, forward, up, kImpostorViewCount, variant);
    }
    // Returns a snapshot by value: call it again after an update to see new state. If the image is
    // gone the expectation fails.
    static ImpostorImageState Image(uint32_t index) {
        ImpostorImageState s{};
        EXPECT_TRUE(ImpostorImageForTest(ImpostorImageOfForTest(index), &s));
        return s;
    }
    // An update from a camera at the origin; returns {draw, considered}.
    static std::pair<uint32_t, int> Update(uint32_t index, float threshold, int32_t now, uint32_t flags = 0,
                                           Vec3 camera = {}) {
        // The threshold is compared with the squared distance. A threshold of 1000 * 1000
        // therefore means 1000 units, and the 10.0f used in many tests makes anything beyond about
        // 3.2 units count as far.
        int considered = 0;
        const uint32_t draw = ImpostorUpdate(index, camera, threshold, now, flags, &considered);
        return {draw, considered};
    }
};

// Each line of the case file holds the inputs, a bar, and what the engine computed from them. The
// script works out its own answer from the inputs and compares, so the two sides must agree on the
// field order written here.
TEST_F(ImpostorTest, OctantsFrameRectanglesAndQuadsMatchTheNumpyModel) {
    const TempDir folder;
    const std::string casesPath = folder.Path() + "/impostor_cases.txt";
    std::ofstream out(casesPath);
    // A fixed seed, so a failing case comes back on the next run.
    std::mt19937 random(77);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int n = 0; n < 300; ++n) {
        const float x = unit(random), y = unit(random);
        out << "octant " << MdlImpostorHex(x) << ' ' << MdlImpostorHex(y) << " | " << ImpostorFacingOctant(x, y) << '\n';
    }
    const float extents[][3] = {{10.0f, 30.0f, 0.0f}, {50.0f, 200.0f, -5.0f}, {120.0f, 40.0f, 0.0f},
                                {1.0f, 10.0f, 0.0f},  {36.0f, 72.0f, 0.0f},  {80.0f, 300.0f, 20.0f}};
    const float distances[] = {3000.0f, 4500.0f, 16000.0f};
    // Keeps every record pair allocated until the end, so no two cases get the same record
    // address, which is part of what images are shared by.
    std::vector<Records> keep;
    for (const auto &e : extents) {
        for (float d : distances) {
            float rect[4];
            // Fills the four rectangle values and returns the depth; all five go after the bar as
            // results.
            const float depth = ImpostorFrameRect(e[0], e[1], e[2], d, rect);
            out << "frame " << MdlImpostorHex(e[0]) << ' ' << MdlImpostorHex(e[1]) << ' ' << MdlImpostorHex(e[2]) << ' ' << MdlImpostorHex(d) << " |";
            for (float v : rect)
                out << ' ' << MdlImpostorHex(v);
            out << ' ' << MdlImpostorHex(depth) << '\n';

            keep.push_back(MakeRecords(e[0], e[1], e[2], d));
            const uint32_t index = Create(keep.back());
            const ImpostorImageState image = Image(index);
            const CGrModel *quad = GrModelFromHandle(ImpostorGetModel(index));
            ASSERT_EQ(quad->partCount, 1u);
            const GrGeoset *g = quad->parts[0].geoset;
            ASSERT_EQ(g->store->format, GR_FVF_POSITION | GR_FVF_TEX0);
            ASSERT_EQ(g->vertexCount, 4u);
            // Two triangles that share the edge between vertices 1 and 2.
            ASSERT_EQ(std::vector<uint16_t>(g->indices.begin(), g->indices.end()),
                      (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
            out << "quad " << MdlImpostorHex(e[0]) << ' ' << MdlImpostorHex(e[1]) << ' ' << MdlImpostorHex(e[2]) << ' ' << MdlImpostorHex(d);
            // The rectangle and depth stand before the bar here: for a quad line they are inputs,
            // and only the vertices are results.
            for (float v : image.rect)
                out << ' ' << MdlImpostorHex(v);
            out << ' ' << MdlImpostorHex(image.depth) << " |";
            const float *v = reinterpret_cast<const float *>(g->store->bytes.data);
            // Four vertices of five floats, a position and one texture coordinate pair, make 20.
            for (int k = 0; k < 20; ++k)
                out << ' ' << MdlImpostorHex(v[k]);
            out << '\n';
            EXPECT_EQ(quad->renderClass, 3u);
            // Only the top two bits are checked; the other 30 may hold anything.
            EXPECT_EQ(quad->userValue & 0xC0000000u, 0xC0000000u);
            ImpostorDestroy(index);
        }
    }
    // Closed before the script runs, so that buffered lines are on disk when it reads them.
    out.close();
    const std::string script = VdSourcePath("/tests/Engine/Mdl/mdl_impostor_model.py");
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + script + " " + casesPath);
    EXPECT_EQ(run.status, 0) << run.output;
    // 300 octant lines, plus 6 extents times 3 distances = 18 frame lines and 18 quad lines, make
    // 336. The count catches a script that skipped some lines and still exited with 0.
    EXPECT_NE(run.output.find("ok 336"), std::string::npos) << run.output;
}

// Octants are 45-degree sectors numbered from -x through +y, +x and -y back to -x. The first eight
// cases lie exactly on sector edges, and the edges are not shared out evenly: octant 2 owns both
// of its own, (0, 1) and (1, 1), while octant 3 owns neither. A zero direction gives 5.
TEST_F(ImpostorTest, OctantBoundariesAndCameraDirections) {
    struct Case {
        float x, y;
        uint32_t octant;
    } cases[] = {{0, 1, 2},  {1, 0, 4},   {-1, 0, 7},  {0, -1, 5}, {1, 1, 2},    {-1, 1, 1},
                 {-1, -1, 6}, {1, -1, 5}, {0, 0, 5},   {2, 1, 3},  {-2, 1, 0},   {-2, -1, 7}, {2, -1, 4}};
    for (const Case &c : cases)
        EXPECT_EQ(ImpostorFacingOctant(c.x, c.y), c.octant) << c.x << ", " << c.y;
    // View k's camera sees the model along a direction of octant k, from
    // within 22.5 degrees of the octant's middle.
    for (uint32_t k = 0; k < kImpostorViewCount; ++k) {
        const Vec2 d = ImpostorCameraDirection(k);
        // The direction points from the model out to the camera, so it is negated to get the way
        // the camera looks at the model.
        EXPECT_EQ(ImpostorFacingOctant(-d.x, -d.y), k);
        // The length is kImpostorHorizontal and not 1, so multiplying by the impostor distance
        // gives the camera's horizontal offset directly.
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y), kImpostorHorizontal, 1e-6f);
    }
}

TEST_F(ImpostorTest, AVerticalForwardFacesOctantTwoWithAZeroFacing) {
    const Records r = MakeRecords(10, 30, 0, 3000);
    // With x and y both 0, ImpostorFacingOctant would answer 5, yet the image gets octant 2.
    // Creation therefore treats a vertical forward as a case of its own, and the stored facing
    // stays zero.
    const uint32_t index = Create(r, Vec3{5, 6, 7}, Vec3{0, 0, 1});
    const ImpostorImageState image = Image(index);
    EXPECT_EQ(image.octant, 2u);
    EXPECT_EQ(image.facing.x, 0.0f);
    EXPECT_EQ(image.facing.y, 0.0f);
    // Cameras sit at the impostor distance around the building position,
    // raised by the aim height and the camera rise.
    for (uint32_t k = 0; k < kImpostorViewCount; ++k) {
        const Vec2 d = ImpostorCameraDirection(k);
        EXPECT_FLOAT_EQ(image.views[k].camera.x, 5 + 3000 * d.x);
        EXPECT_FLOAT_EQ(image.views[k].camera.y, 6 + 3000 * d.y);
        EXPECT_FLOAT_EQ(image.views[k].camera.z, 7 - 76 - 129.4f);
    }
    ImpostorDestroy(index);
}

TEST_F(ImpostorTest, ImagesAreSharedByRecordsOctantAndVariant) {
    // Both pairs hold the same numbers in separate allocations, so the different image for b below
    // shows that sharing goes by record identity and not by content.
    const Records a = MakeRecords(10, 30, 0, 3000), b = MakeRecords(10, 30, 0, 3000);
    const uint32_t first = Create(a, {}, {0, 1, 0});
    const uint32_t same = Create(a, {100, 0, 0}, {0.1f, 1, 0});   // octant 2 too
    const uint32_t variant = Create(a, {}, {0, 1, 0}, kImpostorVariantFlag);
    const uint32_t turned = Create(a, {}, {1, 0.1f, 0});          // octant 3
    const uint32_t other = Create(b, {}, {0, 1, 0});
    EXPECT_EQ(ImpostorImageOfForTest(first), ImpostorImageOfForTest(same));
    EXPECT_EQ(Image(first).users, 2u);
    for (uint32_t i : {variant, turned, other})
        EXPECT_NE(ImpostorImageOfForTest(i), ImpostorImageOfForTest(first));
    EXPECT_EQ(Image(variant).variant, kImpostorVariantFlag);
    // The last user frees the image; its record (and index) is reused first.
    const uint32_t freed = ImpostorImageOfForTest(turned);
    // Destroy returns 1 for a live impostor and 0 for index 0, which stands for no impostor.
    EXPECT_EQ(ImpostorDestroy(turned), 1u);
    EXPECT_EQ(ImpostorDestroy(0), 0u);
    ImpostorImageState gone;
    EXPECT_FALSE(ImpostorImageForTest(freed, &gone));
    // This forward lies in octant 7, which no live impostor of b uses, so a new image is needed
    // and takes the freed record.
    const uint32_t again = Create(b, {}, {-1, -0.1f, 0});
    EXPECT_EQ(ImpostorImageOfForTest(again), freed);
    EXPECT_EQ(again, turned) << "instance records are reused too";
    for (uint32_t i : {first, same, variant, other, again})
        ImpostorDestroy(i);
}

// At radius 45 and top 90 both sides are still 32; going past either limit brings in 64. The sides
// are not chosen independently: (50, 60) is 64 high although (45, 90) is taller and only 32, and
// (30, 91) is 64 wide with a radius below 45.
TEST_F(ImpostorTest, ViewSizesFollowRadiusAndHeight) {
    struct Case {
        float radius, top;
        uint32_t width, height;
    } cases[] = {{10, 50, 32, 32}, {45, 90, 32, 32}, {50, 60, 64, 64}, {100, 40, 64, 32},
                 {20, 100, 32, 64}, {46, 10, 64, 32}, {30, 91, 64, 64}};
    for (const Case &c : cases) {
        const Records r = MakeRecords(c.radius, c.top, 0, 3000);
        const uint32_t index = Create(r);
        const ImpostorImageState image = Image(index);
        for (const ImpostorViewState &v : image.views) {
            EXPECT_EQ(v.width, c.width) << c.radius << " " << c.top;
            EXPECT_EQ(v.height, c.height) << c.radius << " " << c.top;
        }
        ImpostorDestroy(index);
    }
}

TEST_F(ImpostorTest, FadeStartsFullWhenFarWithRoomAndMovesByModelTime) {
    const Records r = MakeRecords(10, 30, 0, 3000);
    // The camera is at the origin, so this instance is exactly 1000 units away and is seen along
    // +y, through view 2.
    const Vec3 at{0, 1000, 0};
    const uint32_t far = Create(r, at);
    // Exactly at the threshold distance the impostor is wanted.
    auto [draw, considered] = Update(far, 1000.0f * 1000.0f, 500);
    EXPECT_EQ(draw, 1u);
    EXPECT_EQ(considered, 1);
    EXPECT_EQ(ImpostorGetFade(far), kSpan) << "no fade-in on the first update";
    EXPECT_EQ(g_rendered, 1u) << "the view is drawn on first use";
    // Closer than the threshold: the fade falls by the elapsed time.
    std::tie(draw, considered) = Update(far, 2000.0f * 2000.0f, 40500);
    EXPECT_EQ(ImpostorGetFade(far), kSpan - 40000);
    EXPECT_EQ(draw, 1u) << "still drawn while it fades out";
    // Flag 0x2 freezes the fade and the use counts.
    const uint32_t count = Image(far).views[ImpostorFacingOctant(0, 1)].useCount;
    // 49500 units have passed since the last update, and without the flag they would take the fade
    // down to 60500.
    Update(far, 2000.0f * 2000.0f, 90000, kImpostorUpdateFrozen);
    EXPECT_EQ(ImpostorGetFade(far), kSpan - 40000);
    EXPECT_EQ(Image(far).views[ImpostorFacingOctant(0, 1)].useCount, count);
    // Flag 0x1 when near: not considered.
    std::tie(draw, considered) = Update(far, 2000.0f * 2000.0f, 100000, kImpostorUpdateAlone);
    EXPECT_EQ(draw, 0u);
    EXPECT_EQ(considered, 0);
    // The fade never leaves 0..150000.
    Update(far, 2000.0f * 2000.0f, 900000);
    EXPECT_EQ(ImpostorGetFade(far), 0);
    Update(far, 10.0f, 2000000);
    EXPECT_EQ(ImpostorGetFade(far), kSpan);

    // Ten units away against a threshold of 1000. The starting fade is picked from the first
    // update's distance, so neither a near nor a far instance begins in the middle of a fade.
    const uint32_t near = Create(r, Vec3{0, 10, 0});
    Update(near, 1000.0f * 1000.0f, 500);
    EXPECT_EQ(ImpostorGetFade(near), 0) << "a near first update starts at the full model";
    ImpostorDestroy(far);
    ImpostorDestroy(near);
}

// Quad and model alpha add up to the user alpha. Half a fade at 255 gives 127 + 128, a full one
// 254 + 1. The model keeps 1 even at the full fade, so callers must go by the returned flag, not
// by a model alpha of 0, to know that the quad is drawn alone.
TEST_F(ImpostorTest, AlphaSplitsBetweenQuadAndModel) {
    const Records r = MakeRecords(10, 30, 0, 3000);
    const uint32_t index = Create(r, Vec3{0, 1000, 0});
    // The first update must be a near one: a far one would start at the full span and leave no
    // partial fade to measure.
    Update(index, 2000.0f * 2000.0f, 1000);  // near: fade 0
    Update(index, 10.0f, 76000);             // far for 75000 units
    ASSERT_EQ(ImpostorGetFade(index), 75000);
    struct Case {
        int32_t untilNow;
        float user;
        uint8_t quad, model;
        uint32_t alone;
    } cases[] = {{76000, 255.0f, 127, 128, 0}, {151000, 255.0f, 254, 1, 1}, {151000, 100.0f, 99, 1, 1}};
    for (const Case &c : cases) {
        // The first and third cases repeat the time of the update before them, so no time passes
        // and the fade stays as it was. The second adds 75000 units and reaches the full span.
        Update(index, 10.0f, c.untilNow);
        uint8_t model = 0;
        EXPECT_EQ(ImpostorGetAlpha(index, &model, c.user), c.alone);
        EXPECT_EQ(model, c.model);
        EXPECT_EQ(ImpostorAlphaForTest(index), c.quad);
        const CGrModel *quad = GrModelFromHandle(ImpostorGetModel(index));
        // Alpha sits in the top byte over white: a quad alpha of 127 gives 0x7FFFFFFF.
        EXPECT_EQ(quad->parts[0].color, 0x00FFFFFFu | uint32_t(c.quad) << 24);
    }
    ImpostorDestroy(index);
}

TEST_F(ImpostorTest, AFirstUseAllocatesTheViewAndInsetsItsTextureRectangle) {
    const Records r = MakeRecords(10, 30, 0, 3000);
    const uint32_t index = Create(r, Vec3{0, 1000, 0});
    // Before the first update no view has a picture, so the quad shows the white material.
    EXPECT_EQ(ImpostorCurrentMaterialForTest(index), ImpostorWhiteMaterialForTest());
    ASSERT_EQ(Update(index, 10.0f, 100).first, 1u);
    const uint32_t o = ImpostorFacingOctant(0, 1);
    const ImpostorViewState v = Image(index).views[o];
    ASSERT_EQ(v.allocated, 1u);
    EXPECT_TRUE(v.picture && v.material);
    EXPECT_EQ(ImpostorAllocatedCountForTest(), 1u);
    EXPECT_EQ(ImpostorCurrentMaterialForTest(index), v.material);
    // Rectangles are fractions of a sheet 256 texels wide, so a 32 texel picture covers 0.125.
    EXPECT_FLOAT_EQ((v.rect[2] - v.rect[0]) * 256.0f, 32.0f);
    EXPECT_FLOAT_EQ((v.rect[3] - v.rect[1]) * 256.0f, 32.0f);
    const CGrModel *quad = GrModelFromHandle(ImpostorGetModel(index));
    ASSERT_GE(quad->textureTransforms.count, 1u);
    const GrTransform &t = quad->textureTransforms.data[0];
    // The rectangle is pulled in by 0.006, about 1.5 texels, on each side, so that filtering at
    // the quad's edge does not pick up a neighbouring picture. For 32 texels the scale is 0.125 -
    // 0.012 = 0.113.
    EXPECT_FLOAT_EQ(t.m[0][0], (v.rect[2] - 0.006f) - (v.rect[0] + 0.006f));
    // The v axis is flipped: the scale is negative and the offset starts from 1, so v = 0 lands at
    // 1 - (rect[1] + 0.006) and v = 1 at 1 - (rect[3] - 0.006).
    EXPECT_FLOAT_EQ(t.m[1][1], -((v.rect[3] - 0.006f) - (v.rect[1] + 0.006f)));
    EXPECT_FLOAT_EQ(t.m[0][3], v.rect[0] + 0.006f);
    EXPECT_FLOAT_EQ(t.m[1][3], 1.0f - (v.rect[1] + 0.006f));
    // Other instances of the image share the picture without drawing it again.
    const uint32_t twin = Create(r, Vec3{50, 1000, 0});
    ASSERT_EQ(Update(twin, 10.0f, 100).first, 1u);
    EXPECT_EQ(g_rendered, 1u);
    EXPECT_EQ(ImpostorCurrentMaterialForTest(twin), v.material);
    ImpostorDestroy(index);
    ImpostorDestroy(twin);
    EXPECT_EQ(ImpostorAllocatedCountForTest(), 0u) << "the last user gives the rectangle back";
}

TEST_F(ImpostorTest, MovingKeepsTheImageWithinItsOctantAndReacquiresAcrossIt) {
    const Records r = MakeRecords(10, 30, 0, 3000);
    // Holds the octant 3 image from the start, so the later move across the boundary has to join
    // an existing image instead of making one.
    const uint32_t other = Create(r, {}, {1, 0.2f, 0});  // octant 3
    const uint32_t index = Create(r, {}, {0.2f, 1, 0});  // octant 2
    const uint32_t image = ImpostorImageOfForTest(index);
    float a0[4], b0[4], a1[4], b1[4];
    ImpostorTiltForTest(index, a0, b0);
    const Vec3 tiltedUp{0.3f, 0.0f, -0.9539392f};
    // The forward stays in octant 2, so the image is kept and the new up vector has no effect on
    // the tilt yet.
    ImpostorSetPosition(index, Vec3{10, 20, 30}, Vec3{0.3f, 1, 0}, tiltedUp);
    EXPECT_EQ(ImpostorImageOfForTest(index), image);
    ImpostorTiltForTest(index, a1, b1);
    EXPECT_EQ(memcmp(a0, a1, sizeof a0), 0) << "the tilt stays with the image";
    // Crossing into octant 3 releases the old image, takes the new one and only then works out the
    // tilt again.
    ImpostorSetPosition(index, Vec3{10, 20, 30}, Vec3{1, 0.3f, 0}, tiltedUp);
    EXPECT_EQ(ImpostorImageOfForTest(index), ImpostorImageOfForTest(other));
    EXPECT_EQ(Image(other).users, 2u);
    ImpostorImageState old;
    EXPECT_FALSE(ImpostorImageForTest(image, &old)) << "the old image lost its last user";
    ImpostorTiltForTest(index, a1, b1);
    // The tilt from the new up and the forward's own x and y.
    float s = 0.3f * 0.3f - 0.0f * 1.0f, c = 0.0f * 0.3f + 0.3f * 1.0f;
    // Squares the value but keeps its sign, so s becomes 0.0081 and c 0.09, and a lean to the
    // other side would still give a negative tilt.
    s *= std::fabs(s);
    c *= std::fabs(c);
    const float la = std::sqrt(s * s + 1), lb = std::sqrt(c * c + 1);
    EXPECT_FLOAT_EQ(a1[1], s / la);
    EXPECT_FLOAT_EQ(a1[3], -1 / la);
    EXPECT_FLOAT_EQ(b1[1], c / lb);
    EXPECT_FLOAT_EQ(b1[3], -1 / lb);
    EXPECT_EQ(a1[0], 0.0f);
    EXPECT_EQ(a1[2], 0.0f);
    ImpostorSetPosition(0, Vec3{}, Vec3{0, 1, 0}, kUp);  // index 0 is ignored
    ImpostorDestroy(index);
    ImpostorDestroy(other);
}

// The quad's placement: the camera-facing rows at the instance position,
// rolled by the tilt (none for an upright model) and scaled.
TEST_F(ImpostorTest, TheQuadStandsInTheFacingRowsAtTheInstancePosition) {
    const Records r = MakeRecords(10, 30, 0, 3000);
    const Vec3 at{100, 200, -30};
    const uint32_t index = Create(r, at, Vec3{0.6f, 0.8f, 0});
    const float c = 0.8f, s = 0.6f;
    // The fourth column is zero, so the position found in the quad's transform can only have come
    // from the instance.
    const float rows[3][4] = {{c, -s, 0, 0}, {s, c, 0, 0}, {0, 0, 1, 0}};
    const float scale = 2.0f;
    ImpostorSetTransform(index, rows, Vec2{0.6f, 0.8f}, scale);
    CGrModel *quad = GrModelFromHandle(ImpostorGetModel(index));
    const GrTransform *t = GrModelGetTransform(quad, 0);
    const float position[3] = {at.x, at.y, at.z};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(t->m[i][j], rows[i][j] * scale, 1e-5f) << i << j;
        // The position is not multiplied by the scale; only the 3x3 part is.
        EXPECT_NEAR(t->m[i][3], position[i], 1e-4f) << i;
    }
    // A tilted model rolls its quad about the facing y axis: the y column
    // stays, x and z turn within their plane.
    const uint32_t tilted = Create(r, at, Vec3{0, 1, 0}, 0, Vec3{0.6f, 0.0f, -0.8f});
    ImpostorSetTransform(tilted, rows, Vec2{0.0f, 1.0f}, 1.0f);
    const GrTransform *u = GrModelGetTransform(GrModelFromHandle(ImpostorGetModel(tilted)), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(u->m[i][1], rows[i][1], 1e-5f) << i;
    // Both entries are 0 in the given rows, so any sizeable value shows a roll, whichever way it
    // turns.
    EXPECT_GT(std::fabs(u->m[0][2]) + std::fabs(u->m[2][0]), 0.1f) << "rolled";
    ImpostorDestroy(index);
    ImpostorDestroy(tilted);
}

TEST_F(ImpostorTest, ShutdownDisablesAndInitMakesTheSheetsAgain) {
    EXPECT_EQ(ImpostorIsEnabled(), 1u);
    EXPECT_EQ(ImpostorOpenSheetCountForTest(), kImpostorSheetCount);
    const Records r = MakeRecords(10, 30, 0, 3000);
    const uint32_t index = Create(r, Vec3{0, 1000, 0});
    ASSERT_EQ(Update(index, 10.0f, 100).first, 1u);
    // Called while an impostor is alive. The quad, the sheets and the view's rectangle go, but the
    // instance and image records stay, so the same index can still be queried and works again
    // after the next init.
    ImpostorSystemShutdown();
    EXPECT_EQ(ImpostorIsEnabled(), 0u);
    // A sheet is counted as either open or full, so both counts are needed to show that none is
    // left.
    EXPECT_EQ(ImpostorOpenSheetCountForTest() + ImpostorFullSheetCountForTest(), 0u);
    EXPECT_EQ(ImpostorAllocatedCountForTest(), 0u);
    EXPECT_EQ(ImpostorGetModel(index), nullptr);
    EXPECT_EQ(Image(index).views[2].allocated, 0u);
    ImpostorSystemInit();
    EXPECT_EQ(ImpostorIsEnabled(), 1u);
    EXPECT_EQ(ImpostorOpenSheetCountForTest(), kImpostorSheetCount);
    ASSERT_EQ(Update(index, 10.0f, 200).first, 1u);
    EXPECT_NE(ImpostorGetModel(index), nullptr) << "the quad is made again on demand";
    EXPECT_EQ(ImpostorAllocatedCountForTest(), 1u);
    ImpostorDestroy(index);
    // A device that does not allow impostors gets no sheets.
    ImpostorSystemShutdown();
    GrDeviceSetModeParam(GrTestDevice(), kGrModeWindowed, kGrParamCaps, 0);
    ImpostorSystemInit();
    EXPECT_EQ(ImpostorIsEnabled(), 0u);
    EXPECT_EQ(ImpostorOpenSheetCountForTest(), 0u);
}

TEST_F(ImpostorTest, ADeviceResetDrawsEveryHeldViewAgain) {
    const Records r = MakeRecords(10, 30, 0, 3000);
    // Equal records and forwards give both instances one image, but the camera sees them through
    // octants 2 and 4, so two views are held.
    const uint32_t a = Create(r, Vec3{0, 1000, 0}), b = Create(r, Vec3{1000, 0, 0});
    Update(a, 10.0f, 100);
    Update(b, 10.0f, 100);
    ASSERT_EQ(g_rendered, 2u);
    ImpostorTick(100);
    // Cleared before the reset, so the count below covers only what the tick draws again; no
    // impostor is updated in between.
    g_rendered = 0;
    GrDeviceReset(GrTestDevice());
    ImpostorTick(200);
    EXPECT_EQ(g_rendered, 2u);
    EXPECT_EQ(ImpostorAllocatedCountForTest(), 2u) << "the rectangles are kept";
    ImpostorDestroy(a);
    ImpostorDestroy(b);
}

// A reclaim takes the rectangle of a view nobody used this frame: the
// instances showing it fall back to the white material, and the view is
// drawn again on its next use.
TEST_F(ImpostorTest, AReclaimedViewShowsWhiteUntilItIsDrawnAgain) {
    // Separate records, so the two instances get separate images and one view can be reclaimed
    // while the other stays.
    const Records a = MakeRecords(10, 30, 0, 3000), b = MakeRecords(10, 30, 0, 3000);
    const uint32_t idle = Create(a, Vec3{0, 1000, 0}), busy = Create(b, Vec3{0, 1000, 0});
    ASSERT_EQ(Update(idle, 10.0f, 100).first, 1u);
    ASSERT_EQ(Update(busy, 10.0f, 200).first, 1u);
    ASSERT_EQ(ImpostorAllocatedCountForTest(), 2u);
    const uint32_t o = ImpostorFacingOctant(0, 1);
    // The argument is the current frame's time. The idle view was last used at 100 and loses its
    // rectangle; the busy one carries 200 and is spared.
    ImpostorReclaimForTest(200);
    EXPECT_EQ(ImpostorAllocatedCountForTest(), 1u);
    EXPECT_EQ(Image(idle).views[o].allocated, 0u);
    EXPECT_EQ(Image(busy).views[o].allocated, 1u) << "the view used this frame keeps its picture";
    EXPECT_EQ(ImpostorCurrentMaterialForTest(idle), ImpostorWhiteMaterialForTest());
    // The reclaim and the later redraw only swap the material on the quad's part, so this pointer
    // can be used again after the update below.
    const CGrModel *quad = GrModelFromHandle(ImpostorGetModel(idle));
    EXPECT_EQ(quad->parts[0].material, GrMaterialResolve(ImpostorWhiteMaterialForTest()));
    g_rendered = 0;
    ASSERT_EQ(Update(idle, 10.0f, 300).first, 1u);
    EXPECT_EQ(g_rendered, 1u);
    EXPECT_EQ(ImpostorCurrentMaterialForTest(idle), Image(idle).views[o].material);
    EXPECT_EQ(quad->parts[0].material, GrMaterialResolve(Image(idle).views[o].material));
    ImpostorDestroy(idle);
    ImpostorDestroy(busy);
}

// Random scenes: instances of many models come and go and are seen from
// random cameras; after every frame no two held pictures overlap in a sheet
// and the allocated count equals the views holding pictures. When the sheets
// run full the reclaim keeps the most used views.
TEST_F(ImpostorTest, SheetInvariantsHoldOverRandomScenes) {
    std::mt19937 random(2026);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<Records> models;
    // Mixes all four combinations of a small or large radius and a low or tall top, so the sheets
    // are cut into pictures of different sizes.
    for (int m = 0; m < 60; ++m)
        models.push_back(MakeRecords(m % 3 == 0 ? 10.0f : 60.0f, m % 5 == 0 ? 120.0f : 30.0f, 0, 3000));
    std::vector<uint32_t> live;
    auto check = [&]() {
        uint32_t holding = 0;
        std::map<HGrTextureSheet, std::vector<std::vector<float>>> bySheet;
        // Image indices start at 1.
        for (uint32_t i = 1; i < ImpostorImageCountForTest(); ++i) {
            ImpostorImageState s;
            if (!ImpostorImageForTest(i, &s))
                continue;
            for (const ImpostorViewState &v : s.views) {
                // A view holds a picture exactly when it is marked as allocated.
                EXPECT_EQ(v.allocated != 0, v.picture != nullptr);
                if (!v.allocated)
                    continue;
                ++holding;
                // Each rectangle is compared with those already seen in the same sheet, so every
                // pair is tested once.
                for (const std::vector<float> &o : bySheet[v.sheet]) {
                    // Rectangles that only touch along an edge count as apart, since neighbours in
                    // a full sheet do touch.
                    const bool apart = v.rect[2] <= o[0] || o[2] <= v.rect[0] || v.rect[3] <= o[1] || o[3] <= v.rect[1];
                    EXPECT_TRUE(apart) << "two pictures overlap";
                }
                bySheet[v.sheet].push_back({v.rect[0], v.rect[1], v.rect[2], v.rect[3]});
            }
        }
        EXPECT_EQ(holding, ImpostorAllocatedCountForTest());
    };
    int32_t now = 1000;
    uint32_t peakFull = 0;
    // Stops at the first frame that breaks a rule, so one fault does not fill the log with the
    // same message from later frames.
    for (int frame = 0; frame < 120 && !HasFailure(); ++frame) {
        for (int k = 0; k < 6; ++k) {
            const Vec3 at{unit(random) * 3000, unit(random) * 3000, 0};
            live.push_back(Create(models[random() % models.size()], at, Vec3{unit(random), unit(random), 0},
                                  (random() & 1) ? kImpostorVariantFlag : 0));
        }
        // Six instances come and, above 40, four go, so the crowd grows by two a frame and reaches
        // 264 after 120 frames. That growth is what fills the sheets.
        if (live.size() > 40) {
            for (int k = 0; k < 4; ++k) {
                const size_t at = random() % live.size();
                ImpostorDestroy(live[at]);
                live.erase(live.begin() + long(at));
            }
        }
        const Vec3 camera{unit(random) * 4000, unit(random) * 4000, -100};
        for (uint32_t index : live) {
            int considered = 0;
            ImpostorUpdate(index, camera, 10.0f, now, 0, &considered);
        }
        // The tick closes the frame after all updates with the same time, and the invariants are
        // checked on the state it leaves.
        ImpostorTick(now);
        check();
        peakFull = std::max(peakFull, ImpostorFullSheetCountForTest());
        now += 20000;
    }
    // Guards the test itself: if no sheet ever ran full, the frames above would not have tried the
    // crowded case.
    EXPECT_GT(peakFull, 0u) << "the scenes filled the sheets";

    // The reclaim: with the sheets full, the views used this frame (some not
    // holding a picture) keep or get room; unused views give theirs up.
    ASSERT_FALSE(HasFailure());
    // The loop has already moved the time past the last tick, so no view carries this stamp yet,
    // and every view stamped with it below was used in this one frame.
    const int32_t last = now;
    std::vector<Vec3> cameras;
    auto useAll = [&]() {
        for (size_t n = 0; n < live.size(); ++n) {
            // Instance n is updated n % 7 + 1 times, between 1 and 7, so the views end up with
            // different use counts for the reclaim to rank.
            for (uint32_t t = 0; t <= n % 7; ++t) {
                int considered = 0;
                ImpostorUpdate(live[n], cameras[n], 10.0f, last, 0, &considered);
            }
        }
    };
    // One camera per instance, in the order of live. The lambda indexes this list, so it must be
    // filled before the first useAll.
    for (size_t n = 0; n < live.size(); ++n)
        cameras.push_back(Vec3{unit(random) * 4000, unit(random) * 4000, -100});
    useAll();
    // key is the number of uses in this frame, and 0 for a view last used earlier, whose old count
    // must not make it look wanted.
    struct Seen {
        uint32_t key, allocated, small;
    };
    auto snapshot = [&]() {
        std::map<std::pair<uint32_t, uint32_t>, Seen> out;
        for (uint32_t i = 1; i < ImpostorImageCountForTest(); ++i) {
            ImpostorImageState s;
            if (!ImpostorImageForTest(i, &s))
                continue;
            for (uint32_t k = 0; k < kImpostorViewCount; ++k) {
                const ImpostorViewState &v = s.views[k];
                out[{i, k}] = Seen{v.useStamp == uint32_t(last) ? v.useCount : 0, v.allocated,
                                   v.width == 32 && v.height == 32};
            }
        }
        return out;
    };
    const auto before = snapshot();
    uint32_t waiting = 0;
    for (const auto &[at, v] : before)
        waiting += v.key && !v.allocated;
    // Without used views that wait for room, the checks after the reclaim would pass without
    // proving anything.
    ASSERT_GT(waiting, 0u) << "some used views found no room";
    ImpostorReclaimForTest(last);
    check();
    for (const auto &[at, v] : snapshot()) {
        // Views not used this frame are free to lose their pictures, so they are skipped.
        if (before.at(at).key && before.at(at).allocated) {
            EXPECT_EQ(v.allocated, 1u) << "a used view lost its picture";
        }
    }
    // The reclaim only makes room; a waiting view gets its rectangle when an update uses it again.
    useAll();
    check();
    for (const auto &[at, v] : snapshot()) {
        // Only 32 by 32 views are required to have found room. A larger picture may go on waiting
        // without failing the test.
        if (v.key && v.small) {
            EXPECT_EQ(v.allocated, 1u) << "a used view still waits after the reclaim";
        }
    }
    for (uint32_t index : live)
        ImpostorDestroy(index);
    EXPECT_EQ(ImpostorAllocatedCountForTest(), 0u);
}

// The model instance's road: created with an impostor, drawn as the quad
// alone when far (its picture drawn for real into a sheet) and as the full
// model when near.
class ImpostorInstanceTest : public ImpostorTest {
protected:
    void SetUp() override {
        ImpostorTest::SetUp();
        // Removes the counting hook that the base SetUp installed, so pictures are drawn for real.
        ImpostorSetRenderHookForTest(nullptr);
        MdlCacheResetForTest();
    }
    void TearDown() override {
        EndScene();
        // Checked before the reset, so a model handle that a test forgot to close shows up as a
        // failure.
        EXPECT_EQ(MdlLiveInstanceCount(), 0u);
        ModelResetForTest();
        MdlCacheResetForTest();
        ImpostorTest::TearDown();
    }
};

TEST_F(ImpostorInstanceTest, FarInstancesDrawTheQuadAndNearOnesTheModel) {
    const std::u16string path =
        ProgramPath(std::string(VdWorldgenDir()) + "/models/impostor_300_10_0.mdl");
    HModel model = ModelCreate(path.c_str(), Vec3{}, 0, nullptr);
    MdlInstance *I = MdlInstanceOf(model);
    ASSERT_NE(I->impostor, 0u);
    HModel plain = ModelCreate(path.c_str(), Vec3{}, kMdlInstNoImpostor, nullptr);
    EXPECT_EQ(MdlInstanceOf(plain)->impostor, 0u);
    // The instance stores its impostor distance squared, like the threshold of ImpostorUpdate.
    const float distance = std::sqrt(I->impostorDistance);

    // Puts the camera 10 units beyond the switching distance on the -y side. As this is the
    // instance's first update, the fade starts full and the list holds the quad alone.
    ModelViewChanged(0, -(distance + 10), -50, 0, 1, 0);
    ModelAdvanceTime(0.1f);
    CArray<HGrModel> list;
    ModelUpdate(model, &list, 0.1f, 0);
    ASSERT_EQ(list.count, 1u);
    EXPECT_EQ(list.data[0], ImpostorGetModel(I->impostor));
    const ImpostorImageState image = Image(I->impostor);
    EXPECT_EQ(image.views[ImpostorFacingOctant(0, 1)].allocated, 1u);
    EXPECT_NE(image.views[ImpostorFacingOctant(0, 1)].material, nullptr);
    ArrayTruncate(&list, 0);

    // Near: the fade falls and, once at 0, the full model alone is drawn.
    ModelViewChanged(0, -100, -50, 0, 1, 0);
    // 20 steps of 0.1 are enough for the whole span to run down to 0. The list is emptied each
    // time, so the count below is that of the last step alone.
    for (int frame = 0; frame < 20; ++frame) {
        ModelAdvanceTime(0.1f);
        ArrayTruncate(&list, 0);
        ModelUpdate(model, &list, 0.1f, 0);
    }
    EXPECT_EQ(ImpostorGetFade(I->impostor), 0);
    ASSERT_EQ(list.count, 1u);
    EXPECT_EQ(list.data[0], I->model);
    EXPECT_EQ(I->alpha, 255u);
    // Suppressed impostors leave the full model alone even when far.
    ModelSuppressImpostors(true);
    // The same camera that drew the quad alone at the start of the test, so the different result
    // comes from the suppression.
    ModelViewChanged(0, -(distance + 10), -50, 0, 1, 0);
    ArrayTruncate(&list, 0);
    ModelUpdate(model, &list, 0.1f, 0);
    ASSERT_EQ(list.count, 1u);
    EXPECT_EQ(list.data[0], I->model);
    ModelSuppressImpostors(false);
    ArrayDestroy(&list);
    HandleClose(HandleOf(model));
    HandleClose(HandleOf(plain));
}

// With pixel programs a view of a model with fixed materials is drawn twice,
// the second time with material effect 2 added; without them, once.
TEST_F(ImpostorInstanceTest, PixelProgramsDrawAViewWithTheImpostorEffect) {
    const std::u16string path =
        ProgramPath(std::string(VdWorldgenDir()) + "/models/impostor_300_10_0.mdl");
    struct Case {
        uint32_t caps;
        uint32_t draws;
    } cases[] = {{kImpostorCapsAllowed, 1}, {kImpostorCapsAllowed | kImpostorCapsPixelPrograms, 2}};
    for (const Case &c : cases) {
        // The caps change without a new ImpostorSystemInit, so the pixel program bit must take
        // effect after init.
        GrDeviceSetModeParam(GrTestDevice(), kGrModeWindowed, kGrParamCaps, c.caps);
        // Created without its own impostor, so the one made below from its records is the only one
        // that draws a picture.
        HModel model = ModelCreate(path.c_str(), Vec3{}, kMdlInstNoImpostor, nullptr);
        MdlInstance *I = MdlInstanceOf(model);
        const uint32_t index = ImpostorCreate(I->mesh, I->skeleton, Vec3{}, Vec3{0, 1, 0}, Vec3{0, 0, -1},
                                              kImpostorViewCount, 0);
        EXPECT_EQ(Image(index).noFixedMaterials, 0u);
        // Drops the commands recorded so far, so only those of the update below are counted.
        GrTestBackEnd().seen.clear();
        int considered = 0;
        ASSERT_EQ(ImpostorUpdate(index, Vec3{0, -5000, -100}, 10.0f, 100, 0, &considered), 1u);
        uint32_t draws = 0, targets = 0;
        for (const GrSeen &seen : GrTestBackEnd().seen) {
            targets += seen.code == DDI_CMD_SET_RENDER_TARGET;
            // A draw counts only after the first target change and before the second, that is,
            // while the sheet is the target.
            draws += seen.code == DDI_CMD_DRAW_BATCH && targets == 1;
        }
        EXPECT_EQ(targets, 2u) << "the sheet, then the back buffer again";
        EXPECT_EQ(draws, c.draws) << c.caps;
        // The impostor uses the model's mesh and skeleton records, so it goes before the model's
        // handle is closed.
        ImpostorDestroy(index);
        HandleClose(HandleOf(model));
    }
}

}  // namespace
