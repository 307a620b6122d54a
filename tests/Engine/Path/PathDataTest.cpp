// The Path chunk's full form read into pathing maps, its compact form
// expanded, and point location, against the python writer of the payload
// (tests/worldgen/pathing.py) and a brute-force model of location.
#include <fstream>
#include <sstream>

#include "Base/rtl/ByteReader.h"
#include "Engine/Path/PathTestUtil.h"

using pathtest::Import;
using pathtest::WorldDir;
using pathtest::WorldFile;

namespace {

// Indexes the map array without a bounds check, so callers must pass an index below the map count.
// The portal and location tests pass indices straight from the writer's text files.
const PathMap &Map(const PathContext *context, uint32_t index) {
    return context->set->maps.data[index];
}

// The index comes from pointer subtraction, which is defined only when t points into this same
// map's trapezoid array. A null neighbour becomes -1, the value compared with the writer's column
// for a missing one.
int32_t IndexIn(const PathMap &map, const PathTrapezoid *t) {
    return t ? int32_t(t - map.trapezoids) : -1;
}

// Widens the 16-bit portal index to a signed value so that the no-portal marker can be compared
// with the -1 in the writer's table.
int32_t Side(uint16_t portal) {
    return portal == kPathNoPortal ? -1 : int32_t(portal);
}

// The scripted build of the expansion: the maps and owners the python
// writer laid out.
struct ScriptedBuild {
    std::vector<uint8_t> maps;
    // Raw bytes of little-endian 16-bit words. Build skips the first word and hands on the rest as
    // owners, one per word.
    std::vector<uint8_t> owners;
    // Returned unchanged by Gather; setting it to 0 scripts a gather that fails.
    int gatherResult = 1;
    // Stays 0 until Gather runs, then holds the seed count the expansion read from the compact
    // form.
    uint32_t seedsSeen = 0;

    // Static because the callback table takes plain functions; the object comes back through the
    // user pointer. The seeds themselves are ignored, only their count is kept.
    static int Gather(void *user, uint32_t seedCount, const PathSeed *, MsProgress *) {
        auto *self = static_cast<ScriptedBuild *>(user);
        self->seedsSeen = seedCount;
        return self->gatherResult;
    }
    static int Build(void *user, MsProgress *, CArray<uint8_t> *out, CArray<uint16_t> *owners) {
        auto *self = static_cast<ScriptedBuild *>(user);
        // A build left without maps reports failure, which is how the broken-build case is
        // scripted: it simply never loads the files.
        if (self->maps.empty())
            return 0;
        ArrayAppendBytes(out, self->maps.data(), uint32_t(self->maps.size()));
        // Starts at byte 2 to pass over the leading word. The bound i + 1 < size makes sure both
        // bytes of a word exist: with 10 bytes, words are read at 2, 4, 6 and 8, and an odd
        // trailing byte would be left out.
        for (size_t i = 2; i + 1 < self->owners.size(); i += 2)
            ArrayPush(owners, LeU16(&self->owners[i]));
        return 1;
    }
    // The table carries a raw pointer to this object, so the ScriptedBuild must outlive the
    // PathBloat call that uses it.
    PathBuildProcs Procs() { return PathBuildProcs{this, Gather, Build}; }
};

struct Placements {
    MapRect rect{};
    std::vector<PathPlacement> list;
};

// Reads four rectangle bounds, then x, y and radius triples until extraction fails. If the file
// cannot be opened, the result is a zero rectangle and an empty list, with no failure reported
// here.
Placements ReadPlacements(const std::string &name) {
    Placements p;
    std::ifstream in(WorldDir() + "/" + name + ".places");
    in >> p.rect.minX >> p.rect.minY >> p.rect.maxX >> p.rect.maxY;
    PathPlacement e{};
    while (in >> e.x >> e.y >> e.radius)
        p.list.push_back(e);
    return p;
}

// The progress callback is a lambda without captures, so it stores its values in this global.
// Bloat clears it before each run to keep one run's reports from being compared with the last
// one's.
std::vector<float> g_reported;

// Runs PathBloat with the world's placements and returns its result for the caller to judge. The
// progress rules are checked here for every caller, on failing runs too: reports never fall and
// never exceed 1.
int Bloat(const std::vector<uint8_t> &compact, ScriptedBuild *build, CArray<uint8_t> *out,
          const std::string &world = "rooms") {
    const Placements places = ReadPlacements(world);
    MsProgress progress;
    g_reported.clear();
    MsProgressInit(&progress, [](int, uint32_t, float value) { g_reported.push_back(value); }, 0);
    const int ok = PathBloat(uint32_t(compact.size()), compact.data(), places.rect, uint32_t(places.list.size()),
                             places.list.data(), build->Procs(), &progress, out);
    // Checked before looking at the result, so an expansion that gives up early must also have
    // popped the ranges it pushed.
    EXPECT_EQ(progress.ranges.count, 1u) << "every range pushed was popped";
    for (size_t i = 0; i < g_reported.size(); ++i) {
        EXPECT_LE(g_reported[i], 1.0f) << "report " << i;
        if (i) {
            EXPECT_GE(g_reported[i], g_reported[i - 1]) << "report " << i;
        }
    }
    // Only a successful expansion has to end on a report of 1; a failed one may stop at a lower
    // value.
    if (ok) {
        EXPECT_FLOAT_EQ(g_reported.back(), 1.0f);
    }
    return ok;
}

}  // namespace

