// Sight data: the chunk's checks at load, the line-of-sight test against a
// brute-force numpy test of every hull, the border cases of the test, and
// the build (hull vertices, the tree's insertion rule, the tables, the
// props' placements and the chunk's expansion).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Map/MapInt.h"
#include "Engine/Map/PropModuleFixture.h"
#include "Engine/Map/SightInt.h"
#include "Engine/Services/MsChunk.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// One convex hull as the tests describe it to the build. A point is inside when a*x + b*y + c*z +
// d is zero or less for every plane, so the normals point outward.
struct Shape {
    // The low two bits name the state in which the hull blocks, with 0 for any state, and bits 0x4
    // and 0x8 are the kinds a query mask picks from: 13 is both kinds in state 1, 14 both kinds in
    // state 2, 12 both kinds in any state.
    uint32_t kind;
    std::vector<Plane> planes;
};

// Global because the reader hook is a plain function pointer with nowhere to carry a fixture. A
// test must fill it before it builds a chunk, since the build reads the hulls from here.
std::map<std::u16string, std::vector<Shape>> g_shapes;

// Stands in for the model files. Hulls are flattened into three arrays: one kind and one plane
// count per hull, and the planes of the model's hulls end to end, so a reader finds a hull's
// planes by summing the counts before it. Two boxes give 2 kinds, the counts 6 and 6, and 12
// planes.
uint32_t FakeShapes(const char16_t *model, CArray<uint32_t> *kinds, CArray<uint32_t> *counts, CArray<Plane> *planes) {
    const auto it = g_shapes.find(model);
    // A name that was not registered reports failure and leaves the arrays untouched; the model
    // "missing" further down relies on this.
    if (it == g_shapes.end())
        return 0;
    for (const Shape &s : it->second) {
        ArrayPush(kinds, s.kind);
        // A hull without planes still gets its count of 0, so kinds and counts stay equally long
        // and the later hulls keep their planes.
        ArrayPush(counts, uint32_t(s.planes.size()));
        for (const Plane &p : s.planes)
            ArrayPush(planes, p);
    }
    return 1;
}

// Six outward planes, two per axis. With x1 = 5 the first is {1, 0, 0, -5}: x = 6 gives 1 and is
// outside, x = 0 gives -5 and is inside.
Shape Box(uint32_t kind, float x0, float y0, float z0, float x1, float y1, float z1) {
    return Shape{kind, {{1, 0, 0, -x1}, {-1, 0, 0, x0}, {0, 1, 0, -y1}, {0, -1, 0, y0}, {0, 0, 1, -z1}, {0, 0, -1, z0}}};
}

// Planes tangent to a sphere of radius r in random directions, plus the
// six axis planes a little further out so the hull is bounded.
Shape Blob(uint32_t kind, float r, std::mt19937 &rng, uint32_t count) {
    // Three normal deviates make a direction that favours no axis once it is scaled to length 1;
    // uniform ones would crowd towards the corners of a cube.
    std::normal_distribution<float> g(0.0f, 1.0f);
    Shape s{kind, {}};
    for (uint32_t i = 0; i < count; ++i) {
        Vec3 n{g(rng), g(rng), g(rng)};
        const float l = std::sqrt(Vec3LengthSq(n));
        // With a unit normal, d = -r puts the plane r away from the origin and keeps the origin
        // inside.
        s.planes.push_back({n.x / l, n.y / l, n.z / l, -r});
    }
    // Random directions may leave a side open, and an open hull has no corners there. At 1.3 times
    // r these planes cut nothing off the sphere itself.
    const Shape box = Box(kind, -1.3f * r, -1.3f * r, -1.3f * r, 1.3f * r, 1.3f * r, 1.3f * r);
    s.planes.insert(s.planes.end(), box.planes.begin(), box.planes.end());
    return s;
}

// Fixture for tests that need no props: it installs the fake reader and owns the objects that Load
// returns.
class Sight : public ::testing::Test {
protected:
    void SetUp() override {
        g_shapes.clear();
        SightSetShapeReaderForTest(FakeShapes);
    }
    void TearDown() override {
        // The hook outlives the test, so it is taken out again before the next fixture runs.
        SightSetShapeReaderForTest(nullptr);
        // Freed here rather than in the tests, so a test that stops at a failed ASSERT leaks
        // nothing. A test must not destroy an object it got from Load, or it would be freed twice.
        for (SightData *s : loaded)
            SightDestroy(s);
    }

    // A placement with the default axes (forward along y, up along negative z) and scale 1, so a
    // model's box lands in the world simply moved by x, y and z.
    static SightInput At(const char16_t *model, float x, float y, float z = 0.0f, uint32_t id = kSightNoId) {
        return SightInput{model, {x, y, z}, {0, 1, 0}, {0, 0, -1}, 1.0f, id};
    }

    // The full chunk built from the placements.
    static std::vector<uint8_t> Chunk(const std::vector<SightInput> &in, MapRect rect = {0, 0, 2048, 2048}) {
        CArray<uint8_t> out;
        // The chunk opens with these eight bytes; the tagged records follow directly, and Tables
        // starts its walk right after them.
        const uint32_t head[2] = {kSightMagic, kSightVersion};
        ArrayAppendBytes(&out, head, 8);
        SightBuildTables(rect, in.data(), uint32_t(in.size()), &out);
        MsChunkWriteTag(kMapFormBloated, kMsChunkEndTag, 0, nullptr, &out);
        return std::vector<uint8_t>(out.data, out.data + out.count);
    }

