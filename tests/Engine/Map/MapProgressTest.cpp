// The progress a map load reports, against a model of the reporter written
// in python (make_progress_vectors.py).
#include <gtest/gtest.h>

#include <vector>

#include "Engine/Map/MapTestUtil.h"

namespace {

#include "Engine/Map/MapProgressVectors.inc"

// Shared by the tests through the Record callback and kept between them, so a test that compares
// the values clears them before its load.
std::vector<float> g_values;
uint32_t g_user = 0;

void Record(int reserved, uint32_t user, float value) {
    EXPECT_EQ(reserved, 0);
    g_user = user;
    g_values.push_back(value);
}

// N comes from the generated array itself, so the vector has its exact length and the comparison
// catches a missing or an extra report as well as a wrong value.
template <size_t N>
std::vector<float> Of(const float (&values)[N]) {
    return std::vector<float>(values, values + N);
}

TEST(MapProgress, ALoadOf19ChunksReportsAfterEachChunkAsTheModelDoes) {
    const std::u16string path = ProgramPath(std::string(VdWorldgenDir()) + "/client19.bloated");
    g_values.clear();
    ASSERT_EQ(MapOpen(path.c_str(), 0, Record, 77), 1);
    EXPECT_EQ(g_user, 77u);
    EXPECT_EQ(g_values, Of(kProgress_load19));
    EXPECT_NEAR(g_values.back(), 1.0f, 1e-6f);
    MapUnload();
}

TEST(MapProgress, ALoadInsideAPushedShareStaysInsideIt) {
    const Bytes image = Generated("client19.bloated");
    MsProgress progress;
    MsProgressInit(&progress, Record, 0);
    g_values.clear();
    // The share is pushed before the load starts, so the values expected here differ from those of
    // a load that has the whole range.
    MsProgressPush(&progress, 0.5f);
    CMap *map = MapDataLoad(kMapKindClient, u"half", 0, static_cast<uint32_t>(image.size()), image.data(), &progress);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(g_values, Of(kProgress_load19half));
    MapDataDestroy(map);
}

TEST(MapProgress, AFailedOpenReportsTheRangeStartThenTheDefaultMap) {
    g_values.clear();
    // A path that cannot be opened still gives 1, because the default map takes its place; it is
    // therefore unloaded like any other.
    ASSERT_EQ(MapOpen(u"/nonexistent/none.map", 0, Record, 0), 1);
    EXPECT_EQ(g_values, Of(kProgress_default19));
    MapUnload();
}

TEST(MapProgress, ReporterPreconditions) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    EXPECT_ASSERTS(MsProgressPop(&progress));
    EXPECT_ASSERTS(MsProgressPush(&progress, 1.5f));
    // Popping a share counts it as done: current moves from 0 to 0.25.
    MsProgressPush(&progress, 0.25f);
    MsProgressPop(&progress);
    EXPECT_EQ(progress.current, 0.25f);
    EXPECT_EQ(progress.lastReported, 0.0f);  // no callback, nothing reported
}

}  // namespace
