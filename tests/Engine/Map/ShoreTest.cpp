// Shore lines: the Shore chunk's reader; the tile window after random camera
// paths and the strips against the python models of
// tests/worldgen/chunks_shore_sound.py; the waves against numpy; the tile
// models, the shore colour and the sight-filtered render on the recording
// graphics back end.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/ShoreInt.h"
#include "Engine/Mdl/MdlModelFixture.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace shore_test {

using Bytes = std::vector<uint8_t>;

// Appends v low byte first whatever the host's byte order, so 0x01020304 is written as 04 03 02
// 01. Every 32-bit field of the test chunks goes through here, and the tests that patch single
// bytes rely on that order and on the four-byte width.
void Put32(Bytes *b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b->push_back(uint8_t(v >> (8 * i)));
}
// Copies the float's bit pattern instead of converting its value: 0.5 must arrive as its four
// encoded bytes, not as the integer 0. A NaN gets through the same way, which the malformed
// opacity case needs.
void PutF(Bytes *b, float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    Put32(b, v);
}

// One chain as the test chunk writer takes it. The tests fill it by position (points, closed,
// height, opacity, frequency, texture), so reordering the members would silently change what they
// mean. The defaults make a chain that loads once it has two points.
struct Chain {
    std::vector<ShorePoint> points;
    uint32_t closed = 0;
    float height = 6.0f, opacity = 1.0f, frequency = 0.5f;
    uint32_t texture = 0;
};

// Writes a 12-byte header of magic, version and chain count, then the chains one after another.
// The first chain therefore has its closed flag at byte 12, height at 16, opacity at 20, frequency
// at 24, point count at 28 and points from 32. The version and end parameters exist so that a test
// can spoil just that part.
Bytes ShoreChunk(const std::vector<Chain> &chains, uint32_t version = kShoreVersion, bool end = true) {
    Bytes b;
    Put32(&b, kShoreMagic);
    Put32(&b, version);
    Put32(&b, uint32_t(chains.size()));
    for (const Chain &c : chains) {
        Put32(&b, c.closed);
        PutF(&b, c.height);
        PutF(&b, c.opacity);
        PutF(&b, c.frequency);
        Put32(&b, uint32_t(c.points.size()));
        for (const ShorePoint &p : c.points) {
            PutF(&b, p.x);
            PutF(&b, p.y);
        }
        Put32(&b, c.texture);
    }
    // The end record is five bytes, a one-byte tag and a 32-bit zero, so its tag always sits at
    // size() - 5.
    if (end) {
        b.push_back(0xFF);
        Put32(&b, 0);
    }
    return b;
}

// Names lie back to back, each with its own terminator; the literal's implicit zero follows the
// last one and closes the list. A chain's texture number counts names from 0, so 1 is surf.tga and
// 2 is past the end.
const char16_t kTextures[] = u"shore\\foam.tga\0shore\\surf.tga\0";

MapParams Settings(float minX, float minY, float maxX, float maxY) {
    MapParams s{};
    s.rect = MapRect{minX, minY, maxX, maxY};
    return s;
}

// Reads the whole file without its line ends. A file that can't be opened gives an empty list, not
// an error.
std::vector<std::string> Lines(const std::string &path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Runs the Python model in the given mode, which leaves its files in dir. Success returns an empty
// string and failure the script's output with its status, so comparing the result with "" prints
// the reason when the script fails.
std::string Model(const std::string &mode, const std::string &dir, const std::string &seed = "") {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Map/shore_sound_model.py") + " " + mode + " " +
                                      dir + " " + seed);
    return run.status == 0 ? std::string() : run.output + " (status " + std::to_string(run.status) + ")";
}

