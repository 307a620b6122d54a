// The map windows' shared rules over fixture map rows: the coordinates
// against an independent model (gm_map_coords_model.py) and their round
// trip, the target and tag points, the explored grid, and the location
// rules' tables.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Const/ConstTestRows.h"
#include "Game/Map/GmMapApi.h"
#include "Game/Map/GmMapInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace gm_map_test {

// Calls the map rule functions directly and compares the results with expected numbers, some of
// them from a Python model. The functions see their surroundings through kFakeWorld, whose entries
// read the Fake that g_fake points to, so a test steers them by writing a field before the next
// call. A Session has to be constructed first in a test; its destructor takes the table, the
// supplied rows and the grid away again.
struct Fake {
    uint32_t instanceType = 1, worldRow = 0, observing = 0;
    MapRect rect{0, 0, 9600, 9600};
    CBitArray explored{};
    uint32_t width = 0, height = 0;
    uint8_t known[112] = {};
    uint32_t quest = 877, chapters = 0, flag11 = 0, side = 0;
};
Fake *g_fake;

// Filled by position, and several entries share the shape of a function returning uint32_t, so a
// swapped pair would still compile. g_fake must not be null when they are called.
const GmMapWorld kFakeWorld = {
    [] { return g_fake->instanceType; },
    [] { return g_fake->worldRow; },
    [] { return g_fake->observing; },
    [](MapRect *out) { *out = g_fake->rect; },
    [](uint32_t *w, uint32_t *h) -> const CBitArray * {
        *w = g_fake->width;
        *h = g_fake->height;
        return &g_fake->explored;
    },
    [](uint32_t *bytes) -> const uint8_t * {
        *bytes = sizeof g_fake->known;
        return g_fake->known;
    },
    [] { return g_fake->quest; },
    [] { return g_fake->chapters; },
    [] { return g_fake->flag11; },
    [] { return g_fake->side; },
};

struct Session {
    Fake fake;
    Session() {
        g_fake = &fake;
        GmMapSetWorldForTest(&kFakeWorld);
    }
    ~Session() {
        GmMapSetWorldForTest(nullptr);
        ConstClearTestRowsForTest();
        ArrayDestroy(&fake.explored);
        g_fake = nullptr;
    }
    // One bit a map, lowest bit first: map 55 is bit 7 of byte 6. The 112 bytes hold ids 0 to 895,
    // and map must stay within them.
    void Known(uint32_t map) { fake.known[map / 8] |= uint8_t(1u << (map % 8)); }
};

MissionDef Row(uint32_t world, uint32_t type, uint32_t flags, int32_t x, int32_t y) {
    MissionDef m{};
    m.world = world;
    m.type = type;
    m.flags = flags;
    m.parentMap = 877;
    m.iconX = x;
    m.iconY = y;
    return m;
}

TEST(GmMapCoords, GamePositionsLandOnTheWorldMapAsTheModelSaysAndComeBack) {
    Session s;
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Game/Map/gm_map_coords_model.py") + " 300");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream in(run.output);
    uint32_t cases = 0, empties = 0;
    for (std::string line; std::getline(in, line); ++cases) {
        std::istringstream l(line);
        GmMapArea a{};
        float gx, gy, mx, my;
        // The order must match the columns the script prints. The game rectangle goes straight
        // into the fake, because GmMapWorldToMap is not passed it and gets it through the world
        // table.
        l >> s.fake.rect.minX >> s.fake.rect.minY >> s.fake.rect.maxX >> s.fake.rect.maxY >> a.x0 >> a.y0 >> a.x1 >>
            a.y1 >> gx >> gy >> mx >> my;
        Vec2 p{};
        GmMapWorldToMap(&p, a, Vec2{gx, gy});
        EXPECT_NEAR(p.x, mx, 2e-3f + 1e-6f * std::fabs(mx)) << line;
        EXPECT_NEAR(p.y, my, 2e-3f + 1e-6f * std::fabs(my)) << line;
        // An empty area maps points to its corner, which loses the game position, so there is no
        // round trip to check. The loop's increment still counts the case.
        if (GmMapAreaIsEmpty(a)) {
            ++empties;
            continue;
        }
        Vec2 back{};
        GmMapMapToWorld(&back, p, a.x0, a.y0);
        // To float precision: the map point's last bit is worth 96 game units
        // of it.
        constexpr float kEps = 1.2e-7f;
        // At a map x of 10000 the first term allows 96 * 2 * 1.2e-7 * 10000, about 0.23 game
        // units; the second adds the rounding of the game coordinate itself.
        EXPECT_NEAR(back.x, gx, 96.0f * 2.0f * kEps * std::fabs(p.x) + 4.0f * kEps * std::fabs(gx)) << line;
        EXPECT_NEAR(back.y, gy, 96.0f * 2.0f * kEps * std::fabs(p.y) + 4.0f * kEps * std::fabs(gy)) << line;
    }
    EXPECT_EQ(cases, 300u);
    EXPECT_GT(empties, 0u) << "some areas are empty and give their corner";
}

