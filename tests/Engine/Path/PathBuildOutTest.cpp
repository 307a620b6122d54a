// The portals of built pathing maps and the ten written records: portal
// runs, the cut of a prop surface to the ground's extent of a portal, the
// split of a portal with trapezoids on both sides, the faults that fail a
// map, and the written records read back by the import.
#include <string>
#include <vector>

#include "Base/rtl/ByteReader.h"
#include "Engine/Path/PathBuildInt.h"
#include "Engine/Path/PathFindInt.h"
#include "Engine/Path/PathOutTestUtil.h"
#include "TestSupport/TestSupport.h"

using IPath::IBuild::Trapezoid;
using pathout::Expand;
using pathout::HandBuild;
using pathout::Rect;
using pathout::Seed;
using pathout::Seg;

namespace {

constexpr uint32_t kOutGuid[4] = {1, 2, 3, 4};

PathPortalDef Def(uint32_t map, uint32_t target, uint32_t id, uint8_t sides) {
    return PathPortalDef{uint16_t(map), uint16_t(target), uint16_t(id), sides, {0, 0}};
}

// One map run through the build and the portals; the caller frees it.
struct OneMap {
    PathPortalLinks *links = PathPortalLinksCreate();
    PathBuild *build = nullptr;
    int ok = 0;
    std::string logged;

    OneMap(uint32_t map, const CArray<PathSegment> &segments, const std::vector<PathPortalDef> &portals,
           const std::vector<PathBuildSeed> &seeds) {
        LogCapture log;
        build = PathBuildInit(map, links);
        ok = PathBuildRun(build, segments.count, segments.data, uint32_t(portals.size()), portals.data(),
                          uint32_t(seeds.size()), seeds.data(), nullptr);
        logged = log.Take();
    }
    ~OneMap() {
        PathBuildFree(build);
        PathPortalLinksDestroy(links);
    }
    const PathBuildPortal &Portal(uint32_t i) const { return build->portals.data[i]; }
    const Trapezoid *ListEntry(uint32_t i) const { return build->portalTrapezoids.data[i]; }
    // The trapezoid under the point among the live ones.
    const Trapezoid *At(double x, double y) const {
        for (Trapezoid *t = ListFirst(&build->trapezoids); t; t = ListNext(&build->trapezoids, t)) {
            if (y < t->high.y && y > t->low.y && x > t->highLeftX && x < t->highRightX)
                return t;
        }
        return nullptr;
    }
};

// The record tags and lengths of one written map.
std::vector<std::pair<uint32_t, uint32_t>> Records(const CArray<uint8_t> &out, uint32_t counts[8]) {
    std::vector<std::pair<uint32_t, uint32_t>> records;
    uint32_t at = 0;
    while (at + 5 <= out.count) {
        const uint32_t length = LeU32(out.data + at + 1);
        records.emplace_back(out.data[at], length);
        if (out.data[at] == 0)
            for (uint32_t i = 0; i < 8; ++i)
                counts[i] = LeU32(out.data + at + 5 + 4 * i);
        at += 5 + length;
    }
    EXPECT_EQ(at, out.count);
    return records;
}

}  // namespace

