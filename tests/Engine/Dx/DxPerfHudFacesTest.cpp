// The performance overlay's records, layout, samples, keys and removal are
// one piece of code under both back ends: these cases run over both faces,
// each through its own entry, frame end and window procedure.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <vector>

#include "Engine/Dx/DxPerfHudTestSupport.h"

namespace {

const GraphDesc kBothTwoSeries{{u"cpu", u"gpu"}, {0xFFFF0000u, 0xFF00FF00u}, {0.0f, 100.0f}, {}, 0};

TYPED_TEST_SUITE(DxPerfHudFaces, DxBothFaces, DxFaceName);

TYPED_TEST(DxPerfHudFaces, ALongSeriesNameWidensTheLegendLeftwardsAndShowsWhole) {
    // 19 cells of 8 pixels: the legend runs from W - 160 to W - 4 (152 of
    // ink room, 2 pixels inside on each side) and the graph gives way by the
    // same 36 pixels.
    ASSERT_EQ(this->Hud(1), kDdiOk);
    this->AddGraph(2, {{u"Filtered frame time", u"x"}, {0xFF00FF00u, 0xFFFF0000u}, {0.0f, 100.0f}, {}, 0});
    const std::vector<uint32_t> px = this->ReadBack();
    const auto at = [&](uint32_t xx, uint32_t yy) { return px[yy * 1024 + xx]; };
    const uint32_t left = 1024 - 160;
    EXPECT_EQ(at(left, 170), 0xFFFFFFFFu) << "the legend's left edge moved out";
    EXPECT_EQ(at(1020, 170), 0xFFFFFFFFu) << "the right edge stays inside the window";
    const auto *g = this->Graph(2);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->right, 836.0f - 36.0f);
    EXPECT_EQ(g->points[0].count, (1024u - 224u - 4u) / 2u);
    uint32_t lastInk = 0;
    for (uint32_t yy = 155; yy < 170; ++yy)
        for (uint32_t xx = left; xx < 1024; ++xx)
            if (at(xx, yy) == 0xFF00FF00u)
                lastInk = std::max(lastInk, xx);
    EXPECT_GT(lastInk, left + 2 + 144) << "the last cell's ink, past a 128-texel label";
    EXPECT_LT(lastInk, 1020u) << "inside the frame";
}

TYPED_TEST(DxPerfHudFaces, SamplesWaitForTheLayoutLandOnTheRangesEdgesAndTheSweepWraps) {
    ASSERT_EQ(this->Hud(1), kDdiOk);
    this->graphs[1] = {{u"a"}, {0xFFFFFF00u}, {10.0f, 20.0f}, {}, 0};
    this->Sample(1, {15.0f});
    ASSERT_TRUE(this->Graph(1));
    EXPECT_EQ(this->Graph(1)->cursor, 0u) << "a sample before the first layout leaves no trace";
    this->Frame();
    const auto *g = this->Graph(1);
    struct Case {
        float value;
        float y;
    } cases[] = {{20.0f, 154.0f}, {99.0f, 154.0f}, {10.0f, 614.0f}, {-5.0f, 614.0f}, {15.0f, 384.0f}, {NAN, 154.0f}};
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        this->Sample(1, {cases[i].value});
        EXPECT_EQ(g->points[0].data[i].y, cases[i].y) << cases[i].value;
    }
    EXPECT_EQ(g->cursor, uint32_t(std::size(cases)));
    for (uint32_t i = uint32_t(std::size(cases)); i < 416; ++i)
        this->Sample(1, {12.0f});
    EXPECT_EQ(g->cursor, 0u) << "the column wraps at the line length";
    this->Sample(9, {1.0f});
    EXPECT_FALSE(this->Graph(9)) << "an id the core does not describe makes nothing";
    EXPECT_EQ(this->holds.size(), 1u);
}

TYPED_TEST(DxPerfHudFaces, TabKeepsASingleGraphAndShiftTabWalksDownAndWrapsToTheHighest) {
    using Face = TypeParam;
    ASSERT_EQ(this->Hud(1), kDdiOk);
    this->AddGraph(2, kBothTwoSeries);
    this->Overlay()->current = 2;
    Face::WindowProc(this->x, kWmChar, 9);
    EXPECT_EQ(this->Overlay()->current, 2u) << "Tab with one graph keeps it";
    Face::Tab(this->Overlay(), 1);
    EXPECT_EQ(this->Overlay()->current, 2u) << "Shift+Tab with one graph keeps it";

    this->AddGraph(4, kBothTwoSeries);
    this->AddGraph(7, kBothTwoSeries);
    this->Overlay()->current = 7;
    for (uint32_t expected : {4u, 2u, 7u, 4u}) {
        Face::Tab(this->Overlay(), 1);
        EXPECT_EQ(this->Overlay()->current, expected);
    }
    Face::WindowProc(this->x, kWmChar, 9);
    EXPECT_EQ(this->Overlay()->current, 7u) << "Tab forwards";
    Face::WindowProc(this->x, kWmChar, 9);
    EXPECT_EQ(this->Overlay()->current, 2u) << "and wraps to the lowest";
    Face::WindowProc(this->x, kWmChar, 'a');
    EXPECT_EQ(this->Overlay()->current, 2u) << "other characters leave it";

    // Down to one graph again: Tab and Shift+Tab keep it.
    this->Release(2);
    this->Release(4);
    EXPECT_EQ(this->Overlay()->current, 7u);
    for (uint32_t backwards : {0u, 1u}) {
        Face::Tab(this->Overlay(), backwards);
        EXPECT_EQ(this->Overlay()->current, 7u) << backwards;
    }
}

TYPED_TEST(DxPerfHudFaces, RemovingTheGraphOnShowShowsTheNextHigherAndWrapsToTheLowest) {
    ASSERT_EQ(this->Hud(1), kDdiOk);
    this->AddGraph(2, kBothTwoSeries);
    this->AddGraph(5, kBothTwoSeries);
    this->AddGraph(8, kBothTwoSeries);
    this->Overlay()->current = 5;
    this->Release(5);
    EXPECT_FALSE(this->Graph(5));
    EXPECT_EQ(this->Overlay()->current, 8u) << "the next higher id";
    this->Release(8);
    EXPECT_EQ(this->Overlay()->current, 2u) << "wrapping to the lowest";
    this->Release(40);  // beyond the table: nothing
    EXPECT_EQ(this->Overlay()->current, 2u);
    this->Release(2);
    EXPECT_FALSE(this->Graph(2));
    EXPECT_EQ(this->Overlay()->graphs.count, 9u) << "the table keeps its size";
    EXPECT_EQ(this->DrawsInAFrame(), 0u) << "nothing left to draw";
}

}  // namespace
