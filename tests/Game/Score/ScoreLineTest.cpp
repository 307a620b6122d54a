// The score graph's band against score_line_model.py (numpy), its budgets
// at the edges of the view and the samples, and the time labels' forms.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrGeoInt.h"
#include "Game/Score/ScoreApi.h"
#include "TestSupport/PlainContext.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

struct Built {
    ScoreLineBudget filled;
    std::vector<Vec2> vertices;
    std::vector<uint16_t> indices;
};

Built Build(const std::vector<uint32_t> &values, uint32_t offset, float width, float height) {
    const ScoreLineBudget b = ScoreLineGetBudget(width, static_cast<uint32_t>(values.size()), (offset & ~1u) / 2);
    Built out{{}, std::vector<Vec2>(b.vertices + 1), std::vector<uint16_t>(b.indices + 1)};
    out.filled = ScoreLineBuild(values.data(), static_cast<uint32_t>(values.size()), offset, width, height,
                                out.vertices.data(), out.indices.data());
    return out;
}

TEST(ScoreLine, BandFollowsTheNumpyModel) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Score/score_line_model.py") + " 7 300");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream in(run.output);
    std::string word;
    uint32_t cases = 0, drawn = 0;
    while (in >> word) {
        ASSERT_EQ(word, "case");
        uint32_t offset, count, nv, ni;
        float width, height;
        in >> offset >> width >> height >> count >> nv >> ni;
        std::vector<uint32_t> values(count);
        for (uint32_t &v : values)
            in >> v;
        const Built got = Build(values, offset, width, height);
        ASSERT_EQ(got.filled.vertices, nv) << "case " << cases;
        ASSERT_EQ(got.filled.indices, ni) << "case " << cases;
        const ScoreLineBudget b = ScoreLineGetBudget(width, count, (offset & ~1u) / 2);
        if (nv >= 4) {
            EXPECT_EQ(b.vertices, nv) << "the walk fills the budget exactly, case " << cases;
            EXPECT_EQ(b.indices, ni) << cases;
            ++drawn;
        }
        for (uint32_t k = 0; k < nv; ++k) {
            float x, y, scale;
            in >> x >> y >> scale;
            // 1e-4, widened at a mitre by float32's loss over its segments.
            const float tolerance = 1e-4f + 4e-6f * scale;
            ASSERT_NEAR(got.vertices[k].x, x, tolerance) << "case " << cases << " vertex " << k;
            ASSERT_NEAR(got.vertices[k].y, y, tolerance) << "case " << cases << " vertex " << k;
        }
        for (uint32_t k = 0; k < got.filled.indices; ++k)
            ASSERT_LT(got.indices[k], nv) << cases;
        ++cases;
    }
    EXPECT_EQ(cases, 300u);
    EXPECT_GT(drawn, 100u) << "most cases draw a line";
}

TEST(ScoreLine, BudgetsAtTheEdges) {
    const std::vector<uint32_t> ramp = [] {
        std::vector<uint32_t> v(100);
        for (uint32_t k = 0; k < 100; ++k)
            v[k] = k;
        return v;
    }();
    // Offset 64: the band opens at x = 64 on sample 33, sample 34 stands
    // 32/15 further right.
    const Built at64 = Build(ramp, 64, 512, 267);
    ASSERT_GE(at64.filled.vertices, 7u);
    EXPECT_NEAR((at64.vertices[0].x + at64.vertices[1].x) / 2, 64.0f, 1e-4);
    EXPECT_NEAR((at64.vertices[0].y + at64.vertices[1].y) / 2, 12.0f + 33.0f, 1e-4);
    EXPECT_NEAR(at64.vertices[4].x, 64.0f, 1e-4) << "the third vertex is the sample itself";
    EXPECT_NEAR(at64.vertices[7].x, 64.0f + 32.0f / 15.0f, 1e-4);
    EXPECT_NEAR(at64.vertices[7].y, 12.0f + 34.0f, 1e-4);
    // An odd offset is taken as the even one below it.
    const Built at65 = Build(ramp, 65, 512, 267);
    ASSERT_EQ(at65.filled.vertices, at64.filled.vertices);
    EXPECT_EQ(at65.vertices[0].x, at64.vertices[0].x);

    struct Case {
        uint32_t count, offset;
        float width;
        uint32_t vertices, indices;
    } cases[] = {
        {2, 0, 512, 4, 6},     // two samples: one segment
        {1, 0, 512, 0, 0},     // one sample: nothing
        {0, 0, 512, 0, 0},     // no samples
        {40, 78, 512, 0, 0},   // scrolled past the last sample
        {40, 76, 512, 4, 6},   // the last two samples
        {40, 0, 0.5f, 0, 0},   // narrower than one unit: the budget goes negative, none is sized
        {40, 0, 1.0f, 1, 0},   // one unit: a budget below a segment draws nothing
        {40, 0, 2.0f, 4, 6},   // the width bounds the band
        {40, 0, 10.0f, 28, 78},
        {40, 0, 512, 118, 348},
    };
    for (const Case &c : cases) {
        const ScoreLineBudget b = ScoreLineGetBudget(c.width, c.count, c.offset / 2);
        EXPECT_EQ(b.vertices, c.vertices) << c.count << " at " << c.offset << " width " << c.width;
        EXPECT_EQ(b.indices, c.indices) << c.count << " at " << c.offset << " width " << c.width;
        const Built got = Build(std::vector<uint32_t>(c.count, 50), c.offset, c.width, 256);
        EXPECT_EQ(got.filled.vertices, c.vertices < 4 ? 0u : c.vertices) << c.count << " width " << c.width;
    }
}

