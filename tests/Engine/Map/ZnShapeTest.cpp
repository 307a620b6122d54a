// Zone shapes: the trees, point, circle and segment tests and coverage
// masks against shapely and the python model of the tree, the circle test
// and the cell classification (tests/Engine/Map/zone_shape_model.py over
// tests/worldgen/zones.py), on random simple polygons sharing one node
// array, and the fixed cases of a square zone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Map/ZnInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

using IZones::Zone;

// Centred on the origin, so zones here can lie in cells with negative indexes as well as positive
// ones. Every mask in these tests is built over this same rectangle.
const MapRect kRect{-6144.0f, -6144.0f, 6144.0f, 6144.0f};

// strtof also takes C hexadecimal floats, so 0x1.8p+1 gives exactly 3.0. Text in that form loses
// no bits, which the == comparisons of tree nodes rely on. An empty word gives 0 rather than an
// error.
float Hex(const std::string &text) {
    return std::strtof(text.c_str(), nullptr);
}

// A population of zones made directly from their vertices.
struct Shapes {
    // Vertices, tree nodes and mask bytes of all added zones share this population's arrays; a
    // zone finds its own part through its offsets.
    ZnPopulation population{};
    // In the order of the Add calls. The zones live in population.zonePool, and the destructor
    // hands them back.
    std::vector<Zone *> zones;

    Shapes() { PartitionInit(&population.partition); }
    ~Shapes() {
        // The zones go back to their pool before the partition is destroyed.
        for (Zone *z : zones)
            population.zonePool.Free(z);
        PartitionDestroy(&population.partition);
    }
    // Builds the tree but no mask: a test must call ZnZoneBuildMask itself before it asks for mask
    // cells or cell coverage.
    Zone *Add(const std::vector<Vec2> &vertices) {
        Zone *zone = new (population.zonePool.Alloc()) Zone{};
        zone->vertexCount = uint32_t(vertices.size());
        // Taken before the pushes, while count is still the index of this zone's first vertex.
        // After one square, the next zone starts at 4. The tree is built last because it needs the
        // vertex range filled in.
        zone->firstVertex = population.vertices.count;
        for (const Vec2 &v : vertices)
            ArrayPush(&population.vertices, v);
        ZnZoneBuildTree(&population, zone);
        zones.push_back(zone);
        return zone;
    }
};

// Clockwise with y pointing up: up the west side, east along the top, down the east side. The
// inside is thus on the right of each edge.
std::vector<Vec2> Square(float lo, float hi) {
    return {{lo, lo}, {lo, hi}, {hi, hi}, {hi, lo}};
}

}  // namespace

TEST(ZnShape, ASquareZoneAnswersThePointAndCircleCases) {
    Shapes s;
    Zone *zone = s.Add(Square(0.0f, 1000.0f));
    EXPECT_EQ(ZnZoneContainsPoint(&s.population, zone, {500.0f, 500.0f}), 1u);
    EXPECT_EQ(ZnZoneContainsPoint(&s.population, zone, {1500.0f, 500.0f}), 0u);
    EXPECT_EQ(ZnZoneContainsCircle(&s.population, zone, {500.0f, 500.0f}, 100.0f), 1u);
    // The centre is inside, but only 50 from the east edge at 1000, so a radius of 100 reaches x =
    // 1050.
    EXPECT_EQ(ZnZoneContainsCircle(&s.population, zone, {950.0f, 500.0f}, 100.0f), 0u);
    // Neither 0 nor 1, so the check after the first call proves that the function writes its
    // output.
    uint32_t entire = 9;
    // The last vector is the extent from the start, not the end point: this segment runs from
    // (-500, 500) to (500, 500) and enters at x = 0.
    EXPECT_EQ(ZnZoneClipSegment(&s.population, zone, {-500.0f, 500.0f}, {1000.0f, 0.0f}, &entire), 1u);
    EXPECT_EQ(entire, 0u) << "half of it lies outside";
    EXPECT_EQ(ZnZoneClipSegment(&s.population, zone, {100.0f, 100.0f}, {800.0f, 700.0f}, &entire), 1u);
    EXPECT_EQ(entire, 1u);
    // Runs up x = 1100, past the east edge. entire still holds 1 from the call before, so the 0
    // expected next must be written even when nothing is touched.
    EXPECT_EQ(ZnZoneClipSegment(&s.population, zone, {1100.0f, 0.0f}, {0.0f, 900.0f}, &entire), 0u);
    EXPECT_EQ(entire, 0u);
}