TEST(PathData, TheImportHoldsEveryTrapezoidNeighbourAndPortalTheWriterLaidOut) {
    PathContext *context = Import(WorldFile("rooms.full"));
    ASSERT_TRUE(context);
    ASSERT_EQ(PathMapCount(context), 4u);
    std::ifstream traps(WorldDir() + "/rooms.traps");
    uint32_t m = 0, i = 0, rows = 0, nextId = 0;
    float x0, y0, x1, y1;
    int32_t n[4], left, right;
    // Each row gives map, index, the rectangle's bounds, the two high neighbours, the two low ones
    // and the two portals. Rows must be ordered by map and then by index, because nextId is simply
    // counted up along them.
    while (traps >> m >> i >> x0 >> y0 >> x1 >> y1 >> n[0] >> n[1] >> n[2] >> n[3] >> left >> right) {
        SCOPED_TRACE(testing::Message() << "map " << m << " trapezoid " << i);
        const PathMap &map = Map(context, m);
        // Fatal on purpose: the next line indexes the array with a number taken from the file.
        ASSERT_LT(i, map.trapezoidCount);
        const PathTrapezoid &t = map.trapezoids[i];
        EXPECT_EQ(t.id, nextId++) << "ids run over all maps in order";
        EXPECT_EQ(t.map, m);
        EXPECT_EQ(PathTrapezoidFromRef(context, PathTrapezoidRef(&t)), &t);
        // The rooms are rectangles, so the left side has the same x at its high and low ends and
        // one column serves both checks.
        EXPECT_EQ(t.xHighLeft, x0);
        EXPECT_EQ(t.xLowLeft, x0);
        EXPECT_EQ(t.xHighRight, x1);
        EXPECT_EQ(t.yLow, y0);
        EXPECT_EQ(t.yHigh, y1);
        EXPECT_EQ(IndexIn(map, t.high[0]), n[0]);
        EXPECT_EQ(IndexIn(map, t.high[1]), n[1]);
        EXPECT_EQ(IndexIn(map, t.low[0]), n[2]);
        EXPECT_EQ(IndexIn(map, t.low[1]), n[3]);
        EXPECT_EQ(Side(t.leftPortal), left);
        EXPECT_EQ(Side(t.rightPortal), right);
        ++rows;
    }
    // Matching the total shows that no trapezoid lacks a row; the fixed 43 also pins down the
    // fixture itself.
    EXPECT_EQ(rows, context->set->trapezoidTotal);
    EXPECT_EQ(rows, 43u);
    // References 0 and 44 enclose the 43 trapezoids: 0 stands for none and 44 is one past the
    // last. Both must give null instead of an out-of-range entry.
    EXPECT_EQ(PathTrapezoidFromRef(context, 0), nullptr);
    EXPECT_EQ(PathTrapezoidFromRef(context, rows + 1), nullptr);

    // Portals: both ends of ids 7 (open) and 9 (closed) reference each other.
    std::ifstream portals(WorldDir() + "/rooms.portals");
    std::string line;
    uint32_t portalRows = 0;
    // Read line by line because a row ends in a variable number of member trapezoids; the inner
    // loop stops at the end of its own line and cannot run into the next portal.
    while (std::getline(portals, line)) {
        std::istringstream in(line);
        uint32_t map = 0, index = 0, id = 0, target = 0, flags = 0, member = 0;
        in >> map >> index >> id >> target >> flags;
        SCOPED_TRACE(line);
        const PathPortal &p = Map(context, map).portals[index];
        EXPECT_EQ(p.map, map);
        EXPECT_EQ(p.id, id);
        EXPECT_EQ(p.target, target);
        EXPECT_EQ(p.flags, flags);
        // Must stop the test when null, since the following checks go through the peer.
        ASSERT_TRUE(p.peer);
        EXPECT_EQ(p.peer->peer, &p);
        EXPECT_EQ(p.peer->map, target);
        // Counts the members while comparing them in file order, so both the order and the final
        // number have to match.
        uint32_t k = 0;
        while (in >> member)
            EXPECT_EQ(IndexIn(Map(context, map), p.trapezoids[k++]), int32_t(member));
        EXPECT_EQ(p.trapezoidCount, k);
        ++portalRows;
    }
    EXPECT_EQ(portalRows, 4u);

    // Owners 0, 3, 3, 5: the sub-map index counts along one prop's entries.
    const uint32_t owners[4][2] = {{0xFFFFFFFF, 0xFFFFFFFF}, {3, 0}, {3, 1}, {5, 0}};
    for (uint32_t map = 0; map < 4; ++map) {
        uint32_t prop = 0, sub = 0;
        // Map 0 belongs to no prop: the call returns 0 and sets both outputs to 0xFFFFFFFF.
        EXPECT_EQ(PathGetProp(context, map, &prop, &sub), map != 0);
        EXPECT_EQ(prop, owners[map][0]);
        EXPECT_EQ(sub, owners[map][1]);
        // Map 0 is left out because PathFindPropMap returns 0 for a pair it cannot find, as the
        // two lookups after the loop show: prop 3 has only sub-maps 0 and 1, and prop 4 has none.
        if (map) {
            EXPECT_EQ(PathFindPropMap(context, prop, sub), map);
        }
    }
    EXPECT_EQ(PathFindPropMap(context, 3, 2), 0u);
    EXPECT_EQ(PathFindPropMap(context, 4, 0), 0u);
    EXPECT_TRUE(PathIsInSync(context));
    EXPECT_EQ(context->set->obstacles.columns, 8u);
    EXPECT_EQ(context->set->obstacles.rows, 8u);
    EXPECT_EQ(context->mapFlags.count, 4u);
    // Open positions: inside a room and in no obstacle, as they stand.
    const MapRect rect{-4096, -4096, 4096, 4096};
    EXPECT_EQ(PathIsPosOpen(context, rect, AgentPosition{-1900, -1900, 0, 0}), 1u);
    EXPECT_EQ(PathIsPosOpen(context, rect, AgentPosition{-1948, -1940, 0, 0}), 0u) << "in an obstacle";
    EXPECT_EQ(PathIsPosOpen(context, rect, AgentPosition{-2060, -1900, 0, 0}), 0u) << "moved onto the wall";
    EXPECT_EQ(PathIsPosOpen(context, rect, AgentPosition{-1900, -1900, 1, 0}), 0u) << "not on the deck";

    // The map switches.
    PathMapDisable(context, 2);
    EXPECT_EQ(PathMapFlags(context, 2), kPathMapDisabled);
    // Disabling map 2 must leave its neighbour's flags untouched.
    EXPECT_EQ(PathMapFlags(context, 1), 0u);
    PathMapEnable(context, 2);
    EXPECT_EQ(PathMapFlags(context, 2), 0u);
    EXPECT_ASSERTS(PathMapDisable(context, 4));
    {
        LogCapture log;
        uint32_t prop = 0, sub = 0;
        EXPECT_EQ(PathGetProp(context, 4, &prop, &sub), 0);
        // prop started at 0, so the failing call itself must have written the marker.
        EXPECT_EQ(prop, 0xFFFFFFFFu);
        EXPECT_NE(log.Take().find("PathGetProp: mission=877 map=4"), std::string::npos);
    }
    PathDestroy(context);

    // A stale payload is still accepted by the import; only PathIsInSync tells it from a current
    // one.
    PathContext *stale = Import(WorldFile("rooms.stale.full"));
    ASSERT_TRUE(stale);
    EXPECT_FALSE(PathIsInSync(stale));
    PathDestroy(stale);
}

