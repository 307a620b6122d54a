// The sky's and the cloud layer's geometry and arithmetic against the ring
// tables and a python model (env_sky_model.py): the dome and the disc, the
// weight lists' top two and keys, the haze constant, the inner dome's
// scale, the cloud alpha texels over a terrain's heights, the layer's alpha
// by the camera's height and the camera light's direction.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Map/EnvInt.h"
#include "Engine/Map/EnvSkyInt.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnPriv.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Tests the sky, sun, cloud and camera light functions against two kinds of expectation: files a
// Python script computes separately, and figures worked out in the tests themselves. The
// script-backed tests share one path: make a temporary folder, run Model with a mode word and file
// names, then read the file the script left there. Meshes pass through ReadMesh to ExpectSameMesh,
// while cloud texels and light directions are read in place. Input files must be closed before
// Model runs, and its output can be opened only afterwards. A failing script is reported with its
// output but does not stop the test.
std::string Model(const std::string &args) {
    const std::string script = VdSourcePath("/tests/Engine/Map/env_sky_model.py");
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + script + " " + args);
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
}

// The wanted indices are 32 bits wide although the engine's are 16, so a value too large for 16
// bits shows up as a mismatch instead of wrapping.
struct Mesh {
    std::vector<EnvVertex> vertices;
    std::vector<uint32_t> indices;
};

// The file carries no counts: vertexCount lines of position, hex colour and u v come first, then
// indices up to the end. Too small a count would turn the next vertex's numbers into indices.
Mesh ReadMesh(const std::string &path, uint32_t vertexCount) {
    Mesh m;
    std::ifstream in(path);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        EnvVertex v{};
        std::string colour;
        double x, y, z, u, w;
        in >> x >> y >> z >> colour >> u >> w;
        // The colour is hex with alpha in the top byte, as in 0xFF010101. An empty colour, as
        // after a failed open, makes std::stoul throw instead of yielding a zero vertex.
        v = EnvVertex{float(x), float(y), float(z), uint32_t(std::stoul(colour, nullptr, 16)), float(u), float(w)};
        m.vertices.push_back(v);
    }
    uint32_t index;
    while (in >> index)
        m.indices.push_back(index);
    return m;
}

// Colours and indices must match exactly. Positions get a tolerance because they run to tens of
// thousands, where neighbouring floats lie about 0.004 apart; 0.02 is some five such steps.
void ExpectSameMesh(const Mesh &want, const EnvVertex *vertices, const uint16_t *indices, uint32_t vertexCount,
                    uint32_t indexCount, float positionTolerance) {
    // The two size checks come first because the loops index both sides by the passed counts.
    ASSERT_EQ(want.vertices.size(), vertexCount);
    ASSERT_EQ(want.indices.size(), indexCount);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        const EnvVertex &w = want.vertices[i], &g = vertices[i];
        EXPECT_NEAR(g.x, w.x, positionTolerance);
        EXPECT_NEAR(g.y, w.y, positionTolerance);
        EXPECT_NEAR(g.z, w.z, positionTolerance);
        EXPECT_EQ(g.colour, w.colour);
        EXPECT_NEAR(g.u, w.u, 1e-6f);
        EXPECT_NEAR(g.v, w.v, 1e-6f);
    }
    for (uint32_t i = 0; i < indexCount; ++i)
        EXPECT_EQ(indices[i], want.indices[i]) << "index " << i;
}

TEST(EnvSkyGeometry, DomeMatchesTheRingTable) {
    const TempDir folder;
    const std::string path = folder.Path() + "/dome.txt";
    // The radius is written out for the script and has to agree with kEnvSkyRadius, which the
    // engine side uses below.
    Model("dome 33941 " + path);
    const Mesh want = ReadMesh(path, kEnvDomeVertexCount);
    std::vector<EnvVertex> vertices(kEnvDomeVertexCount);
    std::vector<uint16_t> indices(kEnvDomeIndexCount);
    EnvDomeVertices(kEnvSkyRadius, vertices.data());
    EnvRingIndices(kEnvDomeRings, indices.data());
    // Literal counts catch a changed ring table even if script and engine change together: 264 is
    // 11 rings of 24 vertices, 1380 is 10 x 23 x 6.
    EXPECT_EQ(kEnvDomeVertexCount, 264u);
    EXPECT_EQ(kEnvDomeIndexCount, 1380u);
    ExpectSameMesh(want, vertices.data(), indices.data(), kEnvDomeVertexCount, kEnvDomeIndexCount, 0.02f);
    // The foot ring is the darkest grey the table allows, the roof's centre
    // nearly white; the wall stands up to the radius (up is -z).
    EXPECT_EQ(vertices[0].colour, 0xFF010101u);
    // Vertices lie ring by ring, 24 to a ring, so 10 * 24 is the first vertex of the eleventh and
    // last ring, and 5 * 24 below starts the sixth.
    EXPECT_EQ(vertices[10 * 24].colour, 0xFFFEFEFEu);
    EXPECT_FLOAT_EQ(vertices[5 * 24].z, -kEnvSkyRadius);
}