// Keeps every shore object a test makes and puts the shared state back afterwards: the build hook
// and the visibility grid belong to no single object, so what one test leaves in them would reach
// the next.
class ShoreTest : public MdlModelFixture {
protected:
    void TearDown() override {
        // The shore objects go before the base fixture is torn down, while the set-up they were
        // made under still stands.
        for (ShoreLines *s : made)
            ShoreDestroy(s);
        made.clear();
        ShoreSetBuildHookForTest(nullptr);
        ClearVis();
        MdlModelFixture::TearDown();
    }
    // The default map is 30720 units square, ten tiles of 3072 each way with tile (0, 0) at the
    // origin. A refused chunk returns null and is not recorded, so the malformed cases leave
    // nothing to destroy.
    ShoreLines *Load(const Bytes &chunk, const MapParams &settings = Settings(0, 0, 30720, 30720)) {
        ShoreLines *s = ShoreLoad(&settings, uint32_t(chunk.size()), chunk.data(), kTextures);
        if (s)
            made.push_back(s);
        return s;
    }
    // The engine hands out its visibility level read-only; the cast lets a test mark cells as seen
    // directly, without running the visibility pass.
    static uint32_t *VisGrid() { return const_cast<uint32_t *>(MapGetVisLevel(0, kShoreVisLevel, nullptr)); }
    static void ClearVis() {
        const uint32_t *end = nullptr;
        uint32_t *g = VisGrid();
        // The third argument receives the address one past the level's last word, which gives the
        // number of words to clear.
        MapGetVisLevel(0, kShoreVisLevel, &end);
        memset(g, 0, size_t(end - g) * sizeof(uint32_t));
    }
    // Each row takes MapVisLevelWords words of 32 columns, lowest bit first. Column 13 of row 11
    // is bit 13 of the first word of row 11; column 40 would be bit 8 of the second word.
    static void SetVis(uint32_t column, uint32_t row) {
        VisGrid()[size_t(row) * MapVisLevelWords(kShoreVisLevel) + column / 32] |= 1u << (column % 32);
    }

    std::vector<ShoreLines *> made;
};

// ---------------------------------------------------------------------------
// The chunk.
// ---------------------------------------------------------------------------
TEST_F(ShoreTest, LoadKeepsChainsWithTheirBoxesAndTextureNames) {
    Chain a{{{10, 20}, {-5, 40}, {30, 35}}, 1, 4.0f, 0.5f, 0.25f, 1};
    Chain b{{{100, 100}, {200, 100}}};
    ShoreLines *s = Load(ShoreChunk({a, b}));
    ASSERT_TRUE(s);
    ASSERT_EQ(s->chains.count, 2u);
    const ShoreChain &c = *s->chains[0];
    EXPECT_EQ(c.closed, 1u);
    EXPECT_EQ(c.height, 4.0f);
    EXPECT_EQ(c.opacity, 0.5f);
    EXPECT_EQ(c.frequency, 0.25f);
    EXPECT_EQ(c.points.count, 3u);
    // The box takes each limit on its own: x runs from -5 to 30 and y from 20 to 40, although no
    // single point lies at (-5, 20).
    EXPECT_EQ((std::vector<float>{c.minX, c.minY, c.maxX, c.maxY}), (std::vector<float>{-5, 20, 30, 40}));
    EXPECT_EQ(std::u16string(c.texture), u"shore\\surf.tga");
    EXPECT_EQ(c.textureWidth, 0u) << "read when a tile first needs it";
}