TEST(PathBuildOut, APortalSideInTwoRunsKeepsTheUpperRun) {
    // The square's right side: portal 100..60, wall 60..40, portal 40..0.
    CArray<PathSegment> segments;
    ArrayPush(&segments, Seg(0, 100, 100, 100, 0));
    ArrayPush(&segments, Seg(100, 100, 100, 60, 0, 0));
    ArrayPush(&segments, Seg(100, 60, 100, 40, 0));
    ArrayPush(&segments, Seg(100, 40, 100, 0, 0, 0));
    ArrayPush(&segments, Seg(100, 0, 0, 0, 0));
    ArrayPush(&segments, Seg(0, 0, 0, 100, 0));
    OneMap m(0, segments, {Def(0, 1, 5, 0)}, {Seed(50, 50, 0)});
    ASSERT_EQ(m.ok, 1) << m.logged;
    // The upper run: the zero-height trapezoid at the top corner (kept, it
    // touches the portal) and the trapezoid from 100 down to 60.
    const PathBuildPortal &p = m.Portal(0);
    EXPECT_EQ(p.side[0].count, 2u);
    EXPECT_EQ(p.side[1].count, 0u);
    ASSERT_EQ(m.build->portalTrapezoids.count, 2u);
    EXPECT_EQ(m.ListEntry(0)->high.y, 100.0);
    EXPECT_EQ(m.ListEntry(0)->low.y, 100.0);
    EXPECT_EQ(m.ListEntry(1)->high.y, 100.0);
    EXPECT_EQ(m.ListEntry(1)->low.y, 60.0);
    // The lower run's trapezoid still carries the portal on its side but is
    // not in the portal's list.
    EXPECT_EQ(m.At(50, 20)->rightPortal, 0u);
    // The link for the other map: the top and bottom of the kept run.
    const uint32_t key = 5;
    const PathPortalLink *link =
        HashFind(&m.links->table, HashBytes(&key, 4), [&](const PathPortalLink *l) { return l->key == key; });
    ASSERT_TRUE(link);
    EXPECT_EQ(link->topX, 100.0);
    EXPECT_EQ(link->topY, 100.0);
    EXPECT_EQ(link->bottomX, 100.0);
    EXPECT_EQ(link->bottomY, 60.0);
}

TEST(PathBuildOut, APortalWithTrapezoidsOnBothSidesInOneMapSplitsIntoTwo) {
    // A 200 x 100 room cut down the middle by the portal, a seed each side.
    struct Case {
        uint8_t sides;
        uint8_t existingFlags;  // the right-side trapezoids' portal
        uint8_t copyFlags;      // the left-side ones'
    };
    const Case cases[] = {{1, 1, kPathPortalClosed}, {2, kPathPortalClosed, 2}, {3, 3, 3}, {0, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.sides));
        CArray<PathSegment> segments;
        Rect(&segments, 0, 0, 200, 100, 0);
        ArrayPush(&segments, Seg(100, 100, 100, 0, 0, 0));
        OneMap m(0, segments, {Def(0, 0, 9, c.sides)}, {Seed(50, 50, 0), Seed(150, 50, 0)});
        ASSERT_EQ(m.ok, 1) << m.logged;
        ASSERT_EQ(m.build->portals.count, 2u);
        EXPECT_EQ(m.Portal(0).flags, c.existingFlags);
        EXPECT_EQ(m.Portal(1).flags, c.copyFlags);
        EXPECT_EQ(m.Portal(0).id, 9u);
        EXPECT_EQ(m.Portal(1).id, 9u);
        // The existing portal keeps the trapezoids left of it, the copy
        // those right of it.
        for (uint32_t i : {0u, 1u}) {
            const PathBuildPortalSide &kept = m.Portal(i).side[i];
            EXPECT_EQ(m.Portal(i).side[1 - i].count, 0u);
            ASSERT_GE(kept.count, 1u);
            for (uint32_t k = kept.first; k < kept.first + kept.count; ++k) {
                const Trapezoid *t = m.ListEntry(k);
                EXPECT_EQ(i == 0 ? t->highRightX : t->highLeftX, 100.0);
                EXPECT_EQ(i == 0 ? t->rightPortal : t->leftPortal, i);
            }
        }
        EXPECT_EQ(m.At(50, 50)->rightPortal, 0u);
        EXPECT_EQ(m.At(150, 50)->leftPortal, 1u);
    }
}

