// The props module: the lists of a view, radii, model building, the frame's
// update and its time steps, the fade, colour records and texture callbacks,
// display modes, and ids.
#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <random>
#include <set>

#include "Base/files/Riff.h"
#include "Engine/Map/MapFrame.h"
#include "Engine/Terrain/TrnPriv.h"
#include "Engine/Map/PropModuleFixture.h"
#include "TestSupport/TestSupport.h"

namespace {

using PropModule = PropModuleFixture;

// ---------------------------------------------------------------------------
// The lists of a view.
// ---------------------------------------------------------------------------
// Every prop's cells (its partition entry) against the view's cell box and
// both bit grids, plus the always-considered props once per list: the lists
// must hold exactly these, each prop once.
TEST_F(PropModule, ViewListsHoldExactlyThePropsOfSeenCellsEachOnce) {
    // 25 x 25 chunks: the visibility window's chunk 12 is the viewer's, or
    // chunk 12 for a viewer within 12 chunks of the west or north edge; two
    // bits per chunk side.
    const float side = 76800.0f;
    PrProps *props = Make(side, side);
    std::mt19937 rng(1201);
    std::uniform_real_distribution<float> coord(-500.0f, side + 500.0f), unit(0.0f, 1.0f);
    const std::u16string model = Model("cube");
    for (int i = 0; i < 400; ++i) {
        const float r = unit(rng);
        const float radius = r < 0.3f ? 0.0f : r * 3000.0f;  // 0: the 200-unit fallback
        const uint32_t flags = unit(rng) < 0.05f ? uint32_t(kPrFlagAlways) : 0u;
        IProps::Prop *p = Add(props, model, Vec3{coord(rng), coord(rng), 0.0f}, flags, radius);
        // Some always-considered props are in the partition too, as a built
        // one is: they must still enter each list once.
        if (flags && unit(rng) < 0.5f) {
            const float c[2] = {p->position.x, p->position.y};
            PartitionPlaceCircle(&props->partition, p, c, 1000.0f);
        }
    }
    struct View {
        Vec3 camera;
        float distance;
        float seen, water;  // bit densities of the two grids
    };
    const View views[] = {
        {{30000.0f, 40000.0f, -500.0f}, 1e9f, 0.5f, 0.3f},     // the props' own view limit (24 cells)
        {{10000.0f, 70000.0f, -500.0f}, 5000.0f, 0.8f, 0.8f},  // fog 5000: 4 cells around
        {{36000.0f, 36000.0f, -500.0f}, 1536.0f, 1.0f, 0.0f},  // one cell each way, no water
        {{100.0f, 100.0f, -500.0f}, 20000.0f, 0.2f, 0.9f},     // at the map's corner: the window moves
        {{60000.0f, 30000.0f, -500.0f}, 30000.0f, 0.6f, 0.6f}, // east: the window moves too
    };
    for (const View &v : views) {
        SCOPED_TRACE(v.distance);
        ClearVis();
        std::vector<uint8_t> bits[2];
        for (uint32_t set = 0; set < 2; ++set) {
            bits[set].resize(50 * 50);
            for (uint32_t y = 0; y < 50; ++y)
                for (uint32_t x = 0; x < 50; ++x) {
                    bits[set][y * 50 + x] = unit(rng) < (set ? v.water : v.seen);
                    SetCell(set, x, y, bits[set][y * 50 + x]);
                }
        }
        PrSetView(props, v.camera, Vec3{v.camera.x, v.camera.y + 100.0f, 0.0f}, v.distance);

        const int64_t radius = int64_t(std::ceil(std::min(v.distance, 21504.0f) / kCell));
        const int64_t cx = int64_t(v.camera.x / kCell), cy = int64_t((side - v.camera.y) / kCell);
        const int64_t ox = 2 * (std::max<int64_t>(cx / 2, 12) - 12), oy = 2 * (std::max<int64_t>(cy / 2, 12) - 12);
        std::set<uint32_t> want[2];
        for (IProps::Prop *p : props->props) {
            const uint8_t *r = p->entry.cellRect;
            for (int64_t y = r[1]; y < r[3]; ++y)
                for (int64_t x = r[0]; x < r[2]; ++x) {
                    if (x < cx - radius || x >= cx + radius || y < cy - radius || y >= cy + radius)
                        continue;
                    const int64_t bx = x - ox, by = y - oy;
                    if (bx < 0 || bx >= 50 || by < 0 || by >= 50)
                        continue;  // outside the window: never in sight
                    for (uint32_t set = 0; set < 2; ++set)
                        if (bits[set][by * 50 + bx])
                            want[set].insert(p->ordinal);
                }
            if (p->flags & kPrFlagAlways)
                want[0].insert(p->ordinal), want[1].insert(p->ordinal);
        }
        const std::vector<uint32_t> got[2] = {Ordinals(props->drawList), Ordinals(props->reflectionList)};
        for (uint32_t set = 0; set < 2; ++set) {
            EXPECT_EQ(std::set<uint32_t>(got[set].begin(), got[set].end()), want[set]) << "list " << set;
            EXPECT_EQ(got[set].size(), want[set].size()) << "a prop twice in list " << set;
        }
    }
}

// ---------------------------------------------------------------------------
// Radii and model building.
// ---------------------------------------------------------------------------
// The cube's class radius is 10. Cells are 1536 units: a circle around
// x = 1500 reaches the second column when its radius exceeds 36.
TEST_F(PropModule, RadiusFallsBackTo200UntilTheClassIsKnownThenFollowsTheModel) {
    PrProps *props = Make();
    const std::u16string cube = Model("cube");
    auto columns = [](const IProps::Prop *p) { return p->entry.cellRect[2] - p->entry.cellRect[0]; };
    IProps::Prop *unknown = Add(props, cube, Vec3{1500.0f, 3000.0f, 0.0f}, 0, 0.0f, 2.0f);
    IProps::Prop *recorded = Add(props, cube, Vec3{1500.0f, 5000.0f, 0.0f}, 0, 300.0f, 2.0f);
    EXPECT_EQ(columns(unknown), 2) << "radius 200 before the class is known";
    EXPECT_EQ(columns(recorded), 2);

    SeeEverything();
    Frame(props, Vec3{1500.0f, -3000.0f, -500.0f}, Vec3{1500.0f, 3000.0f, 0.0f}, 1);
    ASSERT_TRUE(unknown->model && recorded->model);
    EXPECT_EQ(unknown->cls->radius, 10.0f);
    EXPECT_EQ(unknown->cls->top, 30.0f);
    EXPECT_TRUE(unknown->cls->flags & IProps::kClassExtentsRead);
    // Built: both circles are the model's (10 x scale 2).
    EXPECT_EQ(columns(unknown), 1);
    EXPECT_EQ(columns(recorded), 1);
    // A prop made once the class is known takes its radius at once.
    IProps::Prop *later = Add(props, cube, Vec3{1500.0f, 1000.0f, 0.0f}, 0, 0.0f, 2.0f);
    EXPECT_EQ(columns(later), 1);
    IProps::Prop *large = Add(props, cube, Vec3{1500.0f, 2000.0f, 0.0f}, 0, 0.0f, 4.0f);
    EXPECT_EQ(columns(large), 2) << "class radius 10 x scale 4";
}

TEST_F(PropModule, ModelIsBuiltFromThePlacementAndItsFlags) {
    PrProps *props = Make();
    const std::u16string cube = Model("cube");
    IProps::Prop *plain = Add(props, cube, Vec3{1000.0f, 1000.0f, -5.0f}, 0, 0.0f, 1.5f);
    IProps::Prop *always = Add(props, cube, Vec3{2000.0f, 1000.0f, 0.0f}, kPrFlagAlways);
    IProps::Prop *addressed = Add(props, cube, Vec3{3000.0f, 1000.0f, 0.0f});
    PrAddId(props, 7, addressed->ordinal);
    IProps::Prop *textured = Add(props, cube, Vec3{4000.0f, 1000.0f, 0.0f});
    textured->textureName = StrDupW(u"prop_skin.tga");
    IProps::Prop *unseen = Add(props, cube, Vec3{5000.0f, 5000.0f, 0.0f});
    EXPECT_EQ(props->always.count, 1u);

    ClearVis();
    SetCell(0, 0, 3, true);  // the row of y 0..1536: the first two props' column
    SetCell(0, 1, 3, true);
    SetCell(0, 2, 3, true);
    Frame(props, Vec3{3000.0f, -2000.0f, -500.0f}, Vec3{3000.0f, 1000.0f, 0.0f}, 1);
    EXPECT_EQ(unseen->model, nullptr) << "built only when it enters a list";
    for (IProps::Prop *p : {plain, always, addressed, textured}) {
        ASSERT_TRUE(p->model) << p->ordinal;
        EXPECT_TRUE(ModelIsLoaded(p->model));
    }
    const MdlInstance *I = MdlInstanceOf(plain->model);
    EXPECT_EQ(I->scale, 1.5f);
    EXPECT_EQ(I->position.z, -5.0f);
    EXPECT_EQ(MdlInstanceOf(always->model)->impostorDistance, INFINITY);
    EXPECT_EQ(MdlInstanceOf(addressed->model)->impostorDistance, INFINITY);
    EXPECT_TRUE(MdlInstanceOf(textured->model)->slots[3]) << "the prop's own texture in slot 3";
    EXPECT_FALSE(I->slots[3]);
    EXPECT_EQ(plain->lastRender, props->renderCounter);
    EXPECT_GT(plain->drawCount, 0u);
    EXPECT_EQ(drawn.count, props->drawModels.count);

    // One of the cube's stages draws slot 4 with the file's own (cube)
    // texture, without a second one; nothing fills slot 2. A reset needs a
    // built model and a slot the file has a texture for.
    HGrTexture own = nullptr, second = nullptr;
    ModelGetTexture(plain->model, 4, &own, &second);
    EXPECT_TRUE(own);
    EXPECT_FALSE(second);
    if (own)
        HandleClose(HandleOf(own));
    EXPECT_EQ(PrResetTexture(props, plain->ordinal, 4), 1u);
    EXPECT_EQ(PrResetTexture(props, plain->ordinal, 2), 0u);
    EXPECT_EQ(PrResetTexture(props, unseen->ordinal, 4), 0u) << "not built";

    // PrGetModel hands out a reference of its own.
    HModel m = PrGetModel(props, plain->ordinal);
    ASSERT_TRUE(m);
    EXPECT_EQ(MdlInstanceOf(m), MdlInstanceOf(plain->model));
    HandleClose(HandleOf(m));
    EXPECT_EQ(PrGetModel(props, unseen->ordinal), nullptr);
}

// ---------------------------------------------------------------------------
// The frame's time steps.
// ---------------------------------------------------------------------------
// The sequenced model's sequence 50 runs 0.3 s; the prop's time advances by
// the frame's step times the multiplier of its turn, and not at all on a
// repeated frame number.
TEST_F(PropModule, RepeatedFrameNumberGivesElapsedZeroAndTurnsScaleTheStep) {
    PrProps *props = Make();
    const std::u16string model = Model("sequenced");
    IProps::Prop *first = Add(props, model, Vec3{1000.0f, 1000.0f, 0.0f});
    IProps::Prop *second = Add(props, model, Vec3{1100.0f, 1000.0f, 0.0f});
    PrPlaySequence(props, first->ordinal, 50, 0);
    PrPlaySequence(props, second->ordinal, 50, 0);
    SeeEverything();
    const Vec3 eye{1000.0f, -1000.0f, -300.0f}, at{1000.0f, 1000.0f, 0.0f};
    Frame(props, eye, at, 7, 0.05f);
    ASSERT_EQ(props->drawList.count, 2u);
    const IProps::Prop *a = static_cast<IProps::Prop *>(props->drawList.data[0]);
    const IProps::Prop *b = static_cast<IProps::Prop *>(props->drawList.data[1]);
    auto time = [](const IProps::Prop *p) { return MdlInstanceOf(p->model)->current.time; };
    const int32_t a0 = time(a), b0 = time(b);

    Frame(props, eye, at, 7, 0.05f);  // the same frame number again
    EXPECT_EQ(time(a), a0);
    EXPECT_EQ(time(b), b0);

    // Frame 8: the first prop takes multiplier 1.04 (turn 8 mod 7 = 1), the
    // second 1.01.
    Frame(props, eye, at, 8, 0.1f);
    EXPECT_NEAR(time(a) - a0, 10400, 1);
    EXPECT_NEAR(time(b) - b0, 10100, 1);
    // Frame 14: turns 0 and 1.
    Frame(props, eye, at, 14, 0.1f);
    EXPECT_NEAR(time(a) - a0, 20400, 2);
    EXPECT_NEAR(time(b) - b0, 20500, 2);

    // The mirrored pass of a frame advances its props (unscaled) and the
    // normal render of the same frame then gives them nothing more.
    const int32_t a1 = time(a);
    PrSetView(props, eye, at, 1e9f);
    ASSERT_EQ(props->reflectionList.count, 2u);
    CArray<void *> mirrored;
    PrRender(props, 1, 0.02f, 15, &mirrored, nullptr);
    EXPECT_NEAR(time(a) - a1, 2000, 1);
    drawn.count = 0;
    PrRender(props, 0, 0.02f, 15, &drawn, nullptr);
    EXPECT_NEAR(time(a) - a1, 2000, 1);
}

// ---------------------------------------------------------------------------
// The fade.
// ---------------------------------------------------------------------------
struct FadeRun {
    float alpha = 1.0f, hold = 1.5f, t = 0.0f;
    // Steps of dt while occluding (or not) for the duration; the first time
    // (since the run's start) at which pred holds, or -1.
    template <typename Pred>
    float Until(uint32_t occluding, float duration, float dt, Pred pred) {
        float found = -1.0f;
        for (float start = t; t < start + duration - 1e-6f;) {
            PrFadeStep(&alpha, &hold, occluding, dt);
            t += dt;
            if (found < 0.0f && pred(*this))
                found = t - start;
        }
        return found;
    }
};

TEST_F(PropModule, FadeHoldsThenFadesOutAndBackInOnItsTimeline) {
    const float dt = 0.01f;
    struct Case {
        const char *what;
        uint32_t occluding;
        float duration;
        bool (*pred)(const FadeRun &);
        float low, high;  // when pred first holds
    };
    const Case timeline[] = {
        {"starts to drop after a 1.5 s hold", 1, 2.5f, [](const FadeRun &r) { return r.alpha < 1.0f; }, 1.50f, 1.525f},
        {"back to full after 0.5 s + 0.2 s", 0, 1.0f, [](const FadeRun &r) { return r.alpha == 1.0f; }, 0.70f, 0.725f},
    };
    FadeRun run;
    for (const Case &c : timeline) {
        SCOPED_TRACE(c.what);
        const float at = run.Until(c.occluding, c.duration, dt, c.pred);
        EXPECT_GE(at, c.low);
        EXPECT_LE(at, c.high);
    }
    EXPECT_EQ(run.hold, 1.5f);

    // The drop: 0.4 s from full to 0.2, where it stays.
    FadeRun fade;
    EXPECT_NEAR(fade.Until(1, 3.0f, dt, [](const FadeRun &r) { return r.alpha == 0.2f; }), 1.91f, 0.015f);
    EXPECT_EQ(fade.alpha, 0.2f);
    // Released: 0.5 s still, then it rises.
    EXPECT_NEAR(fade.Until(0, 1.0f, dt, [](const FadeRun &r) { return r.alpha > 0.2f; }), 0.51f, 0.015f);

    // After a partial fade and a release too short to restore the hold,
    // occlusion waits only what is left of the hold.
    FadeRun partial;
    partial.Until(1, 1.7f, dt, [](const FadeRun &) { return false; });
    EXPECT_NEAR(partial.alpha, 0.62f, 0.03f);
    const float kept = partial.alpha;
    partial.Until(0, 0.3f, dt, [](const FadeRun &) { return false; });
    EXPECT_EQ(partial.alpha, kept) << "no rise within the first 0.5 s";
    EXPECT_NEAR(partial.Until(1, 1.0f, dt, [kept](const FadeRun &r) { return r.alpha < kept; }), 0.31f, 0.015f);
}

TEST_F(PropModule, FadeStepReportsOnlyRealAlphaChanges) {
    float alpha = 1.0f, hold = 1.5f;
    EXPECT_EQ(PrFadeStep(&alpha, &hold, 0, 0.1f), 0u) << "at rest nothing changes";
    EXPECT_EQ(PrFadeStep(&alpha, &hold, 1, 0.1f), 0u) << "holding";
    hold = 0.0f;
    EXPECT_EQ(PrFadeStep(&alpha, &hold, 1, 0.1f), 1u);
    EXPECT_FLOAT_EQ(alpha, 0.8f);
}

// The occluding test runs only for a tall class (top above 36) whose file
// does not forbid fading, while fading is on. With the camera at its target
// there is no direction: the test is skipped for the frame and logged, and
// nothing fails. The log line shows whether the test ran at all.
TEST_F(PropModule, CameraAtItsTargetSkipsTheOccludingTestAndLogsWhenTheTestWouldRun) {
    struct Case {
        const char *what;
        float top;
        uint32_t classFlags;
        uint32_t fadeOn;
        bool logged;
    };
    const Case table[] = {
        {"tall", 100.0f, 0, 1, true},
        {"36 units tall", 36.0f, 0, 1, false},
        {"never fades", 100.0f, IProps::kClassNeverFade, 1, false},
        {"fade off", 100.0f, 0, 0, false},
    };
    SeeEverything();
    float x = 1000.0f;
    for (const Case &c : table) {
        SCOPED_TRACE(c.what);
        PrProps *props = Make();
        IProps::Prop *p = Add(props, Model("cube"), Vec3{1000.0f, 1000.0f, 0.0f});
        p->cls->radius = 50.0f;
        p->cls->top = c.top;
        p->cls->flags = IProps::kClassExtentsRead | c.classFlags;
        PrSetFadeEnabled(props, c.fadeOn);
        LogCapture log;
        x += 1.0f;  // a line of its own each time (repeats are held back)
        const Vec3 at{x, 900.0f, -40.0f};
        Frame(props, at, at, 1);
        ASSERT_TRUE(p->model);
        EXPECT_EQ(p->alpha, 1.0f);
        EXPECT_EQ(p->hold, 1.5f);
        const std::string line = "Props: uVec=(0,0,0) pos=(" + std::to_string(int(x)) + ",900,-40) dist=0";
        EXPECT_EQ(log.Take().find(line) != std::string::npos, c.logged);

        // A frame with a direction logs nothing.
        Frame(props, Vec3{1000.0f, 0.0f, -40.0f}, at, 2);
        EXPECT_EQ(log.Take().find("Props: uVec"), std::string::npos);
    }
}

// A wall of 200 x 200 units standing across the camera's line to its
// target (both windings, so it meets the ray from either side), written
// here: the generated models' triangles are degenerate.
std::u16string WriteWall(const std::string &path) {
    std::vector<uint8_t> mesh(84, 0);
    mesh[0] = 38;
    mesh[8] = 0x8;  // geosets
    mesh[24] = 1;   // one material without stages
    mesh[68] = 1;   // one geoset
    mesh.insert(mesh.end(), 8, 0);
    MdlPutU16(&mesh, 0);
    MdlPutU16(&mesh, 0);
    for (uint32_t n : {12u, 12u, 12u, 4u, 0x1u, 1u, 1u, 0u})
        MdlPutU32(&mesh, n);
    for (uint16_t i : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2})
        MdlPutU16(&mesh, i);
    for (float f : {-100.0f, 0.0f, 0.0f, 100.0f, 0.0f, 0.0f, 100.0f, 0.0f, -200.0f, -100.0f, 0.0f, -200.0f})
        MdlPutU32(&mesh, std::bit_cast<uint32_t>(f));
    MdlPutU32(&mesh, 1);
    MdlPutU32(&mesh, 0);
    // One bone, one sequence without length.
    std::vector<uint8_t> skel(88, 0);
    skel[0] = 38;
    skel[8] = 0x10;
    skel[24] = 1;
    skel[44] = 1;
    skel.insert(skel.end(), 4 + 12 + 16 + 6, 0);
    skel.push_back(0);
    for (uint32_t w : {1u, 0u, 0u})
        MdlPutU32(&skel, w);
    skel.insert(skel.end(), 2 + 8, 0);
    HRiff riff = RiffCreate(2);
    for (auto [id, chunk] : {std::pair{uint32_t(kMdlChunkMesh), &mesh}, std::pair{uint32_t(kMdlChunkSkeleton), &skel}}) {
        CArray<uint8_t> *o = RiffChunkBegin(riff, id);
        ArrayAppendBytes(o, chunk->data(), uint32_t(chunk->size()));
        RiffChunkEnd(riff, id);
    }
    CArray<uint8_t> image;
    RiffWrite(riff, &image);
    HandleClose(HandleOf(riff));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(image.data), image.count);
    ArrayDestroy(&image);
    return ProgramPath(path);
}

