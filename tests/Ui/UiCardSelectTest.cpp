// The card-select control's rules: the generated card body against the
// stated counts, bones, extents and texture range; the path and the
// Catmull-Rom curve against a numpy model over random parameters; the
// places, the scroll limits, the scroll into view and the stepping as the
// named edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Ui/UiCardSelectInt.h"

namespace card_test {

TEST(UiCardSelect, TheBodyHasItsCountsBonesExtentsAndTextureRange) {
    std::vector<CardBodyVertex> v(kCardBodyVertices);
    std::vector<uint16_t> idx(kCardBodyIndices);
    UiCardBodyBuild(v.data(), idx.data());
    uint32_t bones[4] = {};
    float lo[5] = {1e9f, 1e9f, 1e9f, 1e9f, 1e9f}, hi[5] = {-1e9f, -1e9f, -1e9f, -1e9f, -1e9f};
    for (const CardBodyVertex &p : v) {
        ASSERT_LT(p.bone, 4u);
        ++bones[p.bone];
        EXPECT_EQ(p.bone, (p.x < 0 ? 0u : 1u) + (p.y < 0 ? 2u : 0u)) << "the bone of the corner region";
        EXPECT_NEAR(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz, 1.0f, 1e-4f);
        const float f[5] = {p.x, p.y, p.z, p.u, p.v};
        for (int a = 0; a < 5; ++a) {
            lo[a] = std::fmin(lo[a], f[a]);
            hi[a] = std::fmax(hi[a], f[a]);
        }
    }
    EXPECT_EQ(bones[0], 49u);
    EXPECT_EQ(bones[1], 49u);
    EXPECT_EQ(bones[2], 43u);
    EXPECT_EQ(bones[3], 43u);
    const float wantLo[5] = {-0.194581f, -0.193279f, -0.0191211f, 0.0004995f, 0.0004995f};
    const float wantHi[5] = {0.194595f, 0.194156f, 0.0159473f, 0.9995010f, 0.9995010f};
    for (int a = 0; a < 5; ++a) {
        EXPECT_FLOAT_EQ(lo[a], wantLo[a]) << a;
        EXPECT_FLOAT_EQ(hi[a], wantHi[a]) << a;
    }
    // Every index names a vertex, no triangle is degenerate, and every edge
    // is shared by at most two triangles.
    std::vector<std::pair<uint16_t, uint16_t>> edges;
    for (uint32_t t = 0; t < kCardBodyIndices; t += 3) {
        const uint16_t a = idx[t], b = idx[t + 1], c = idx[t + 2];
        ASSERT_LT(std::max({a, b, c}), kCardBodyVertices);
        EXPECT_TRUE(a != b && b != c && a != c);
        for (auto e : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}})
            edges.push_back(e.first < e.second ? e : std::pair{e.second, e.first});
    }
    std::sort(edges.begin(), edges.end());
    for (size_t i = 2; i < edges.size(); ++i)
        EXPECT_FALSE(edges[i] == edges[i - 2]) << "an edge of three triangles";
    std::vector<uint32_t> glow(kCardGlowSize * kCardGlowSize);
    UiCardGlowBuild(glow.data());
    EXPECT_EQ(glow[16 * kCardGlowSize + 16], 0xFFC8C8C8u) << "grey 200 at the centre";
    EXPECT_EQ(glow[0], 0xFF000000u);
    EXPECT_EQ(glow[16 * kCardGlowSize + 8], 0xFF323232u) << "v = 0.5: grey 50";
}

TEST(UiCardSelect, ThePathAndTheCurveFollowTheModel) {
    std::mt19937 rng(113);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    struct Case {
        float a, w, h, ends, mid;
        uint32_t slots;
        float t;
    };
    std::vector<Case> cases;
    std::ostringstream text;
    text.precision(9);
    for (int i = 0; i < 400; ++i) {
        Case c{0.5f + unit(rng) * 2.5f, 0.2f + unit(rng), 0.2f + unit(rng) * 2.0f, -unit(rng), unit(rng) - 0.5f,
               uint32_t(2 + rng() % 9), i % 10 == 0 ? float(i % 20 == 0) : unit(rng)};
        cases.push_back(c);
        text << "path " << c.a << " " << c.w << " " << c.h << " " << c.ends << " " << c.mid << " " << c.slots << " "
             << c.t << "\n";
    }
    TempDir dir;
    const std::string path = dir.Path() + "/cases.txt";
    std::ofstream(path) << text.str();
    const CommandRun model =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Ui/ui_card_model.py") + " " + path);
    ASSERT_EQ(model.status, 0) << model.output;
    std::istringstream lines(model.output);
    for (const Case &c : cases) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream words(line);
        // Read back through the same text the model read.
        std::ostringstream again;
        again.precision(9);
        again << c.a << " " << c.w << " " << c.h << " " << c.ends << " " << c.mid << " " << c.t;
        std::istringstream back(again.str());
        float a, w, h, ends, mid, t;
        back >> a >> w >> h >> ends >> mid >> t;
        SCOPED_TRACE(again.str() + " slots " + std::to_string(c.slots));
        float pathWidth = 0, fov = 0;
        CArray<Vec3> points;
        UiCardPathLayout(a, w, h, ends, mid, c.slots, &pathWidth, &fov, &points);
        ASSERT_EQ(points.count, c.slots - 1);
        Vec3 pos{}, tan{};
        UiCardCurve(points.data, points.count, t, &pos, &tan);
        std::vector<float> got = {pathWidth, fov, pos.x, pos.y, pos.z, tan.x, tan.y, tan.z};
        for (uint32_t n = 1; n <= 2 * c.slots; ++n)
            for (uint32_t i = 0; i < n; ++i)
                got.push_back(UiCardPathPosition(i, n, c.slots, 0.0f));
        for (size_t k = 0; k < got.size(); ++k) {
            float want = 0;
            ASSERT_TRUE(words >> want) << k;
            EXPECT_NEAR(got[k], want, 1e-5f + 1e-5f * std::fabs(want)) << k;
        }
    }
}

