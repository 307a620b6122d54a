// The path-map build's segment splitting, vertex table and trapezoid maps,
// against shapely (path_build_model.py: noding of random segment sets; the
// areas of generated rooms, corridors, halls with holes, unseeded rooms and
// random crossing walls, located point by point), with the neighbour links
// checked here: mutual, all reached from the seeds, never across a wall.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Engine/Path/PathBuildInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

using IPath::IBuild::Trapezoid;

PathSegment Seg(double x0, double y0, double x1, double y1, uint16_t portal = kPathNoPortal) {
    if (y1 > y0 || (y1 == y0 && x1 > x0)) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    return {x0, y0, x1, y1, x1 - x0, y1 - y0, 0, portal};
}

std::vector<PathSegment> Ring(const std::vector<std::pair<double, double>> &points) {
    std::vector<PathSegment> segs;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto &a = points[i], &b = points[(i + 1) % points.size()];
        segs.push_back(Seg(a.first, a.second, b.first, b.second));
    }
    return segs;
}

std::vector<Trapezoid *> Kept(PathBuild *b) {
    std::vector<Trapezoid *> out;
    for (Trapezoid *t = ListFirst(&b->trapezoids); t; t = ListNext(&b->trapezoids, t))
        out.push_back(t);
    return out;
}

bool Bounded(const Trapezoid *t) {
    return std::isfinite(t->high.y) && std::isfinite(t->low.y) && std::isfinite(t->highLeftX) &&
           std::isfinite(t->highRightX) && std::isfinite(t->lowLeftX) && std::isfinite(t->lowRightX);
}

double Area(const Trapezoid *t) {
    return 0.5 * ((t->highRightX - t->highLeftX) + (t->lowRightX - t->lowLeftX)) * (t->high.y - t->low.y);
}

struct Built {
    PathBuild *build = PathBuildInit(0, nullptr);
    int ok = 0;
    ~Built() { PathBuildFree(build); }
};

void BuildMap(Built *b, const std::vector<PathSegment> &segs, const std::vector<PathBuildSeed> &seeds) {
    b->ok = PathBuildTrapezoids(b->build, uint32_t(segs.size()), segs.data(), uint32_t(seeds.size()), seeds.data(),
                                nullptr);
}

// Neighbour references are mutual, and the seeds reach every kept trapezoid
// through them.
// No level wall lies across the edge two neighbours share (other walls
// bound the trapezoids' sides). A zero-height trapezoid lies along a level
// wall on one side of it: its edges may run along the wall.
void ExpectNoWallBetween(const Trapezoid *low, const Trapezoid *high, const std::vector<PathSegment> &walls,
                         const std::string &name) {
    if (low->high.y == low->low.y || high->high.y == high->low.y)
        return;
    const double y = low->high.y;
    const double left = std::max(low->highLeftX, high->lowLeftX) + kPathBuildEps;
    const double right = std::min(low->highRightX, high->lowRightX) - kPathBuildEps;
    for (const PathSegment &w : walls) {
        if (std::fabs(w.dy) > kPathBuildEps || std::fabs(w.y0 - y) > kPathBuildEps)
            continue;
        const double wl = std::min(w.x0, w.x1), wr = std::max(w.x0, w.x1);
        EXPECT_FALSE(wl < right && wr > left) << name << ": trapezoids " << low->id << " and " << high->id
                                              << " meet across the wall at y " << y << " from " << wl << " to " << wr;
    }
}