    // Loads with the same rectangle that Chunk builds for by default. Returns null for a refused
    // chunk, which the malformed cases compare against.
    SightData *Load(const std::vector<uint8_t> &bytes) {
        const uint32_t guid[4] = {1, 2, 3, 4};
        MapParams settings{};
        settings.rect = MapRect{0, 0, 2048, 2048};
        SightData *s = SightLoad(guid, &settings, uint32_t(bytes.size()), bytes.data());
        // A refused chunk leaves nothing to free, so null stays out of the list.
        if (s)
            loaded.push_back(s);
        return s;
    }

    std::vector<SightData *> loaded;
};

// The tables of a chunk, by tag, with their payload offsets in the chunk.
struct Tables {
    std::map<uint32_t, std::pair<size_t, uint32_t>> at;  // tag -> {offset, length}
    explicit Tables(const std::vector<uint8_t> &b) {
        // A record is a one-byte tag, a four-byte length and the payload. The test on o + 5 keeps
        // the head inside the buffer, and the end record of length 0 moves o exactly to the end.
        // The length field lies 4 bytes before the stored payload offset, which the malformed
        // cases use to change it.
        for (size_t o = 8; o + 5 <= b.size();) {
            uint32_t n;
            memcpy(&n, &b[o + 1], 4);
            at[b[o]] = {o + 5, n};
            o += 5 + n;
        }
    }
};

// Copies the bytes because the one-byte tags leave payloads at odd offsets, where a direct read
// through a pointer would be misaligned. The caller keeps o + 4 within the buffer.
uint32_t U32(const std::vector<uint8_t> &b, size_t o) {
    uint32_t v;
    memcpy(&v, &b[o], 4);
    return v;
}

void SetU32(std::vector<uint8_t> &b, size_t o, uint32_t v) {
    memcpy(&b[o], &v, 4);
}