// The wall stands between the camera and its target: after 1.5 s of
// occlusion its alpha falls to 0.2 within 0.4 s and the model gets it; once
// the camera has moved to the wall's side it comes back.
TEST_F(PropModule, AWallBetweenCameraAndTargetFadesOutAndBackIn) {
    TempDir folder;
    PrProps *props = Make();
    IProps::Prop *wall = Add(props, WriteWall(folder.Path() + "/wall.mdl"), Vec3{1000.0f, 1000.0f, 0.0f});
    wall->cls->radius = 150.0f;
    wall->cls->top = 200.0f;
    wall->cls->flags = IProps::kClassExtentsRead;
    SeeEverything();
    const Vec3 target{1000.0f, 1200.0f, -50.0f};
    const Vec3 behind{1000.0f, 700.0f, -60.0f}, aside{1400.0f, 700.0f, -60.0f};
    uint32_t frame = 1;
    auto run = [&](const Vec3 &camera, float seconds) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f)
            Frame(props, camera, target, frame++, 0.05f);
    };
    run(behind, 1.5f);
    ASSERT_TRUE(wall->model);
    ASSERT_GT(wall->drawCount, 0u);
    EXPECT_EQ(wall->alpha, 1.0f) << "held for 1.5 s";
    run(behind, 0.5f);
    EXPECT_EQ(wall->alpha, 0.2f);
    EXPECT_EQ(MdlInstanceOf(wall->model)->userAlpha, 51u) << "round(0.2 x 255)";
    run(aside, 0.5f);
    EXPECT_EQ(wall->alpha, 0.2f) << "0.5 s before it returns";
    run(aside, 0.25f);
    EXPECT_EQ(wall->alpha, 1.0f);
    EXPECT_EQ(MdlInstanceOf(wall->model)->userAlpha, 255u);

    // With fading off the wall stays.
    PrSetFadeEnabled(props, 0);
    run(behind, 2.5f);
    EXPECT_EQ(wall->alpha, 1.0f);
}

