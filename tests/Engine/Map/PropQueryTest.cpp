// The props' queries: the bounding cylinder against a numpy model, the
// collision ray over the draw list against a brute-force ray over every
// drawn prop's collision triangle, the render-bound model test, altitudes
// and the builders' data.
#include <cmath>
#include <fstream>
#include <random>

#include "Engine/Map/PropModuleFixture.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

using PropQuery = PropModuleFixture;

// A prop with its class extents set as a built model would leave them.
IProps::Prop *WithClass(IProps::Prop *p, float radius, float top, float bottom) {
    p->cls->radius = radius;
    p->cls->top = top;
    p->cls->bottom = bottom;
    p->cls->flags |= IProps::kClassExtentsRead;
    return p;
}

TEST_F(PropQuery, BoundsCylinderMatchesTheNumpyModel) {
    PrProps *props = Make();
    std::mt19937 rng(1281);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    struct Case {
        float v[14];
    };
    std::vector<Case> cases;
    for (int i = 0; i < 3000; ++i) {
        // One class per prop (no model is built here), so each prop has
        // extents of its own.
        const std::string name = "bounds" + std::to_string(i);
        IProps::Prop *p = Add(props, std::u16string(name.begin(), name.end()), Vec3{u(rng) * 400.0f, u(rng) * 400.0f, -u(rng) * 100.0f}, 0, 1.0f,
                              0.5f + 2.0f * u(rng));
        const float top = 10.0f + 90.0f * u(rng), bottom = u(rng) < 0.5f ? 0.0f : -10.0f * u(rng);
        WithClass(p, 5.0f + 60.0f * u(rng), top, bottom);
        // From up to 300 units away, aimed near the prop.
        const Vec3 o{p->position.x + 600.0f * (u(rng) - 0.5f), p->position.y + 600.0f * (u(rng) - 0.5f),
                     -300.0f * u(rng) + 50.0f};
        Vec3 dir{p->position.x + 100.0f * (u(rng) - 0.5f) - o.x, p->position.y + 100.0f * (u(rng) - 0.5f) - o.y,
                 (u(rng) - 0.5f) * (i % 3 == 0 ? 60.0f : 400.0f)};
        if (i % 11 == 0)
            dir.x = dir.y = 0.0f;  // straight up or down: no ground segment
        const float n = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        dir = n > 0.0f ? Vec3MulScalar(dir, 1.0f / n) : Vec3{0.0f, 0.0f, 1.0f};
        const float length = i % 50 == 0 ? 0.05f : 20.0f + 600.0f * u(rng);
        cases.push_back(Case{{p->position.x, p->position.y, p->position.z, p->cls->radius, top, bottom, p->scale, o.x,
                              o.y, o.z, dir.x, dir.y, dir.z, length}});
    }
    TempDir dir;
    {
        std::ofstream out(dir.Path() + "/cases.bin", std::ios::binary);
        out.write(reinterpret_cast<const char *>(cases.data()), std::streamsize(cases.size() * sizeof(Case)));
    }
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Map/prop_bounds_model.py") + " " + dir.Path() +
                                      "/cases.bin " + dir.Path() + "/want.bin");
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<float> want(cases.size() * 3);
    std::ifstream in(dir.Path() + "/want.bin", std::ios::binary);
    in.read(reinterpret_cast<char *>(want.data()), std::streamsize(want.size() * sizeof(float)));
    ASSERT_TRUE(in);
    uint32_t hits = 0, compared = 0, mismatches = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        if (want[i * 3 + 2] != 0.0f)
            continue;
        const float *v = cases[i].v;
        float distance = v[13];
        const uint32_t hit =
            PrIntersectBounds(props, uint32_t(i), Vec3{v[7], v[8], v[9]}, Vec3{v[10], v[11], v[12]}, &distance);
        ++compared;
        hits += hit;
        const bool same = hit == want[i * 3] &&
                          std::fabs(distance - want[i * 3 + 1]) <= 0.005f * want[i * 3 + 1] + 1e-3f;
        if (!same && mismatches++ < 5)
            ADD_FAILURE() << "case " << i << ": hit " << hit << " distance " << distance << " against "
                          << want[i * 3] << " " << want[i * 3 + 1];
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(compared, 2800u);
    EXPECT_GT(hits, 400u);
    EXPECT_LT(hits, compared - 400u);
}