// Node lists of the written tree as the ids of their placements, in the
// written order; with the split of each node.
std::vector<std::pair<float, std::vector<uint32_t>>> Nodes(const std::vector<uint8_t> &b) {
    const Tables t(b);
    // Tag 0 holds the tree and tag 1 the placed models, 56 bytes each.
    const auto [tree, treeSize] = t.at.at(0);
    const size_t models = t.at.at(1).first;
    std::vector<std::pair<float, std::vector<uint32_t>>> out;
    // Nodes are packed one after another, so the walk steps by size and needs no child offsets:
    // two offsets (bytes 0 and 4), the split (8), the count k (12), then k indexes. A node listing
    // three models is 28 bytes.
    for (size_t o = 0; o < treeSize;) {
        float split;
        memcpy(&split, &b[tree + o + 8], 4);
        const uint32_t k = U32(b, tree + o + 12);
        std::vector<uint32_t> ids;
        // An index picks a 56-byte placed model whose id sits at byte 52. Tests that compare lists
        // therefore give their placements distinct ids.
        for (uint32_t i = 0; i < k; ++i)
            ids.push_back(U32(b, models + size_t(U32(b, tree + o + 16 + 4 * i)) * 56 + 52));
        out.push_back({split, ids});
        o += 16 + 4 * size_t(k);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Load.
// ---------------------------------------------------------------------------
TEST_F(Sight, MalformedChunksAreRefused) {
    g_shapes[u"box"] = {Box(12, -5, -5, -5, 5, 5, 5)};
    std::vector<SightInput> in;
    // Eight placements are more than the five a node takes before it splits, so the tree has child
    // nodes for the cases to damage.
    for (int i = 0; i < 8; ++i)
        in.push_back(At(u"box", 100.0f + 300.0f * float(i), 700.0f, 0, uint32_t(i)));
    const std::vector<uint8_t> good = Chunk(in);
    ASSERT_TRUE(Load(good));
    const Tables t(good);
    const size_t tree = t.at.at(0).first, models = t.at.at(1).first, hulls = t.at.at(2).first;
    const uint32_t treeSize = t.at.at(0).second, hullSize = t.at.at(2).second;
    ASSERT_GT(treeSize, 32u);
    // An offset of 0 in a child field means there is no child, as the root itself sits at 0.
    ASSERT_NE(U32(good, tree + 4), 0u) << "the root has split";
    const uint32_t child1 = U32(good, tree + 4);
    // A placed model begins with the offset of its hull set in tag 2. The set is a count followed
    // by hull offsets, so the first hull's offset is 4 bytes further on, and that hull's plane
    // count is at its byte 4.
    const uint32_t set = U32(good, models);
    const uint32_t hull = U32(good, hulls + set + 4);

    struct Case {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> spoil;
    } cases[] = {
        {"short header", [](auto &b) { b.resize(7); }},
        {"magic", [](auto &b) { b[0] ^= 1; }},
        {"version", [](auto &b) { SetU32(b, 4, 3); }},
        {"no end record", [](auto &b) { b.resize(b.size() - 5); }},
        {"placed models not a multiple of 56",
         [&](auto &b) { SetU32(b, t.at.at(1).first - 4, t.at.at(1).second - 1); }},
        {"child beyond the tree", [&](auto &b) { SetU32(b, tree + 4, treeSize); }},
        {"node head past the end", [&](auto &b) { SetU32(b, tree + 4, treeSize - 8); }},
        {"index list past the end", [&](auto &b) { SetU32(b, tree + 12, treeSize); }},
        {"index beyond the placed models", [&](auto &b) { SetU32(b, tree + child1 + 16, 8); }},
        {"child naming itself", [&](auto &b) { SetU32(b, tree + child1 + 4, child1); }},
        {"two parents of one node", [&](auto &b) { SetU32(b, tree + 0, child1); }},
        {"child looping to its parent",
         [&](auto &b) {
             // The node written after child1 starts 16 + 4k bytes on, where k is child1's count;
             // with three indexes that is child1 + 28.
             SetU32(b, tree + child1, child1 + 16 + 4 * U32(b, tree + child1 + 12));  // a node after it...
             SetU32(b, tree + child1 + 16 + 4 * U32(b, tree + child1 + 12), child1);  // ...whose child is it
         }},
        {"hull set beyond tag 2", [&](auto &b) { SetU32(b, models, hullSize - 2); }},
        {"hull count past tag 2", [&](auto &b) { SetU32(b, hulls + set, 0x40000000u); }},
        {"hull beyond tag 2", [&](auto &b) { SetU32(b, hulls + set + 4, hullSize - 4); }},
        {"planes past tag 2", [&](auto &b) { SetU32(b, hulls + hull + 4, 0x10000000u); }},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case, so a refusal comes from that case's damage alone.
        std::vector<uint8_t> b = good;
        c.spoil(b);
        EXPECT_EQ(Load(b), nullptr) << c.what;
    }
    const uint32_t guid[4] = {};
    MapParams settings{};
    // No bytes at all is refused quietly, while a size without a pointer is a mistake of the
    // caller and must assert.
    EXPECT_EQ(SightLoad(guid, &settings, 0, nullptr), nullptr);
    EXPECT_ASSERTS(SightLoad(guid, &settings, 8, nullptr));
}

TEST_F(Sight, EmptyObjectAndEmptyTreeBlockNothing) {
    const uint32_t guid[4] = {};
    MapParams settings{};
    SightData *s = SightCreate(guid, &settings);
    // Starts at a value no clear query returns, so the check for 1 proves that the fraction is
    // written even when there is no tree to walk.
    float f = 0.5f;
    EXPECT_EQ(SightTest(s, {0, 0, 0}, {10, 10, 0}, 0, &f, 0.0f), 0u);
    EXPECT_EQ(f, 1.0f);
    // Setting a state on an object without models, and destroying null, must both do nothing.
    SightSetState(s, 7, 1);
    SightDestroy(s);
    SightDestroy(nullptr);
}

// ---------------------------------------------------------------------------
// Queries.
// ---------------------------------------------------------------------------
TEST_F(Sight, StartInsideAHullBlocksOnlyTheFatQuery) {
    g_shapes[u"box"] = {Box(12, -5, -5, -5, 5, 5, 5)};
    SightData *s = Load(Chunk({At(u"box", 500, 500)}));
    ASSERT_TRUE(s);
    float f;
    // A thin segment that starts inside the box (495 to 505) is not stopped by it and leaves
    // through its face freely. The same start with a radius counts as blocked at once, hence
    // fraction 0.
    EXPECT_EQ(SightTest(s, {500, 500, 0}, {600, 500, 0}, 0, &f, 0.0f), 0u);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(SightTest(s, {500, 500, 0}, {600, 500, 0}, 0, &f, 1.0f), 1u);
    EXPECT_EQ(f, 0.0f);
    // From outside the fraction is where the segment enters: x = 495 of
    // 400..600; fat, the plane moved out by 2 units.
    EXPECT_EQ(SightTest(s, {400, 500, 0}, {600, 500, 0}, 0, &f, 0.0f), 1u);
    // (495 - 400) / 200 = 0.475. With radius 2 the face moves out to 493, and (493 - 400) / 200 =
    // 0.465.
    EXPECT_NEAR(f, 0.475f, 1e-6f);
    EXPECT_EQ(SightTest(s, {400, 500, 0}, {600, 500, 0}, 0, &f, 2.0f), 1u);
    EXPECT_NEAR(f, 0.465f, 1e-6f);
    // Passing 3 units beside it: clear, and blocked once 4 units fat.
    EXPECT_EQ(SightTest(s, {400, 508, 0}, {600, 508, 0}, 0, &f, 0.0f), 0u);
    // The box ends at y = 505; 4 units fat it reaches 509 and covers the segment at 508.
    EXPECT_EQ(SightTest(s, {400, 508, 0}, {600, 508, 0}, 0, &f, 4.0f), 1u);
}

TEST_F(Sight, StateFlagsAndKindMasksChooseTheHulls) {
    g_shapes[u"gate1"] = {Box(13, -5, -5, -5, 5, 5, 5)};   // kinds 0xC, state 1
    g_shapes[u"gate2"] = {Box(14, -5, -5, -5, 5, 5, 5)};   // kinds 0xC, state 2
    g_shapes[u"always"] = {Box(12, -5, -5, -5, 5, 5, 5)};  // kinds 0xC
    g_shapes[u"kindb"] = {Box(8, -5, -5, -5, 5, 5, 5)};    // kind 0x8 only
    g_shapes[u"kinda"] = {Box(4, -5, -5, -5, 5, 5, 5)};    // kind 0x4 only
    SightData *s = Load(Chunk({At(u"gate1", 100, 100, 0, 11), At(u"gate2", 300, 100, 0, 22),
                               At(u"always", 500, 100, 0, 33), At(u"kindb", 700, 100), At(u"kinda", 900, 100)}));
    ASSERT_TRUE(s);
    // The segment runs along y through one placement's x, from 50 to 150, while the boxes stand
    // 200 apart, so the result speaks for that placement alone.
    auto blocked = [&](float x, uint32_t mask) {
        float f;
        return SightTest(s, {x, 50, 0}, {x, 150, 0}, mask, &f, 0.0f);
    };
    // Two states to set, then the expected result for each of the three placements with an id. In
    // row {2, 2, 0, 1, 1} the first gate is in state 2 but blocks in state 1, so it is clear, and
    // the second blocks.
    struct Row {
        uint32_t state1, state2;
        uint32_t gate1, gate2, always;
    } rows[] = {{0, 0, 0, 0, 1}, {1, 0, 1, 0, 1}, {2, 2, 0, 1, 1}, {1, 2, 1, 1, 1}};
    for (const Row &r : rows) {
        SightSetState(s, 11, r.state1);
        SightSetState(s, 22, r.state2);
        SightSetState(s, 33, r.state1 + 5);  // any state blocks
        SightSetState(s, 12345, 1);          // nobody's id: nothing changes
        EXPECT_EQ(blocked(100, 0), r.gate1) << r.state1;
        EXPECT_EQ(blocked(300, 0), r.gate2) << r.state2;
        EXPECT_EQ(blocked(500, 0), r.always);
    }
    EXPECT_EQ(blocked(700, 0), 1u) << "mask 0 is 0x8";
    EXPECT_EQ(blocked(700, 8), 1u);
    EXPECT_EQ(blocked(700, 4), 0u) << "a 0x4 query ignores kind 0x8 hulls";
    EXPECT_EQ(blocked(900, 0), 0u);
    EXPECT_EQ(blocked(900, 4), 1u);
    EXPECT_EQ(blocked(900, 0x3), 0u) << "only the kind bits of the mask count";
}

TEST_F(Sight, ModelListedInTwoNodesIsTestedOncePerQuery) {
    g_shapes[u"small"] = {Box(12, -5, -5, -5, 5, 5, 5)};
    g_shapes[u"wide"] = {Box(12, -30, -5, -5, 30, 5, 5)};
    // Five small ones fill the root; the wide one straddles the middle x
    // (1024) and is listed in both children.
    std::vector<SightInput> in;
    for (int i = 0; i < 5; ++i)
        in.push_back(At(u"small", 200.0f + 100.0f * float(i), 1800, 0, uint32_t(i)));
    // Spans x 994 to 1054, on both sides of the split at 1024. Its id 5 is what the count below
    // looks for.
    in.push_back(At(u"wide", 1024, 500, 0, 5));
    SightData *s = Load(Chunk(in));
    ASSERT_TRUE(s);
    const auto nodes = Nodes(Chunk(in));
    uint32_t listings = 0;
    for (const auto &n : nodes)
        for (uint32_t id : n.second)
            listings += id == 5;
    ASSERT_EQ(listings, 2u);
    EXPECT_EQ(s->modelCount, 6u) << "written to the placed models once";
    // modelTests keeps running over queries, so the test takes the difference.
    const uint32_t before = s->modelTests;
    float f;
    // The segment crosses x = 1024 at y = 499.2, inside the wide box and through both halves of
    // the map, so the query meets the model in two lists and must still test it once.
    EXPECT_EQ(SightTest(s, {900, 400, 0}, {1150, 600, 0}, 0, &f, 0.0f), 1u);
    EXPECT_EQ(s->modelTests - before, 1u);
}

TEST_F(Sight, RandomQueriesAgreeWithABruteForceTestOfEveryHull) {
    // A fixed seed keeps the scene and the queries the same from run to run.
    std::mt19937 rng(84126);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    g_shapes[u"cube"] = {Box(12, -5, -5, -5, 5, 5, 5)};
    // Two boxes that meet at z = -15, one blocking in state 1 and the other of kind 0x4 in any
    // state, so a model's hulls have to be judged one by one.
    g_shapes[u"gate"] = {Box(13, -20, -2, -15, 20, 2, 0), Box(4, -20, -1, -30, 20, 1, -15)};
    g_shapes[u"door"] = {Box(14, -3, -3, -10, 3, 3, 10)};
    g_shapes[u"low"] = {Box(4, -15, -15, -2, 15, 15, 2)};
    g_shapes[u"tall"] = {Box(8, -2, -2, -60, 2, 2, 0)};
    // The hull without planes sits between two real ones: if the build miscounted it, the last
    // blob would get the wrong planes.
    g_shapes[u"blob"] = {Blob(12, 8.0f, rng, 16), Shape{8, {}}, Blob(8, 4.0f, rng, 12)};
    const char16_t *names[] = {u"cube", u"gate", u"door", u"low", u"tall", u"blob"};
    std::vector<SightInput> in;
    for (int i = 0; i < 400; ++i) {
        const float angle = unit(rng) * 6.2831853f;
        const float tilt = (i % 5 == 0) ? unit(rng) * 0.5f : 0.0f;
        // up leans by tilt about the forward axis; forward stays level.
        const Vec3 forward{std::cos(angle), std::sin(angle), 0.0f};
        const Vec3 side{-forward.y, forward.x, 0.0f};
        // With the random forward, up is a unit vector at right angles to it, and at tilt 0 it is
        // the default (0, 0, -1).
        const Vec3 up{side.x * std::sin(tilt), side.y * std::sin(tilt), -std::cos(tilt)};
        const bool zoneLike = i % 3 == 0;  // zone placements stand unturned, without id
        in.push_back(SightInput{names[rng() % 6],
                                {unit(rng) * 2048.0f, unit(rng) * 2048.0f, (unit(rng) - 0.5f) * 20.0f},
                                zoneLike ? Vec3{0, 1, 0} : forward,
                                up,
                                0.5f + 2.5f * unit(rng),
                                zoneLike ? kSightNoId : uint32_t(1000 + i)});
    }
    const std::vector<uint8_t> chunk = Chunk(in);
    SightData *s = Load(chunk);
    ASSERT_TRUE(s);
    // The ids run from 1000 to 1399, but every third placement has none, so some of these calls
    // find nobody and must change nothing.
    for (int i = 0; i < 200; ++i)
        SightSetState(s, 1000 + rng() % 400, rng() % 3);
    TempDir dir;
    const std::string chunkPath = dir.Path() + "/sight.bin", states = dir.Path() + "/states.txt",
                      queries = dir.Path() + "/queries.txt";
    std::ofstream(chunkPath, std::ios::binary).write(reinterpret_cast<const char *>(chunk.data()), chunk.size());
    {
        // The inner scope closes the file, so the states are on disk before the script reads them.
        // They are written in the order of the placed models, one per line.
        std::ofstream st(states);
        for (uint32_t i = 0; i < s->modelCount; ++i)
            st << s->states.data[i] << '\n';
    }
    std::ofstream q(queries);
    // Nine significant digits bring a float back exactly, so the script tests the very same
    // segments.
    q.precision(9);
    uint32_t hits = 0, fatHits = 0;
    const uint32_t masks[] = {0, 4, 8, 12};
    for (int i = 0; i < 3000; ++i) {
        // Starts range from -26 to 2074, so some lie outside the map. Every tenth segment may be
        // up to 2005 long and can cross many nodes.
        const Vec3 a{unit(rng) * 2100.0f - 26.0f, unit(rng) * 2100.0f - 26.0f, (unit(rng) - 0.5f) * 60.0f};
        const float len = 5.0f + unit(rng) * (i % 10 == 0 ? 2000.0f : 300.0f);
        const float angle = unit(rng) * 6.2831853f;
        const Vec3 b{a.x + len * std::cos(angle), a.y + len * std::sin(angle), a.z + (unit(rng) - 0.5f) * 40.0f};
        const uint32_t mask = masks[rng() % 4];
        const float radius = (i % 3 == 0) ? 0.5f + unit(rng) * 6.0f : 0.0f;
        // A fraction outside 0 to 1 would show up in the file if the query failed to write one.
        float f = -1.0f;
        const uint32_t blocked = SightTest(s, a, b, mask, &f, radius);
        hits += blocked;
        fatHits += blocked && radius > 0.0f;
        q << a.x << ' ' << a.y << ' ' << a.z << ' ' << b.x << ' ' << b.y << ' ' << b.z << ' ' << mask << ' '
          << radius << ' ' << blocked << ' ' << f << '\n';
    }
    q.close();
    // Guards against a scene in which almost nothing blocks and agreement would mean little.
    EXPECT_GT(hits, 300u);
    EXPECT_GT(fatHits, 100u);
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Map/sight_model.py") + " brute " + chunkPath + " " +
                                      states + " " + queries);
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned compared = 0, skipped = 0;
    ASSERT_EQ(sscanf(run.output.c_str(), "compared %u skipped %u", &compared, &skipped), 2) << run.output;
    // The script may skip queries, but fewer than 50 of the 3000, so it cannot pass by skipping.
    EXPECT_GT(compared, 2950u) << run.output;
}

// ---------------------------------------------------------------------------
// Build.
// ---------------------------------------------------------------------------
TEST_F(Sight, HullVerticesAreTheCornersWherePlanesMeet) {
    std::mt19937 rng(84127);
    g_shapes[u"cube"] = {Box(12, -1, -2, -3, 4, 5, 6)};
    CArray<Vec3> v;
    SightHullVerticesForTest(u"cube", &v);
    // A set compares the corners without regard to order; the count of 8 below is what catches a
    // corner listed twice.
    std::set<std::vector<float>> corners;
    for (const Vec3 &p : v)
        corners.insert({p.x, p.y, p.z});
    std::set<std::vector<float>> want;
    for (float x : {-1.0f, 4.0f})
        for (float y : {-2.0f, 5.0f})
            for (float z : {-3.0f, 6.0f})
                want.insert({x, y, z});
    // Six planes give 20 triples; 12 of them hold two opposite faces and have no common point,
    // which leaves the 8 corners.
    EXPECT_EQ(v.count, 8u) << "parallel pairs skipped";
    EXPECT_EQ(corners, want);

    // A random convex hull against numpy's solutions of every triple.
    TempDir dir;
    for (int round = 0; round < 4; ++round) {
        const Shape blob = Blob(12, 3.0f, rng, 6 + round * 3);
        // The script gets the planes of the blob alone, so the hull without planes must add no
        // vertex or the counts differ.
        g_shapes[u"blob"] = {blob, Shape{12, {}}};  // a hull without planes is dropped
        CArray<Vec3> got;
        SightHullVerticesForTest(u"blob", &got);
        const std::string path = dir.Path() + "/planes.txt";
        {
            std::ofstream f(path);
            f.precision(9);
            for (const Plane &p : blob.planes)
                f << p.a << ' ' << p.b << ' ' << p.c << ' ' << p.d << '\n';
        }
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/Engine/Map/sight_model.py") + " vertices " + path);
        ASSERT_EQ(run.status, 0) << run.output;
        std::istringstream lines(run.output);
        std::vector<Vec3> want3;
        for (Vec3 p; lines >> p.x >> p.y >> p.z;)
            want3.push_back(p);
        ASSERT_EQ(got.count, want3.size()) << "round " << round;
        // Compared by index, so build and script must list the corners in the same order. The
        // tolerance covers rounding in the two solutions.
        for (uint32_t i = 0; i < got.count; ++i) {
            EXPECT_NEAR(got.data[i].x, want3[i].x, 1e-3f);
            EXPECT_NEAR(got.data[i].y, want3[i].y, 1e-3f);
            EXPECT_NEAR(got.data[i].z, want3[i].z, 1e-3f);
        }
    }
}

TEST_F(Sight, NodeListsFollowTheInsertionRule) {
    std::mt19937 rng(84128);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float sizes[] = {4, 30, 200, 700};
    const char16_t *names[] = {u"s4", u"s30", u"s200", u"s700"};
    for (int i = 0; i < 4; ++i)
        g_shapes[names[i]] = {Box(12, -sizes[i], -sizes[i] / 2, -1, sizes[i], sizes[i] / 2, 1)};
    std::vector<SightInput> in;
    TempDir dir;
    const std::string rects = dir.Path() + "/rects.txt";
    std::ofstream r(rects);
    r.precision(9);
    for (uint32_t i = 0; i < 600; ++i) {
        // About one placement in ten is of the two large sizes, the others of the two small ones,
        // so lists fill up both high and low in the tree.
        const uint32_t k = (rng() % 10 == 0) ? 2 + rng() % 2 : rng() % 2;
        const float x = unit(rng) * 2048.0f, y = unit(rng) * 2048.0f;
        in.push_back(At(names[k], x, y, 0, i));
        // The script sees bare rectangles, min x, min y, max x, max y; the line number doubles as
        // the placement's id.
        r << (-sizes[k] + x) << ' ' << (-sizes[k] / 2 + y) << ' ' << (sizes[k] + x) << ' ' << (sizes[k] / 2 + y)
          << '\n';
    }
    r.close();
    const auto nodes = Nodes(Chunk(in));
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Map/sight_model.py") + " tree " + rects +
                                      " 0 0 2048 2048");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    size_t n = 0;
    // Each line is one node in written order: its split, then its ids. The lists must match
    // exactly, order included.
    for (; std::getline(lines, line); ++n) {
        // Stops before reading past the nodes if the script prints more of them; the comparison
        // after the loop catches fewer.
        ASSERT_LT(n, nodes.size());
        std::istringstream f(line);
        float split;
        f >> split;
        std::vector<uint32_t> ids;
        for (uint32_t id; f >> id;)
            ids.push_back(id);
        EXPECT_NEAR(nodes[n].first, split, 1e-3f) << "node " << n;
        EXPECT_EQ(nodes[n].second, ids) << "node " << n;
    }
    EXPECT_EQ(n, nodes.size());
    // A tree this large shows that the rule was used over many splits.
    EXPECT_GT(n, 40u);
}