// ---------------------------------------------------------------------------
// Colour records and texture callbacks.
// ---------------------------------------------------------------------------
TEST_F(PropModule, ColourRecordsAreSharedByValueAndSettingOneTwiceChangesNothing) {
    PrProps *props = Make();
    const std::u16string cube = Model("cube");
    for (int i = 0; i < 4; ++i)
        Add(props, cube, Vec3{100.0f * float(i), 0.0f, 0.0f});
    auto words = [](std::initializer_list<float> f) {
        std::vector<uint32_t> w;
        for (float x : f)
            w.push_back(std::bit_cast<uint32_t>(x));
        return w;
    };
    const std::vector<uint32_t> red = words({1.0f, 0.5f, 0.0f, 1.0f, 1.0f});
    const std::vector<uint32_t> redNegZero = words({1.0f, 0.5f, -0.0f, 1.0f, 1.0f});
    // Same exclusive-or key as red, other values: the key alone must not match.
    std::vector<uint32_t> swapped = red;
    std::swap(swapped[0], swapped[1]);
    struct Step {
        uint32_t ordinal;
        const std::vector<uint32_t> *values;
        uint16_t index;    // the prop's index after the call
        uint32_t entries;  // table entries (entry 0 included)
    };
    const Step steps[] = {
        {0, &red, 1, 2},
        {0, &red, 1, 2},         // again on the same prop: nothing new
        {1, &red, 1, 2},         // shared by another prop
        {2, &redNegZero, 2, 3},  // the key is over the words: -0 makes another record
        {3, &swapped, 3, 4},     // equal key, other values
        {0, &swapped, 3, 4},
    };
    for (const Step &s : steps) {
        PrSetColorAdjust(props, s.ordinal, s.values->data());
        EXPECT_EQ(props->props.data[s.ordinal]->colorIndex, s.index) << s.ordinal;
        EXPECT_EQ(props->colorAdjust.count, s.entries);
    }
    const std::vector<uint32_t> nan = words({NAN, 0.0f, 0.0f, 0.0f, 0.0f});
    PrSetColorAdjust(props, 1, nan.data());
    PrSetColorAdjust(props, 2, nan.data());
    EXPECT_NE(props->props.data[1]->colorIndex, props->props.data[2]->colorIndex) << "NaN equals nothing";
}