TEST(PathData, TheExpansionWritesTheFullFormByteForByteWithItsChecksum) {
    for (const char *world : {"rooms", "hall"}) {
        // Both kinds use the same maps and owners, so any difference between the two full forms
        // has to come from the compact input.
        for (const std::string kind : {"", ".stale"}) {
            SCOPED_TRACE(std::string(world) + kind);
            ScriptedBuild build;
            build.maps = WorldFile(std::string(world) + ".maps");
            build.owners = WorldFile(std::string(world) + ".owners");
            CArray<uint8_t> out;
            ASSERT_EQ(Bloat(WorldFile(std::string(world) + kind + ".compact"), &build, &out, world), 1);
            EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), WorldFile(std::string(world) + kind + ".full"));
            EXPECT_EQ(build.seedsSeen, 1u);
        }
    }
}

TEST(PathData, TheExpansionFailsOnABrokenCompactFormOrBuild) {
    const std::vector<uint8_t> compact = WorldFile("rooms.compact");
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        int gather;
        bool build;
    };
    std::vector<Case> cases;
    std::vector<uint8_t> magic = compact, version = compact, seedTag = compact, endTag = compact;
    magic[0] ^= 1;
    version[4] = 11;
    // The compact header takes 9 bytes, so index 9 is the tag of the first record. The seed
    // record's tag is 7, as the full form checked at the end of this test shows.
    seedTag[9] = 8;
    endTag.back() = 254;
    cases.push_back({"wrong magic", magic, 1, true});
    cases.push_back({"wrong version", version, 1, true});
    cases.push_back({"seed record with another tag", seedTag, 1, true});
    cases.push_back({"no end record", endTag, 1, true});
    cases.push_back({"the gather fails", compact, 0, true});
    cases.push_back({"the build fails", compact, 1, false});
    // Covers each length from 0 to one byte short of the whole, so every field is cut at each of
    // its bytes.
    for (size_t cut = 0; cut < compact.size(); ++cut)
        cases.push_back({"cut short", std::vector<uint8_t>(compact.begin(), compact.begin() + long(cut)), 1, true});
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " (" << c.bytes.size() << " bytes)");
        ScriptedBuild build;
        build.gatherResult = c.gather;
        if (c.build) {
            build.maps = WorldFile("rooms.maps");
            build.owners = WorldFile("rooms.owners");
        }
        CArray<uint8_t> out;
        EXPECT_EQ(Bloat(c.bytes, &build, &out), 0);
    }
    // A compact form without seeds still writes a seed record of length 2.
    std::vector<uint8_t> noSeeds(compact.begin(), compact.begin() + 10);
    noSeeds.push_back(0);
    noSeeds.push_back(0);
    // The first 10 bytes kept are the header and the seed tag. The two zero bytes are an empty
    // 16-bit count, and copying resumes at 20 because the original count (2 bytes) and its single
    // seed (8 bytes) fill bytes 10 to 19.
    noSeeds.insert(noSeeds.end(), compact.begin() + 20, compact.end());
    ScriptedBuild build;
    build.maps = WorldFile("rooms.maps");
    build.owners = WorldFile("rooms.owners");
    CArray<uint8_t> out;
    ASSERT_EQ(Bloat(noSeeds, &build, &out), 1);
    ASSERT_GT(out.count, 17u);
    // The full header is 12 bytes, so the seed tag sits at 12, its 32-bit length at 13 and the
    // 16-bit count at 17. With no seeds the length covers just the count, hence 2.
    EXPECT_EQ(out.data[12], 7);
    EXPECT_EQ(LeU32(out.data + 13), 2u);
    EXPECT_EQ(LeU16(out.data + 17), 0u);
    EXPECT_EQ(build.seedsSeen, 0u);
}