TEST_F(Sight, SixSmallPlacementsSplitTheRootAndLargeOnesStayHigh) {
    g_shapes[u"small"] = {Box(12, -5, -5, -5, 5, 5, 5)};
    g_shapes[u"big"] = {Box(12, -600, -600, -5, 600, 600, 5)};
    std::vector<SightInput> in;
    for (uint32_t i = 0; i < 5; ++i)
        in.push_back(At(u"small", 100.0f + 400.0f * float(i), 300.0f + 300.0f * float(i), 0, i));
    auto nodes = Nodes(Chunk(in));
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].second.size(), 5u) << "the first five stay in the root";
    EXPECT_EQ(nodes[0].first, 1024.0f);
    in.push_back(At(u"small", 1500, 1500, 0, 5));
    nodes = Nodes(Chunk(in));
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_TRUE(nodes[0].second.empty()) << "the sixth split the root";
    // Written order: root, child 1 (x >= 1024, split at the middle y), child 0.
    EXPECT_EQ(nodes[1].first, 1024.0f);
    // Placements 3, 4 and 5 lie at x = 1300, 1700 and 1500; 0, 1 and 2 at 100, 500 and 900.
    EXPECT_EQ(nodes[1].second, (std::vector<uint32_t>{3, 4, 5}));
    EXPECT_EQ(nodes[2].second, (std::vector<uint32_t>{0, 1, 2}));
    // More than a quarter of the root's area after the split: stays there.
    in.push_back(At(u"big", 1000, 1000, 0, 6));
    // 1200 * 1200 = 1440000 is more than a quarter of 2048 * 2048, which is 1048576.
    nodes = Nodes(Chunk(in));
    EXPECT_EQ(nodes[0].second, (std::vector<uint32_t>{6}));
}

