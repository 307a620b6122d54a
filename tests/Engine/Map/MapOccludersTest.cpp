// Occluders: the chunk reader (skipping entries that are not
// quadrilaterals), the ball tree's placement, and the camera query against
// a plain scan of every occluder's distance.
#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "Engine/Map/MapOccluders.h"
#include "MapTestFiles.h"
#include "MapTestUtil.h"
#include "TestSupport/TestSupport.h"

namespace {

using maptest::Put16;
using maptest::Put32;
using maptest::PutF;

// One occluder to be written. The number of points is free, so that entries other than
// quadrilaterals can be made.
struct Entry {
    uint32_t id;
    std::vector<Vec3> points;
};

// Builds an 11-byte header (magic, version, a zero byte, 16-bit count), the entries and an end
// tag. An entry takes 1 + 4 bytes and 12 for each point, so a quadrilateral has 53.
Bytes Chunk(const std::vector<Entry> &entries, uint32_t version = 1, bool end = true) {
    Bytes b = {'B', 'C', 'U', 'F'};
    Put32(&b, version);
    b.push_back(0);
    Put16(&b, uint16_t(entries.size()));
    for (const Entry &e : entries) {
        b.push_back(uint8_t(e.points.size()));
        Put32(&b, e.id);
        for (const Vec3 &p : e.points) {
            PutF(&b, p.x);
            PutF(&b, p.y);
            PutF(&b, p.z);
        }
    }
    if (end)
        b.push_back(0xFF);
    return b;
}

// A square of side 2 around c (its centre is c).
std::vector<Vec3> Quad(Vec3 c) {
    // Upright in the plane y = c.y, with the first corner at c - (1, 0, 1). `Collect` tells
    // occluders apart by that corner, so two squares in one test must not share a centre.
    return {{c.x - 1, c.y, c.z - 1}, {c.x + 1, c.y, c.z - 1}, {c.x + 1, c.y, c.z + 1}, {c.x - 1, c.y, c.z + 1}};
}

// Null when the chunk is refused; otherwise the caller destroys the result.
Occluders *LoadOccluders(const Bytes &b) {
    return OccludersLoad(uint32_t(b.size()), b.data(), nullptr);
}

// The ids collected, in order.
std::vector<uint32_t> Collect(Occluders *o, Vec3 camera) {
    // Runs the query and turns the corners it returns, four for each occluder, back into ids in
    // the same order.
    CArray<Vec3> points;
    const uint32_t n = OccludersCollect(o, camera, &points);
    EXPECT_EQ(points.count, 4 * n);
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < n; ++i) {
        // Each occluder's corners come out as stored: find it by its first.
        for (const Occluder *p : o->occluders)
            if (p->points[0].x == points[4 * i].x && p->points[0].y == points[4 * i].y &&
                p->points[0].z == points[4 * i].z)
                ids.push_back(p->id);
    }
    // Fails when a returned corner matches no occluder, or when two occluders share it.
    EXPECT_EQ(ids.size(), n);
    return ids;
}

}  // namespace

TEST(MapOccluders, ChunkChecksAndSkipsEntriesOfOtherPointCounts) {
    // The triangle stands in the middle on purpose: its 1 + 4 + 36 = 41 bytes must be stepped over
    // correctly for entry 3 to be read at all.
    const std::vector<Entry> three = {{1, Quad({0, 0, 0})}, {2, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}}, {3, Quad({5, 5, 5})}};
    Occluders *o = LoadOccluders(Chunk(three));
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->occluders.count, 2u);
    EXPECT_EQ(o->occluders[0]->id, 1u);
    EXPECT_EQ(o->occluders[1]->id, 3u);
    EXPECT_EQ(o->occluders[1]->centre.x, 5.0f);
    EXPECT_EQ(o->occluders[1]->centre.z, 5.0f);
    OccludersDestroy(o);

    Occluders *empty = LoadOccluders(Chunk({}));
    ASSERT_NE(empty, nullptr);
    // A query on an empty set returns nothing and must not need a pivot.
    EXPECT_TRUE(Collect(empty, {0, 0, 0}).empty());
    OccludersDestroy(empty);

    Bytes cutPoints = Chunk({{1, Quad({0, 0, 0})}}, 1, false);
    // The last point lacks its final byte, and there is no end tag either.
    cutPoints.resize(cutPoints.size() - 1);
    Bytes cutHead = Chunk({}, 1, false);
    // The count starts at byte 9 of the header, after magic, version and the zero byte.
    cutHead[9] = 1;  // one entry declared, none present
    struct Case {
        const char *what;
        Bytes chunk;
    } const bad[] = {
        {"version 2", Chunk({}, 2)},
        {"no end tag", Chunk({{1, Quad({0, 0, 0})}}, 1, false)},
        {"points cut", cutPoints},
        {"entry head missing", cutHead},
        {"header cut", Bytes{'B', 'C', 'U', 'F', 1, 0, 0}},
        {"wrong magic", Bytes{'B', 'C', 'U', 'G', 1, 0, 0, 0, 0, 0, 0, 0xFF}},
    };
    for (const Case &c : bad) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoadOccluders(c.chunk), nullptr);
    }
}