TEST(PathBuildOut, FaultsOfTheInputFailTheMapWithALine) {
    struct Case {
        const char *name;
        CArray<PathSegment> segments;
        std::vector<PathPortalDef> portals;
        std::vector<PathBuildSeed> seeds;
        const char *logged;
    };
    std::vector<Case> cases(4);
    // Trapezoids on both sides of a portal toward another map.
    cases[0].name = "a dual-sided portal toward another map";
    Rect(&cases[0].segments, 0, 0, 200, 100, 0);
    ArrayPush(&cases[0].segments, Seg(100, 100, 100, 0, 0, 0));
    cases[0].portals = {Def(0, 1, 9, 1)};
    cases[0].seeds = {Seed(50, 50, 0), Seed(150, 50, 0)};
    cases[0].logged = "Failure: Dual-sided portal singleton at (100.000000, 100.000000)";
    // A segment naming a portal the map does not define.
    cases[1].name = "a portal index beyond the definitions";
    Rect(&cases[1].segments, 0, 0, 100, 100, 0);
    cases[1].segments.data[1].portal = 3;
    cases[1].portals = {Def(0, 1, 9, 0)};
    cases[1].seeds = {Seed(50, 50, 0)};
    cases[1].logged = "names portal 3 of 1";
    // A portal side of 1101 trapezoids (one of zero height at the top): a
    // saw-tooth left wall facing a straight portal.
    cases[2].name = "a portal side of 1024 trapezoids or more";
    {
        const uint32_t teeth = 1100;
        ArrayPush(&cases[2].segments, Seg(0, teeth, 100, teeth, 0));
        ArrayPush(&cases[2].segments, Seg(100, teeth, 100, 0, 0, 0));
        ArrayPush(&cases[2].segments, Seg(100, 0, 0, 0, 0));
        for (uint32_t i = 0; i < teeth; ++i)
            ArrayPush(&cases[2].segments, Seg(i % 2 ? 10 : 0, i, (i + 1) % 2 ? 10 : 0, i + 1, 0));
        cases[2].portals = {Def(0, 1, 9, 0)};
        cases[2].seeds = {Seed(50, 50, 0)};
        cases[2].logged = "portal 9 of map 0 borders 1101 trapezoids";
    }
    // A seed outside the closed square sees the unbounded plane.
    cases[3].name = "a seed outside every wall";
    Rect(&cases[3].segments, 0, 0, 100, 100, 0);
    cases[3].seeds = {Seed(-50, 50, 0)};
    cases[3].logged = "Failure: Infinite trapezoid bounds";
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        OneMap m(0, c.segments, c.portals, c.seeds);
        int ok = m.ok;
        std::string logged = m.logged;
        if (ok) {
            LogCapture log;
            CArray<uint8_t> out;
            ok = PathBuildWrite(m.build, kMapFormBloated, &out);
            logged += log.Take();
        }
        EXPECT_EQ(ok, 0);
        EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
    }
}

TEST(PathBuildOut, AMapWithoutPortalsWritesTheTenRecordsWithEmptyPortalRecords) {
    CArray<PathSegment> segments;
    Rect(&segments, 0, 0, 100, 100, 0);
    Rect(&segments, 30, 30, 60, 60, 0);  // a hole
    OneMap m(0, segments, {}, {Seed(10, 10, 0), Seed(90, 90, 0)});
    ASSERT_EQ(m.ok, 1) << m.logged;
    CArray<uint8_t> out;
    ASSERT_EQ(PathBuildWrite(m.build, kMapFormBloated, &out), 1);
    uint32_t counts[8] = {};
    const auto records = Records(out, counts);
    const std::vector<uint32_t> sizes = {8, 8, 44, 16, 12, 4, 4, 9};  // by the counts' order
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0, 32},
        {11, counts[0] * 8},
        {1, counts[1] * 8},
        {2, counts[2] * 44},
        {3, 1},
        {4, counts[3] * 16},
        {5, counts[4] * 12},
        {6, counts[5] * 4},
        {10, 0},
        {9, 0},
    };
    EXPECT_EQ(records, expected);
    EXPECT_EQ(counts[0], 2u);
    EXPECT_EQ(counts[1], 8u);  // the eight corners
    // The ring around the hole: at least four trapezoids, every one a leaf.
    EXPECT_GE(counts[2], 4u);
    EXPECT_EQ(counts[5], counts[2]);
    EXPECT_EQ(counts[6], 0u);
    EXPECT_EQ(counts[7], 0u);
}

