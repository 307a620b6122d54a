// The core's own choice of back end: type 3 where the adapter has shaders,
// type 2 on the "noshaders" profile.
#include <gtest/gtest.h>

#include "Engine/Dx/Dx9DevTestSupport.h"
#include "Engine/Dx/DxApi.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrTransInt.h"

namespace {

// Creates a device with the type left open under two adapter profiles and checks which back end
// type results. The teardown then frees the bindings and checks that no load of d3d8.dll is left.
class UiBackEnd9 : public Dx9DevTest {
protected:
    void SetUp() override {
        Dx9DevTest::SetUp();
        DxDdiRegister();
    }
    void TearDown() override {
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        Dx9DevTest::TearDown();
        DxBindFree();
        EXPECT_EQ(PlatModuleLoadCount("d3d8.dll"), 0);
    }
};

TEST_F(UiBackEnd9, TheCoreChoosesDirect3D9UnlessTheAdapterHasNoShaders) {
    struct Case {
        const char *profile;
        uint32_t type;
    } cases[] = {{"default", kDdiTypeDx9}, {"noshaders", kDdiTypeDx8}};
    for (const Case &c : cases) {
        PlatD3dProfile profile;
        ASSERT_TRUE(PlatD3dProfileByName(c.profile, &profile));
        PlatD3dSetProfile(profile);
        PlatWindowResetForTest();
        // Dropped before each creation, so that the second profile is not answered with the type
        // chosen for the first.
        GrDdiChooseTypeResetForTest();
        HGrDevice d = GrDeviceCreate(kDdiTypeChoose, 0, nullptr);
        ASSERT_TRUE(d) << c.profile;
        EXPECT_EQ(GrDeviceGetType(d), c.type) << c.profile;
        HandleClose(HandleOf(d));
    }
    // The profile is set outside any device and would outlast the test, so the default goes back
    // and the choice made under "noshaders" is dropped.
    PlatD3dProfile profile;
    ASSERT_TRUE(PlatD3dProfileByName("default", &profile));
    PlatD3dSetProfile(profile);
    GrDdiChooseTypeResetForTest();
}

}  // namespace