TEST_F(Sight, PlacementsOfModelsWithoutHullsAreLeftOut) {
    // The slab between z = -1 and z = 0. It takes three planes to fix a point, so the hull has no
    // vertices and the placement no extent.
    g_shapes[u"flat"] = {Shape{12, {{0, 0, 1, 0}, {0, 0, -1, -1}}}};  // two planes: no corner
    g_shapes[u"cube"] = {Box(12, -5, -5, -5, 5, 5, 5)};
    const std::vector<uint8_t> chunk =
        Chunk({At(u"flat", 10, 10, 0, 1), At(u"missing", 20, 20, 0, 2), At(u"cube", 30, 30, 0, 3)});
    const auto nodes = Nodes(chunk);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].second, (std::vector<uint32_t>{3}));
}

TEST_F(Sight, TurnedZoneInstanceIsPlacedUnturned) {
    // A long box along the model's x: turned a quarter about its up axis it
    // would lie along y.
    g_shapes[u"log"] = {Box(12, -40, -3, -3, 40, 3, 3)};
    // Both records carry a turned forward, which the placements must drop in favour of (0, 1, 0),
    // while the last number is kept as the scale.
    const SightZoneRecord records[] = {{u"log", {500, 500, 0}, {1, 0, 0}, {0, 0, -1}, 99.0f, 1.0f},
                                       {u"log", {900, 900, 0}, {0, -1, 0}, {0, 0, -1}, 0.0f, 2.0f}};
    CArray<SightInput> inputs;
    SightAddZonePlacements(records, 2, &inputs);
    ASSERT_EQ(inputs.count, 2u);
    for (const SightInput &in : inputs) {
        EXPECT_EQ(in.forward.x, 0.0f);
        EXPECT_EQ(in.forward.y, 1.0f);
        EXPECT_EQ(in.id, kSightNoId);
    }
    EXPECT_EQ(inputs.data[1].scale, 2.0f);
    SightData *s = Load(Chunk(std::vector<SightInput>(inputs.begin(), inputs.end())));
    ASSERT_TRUE(s);
    float f;
    // Along x the log spans 460..540 at y = 500; along y it is 6 wide.
    EXPECT_EQ(SightTest(s, {530, 450, 0}, {530, 550, 0}, 0, &f, 0.0f), 1u);
    // If the turn were kept, the log would span y 460 to 540 and both results would flip. Had the
    // 99 been taken as scale, it would reach 297 to either side of y = 500 and block here too.
    EXPECT_EQ(SightTest(s, {450, 520, 0}, {550, 520, 0}, 0, &f, 0.0f), 0u);
    EXPECT_EQ(s->modelCount, 2u);
}

