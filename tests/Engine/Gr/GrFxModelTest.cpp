// Streaks, lightning, clouds and cloth against an independent float32
// model (make_fx_ref.py) driven by the same generator, seeds and frame
// times: the same inputs must give the same geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/GrFxInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrTransInt.h"
#include "TestSupport/TestPaths.h"

namespace {

using Rows = std::vector<std::vector<double>>;

// Each line of the data file is a table name followed by its numbers, and lines that share a name
// become that table's rows in file order, so 25 lines starting with "cloth" give 25 rows. A file
// that cannot be opened gives an empty map, which SetUp turns into a failure.
std::map<std::string, Rows> LoadReference() {
    std::map<std::string, Rows> out;
    FILE *f = fopen(VdSourcePath("/tests/Engine/Gr/data/fx_ref.txt").c_str(), "r");
    if (!f)
        return out;
    // A row must fit in 4095 characters with its newline, because fgets hands over anything longer
    // in pieces and each piece would be parsed as a row of its own.
    char line[4096];
    while (fgets(line, sizeof line, f)) {
        std::istringstream in(line);
        std::string name;
        in >> name;
        std::vector<double> row;
        double x;
        while (in >> x)
            row.push_back(x);
        out[name].push_back(row);
    }
    fclose(f);
    return out;
}

// The tolerance is relative for values above 1 in size and absolute below: at 1e-5 an expected 200
// may be off by 0.002 and an expected 0.001 by 0.00001. The shape is asserted first so that the
// indexing stays in bounds. A NaN on either side fails, since its comparison is false.
void ExpectRows(const Rows &expected, const Rows &actual, double relative, const char *what) {
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(expected[i].size(), actual[i].size()) << what << " row " << i;
        for (size_t k = 0; k < expected[i].size(); ++k) {
            const double e = expected[i][k], a = actual[i][k];
            EXPECT_LE(std::fabs(e - a), relative * std::fmax(1.0, std::fabs(e)))
                << what << " row " << i << " value " << k << ": " << e << " vs " << a;
        }
    }
}

class GrFxModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        GrIdResetForTest();
        reference = LoadReference();
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown.
        ASSERT_FALSE(reference.empty()) << "data/fx_ref.txt missing";
    }
    // The handles are closed before the ids restart, so nothing a test made outlives the id
    // sequence it was made under.
    void TearDown() override {
        for (HHandle h : handles)
            HandleClose(h);
        GrIdResetForTest();
    }
    std::map<std::string, Rows> reference;
    std::vector<HHandle> handles;
};

TEST_F(GrFxModelTest, StreakSamplesMatchTheModel) {
    HGrStreak h = GrStreakCreate(0);
    handles.push_back(HandleOf(h));
    const uint32_t trail = GrStreakAddTrail(h, 0, 0.5f, 0.05f, 1.0f);
    // The steps include two of zero length and one of 0.3 s, which spans six of the trail's 0.05 s
    // intervals, so a single update may have to place none or several samples.
    const float dts[] = {0.0f, 0.016f, 0.033f, 0.05f, 0.1f, 0.02f, 0.3f, 0.07f, 0.0f, 0.045f};
    const float v0[3] = {0.1f, 0, 0}, v1[3] = {0, 0.1f, 0};
    for (int i = 0; i < 10; ++i) {
        // The first point circles at radius 2 and rises 0.1 per frame, and the second sits halfway
        // between it and the origin. Sines and cosines are taken in double and then narrowed, so
        // the reference has to round at the same place.
        const float c0[3] = {float(std::cos(i * 0.3) * 2), float(std::sin(i * 0.3) * 2), float(0.1 * i)};
        const float c1[3] = {c0[0] * 0.5f, c0[1] * 0.5f, c0[2] * 0.5f};
        GrStreakUpdateTrail(h, trail, dts[i], c0, v0, c1, v1);
    }
    const GrStreakTrail *t = GrStreakFromHandle(h)->trails.data[trail];
    Rows actual;
    for (uint32_t i = 0; i < t->count; ++i) {
        const GrStreakSample &s = t->At(i);
        actual.push_back({s.point0.x, s.point0.y, s.point0.z, s.point1.x, s.point1.y, s.point1.z, s.life, s.stamp});
    }
    // A name absent from the data file yields an empty table here, which then fails on the row
    // count.
    ExpectRows(reference["streak"], actual, 1e-5, "streak");
}