TEST(UiCardSelect, PlacesScrollAndSteps) {
    // Two cards with four places sit at 1/3 and 2/3 and never scroll.
    EXPECT_FLOAT_EQ(UiCardPathPosition(0, 2, 4, 0.0f), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(UiCardPathPosition(1, 2, 4, 0.0f), 2.0f / 3.0f);
    EXPECT_EQ(UiCardScrollLimit(2, 4), 0.0f);
    EXPECT_EQ(UiCardEdgeScroll(0.5f, 4, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(UiCardEdgeScroll(-1.0f, 4, 0.5f), 1.0f) << "(4 x 0.25)^2 x 8 / 4 x 0.5";
    EXPECT_FLOAT_EQ(UiCardEdgeScroll(1.0f, 4, 0.5f), -1.0f);
    // Ten cards, four places: the scroll stays within the limit.
    const float limit = UiCardScrollLimit(10, 4);
    EXPECT_FLOAT_EQ(limit, (4.5f - 0.0f) / 3.0f);
    // A chosen card past 0.9 scrolls to the place of card slots + f - 3.
    struct Case {
        int32_t selected;
        uint32_t n, slots;
        float scroll;
    } const table[] = {{5, 10, 4, 0.0f}, {8, 10, 5, 0.5f}, {1, 10, 4, 0.0f}};
    for (const Case &t : table) {
        SCOPED_TRACE(t.selected);
        const float p = UiCardPathPosition(uint32_t(t.selected), t.n, t.slots, t.scroll);
        int32_t first = -1;
        for (uint32_t i = 0; i < t.n && first < 0; ++i) {
            const float q = UiCardPathPosition(i, t.n, t.slots, t.scroll);
            if (q >= 0.0f && q <= 1.0f)
                first = int32_t(i);
        }
        const float target = UiCardScrollIntoView(t.selected, t.n, t.slots, t.scroll);
        const float after = UiCardPathPosition(uint32_t(t.selected), t.n, t.slots, target);
        if (p > 0.9f)
            EXPECT_NEAR(after, UiCardPathPosition(uint32_t(int32_t(t.slots) + first - 3), t.n, t.slots, t.scroll), 1e-5f);
        else if (p < 0.1f)
            EXPECT_NEAR(after, UiCardPathPosition(uint32_t(first + 1), t.n, t.slots, t.scroll), 1e-5f);
        else
            EXPECT_EQ(target, t.scroll) << "in view: no scroll";
    }
    EXPECT_EQ(UiCardScrollIntoView(-1, 10, 4, 0.25f), 0.25f);
    // Stepping: forwards from none starts at the first card, wrapping, and
    // finds nothing when nothing is selectable.
    const uint8_t some[5] = {0, 1, 0, 1, 0}, none[5] = {};
    EXPECT_EQ(UiCardStep(some, 5, -1, 1), 1);
    EXPECT_EQ(UiCardStep(some, 5, -1, -1), 3);
    EXPECT_EQ(UiCardStep(some, 5, 3, 1), 1);
    EXPECT_EQ(UiCardStep(some, 5, 1, -1), 3);
    EXPECT_EQ(UiCardStep(none, 5, 2, 1), -1);
    const uint8_t only[3] = {0, 0, 1};
    EXPECT_EQ(UiCardStep(only, 3, 2, 1), 2) << "the only selectable card is found again";
    EXPECT_FLOAT_EQ(UiCardAppearDelay(4, 5), 0.5f) << "the spread from the first to the last card";
    EXPECT_EQ(UiCardAppearDelay(0, 1), 0.0f);
}

}  // namespace card_test
