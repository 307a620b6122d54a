// The context of a map without pathing data, and the row's load of payloads
// that are not in the full form.
#include "Engine/Path/PathInt.h"
#include "TestSupport/TestSupport.h"

namespace {

const uint32_t kGuid[4] = {1, 2, 3, 4};

}  // namespace

TEST(PathContext, ACreatedContextLocatesNothingAndHasNoMapsToSwitch) {
    const PathSeed origin{0, 0};
    PathContext *context = PathCreate(kGuid, 1, &origin);
    EXPECT_EQ(PathIsEmpty(context), 1u);
    ASSERT_EQ(context->set->seeds.count, 1u);
    AgentPosition out{};
    EXPECT_EQ(PathLocate(context, AgentPosition{0, 0, 0, 0}, &out), 0u);
    EXPECT_EQ(out.trapezoid, 0u);
    EXPECT_FLOAT_EQ(out.x, 0);
    const MapParams settings{{-100, -100, 100, 100}, 0, {}};
    EXPECT_EQ(PathIsPointOpen(context, &settings, MapPoint{0, 0, 0}), 0u);
    EXPECT_ASSERTS(PathMapDisable(context, 0));
    EXPECT_ASSERTS(PathMapEnable(context, 0));
    EXPECT_TRUE(PathIsInSync(context));
    EXPECT_EQ(PathFindPropMap(context, 3, 0), 0u);
    uint32_t prop = 0, sub = 0;
    {
        LogCapture log;
        EXPECT_EQ(PathGetProp(context, 2, &prop, &sub), 0);
        EXPECT_NE(log.Take().find("PathGetProp: Map=2 (guid=00000001-00000002-00000003-00000004)"), std::string::npos);
    }
    EXPECT_EQ(prop, 0xFFFFFFFFu);
    EXPECT_EQ(sub, 0xFFFFFFFFu);
    PathDestroy(context);
    EXPECT_ASSERTS(PathCreate(kGuid, 2, nullptr));
}

TEST(PathContext, TheRowLoadsOnlyTheFullForm) {
    // A compact form (its header is 9 bytes, the version a byte) is refused:
    // the row's expansion always writes the full form.
    const uint8_t compact[16] = {0x4C, 0x70, 0xFE, 0xEE, 12, 5, 0, 0, 0, 7, 0, 0, 14, 0, 0, 0};
    EXPECT_EQ(PathLoad(kGuid, sizeof compact, compact, nullptr), nullptr);
    EXPECT_EQ(PathLoad(kGuid, 0, nullptr, nullptr), nullptr);
    const uint8_t full[12] = {0x4C, 0x70, 0xFE, 0xEE, 12, 0, 0, 0, 5, 0, 0, 0};
    EXPECT_EQ(PathLoad(kGuid, 12, full, nullptr), nullptr);
    CArray<uint8_t> out;
    EXPECT_EQ(PathDataBloat(3, nullptr, PathBloatInput{}, nullptr, &out), 0);
    EXPECT_EQ(out.count, 0u);
}
