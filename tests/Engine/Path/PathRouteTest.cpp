// Routes, walks and their edge cases on the generated rooms world
// (tests/worldgen/pathing.py), checked against a float64 model of the
// walkable area (path_route_model.py: visibility graph and Dijkstra, rays
// against the walls).
#include <cmath>
#include <fstream>
#include <sstream>

#include "Engine/Path/PathFindInt.h"
#include "PathTestUtil.h"

namespace {

struct RouteRect {
    float x0, y0, x1, y1;
};

// The trapezoids (rectangles here) of one map of a world, from NAME.traps.
std::vector<RouteRect> RouteRects(const std::string &world, uint32_t map) {
    std::vector<RouteRect> rects;
    std::ifstream in(pathtest::WorldDir() + "/" + world + ".traps");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        uint32_t m = 0, i = 0;
        RouteRect r{};
        words >> m >> i >> r.x0 >> r.y0 >> r.x1 >> r.y1;
        if (m == map)
            rects.push_back(r);
    }
    return rects;
}

// A small deterministic generator.
struct RouteRandom {
    uint64_t state;
    float Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<float>((state >> 40) & 0xFFFFFF) / 16777216.0f;
    }
};

std::vector<std::vector<double>> RunModel(const std::string &world, uint32_t map, const std::string &queries) {
    TempDir dir;
    const std::string file = dir.Path() + "/queries";
    std::ofstream(file) << queries;
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Path/path_route_model.py") + " " +
                                      pathtest::WorldDir() + "/" + world + ".json " + std::to_string(map) + " " + file);
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::vector<double>> rows;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<double> row;
        double v = 0;
        while (words >> v)
            row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

class PathRooms : public ::testing::Test {
  protected:
    void SetUp() override {
        context_ = pathtest::Import(pathtest::WorldFile("rooms.full"));
        ASSERT_TRUE(context_);
        PathSetMapRect(context_, MapRect{-4096, -4096, 4096, 4096});
        rects_ = RouteRects("rooms", 0);
        ASSERT_FALSE(rects_.empty());
    }
    void TearDown() override {
        if (context_)
            PathDestroy(context_);
    }
    // A point well inside a random trapezoid of the ground.
    AgentPosition RandomPoint(RouteRandom *random) const {
        const RouteRect &r = rects_[static_cast<size_t>(random->Next() * rects_.size()) % rects_.size()];
        return AgentPosition{r.x0 + 1 + random->Next() * (r.x1 - r.x0 - 2), r.y0 + 1 + random->Next() * (r.y1 - r.y0 - 2),
                             0, 0};
    }
    std::vector<AgentPosition> Route(const AgentPosition &from, const AgentPosition &to, float limit = INFINITY,
                                     uint32_t max = 64) {
        std::vector<AgentPosition> points(max);
        uint32_t count = 99;
        PathFindPath(context_, from, to, limit, max, &count, points.data());
        points.resize(count);
        return points;
    }
    std::vector<AgentPosition> Walk(const AgentPosition &from, const Vec2 &direction, float distance, uint32_t mode,
                                    uint32_t max = 32) {
        std::vector<AgentPosition> points(max);
        uint32_t count = 99;
        PathWalk(context_, from, direction, distance, mode, max, &count, points.data());
        points.resize(count);
        return points;
    }

    PathContext *context_ = nullptr;
    std::vector<RouteRect> rects_;
};

double PolylineLength(const AgentPosition &from, const std::vector<AgentPosition> &points) {
    double length = 0, x = from.x, y = from.y;
    for (const AgentPosition &p : points) {
        length += std::hypot(p.x - x, p.y - y);
        x = p.x;
        y = p.y;
    }
    return length;
}

}  // namespace

