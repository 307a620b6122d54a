// The performance monitor: the server load's text, the sound sample, and
// two panels sharing one graph that outlives either but not both.
#include <string>

#include "Game/Hud/GmPerfApi.h"
#include "Net/gc/GcApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_perf_test {

// The load is a fraction of 1, scaled by 100 for the text: 0.1234 gives 12.34%, and a whole load
// still carries its two decimals.
TEST(GmPerfRules, TheServerLoadShowsAsAPercentageWithTwoDecimals) {
    struct Case {
        float load;
        const char16_t *want;
    };
    for (const Case c : {Case{0.1234f, u"12.34%"}, Case{0.5f, u"50.00%"}, Case{0, u"0.00%"}, Case{1, u"100.00%"}}) {
        char16_t text[16];
        GmPerfLoadText(c.load, text);
        EXPECT_EQ(std::u16string(text), std::u16string(c.want)) << c.load;
    }
    // The load is shared state that outlives the test: 7.0 reads back as the bound 1.0, 0.25 comes
    // back unchanged, and the last call puts 0 back.
    GcSetServerCpuLoad(7.0f);
    EXPECT_EQ(GcGetServerCpuLoad(), 1.0f) << "a report beyond the whole is the whole";
    GcSetServerCpuLoad(0.25f);
    EXPECT_EQ(GcGetServerCpuLoad(), 0.25f);
    GcSetServerCpuLoad(0.0f);
}

TEST(GmPerfRules, SoundMemoryIsPlottedInMegabytes) {
    // Index 3 is the one scaled: 5242880 / 1048576 = 5. The other four pass through, and their
    // unsorted values would show two series swapped.
    const uint32_t stats[kGmPerfSeries] = {3, 1, 2, 5242880, 9};
    float values[kGmPerfSeries];
    GmPerfSoundSample(stats, values);
    EXPECT_FLOAT_EQ(values[0], 3.0f);
    EXPECT_FLOAT_EQ(values[1], 1.0f);
    EXPECT_FLOAT_EQ(values[2], 2.0f);
    EXPECT_FLOAT_EQ(values[3], 5.0f);
    EXPECT_FLOAT_EQ(values[4], 9.0f);
}

class GmPerf : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it is tested for
        // before more is built.
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        parent = MakeParent();
    }
    // Also runs when SetUp returned early, hence the null checks. The frame after the destroy runs
    // while the property context still exists.
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // Each panel gets child id 7, so a test tells two of them apart by the returned handle, not by
    // id.
    HFrame Panel(float y) {
        const HFrame p = FrCreate(parent, 0, 7, GmPerfProc, 0, nullptr);
        return Place(p, {0, y}, {300, 20});
    }
    CPropContext *context = nullptr;
    HFrame parent = 0;
};

TEST_F(GmPerf, TwoPanelsShareOneGraphThatOutlivesEitherButNotBoth) {
    EXPECT_FALSE(GmPerfGraph());
    const HFrame a = Panel(400);
    const HGrPerfGraph graph = GmPerfGraph();
    ASSERT_TRUE(graph);
    const HFrame b = Panel(420);
    EXPECT_EQ(GmPerfGraph(), graph) << "the second panel shares it";
    FrDestroy(b);
    Frame();
    EXPECT_EQ(GmPerfGraph(), graph);
    FrDestroy(a);
    Frame();
    EXPECT_FALSE(GmPerfGraph()) << "closed with the last panel";
    const HFrame c = Panel(400);
    EXPECT_TRUE(GmPerfGraph()) << "made again with a new first panel";
    FrDestroy(c);
    Frame();
}

TEST_F(GmPerf, TheLineCarriesTheServerLoadAfterTheCounters) {
    GcSetServerCpuLoad(0.1234f);
    const std::u16string line = GmPerfLine();
    GcSetServerCpuLoad(0.0f);
    EXPECT_TRUE(TextIsEncoded(line.c_str()));
    EXPECT_NE(line.find(u" SrvCpu"), std::u16string::npos);
    EXPECT_NE(line.find(u"12.34%"), std::u16string::npos);
}

}  // namespace gm_perf_test
