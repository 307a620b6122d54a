// The generated skinned strip (world model 900011, expanded from its compact
// form) drawn through the Direct3D 8 back end on the software device at a
// fixed sequence time, against a numpy rasterisation of its skinned
// triangles (mdl_pixel_model.py): the same pixels away from a one-pixel
// border of the silhouette, and the texel's colour inside.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Engine/Dx/DxModelFixture.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrTransInt.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"
#include "Engine/Mdl/MdlPriv.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

constexpr uint32_t kW = 64, kH = 96, kClear = 0xFF000000;

class MdlPixel : public DxModelTest {
protected:
    MdlPixel() : DxModelTest(kW, kH) {}
};

TEST_F(MdlPixel, TheSkinnedStripCoversTheNumpyTrianglesInTheTexelsColour) {
    Put(900011);
    Put(900031);
    char16_t name[3];
    FileIdToName(900011, name);
    HModel model = ModelCreate(name, Vec3{}, 0, nullptr);
    ASSERT_EQ(ModelIsLoaded(model), 1u);
    MdlInstance *I = MdlInstanceOf(model);
    // Half way between the straight key and the one turned 45 degrees.
    constexpr int32_t kTime = 25000;
    ModelPlaySequence(model, 0, kModelSeqNoFade | kModelSeqPaused);
    I->current.time = kTime;
    std::vector<uint32_t> p(kW * kH, 0xDEADBEEF);
    // The texture reaches the device at the end of a frame; the model is
    // drawn once its materials are ready, and read back at its second frame.
    int drawn = 0;
    for (int frame = 0; frame < 8 && drawn < 2; ++frame) {
        GrDeviceClear(d, 3, &kClear);
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransOrtho(GR_TRANS_PROJECTION, RectF{0, 0, float(kW), float(kH)}, 1.0f);
        // Column x + 32, height -z + 8, depth from y (inside 0..1).
        GrTransLoadIdentity(GR_TRANS_VIEW);
        const float r0[4] = {1, 0, 0, 32}, r1[4] = {0, 0, -1, 8}, r2[4] = {0, 0.01f, 0, 0.5f};
        GrTransMultiply(GR_TRANS_VIEW, r0, r1, r2);
        CArray<HGrModel> list;
        GrTransPush(GR_TRANS_MODEL);
        ModelUpdate(model, &list, 0.0f, 0);
        GrTransPop(GR_TRANS_MODEL, 1);
        ASSERT_LE(list.count, 1u);
        if (list.count)
            ++drawn;
        if (list.count) {
            GrModelSetView(list.data[0]);
            GrDeviceRenderModels(d, list.count, list.data, 0);
        }
        if (drawn == 2) {
            const DdiReadBackSize size{kW, kH};
            GrDeviceReadBack(d, kImgFmtArgb8888, &size, p.data());
        }
        GrDeviceEndFrame(d);
        ArrayDestroy(&list);
    }
    ASSERT_EQ(drawn, 2) << "the model's materials never became ready";
    EXPECT_EQ(I->current.time, kTime);
    HandleClose(HandleOf(model));

    const std::string image = dir.Path() + "/strip.argb";
    FILE *f = fopen(image.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(p.data(), 4, p.size(), f);
    fclose(f);
    const std::string world = VdWorldgenDir();
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Mdl/mdl_pixel_model.py") + " " + image + " " +
                                      std::to_string(kW) + " " + std::to_string(kH) + " " + world +
                                      "/models/world_900011.json " + world + "/900031 " + std::to_string(kTime));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.rfind("ok ", 0), 0u) << run.output;
}

}  // namespace