// The square from (100, 100) to (900, 900): columns 0..4 of rows 0..4 are
// crossed by its border except the inner 3 x 3, which are inside; x1 is
// widened from 5 to 8, and columns 5..7 are outside.
TEST(ZnShape, TheMaskOfASquareIsWidenedToFourCellsAndClassifiesEachCell) {
    Shapes s;
    Zone *zone = s.Add(Square(100.0f, 900.0f));
    ZnZoneBuildMask(&s.population, zone, kRect);
    // Order is x0, y0, x1, y1, with the upper bounds exclusive.
    EXPECT_EQ(std::vector<int32_t>(zone->maskRect, zone->maskRect + 4), (std::vector<int32_t>{0, 0, 8, 5}));
    EXPECT_EQ(zone->maskOffset, 0u);
    // Two bits a cell: 8 columns by 5 rows are 40 cells, 80 bits, 10 bytes.
    ASSERT_EQ(s.population.masks.count, 10u);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const bool inner = x >= 1 && x <= 3 && y >= 1 && y <= 3;
            // 3 is a cell wholly inside, 1 one crossed by the border, 0 one outside.
            EXPECT_EQ(ZnZoneMaskCell(&s.population, zone, x, y), inner ? 3u : x <= 4 ? 1u : 0u) << x << "," << y;
        }
    // A second zone's mask follows the first one's bytes.
    Zone *second = s.Add(Square(-1000.0f, -500.0f));
    ZnZoneBuildMask(&s.population, second, kRect);
    EXPECT_EQ(second->maskOffset, 10u);
}

// The level-0 cell x = -1 covers [-96, 0): mask cell -1 (floor), which the
// zone's east border crosses, not mask cell 0, which lies outside the mask.
TEST(ZnShape, ALevelZeroCellWestOfZeroReadsMaskCellMinusOne) {
    Shapes s;
    Zone *zone = s.Add({{-600.0f, 100.0f}, {-600.0f, 900.0f}, {-10.0f, 900.0f}, {-10.0f, 100.0f}});
    ZnZoneBuildMask(&s.population, zone, kRect);
    EXPECT_EQ(zone->maskRect[2], 0);
    EXPECT_EQ(ZnZoneMaskCell(&s.population, zone, -1, 2), 1u);
    EXPECT_EQ(ZnZoneCellCoverage(&s.population, zone, 0, -1, 4), 1u);
    EXPECT_EQ(ZnZoneCellCoverage(&s.population, zone, 0, 0, 4), 0u);
    // Level-0 cells are half a mask cell wide, so -5 maps to floor(-5 / 2) = -3, and row 4 to mask
    // row 2.
    EXPECT_EQ(ZnZoneCellCoverage(&s.population, zone, 0, -5, 4), 3u) << "mask cell -3 is inside";
    EXPECT_EQ(ZnZoneCellCoverage(&s.population, zone, 2, -1, 1), 1u) << "2 x 2 mask cells, the inner ones and a border";
}

TEST(ZnShape, TheTreeOfAPolygonIsTheSameOnEveryBuild) {
    // Two vertices, (300, 500) and (400, 300), are notches, so the polygon is not convex.
    const std::vector<Vec2> v = {{0, 0}, {0, 800}, {300, 500}, {700, 900}, {900, 100}, {400, 300}};
    Shapes a, b;
    a.Add(v);
    // The square fills the front of the shared arrays, so the same polygon's tree starts at a
    // nonzero node index in b.
    b.Add(Square(0, 10));
    b.Add(v);
    const uint32_t offset = b.zones[1]->treeRoot;
    ASSERT_EQ(a.population.nodes.count + offset, b.population.nodes.count);
    for (uint32_t i = 0; i < a.population.nodes.count; ++i) {
        const IZones::BspNode &x = a.population.nodes.data[i], &y = b.population.nodes.data[offset + i];
        // Sixteen bytes are the four floats of start and vector. The child links are left out
        // because they are indexes into the whole array and differ by the offset.
        EXPECT_EQ(memcmp(&x, &y, 16), 0) << i;
        // A negative link means no child and must stay -1, not be shifted. With an offset of 4,
        // child 2 would be expected at 6.
        EXPECT_EQ(x.front < 0 ? -1 : x.front + int32_t(offset), y.front);
        EXPECT_EQ(x.back < 0 ? -1 : x.back + int32_t(offset), y.back);
    }
}