TEST_F(ShoreTest, MalformedChunksFailTheLoad) {
    // Each case changes one thing in this valid chain, so a refusal can only come from that
    // change.
    const Chain good{{{0, 0}, {10, 0}}};
    Chain opacityHigh = good, opacityLow = good, opacityNan = good, onePoint = good, texture = good;
    opacityHigh.opacity = 1.5f;
    opacityLow.opacity = -0.01f;
    // NaN compares false against both 0 and 1, so a reader that only rejected values below 0 or
    // above 1 would let it through.
    opacityNan.opacity = std::nanf("");
    onePoint.points.resize(1);
    texture.texture = 2;  // the list holds two names
    Bytes badMagic = ShoreChunk({good});
    badMagic[3] ^= 1;
    Bytes badEnd = ShoreChunk({good});
    badEnd[badEnd.size() - 5] = 0;
    Bytes hugeCount = ShoreChunk({good});
    // The low and high bytes of the count change and the middle two stay 0, so 2 becomes
    // 0x7F0000FF. At eight bytes a point that also overflows 32 bits, so a size computed in 32
    // bits could look small enough to fit.
    hugeCount[28] = 0xFF;  // the chain's point count: far more points than there are bytes
    hugeCount[31] = 0x7F;
    const std::vector<std::pair<const char *, Bytes>> cases = {
        {"opacity 1.5", ShoreChunk({opacityHigh})},
        {"opacity below 0", ShoreChunk({opacityLow})},
        {"opacity NaN", ShoreChunk({opacityNan})},
        {"one point", ShoreChunk({onePoint})},
        {"texture index past the list", ShoreChunk({texture})},
        {"version 2", ShoreChunk({good}, 2)},
        {"magic", badMagic},
        {"no end record", ShoreChunk({good}, kShoreVersion, false)},
        {"end record tag", badEnd},
        {"points past the end", hugeCount},
        {"empty", Bytes{}},
    };
    for (const auto &[what, bytes] : cases)
        EXPECT_EQ(Load(bytes), nullptr) << what;
    // Two chains, so the cuts fall inside every kind of field, also between chains and within the
    // end record. Every proper prefix must fail; loading the full chunk below shows that the cut
    // alone was the cause.
    const Bytes full = ShoreChunk({good, good});
    for (size_t cut = 0; cut < full.size(); ++cut)
        EXPECT_EQ(Load(Bytes(full.begin(), full.begin() + long(cut))), nullptr) << "cut at " << cut;
    // No chains at all is still a valid chunk as long as the header and end record are there.
    EXPECT_TRUE(Load(ShoreChunk({})));
    EXPECT_TRUE(Load(full));
}

// ---------------------------------------------------------------------------
// The window.
// ---------------------------------------------------------------------------
std::vector<std::pair<int32_t, int32_t>> *g_built = nullptr;
void RecordBuild(int32_t x, int32_t y) {
    g_built->push_back({x, y});
}

// Replays the model's camera steps and compares, move by move, the tiles built with the tiles the
// model says entered the window. A tile built too early, too late or not at all shows up under its
// step.
TEST_F(ShoreTest, TheWindowBuildsEachEnteringTileOnceOnRandomCameraPaths) {
    std::vector<std::pair<int32_t, int32_t>> built;
    g_built = &built;
    uint32_t entered = 0;
    ShoreSetBuildHookForTest(RecordBuild);
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        TempDir dir;
        ASSERT_EQ(Model("window", dir.Path(), std::to_string(seed)), "");
        std::istringstream rect(Lines(dir.Path() + "/rect.txt")[0]);
        float r[4];
        rect >> r[0] >> r[1] >> r[2] >> r[3];
        const MapParams settings = Settings(r[0], r[1], r[2], r[3]);
        ShoreLines *s = ShoreCreate(&settings);
        made.push_back(s);
        std::vector<std::string> got;
        uint32_t step = 0;
        for (const std::string &line : Lines(dir.Path() + "/steps.txt")) {
            std::istringstream in(line);
            float x = 0, y = 0;
            in >> x >> y;
            // Emptied before each move, so it holds only what this one update built.
            built.clear();
            ShoreUpdate(s, Vec3{x, y, -100.0f}, 0.03f, 0.0f);
            got.push_back("step " + std::to_string(step++));
            // The set drops duplicates, so a smaller size than the vector's means a repeated
            // build. It also sorts by x and then y, which keeps the comparison with the model
            // independent of the order in which tiles are built.
            std::set<std::pair<int32_t, int32_t>> unique(built.begin(), built.end());
            EXPECT_EQ(unique.size(), built.size()) << "a tile built twice in one move";
            for (const auto &[tx, ty] : unique)
                got.push_back(std::to_string(tx) + " " + std::to_string(ty));
            entered += uint32_t(built.size());
            // The window is the 10 x 10 (or fewer) tiles around the camera.
            const ShoreTileRect &w = s->map.window;
            EXPECT_LE(w.x1 - w.x0, 10);
            EXPECT_LE(w.y1 - w.y0, 10);
        }
        EXPECT_EQ(got, Lines(dir.Path() + "/want.txt")) << "seed " << seed;
    }
    // Summed over all seeds: without it, paths that stayed in one place could match the model
    // while testing next to nothing.
    EXPECT_GT(entered, 100u) << "the paths cross tiles";
}

