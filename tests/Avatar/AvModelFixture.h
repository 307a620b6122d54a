// The avatar fixture for avatars that make models: a property context with
// its random source, the recorded graphics device and empty model caches.
// Subclasses call OpenModels before AvFixture::SetUp and CloseModels after
// AvFixture::TearDown; no model instance may be left open by then.
#pragma once

#include <gtest/gtest.h>

#include "Avatar/AvFixture.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Mdl/MdlInt.h"
#include "Engine/Mdl/MdlPriv.h"

namespace avtest {

class AvModelFixture : public AvFixture {
protected:
    void OpenModels() {
        PropSetContext(context);
        device = GrRecordedDeviceOpen(backEnd);
        ASSERT_TRUE(device);
        MdlCacheResetForTest();
        ModelResetForTest();
    }
    void CloseModels() {
        EXPECT_EQ(MdlLiveInstanceCount(), 0u) << "a model was left open";
        ModelResetForTest();
        MdlCacheResetForTest();
        GrRecordedDeviceClose(device);
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }

    CPropContext *context = (RandomRegister(), PropContextCreate(kPropInteractive));
    GrRecorder backEnd;
    HGrDevice device = nullptr;
};

}  // namespace avtest