TEST_F(PropQuery, BoundsEdgeCases) {
    PrProps *props = Make();
    WithClass(Add(props, Model("cube"), Vec3{100.0f, 100.0f, 0.0f}), 10.0f, 30.0f, 0.0f);
    struct Case {
        const char *what;
        Vec3 origin, direction;
        float length;
        uint32_t hit;
        float distance;
    };
    const Case table[] = {
        {"too short to test", {100.0f, 100.0f, -10.0f}, {1.0f, 0.0f, 0.0f}, 0.05f, 0, 0.05f},
        {"through the middle", {50.0f, 100.0f, -10.0f}, {1.0f, 0.0f, 0.0f}, 100.0f, 1, 40.0f},
        {"above the top crossing the circle", {50.0f, 100.0f, -31.0f}, {1.0f, 0.0f, 0.0f}, 100.0f, 0, 100.0f},
        {"below the bottom", {50.0f, 100.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, 100.0f, 0, 100.0f},
        {"stopping short", {50.0f, 100.0f, -10.0f}, {1.0f, 0.0f, 0.0f}, 39.0f, 0, 39.0f},
        {"from inside, behind the first crossing", {100.0f, 100.0f, -10.0f}, {1.0f, 0.0f, 0.0f}, 5.0f, 1, 10.0f},
        {"straight down: no ground segment", {100.0f, 100.0f, -100.0f}, {0.0f, 0.0f, 1.0f}, 200.0f, 0, 200.0f},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.what);
        float distance = c.length;
        EXPECT_EQ(PrIntersectBounds(props, 0, c.origin, c.direction, &distance), c.hit);
        EXPECT_NEAR(distance, c.distance, 0.005f * c.distance);
    }
}

// The effects model's collision triangle is (0, 0, 0), (1, 0, 0), (0, 1, 0)
// in model space; placed with the default orientation it lies at the
// prop's altitude, scaled, and faces the ground: rays from below meet it.
struct Triangle {
    float x, y, z, s;
};
// The ray's parameter at the triangle's plane when it meets the triangle
// (not within margin of an edge), else -1; -2 when too near an edge.
float MeetTriangle(const Triangle &t, const Vec3 &o, const Vec3 &d) {
    if (d.z == 0.0f)
        return -1.0f;
    const double k = (double(t.z) - o.z) / d.z;
    if (k < 0.0)
        return -1.0f;
    const double u = (o.x + k * d.x - t.x) / t.s, v = (o.y + k * d.y - t.y) / t.s;
    const double m = 1e-3;
    if (u > m && v > m && u + v < 1.0 - m)
        return float(k);
    if (u > -m && v > -m && u + v < 1.0 + m)
        return -2.0f;
    return -1.0f;
}