// ---------------------------------------------------------------------------
// The waves.
// ---------------------------------------------------------------------------
TEST_F(ShoreTest, PhasesWavePositionsAndAlphasMatchNumpy) {
    TempDir dir;
    ASSERT_EQ(Model("waves", dir.Path()), "");
    uint32_t n = 0;
    for (const std::string &line : Lines(dir.Path() + "/want.txt")) {
        std::istringstream in(line);
        // Two inputs for ShorePhases, then the six expected results in the order of got below:
        // both phases, then position and alpha for layer 1 and for layer 0.
        double v[8];
        for (double &x : v)
            in >> x;
        float p1 = 0, p0 = 0, w1 = 0, a1 = 0, w0 = 0, a0 = 0;
        ShorePhases(float(v[0]), float(v[1]), &p1, &p0);
        ShoreWave(p1, &w1, &a1);
        ShoreWave(p0, &w0, &a0);
        const float got[6] = {p1, p0, w1, a1, w0, a0};
        // The tolerance is relative for large values and absolute below 1: 100 may be off by
        // 0.001, 0.2 by 0.00001.
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(got[i], v[2 + i], 1e-5 * std::max(1.0, std::fabs(v[2 + i]))) << line << " value " << i;
        ++n;
    }
    // A short or empty file would otherwise pass with few or no comparisons.
    EXPECT_EQ(n, 42u);
    float w = 0, a = 0;
    ShoreWave(0.0f, &w, &a);
    EXPECT_EQ(w, -1.0f);
    EXPECT_EQ(a, 0.5f);
}

// ---------------------------------------------------------------------------
// The strips.
// ---------------------------------------------------------------------------
TEST_F(ShoreTest, StripsMatchThePythonModelAcrossTiles) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        TempDir dir;
        ASSERT_EQ(Model("strips", dir.Path(), std::to_string(seed)), "");
        const Bytes chunk = ReadFileBytes(dir.Path() + "/shore.bin");
        const MapParams settings = Settings(-6144, -6144, 6144, 6144);
        ShoreLines *s = ShoreLoad(&settings, uint32_t(chunk.size()), chunk.data(), u"shore.tga\0");
        ASSERT_TRUE(s);
        made.push_back(s);
        const std::vector<std::string> sizes = Lines(dir.Path() + "/sizes.txt");
        ASSERT_EQ(sizes.size(), s->chains.count);
        // Texture sizes are normally read when a tile first needs them. The strips are built
        // directly here, so the model's sizes are put in by hand first; the width of a strip and
        // its u depend on them.
        for (uint32_t i = 0; i < s->chains.count; ++i) {
            std::istringstream in(sizes[i]);
            in >> s->chains[i]->textureWidth >> s->chains[i]->textureHeight;
        }
        const std::vector<std::string> want = Lines(dir.Path() + "/want.txt");
        // Both arrays are reused for every strip, so the exact counts below also catch vertices or
        // indices left over from the one before.
        CArray<ShoreVertex> vertices;
        CArray<uint16_t> indices;
        uint32_t strips = 0;
        // Each record is a header line, nv vertex lines and one index line, and at moves past them
        // as they are read. The counts are asserted, not just expected, because a wrong one would
        // make the loops below read outside the arrays.
        for (size_t at = 0; at < want.size();) {
            std::istringstream head(want[at++]);
            std::string word;
            uint32_t chain = 0, nv = 0, ni = 0;
            int32_t tx = 0, ty = 0;
            head >> word >> chain >> tx >> ty >> nv >> ni;
            const ShoreRect tile{float(tx) * 3072, float(ty) * 3072, float(tx + 1) * 3072, float(ty + 1) * 3072};
            const bool any = ShoreStripGeometry(tile, *s->chains[chain], &vertices, &indices);
            const std::string where = "seed " + std::to_string(seed) + " chain " + std::to_string(chain) +
                                      " tile " + std::to_string(tx) + "," + std::to_string(ty);
            EXPECT_EQ(any, nv != 0) << where;
            ASSERT_EQ(vertices.count, nv) << where;
            ASSERT_EQ(indices.count, ni) << where;
            strips += any;
            for (uint32_t v = 0; v < nv; ++v) {
                std::istringstream in(want[at++]);
                double x, y, z, u, vv;
                uint32_t argb;
                in >> x >> y >> z >> argb >> u >> vv;
                const ShoreVertex &g = vertices[v];
                const double tol = 1e-5;
                EXPECT_NEAR(g.x, x, tol * std::max(1.0, std::fabs(x))) << where << " vertex " << v;
                EXPECT_NEAR(g.y, y, tol * std::max(1.0, std::fabs(y))) << where << " vertex " << v;
                EXPECT_NEAR(g.z, z, tol * std::max(1.0, std::fabs(z))) << where << " vertex " << v;
                // Colour and v must match exactly, while positions and u pass through longer float
                // arithmetic and get a tolerance.
                EXPECT_EQ(g.color, argb) << where << " vertex " << v;
                EXPECT_NEAR(g.u, u, tol * std::max(1.0, std::fabs(u))) << where << " vertex " << v;
                EXPECT_EQ(g.v, float(vv)) << where << " vertex " << v;
            }
            // The index line is present even for a chain with no strip in the tile, so it is
            // consumed whatever ni is; skipping it would put every later record out of step.
            std::istringstream in(want[at++]);
            for (uint32_t i = 0; i < ni; ++i) {
                uint32_t index = 0;
                in >> index;
                EXPECT_EQ(indices[i], index) << where << " index " << i;
            }
        }
        EXPECT_GT(strips, 20u) << "chains cross the tiles";
    }
}

