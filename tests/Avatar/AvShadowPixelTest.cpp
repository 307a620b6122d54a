// A silhouette shadow drawn on the software device over a loaded map: the
// model's parts draw under the sun's camera (outside the main view they hold
// no view of their own, and queuing an unviewed part stops the program),
// then the copy quad draws into the overlay's target, whatever placement the
// last model drawn left on the model stack when the map was entered.
#include <cstring>
#include <vector>

#include "Avatar/AvFxInt.h"
#include "Engine/Dx/DxModelFixture.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapQueryFixture.h"
#include "Engine/Terrain/TrnPriv.h"

namespace {

constexpr uint32_t kSilCubeId = 900010;     // the generated cube, 32 units a side
constexpr uint32_t kSilTextureId = 900030;  // its texture

class AvShadowPixel : public DxModelTest {
protected:
    AvShadowPixel() : DxModelTest(64, 64) {}
    void SetUp() override {
        DxModelTest::SetUp();
        if (HasFatalFailure())
            return;
        Put(kSilCubeId);
        Put(kSilTextureId);
        map = MakeQueryMap(0);
        g_avFx.shadowCapable = []() -> uint32_t { return 1; };
        g_avFx.sunElevation = [](float *radians) -> uint32_t {
            *radians = 1.0471976f;  // 60 degrees
            return 1;
        };
        AvShadowMapLeave();
        AvShadowSetLevel(2);
        // A placement far off the quad's square, as a model drawn last leaves.
        GrTransPush(GR_TRANS_MODEL);
        GrTransLoadIdentity(GR_TRANS_MODEL);
        GrTransTranslate(GR_TRANS_MODEL, Vec3{5000.0f, 0.0f, 0.0f});
        AvShadowMapEnter();
        GrTransPop(GR_TRANS_MODEL, 1);
    }
    void TearDown() override {
        HandleCloseClear(&shadow);
        HandleCloseClear(&model);
        AvShadowMapLeave();
        AvShadowSetLevel(3);
        AvFxQueriesReset();
        MapSetCurrent(nullptr);
        TrnResetForTest();
        DxModelTest::TearDown();
    }
    CMap *map = nullptr;
    HModel model{};
    HShadow shadow{};
};

TEST_F(AvShadowPixel, TheSilhouetteDrawsUnderTheSunsCameraIntoTheOverlay) {
    char16_t name[3];
    FileIdToName(kSilCubeId, name);
    const Vec3 at{1000.0f, 1000.0f, 0.0f};
    model = ModelCreate(name, at, 0, nullptr);
    ASSERT_EQ(ModelIsLoaded(model), 1u);
    shadow = AvShadowCreate(model, at, 1);
    AvShadowView view{};
    AvShadowGetState(shadow, &view);
    ASSERT_GE(view.texture, 0) << "the player's shadow holds the target";

    // The first frame lays the overlay (the cube's extent is known once it
    // is drawn); the later ones draw the silhouette.
    PlatD3dRecordStart();
    uint32_t silhouettes = 0;
    for (int frame = 0; frame < 3; ++frame) {
        silhouettes += AvShadowUpdate(shadow, model, at, 0, 0.05f, 1.0f, 0.0f);
        AvShadowRestoreTarget();
        GrDeviceEndFrame(d);
    }
    PlatD3dRecordStop();
    EXPECT_EQ(silhouettes, 3u) << "drawn as a silhouette every frame";
    AvShadowGetState(shadow, &view);
    EXPECT_TRUE(view.overlay) << "the overlay lies on the map";

    // On the device: the cube's twelve triangles into the scratch target,
    // then the copy quad's two into another target. The sun's camera culls what it does not see, so
    // the cube's draw shows that the camera holds it.
    std::vector<uint64_t> cubeTargets, quadTargets;
    uint64_t current = 0;
    for (const PlatD3dCall &c : PlatD3dRecords()) {
        if (!strcmp(c.name, "SetRenderTarget")) {
            current = c.args[0];
        } else if (!strcmp(c.name, "DrawIndexedPrimitive")) {
            (c.args[4] == 12 ? cubeTargets : quadTargets).push_back(current);
        }
    }
    ASSERT_FALSE(cubeTargets.empty()) << "the cube was drawn";
    ASSERT_EQ(quadTargets.size(), cubeTargets.size()) << "one copy for each silhouette";
    for (size_t k = 0; k < cubeTargets.size(); ++k) {
        EXPECT_NE(cubeTargets[k], quadTargets[k]) << "the copy goes to the overlay's target";
        EXPECT_NE(cubeTargets[k], 0u);
        EXPECT_NE(quadTargets[k], 0u);
    }
    PlatD3dRecordClear();
}

}  // namespace