TEST_F(GrFxModelTest, LightningBoltsMatchTheModel) {
    // Seeding has to come before the lightning is created and updated. The results depend on the
    // sequence of draws, so adding, dropping or reordering calls below changes the geometry
    // compared.
    GrRandSeedForTest(12345);
    const float life[2] = {0.2f, 0.5f};
    HGrLightning h = GrLightningCreate(0, life, 0, 10.0f, 4, 0.0f, 1.0f, 0.1f, 0.2f);
    handles.push_back(HandleOf(h));
    const float t0[3] = {10, 0, 0}, t1[3] = {0, 10, 0}, s0[3] = {0, 0, 0};
    const float r0[2] = {0, 1}, r1[2] = {0.5f, 1.0f}, rs[2] = {0, 0.3f};
    GrLightningAddTarget(h, 2, r0, t0);
    GrLightningAddTarget(h, 0, r1, t1);
    GrLightningAddSource(h, 1, 0.1f, rs, s0, 3);
    const struct {
        float dt;
        uint32_t mask;
    } updates[] = {{0.05f, 3}, {0.07f, 1}, {0.1f, 3}, {0.033f, 2}, {0.2f, 3}, {0.15f, 3}, {0.04f, 3}};
    // The source allows both targets (mask 3), so the update's mask decides: 1 leaves only target
    // 0, 2 leaves only target 1.
    for (const auto &u : updates)
        GrLightningUpdate(h, 1, u.dt, u.mask);
    Rows actual;
    for (const GrLightningBolt &b : GrLightningFromHandle(h)->bolts) {
        std::vector<double> row = {b.start.x, b.start.y, b.start.z, b.end.x, b.end.y, b.end.z,
                                   b.age,     b.lifetime, b.textureOffset};
        // Four segments make six points here: the two ends and four displaced points between them.
        for (uint32_t k = 0; k < 6; ++k) {
            row.push_back(b.points[k].x);
            row.push_back(b.points[k].y);
        }
        actual.push_back(row);
    }
    // An empty result would equal a missing reference table, so the comparison alone could pass
    // without checking a single bolt.
    EXPECT_FALSE(actual.empty());
    ExpectRows(reference["lightning"], actual, 1e-5, "lightning");
}

TEST_F(GrFxModelTest, CloudPuffsMatchTheModel) {
    GrRandSeedForTest(777);
    const float force[3] = {0, 0, 2}, accel[3] = {0, 0, -1}, life[2] = {0.5f, 1.0f};
    HGrCloud h = GrCloudCreate(0, force, 1.0f, accel, 0.3f, life, 0.0f, nullptr, GR_CLOUD_QUADS);
    handles.push_back(HandleOf(h));
    const float spawn[2] = {0, 0.5f}, base[3] = {0, 0, 1}, inherit[2] = {0.5f, 1.0f}, radial[2] = {1, 2},
                random[2] = {0, 0.2f}, mass[2] = {1, 2};
    GrCloudAddEmitter(h, GR_CLOUD_BALL, 0.05f, spawn, base, inherit, radial, random, mass);
    const float plane[4] = {0, 0, 1, 0.5f}, friction = 0.1f;
    const uint32_t bounce = GR_CLOUD_BOUNCE;
    GrCloudSetPlanes(h, 1, plane, &bounce, &friction);
    GrCloud *c = GrCloudFromHandle(h);
    auto where = [](int i) { return Vec3{float(i * 0.1), float(std::sin(i * 0.2)), 0.0f}; };
    // This gives the first update a known starting point, so the emitter's first move runs from
    // where(0) to where(1) like the later ones.
    c->emitters.data[0].previousPosition = where(0);
    const float dts[] = {0.016f, 0.05f, 0.1f, 0.033f, 0.25f, 0.02f, 0.07f, 0.12f, 0.04f, 0.06f, 0.3f, 0.016f};
    const uint32_t on = 1;
    for (int i = 0; i < 12; ++i) {
        const Vec3 p = where(i + 1);
        GrTransform &m = c->emitters.data[0].transform;
        // Only the translation column is written, so the rotation part stays as the emitter was
        // set up.
        m.m[0][3] = p.x;
        m.m[1][3] = p.y;
        m.m[2][3] = p.z;
        GrCloudUpdate(h, nullptr, dts[i], 1, &on);
    }
    Rows actual;
    // The variant is cast because a braced list of doubles rejects an implicit conversion from an
    // integer variable.
    for (const GrCloudPuff &p : c->puffs)
        actual.push_back({p.position.x, p.position.y, p.position.z, p.velocity.x, p.velocity.y, p.velocity.z, p.age,
                          p.lifetime, double(p.variant)});
    EXPECT_FALSE(actual.empty());
    ExpectRows(reference["cloud"], actual, 1e-5, "cloud");
}