TEST(GmMapCoords, AreasTagsAndTargetsFollowTheRowsAndTheInstanceType) {
    Session s;
    MissionDef a = Row(0, 4, 0, 0, 0);
    // The y range 200 to 401 has its middle at 300.5, which tells the float centre of
    // GmMapGetLocationPoint from the integer centre of 300 that GmMapGetTargetPoint gives.
    a.rect[0] = 100, a.rect[1] = 200, a.rect[2] = 300, a.rect[3] = 401;
    a.rect2[0] = 7, a.rect2[1] = 8, a.rect2[2] = 9, a.rect2[3] = 10;
    ConstSupplyMissionForTest(10, a);
    ConstSupplyMissionForTest(11, Row(0, 4, 0, 1000, 2000));
    ConstSupplyMissionForTest(12, Row(1, 4, 0, 1000, 2000));
    ConstSupplyMissionForTest(13, Row(0, 4, 0, 0, 0));  // nothing at all
    GmMapArea r{};
    s.fake.instanceType = 0;
    GmMapGetLocationRect(10, &r);
    EXPECT_EQ(r.x0, 100u) << "instance type 0 takes A while it is set";
    GmMapGetLocationRect(13, &r);
    EXPECT_TRUE(GmMapAreaIsEmpty(r)) << "A all zero gives B, zero too";
    s.fake.instanceType = 1;
    GmMapGetLocationRect(10, &r);
    EXPECT_EQ(r.x0, 7u) << "another instance type takes B while it is set";
    s.fake.instanceType = 0;

    Vec2 p{};
    GmMapGetLocationPoint(&p, 10);
    EXPECT_EQ(p.x, 200.0f);
    EXPECT_EQ(p.y, 300.5f);
    GmMapGetLocationPoint(&p, 11);
    EXPECT_EQ(p.x, 1000.0f);

    const GmMapArea current{0, 0, 50, 50}, none{5, 5, 5, 5};
    // Map 11 has no area, so it aims at its icon with y 2000 - 35 = 1965, while map 10 takes its
    // area's centre. Map 12 differs from 11 only in its world and gets no point. An empty current
    // area turns the target off even for map 11.
    struct Case {
        uint32_t map;
        GmMapArea area;
        bool set;
        float x, y;
    } cases[] = {
        {11, current, true, 1000.0f, 1965.0f}, {10, current, true, 200.0f, 300.0f},  // integer halves
        {12, current, false, 0, 0},            {13, current, false, 0, 0},
        {877, current, false, 0, 0},           {11, none, false, 0, 0},
    };
    for (const Case &c : cases) {
        GmMapGetTargetPoint(&p, c.area, c.map);
        EXPECT_EQ(GmMapPointIsSet(p), c.set) << c.map;
        if (c.set) {
            EXPECT_EQ(p.x, c.x) << c.map;
            EXPECT_EQ(p.y, c.y) << c.map;
        }
    }
}

