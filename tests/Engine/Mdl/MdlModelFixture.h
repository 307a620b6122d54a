// A graphics device on the recording back end and clean model caches around
// each test of model instances; the generated models by name.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"
#include "Engine/Mdl/MdlPriv.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

class MdlModelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        device = GrRecordedDeviceOpen(backEnd);
        ASSERT_TRUE(device);
        MdlCacheResetForTest();
        ModelResetForTest();
    }
    void TearDown() override {
        EXPECT_EQ(MdlLiveInstanceCount(), 0u) << "an instance was left open";
        ModelResetForTest();
        MdlCacheResetForTest();
        GrRecordedDeviceClose(device);
    }

    static std::u16string Path(const std::string &model) {
        return ProgramPath(std::string(VdWorldgenDir()) + "/models/" + model + ".mdl");
    }
    static HModel Create(const std::string &model, uint32_t flags = 0) {
        return ModelCreate(Path(model).c_str(), Vec3{}, flags, nullptr);
    }

    GrRecorder backEnd;
    HGrDevice device = nullptr;
};