TEST_F(Sight, FlatAndBrokenPlacementsKeepTheTreeSmall) {
    // No thickness across x, the whole map along y: the rectangle has no
    // area, so only the depth limit stops it going down.
    g_shapes[u"sheet"] = {Box(12, 0, -1100, -5, 0, 1100, 5)};
    g_shapes[u"cube"] = {Box(12, -5, -5, -5, 5, 5, 5)};
    std::vector<SightInput> in;
    for (uint32_t i = 0; i < 40; ++i)
        in.push_back(At(u"sheet", 25.0f + 50.0f * float(i), 1024, 0, i));
    // Comparisons with a NaN are false, so such a placement fits no side of a split. It comes
    // before a good one to show that the build carries on.
    in.push_back(At(u"cube", std::nanf(""), 100, 0, 40));
    in.push_back(At(u"cube", 300, 300, 0, 41));
    const std::vector<uint8_t> chunk = Chunk(in);
    EXPECT_LT(chunk.size(), 4u << 20);
    SightData *s = Load(chunk);
    ASSERT_TRUE(s);
    // 40 sheets and the one good cube.
    EXPECT_EQ(s->modelCount, 41u) << "the placement at no number is left out";
    float f;
    // The nearest sheets stand at x = 275 and 325, so the cube alone can block this segment.
    EXPECT_EQ(SightTest(s, {300, 250, 0}, {300, 350, 0}, 0, &f, 0.0f), 1u);
}