TEST_F(PathRooms, RoutesAreShortestPathsOrNearlySo) {
    RouteRandom random{91};
    std::vector<std::pair<AgentPosition, AgentPosition>> pairs;
    for (int i = 0; i < 80; ++i) {
        const AgentPosition a = RandomPoint(&random), b = RandomPoint(&random);
        pairs.emplace_back(a, b);
    }
    std::ostringstream queries;
    queries.precision(9);
    for (const auto &[a, b] : pairs)
        queries << "route " << a.x << " " << a.y << " " << b.x << " " << b.y << "\n";
    const auto model = RunModel("rooms", 0, queries.str());
    ASSERT_EQ(model.size(), pairs.size());
    int exact = 0, within = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto &[a, b] = pairs[i];
        const std::vector<AgentPosition> route = Route(a, b);
        ASSERT_FALSE(route.empty()) << "pair " << i;
        EXPECT_EQ(route.back().x, b.x) << "pair " << i;
        EXPECT_EQ(route.back().y, b.y) << "pair " << i;
        for (const AgentPosition &p : route) {
            EXPECT_EQ(p.plane, 0u);
            EXPECT_NE(p.trapezoid, 0u) << "every point carries its trapezoid";
        }
        const double length = PolylineLength(a, route), best = model[i][0];
        EXPECT_GE(length, best - 0.01) << "pair " << i;
        // The search follows trapezoid crossing points, not corners: in the
        // grid of rooms it may take another loop round a block of rooms.
        EXPECT_LE(length, best * 1.15) << "pair " << i;
        within += length <= best * 1.05 + 0.01;
        // Where the route is the shortest one, its corners are the model's.
        const size_t corners = static_cast<size_t>(model[i][1]);
        if (std::fabs(length - best) < 0.01 && corners == route.size()) {
            ++exact;
            for (size_t k = 0; k < corners; ++k) {
                EXPECT_NEAR(route[k].x, model[i][2 + 2 * k], 0.01) << "pair " << i << " corner " << k;
                EXPECT_NEAR(route[k].y, model[i][3 + 2 * k], 0.01) << "pair " << i << " corner " << k;
            }
        }
    }
    EXPECT_GT(exact, 40) << "most routes in the rooms are the shortest";
    EXPECT_GE(within, 76) << "at most one route in twenty is more than 5 % longer";
}

TEST_F(PathRooms, RoutesAlongOneRowOfCorridorsTurnAtTheModelsCorners) {
    // From the first room to the third of the bottom row: one sleeve of
    // rooms and corridors.
    const AgentPosition from{-1990, -2000, 0, 0}, to{-500, -1700, 0, 0};
    std::ostringstream queries;
    queries << "route -1990 -2000 -500 -1700\n";
    const auto model = RunModel("rooms", 0, queries.str());
    ASSERT_EQ(model.size(), 1u);
    const std::vector<AgentPosition> route = Route(from, to);
    const size_t corners = static_cast<size_t>(model[0][1]);
    ASSERT_EQ(route.size(), corners);
    ASSERT_GT(corners, 2u) << "the row's corridors bend the route";
    for (size_t k = 0; k < corners; ++k) {
        EXPECT_NEAR(route[k].x, model[0][2 + 2 * k], 0.01) << "corner " << k;
        EXPECT_NEAR(route[k].y, model[0][3 + 2 * k], 0.01) << "corner " << k;
    }
}

TEST_F(PathRooms, StraightWalksStopWhereTheRayMeetsAWall) {
    RouteRandom random{128};
    struct Case {
        AgentPosition from;
        Vec2 direction;
        float distance;
    };
    std::vector<Case> cases;
    std::ostringstream queries;
    queries.precision(9);
    for (int i = 0; i < 200; ++i) {
        const AgentPosition a = RandomPoint(&random);
        const float angle = random.Next() * 6.2831853f;
        Vec2 d{std::cos(angle), std::sin(angle)};
        // Axis-near directions are turned off the axis by the walk: the
        // model walks the turned ray.
        if (std::fabs(d.y) < 0.001f || std::fabs(d.x) < 0.001f)
            continue;
        const float distance = 50 + random.Next() * 1500;
        cases.push_back({a, d, distance});
        queries << "walk " << a.x << " " << a.y << " " << d.x << " " << d.y << " " << distance << "\n";
    }
    const auto model = RunModel("rooms", 0, queries.str());
    ASSERT_EQ(model.size(), cases.size());
    int checked = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::vector<AgentPosition> points = Walk(cases[i].from, cases[i].direction, cases[i].distance,
                                                       kPathWalkStraight);
        ASSERT_FALSE(points.empty()) << "walk " << i;
        // Walks through the ramp's portal go on onto the deck: the model
        // knows only the ground.
        if (points.back().plane != 0)
            continue;
        ++checked;
        EXPECT_EQ(points.size(), 1u) << "walk " << i;
        EXPECT_NEAR(points.back().x, model[i][0], 0.01) << "walk " << i;
        EXPECT_NEAR(points.back().y, model[i][1], 0.01) << "walk " << i;
    }
    EXPECT_GT(checked, 150);
}