struct PropProcCall {
    bool texture;
    uint32_t key, secondSlot;
};
std::vector<PropProcCall> g_propProcCalls;
void PropCountingProc(HGrTexture texture, uint32_t key, uint32_t secondSlot) {
    g_propProcCalls.push_back(PropProcCall{texture != nullptr, key, secondSlot});
}
void PropOtherProc(HGrTexture, uint32_t, uint32_t) {}

TEST_F(PropModule, TextureCallbacksAreKeptByKeyAndKeyZeroRemovesAPropsCallback) {
    PrProps *props = Make();
    const std::u16string cube = Model("cube");
    Add(props, cube, Vec3{});
    Add(props, cube, Vec3{});
    PrSetTextureCallback(props, 0, 0xE1, PropCountingProc);
    PrSetTextureCallback(props, 1, 0xE1, PropOtherProc);  // a known key keeps its first function
    EXPECT_EQ(props->props.data[0]->callbackIndex, 1);
    EXPECT_EQ(props->props.data[1]->callbackIndex, 1);
    EXPECT_EQ(props->callbacks.count, 2u);
    EXPECT_EQ(props->callbacks.data[1].proc, &PropCountingProc);
    PrSetTextureCallback(props, 1, 0xE2, PropOtherProc);
    EXPECT_EQ(props->props.data[1]->callbackIndex, 2);
    PrSetTextureCallback(props, 0, 0, nullptr);
    EXPECT_EQ(props->props.data[0]->callbackIndex, 0);
    EXPECT_EQ(props->callbacks.count, 3u) << "entries are never removed";
}