TEST_F(PropQuery, CastRayFindsTheNearestCollisionHitOverTheDrawList) {
    PrProps *props = Make();
    const std::u16string effects = Model("effects");
    std::mt19937 rng(1282);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<Triangle> triangles;
    for (int i = 0; i < 24; ++i) {
        const Triangle t{1000.0f + 150.0f * u(rng), 1000.0f + 150.0f * u(rng), -200.0f * u(rng), 40.0f + 80.0f * u(rng)};
        Add(props, effects, Vec3{t.x, t.y, t.z}, 0, 0.0f, t.s);
        triangles.push_back(t);
    }
    // A prop elsewhere whose cell is never seen: built by nothing, in no list.
    Add(props, effects, Vec3{5000.0f, 5000.0f, -50.0f}, 0, 0.0f, 100.0f);
    ClearVis();
    SetCell(0, 0, 3, true);
    Frame(props, Vec3{1000.0f, 0.0f, -500.0f}, Vec3{1000.0f, 1000.0f, 0.0f}, 1);
    ASSERT_EQ(props->drawList.count, 24u);

    uint32_t hits = 0, checked = 0;
    for (int r = 0; r < 400; ++r) {
        const Vec3 o{950.0f + 300.0f * u(rng), 950.0f + 300.0f * u(rng), 400.0f};
        Vec3 d{(u(rng) - 0.5f) * (r % 2 ? 0.8f : 0.0f), (u(rng) - 0.5f) * (r % 2 ? 0.8f : 0.0f), -1.0f};
        d = Vec3MulScalar(d, 1.0f / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
        float best = 1e30f;
        int nearest = -1;
        bool unsure = false;
        for (size_t i = 0; i < triangles.size(); ++i) {
            const float k = MeetTriangle(triangles[i], o, d);
            unsure |= k == -2.0f;
            if (k >= 0.0f && k < best)
                best = k, nearest = int(i);
        }
        // Two hits within a unit of each other could go either way.
        for (size_t i = 0; nearest >= 0 && i < triangles.size(); ++i) {
            const float k = MeetTriangle(triangles[i], o, d);
            unsure |= int(i) != nearest && k >= 0.0f && k - best < 1.0f;
        }
        if (unsure)
            continue;
        ++checked;
        float distance = 5000.0f;
        uint32_t ordinal = 99, part = 99;
        const uint32_t hit = PrCastRay(props, o, d, &distance, &ordinal, &part);
        SCOPED_TRACE(r);
        if (nearest < 0) {
            EXPECT_EQ(hit, 0u);
            EXPECT_EQ(ordinal, 0u);
            EXPECT_EQ(part, 0u);
            continue;
        }
        ++hits;
        ASSERT_EQ(hit, 1u);
        EXPECT_EQ(ordinal, uint32_t(nearest));
        EXPECT_EQ(part, 1u);
        EXPECT_NEAR(distance, best, 0.05f);
    }
    EXPECT_GT(checked, 300u);
    EXPECT_GT(hits, 60u);

    // The far prop is not drawn: a ray onto it meets nothing.
    float distance = 5000.0f;
    uint32_t ordinal = 99, part = 99;
    EXPECT_EQ(PrCastRay(props, Vec3{5010.0f, 5010.0f, 400.0f}, Vec3{0.0f, 0.0f, -1.0f}, &distance, &ordinal, &part), 0u);
    // An empty draw list: nothing, both outs 0.
    ClearVis();
    PrSetView(props, Vec3{1000.0f, 0.0f, -500.0f}, Vec3{1000.0f, 1000.0f, 0.0f}, 1e9f);
    ASSERT_EQ(props->drawList.count, 0u);
    ordinal = part = 99;
    EXPECT_EQ(PrCastRay(props, Vec3{1010.0f, 1010.0f, 400.0f}, Vec3{0.0f, 0.0f, -1.0f}, &distance, &ordinal, &part),
              0u);
    EXPECT_EQ(ordinal, 0u);
    EXPECT_EQ(part, 0u);
}

// The model tests' collision model: geoset 1 a height field within 10
// units of z = 0 over -30..30, geoset 2 triangles above it, geoset 3 far
// away; three in all.
TEST_F(PropQuery, ModelTestNeedsTheLatestRenderAndAltitudeABuiltModel) {
    TempDir folder;
    const CommandRun made = RunCommand(std::string(VdSystemPython()) + " " +
                                       VdSourcePath("/tests/Engine/Mdl/mdl_collision_model.py") + " model " +
                                       folder.Path());
    ASSERT_EQ(made.status, 0) << made.output;
    PrProps *props = Make();
    const std::u16string field = ProgramPath(folder.Path() + "/collision.mdl");
    IProps::Prop *near = Add(props, field, Vec3{1000.0f, 1000.0f, -40.0f}, 0, 0.0f, 2.0f);
    IProps::Prop *far = Add(props, field, Vec3{4000.0f, 4000.0f, -40.0f}, 0, 0.0f, 2.0f);
    float height = 7.0f;
    EXPECT_EQ(PrQueryAltitude(props, near->ordinal, 0, Vec3{1001.0f, 1001.0f, 0.0f}, 0.0f, &height), 0u)
        << "not built";
    EXPECT_EQ(height, 0.0f) << "cleared first";

    SeeEverything();
    Frame(props, Vec3{1000.0f, 0.0f, -500.0f}, Vec3{1000.0f, 1000.0f, 0.0f}, 1);
    ASSERT_TRUE(near->model && far->model);
    // Plane index 0 is collision geoset 1: the field, scaled by 2 around
    // the prop's altitude.
    ASSERT_EQ(PrQueryAltitude(props, near->ordinal, 0, Vec3{1001.0f, 1001.0f, 0.0f}, 0.0f, &height), 1u);
    EXPECT_NEAR(height, -40.0f, 20.0f);
    float direct = 0.0f;
    ASSERT_EQ(ModelQueryAltitude(near->model, Vec3{1001.0f, 1001.0f, 0.0f}, 1, 0.0f, &direct), 1u);
    EXPECT_EQ(height, direct);
    EXPECT_EQ(PrQueryAltitude(props, near->ordinal, 3, Vec3{1001.0f, 1001.0f, 0.0f}, 0.0f, &height), 0u)
        << "past the model's three collision geosets";

    // Drawn in an earlier render only: the model test misses without
    // looking at the models.
    ClearVis();
    SetCell(0, 0, 3, true);
    Frame(props, Vec3{1000.0f, 0.0f, -500.0f}, Vec3{1000.0f, 1000.0f, 0.0f}, 2);
    EXPECT_EQ(near->lastRender, props->renderCounter);
    EXPECT_NE(far->lastRender, props->renderCounter);
    float distance = 10000.0f;
    EXPECT_EQ(PrIntersectModel(props, far->ordinal, Vec3{4001.0f, 4001.0f, -500.0f}, Vec3{0.0f, 0.0f, 1.0f}, &distance),
              0u);
    EXPECT_EQ(distance, 10000.0f);
}

TEST_F(PropQuery, BuildersGetPlacementsAndAppendedPathData) {
    PrProps *props = Make();
    const std::u16string cube = Model("cube");
    Add(props, cube, Vec3{1.0f, 2.0f, 3.0f}, kPrFlagNoSight, 0.0f, 2.0f);
    Add(props, cube, Vec3{4.0f, 5.0f, 6.0f});
    PrAddId(props, 42, 1);
    CArray<PrPlacementExport> placements;
    PrExportPlacements(props, &placements);
    ASSERT_EQ(placements.count, 2u);
    const PrPlacementExport &a = placements.data[0], &b = placements.data[1];
    EXPECT_EQ(std::u16string(a.modelName), cube);
    EXPECT_EQ(a.position[2], 3.0f);
    EXPECT_EQ(a.forward[1], 1.0f);
    EXPECT_EQ(a.up[2], -1.0f);
    EXPECT_EQ(a.scale, 2.0f);
    EXPECT_EQ(a.id, kPrNoProp);
    EXPECT_EQ(a.flags, uint32_t(kPrFlagNoSight));
    EXPECT_EQ(b.id, 42u);
    EXPECT_EQ(b.flags, uint32_t(kPrFlagAddressed));
    EXPECT_EQ(b.ordinal, 1u);

    ArrayPush(&props->pathPoints, PrPathPoint{10.0f, 20.0f, 0.0f, 0, 2, 0, 0});
    ArrayPush(&props->links, Vec2{1.0f, 2.0f});
    ArrayPush(&props->links, Vec2{3.0f, 4.0f});
    CArray<PrPathPoint> points;
    CArray<Vec2> links;
    ArrayPush(&points, PrPathPoint{});
    PrAppendPathData(props, &points, &links);
    ASSERT_EQ(points.count, 2u) << "appended after the caller's own";
    EXPECT_EQ(points.data[1].y, 20.0f);
    ASSERT_EQ(links.count, 2u);
    EXPECT_EQ(links.data[1].y, 4.0f);
}

}  // namespace