TEST(EnvSkyGeometry, CloudDiscMatchesItsRings) {
    const TempDir folder;
    const std::string path = folder.Path() + "/disc.txt";
    Model("disc " + path);
    const Mesh want = ReadMesh(path, kEnvDiscVertexCount);
    std::vector<EnvVertex> vertices(kEnvDiscVertexCount);
    std::vector<uint16_t> indices(kEnvDiscIndexCount);
    EnvDiscVertices(vertices.data());
    EnvRingIndices(kEnvDiscRings, indices.data());
    ExpectSameMesh(want, vertices.data(), indices.data(), kEnvDiscVertexCount, kEnvDiscIndexCount, 0.02f);
    // The shift leaves just the alpha byte, so the rim's colour bytes may hold anything here.
    EXPECT_EQ(vertices[6 * 24].colour >> 24, 0u) << "the rim is transparent";
    EXPECT_NEAR(vertices[6 * 24].x, 28072.0f, 0.01f);
}

// The kept list is in the expected order, heaviest first, since the key depends on that order.
struct WeightCase {
    const char *what;
    std::vector<EnvWeight> in;
    std::vector<EnvWeight> kept;
    int32_t key;
};

// The key packs index + 1 of the heaviest into the upper 16 bits and of the second into the lower,
// with 0xFFFF below when there is no second. Regions 1 and 2 give 0x00020003; the default, index
// -1, packs as 0. Rescaling divides by the kept sum: 0.5 / (0.5 + 0.3) = 0.625.
TEST(EnvSkyWeights, TheTwoHeaviestAreKeptRescaledAndKeyed) {
    const std::vector<WeightCase> cases = {
        {"outside every region", {{-1, 1.0f}}, {{-1, 1.0f}}, 0x0000FFFF},
        {"one region alone", {{4, 1.0f}}, {{4, 1.0f}}, 0x0005FFFF},
        {"three regions keep the two heaviest",
         {{0, 0.2f}, {1, 0.5f}, {2, 0.3f}},
         {{1, 0.625f}, {2, 0.375f}},
         0x00020003},
        {"the default first", {{-1, 0.6f}, {3, 0.4f}}, {{-1, 0.6f}, {3, 0.4f}}, 0x00000004},
        {"the default second", {{-1, 0.3f}, {2, 0.7f}}, {{2, 0.7f}, {-1, 0.3f}}, 0x00030000},
        {"equal weights keep their order", {{5, 0.5f}, {6, 0.5f}}, {{5, 0.5f}, {6, 0.5f}}, 0x00060007},
        {"of three equal the first two", {{0, 0.1f}, {1, 0.3f}, {2, 0.3f}, {3, 0.3f}}, {{1, 0.5f}, {2, 0.5f}},
         0x00020003},
        {"a tie for second keeps the earlier", {{0, 0.4f}, {1, 0.2f}, {2, 0.4f}}, {{0, 0.5f}, {2, 0.5f}},
         0x00010003},
        {"a heavier later one pushes the first down", {{0, 0.3f}, {1, 0.1f}, {2, 0.6f}}, {{2, 0.6666667f}, {0, 0.3333333f}},
         0x00030001},
        {"an empty list is the default", {}, {{-1, 1.0f}}, 0x0000FFFF},
    };
    for (const WeightCase &c : cases) {
        SCOPED_TRACE(c.what);
        CArray<EnvWeight> list;
        for (const EnvWeight &w : c.in)
            ArrayPush(&list, w);
        EnvWeightsKeepTopTwo(&list);
        ASSERT_EQ(list.count, c.kept.size());
        for (uint32_t i = 0; i < list.count; ++i) {
            EXPECT_EQ(list.data[i].index, c.kept[i].index);
            EXPECT_NEAR(list.data[i].weight, c.kept[i].weight, 1e-6f);
        }
        EXPECT_EQ(EnvWeightsKey(list), c.key);
        // As 32 bits -2 is 0xFFFFFFFE, whose upper half would need a first region index of 65534.
        EXPECT_NE(EnvWeightsKey(list), -2) << "never the stale mark";
    }
}