// A chain ready for ShoreStripGeometry without a chunk or a texture file. Its box, frequency and
// texture name stay zero. The caller frees the points with ArrayDestroy.
ShoreChain MakeChain(std::vector<ShorePoint> points, uint32_t closed, float opacity = 1.0f,
                     uint32_t textureHeight = 128) {
    ShoreChain c{};
    c.closed = closed;
    c.height = 5.0f;
    c.opacity = opacity;
    c.textureWidth = 128;
    c.textureHeight = textureHeight;
    for (const ShorePoint &p : points)
        ArrayPush(&c.points, p);
    return c;
}

constexpr ShoreRect kTile{0, 0, 3072, 3072};

TEST_F(ShoreTest, AnOpenChainOfTwoPointsIsClearAtBothEnds) {
    ShoreChain c = MakeChain({{100, 100}, {400, 100}}, 0);
    CArray<ShoreVertex> v;
    CArray<uint16_t> i;
    ASSERT_TRUE(ShoreStripGeometry(kTile, c, &v, &i));
    // Each point gives a pair of vertices, outer at the even and inner at the odd position, and
    // each segment two triangles: two points make 4 vertices and 6 indices.
    ASSERT_EQ(v.count, 4u);
    EXPECT_EQ(i.count, 6u);
    for (const ShoreVertex &x : v)
        EXPECT_EQ(x.color >> 24, 0u);
    // Three points: the middle inner vertex carries the edge colour.
    ShoreChain three = MakeChain({{100, 100}, {400, 100}, {700, 150}}, 0, 0.5f);
    ASSERT_TRUE(ShoreStripGeometry(kTile, three, &v, &i));
    ASSERT_EQ(v.count, 6u);
    uint32_t edged = 0;
    for (const ShoreVertex &x : v)
        edged += (x.color >> 24) == 127;
    EXPECT_EQ(edged, 1u) << "floor(0.5 x 255) on the middle inner vertex only";
    ArrayDestroy(&c.points);
    ArrayDestroy(&three.points);
}

TEST_F(ShoreTest, AClosedChainOfThreeRepeatsItsFirstPairAndRunsUAlongTheLoop) {
    ShoreChain c = MakeChain({{100, 100}, {900, 100}, {500, 700}}, 1);
    CArray<ShoreVertex> v;
    CArray<uint16_t> i;
    ASSERT_TRUE(ShoreStripGeometry(kTile, c, &v, &i));
    // Closing the loop adds a fourth pair at the first point's position, because that point needs
    // a second u at the far end of the loop: 4 pairs make 8 vertices, 3 segments 18 indices.
    ASSERT_EQ(v.count, 8u);
    EXPECT_EQ(i.count, 18u);
    // The pairs keep their positions through the winding fix: the inner
    // vertices (odd) are never exchanged.
    EXPECT_EQ(v[7].x, 100.0f);
    EXPECT_EQ(v[7].y, 100.0f);
    for (uint32_t k = 1; k + 2 < v.count; k += 2)
        EXPECT_LT(v[k].u, v[k + 2].u) << "pair " << k / 2;
    // The loop's length, about 800 + 721 + 721 units, in texture widths.
    EXPECT_NEAR(v[7].u, (800.0 + 2 * std::sqrt(400.0 * 400 + 600.0 * 600)) * 1.1666666 / 128, 0.05);
    ArrayDestroy(&c.points);
}