TEST(PathData, EveryCorruptPayloadIsRefusedAndLeavesNothingBehind) {
    std::vector<std::string> names;
    std::ifstream index(WorldDir() + "/faults/index.txt");
    for (std::string name; index >> name;)
        names.push_back(name);
    // Without a minimum, a missing or empty index would make the loop below pass without testing
    // anything.
    ASSERT_GE(names.size(), 28u);
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        LogCapture log;
        EXPECT_EQ(Import(WorldFile("faults/" + name)), nullptr);
        EXPECT_NE(log.Take().find("Path: pathing data of map 00000091-00000092-00000093-00000094 is corrupt"),
                  std::string::npos);
    }
    // Every proper prefix of a sound payload is refused too.
    for (const char *world : {"hall.full", "rooms.full"}) {
        const std::vector<uint8_t> full = WorldFile(world);
        for (size_t cut = 0; cut < full.size(); ++cut) {
            const std::vector<uint8_t> prefix(full.begin(), full.begin() + long(cut));
            PathContext *context = Import(prefix);
            EXPECT_EQ(context, nullptr) << world << " cut at " << cut;
            if (context)
                PathDestroy(context);
        }
    }
    // A null payload with a nonzero size is a caller's error and asserts, unlike corrupt bytes,
    // which are logged and refused.
    EXPECT_ASSERTS(PathImport(pathtest::kGuid, 4, nullptr, nullptr));
}

