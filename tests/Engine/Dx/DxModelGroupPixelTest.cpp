// Model groups on the software device: models draw under the camera of the
// group they were given, whatever the transform stacks hold at render time;
// a model given a group of its own follows the camera current then.
#include <vector>

#include "DxModelFixture.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrModel.h"

namespace {

constexpr uint32_t kGroupTarget = 32;
constexpr uint32_t kGroupClear = 0xFF000000;
constexpr uint32_t kGroupRed = 0xFFFF0000, kGroupGreen = 0xFF00FF00;

// Camera A sees the unit square; camera B is A moved so that the world
// shows half a target further right.
void GroupCameraA() {
    GrTransLoadIdentity(GR_TRANS_PROJECTION);
    GrTransOrtho(GR_TRANS_PROJECTION, RectF{0.0f, 0.0f, 1.0f, 1.0f}, 1.0f);
    GrTransLoadIdentity(GR_TRANS_VIEW);
}
void GroupCameraB() {
    GroupCameraA();
    GrTransTranslate(GR_TRANS_VIEW, Vec3{0.5f, 0.0f, 0.0f});
}

class DxModelGroupPixel : public DxModelTest {
  protected:
    DxModelGroupPixel() : DxModelTest(kGroupTarget, kGroupTarget) {}

    // The RGB of the pixel over world point (x, y) seen by camera A shifted
    // right by shift (y grows upwards on the target).
    static uint32_t At(const std::vector<uint32_t> &pixels, float x, float y, float shift = 0.0f) {
        const uint32_t col = uint32_t((x + shift) * kGroupTarget), row = uint32_t((1.0f - y) * kGroupTarget);
        return pixels[row * kGroupTarget + col] & 0xFFFFFF;
    }

    // Two quads grouped under camera A, rendered after camera B was set;
    // with ungroupSecond the second is given its own group under B first.
    std::vector<uint32_t> Draw(bool ungroupSecond) {
        const HGrMaterial red = GrBuildColorMaterial(kGroupRed, 0, 0), green = GrBuildColorMaterial(kGroupGreen, 0, 0);
        HGrModel models[2] = {GrBuildQuadModel(RectF{0.0625f, 0.0625f, 0.3125f, 0.3125f}, 1, {0.5f, red}),
                              GrBuildQuadModel(RectF{0.0625f, 0.6875f, 0.3125f, 0.9375f}, 1, {0.5f, green})};
        std::vector<uint32_t> pixels(kGroupTarget * kGroupTarget, 0xDEADBEEF);
        for (int frame = 0; frame < 2; ++frame) {
            GrDeviceClear(d, 3, &kGroupClear);
            GrTransLoadIdentity(GR_TRANS_MODEL);
            for (HGrModel m : models)
                GrModelSetTransform(m, 0);
            GroupCameraA();
            GrModelGroup(2, models);
            GroupCameraB();
            if (ungroupSecond)
                GrModelUngroup(models[1]);
            GrDeviceRenderModels(d, 2, models, 0);
            if (frame == 1) {
                const DdiReadBackSize size{kGroupTarget, kGroupTarget};
                GrDeviceReadBack(d, kImgFmtArgb8888, &size, pixels.data());
            }
            GrDeviceEndFrame(d);
        }
        for (HGrModel m : models)
            HandleClose(HandleOf(m));
        HandleClose(HandleOf(red));
        HandleClose(HandleOf(green));
        return pixels;
    }

};

TEST_F(DxModelGroupPixel, GroupedModelsDrawUnderTheirGroupsCamera) {
    const std::vector<uint32_t> grouped = Draw(false);
    EXPECT_EQ(At(grouped, 0.1875f, 0.1875f), kGroupRed & 0xFFFFFF);
    EXPECT_EQ(At(grouped, 0.1875f, 0.8125f), kGroupGreen & 0xFFFFFF);
    EXPECT_EQ(At(grouped, 0.1875f, 0.1875f, 0.5f), 0u) << "nothing where camera B would put them";
    EXPECT_EQ(At(grouped, 0.1875f, 0.8125f, 0.5f), 0u);

    const std::vector<uint32_t> ungrouped = Draw(true);
    EXPECT_EQ(At(ungrouped, 0.1875f, 0.1875f), kGroupRed & 0xFFFFFF) << "the first keeps camera A";
    EXPECT_EQ(At(ungrouped, 0.1875f, 0.8125f), 0u);
    EXPECT_EQ(At(ungrouped, 0.1875f, 0.8125f, 0.5f), kGroupGreen & 0xFFFFFF) << "its own group has camera B";
    // Edges: one pixel inside and outside the red quad's right side.
    EXPECT_EQ(At(ungrouped, 0.3125f - 0.5f / kGroupTarget, 0.1875f), kGroupRed & 0xFFFFFF);
    EXPECT_EQ(At(ungrouped, 0.3125f + 0.5f / kGroupTarget, 0.1875f), 0u);
}

}  // namespace