TEST_F(ShoreTest, A256PixelTextureGivesAStripAbout219UnitsWide) {
    ShoreChain c = MakeChain({{100, 100}, {400, 100}, {700, 100}}, 0, 1.0f, 256);
    CArray<ShoreVertex> v;
    CArray<uint16_t> i;
    ASSERT_TRUE(ShoreStripGeometry(kTile, c, &v, &i));
    // The middle pair: its outer vertex straight out from the inner one
    // (the winding fix may move outer records, so find the pair by u).
    const ShoreVertex &inner = v[3];
    // Stays 0 if no outer vertex shares the inner one's u, so a missing partner fails the width
    // check. The expected width is 6/7 of the texture's height: 256 x 6 / 7 = 219.43.
    float width = 0.0f;
    for (const ShoreVertex &x : v)
        if (x.v == 1.0f && x.u == inner.u)
            width = std::hypot(x.x - inner.x, x.y - inner.y);
    EXPECT_NEAR(width, 219.43, 0.01);
    EXPECT_EQ(inner.z, 4.0f) << "h - 1";
    ArrayDestroy(&c.points);
}

TEST_F(ShoreTest, ASegmentLeavingTheTileClosesThereAndTheNextTileStartsAtItsEnd) {
    // A segment belongs whole to the tile its first point lies in. The border is at x = 3072, so
    // 3000 to 3200 goes to the first tile and 3200 to 3400 to the second; the strips meet at 3200
    // with neither gap nor overlap.
    ShoreChain c = MakeChain({{3000, 100}, {3200, 100}, {3400, 100}}, 0);
    CArray<ShoreVertex> v;
    CArray<uint16_t> i;
    ASSERT_TRUE(ShoreStripGeometry(kTile, c, &v, &i));
    ASSERT_EQ(v.count, 4u);
    EXPECT_EQ(v[3].x, 3200.0f) << "the closing pair at the segment's end";
    ASSERT_TRUE(ShoreStripGeometry(ShoreRect{3072, 0, 6144, 3072}, c, &v, &i));
    ASSERT_EQ(v.count, 4u);
    EXPECT_EQ(v[1].x, 3200.0f);
    EXPECT_FALSE(ShoreStripGeometry(ShoreRect{0, 3072, 3072, 6144}, c, &v, &i)) << "no segment starts there";
    ArrayDestroy(&c.points);
}

// ---------------------------------------------------------------------------
// Tiles, light and render on the graphics back end.
// ---------------------------------------------------------------------------
const GrModelPart &Part(HGrModel model, uint32_t part) {
    return GrModelFromHandle(model)->parts[part];
}