TEST(GmMapCoords, FramePointsAndTheExploredGrid) {
    Session s;
    // Left, top, right and bottom: 200 by 100 map units on a frame of 800 by 400, so one map unit
    // is 4 frame units. The point lies 25 below the top, which is 100 frame units, and 400 - 100
    // gives 300.
    const float camera[4] = {100.0f, 50.0f, 300.0f, 150.0f};
    Vec2 f{}, m{};
    GmMapMapToFrame(&f, Vec2{150.0f, 75.0f}, camera, 800.0f, 400.0f);
    EXPECT_FLOAT_EQ(f.x, 200.0f);
    EXPECT_FLOAT_EQ(f.y, 300.0f) << "frame units grow upwards";
    GmMapFrameToMap(&m, f, camera, 800.0f, 400.0f);
    EXPECT_FLOAT_EQ(m.x, 150.0f);
    EXPECT_FLOAT_EQ(m.y, 75.0f);

    EXPECT_EQ(GmMapIsExplored(Vec2{5000.0f, 5000.0f}), 1u) << "no grid yet: all explored";
    s.fake.width = 64;
    s.fake.height = 4;
    // This is bit 161, in word 5. Row 3 of the same column would be bit 225 in word 7, inside the
    // 64 x 4 grid but past what the set holds.
    const uint32_t bit = 2 * 64 + 33;  // row 2, column 33
    BitArraySetBits(&s.fake.explored, bit, 1, 1);
    EXPECT_EQ(GmMapIsExplored(Vec2{33 * 32.0f + 31.5f, 2 * 32.0f}), 1u);
    EXPECT_EQ(GmMapIsExplored(Vec2{34 * 32.0f, 2 * 32.0f}), 0u);
    EXPECT_EQ(GmMapIsExplored(Vec2{33 * 32.0f, 3 * 32.0f}), 0u) << "beyond the set's words";
    EXPECT_EQ(GmMapIsExplored(Vec2{64 * 32.0f, 0.0f}), 0u) << "outside the grid";
    EXPECT_EQ(GmMapIsExplored(Vec2{-1.0f, 0.0f}), 0u);
    EXPECT_EQ(GmMapIsExplored(Vec2{1e30f, 0.0f}), 0u);
}

TEST(GmMapHelpers, LocationFlagsByTypeFlagsKnowledgeAndTheQuest) {
    Session s;
    constexpr uint32_t T = kGmMapLocationReachable, I = kGmMapLocationIcon, N = kGmMapLocationNamed;
    // known sets the map's bit, and quest puts the active quest on the map itself. In the type 5
    // rows 0x10000 stands in for knowledge.
    struct Case {
        uint32_t type, flags;
        int32_t x, y;
        bool known, quest;
        uint32_t want;
    } cases[] = {
        {5, 0, 10, 10, true, false, T | I | N},
        {5, 0, 0, 0, true, false, I | N},           // no position: no travel
        {5, 0, 10, 10, false, false, 0},            // unknown
        {5, 0x10000, 10, 10, false, false, T | I | N},
        {5, 0x20, 10, 10, true, false, 0},          // hidden
        {5, 0x20, 10, 10, true, true, N},           // hidden, the quest's
        {2, 0, 10, 10, true, false, N},
        {2, 0x20, 10, 10, true, false, 0},
        {2, 0x20, 10, 10, false, true, N},
        {14, 0x10000, 10, 10, true, true, 0},
        {17, 0, 10, 10, true, false, I},
        {18, 0, 0, 0, true, true, 0},
        {18, 0x10000, 1, 0, false, false, I},
    };
    // A fresh id for each case keeps a known bit from leaking into the next one. The redirect
    // below relies on the first, 20, being known with all three flags.
    uint32_t map = 20;
    for (const Case &c : cases) {
        ConstSupplyMissionForTest(map, Row(0, c.type, c.flags, c.x, c.y));
        if (c.known)
            s.Known(map);
        s.fake.quest = c.quest ? map : 877;
        EXPECT_EQ(GmMapGetLocationFlags(map), c.want) << "type " << c.type << " flags " << c.flags << " map " << map;
        ++map;
    }
    // A redirect is judged by the record it names.
    ConstSupplyMissionForTest(60, Row(0, 14, 0x8000000, 0, 0));
    MissionDef r = Row(0, 14, 0x8000000, 0, 0);
    r.parentMap = 20;
    ConstSupplyMissionForTest(60, r);
    s.fake.quest = 877;
    EXPECT_EQ(GmMapGetLocationFlags(60), T | I | N);
    EXPECT_EQ(GmMapGetQuestMapId(), 877u);
}