// Serves as the transform callback for GrClothAdvanceWith and returns the context for whatever
// index is asked, so the context must point to a GrTransform that outlives the call.
const GrTransform *Fixed(void *context, uint32_t) {
    return static_cast<const GrTransform *>(context);
}

TEST_F(GrFxModelTest, ClothAfterSixtyStepsMatchesTheExactModel) {
    std::vector<float> v;
    // Each vertex takes five floats, the position and two zeros. The sheet starts flat in the
    // plane y = 0 with x = column and z = -row, and gravity along -z pulls within that plane.
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            v.insert(v.end(), {float(c), 0.0f, float(-r), 0.0f, 0.0f});
    const uint16_t tri[3] = {0, 5, 1};
    HGrCloth h = GrClothCreate(1, 25, v.data(), 3, tri, 5, nullptr, 0, nullptr, 0, nullptr, 0);
    ASSERT_TRUE(h);
    handles.push_back(HandleOf(h));
    std::vector<uint16_t> pairs;
    std::vector<float> lengths;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            // Particles are numbered row by row, so the right neighbour is i + 1, the one below i
            // + 5 and the diagonal one i + 6. That gives 20 + 20 + 16 = 56 constraints, each with
            // the starting distance as its length, so none begins stretched.
            const int i = r * 5 + c;
            if (c < 4) {
                pairs.insert(pairs.end(), {uint16_t(i), uint16_t(i + 1)});
                lengths.push_back(1.0f);
            }
            if (r < 4) {
                pairs.insert(pairs.end(), {uint16_t(i), uint16_t(i + 5)});
                lengths.push_back(1.0f);
            }
            if (c < 4 && r < 4) {
                pairs.insert(pairs.end(), {uint16_t(i), uint16_t(i + 6)});
                lengths.push_back(float(std::sqrt(2.0)));
            }
        }
    // The count is that of constraints, and pairs holds two indices for each, so both lists must
    // grow together in the loop above.
    GrClothSetConstraints(h, 0, uint32_t(lengths.size()), pairs.data(), lengths.data());
    // Beside the sheet: the collider runs every iteration without touching
    // it (contact with a sphere amplifies any difference in where a
    // particle slides).
    const float centre[3] = {2, 2.5f, -2}, none[3] = {0, 0, 0};
    GrClothAddCollider(h, GR_CLOTH_SPHERE, 0, centre, none, 1.0f);
    GrCloth *c = GrClothFromHandle(h);
    GrTransform root;
    GrMatrixIdentity(&root);
    // Sixty steps of 1/30 s simulate two seconds.
    for (int i = 0; i < 60; ++i)
        GrClothAdvanceWith(c, 4, 1.0f / 30.0f, 0, &root, 1, Fixed, &root, {0, 0, -9.8f}, 1.0f);
    Rows actual;
    for (uint32_t i = 0; i < 25; ++i) {
        const Vec3 &p = c->states[0].current.data[i];
        actual.push_back({p.x, p.y, p.z});
    }
    // The cloth's table reciprocals (within 0.2 %) against exact division:
    // they shift the relaxed length of every constraint by up to 0.2 %, so
    // the hanging sheet settles that much longer or shorter; beyond that the
    // two agree (differences up to 0.8 % here, 1 % allowed).
    ExpectRows(reference["cloth"], actual, 1e-2, "cloth");
}

}  // namespace