TEST_F(PropModule, AFullTextureCallbackTableRefusesANewKeyAndKeepsThePropsCallback) {
    PrProps *props = Make();
    Add(props, Model("cube"), Vec3{});
    // Keys 1..65534 as earlier team keys left them, then the last room.
    for (uint32_t key = 1; key < 0xFFFF; ++key)
        ArrayPush(&props->callbacks, PrTextureCallback{key, PropOtherProc});
    PrSetTextureCallback(props, 0, 0xFFFF, PropOtherProc);
    EXPECT_EQ(props->callbacks.count, 0x10000u);
    EXPECT_EQ(props->props.data[0]->callbackIndex, 0xFFFF);
    LogCapture log;
    PrSetTextureCallback(props, 0, 0x10000, PropCountingProc);
    EXPECT_EQ(props->callbacks.count, 0x10000u);
    EXPECT_EQ(props->props.data[0]->callbackIndex, 0xFFFF) << "the prop keeps the callback it had";
    EXPECT_NE(log.Take().find("refused"), std::string::npos);
    PrSetTextureCallback(props, 0, 7, PropOtherProc);  // a known key is still taken
    EXPECT_EQ(props->props.data[0]->callbackIndex, 7);
}

// A callback draws into a built prop's texture of slot 2, else of slot 1,
// at once; without either it has nothing to draw into. (No generated model
// with geometry fills slot 1 or 2 itself: the test fills them.)
TEST_F(PropModule, TextureCallbacksDrawIntoSlotTwoElseSlotOneOfABuiltProp) {
    PrProps *props = Make();
    const std::u16string cube = Model("cube");
    IProps::Prop *both = Add(props, cube, Vec3{1000.0f, 1000.0f, 0.0f});
    IProps::Prop *first = Add(props, cube, Vec3{1100.0f, 1000.0f, 0.0f});
    IProps::Prop *none = Add(props, cube, Vec3{1200.0f, 1000.0f, 0.0f});
    SeeEverything();
    Frame(props, Vec3{1000.0f, 0.0f, -300.0f}, Vec3{1000.0f, 1000.0f, 0.0f}, 1);
    ASSERT_TRUE(both->model && first->model && none->model);
    HGrTexture paint = GrTextureCreateFromFile(u"prop_paint.tga", 0);
    ModelSetTexture(both->model, 1, paint);
    ModelSetTexture(both->model, 2, paint);
    ModelSetTexture(first->model, 1, paint);
    HandleClose(HandleOf(paint));

    g_propProcCalls.clear();
    PrSetTextureCallback(props, both->ordinal, 0xC0, PropCountingProc);
    PrSetTextureCallback(props, first->ordinal, 0xC0, PropOtherProc);  // the key's first function draws
    PrSetTextureCallback(props, none->ordinal, 0xC0, PropCountingProc);
    ASSERT_EQ(g_propProcCalls.size(), 2u);
    EXPECT_TRUE(g_propProcCalls[0].texture && g_propProcCalls[1].texture);
    EXPECT_EQ(g_propProcCalls[0].key, 0xC0u);
    EXPECT_EQ(g_propProcCalls[0].secondSlot, 1u) << "slot 2 before slot 1";
    EXPECT_EQ(g_propProcCalls[1].secondSlot, 0u);
    PrSetTextureCallback(props, first->ordinal, 0, nullptr);  // only resets the texture
    Frame(props, Vec3{1000.0f, 0.0f, -300.0f}, Vec3{1000.0f, 1000.0f, 0.0f}, 2);
    EXPECT_EQ(g_propProcCalls.size(), 2u) << "frames draw nothing again";
}