TEST(GmMapHelpers, SidesTeamsFootprintsAndStartLocations) {
    Session s;
    MissionDef two = Row(2, 5, 0, 1, 1);
    // World state 4 lets the progress decide: 49 is short of 50 and gives side 1, 50 reaches it
    // and gives 0. Map 71 with world state 1 stays on side 1 at the same progress.
    two.worldState = 4;
    two.progressNeeded = 50;
    ConstSupplyMissionForTest(70, two);
    two.worldState = 1;
    ConstSupplyMissionForTest(71, two);
    ConstSupplyMissionForTest(72, Row(0, 5, 0, 1, 1));
    s.fake.side = 49;
    EXPECT_EQ(GmMapGetLocationSide(70), 1u);
    s.fake.side = 50;
    EXPECT_EQ(GmMapGetLocationSide(70), 0u);
    EXPECT_EQ(GmMapGetLocationSide(71), 1u);
    EXPECT_EQ(GmMapGetLocationSide(72), 4u);
    EXPECT_EQ(GmMapSideToTeam(0), 1u);
    EXPECT_EQ(GmMapSideToTeam(1), 2u);
    EXPECT_EQ(GmMapSideToTeam(4), 5u);
    EXPECT_EQ(GmMapGetShowFootprints(0, 0), 0u);
    EXPECT_EQ(GmMapGetShowFootprints(1, 0), 1u);
    EXPECT_EQ(GmMapGetShowFootprints(1, 0x40000), 0u);

    // Start maps 248, 55, 194, 449 of chapters 0..3; 857 joins one on its row.
    ConstSupplyMissionForTest(248, Row(1, 5, 0, 1, 1));
    ConstSupplyMissionForTest(55, Row(1, 5, 0, 1, 1));
    ConstSupplyMissionForTest(194, Row(2, 5, 0, 1, 1));
    ConstSupplyMissionForTest(449, Row(3, 5, 0, 1, 1));
    ConstSupplyMissionForTest(857, Row(3, 5, 0, 1, 1));
    CArray<uint32_t> out{};
    // out is reused by every call, so the expected lists also require that a call replaces the
    // earlier content instead of adding to it.
    auto List = [&](uint32_t row) {
        GmMapGetStartLocations(row, &out);
        return std::vector<uint32_t>(out.data, out.data + out.Count());
    };
    s.fake.chapters = 0xF;
    EXPECT_EQ(List(0), std::vector<uint32_t>{}) << "none known: not even chapter 0's";
    s.Known(55);
    s.Known(449);
    // Chapters run from the last to the first. 194 is missing because it is not known, while 248
    // is listed without being known once another start map is.
    EXPECT_EQ(List(0), (std::vector<uint32_t>{449, 55, 248}));
    s.Known(857);
    EXPECT_EQ(List(0), (std::vector<uint32_t>{449, 55, 248, 857}));
    // Leaves chapter 1 alone, which drops 449 although it is known; 248 stays although bit 0 is
    // clear.
    s.fake.chapters = 0x2;
    EXPECT_EQ(List(0), (std::vector<uint32_t>{55, 248})) << "857's row is not among them";
    s.fake.flag11 = 1;
    EXPECT_EQ(List(0), std::vector<uint32_t>{248});
    EXPECT_EQ(List(3), std::vector<uint32_t>{});
    s.fake.flag11 = 0;
    s.fake.observing = 1;
    EXPECT_EQ(List(0), std::vector<uint32_t>{});
    ArrayDestroy(&out);
}

}  // namespace gm_map_test