void ExpectLinkedAndReached(PathBuild *b, const std::vector<PathBuildSeed> &seeds, const std::string &name,
                            const std::vector<PathSegment> &walls) {
    const std::vector<Trapezoid *> kept = Kept(b);
    auto refers = [](Trapezoid *a, Trapezoid *b0, Trapezoid *b1) { return a == b0 || a == b1; };
    for (Trapezoid *t : kept) {
        for (Trapezoid *h : {t->high1, t->high2}) {
            if (h) {
                EXPECT_TRUE(refers(t, h->low1, h->low2)) << name << " trapezoid " << t->id;
                ExpectNoWallBetween(t, h, walls, name);
            }
        }
        for (Trapezoid *l : {t->low1, t->low2}) {
            if (l) {
                EXPECT_TRUE(refers(t, l->high1, l->high2)) << name << " trapezoid " << t->id;
            }
        }
    }
    std::vector<Trapezoid *> stack, seen;
    for (const PathBuildSeed &s : seeds)
        if (Trapezoid *t = PathBuildLocate(b, s.x, s.y))
            stack.push_back(t);
    while (!stack.empty()) {
        Trapezoid *t = stack.back();
        stack.pop_back();
        if (std::find(seen.begin(), seen.end(), t) != seen.end())
            continue;
        seen.push_back(t);
        for (Trapezoid *n : {t->high1, t->high2, t->low1, t->low2})
            if (n)
                stack.push_back(n);
    }
    EXPECT_EQ(seen.size(), kept.size()) << name;
}

std::string Model() {
    return std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Engine/Path/path_build_model.py");
}

// The model writes the cases of a kind ("noding", "map"), body answers
// them, the model checks the answers; body returns the number of cases.
template <typename Body>
void AgainstModel(const std::string &kind, uint32_t atLeast, Body &&body) {
    TempDir dir;
    const std::string cases = dir.Path() + "/cases.txt", out = dir.Path() + "/answers.txt";
    CommandRun run = RunCommand(Model() + " " + kind + "-cases " + cases);
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream in(cases);
    std::ofstream results(out);
    results.precision(17);
    EXPECT_GE(body(in, results), atLeast);
    results.close();
    run = RunCommand(Model() + " " + kind + "-check " + cases + " " + out);
    EXPECT_EQ(run.status, 0) << run.output;
}

// ---------------------------------------------------------------------------
// Splitting and the vertex table.
// ---------------------------------------------------------------------------
TEST(PathBuildSplit, CutsOnlyTheNewSegmentAndMarksSharedEnds) {
    struct Case {
        const char *what;
        std::vector<PathSegment> before;
        PathSegment segment;
        std::vector<std::array<double, 3>> entries;  // t, isNew, coveredAfter
    };
    const Case cases[] = {
        {"crossing at the middles", {Seg(0, 0, 10, 10)}, Seg(0, 10, 10, 0), {{0, 1, 0}, {0.5, 1, 0}, {1, 1, 0}}},
        {"lying on an earlier one", {Seg(0, 0, 10, 10)}, Seg(0, 0, 10, 10), {}},
        {"inside an earlier one", {Seg(0, 0, 10, 0)}, Seg(2, 0, 7, 0), {}},
        {"over an earlier one", {Seg(0, 3, 0, 6)}, Seg(0, 0, 0, 10), {{0, 1, 0}, {0.4, 0, 1}, {0.7, 0, 0}, {1, 1, 0}}},
        {"starting at an earlier end", {Seg(0, 0, 10, 10)}, Seg(10, 10, 20, 0), {{0, 0, 0}, {1, 1, 0}}},
        {"through an earlier end", {Seg(5, 5, 5, 0)}, Seg(0, 5, 10, 5), {{0, 1, 0}, {0.5, 0, 0}, {1, 1, 0}}},
        {"overlapping the end of an earlier one", {Seg(0, 0, 0, 10)}, Seg(0, 5, 0, 15), {{0, 1, 0}, {0.5, 0, 0}}},
        {"missing the earlier one", {Seg(0, 0, 1, 1)}, Seg(5, 0, 6, 9), {{0, 1, 0}, {1, 1, 0}}},
        {"shorter than a vertex cell", {}, Seg(1.001, 1.001, 1.004, 1.008), {}},
    };
    for (const Case &c : cases) {
        std::vector<PathSegment> all = c.before;
        all.push_back(c.segment);
        PathSplitter *splitter = PathSplitterCreate(0, uint32_t(all.size()), all.data());
        CArray<PathSplit> out;
        PathSegment trimmed{};
        for (const PathSegment &s : c.before) {
            ArrayTruncate(&out, 0);
            ASSERT_TRUE(PathSplitterInsert(splitter, s, &trimmed, &out));
            ASSERT_EQ(out.count, 2u) << c.what;
        }
        ArrayTruncate(&out, 0);
        ASSERT_TRUE(PathSplitterInsert(splitter, c.segment, &trimmed, &out));
        ASSERT_EQ(out.count, c.entries.size()) << c.what;
        for (uint32_t i = 0; i < out.count; ++i) {
            // t runs from the high end, which Seg puts first.
            EXPECT_NEAR(out[i].t, c.entries[i][0], 1e-12) << c.what << " entry " << i;
            EXPECT_EQ(out[i].isNew, c.entries[i][1]) << c.what << " entry " << i;
            EXPECT_EQ(out[i].coveredAfter, c.entries[i][2]) << c.what << " entry " << i;
        }
        // An earlier segment is never cut: the splitter keeps it whole.
        if (!c.before.empty()) {
            EXPECT_EQ(splitter->kept[0].x0, c.before[0].x0) << c.what;
            EXPECT_EQ(splitter->kept[0].y1, c.before[0].y1) << c.what;
        }
        PathSplitterDestroy(splitter);
        ArrayDestroy(&out);
    }
}