// ---------------------------------------------------------------------------
// Display modes and ids.
// ---------------------------------------------------------------------------
TEST_F(PropModule, DisplayModesCycleThroughTheOverlayTableOnBuiltProps) {
    PrProps *props = Make();
    const std::u16string cube = Model("cube");
    const uint32_t flags[] = {0, kPrFlagNoShape, kPrFlagNoSight, kPrFlagNoShape | kPrFlagNoSight};
    for (uint32_t f : flags)
        Add(props, cube, Vec3{1000.0f, 1000.0f, 0.0f}, f);
    SeeEverything();
    Frame(props, Vec3{1000.0f, 0.0f, -300.0f}, Vec3{1000.0f, 1000.0f, 0.0f}, 1);
    // Per mode: the overlay of each flag set above, and the material mode.
    struct Row {
        uint32_t mode;
        uint32_t overlay[4];
        uint32_t material;
    };
    const Row table[] = {
        {0, {2, 0, 2, 0}, 0},  {1, {1, 1, 0, 0}, 0},  {2, {3, 0, 0, 0}, 0}, {3, {9, 9, 9, 9}, 0},
        {4, {10, 10, 10, 10}, 0}, {5, {0, 0, 0, 0}, 2}, {6, {0, 0, 0, 0}, 0}, {0, {2, 0, 2, 0}, 0},
    };
    uint32_t previous = 6;
    for (const Row &row : table) {
        SCOPED_TRACE(row.mode);
        EXPECT_EQ(PrCycleDisplayMode(props), previous);
        for (uint32_t i = 0; i < 4; ++i) {
            const MdlInstance *I = MdlInstanceOf(props->props.data[i]->model);
            EXPECT_EQ(I->overlayKind, row.overlay[i]) << "flags " << flags[i];
            EXPECT_EQ(I->materialMode, row.material);
        }
        previous = row.mode;
    }
    // A prop built later takes the current mode.
    Add(props, cube, Vec3{1000.0f, 1000.0f, 0.0f});
    Frame(props, Vec3{1000.0f, 0.0f, -300.0f}, Vec3{1000.0f, 1000.0f, 0.0f}, 2);
    EXPECT_EQ(MdlInstanceOf(props->props.data[4]->model)->overlayKind, 2u);
}

