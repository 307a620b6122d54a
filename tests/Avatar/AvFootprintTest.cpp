// Footprints on flat ground: which steps leave a print (spacing, surfaces,
// planes, the map's edge), the cut pieces each on one terrain triangle and
// covering the print's whole area, the 256 cells by recency, the 512-vertex
// ring recycling its oldest prints, and the trail marks' distance rule.
#include <gtest/gtest.h>

#include <cmath>

#include "Avatar/AvTrailFixture.h"
#include "TestSupport/TestSupport.h"

namespace {

using avtest::Trail;

// Edge length of a footprint cell. A cell's index is floor(coordinate / 3072), so x = 99995 lies
// in cell 32. The edge is 32 of the 96-unit terrain squares, so no square straddles two cells.
constexpr float kCell = 3072.0f;

class AvFootprints : public avtest::AvTrailFixture {
protected:
    // Lays one footstep with the map position and the ground point at the same x and y, at height
    // 0. With the defaults it is an unscaled step along +x on plane 0, so a test passes only what
    // it varies.
    static void Step(float x, float y, uint32_t plane = 0, float scale = 1.0f, float fx = 1.0f, float fy = 0.0f,
                     uint32_t kind = 0) {
        AvFootprintAdd(MapPoint{x, y, plane}, Vec3{x, y, 0.0f}, AvFootprintStep{{fx, fy}, scale, kind});
    }
    // A cell that does not exist counts as 0 prints, so cells never made and cells thrown out are
    // checked in the same way as filled ones.
    static uint32_t PrintsIn(int32_t cx, int32_t cy) {
        AvFootprintCellView view;
        return AvFootprintGetCell(cx, cy, &view) ? view.prints : 0;
    }
    // The summed area of the cell's triangles; every triangle must lie on
    // one terrain triangle (one 96-unit square, one side of its diagonal).
    static double TriangleArea(const AvFootprintCellView &view) {
        // ringCapacity stays 0 until the cell works as a ring. From then on the live vertices can
        // lie anywhere in the ring, so an index is bounded by the capacity and not by the number
        // of vertices.
        const uint32_t slots = view.ringCapacity ? view.ringCapacity : view.vertices;
        double area = 0.0;
        for (uint32_t t = 0; t < view.indices; t += 3) {
            float p[3][2];
            for (uint32_t k = 0; k < 3; ++k) {
                // A vertex is five floats: x, y and z at offsets 0 to 2, and u at offset 3, which
                // URange reads.
                const uint16_t index = view.indexData[t + k];
                EXPECT_LT(index, slots);
                p[k][0] = view.vertexData[index * 5];
                p[k][1] = view.vertexData[index * 5 + 1];
                EXPECT_FLOAT_EQ(view.vertexData[index * 5 + 2], -1.0f) << "one under the ground";
            }
            // The centroid chooses the square, because corners may lie exactly on an edge shared
            // by two squares. A centroid at (130, 100) gives the square at (96, 96) with offsets
            // 34 and 4, on the lower side of the diagonal.
            const float cx = (p[0][0] + p[1][0] + p[2][0]) / 3.0f, cy = (p[0][1] + p[1][1] + p[2][1]) / 3.0f;
            const float sx = std::floor(cx / 96.0f) * 96.0f, sy = std::floor(cy / 96.0f) * 96.0f;
            const bool above = (cy - sy) > (cx - sx);
            for (const auto &q : p) {
                EXPECT_GE(q[0], sx - 1e-3f);
                EXPECT_LE(q[0], sx + 96.0f + 1e-3f);
                EXPECT_GE(q[1], sy - 1e-3f);
                EXPECT_LE(q[1], sy + 96.0f + 1e-3f);
                // Signed distance measure from the diagonal that runs from (sx, sy) to (sx + 96,
                // sy + 96): 0 on it, positive where the y offset is larger. Corners on the
                // diagonal are legal for both sides, hence the tolerance in either direction.
                const float side = (q[1] - sy) - (q[0] - sx);
                // Positions far out carry float steps of 1/128.
                EXPECT_TRUE(above ? side >= -0.05f : side <= 0.05f) << "crosses its square's diagonal: " << side;
            }
            // Half the cross product of two edges, taken absolute so that the winding does not
            // matter. Half a terrain square gives 96 * 96 / 2 = 4608.
            area += std::fabs(double(p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) -
                              double(p[2][0] - p[0][0]) * (p[1][1] - p[0][1])) /
                    2.0;
        }
        // Overlapping pieces raise this sum and gaps lower it, so callers compare it with the area
        // the prints should have.
        return area;
    }
};

// The rows run in order against one growing state, and each result depends on the steps before it.
// The step at 102 is too close and does not move the reference point, otherwise 103 would be only
// 1 unit on and would fail too. The step at 200 leaves no print but does move it: 202 is refused
// although the last print is 99 units behind.
TEST_F(AvFootprints, StepsLeavePrintsByDistanceSurfaceAndPlane) {
    const struct {
        const char *what;
        float x;
        uint32_t plane, surface;
        // How many prints the row adds, 0 or 1.
        uint32_t printed;
    } rows[] = {
        {"a first step", 100.0f, 0, 4, 1},
        {"2 units on", 102.0f, 0, 4, 0},
        {"3 units from the last print", 103.0f, 0, 4, 1},
        {"surface 8", 200.0f, 0, 8, 0},
        {"2 units past the surface-8 step", 202.0f, 0, 4, 0},
        {"surface 12", 300.0f, 0, 12, 0},
        {"surface 28", 400.0f, 0, 28, 0},
        {"surface 40", 500.0f, 0, 40, 0},
        {"surface 44", 600.0f, 0, 44, 1},
        {"a surface past the table", 700.0f, 0, 60, 1},
        {"a prop's plane", 800.0f, 1, 4, 0},
        {"the print would leave the map", 99995.0f, 0, 4, 0},
    };
    // Running total over the rows, so a print too many or too few shows at the row that caused it.
    uint32_t prints = 0;
    for (const auto &r : rows) {
        Trail().surface = r.surface;
        Step(r.x, 100.0f, r.plane);
        prints += r.printed;
        // The row at 99995 falls in cell 32, the others in cell 0. The second cell is added only
        // when cx is not 0, otherwise cell 0 would be counted twice.
        const int32_t cx = int32_t(std::floor(r.x / kCell));
        EXPECT_EQ(PrintsIn(0, 0) + (cx ? PrintsIn(cx, 0) : 0), prints) << r.what;
    }
    // Steps no foot takes (the scale comes from the server).
    const float nan = std::nanf("");
    // None of these may add a print. The finite positions lie in cell 0, at least 100 units from
    // one another and from the earlier prints there, so spacing cannot be what refuses them.
    const struct {
        const char *what;
        float x, scale;
    } bad[] = {
        {"a position not a number", nan, 1.0f},
        {"a scale not a number", 1000.0f, nan},
        {"a zero scale", 1100.0f, 0.0f},
        {"a print wider than a cell", 1200.0f, 1000.0f},
    };
    // Surface 4 printed in the rows above, which leaves the position or the scale as the reason
    // for a refusal.
    Trail().surface = 4;
    for (const auto &b : bad) {
        Step(b.x, 100.0f, 0, b.scale);
        EXPECT_EQ(PrintsIn(0, 0), prints) << b.what;
    }
}

TEST_F(AvFootprints, PiecesLieOnTerrainTrianglesAndCoverThePrint) {
    for (uint32_t i = 0; i < 40; ++i) {
        // Scales run from 0.5 to 7.5 in steps of 1, repeating every eight prints.
        const float scale = 0.5f + float(i % 8);
        const float a = float(i) * 0.77f;
        // One cell a print, up to 30 cells out where float positions are coarse.
        const int32_t cx = int32_t(i % 20) - 10 + (i >= 20 ? 20 : 0);
        // The forty prints take cells -10 to 29, one each, and lie at least 100 units inside the
        // cell. Print 25 goes to cell 15 at x = 46080 + 100 + 37 = 46217 and y = 100 + 53 = 153.
        const float x = float(cx) * kCell + 100.0f + float(i * 13 % 96), y = 100.0f + float(i * 29 % 96);
        Step(x, y, 0, scale, std::cos(a), std::sin(a), i & 3);
        AvFootprintCellView view;
        ASSERT_TRUE(AvFootprintGetCell(cx, 0, &view));
        ASSERT_EQ(view.prints, 1u);
        // An unscaled print covers 98 square units and the area grows with the square of the
        // scale: 5512.5 at scale 7.5. The tolerance is a thousandth of that area.
        EXPECT_NEAR(TriangleArea(view), 98.0 * scale * scale, 1e-3 * 98.0 * scale * scale) << "print " << i;
        // Only scale 7.5 qualifies, five prints of the forty. The check proves that the cutting
        // really took place and the area was not met by a few uncut triangles.
        if (scale >= 7.0f) {
            EXPECT_GT(view.indices / 3, 8u) << "a large print is cut into many pieces";
        }
    }
}

TEST_F(AvFootprints, CellsBeyond256GoLeastRecentlyUsedFirst) {
    // Cells made in order: 32 a row from (-16, -4).
    auto cellX = [](int32_t i) { return i % 32 - 16; };
    // Index 255 gives cell (15, 3), so the 256 cells fill x from -16 to 15 and y from -4 to 3.
    auto cellY = [](int32_t i) { return i / 32 - 4; };
    for (int32_t i = 0; i < 256; ++i)
        Step(float(cellX(i)) * kCell + 100.0f, float(cellY(i)) * kCell + 100.0f);
    EXPECT_EQ(AvFootprintCellCount(), 256u);
    // The viewer in the oldest cell: its window holds cells 0, 1, 32 and 33.
    const Vec3 viewer = {-16.0f * kCell + 100.0f, -4.0f * kCell + 100.0f, -500.0f};
    AvSetViewer(viewer, Vec3{viewer.x + 100.0f, viewer.y, 0.0f});
    CArray<HGrModel> list;
    // Collecting counts as use: cells 0, 1, 32 and 33 become recent, which leaves cell 2 at (-14,
    // -4) as the one unused for longest.
    AvFootprintCollect(&list, 0.016f);
    EXPECT_EQ(list.count, 4u);
    // Cell (20, 0) lies outside the block made above, so this step needs a 257th cell and forces
    // one out.
    Step(20.0f * kCell + 100.0f, 100.0f);
    EXPECT_EQ(AvFootprintCellCount(), 256u);
    EXPECT_EQ(PrintsIn(-16, -4), 1u) << "drawn in the last frame: recent";
    EXPECT_EQ(PrintsIn(-15, -4), 1u);
    EXPECT_EQ(PrintsIn(-14, -4), 0u) << "the least recently used went";
    EXPECT_EQ(PrintsIn(20, 0), 1u);
}

TEST_F(AvFootprints, FullCellRecyclesItsOldestPrints) {
    uint32_t laid = 0;
    AvFootprintCellView view{};
    for (uint32_t i = 0; i < 300; ++i) {
        // Five rows of 60 steps, x from 40 to 276 and y from 40 to 56, all in cell (0, 0). Steps
        // are at least 4 units apart, so none is refused for spacing and laid counts real prints.
        Step(40.0f + 4.0f * float(i % 60), 40.0f + 4.0f * float(i / 60));
        ++laid;
        ASSERT_TRUE(AvFootprintGetCell(0, 0, &view));
        ASSERT_LE(view.vertices, 512u);
    }
    ASSERT_GT(view.ringCapacity, 400u) << "the cell works as a ring";
    EXPECT_LE(view.ringCapacity, 512u);
    EXPECT_LT(view.prints, laid) << "the oldest prints went";
    // A lower bound as well, so that a cell emptied completely when it fills up would fail.
    EXPECT_GT(view.prints, 20u);
    // Triangles left over from a recycled print would raise the area, and a remaining print with
    // overwritten vertices would change it.
    EXPECT_NEAR(TriangleArea(view), 98.0 * view.prints, 1e-3 * 98.0 * view.prints)
        << "exactly the remaining prints' triangles are drawn";
}

// The lowest and highest u of a cell's vertices.
void URange(int32_t cx, int32_t cy, float *lo, float *hi) {
    AvFootprintCellView view;
    // ASSERT_TRUE returns from the function it stands in, so this helper has to be void and hands
    // its results back through pointers.
    ASSERT_TRUE(AvFootprintGetCell(cx, cy, &view));
    *lo = 1.0f;
    *hi = 0.0f;
    // The range starts inverted, at 1 and 0, so the first vertex with u between 0 and 1 sets both
    // ends.
    for (uint32_t i = 0; i < view.vertices; ++i) {
        *lo = std::fmin(*lo, view.vertexData[i * 5 + 3]);
        *hi = std::fmax(*hi, view.vertexData[i * 5 + 3]);
    }
}

TEST_F(AvFootprints, CharacterFootstepsPrintAtTheDrawnFootOrTheAvatar) {
    // The template avatar: no agent, no character behind it.
    auto *c = new AvChar(0, kAvCategoryChar, 0, 1, 0);
    c->position = {100.0f, 100.0f, 0.0f};
    c->model = HandleAs<HModel>(HandleDuplicate(HandleOf(Model("sequenced"))));
    // The link point lies one cell further along x than the avatar, so the cell that receives the
    // print tells which of the two positions was used.
    Trail().LinksOf(c->model) = {Vec3{kCell + 100.0f, 100.0f, 0.0f}};
    CharFootstep(c, 1);  // not drawn in the last pass: at the avatar
    EXPECT_EQ(PrintsIn(0, 0), 1u);
    c->flags |= kAvFlagDrawn;
    CharFootstep(c, 0);  // drawn: at the foot's link location
    EXPECT_EQ(PrintsIn(1, 0), 1u);
    float lo, hi;
    URange(1, 0, &lo, &hi);
    EXPECT_GE(lo, 0.0f) << "without the appearance flag: the atlas's left half";
    EXPECT_LE(hi, 0.5f);
    c->charFlags |= kCharFlagAppearance6;
    // Clearing the drawn flag sends the print back to the avatar's position, now in cell (0, 1).
    // That cell holds no other print, so URange sees this print's vertices alone.
    c->flags &= ~kAvFlagDrawn;
    c->position = {100.0f, kCell + 100.0f, 0.0f};
    CharFootstep(c, 1);
    URange(0, 1, &lo, &hi);
    EXPECT_GE(lo, 0.5f) << "with it: the right half";
    // The avatar was never added to the manager, so the test deletes it itself.
    delete c;
}

TEST_F(AvFootprints, TrailMarksKeepTheirDistance) {
    uint32_t columns = 0, rows = 0;
    const auto *grid = reinterpret_cast<const uint16_t *>(AvGetFootprintTrail(&columns, &rows));
    ASSERT_TRUE(grid);
    EXPECT_EQ(columns, 174u) << "floor(200000 / 1152) + 1";
    EXPECT_EQ(rows, 174u);
    // Reads the grid row by row, with its origin at (-100000, -100000). The point (500, 500) falls
    // in column and row 87, since 100500 / 1152 = 87.2, which is entry 87 * 174 + 87 = 15225.
    auto markAt = [&](float x, float y) {
        const uint32_t c = uint32_t((x + 100000.0f) / 1152.0f), r = uint32_t((y + 100000.0f) / 1152.0f);
        return grid[r * columns + c];
    };
    AvFootprintTrailMark(500.0f, 500.0f);
    const uint16_t first = markAt(500.0f, 500.0f);
    // Bit 15 is set in a recorded mark. The low six bits hold the x offset within the cell and the
    // next six the y offset, both in 63rds.
    ASSERT_TRUE(first & 0x8000);
    // The point the mark stands for: its cell's origin plus its 63rds.
    const float c0 = std::floor(100500.0f / 1152.0f);
    // The stored point is coarser than the step, at 1152 / 63 = 18.3 units a notch. For 500 the
    // offset is 276 units, stored as 15, which gives back 498.3. The distance rows below start
    // from this point because the rule measures from it.
    const float rx = -100000.0f + (c0 + float(first & 63) / 63.0f) * 1152.0f;
    const float ry = -100000.0f + (c0 + float((first >> 6) & 63) / 63.0f) * 1152.0f;
    const struct {
        const char *what;
        float x, y;
        bool recorded;
    } marks[] = {
        {"1151 units from the mark's point", rx + 1151.0f, ry, false},
        {"1153 units from it", rx + 1153.0f, ry, true},
        {"its own cell again", 600.0f, 600.0f, false},
        {"outside the map", 100001.0f, 0.0f, false},
    };
    // Counts cells in use. Overwriting a mark leaves this number unchanged, which is why the first
    // mark is compared again at the end.
    auto marked = [&] {
        uint32_t n = 0;
        for (uint32_t i = 0; i < columns * rows; ++i)
            n += grid[i] != 0;
        return n;
    };
    for (const auto &m : marks) {
        const uint32_t before = marked();
        AvFootprintTrailMark(m.x, m.y);
        EXPECT_EQ(marked() - before, m.recorded ? 1u : 0u) << m.what;
    }
    EXPECT_EQ(markAt(500.0f, 500.0f), first);
}

}  // namespace