TEST(ScoreLine, FlatLineIsThreeUnitsWideAndASharpTurnIsMitred) {
    const Built flat = Build({10, 10, 10}, 0, 512, 267);
    ASSERT_EQ(flat.filled.vertices, 7u);
    EXPECT_NEAR(flat.vertices[2].y - flat.vertices[3].y, 3.0f, 1e-5);
    // A peak: the joint's edges meet past half the width on the slope.
    const Built peak = Build({0, 0, 100, 0}, 0, 512, 267);
    ASSERT_EQ(peak.filled.vertices, 10u);
    const Vec2 top = peak.vertices[5];  // the left edge at the peak
    EXPECT_NEAR(top.x, 32.0f / 15.0f, 1e-4) << "symmetric slopes mitre on the sample's vertical";
    EXPECT_GT(top.y - (12.0f + 100.0f), 1.5f);
}

// Twice the signed area of a, b, c.
float Cross(const Vec2 &a, const Vec2 &b, const Vec2 &c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

TEST(ScoreLine, TheTrianglesCoverTheLineAndTheVertexSetGetsTheSameBand) {
    const std::vector<std::vector<uint32_t>> histories = {
        std::vector<uint32_t>(30, 40),                       // flat
        {0, 200, 0, 200, 0, 200, 0, 200, 0, 200, 0, 200},    // sharp turns at every sample
        {10, 20, 30, 40, 50, 60, 70, 60, 50, 40, 30, 20},    // slopes with one peak
        {255, 255, 0, 0, 128, 3, 250, 250, 251, 0, 1, 2},    // a mix
    };
    CPropContext *previous = PropGetContext(), *context = PlainContextCreate(kPropInteractive);
    PropSetContext(context);
    const HGrDynaset set = GrDynasetCreate(GR_FVF_POSITION, 0);
    ASSERT_TRUE(set);
    for (size_t h = 0; h < histories.size(); ++h) {
        const std::vector<uint32_t> &values = histories[h];
        for (const uint32_t offset : {0u, 6u}) {
            const Built got = Build(values, offset, 512, 256);
            ASSERT_GE(got.filled.vertices, 4u) << h;
            // Points along the centre line between drawn samples each lie
            // in one of the band's triangles.
            const uint32_t first = offset / 2;
            const auto at = [&](uint32_t k) {
                return Vec2{float(offset) + (float(k) - float(first + 1)) * kScoreSampleStep,
                            ScoreValueY(values[k], 256)};
            };
            for (uint32_t k = first + 1; k + 1 < values.size(); ++k)
                for (float t = 0.1f; t < 0.95f; t += 0.2f) {
                    const Vec2 a = at(k), b = at(k + 1);
                    const Vec2 p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
                    bool inside = false;
                    for (uint32_t i = 0; i + 2 < got.filled.indices && !inside; i += 3) {
                        const Vec2 &u = got.vertices[got.indices[i]], &v = got.vertices[got.indices[i + 1]],
                                   &w = got.vertices[got.indices[i + 2]];
                        const float d1 = Cross(u, v, p), d2 = Cross(v, w, p), d3 = Cross(w, u, p);
                        inside = (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
                    }
                    EXPECT_TRUE(inside) << "history " << h << " offset " << offset << " sample " << k << " t " << t;
                }
            // The graph's own fill: the same vertices at its depth and the
            // same indices, in the vertex set.
            const ScoreLineBudget filled = ScoreLineFill(set, values.data(), uint32_t(values.size()), offset, 512,
                                                         256, 0.5f);
            EXPECT_EQ(filled.vertices, got.filled.vertices);
            const GrDynaset *d = GrDynasetFromHandle(set);
            ASSERT_EQ(d->vertexCount, got.filled.vertices);
            ASSERT_EQ(d->indices.count, got.filled.indices);
            const auto *v = reinterpret_cast<const float(*)[3]>(d->vertexBytes.data);
            for (uint32_t k = 0; k < got.filled.vertices; ++k) {
                EXPECT_EQ(v[k][0], got.vertices[k].x) << k;
                EXPECT_EQ(v[k][1], got.vertices[k].y) << k;
                EXPECT_EQ(v[k][2], 0.5f);
            }
            for (uint32_t k = 0; k < got.filled.indices; ++k)
                EXPECT_EQ(d->indices[k], got.indices[k]) << k;
        }
    }
    // A band too short to draw leaves the set empty.
    const uint32_t one = 7;
    EXPECT_EQ(ScoreLineFill(set, &one, 1, 0, 512, 256, 0.5f).vertices, 0u);
    EXPECT_EQ(GrDynasetFromHandle(set)->indices.count, 0u);
    HandleClose(HandleOf(set));
    PropSetContext(previous);
    PropContextDestroy(context);
}

TEST(ScoreLine, LabelsSwitchToTheHourFormAtAnHour) {
    struct Case {
        uint32_t x;
        const char *text;
    } cases[] = {{0, "00:00"}, {32, "00:30"}, {64 * 59 + 32, "59:30"}, {3840, "1:00:00"}, {3872, "1:00:30"},
                 {38496, "10:01:30"}};
    for (const Case &c : cases) {
        char buf[16];
        ScoreLabelText(c.x, buf, 16);
        EXPECT_STREQ(buf, c.text) << c.x;
    }
}

}  // namespace