TEST_F(PropModule, IdsFindTheirPropsAndMarkThemAddressedUnlessTold) {
    PrProps *props = Make();
    const std::u16string cube = Model("cube");
    Add(props, cube, Vec3{});
    Add(props, cube, Vec3{}, kPrFlagIdNotAddressed);
    Add(props, cube, Vec3{});
    for (uint32_t id = 0; id < 300; ++id)  // enough to grow the table
        if (id % 3 == 0)
            PrAddId(props, 1000 + id, id % 2);
    PrAddId(props, 0xFFFF, 2);
    EXPECT_EQ(PrFindById(props, 1000), 0u);
    EXPECT_EQ(PrFindById(props, 1003), 1u);
    EXPECT_EQ(PrFindById(props, 1297), 1u);
    EXPECT_EQ(PrFindById(props, 0xFFFF), 2u);
    EXPECT_EQ(PrFindById(props, 1001), kPrNoProp);
    EXPECT_EQ(PrFindById(props, 7), kPrNoProp);
    EXPECT_TRUE(props->props.data[0]->flags & kPrFlagAddressed);
    EXPECT_FALSE(props->props.data[1]->flags & kPrFlagAddressed);
}

// ---------------------------------------------------------------------------
// The two passes.
// ---------------------------------------------------------------------------
TEST_F(PropModule, ReflectionPassDrawsTheWaterListAndTheSecondListTakesTargetProps) {
    PrProps *props = Make();
    const std::u16string cube = Model("cube");
    IProps::Prop *dry = Add(props, cube, Vec3{700.0f, 700.0f, 0.0f});
    IProps::Prop *wet = Add(props, cube, Vec3{2300.0f, 700.0f, 0.0f}, kPrFlagPostTarget);
    ClearVis();
    SetCell(0, 0, 3, true);  // the dry prop's cell is seen
    SetCell(0, 1, 3, true);  // the wet prop's cell is seen
    SetCell(1, 1, 3, true);  // and seen in water
    PrSetView(props, Vec3{1500.0f, -1000.0f, -300.0f}, Vec3{1500.0f, 700.0f, 0.0f}, 1e9f);
    EXPECT_EQ(Ordinals(props->drawList), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(Ordinals(props->reflectionList), (std::vector<uint32_t>{1}));

    CArray<void *> mirrored;
    PrRender(props, 1, 0.1f, 5, &mirrored, nullptr);
    EXPECT_EQ(dry->model, nullptr);
    ASSERT_TRUE(wet->model);
    EXPECT_GT(mirrored.count, 0u);
    EXPECT_EQ(wet->lastFrame, 5u);

    CArray<void *> second;
    PrRender(props, 0, 0.1f, 5, &drawn, &second);
    ASSERT_TRUE(dry->model);
    EXPECT_EQ(second.count, wet->drawCount);
    EXPECT_EQ(drawn.count, dry->drawCount + wet->drawCount);
    for (uint32_t i = 0; i < second.count; ++i)
        EXPECT_EQ(second.data[i], props->drawModels.data[wet->firstDraw + i]);
}

// ---------------------------------------------------------------------------
// The map's frame.
// ---------------------------------------------------------------------------
// A client map's own frame drives its props: the update sets the view, the
// render draws them. The map's environment gives no fog distance yet, and
// none means no limit short of the props' own: a prop 5,000 units away is
// drawn.
TEST_F(PropModule, TheMapsFrameDrawsItsPropsAndNoFogLimitsNothing) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    const MapSize size{12288.0f, 12288.0f};
    MapSetCurrent(MapDataCreate(kMapKindClient, &size, &progress));
    CMap *map = MapGetCurrent();
    ASSERT_TRUE(map && map->props);
    // The map's rectangle is centred on the origin.
    IProps::Prop *p = Add(map->props, Model("cube"), Vec3{0.0f, 5000.0f, 0.0f});
    // Flag 0x20: the map's cube texture at the prop (here the grey fallback
    // of a map without samples) replaces the file's own in slot 4.
    IProps::Prop *shiny = Add(map->props, Model("cube"), Vec3{100.0f, 5000.0f, 0.0f}, kPrFlagCubeTexture);
    ASSERT_TRUE(map->cubeMaps);
    const Vec3 eye{0.0f, -500.0f, -300.0f}, target{0.0f, 0.0f, 0.0f}, up{0.0f, 0.0f, -1.0f};
    MapUpdate(eye, target, 0.1f, up, nullptr);
    CArray<void *> list;
    MapRender(&list, nullptr, 0.1f, nullptr, nullptr);
    ASSERT_TRUE(p->model);
    ASSERT_GT(p->drawCount, 0u);
    EXPECT_NE(std::find(list.begin(), list.end(), static_cast<void *>(map->props->drawModels.data[p->firstDraw])),
              list.end());
    EXPECT_EQ(p->lastFrame, map->frameNumber);
    ASSERT_TRUE(shiny->model);
    const void *mapCube = GrTextureIdentity(HandleAs<HGrTexture>(HandleOf(MapGetCubeTexture(shiny->position))));
    ASSERT_TRUE(mapCube);
    EXPECT_EQ(GrTextureIdentity(MdlInstanceOf(shiny->model)->slots[4]), mapCube);
    EXPECT_NE(GrTextureIdentity(MdlInstanceOf(p->model)->slots[4]), mapCube);
    MapSetCurrent(nullptr);
    TrnResetForTest();
}

}  // namespace