TEST(PathBuildSplit, VerticesShareOneCellOfHundredths) {
    struct Case {
        double ax, ay, bx, by;
        bool same;
    };
    const Case cases[] = {
        {1.001, 2.001, 1.005, 2.005, true},    // 0.004 apart inside one cell
        {1.0099, 2.0, 1.0101, 2.0, false},     // either side of 1.01
        {-0.004, -0.001, 0.004, 0.001, true},  // both cut toward zero: 0
        {-1.001, 3.0, -1.009, 3.0, true},      // -1.00 both
        {-1.009, 3.0, -1.011, 3.0, false},     // -1.00 and -1.01
    };
    for (const Case &c : cases) {
        PathVertexTable table;
        IPath::CVertex *a = PathVertexAdd(&table, c.ax, c.ay);
        IPath::CVertex *b = PathVertexAdd(&table, c.bx, c.by);
        EXPECT_EQ(a == b, c.same) << c.ax << " " << c.bx;
        EXPECT_EQ(PathVertexFind(&table, c.bx, c.by), b);
    }
    // Many vertices: the table grows and still finds each.
    PathVertexTable table;
    for (int i = 0; i < 5000; ++i)
        PathVertexAdd(&table, i * 0.37, i * -1.13);
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE(PathVertexFind(&table, i * 0.37, i * -1.13)) << i;
    EXPECT_FALSE(PathVertexFind(&table, 0.5, 0.5));
}

TEST(PathBuildSplit, PiecesEqualShapelyNoding) {
    AgainstModel("noding", 18, [](std::istream &in, std::ostream &results) {
        std::string head, name;
        uint32_t n = 0, sets = 0;
        while (in >> head >> name >> n) {
            std::vector<PathSegment> segs;
            for (uint32_t i = 0; i < n; ++i) {
                std::string tag;
                double x0, y0, x1, y1;
                int portal;
                in >> tag >> x0 >> y0 >> x1 >> y1 >> portal;
                segs.push_back(Seg(x0, y0, x1, y1));
            }
            PathSplitter *splitter = PathSplitterCreate(0, n, segs.data());
            PathVertexTable table;
            CArray<PathSplit> splits;
            std::ostringstream pieces;
            pieces.precision(17);
            uint32_t pieceCount = 0;
            for (const PathSegment &s : segs) {
                ArrayTruncate(&splits, 0);
                PathSegment trimmed;
                EXPECT_TRUE(PathSplitterInsert(splitter, s, &trimmed, &splits)) << name;
                for (uint32_t k = 0; k < splits.count; ++k) {
                    if (splits[k].isNew)
                        PathVertexAdd(&table, splits[k].x, splits[k].y);
                    if (k && !splits[k - 1].coveredAfter) {
                        pieces << "s " << splits[k - 1].x << ' ' << splits[k - 1].y << ' ' << splits[k].x << ' '
                               << splits[k].y << '\n';
                        ++pieceCount;
                    }
                }
            }
            uint32_t vertexCount = 0;
            std::ostringstream vertices;
            vertices.precision(17);
            for (IPath::CVertex *v = ListFirst(&table.table.all); v; v = ListNext(&table.table.all, v), ++vertexCount)
                vertices << "v " << v->x << ' ' << v->y << '\n';
            results << "set " << name << ' ' << pieceCount << ' ' << vertexCount << '\n'
                    << pieces.str() << vertices.str();
            PathSplitterDestroy(splitter);
            ArrayDestroy(&splits);
            ++sets;
        }
        return sets;
    });
}