TEST_F(ShoreTest, TilesAnimateBothLayersAndScrollKeepsTheirModels) {
    // Both chains start in tile (0, 0), so they become parts 0 and 1 of each layer's model, in
    // chunk order. Part j scrolls through texture transform j.
    Chain still{{{1000, 1000}, {2000, 1200}}, 0, 6.0f, 1.0f, 0.0f};
    Chain moving{{{1500, 1500}, {2500, 1600}, {2600, 2500}}, 0, 6.0f, 1.0f, 0.5f};
    ShoreLines *s = Load(ShoreChunk({still, moving}));
    ASSERT_TRUE(s);
    ShoreUpdate(s, Vec3{1500, 1500, -300}, 0.5f, -20.0f);
    const ShoreTile &t = s->map.grid[0];
    ASSERT_EQ(t.partCount, 2u);
    ASSERT_TRUE(t.layer1 && t.layer0);
    EXPECT_EQ(s->chains[0]->textureWidth, 128u) << "an unreadable texture lays out as 128 x 128";
    // Frequency 0: phase 0.5 on both layers, w = 0.0625, alpha 0.9.
    for (HGrModel m : {t.layer1, t.layer0}) {
        EXPECT_EQ(Part(m, 0).color, 0xE5FFFFFFu) << "floor(0.9 x 255) = 229";
        EXPECT_NEAR(GrModelFromHandle(m)->textureTransforms[0].m[1][3], 0.0625f, 1e-6f);
    }
    // Layer 0 is shifted along u, so the two layers don't show the same stretch of texture at the
    // same place.
    EXPECT_EQ(GrModelFromHandle(t.layer0)->textureTransforms[0].m[0][3], -0.65f);
    EXPECT_EQ(GrModelFromHandle(t.layer1)->textureTransforms[0].m[0][3], 0.0f);
    // Period 2 at clock 0.5: layer 1 at phase 0.25, layer 0 at 0.75.
    float w = 0, a = 0;
    ShoreWave(0.25f, &w, &a);
    EXPECT_NEAR(GrModelFromHandle(t.layer1)->textureTransforms[1].m[1][3], w, 1e-6f);
    EXPECT_EQ(Part(t.layer1, 1).color >> 24, uint32_t(std::floor(a * 255.0f)));
    ShoreWave(0.75f, &w, &a);
    EXPECT_EQ(Part(t.layer0, 1).color >> 24, uint32_t(std::floor(a * 255.0f)));
    // The water's negative offset lifts the models.
    EXPECT_EQ(GrModelGetTransform(GrModelFromHandle(t.layer1), 0)->m[2][3], -20.0f);
    // One tile east: tile (0, 0) stays built in its new cell with the same
    // models; the window's origin moves on by one.
    const HGrModel kept = t.layer1;
    // The window starts five tiles before the camera's. At tile 6 it starts at 1 and drops tile
    // (0, 0); back at tile 5 it starts at 0 and must build that tile again. At tile 4 the map's
    // edge holds the start at 0, so nothing is rebuilt.
    ShoreUpdate(s, Vec3{1500 + 3072 * 6, 1500, -300}, 0.0f, 0.0f);
    EXPECT_EQ(s->map.window.x0, 1);
    ShoreUpdate(s, Vec3{1500 + 3072 * 5, 1500, -300}, 0.0f, 0.0f);
    EXPECT_EQ(s->map.window.x0, 0);
    EXPECT_EQ(s->map.grid[0].layer1 == kept, false) << "tile 0 left the window and was rebuilt";
    ASSERT_TRUE(s->map.grid[0].layer1);
    const HGrModel rebuilt = s->map.grid[0].layer1;
    ShoreUpdate(s, Vec3{1500 + 3072 * 4, 1600, -300}, 0.0f, 0.0f);  // within the same window
    EXPECT_EQ(s->map.grid[0].layer1, rebuilt);
}

TEST_F(ShoreTest, TheStageTableMaterialIsTriedOnceAndARefusalFallsBackForGood) {
    const Chain west{{{1000, 1000}, {2000, 1200}}};
    const Chain east{{{4000, 1000}, {5000, 1200}}, 0, 6.0f, 1.0f, 0.5f, 1};
    uint32_t implIds[2] = {0, 0};
    // The accepting run has to come first: the failure result set for the second run stays in
    // force for the rest of the test. Each run loads a new object, since the outcome is remembered
    // per object.
    for (uint32_t refuse = 0; refuse < 2; ++refuse) {
        if (refuse)
            backEnd.results[DDI_CMD_PREPARE_PROGRAM] = kDdiFailed;
        ShoreLines *s = Load(ShoreChunk({west, east, west, east}));
        ASSERT_TRUE(s);
        // The back end's record covers the whole test, so only commands from here on count for
        // this update.
        const size_t before = backEnd.seen.size();
        ShoreUpdate(s, Vec3{1500, 1500, -300}, 0.1f, 0.0f);
        uint32_t prepares = 0;
        for (size_t i = before; i < backEnd.seen.size(); ++i)
            prepares += backEnd.seen[i].code == DDI_CMD_PREPARE_PROGRAM;
        EXPECT_EQ(prepares, 1u) << "asked once for the object's first strip";
        EXPECT_EQ(s->map.materialMode, refuse ? 0u : uint32_t(kShoreMaterialAccepted));
        // Every strip of the object has the same form of material (part j
        // reads texture transform j, so parts compare by number).
        const ShoreTile &a = s->map.grid[0], &b = s->map.grid[1];
        ASSERT_EQ(a.partCount, 2u);
        ASSERT_EQ(b.partCount, 2u);
        implIds[refuse] = Part(a.layer1, 0).implId;
        EXPECT_EQ(Part(b.layer1, 0).implId, implIds[refuse]);
        EXPECT_EQ(Part(b.layer0, 0).implId, implIds[refuse]);
        EXPECT_NE(Part(a.layer1, 1).implId, implIds[refuse]) << "a transform of its own";
    }
    EXPECT_NE(implIds[0], implIds[1]) << "the fallback is the single-layer form";
}

