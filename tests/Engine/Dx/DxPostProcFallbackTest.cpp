// Post-processing on the Direct3D 8 back end: the device refuses the passes
// (capability 0x200), so every frame takes the plain path, and a bloom
// amount of 0.5 lays the glow quad of byte 159 over the scene. The frame's
// pixels equal the scene's with 159 blended over them as numpy computes it
// (postproc_fallback_model.py).
#include <fstream>
#include <string>
#include <vector>

#include "DxTestSupport.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrTransInt.h"
#include "Engine/Mdl/PostProc.h"
#include "Engine/Mdl/PostProcInt.h"
#include "TestSupport/TestPaths.h"

namespace {

constexpr uint32_t kSize = 32;
constexpr uint32_t kClear = 0xFF203040;

class DxPostProcFallback : public DxTest {
protected:
    void SetUp() override {
        DxTest::SetUp();
        d = Make(kGrModeWindowed, false);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, kSize);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, kSize);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
        PostProcResetForTest();
    }
    void TearDown() override {
        PostProcResetForTest();
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        DxTest::TearDown();
    }
    // Two frames of the scene through PostProcRender; the second one's
    // pixels (textures reach the device at the first frame's end).
    std::vector<uint32_t> Frames(HGrModel scene) {
        CArray<HGrModel> models;
        ArrayPush(&models, scene);
        std::vector<uint32_t> pixels(kSize * kSize, 0xDEADBEEF);
        for (int frame = 0; frame < 2; ++frame) {
            GrTransLoadIdentity(GR_TRANS_PROJECTION);
            GrTransOrtho(GR_TRANS_PROJECTION, RectF{0.0f, 0.0f, 1.0f, 1.0f}, 1.0f);
            GrTransLoadIdentity(GR_TRANS_VIEW);
            GrTransLoadIdentity(GR_TRANS_MODEL);
            GrModelSetTransform(scene, 0);
            GrModelSetView(scene);
            PostProcRender(&models, nullptr, 1, &kClear);
            if (frame == 1) {
                const DdiReadBackSize size{kSize, kSize};
                GrDeviceReadBack(d, kImgFmtArgb8888, &size, pixels.data());
            }
            GrDeviceEndFrame(d);
        }
        ArrayDestroy(&models);
        return pixels;
    }
    HGrDevice d = nullptr;
};

TEST_F(DxPostProcFallback, TheGlowQuadBlends159OverTheScene) {
    PostProcInit();
    EXPECT_EQ(PostProcGetStateForTest().capabilityMask, 0u) << "the Direct3D 8 back end refuses the passes";
    HGrMaterial material = GrBuildColorMaterial(0xFFC08020u, 0, 0);
    HGrModel scene = GrBuildQuadModel(RectF{0.0f, 0.0f, 0.5f, 1.0f}, 1, GrBuildQuadArgs{0.5f, material});
    ASSERT_TRUE(scene);
    PostProcUpdate(0.1f);  // no bloom: the plain scene
    const std::vector<uint32_t> plain = Frames(scene);
    PostProcSetBase(0, 0.5f);
    PostProcUpdate(0.1f);
    ASSERT_EQ(PostProcFallbackByteForTest(), 159u);
    const std::vector<uint32_t> glow = Frames(scene);
    HandleClose(HandleOf(scene));
    HandleClose(HandleOf(material));

    TempDir dir;
    const std::string path = dir.Path() + "/fallback.txt";
    std::ofstream out(path);
    for (const auto *image : {&plain, &glow}) {
        for (uint32_t p : *image)
            out << p << ' ';
        out << '\n';
    }
    out.close();
    const std::string script = VdSourcePath("/tests/Engine/Dx/postproc_fallback_model.py");
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + script + " 159 " + path);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "ok 1024\n");
}

}  // namespace
