// A material with an effect key's added stage, built by the material
// builder and drawn by the Direct3D 8 back end on the software device over
// a 32x32 target, against a numpy composite of the stage operations
// (mdl_effect_stage_ref.py): every pixel within 2 per channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrTransInt.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"
#include "Engine/Mdl/MdlPriv.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Draws one quad, whose material carries a stage added from an effect file, and compares the
// pixels read back with one colour computed in Python. The script both writes the effect file and
// prints that colour, so it runs first; the file is then loaded, the material built over the
// loaded effects, and the quad model built around the material. Quad and orthographic view share
// the unit rectangle, so the quad fills the target and the same colour is expected everywhere.
constexpr uint32_t kSize = 32;
constexpr uint32_t kClear = 0xFF203040;

class MdlEffectPixel : public DxTest {
protected:
    void SetUp() override {
        DxTest::SetUp();
        d = Make(kGrModeWindowed, false);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, kSize);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, kSize);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
        ModelResetForTest();
    }
    void TearDown() override {
        ModelResetForTest();
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        DxTest::TearDown();
    }
    HGrDevice d = nullptr;
    TempDir dir;
};

TEST_F(MdlEffectPixel, AnAddedEffectStageEqualsTheNumpyCompositeOfTheStageOperations) {
    const std::string file = dir.Path() + "/effects.qmet";
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Mdl/mdl_effect_stage_ref.py") + " " +
                                      VdSourcePath("/tests/worldgen") + " " + file);
    // Checked before the output is parsed: std::stoul throws on text that does not start with a
    // number, which would hide the script's own message.
    ASSERT_EQ(run.status, 0) << run.output;
    const uint32_t expected = uint32_t(std::stoul(run.output, nullptr, 16));
    ASSERT_EQ(ModelEffectsInitialize(MdlEffectSetArchive(), ProgramPath(file).c_str()), 1u);

    // One material of one replacing stage whose name is outside the (empty)
    // list: the dark built-in texture.
    MdlMeshRecord *mesh = MdlMeshCreateEmpty(u"effect-pixel");
    mesh->materials.push_back(MdlMaterial{0, 0, 0, 0, 0, 1, 0});
    mesh->stages.push_back(MdlStage{0, 0, 0, 0, 0, 6});
    uint32_t setFlags = 0;
    HGrMaterial material = MdlMaterialBuild(mesh, 0, 0, 9, nullptr, 0, 0, &setFlags);
    ASSERT_TRUE(material);
    HGrModel model = GrBuildQuadModel(RectF{0.0f, 0.0f, 1.0f, 1.0f}, 1, GrBuildQuadArgs{0.5f, material});
    ASSERT_TRUE(model);
    std::vector<uint32_t> pixels(kSize * kSize, 0xDEADBEEF);
    // The textures reach the device at the first frame's end.
    for (int frame = 0; frame < 2; ++frame) {
        GrDeviceClear(d, 3, &kClear);
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransOrtho(GR_TRANS_PROJECTION, RectF{0.0f, 0.0f, 1.0f, 1.0f}, 1.0f);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrTransLoadIdentity(GR_TRANS_MODEL);
        GrModelSetTransform(model, 0);
        GrModelSetView(model);
        GrDeviceRenderModels(d, 1, &model, 0);
        // Read after the second draw and before that frame ends, so the textures sent at the end
        // of the first frame are in use.
        if (frame == 1) {
            const DdiReadBackSize size{kSize, kSize};
            GrDeviceReadBack(d, kImgFmtArgb8888, &size, pixels.data());
        }
        GrDeviceEndFrame(d);
    }
    uint32_t worst = 0;
    for (uint32_t p : pixels) {
        // Shifts 0, 8 and 16 take blue, green and red; alpha is not compared. A channel of 0x50
        // against 0x53 differs by 3 and fails the limit of 2.
        for (int shift = 0; shift <= 16; shift += 8) {
            const int got = int((p >> shift) & 0xFF), want = int((expected >> shift) & 0xFF);
            worst = std::max(worst, uint32_t(std::abs(got - want)));
        }
    }
    // The index shown is 32 * 32 / 2 + 16 = 528, which is row 16, column 16.
    EXPECT_LE(worst, 2u) << "centre pixel " << std::hex << pixels[kSize * kSize / 2 + kSize / 2] << ", numpy "
                         << expected;
    HandleClose(HandleOf(model));
    HandleClose(HandleOf(material));
    // The test created this mesh itself, so it releases what was built on it and then deletes it,
    // once the model and material are closed.
    MdlMeshFreeBuilt(mesh);
    delete mesh;
    MdlEffectSetEmpty(MdlEffectSetArchive());
}

}  // namespace