// ---------------------------------------------------------------------------
// Trapezoid maps.
// ---------------------------------------------------------------------------
TEST(PathBuildMap, TrapezoidsTileGeneratedAreasAndLocatePoints) {
    AgainstModel("map", 16, [](std::istream &in, std::ostream &results) {
        std::string head, name, tag;
        uint32_t segCount, seedCount, queryCount, maps = 0;
        while (in >> head >> name >> segCount >> seedCount >> queryCount) {
            std::vector<PathSegment> segs;
            std::vector<PathBuildSeed> seeds;
            std::vector<std::pair<double, double>> queries;
            for (uint32_t i = 0; i < segCount; ++i) {
                double x0, y0, x1, y1;
                int portal;
                in >> tag >> x0 >> y0 >> x1 >> y1 >> portal;
                segs.push_back(Seg(x0, y0, x1, y1));
            }
            for (uint32_t i = 0; i < seedCount; ++i) {
                PathBuildSeed s{};
                in >> tag >> s.x >> s.y;
                seeds.push_back(s);
            }
            for (uint32_t i = 0; i < queryCount; ++i) {
                double x, y;
                in >> tag >> x >> y;
                queries.push_back({x, y});
            }
            Built b;
            BuildMap(&b, segs, seeds);
            ExpectLinkedAndReached(b.build, seeds, name, segs);
            const std::vector<Trapezoid *> kept = Kept(b.build);
            results << "case " << name << ' ' << b.ok << ' ' << kept.size() << '\n';
            for (const Trapezoid *t : kept)
                results << "t " << t->high.y << ' ' << t->low.y << ' ' << t->highLeftX << ' ' << t->highRightX << ' '
                        << t->lowLeftX << ' ' << t->lowRightX << '\n';
            for (const auto &q : queries) {
                const Trapezoid *t = PathBuildLocate(b.build, q.first, q.second);
                const auto at = std::find(kept.begin(), kept.end(), t);
                results << "q " << q.first << ' ' << q.second << ' ' << (t ? int64_t(at - kept.begin()) : int64_t(-1))
                        << '\n';
            }
            ++maps;
        }
        return maps;
    });
}

