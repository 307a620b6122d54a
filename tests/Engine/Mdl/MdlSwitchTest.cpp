// The model system's process-wide switches that the map and the pre-game
// scene set.
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlPriv.h"
#include "TestSupport/TestSupport.h"

TEST(ModelSwitches, TheMaterialVariantIsOneValueForTheWholeProcess) {
    ModelResetForTest();
    EXPECT_EQ(ModelGetMaterialVariant(), 0u);
    ModelSetMaterialVariant(1);
    EXPECT_EQ(ModelGetMaterialVariant(), 1u);
    ModelSetMaterialVariant(0);
    EXPECT_EQ(ModelGetMaterialVariant(), 0u);
    EXPECT_ASSERTS(ModelSetMaterialVariant(2));
    ModelResetForTest();
}

TEST(ModelSwitches, CaptureModeIsACounterThatNeverGoesBelowZero) {
    ModelResetForTest();
    ModelSetCaptureMode(1);
    ModelSetCaptureMode(7);  // any nonzero value raises it by one
    EXPECT_EQ(ModelGetCaptureCount(), 2u);
    ModelSetCaptureMode(0);
    ModelSetCaptureMode(0);
    EXPECT_EQ(ModelGetCaptureCount(), 0u);
    EXPECT_ASSERTS(ModelSetCaptureMode(0));
    ModelResetForTest();
}