TEST_F(Sight, WrappedQueryCounterStillTestsEveryModel) {
    g_shapes[u"cube"] = {Box(12, -5, -5, -5, 5, 5, 5)};
    SightData *s = Load(Chunk({At(u"cube", 500, 500)}));
    ASSERT_TRUE(s);
    // The next query takes the counter past its largest value to 0. Models must not then look as
    // if this query had tested them already, or the segment would pass through the cube.
    s->counter = 0xFFFFFFFFu;
    float f;
    EXPECT_EQ(SightTest(s, {400, 500, 0}, {600, 500, 0}, 0, &f, 0.0f), 1u);
    // The second query checks the first count after the wrap as well.
    EXPECT_EQ(SightTest(s, {400, 500, 0}, {600, 500, 0}, 0, &f, 0.0f), 1u);
}

TEST_F(Sight, PlacedModelsHoldTheInversePlacement) {
    g_shapes[u"cube"] = {Box(12, -5, -5, -5, 5, 5, 5)};
    const float k = std::sqrt(0.5f);
    SightInput in = At(u"cube", 300, 400, -7, 9);
    in.forward = Vec3{k, k, 0};
    in.scale = 2.0f;
    const std::vector<uint8_t> chunk = Chunk({in});
    const Tables t(chunk);
    float inverse[12];
    // A placed model is the hull set offset (4 bytes), the inverse as three rows of four floats
    // (48) and the id at byte 52.
    memcpy(inverse, &chunk[t.at.at(1).first + 4], sizeof inverse);
    float rows[3][4];
    SightPlacementRows(in, rows);
    // inverse x rows is the identity.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            // Both matrices have an implied last row 0 0 0 1, so the fourth column also takes the
            // inverse's own translation.
            float v = (j == 3) ? inverse[i * 4 + 3] : 0.0f;
            for (int m = 0; m < 3; ++m)
                v += inverse[i * 4 + m] * rows[m][j];
            EXPECT_NEAR(v, i == j ? 1.0f : 0.0f, 1e-4f) << i << "," << j;
        }
    EXPECT_EQ(U32(chunk, t.at.at(1).first + 52), 9u);
    // The model's forward (0, 1, 0) is the placement's forward in the world.
    EXPECT_NEAR(rows[0][1], k * 2.0f, 1e-6f);
    EXPECT_NEAR(rows[1][1], k * 2.0f, 1e-6f);
}