TEST(PathBuildMap, SeedsDecideWhatIsKept) {
    const std::vector<PathSegment> square = Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const std::vector<PathSegment> diamond = Ring({{5, 0}, {10, 5}, {5, 10}, {0, 5}});
    struct Case {
        const char *what;
        const std::vector<PathSegment> &segs;
        double seedX, seedY;
        bool bounded;  // every kept trapezoid finite (else the writer refuses the map)
        double area;
    };
    const Case cases[] = {
        {"square, seed inside", square, 3, 4, true, 100},
        {"square, seed outside", square, 30, 4, false, 0},
        // A point on a vertex lies on its high side, on a piece's line left
        // of the piece: the diamond's right corner is inside, its left one
        // outside.
        {"diamond, seed on its right vertex", diamond, 10, 5, true, 50},
        {"diamond, seed on its left vertex", diamond, 0, 5, false, 0},
    };
    for (const Case &c : cases) {
        Built b;
        BuildMap(&b, c.segs, {{c.seedX, c.seedY, 0}});
        ASSERT_EQ(b.ok, 1) << c.what;
        const std::vector<Trapezoid *> kept = Kept(b.build);
        ASSERT_FALSE(kept.empty()) << c.what;
        bool bounded = true;
        double area = 0;
        for (const Trapezoid *t : kept) {
            bounded = bounded && Bounded(t);
            area += Bounded(t) ? Area(t) : 0;
            EXPECT_GT(t->high.y, t->low.y) << c.what;  // zero-height ones are gone
        }
        EXPECT_EQ(bounded, c.bounded) << c.what;
        if (c.bounded) {
            EXPECT_NEAR(area, c.area, 1e-9) << c.what;
            EXPECT_EQ(b.build->liveTrapezoids, kept.size()) << c.what;
        }
    }
}

TEST(PathBuildMap, ALevelWallWithAFreeEndStaysClosed) {
    // A wall open to the left inside a large room: its bottom and top are
    // level, the bottom's left end free. Around that end lies the way from
    // below into the inside.
    std::vector<PathSegment> segs = Ring({{-3072, -3072}, {3072, -3072}, {3072, 3072}, {-3072, 3072}});
    for (const PathSegment &s : {Seg(-512, -512, 512, -512), Seg(512, -512, 512, 512), Seg(512, 512, -512, 512)})
        segs.push_back(s);
    for (int order = 0; order < 2; ++order) {
        std::reverse(segs.begin(), segs.end());
        Built b;
        BuildMap(&b, segs, {{0, -600, 0}});
        ASSERT_EQ(b.ok, 1);
        ExpectLinkedAndReached(b.build, {{0, -600, 0}}, "order " + std::to_string(order), segs);
        const Trapezoid *below = PathBuildLocate(b.build, 0, -513), *above = PathBuildLocate(b.build, 0, -511);
        ASSERT_TRUE(below && above);
        for (const Trapezoid *n : {below->high1, below->high2})
            EXPECT_NE(n, above) << order;
    }
}

TEST(PathBuildMap, ClosedLevelWallsLeaveZeroHeightTrapezoidsOnlyAtPortals) {
    for (bool portal : {false, true}) {
        std::vector<PathSegment> segs = Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
        for (PathSegment &s : segs)
            if (portal && s.dy == 0 && s.y0 == 0)
                s.portal = 0;
        Built b;
        PathBuildInsertSegments(b.build, uint32_t(segs.size()), segs.data(), nullptr);
        ASSERT_FALSE(b.build->failed);
        uint32_t flatBefore = 0, flatAfter = 0, flatAtPortal = 0;
        for (const Trapezoid *t : Kept(b.build))
            flatBefore += t->high.y == t->low.y;
        while (PathBuildRemoveDegenerate(b.build)) {
        }
        for (const Trapezoid *t : Kept(b.build)) {
            const bool flat = t->high.y == t->low.y;
            flatAfter += flat;
            flatAtPortal += flat && ((t->left && t->left->portal == 0) || (t->right && t->right->portal == 0));
        }
        EXPECT_GT(flatBefore, 0u) << portal;
        EXPECT_EQ(flatAfter, flatAtPortal) << portal;
        EXPECT_EQ(flatAtPortal > 0, portal);
        // The walls still close the square: a point inside and one outside
        // land in different trapezoids, none of them flat.
        const Trapezoid *in = PathBuildLocate(b.build, 5, 5), *out = PathBuildLocate(b.build, 5, 12);
        ASSERT_TRUE(in && out);
        EXPECT_NE(in, out);
        EXPECT_TRUE(Bounded(in));
    }
}