// ---------------------------------------------------------------------------
// Random polygons against shapely and the python model.
// ---------------------------------------------------------------------------
TEST(ZnShape, RandomPolygonsAgreeWithShapelyAndTheModel) {
    TempDir dir;
    const std::string file = dir.Path() + "/shapes.txt";
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Map/zone_shape_model.py") + " " + file);
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream in(file);
    Shapes s;
    Zone *zone = nullptr;
    // node is the array index the next node line is checked against. queries counts points,
    // circles, segments, level-0 coverage and coverage at higher levels, in that order.
    uint32_t node = 0, polygons = 0, queries[5] = {}, convexCircles = 0;
    bool convex = false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        // Takes the next word of the line, so the order of calls is the order of the fields. Past
        // the end it returns an empty string, on which stoul and stoi throw.
        const auto next = [&] {
            std::string w;
            words >> w;
            return w;
        };
        if (kind == "polygon") {
            const uint32_t n = uint32_t(std::stoul(next()));
            convex = next() == "1";
            std::vector<Vec2> v(n);
            for (Vec2 &p : v) {
                p.x = Hex(next());
                p.y = Hex(next());
            }
            zone = s.Add(v);
            node = zone->treeRoot;
            ++polygons;
        } else if (kind == "node") {
            ASSERT_LT(node, s.population.nodes.count) << "polygon " << polygons;
            const IZones::BspNode &got = s.population.nodes.data[node];
            const float sx = Hex(next()), sy = Hex(next()), dx = Hex(next()), dy = Hex(next());
            const int32_t front = std::stoi(next()), back = std::stoi(next());
            // The file numbers each tree's nodes from 0, while the built links count from the
            // start of the shared array.
            const int32_t base = int32_t(zone->treeRoot);
            EXPECT_TRUE(got.start.x == sx && got.start.y == sy && got.vector.x == dx && got.vector.y == dy)
                << "polygon " << polygons << " node " << node - zone->treeRoot;
            EXPECT_EQ(got.front, front < 0 ? -1 : front + base);
            EXPECT_EQ(got.back, back < 0 ? -1 : back + base);
            ++node;
        } else if (kind == "mask") {
            // Node lines come before the mask line, so by now each built node must have been
            // matched; a surplus one shows up here. The mask is built at this point because the
            // coverage lines need it.
            EXPECT_EQ(node, s.population.nodes.count) << "polygon " << polygons << ": the tree's node count";
            ZnZoneBuildMask(&s.population, zone, kRect);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(zone->maskRect[k], std::stoi(next())) << "polygon " << polygons;
            const std::string bits = next();
            std::string got;
            char hex[3];
            // This zone's mask was appended last, so its bytes run to the end of the array.
            for (uint32_t i = zone->maskOffset; i < s.population.masks.count; ++i) {
                snprintf(hex, sizeof hex, "%02x", s.population.masks.data[i]);
                got += hex;
            }
            // An empty mask is written as "-", since a blank field could not be read as a word.
            EXPECT_EQ(got.empty() ? "-" : got, bits) << "polygon " << polygons;
        } else if (kind == "point") {
            // Braces evaluate their initialisers left to right, so x is read before y; function
            // arguments would give no such order.
            const Vec2 p{Hex(next()), Hex(next())};
            EXPECT_EQ(ZnZoneContainsPoint(&s.population, zone, p), std::stoul(next()))
                << "polygon " << polygons << " point " << p.x << "," << p.y;
            ++queries[0];
        } else if (kind == "circle") {
            const Vec2 c{Hex(next()), Hex(next())};
            const float r = Hex(next());
            const uint32_t model = uint32_t(std::stoul(next())), inside = uint32_t(std::stoul(next()));
            const uint32_t got = ZnZoneContainsCircle(&s.population, zone, c, r);
            EXPECT_EQ(got, model) << "polygon " << polygons << " circle " << c.x << "," << c.y << " r " << r;
            // The circle test may refuse a circle that fits, but must not accept one that reaches
            // outside. So got 0 with inside 1 is allowed, and got 1 with inside 0 is not.
            EXPECT_LE(got, inside) << "a circle reaching outside passes; polygon " << polygons;
            if (convex) {
                // On convex polygons that leeway is gone, and the answer must be exact.
                EXPECT_EQ(got, inside) << "convex polygon " << polygons;
                ++convexCircles;
            }
            ++queries[1];
        } else if (kind == "segment") {
            const Vec2 p{Hex(next()), Hex(next())}, d{Hex(next()), Hex(next())};
            const uint32_t touches = uint32_t(std::stoul(next())), entire = uint32_t(std::stoul(next()));
            uint32_t gotEntire = 9;
            EXPECT_EQ(ZnZoneClipSegment(&s.population, zone, p, d, &gotEntire), touches)
                << "polygon " << polygons << " segment " << p.x << "," << p.y << " +" << d.x << "," << d.y;
            EXPECT_EQ(gotEntire, entire) << "polygon " << polygons << " segment " << p.x << "," << p.y;
            ++queries[2];
        } else if (kind == "coverage") {
            const uint32_t level = uint32_t(std::stoul(next()));
            const int32_t x = std::stoi(next()), y = std::stoi(next());
            EXPECT_EQ(ZnZoneCellCoverage(&s.population, zone, level, x, y), std::stoul(next()))
                << "polygon " << polygons << " level " << level << " cell " << x << "," << y;
            // The comparison adds 0 or 1, so level 0 counts in slot 3 and higher levels in slot 4.
            ++queries[3 + (level > 0)];
        }
        // EXPECT failures do not end the test, so the loop stops after the first line that
        // disagrees instead of repeating the failure for what follows.
        if (::testing::Test::HasFailure())
            break;
    }
    // An empty or cut-off file would otherwise pass with few or no checks made.
    EXPECT_EQ(polygons, 40u);
    EXPECT_GT(queries[0], 1000u);
    EXPECT_GT(queries[1], 1000u);
    EXPECT_GT(queries[2], 1000u);
    EXPECT_GT(queries[3] + queries[4], 1000u);
    EXPECT_GT(convexCircles, 300u);
}