// By the packing above these two keys are 0x0000FFFF and 0x00010000: a default in second place is
// 0, while an absent second is 0xFFFF.
TEST(EnvSkyWeights, ARegionBlendingWithTheDefaultHasAKeyOfItsOwn) {
    CArray<EnvWeight> alone, blended;
    ArrayPush(&alone, EnvWeight{-1, 1.0f});
    ArrayPush(&blended, EnvWeight{0, 0.6f});
    ArrayPush(&blended, EnvWeight{-1, 0.4f});
    EXPECT_NE(EnvWeightsKey(alone), EnvWeightsKey(blended));
}

TEST(EnvSkyWeights, AddingToAnIndexSumsAndNormalisingDividesByTheTotal) {
    CArray<EnvWeight> list;
    EnvWeightsAdd(&list, -1, 0.25f);
    EnvWeightsAdd(&list, 3, 0.5f);
    EnvWeightsAdd(&list, -1, 0.75f);
    ASSERT_EQ(list.count, 2u);
    EXPECT_FLOAT_EQ(list.data[0].weight, 1.0f);
    // The caller supplies the total, here 0.25 + 0.5 + 0.75 = 1.5. The repeated index -1 stayed in
    // its first slot with 1.0, so it becomes 1.0 / 1.5.
    EnvWeightsScale(&list, 1.5f);
    EXPECT_NEAR(list.data[0].weight, 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(list.data[1].weight, 1.0f / 3.0f, 1e-6f);
}

TEST(EnvSkyConstants, HazeScaleInnerDomeScaleAndBlendByte) {
    const Vec4 flat = EnvSkyHazeScale(0.0f, 0.25f);
    // A height of 0 must give a large finite scale, not a division by zero. The second argument
    // comes back negated in y.
    EXPECT_EQ(flat.x, 100000000.0f) << "a haze height of 0";
    EXPECT_EQ(flat.y, -0.25f);
    EXPECT_EQ(flat.z, 0.0f);
    EXPECT_EQ(flat.w, 0.0f);
    EXPECT_FLOAT_EQ(EnvSkyHazeScale(0.5f, 0.0f).x, 4.0f);
    // The three results do not lie on one line: 0.5 + 0.5 x size fits 0 and 0.5, but would reach
    // 1.0 at size 1, where 0.975 is expected.
    EXPECT_FLOAT_EQ(EnvSkyInnerScale(1.0f), 0.975f);
    EXPECT_FLOAT_EQ(EnvSkyInnerScale(0.0f), 0.5f);
    EXPECT_FLOAT_EQ(EnvSkyInnerScale(0.5f), 0.75f);
    EXPECT_EQ(EnvSkyBlendByte(1.0f), 0u);
    EXPECT_EQ(EnvSkyBlendByte(0.0f), 255u);
    EXPECT_EQ(EnvSkyBlendByte(0.75f), 64u) << "255 - round(191.25)";
    // This is the case that tells rounding from truncation: 127.5 must become 128, leaving 127,
    // whereas truncating would leave 128.
    EXPECT_EQ(EnvSkyBlendByte(0.5f), 127u) << "255 - round(127.5)";
}

TEST(EnvSkySun, TheSquareFacesTheCentreOppositeTheSunLight) {
    const float angle = 0.7f;
    const Vec3 light = EnvSunDirection(angle);
    EnvVertex v[4];
    EnvSunVertices(kEnvSkyRadius, light, 0.5f, v);
    Vec3 centre{0, 0, 0};
    for (const EnvVertex &c : v)
        centre = Vec3{centre.x + c.x / 4, centre.y + c.y / 4, centre.z + c.z / 4};
    // The wanted centre is the light's direction reversed and scaled by the radius; with no y
    // part, the sun stays in the x-z plane.
    EXPECT_NEAR(centre.x, -kEnvSkyRadius * std::cos(angle), 0.05f);
    EXPECT_NEAR(centre.y, 0.0f, 0.05f);
    EXPECT_NEAR(centre.z, -kEnvSkyRadius * std::sin(angle), 0.05f);
    // Side 2 x 25000 x size, one side horizontal, both perpendicular to the
    // sun's direction.
    const Vec3 a{v[1].x - v[0].x, v[1].y - v[0].y, v[1].z - v[0].z};
    // Corners 1 and 3 are the neighbours of corner 0, so a and b are two adjacent sides and not a
    // diagonal.
    const Vec3 b{v[3].x - v[0].x, v[3].y - v[0].y, v[3].z - v[0].z};
    // The size passed in is 0.5, hence 2 x 25000 x 0.5 = 25000.
    EXPECT_NEAR(std::sqrt(Vec3LengthSq(a)), 25000.0f, 0.05f);
    EXPECT_NEAR(std::sqrt(Vec3LengthSq(b)), 25000.0f, 0.05f);
    EXPECT_NEAR(a.z, 0.0f, 1e-3f);
    EXPECT_NEAR(a.x * light.x + a.y * light.y + a.z * light.z, 0.0f, 0.05f);
    EXPECT_NEAR(b.x * light.x + b.y * light.y + b.z * light.z, 0.0f, 0.05f);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(v[2].u, 1.0f);
    EXPECT_EQ(v[2].v, 1.0f);
}

// Up is -z, so a camera z of -1600 is level with a layer at height 1600. The distance over 500,
// capped at 1, is squared and multiplied by the last two arguments and 255.
TEST(EnvCloudLayerAlpha, InvisibleAtItsOwnHeightAndFullFiveHundredAway) {
    EXPECT_EQ(EnvCloudLayerAlpha(-1600.0f, 1600.0f, 1.0f, 1.0f), 0u) << "the camera in the layer";
    EXPECT_EQ(EnvCloudLayerAlpha(-1100.0f, 1600.0f, 0.8f, 0.5f), uint32_t(0.8f * 0.5f * 255.0f));
    EXPECT_EQ(EnvCloudLayerAlpha(-4000.0f, 1600.0f, 1.0f, 1.0f), 255u) << "far above";
    // 250 away gives g = 0.5 and g^2 = 0.25; 63.75 is cut to 63.
    EXPECT_EQ(EnvCloudLayerAlpha(-1350.0f, 1600.0f, 1.0f, 1.0f), uint32_t(0.25f * 255.0f)) << "half way: g^2";
}

TEST(EnvCloudAlpha, TexelsFollowTheTerrainHeightsAsThePythonModelSays) {
    // 64 x 32 cells: 65 x 33 samples, rounded up to 128 x 64, so 64 x 32 texels.
    MapParams settings{};
    settings.rect = MapRect{0.0f, 0.0f, 64 * 96.0f, 32 * 96.0f};
    TrnTerrain *terrain = TrnCreate(&settings, 0);
    ASSERT_TRUE(terrain);
    uint32_t columns = 0, rows = 0;
    TrnGetSampleSize(terrain, &columns, &rows);
    ASSERT_EQ(columns, 65u);
    ASSERT_EQ(rows, 33u);
    // The band reaches from a - 2ak up to a, so k is half its width as a share of a.
    const float a = 1600.0f, k = 0.25f;  // band from 800 to 1600 above the ground
    // The multipliers scatter whole heights from 0 to 1999 over the samples, the same on each run,
    // so ground falls below, inside and above the band.
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
            TrnSetHeightForTest(terrain, c, r, -float((c * 37 + r * 101) % 2000));
    // This has to follow the loop, which would otherwise overwrite sample (0, 0).
    TrnSetHeightForTest(terrain, 0, 0, -(a - a * k));  // half way through the band
    const TempDir folder;
    const std::string heights = folder.Path() + "/heights.txt", texels = folder.Path() + "/texels.txt";
    {
        // The enclosing block closes the stream, so the heights are on disk before the script
        // reads them.
        std::ofstream out(heights);
        out << columns << ' ' << rows << '\n';
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < columns; ++c)
                out << TrnGetHeight(terrain, c, r) << '\n';
    }
    // 1600 and 0.25 repeat a and k and must change with them.
    Model("alpha " + heights + " 1600 0.25 " + texels);
    CArray<uint8_t> got;
    ImgSize size{0, 0};
    ASSERT_EQ(EnvCloudAlphaTexels(terrain, a, k, &got, &size), 1u);
    EXPECT_EQ(size.width, 64u);
    EXPECT_EQ(size.height, 32u);
    std::ifstream in(texels);
    uint32_t w = 0, h = 0;
    in >> w >> h;
    // The sizes are asserted because w * h bounds the reads from got.data below.
    ASSERT_EQ(w, size.width);
    ASSERT_EQ(h, size.height);
    uint32_t mismatches = 0, faded = 0, clear = 0;
    for (uint32_t i = 0; i < w * h; ++i) {
        uint32_t want = 0;
        in >> want;
        // Counting gives one failure for the whole image instead of up to 2048. The other two
        // counts prove that the heights exercised both the fade and the cut-out.
        mismatches += got.data[i] != want;
        faded += got.data[i] > 0 && got.data[i] < 255;
        clear += got.data[i] == 0;
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(faded, 0u) << "the heights cross the band";
    EXPECT_GT(clear, 0u) << "some ground reaches through the layer";
    // Ground at 1200 gives (1600 - 1200) / 800 = 0.5, and 127.5 is cut to 127.
    EXPECT_EQ(got.data[0], 127u) << "half way through the band is alpha 0.5";
    TrnDestroy(terrain);
}

// Alpha falls linearly with ground height inside the band and is clamped outside it: z = -500
// gives (1000 - 500) / 1000 x 255 = 127.5, cut to 127.
TEST(EnvCloudAlpha, TexelsOfTheBandEdges) {
    const float a = 1000.0f, k = 0.5f;  // band from 0 to 1000
    EXPECT_EQ(EnvCloudAlphaTexel(0.0f, a, k), 255u) << "ground at the band's foot";
    EXPECT_EQ(EnvCloudAlphaTexel(-500.0f, a, k), 127u);
    EXPECT_EQ(EnvCloudAlphaTexel(-1000.0f, a, k), 0u) << "ground at the layer";
    EXPECT_EQ(EnvCloudAlphaTexel(-3000.0f, a, k), 0u) << "ground above the layer";
    EXPECT_EQ(EnvCloudAlphaTexel(200.0f, a, k), 255u) << "below the ground plane";
}

TEST(EnvLightsDirection, CameraLightIsTheViewTurnedSixtyDegreesAsNumpySays) {
    const std::vector<Vec3> views = {
        {0.0f, 1.0f, 0.0f},         {1.0f, 0.0f, 0.0f},   {0.6f, 0.0f, 0.8f},
        {-0.48f, 0.64f, -0.6f},     {0.0f, -0.8f, 0.6f},  {0.267261f, 0.534522f, 0.801784f},
        {0.0f, 0.0f, 1.0f},  // straight down: no horizontal axis
    };
    const TempDir folder;
    const std::string in = folder.Path() + "/views.txt", out = folder.Path() + "/lights.txt";
    {
        std::ofstream f(in);
        // Nine significant digits carry a float through text unchanged, so script and engine start
        // from the same view.
        f.precision(9);
        for (const Vec3 &v : views)
            f << v.x << ' ' << v.y << ' ' << v.z << '\n';
    }
    Model("light " + in + " " + out);
    std::ifstream f(out);
    for (const Vec3 &v : views) {
        double x, y, z;
        // Fewer lines than views stops the test here instead of comparing against stale numbers.
        ASSERT_TRUE(f >> x >> y >> z);
        const Vec3 d = EnvCameraLightDirection(v);
        SCOPED_TRACE(std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z));
        EXPECT_NEAR(d.x, x, 1e-5);
        EXPECT_NEAR(d.y, y, 1e-5);
        EXPECT_NEAR(d.z, z, 1e-5);
        // The straight-down view has a horizontal length of zero, so normalising that part would
        // produce NaN.
        EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z));
    }
}

}  // namespace