// ---------------------------------------------------------------------------
// Faults of downloaded geometry.
// ---------------------------------------------------------------------------
TEST(PathBuildMap, FaultsFailTheMapWithALine) {
    // Three walls each way crossing one another: more pieces than the pool
    // of twice the segment count holds.
    std::vector<PathSegment> grid;
    for (double c : {2.0, 5.0, 8.0}) {
        grid.push_back(Seg(c, 0, c, 10));
        grid.push_back(Seg(0, c, 10, c));
    }
    LogCapture log;
    Built b;
    BuildMap(&b, grid, {{1, 1, 0}});
    EXPECT_EQ(b.ok, 0);
    EXPECT_NE(log.Take().find("Failure: Path piece pool exhausted"), std::string::npos);

    // Walls within a hundredth of level crossing at shallow angles: a piece
    // finds no trapezoid above it while threading.
    std::vector<PathSegment> shallow = Ring({{-1, -1}, {21, -1}, {21, 21}, {-1, 21}});
    for (const PathSegment &w : {Seg(11.787002457484554, 10.019571068649313, 11.490183060728768, 10.009755350472442),
                                 Seg(4.5877087238283938, 10.011816251827273, 16.690853840663404, 10.009291378840354),
                                 Seg(7.8829723861211454, 10.012070899218411, 1.1831154340995904, 10.008188959992017),
                                 Seg(19.737524650457161, 10.012387190245697, 11.029945860559529, 10.008802082426495),
                                 Seg(19.885475178181288, 10.018112615079319, 19.97269035397882, 10.003244202281811),
                                 Seg(0.90472958929273739, 10.006449583493023, 2.8841928558825209, 10.006403839613485)})
        shallow.push_back(w);
    Built crossing;
    BuildMap(&crossing, shallow, {{8.1, 4.4, 0}});
    EXPECT_EQ(crossing.ok, 0);
    EXPECT_NE(log.Take().find("Failure: Missing high neighbour while threading"), std::string::npos);

    // Nothing reached: a map without seeds keeps no trapezoid.
    Built empty;
    BuildMap(&empty, Ring({{0, 0}, {10, 0}, {10, 10}}), {});
    EXPECT_EQ(empty.ok, 0);
    EXPECT_NE(log.Take().find("Failure: No path trapezoid reached"), std::string::npos);
}

// Rows of short walls on one line each (a field of props in rows, as the
// benchmark map has): every wall is cut at nothing and stays one piece, and
// the splitting's steps and grid entries grow with the walls, not with the
// square of them (a partition by the walls' lines doubled itself at every
// collinear wall and ran out of memory at a few dozen of them).
TEST(PathBuildMap, RowsOfCollinearWallsSplitAndBuildInLinearSteps) {
    for (const int perRow : {16, 512}) {
        std::vector<PathSegment> segs = Ring({{-10, -10}, {perRow * 40.0 + 10, -10}, {perRow * 40.0 + 10, 170},
                                              {-10, 170}});
        for (int row = 0; row < 4; ++row)
            for (int i = 0; i < perRow; ++i)
                segs.push_back(Seg(i * 40.0, row * 40.0 + 4, i * 40.0 + 8, row * 40.0 + 4));
        const auto n = uint32_t(segs.size());
        PathSplitter *splitter = PathSplitterCreate(0, n, segs.data());
        CArray<PathSplit> out;
        for (const PathSegment &s : segs) {
            PathSegment trimmed;
            ArrayTruncate(&out, 0);
            ASSERT_TRUE(PathSplitterInsert(splitter, s, &trimmed, &out));
            EXPECT_EQ(out.count, 2u);
        }
        EXPECT_LE(splitter->work, 8u * n) << perRow;
        EXPECT_LE(splitter->entries.count, 3u * n) << perRow;
        PathSplitterDestroy(splitter);
        ArrayDestroy(&out);

        const std::vector<PathBuildSeed> seeds = {{-5, -5, 0}};
        Built b;
        BuildMap(&b, segs, seeds);
        ASSERT_EQ(b.ok, 1) << perRow;
        EXPECT_EQ(b.build->piecesUsed, n);
        ExpectLinkedAndReached(b.build, seeds, "rows of " + std::to_string(perRow), segs);
    }
}