TEST_F(PathRooms, WalkCases) {
    // Exactly along the x axis the ray is turned by 0.001 in y.
    std::vector<AgentPosition> p = Walk({-1900, -1990, 0, 0}, Vec2{1, 0}, 100, kPathWalkStraight);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NEAR(p[0].x, -1900 + 100 * 0.99999899f, 1e-3);
    EXPECT_NEAR(p[0].y, -1990 + 100 * 0.001f, 1e-4);
    // Into the room's left wall: exactly the contact point.
    p = Walk({-1900, -2030, 0, 0}, Vec2{-0.8f, 0.6f}, 1000, kPathWalkStraight);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NEAR(p[0].x, -2048, 1e-3);
    EXPECT_NEAR(p[0].y, -2030 + 148 / 0.8f * 0.6f, 1e-2);
    EXPECT_EQ(p[0].plane, 0u);
    // A start more than 50 units from every trapezoid walks nowhere; 40
    // units off it starts on the nearest boundary.
    EXPECT_TRUE(Walk({-2100, -1990, 0, 0}, Vec2{0.6f, 0.8f}, 10, kPathWalkStraight).empty());
    p = Walk({-2088, -1990, 0, 0}, Vec2{0.6f, 0.8f}, 10, kPathWalkStraight);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NEAR(p[0].x, -2048 + 0.01f + 6, 1e-3) << "the side pulled 0.01 in";
    // Slide: the wall contact, then along the right wall to the corner of
    // the corridor's opening, where the walk leaves the wall.
    const float s = 1 / std::sqrt(1.04f);
    p = Walk({-1800, -1700, 0, 0}, Vec2{s, -0.2f * s}, 152 / s + 100, kPathWalkSlide);
    ASSERT_GE(p.size(), 2u);
    EXPECT_NEAR(p[0].x, -1648, 1e-3);
    EXPECT_NEAR(p[0].y, -1730.4f, 1e-2);
    EXPECT_NEAR(p[1].x, -1648, 1e-3);
    EXPECT_NEAR(p[1].y, -1830.4f, 1e-2) << "100 units slid along the wall";
    p = Walk({-1800, -1700, 0, 0}, Vec2{s, -0.2f * s}, 152 / s + 200, kPathWalkSlide);
    ASSERT_GE(p.size(), 3u);
    EXPECT_NEAR(p[1].x, -1648, 1e-3);
    EXPECT_NEAR(p[1].y, -1888, 1e-2) << "the corner of the corridor";
    EXPECT_GT(p.back().x, -1648) << "on into the corridor";
    // Into the corner of the room: the slide stops there.
    const float u = 1 / std::sqrt(1.04f);
    p = Walk({-1800, -1700, 0, 0}, Vec2{0.2f * u, u}, 52 / u + 500, kPathWalkSlide);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NEAR(p[0].x, -1789.6f, 1e-2);
    EXPECT_NEAR(p[0].y, -1648, 1e-3);
    EXPECT_NEAR(p[1].x, -1648, 1e-3);
    EXPECT_NEAR(p[1].y, -1648, 1e-3);
    // Straight mode stops at the contact.
    p = Walk({-1800, -1700, 0, 0}, Vec2{s, -0.2f * s}, 152 / s + 100, kPathWalkStraight);
    ASSERT_EQ(p.size(), 1u);
    // A walk ending outside the map rectangle grown by 1,024 writes no final
    // point.
    PathSetMapRect(context_, MapRect{0, 0, 100, 100});
    EXPECT_TRUE(Walk({-1900, -1990, 0, 0}, Vec2{0.6f, 0.8f}, 10, kPathWalkStraight).empty());
    // The count never passes the maximum.
    PathSetMapRect(context_, MapRect{-4096, -4096, 4096, 4096});
    p = Walk({-1800, -1700, 0, 0}, Vec2{s, -0.2f * s}, 152 / s + 200, kPathWalkSlide, 1);
    EXPECT_EQ(p.size(), 1u);
}