TEST_F(Sight, ExpansionKeepsTheHeaderAndWritesTheTables) {
    g_shapes[u"cube"] = {Box(12, -5, -5, -5, 5, 5, 5)};
    // The compact form is only the magic, the version and a one-byte end tag; the placements come
    // from the map's other data at expansion.
    const uint8_t compact[] = {0x54, 0x48, 0x47, 0x53, 2, 0, 0, 0, 0xff};
    MapParams settings{};
    settings.rect = MapRect{0, 0, 2048, 2048};
    CArray<uint8_t> out;
    // With no props given there is nothing to place, yet the output must still be a chunk that
    // loads.
    ASSERT_EQ(SightBloat(&settings, 0, sizeof compact, compact, nullptr, nullptr, nullptr, &out), 1);
    std::vector<uint8_t> bytes(out.data, out.data + out.count);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), std::vector<uint8_t>(compact, compact + 8));
    SightData *s = Load(bytes);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->modelCount, 0u);
    // A node's head alone: no children and an index count of 0.
    EXPECT_EQ(s->tree.count, 16u) << "an empty root";

    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    } bad[] = {{"short", {0x54, 0x48, 0x47, 0x53, 2, 0, 0}},
               {"magic", {0x54, 0x48, 0x47, 0x54, 2, 0, 0, 0, 0xff}},
               {"version", {0x54, 0x48, 0x47, 0x53, 1, 0, 0, 0, 0xff}},
               {"no end", {0x54, 0x48, 0x47, 0x53, 2, 0, 0, 0}},
               {"another record", {0x54, 0x48, 0x47, 0x53, 2, 0, 0, 0, 0x01}}};
    for (const Case &c : bad) {
        CArray<uint8_t> o;
        EXPECT_EQ(SightBloat(&settings, 0, uint32_t(c.bytes.size()), c.bytes.data(), nullptr, nullptr, nullptr, &o),
                  0)
            << c.what;
    }
}

// The same hook on top of the prop fixture, for tests that take their placements from real props.
class SightProps : public PropModuleFixture {
protected:
    void SetUp() override {
        PropModuleFixture::SetUp();
        g_shapes.clear();
        SightSetShapeReaderForTest(FakeShapes);
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp.
        SightSetShapeReaderForTest(nullptr);
        PropModuleFixture::TearDown();
    }
};

TEST_F(SightProps, PropsThatDoNotBlockSightAreLeftOut) {
    PrProps *props = Make(2048.0f, 2048.0f);
    const std::u16string cube = Model("cube");
    g_shapes[cube] = {Box(12, -5, -5, -5, 5, 5, 5)};
    Add(props, cube, Vec3{100, 100, 0}, kPrFlagNoSight);
    Add(props, cube, Vec3{300, 100, 0}, 0, 0.0f, 2.0f);
    // Gives id 77 to the prop at index 1, the second one added.
    PrAddId(props, 77, 1);
    CArray<SightInput> inputs;
    SightCollectPlacements(props, nullptr, &inputs);
    // The first prop carries the flag and is dropped; the second keeps its position, scale and id.
    ASSERT_EQ(inputs.count, 1u);
    EXPECT_EQ(inputs.data[0].position.x, 300.0f);
    EXPECT_EQ(inputs.data[0].scale, 2.0f);
    EXPECT_EQ(inputs.data[0].id, 77u);

    const uint8_t compact[] = {0x54, 0x48, 0x47, 0x53, 2, 0, 0, 0, 0xff};
    MapParams settings{};
    settings.rect = MapRect{0, 0, 2048, 2048};
    CArray<uint8_t> out;
    ASSERT_EQ(SightBloat(&settings, 0, sizeof compact, compact, props, nullptr, nullptr, &out), 1);
    const uint32_t guid[4] = {};
    // This fixture has no list of loaded objects, so the test destroys the object itself at the
    // end.
    SightData *s = SightLoad(guid, &settings, out.count, out.data);
    ASSERT_TRUE(s);
    float f;
    EXPECT_EQ(SightTest(s, {100, 50, 0}, {100, 150, 0}, 0, &f, 0.0f), 0u) << "flag 0x80";
    EXPECT_EQ(SightTest(s, {300, 50, 0}, {300, 150, 0}, 0, &f, 0.0f), 1u);
    // Scale 2 turns the half width 5 into 10, so the face is at y = 90 and (90 - 50) / 100 = 0.4.
    EXPECT_NEAR(f, 0.4f, 1e-5f) << "scaled by 2: the face at y = 90";
    SightDestroy(s);
}

}  // namespace