// Past its documented limits a map is refused with a line instead of
// running on: a cluster of walls sharing one grid cell (a far wall spreads
// the grid), a comb whose long teeth each cross every band of the short
// ones (a graph of nodes growing with the square of the walls), a wall off
// the plane.
TEST(PathBuildMap, PastItsLimitsAMapIsRefusedWithALine) {
    std::vector<PathSegment> cluster = {Seg(1e7, 0, 1e7, 1)};
    for (int i = 0; i < 9000; ++i)
        cluster.push_back(Seg(i * 0.05, 0, i * 0.05, 1));
    std::vector<PathSegment> comb;
    for (int i = 0; i < 200; ++i)
        comb.push_back(Seg(100, 10 * i, 100, 10 * i + 5));
    for (int j = 0; j < 200; ++j)
        comb.push_back(Seg(j * 0.25, -10, j * 0.25, 2010));
    std::vector<PathSegment> offThePlane = Ring({{0, 0}, {10, 0}, {10, 10}});
    offThePlane.push_back(Seg(1, 1, std::numeric_limits<double>::quiet_NaN(), 2));
    const struct {
        const char *what;
        const std::vector<PathSegment> &segs;
        const char *line;
    } cases[] = {
        {"cluster", cluster, "Failure: Path map too dense to split its segments"},
        {"comb", comb, "Failure: Path map too costly to build"},
        {"off the plane", offThePlane, "Failure: Path segment off the plane"},
    };
    for (const auto &c : cases) {
        LogCapture log;
        Built b;
        BuildMap(&b, c.segs, {{1, 1, 0}});
        EXPECT_EQ(b.ok, 0) << c.what;
        EXPECT_NE(log.Take().find(c.line), std::string::npos) << c.what;
        EXPECT_LE(b.build->nextNodeId, 4 * b.build->nodeLimit) << c.what;
    }
    // Well inside the limits the same comb builds: 40 teeth.
    std::vector<PathSegment> small;
    for (int i = 0; i < 40; ++i)
        small.push_back(Seg(100, 10 * i, 100, 10 * i + 5));
    for (int j = 0; j < 40; ++j)
        small.push_back(Seg(j * 0.25, -10, j * 0.25, 410));
    Built b;
    BuildMap(&b, small, {{-5, 0, 0}});
    EXPECT_EQ(b.ok, 1);
}

TEST(PathBuildMap, NearlyCollinearWallsBuildOrFailCleanly) {
    // Walls a hair off one line, cut to hundredths where they cross: the
    // build either succeeds with a consistent map or fails with a line.
    std::mt19937 rng(92);
    std::uniform_real_distribution<double> jitter(-0.004, 0.004), along(0, 50);
    uint32_t built = 0;
    for (int round = 0; round < 60; ++round) {
        std::vector<PathSegment> segs = Ring({{-10, -10}, {60, -10}, {60, 60}, {-10, 60}});
        for (int i = 0; i < 6; ++i) {
            const double a = along(rng), c = along(rng);
            const double slope = round % 3 == 0 ? 0.0 : (round % 3 == 1 ? 1.0 : 0.5);
            segs.push_back(Seg(a, 20 + slope * a + jitter(rng), c, 20 + slope * c + jitter(rng)));
        }
        LogCapture log;
        Built b;
        BuildMap(&b, segs, {{0, 0, 0}});
        if (b.ok) {
            ++built;
            // Walls a hair off level bound the trapezoids' sides: no level wall
            // to look for between neighbours.
            ExpectLinkedAndReached(b.build, {{0, 0, 0}}, "round " + std::to_string(round), {});
        } else {
            EXPECT_NE(log.Take().find("Failure: "), std::string::npos) << round;
        }
    }
    EXPECT_GT(built, 0u);
}

}  // namespace