// Checks the shape of the tree itself. 30 is nearer to pivot 0 at 0 than to pivot 1 at 100 and
// goes below pivot 0; 50 is equally far from both and goes below pivot 1.
TEST(MapOccluders, ThirdOccluderGoesBelowTheNearerPivotAndBelowPivotOneOnATie) {
    Occluders *o = OccludersCreate();
    const std::vector<Vec3> a = Quad({0, 0, 0}), b = Quad({100, 0, 0}), near0 = Quad({30, 0, 0}),
                            tie = Quad({50, 0, 0});
    OccludersAdd(o, 1, a.data(), 4);
    OccludersAdd(o, 2, b.data(), 4);
    OccludersAdd(o, 3, near0.data(), 4);
    // The query comes before the look at `root` because it is what brings the tree up to date. It
    // lists a pivot, what lies below it, then the other pivot.
    EXPECT_EQ(Collect(o, {0, 0, 0}), (std::vector<uint32_t>{1, 3, 2}));
    EXPECT_EQ(o->root.pivot[0]->id, 1u);
    EXPECT_EQ(o->root.pivot[1]->id, 2u);
    ASSERT_NE(o->root.child[0], nullptr);
    EXPECT_EQ(o->root.child[0]->pivot[0]->id, 3u);
    EXPECT_EQ(o->root.child[1], nullptr);
    // The bound reaches the farthest centre below pivot 0, here 30 away. The tolerance leaves room
    // for an approximate square root.
    EXPECT_NEAR(o->root.bound[0], 30.0f, 0.2f);
    OccludersAdd(o, 4, tie.data(), 4);  // rebuilt before the next query
    EXPECT_EQ(Collect(o, {0, 0, 0}), (std::vector<uint32_t>{1, 3, 2, 4}));
    ASSERT_NE(o->root.child[1], nullptr);
    EXPECT_EQ(o->root.child[1]->pivot[0]->id, 4u);
    OccludersDestroy(o);
}

TEST(MapOccluders, OccluderExactlyAtTheRangeIsCollectedAndOneBeyondIsNot) {
    Occluders *o = OccludersCreate();
    // The range is measured to the centre. The first square's centre is exactly 20000 away, though
    // two of its corners lie at x = 20001.
    const std::vector<Vec3> at = Quad({20000, 0, 0}), beyond = Quad({0, 20002, 0});
    OccludersAdd(o, 1, at.data(), 4);
    OccludersAdd(o, 2, beyond.data(), 4);
    EXPECT_EQ(Collect(o, {0, 0, 0}), (std::vector<uint32_t>{1}));
    OccludersDestroy(o);
}

// Random trees are compared with a scan of all the centres, which needs no tree.
TEST(MapOccluders, QueryFindsWhatAScanOfEveryDistanceFinds) {
    // The fixed seed repeats the same placements with a given library.
    std::mt19937 rng(75);
    std::uniform_real_distribution<float> coord(-60000.0f, 60000.0f);
    for (uint32_t round = 0; round < 4; ++round) {
        Occluders *o = OccludersCreate();
        std::vector<Vec3> centres;
        for (uint32_t i = 0; i < 600; ++i) {
            // Clustered and spread placements alike.
            const float spread = round % 2 ? 1.0f : 0.1f;
            // Braces evaluate the three draws from left to right, so x, y and z get the same
            // numbers each run. Even rounds stay within 6000 of the origin, odd ones reach 60000.
            const Vec3 c{coord(rng) * spread, coord(rng) * spread, coord(rng) * 0.05f};
            centres.push_back(c);
            const std::vector<Vec3> q = Quad(c);
            // The id is the index of the centre, so the scan's indices and the collected ids
            // compare directly.
            OccludersAdd(o, i, q.data(), 4);
        }
        for (uint32_t k = 0; k < 25; ++k) {
            const Vec3 camera{coord(rng) * 0.5f, coord(rng) * 0.5f, -500.0f};
            std::set<uint32_t> want;
            bool nearEdge = false;
            for (uint32_t i = 0; i < centres.size(); ++i) {
                // Done in double so that rounding in the scan doesn't decide which side of the
                // range a centre is on.
                const double d = std::sqrt(double(centres[i].x - camera.x) * (centres[i].x - camera.x) +
                                           double(centres[i].y - camera.y) * (centres[i].y - camera.y) +
                                           double(centres[i].z - camera.z) * (centres[i].z - camera.z));
                // The tree's bounds use the table square root: leave out
                // views with an occluder within 2 % of the range.
                nearEdge |= std::fabs(d - 20000.0) < 400.0;
                if (d <= 20000.0)
                    want.insert(i);
            }
            // A distance between 19600 and 20400 drops the whole view, since the two methods may
            // rightly differ there.
            if (nearEdge)
                continue;
            const std::vector<uint32_t> got = Collect(o, camera);
            EXPECT_EQ(std::set<uint32_t>(got.begin(), got.end()), want);
            // The set above hides repeats; the sizes reveal an occluder collected twice.
            EXPECT_EQ(got.size(), want.size());  // each once
        }
        OccludersDestroy(o);
    }
}