TEST(PathData, PointLocationAgreesWithBruteForceContainmentAndDistance) {
    const std::string dir = WorldDir();
    const std::string model = std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Engine/Path/path_locate_model.py");
    // The model writes the queries first and later judges the answers, so both runs must be given
    // the same rooms.json.
    CommandRun run = RunCommand(model + " queries " + dir + "/rooms.json " + dir + "/queries.txt");
    ASSERT_EQ(run.status, 0) << run.output;
    PathContext *context = Import(WorldFile("rooms.full"));
    ASSERT_TRUE(context);
    // Running sums that turn a global id into an index within its map. With maps of 3 and 5
    // trapezoids the entries are 0, 3, 8, and id 4 in map 1 becomes index 1.
    std::vector<uint32_t> firstId(PathMapCount(context) + 1, 0);
    for (uint32_t m = 0; m < PathMapCount(context); ++m)
        firstId[m + 1] = firstId[m] + Map(context, m).trapezoidCount;
    std::ifstream in(dir + "/queries.txt");
    std::ofstream results(dir + "/results.txt");
    uint32_t plane = 0, count = 0, located = 0;
    float x = 0, y = 0;
    while (in >> plane >> x >> y) {
        const AgentPosition position{x, y, plane, 0};
        const PathTrapezoid *found = FindTrapezoid(context, position);
        AgentPosition out{};
        const uint32_t reference = PathLocate(context, position, &out);
        const PathTrapezoid *t = PathTrapezoidFromRef(context, reference);
        EXPECT_EQ(out.trapezoid, reference);
        EXPECT_EQ(out.plane, plane);
        located += t != nullptr;
        // Nine significant digits are enough for a float to survive the trip through text
        // unchanged, so the model checks the exact position.
        results.precision(9);
        // The two index columns keep the plain search and PathLocate apart, as PathLocate may also
        // move the position. Each is -1 when nothing was found.
        results << plane << ' ' << x << ' ' << y << ' ' << (found ? int64_t(found->id - firstId[plane]) : -1) << ' '
                << (t ? int64_t(t->id - firstId[plane]) : -1) << ' ' << out.x << ' ' << out.y << '\n';
        ++count;
    }
    // Flushes the buffered rows to disk; the checker started below would otherwise read an
    // incomplete file.
    results.close();
    EXPECT_GT(count, 1000u);
    // Guards against a query set that mostly misses, where agreement would prove little.
    EXPECT_GT(located, count / 3);
    run = RunCommand(model + " check " + dir + "/rooms.json " + dir + "/results.txt");
    EXPECT_EQ(run.status, 0) << run.output;
    // The count in the model's answer confirms that it read as many rows as were written.
    EXPECT_EQ(run.output, "ok " + std::to_string(count) + "\n");
    // A map index beyond the maps locates nothing.
    AgentPosition out{};
    EXPECT_EQ(PathLocate(context, AgentPosition{-1800, -1800, 4, 0}, &out), 0u);
    // A failed location still hands back the x it was asked for.
    EXPECT_EQ(out.x, -1800.0f);
    PathDestroy(context);
}