TEST_F(PathRooms, SearchCases) {
    // Same trapezoid: one point, the goal.
    std::vector<AgentPosition> r = Route({-1900, -2000, 0, 0}, {-1700, -1960, 0, 0});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].x, -1700);
    // A goal 40 units off the data is moved onto its boundary.
    r = Route({-1900, -1900, 0, 0}, {-1100, -2088, 0, 0});
    ASSERT_FALSE(r.empty());
    EXPECT_NEAR(r.back().y, -2048, 1e-3);
    // A goal 60 units off the data: the straight walk towards it.
    const AgentPosition start{-1900, -1900, 0, 0}, far{-1900, -2108, 0, 0};
    r = Route(start, far, 500);
    const std::vector<AgentPosition> walked = Walk(start, Vec2{0, -1}, 500, kPathWalkStraight);
    ASSERT_EQ(r.size(), walked.size());
    EXPECT_EQ(r.back().x, walked.back().x);
    EXPECT_EQ(r.back().y, walked.back().y);
    // A cost limit below the route's length: no route, the straight walk.
    const AgentPosition a{-1900, -1900, 0, 0}, b{-600, -700, 0, 0};
    r = Route(a, b, 1000);
    const float d = std::hypot(b.x - a.x, b.y - a.y);
    const std::vector<AgentPosition> straight =
        Walk(a, Vec2{(b.x - a.x) / d, (b.y - a.y) / d}, 1000, kPathWalkStraight);
    ASSERT_EQ(r.size(), straight.size());
    EXPECT_EQ(r.back().x, straight.back().x);
    // A maximum of one point: the first corner of the full route.
    const std::vector<AgentPosition> full = Route(a, b);
    ASSERT_GT(full.size(), 1u);
    r = Route(a, b, INFINITY, 1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].x, full[0].x);
    EXPECT_EQ(r[0].y, full[0].y);
    // A start far from the data: nothing.
    EXPECT_TRUE(Route({3000, 3000, 0, 0}, b).empty());
}

TEST_F(PathRooms, RoutesCrossTheOpenPortalOntoTheDeckAndNotTheClosedOne) {
    // The deck (map 1) lies right of the middle row's last room, behind the
    // ramp portal; its trapezoids span x -448..-148.
    const AgentPosition start{-1900, -1900, 0, 0}, deck{-300, -1150, 1, 0};
    std::vector<AgentPosition> r = Route(start, deck);
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r.back().plane, 1u);
    EXPECT_EQ(r.back().x, deck.x);
    // The crossing point on the portal opening carries the deck's map.
    bool crossed = false;
    for (size_t k = 0; k + 1 < r.size(); ++k)
        if (r[k].x == -448.0f && r[k].plane == 1)
            crossed = true;
    EXPECT_TRUE(crossed);
    // A walk through the ramp writes the crossing point with the deck's map.
    const std::vector<AgentPosition> w = Walk({-600, -1260, 0, 0}, Vec2{0.99f, 0.141067f}, 300, kPathWalkStraight);
    ASSERT_EQ(w.size(), 2u);
    EXPECT_NEAR(w[0].x, -448, 1e-3);
    EXPECT_EQ(w[0].plane, 1u);
    EXPECT_EQ(w[1].plane, 1u);
    // With the deck disabled the portal is a wall for both.
    PathMapDisable(context_, 1);
    const std::vector<AgentPosition> blocked =
        Walk({-600, -1260, 0, 0}, Vec2{0.99f, 0.141067f}, 300, kPathWalkStraight);
    ASSERT_EQ(blocked.size(), 1u);
    EXPECT_NEAR(blocked[0].x, -448, 1e-3);
    EXPECT_EQ(blocked[0].plane, 0u);
    r = Route(start, deck);
    for (const AgentPosition &p : r)
        EXPECT_EQ(p.plane, 0u) << "no route onto a disabled map";
    PathMapEnable(context_, 1);
    // The shed (map 2) lies behind a closed portal: no route reaches it.
    r = Route(start, {-2148, -1900, 2, 0});
    for (const AgentPosition &p : r)
        EXPECT_EQ(p.plane, 0u);
}

TEST_F(PathRooms, AChainThatSkipsATrapezoidEndsTheRouteWhereItIs) {
    const PathMap &ground = context_->set->maps.data[0];
    // Trapezoids 0 and 2 of the ground are rooms apart: no gate joins them.
    PathTrapezoid *a = &ground.trapezoids[0], *b = &ground.trapezoids[2];
    ASSERT_NE(a->high[0], b);
    PathSearchNode last{};
    last.trapezoid = b;
    PathSearchNode first{};
    first.trapezoid = a;
    first.parent = &last;
    const AgentPosition from{-1900, -2000, 0, PathTrapezoidRef(a)}, to{-600, -2000, 0, PathTrapezoidRef(b)};
    AgentPosition points[4];
    LogCapture log;
    EXPECT_EQ(PathSmooth(context_, &first, &last, from, to, 4, points), 0u);
    EXPECT_NE(log.Take().find("Next pathing trapezoid not found"), std::string::npos);
}