TEST(PathBuildOut, GroundAndDeckJoinedByAPortalExpandImportAndRoute) {
    // The ground: a 100 x 100 room whose right wall opens from y 20 to 80
    // onto map 1, a deck as tall as the room whose whole left side is the
    // portal: the deck is cut to the ground's extent.
    HandBuild hand;
    ArrayPush(&hand.segments, Seg(0, 100, 100, 100, 0));
    ArrayPush(&hand.segments, Seg(100, 100, 100, 80, 0));
    ArrayPush(&hand.segments, Seg(100, 80, 100, 20, 0, 0));
    ArrayPush(&hand.segments, Seg(100, 20, 100, 0, 0));
    ArrayPush(&hand.segments, Seg(100, 0, 0, 0, 0));
    ArrayPush(&hand.segments, Seg(0, 0, 0, 100, 0));
    ArrayPush(&hand.segments, Seg(100, 100, 300, 100, 1));
    ArrayPush(&hand.segments, Seg(300, 100, 300, 0, 1));
    ArrayPush(&hand.segments, Seg(300, 0, 100, 0, 1));
    ArrayPush(&hand.segments, Seg(100, 0, 100, 100, 1, 0));
    ArrayPush(&hand.portals, Def(0, 1, 7, 0));
    ArrayPush(&hand.portals, Def(1, 0, 7, 0));
    ArrayPush(&hand.seeds, Seed(50, 50, 0));
    ArrayPush(&hand.seeds, Seed(200, 50, 1));
    hand.owners = {0, 3};
    const std::vector<uint8_t> first = Expand(&hand);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(Expand(&hand), first);  // the build is deterministic

    PathContext *context = PathImport(kOutGuid, uint32_t(first.size()), first.data(), nullptr);
    ASSERT_TRUE(context);
    PathSetMapRect(context, MapRect{-4096, -4096, 4096, 4096});
    const PathMapSet &set = *context->set;
    ASSERT_EQ(set.maps.count, 2u);
    const PathMap &deck = set.maps.data[1];
    EXPECT_EQ(deck.prop, 3);
    // The deck's portal side: one trapezoid from 20 to 80; the parts above
    // and below are walls.
    uint32_t portalSides = 0;
    for (uint32_t i = 0; i < deck.trapezoidCount; ++i) {
        const PathTrapezoid &t = deck.trapezoids[i];
        if (t.leftPortal != kPathNoPortal) {
            ++portalSides;
            EXPECT_EQ(t.yHigh, 80.0f);
            EXPECT_EQ(t.yLow, 20.0f);
        }
    }
    EXPECT_EQ(portalSides, 1u);
    ASSERT_EQ(deck.portalCount, 1u);
    ASSERT_EQ(set.maps.data[0].portalCount, 1u);
    EXPECT_EQ(deck.portals[0].peer, &set.maps.data[0].portals[0]);

    // A route from the ground onto the deck crosses the portal.
    std::vector<AgentPosition> points(32);
    uint32_t count = 0;
    PathFindPath(context, AgentPosition{20, 90, 0, 0}, AgentPosition{250, 95, 1, 0}, INFINITY, 32, &count,
                 points.data());
    ASSERT_GE(count, 2u);
    EXPECT_EQ(points[count - 1].plane, 1u);
    EXPECT_FLOAT_EQ(points[count - 1].x, 250.0f);
    bool crossed = false;
    for (uint32_t i = 0; i < count; ++i)
        crossed = crossed || (points[i].x == 100.0f && points[i].y >= 20.0f && points[i].y <= 80.0f);
    EXPECT_TRUE(crossed);
    PathDestroy(context);
}

TEST(PathBuildOut, TheChecksumOfAFirstExpansionImportsInSync) {
    HandBuild hand;
    Rect(&hand.segments, 0, 0, 100, 100, 0);
    ArrayPush(&hand.seeds, Seed(50, 50, 0));
    const std::vector<uint8_t> first = Expand(&hand);
    ASSERT_FALSE(first.empty());
    const uint32_t checksum = pathout::PathPayloadChecksum(first);
    for (const auto &[expected, inSync] : {std::pair{checksum, true}, std::pair{checksum ^ 1, false}}) {
        const std::vector<uint8_t> full = Expand(&hand, expected);
        PathContext *context = PathImport(kOutGuid, uint32_t(full.size()), full.data(), nullptr);
        ASSERT_TRUE(context);
        EXPECT_EQ(PathIsInSync(context), inSync);
        PathDestroy(context);
    }
}