TEST(PathData, ContainmentCountsTheSidesButNotTheEdges) {
    // A slanted trapezoid: high edge [0, 10] at y 10, low edge [-5, 20] at 0.
    const PathTrapezoid t{0, 0, {}, {}, kPathNoPortal, kPathNoPortal, 10, 0, 0, 10, -5, 20};
    // At y 5 the sides lie at x -2.5 and 15, the two side cases. Distances past a corner run to
    // that corner: (25, -3) to (20, 0) gives 25 + 9 = 34. Points on the edges have distance 0 and
    // still do not count as inside.
    const struct {
        Vec2 p;
        bool inside;
        float distSq;
    } cases[] = {
        {{5, 5}, true, 0},           {{-2.5f, 5}, true, 0},  {{15, 5}, true, 0},   // on the two sides
        {{5, 10}, false, 0},         {{5, 0}, false, 0},     // on the edges
        {{5, 12}, false, 4},         {{-7, 0}, false, 4},    {{25, -3}, false, 34},
        {{-5, 5}, false, 5},  // (2.5, 0) outside the left side's line: 2.5^2 * 4/5
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.p.x << ", " << c.p.y << ")");
        EXPECT_EQ(PathTrapezoidContains(c.p, t), c.inside);
        EXPECT_NEAR(PathTrapezoidDistSq(c.p, t), c.distSq, 1e-4f);
    }
}

TEST(PathData, AClampedPositionLiesOnASideWithItsEndsPulledInwardsNeverOnACorner) {
    const PathTrapezoid wide{0, 0, {}, {}, kPathNoPortal, kPathNoPortal, 100, 0, 0, 50, 0, 50};
    const struct {
        Vec2 p, expected;
    } cases[] = {
        {{-30, 50}, {0.01f, 50}},      // left of the left side
        {{80, 20}, {49.99f, 20}},      // right of the right side
        {{25, 140}, {25, 100}},        // above: the high edge
        {{-10, -10}, {0, 0}},          // below the corner: the low edge's end wins the tie
        {{-3, 104}, {0, 100}},         // nearer the high edge's end than the side
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.p.x << ", " << c.p.y << ")");
        const Vec2 q = PathClampToTrapezoid(c.p, wide);
        // The tolerance is a hundredth of the 0.01 pull, so a position left exactly on the side, x
        // 0 instead of 0.01, would fail.
        EXPECT_NEAR(q.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(q.y, c.expected.y, 1e-4f);
    }
    // Edges narrower than 0.02 keep their ends.
    const PathTrapezoid narrow{0, 0, {}, {}, kPathNoPortal, kPathNoPortal, 100, 0, 0, 0.015f, 0, 0.015f};
    // Pulling both ends of a 0.015 wide edge in by 0.01 would make them cross, at 0.01 and 0.005,
    // so the point stays at x 0.
    EXPECT_NEAR(PathClampToTrapezoid(Vec2{-30, 50}, narrow).x, 0.0f, 1e-6f);
}