TEST_F(ShoreTest, ShoreColourComesFromTheLightsClampedToAByte) {
    ShoreLines *s = Load(ShoreChunk({}));
    ASSERT_TRUE(s);
    // Bytes blue, green, red; the shore colour is red, green, blue.
    const uint8_t first[3] = {10, 128, 255}, second[3] = {201, 50, 100};
    // The first light is scaled by its factor times the direction's z, here 1.0 x 0.3; the second
    // by its factor alone.
    ShoreSetLight(s, Vec3{0, 0, 0.3f}, first, 1.0f, second, 0.55f);
    // floor(255 (c2 + 0.3 c1)) = floor(0.55 second + 0.3 first).
    EXPECT_EQ(s->map.color[0], 131);  // 55 + 76.5
    EXPECT_EQ(s->map.color[1], 65);   // 27.5 + 38.4
    EXPECT_EQ(s->map.color[2], 113);  // 110.55 + 3
    // Red would be 0.1 x 100 - 2 x 255 = -500. Converting that to a byte without the clamp would
    // give some unrelated colour.
    ShoreSetLight(s, Vec3{0, 0, -1.0f}, first, 2.0f, second, 0.1f);
    EXPECT_EQ(s->map.color[0], 0) << "a negative light sum gives 0";
    EXPECT_EQ(s->map.color[1], 0);
    ShoreSetLight(s, Vec3{0, 0, 1.0f}, first, 3.0f, second, 1.0f);
    EXPECT_EQ(s->map.color[0], 255) << "and a sum above 1 gives 255";
}

TEST_F(ShoreTest, RenderHandsOnlyTheSeenTilesNorthToSouth) {
    // Two chains in tiles (0, 0) and (1, 1) of a 10 x 10 map.
    Chain south{{{1000, 1000}, {2000, 1200}}};
    Chain north{{{4000, 4000}, {5000, 4200}}};
    ShoreLines *s = Load(ShoreChunk({south, north}));
    ASSERT_TRUE(s);
    ShoreUpdate(s, Vec3{1500, 1500, -300}, 0.1f, 0.0f);
    // Rendering appends to the caller's list and returns how many models it added, two per seen
    // tile. The null pushed below stands for earlier content and must keep its place at index 0.
    CArray<void *> list;
    EXPECT_EQ(ShoreRender(s, &list), 0u) << "nothing seen";
    // The camera's block: column 0, row 9 from the top; tile (0, 0) is bit
    // (12, 12), tile (1, 1) bit (13, 11).
    SetVis(12, 12);
    SetVis(13, 11);
    ArrayPush(&list, static_cast<void *>(nullptr));  // what the list held before
    EXPECT_EQ(ShoreRender(s, &list), 4u);
    ASSERT_EQ(list.count, 5u);
    // The grid is stored in rows of 11 cells, so with the window starting at tile (0, 0), tile (1,
    // 1) is cell 1 + 11.
    const ShoreTile &a = s->map.grid[0], &b = s->map.grid[1 + 11];
    EXPECT_EQ(list[1], static_cast<void *>(b.layer1)) << "the northern row first";
    EXPECT_EQ(list[2], static_cast<void *>(b.layer0));
    EXPECT_EQ(list[3], static_cast<void *>(a.layer1));
    EXPECT_EQ(list[4], static_cast<void *>(a.layer0));
    ArrayDestroy(&list);
}

}  // namespace shore_test
