// A player figure of the generated world, placed as a character avatar
// places its model and drawn on the software device under the camera the
// game scene sets (600 units behind and 250 above the controlled
// character), shows from every side: a figure walking across the view
// straight ahead of the camera, seen side on, still covers pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Avatar/AvFixture.h"
#include "Client/Char/ChCliApi.h"
#include "Engine/Dx/DxModelFixture.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/CpsInt.h"
#include "Engine/Mdl/MdlApi.h"

namespace {

constexpr uint32_t kFigW = 320, kFigH = 240;
constexpr uint32_t kFigClear = 0xFF204060;
// The game scene's camera: the controlled character at the start point,
// facing north; altitude grows towards -z, the ground at z = -100.
const Vec3 kFigTarget{0.0f, -300.0f, -100.0f};
const Vec3 kFigEye{0.0f, -900.0f, -350.0f};
const Vec3 kFigUp{0.0f, 0.0f, -1.0f};
constexpr float kFigFieldOfView = 0.6f;  // vertical, radians
constexpr float kFigFarDistance = 40000.0f;
constexpr float kFigPi = 3.14159265f;

class AvFigurePixel : public DxModelTest {
protected:
    AvFigurePixel() : DxModelTest(kFigW, kFigH) {}
    void SetUp() override {
        DxModelTest::SetUp();
        if (HasFatalFailure())
            return;
        CpsResetForTest();
        CpsSetClientQueries(CpsClientQueries{.appearanceDecodeField = CharAppearanceDecodeField});
        CpsSetColorTablesForTest(nullptr, nullptr);
        PutFigureWorld();
    }
    void TearDown() override {
        CpsResetForTest();
        DxModelTest::TearDown();
    }
    // The composite data file and every part file it names; the parts'
    // geometry also goes into the model cache as the file servers' form.
    void PutFigureWorld() {
        Put(kMdlCompositeFileId);
        CpsDataLoad(kMdlCompositeFileId);
        uint32_t count = 0;
        const CompositeRecord *records = CpsDataGetRecords(&count);
        for (uint32_t id = 1; id < count; ++id)
            for (uint32_t w = 1; w <= 11; ++w)
                if (const uint32_t f = records[id].words[w]) {
                    Put(f);
                    if (w == 1 || w == 6) {
                        const std::string bytes = ReadWholeFile(std::string(VdWorldgenDir()) + "/" + std::to_string(f));
                        MdlBloat(f, uint32_t(bytes.size()), bytes.data(), nullptr);
                    } else {
                        Put(f + 1);
                    }
                }
    }
    // The pixels of a player of the profession standing at (x, y) on the
    // ground and facing the heading (radians, 0 east), that differ from the
    // clear colour, once its textures have reached the device.
    uint32_t FigurePixels(float x, float y, float heading) {
        const Vec3 at{x, y, kFigTarget.z};
        HModel model = nullptr;
        float scale = 0.0f;
        HComposite h = CpsPlayerCreate(0, 0, CharAppearanceEncodeField(3, 2), at, &model, &scale);
        EXPECT_NE(model, nullptr);
        if (!model)
            return 0;
        for (int step = 0; step < 10 && CpsQueueLengthForTest(); ++step)
            CpsUpdate(0);
        EXPECT_EQ(ModelIsLoaded(model), 1u) << "the parts were combined";
        uint32_t covered = 0;
        {
            avtest::TestAvatar figure(0, 0);
            figure.model = model;
            figure.position = at;
            figure.facing[0] = std::cos(heading);
            figure.facing[1] = std::sin(heading);
            AvAgentPlaceModel(&figure);
            covered = DrawFigure(model);
        }  // the avatar closes its model
        HandleClose(HandleOf(h));
        return covered;
    }
    uint32_t DrawFigure(HModel model) {
        std::vector<uint32_t> pixels(size_t(kFigW) * kFigH, 0);
        int drawn = 0;
        for (int frame = 0; frame < 8 && drawn < 2; ++frame) {
            GrDeviceClear(d, 3, &kFigClear);
            GrTransPush(GR_TRANS_PROJECTION);
            GrTransPush(GR_TRANS_VIEW);
            GrTransLoadIdentity(GR_TRANS_PROJECTION);
            GrTransPerspectiveForDevice(GR_TRANS_PROJECTION, GR_FOV_VERTICAL, kFigFieldOfView, kFigFarDistance);
            GrTransLoadIdentity(GR_TRANS_VIEW);
            GrTransLookAt(GR_TRANS_VIEW, kFigEye, kFigTarget, kFigUp);
            const Vec3 direction = Vec3Sub(kFigTarget, kFigEye);
            ModelViewChanged(kFigEye.x, kFigEye.y, kFigEye.z, direction.x, direction.y, direction.z);
            CArray<HGrModel> list;
            GrTransPush(GR_TRANS_MODEL);
            ModelUpdate(model, &list, 0.0f, 0);
            GrTransPop(GR_TRANS_MODEL, 1);
            if (list.count) {
                ++drawn;
                GrModelsSetView(list.count, list.data);
                GrDeviceRenderModels(d, list.count, list.data, 0);
            }
            if (drawn == 2) {
                const DdiReadBackSize size{kFigW, kFigH};
                GrDeviceReadBack(d, kImgFmtArgb8888, &size, pixels.data());
            }
            GrDeviceEndFrame(d);
            GrTransPop(GR_TRANS_VIEW, 1);
            GrTransPop(GR_TRANS_PROJECTION, 1);
            ArrayDestroy(&list);
        }
        EXPECT_EQ(drawn, 2) << "the figure's materials never became ready";
        uint32_t covered = 0;
        for (uint32_t p : pixels)
            covered += (p & 0xFFFFFF) != (kFigClear & 0xFFFFFF);
        return covered;
    }
};

// Straight ahead of the camera and walking across its view (east or west),
// the figure is seen exactly side on; beside the view's middle, at a slant.
// Each shows at least half of what the figure shows turned to the camera,
// as a body with depth does.
TEST_F(AvFigurePixel, APlayerFigureShowsFromEverySideUnderTheGameCamera) {
    const uint32_t facingAway = FigurePixels(0.0f, 200.0f, kFigPi / 2);
    ASSERT_GT(facingAway, 50u) << "the figure seen from behind covers pixels";
    struct Case {
        const char *what;
        float x, heading;
    } const table[] = {
        {"straight ahead, walking east", 0.0f, 0.0f},
        {"straight ahead, walking west", 0.0f, kFigPi},
        {"straight ahead, turned to the camera", 0.0f, -kFigPi / 2},
        {"straight ahead, half turned", 0.0f, kFigPi / 4},
        {"beside the middle, walking east", 150.0f, 0.0f},
        {"beside the middle, walking west", -150.0f, kFigPi},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.what);
        const uint32_t covered = FigurePixels(c.x, 200.0f, c.heading);
        EXPECT_GE(covered, facingAway / 2) << "seen from behind: " << facingAway;
    }
}

}  // namespace