TEST(PathData, APositionOnAVertexNodesPointFindsATrapezoidOnEitherSide) {
    PathContext *context = Import(WorldFile("hall.full"));
    ASSERT_TRUE(context);
    // The hall is one trapezoid behind four guards: points on its sides meet
    // segment nodes with a zero cross product, which examine both children.
    for (const Vec2 &p : {Vec2{0, 250}, Vec2{1000, 250}, Vec2{500, 250}}) {
        const PathTrapezoid *t = FindTrapezoid(context, AgentPosition{p.x, p.y, 0, 0});
        EXPECT_TRUE(t && t->id == 0) << p.x << ", " << p.y;
    }
    EXPECT_EQ(FindTrapezoid(context, AgentPosition{-1, 250, 0, 0}), nullptr);
    EXPECT_EQ(FindTrapezoid(context, AgentPosition{0, 0, 1, 0}), nullptr);
    PathDestroy(context);

    // A vertex node at (0, 0) over a leaf above and none below: a point on it
    // examines A (above) first; one below only B.
    PathContext *built = PathCreate(pathtest::kGuid, 0, nullptr);
    PathMap map{};
    PathTrapezoid trapezoid{0, 0, {}, {}, kPathNoPortal, kPathNoPortal, 10, 0, 0, 10, 0, 10};
    // The map's root points at these local nodes, so changing a child below takes effect at once,
    // without building the map again.
    PathLocNode nodes[2] = {};
    nodes[0] = PathLocNode{kPathNodeVertex, 1, 0, 0, 0, 0, nullptr, &nodes[1], nullptr};
    nodes[1] = PathLocNode{kPathNodeLeaf, 2, 0, 0, 0, 0, nullptr, nullptr, &trapezoid};
    map.root = &nodes[0];
    ArrayPush(&built->set->maps, map);
    ArrayPush(&built->set->trapezoidById, &trapezoid);
    built->set->nodeTotal = 2;
    // No import filled this context, so the map, the trapezoid table and the node total are put in
    // place by hand before the tables are sized.
    PathContextSizeTables(built);
    EXPECT_EQ(FindTrapezoid(built, AgentPosition{0, 0, 0, 0}), &trapezoid) << "the point itself: B after A";
    EXPECT_EQ(FindTrapezoid(built, AgentPosition{3, -1, 0, 0}), &trapezoid) << "below: B";
    EXPECT_EQ(FindTrapezoid(built, AgentPosition{3, 1, 0, 0}), nullptr) << "above: A, missing";
    EXPECT_EQ(FindTrapezoid(built, AgentPosition{-1, 0, 0, 0}), &trapezoid) << "same y, smaller x: B";
    // A cycle in a corrupt graph ends at the step limit.
    nodes[0].a = &nodes[0];
    {
        LogCapture log;
        EXPECT_EQ(FindTrapezoid(built, AgentPosition{3, 1, 0, 0}), nullptr);
        EXPECT_NE(log.Take().find("Path: FindTrapezoid loop count exceeded"), std::string::npos);
    }
    EXPECT_EQ(FindBufferTrapezoid(built, AgentPosition{3, 30, 0, 0}), &trapezoid) << "the visited set ends it";
    // Repeats the same query: marks left over from the first call would make the search skip the
    // nodes it needs.
    EXPECT_EQ(FindBufferTrapezoid(built, AgentPosition{3, 30, 0, 0}), &trapezoid) << "and is empty again";
    // The map, nodes and trapezoid are locals, so the counts are zeroed before PathDestroy to
    // leave it no entries that refer to them.
    built->set->maps.count = 0;  // the records are this test's
    built->set->trapezoidById.count = 0;
    PathDestroy(built);
}
