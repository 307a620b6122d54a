// Texture-op layer stacks packed into passes by the core and drawn by the
// back end on the software device, over every stage budget its profiles
// give (all stages in one pass, two stages, one stage), each compared on a
// 32x32 target with a numpy composite of the layers' frame-buffer blend
// equations (make_stagepack_ref.py writes data/stagepack_cases.txt).
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DxTestSupport.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrTransInt.h"
#include "TestSupport/TestPaths.h"

namespace {

constexpr uint32_t kPackSize = 32;
constexpr uint32_t kPackClear = 0xFF203040;

struct Stack {
    std::vector<uint32_t> ops;
    std::vector<uint32_t> colours;   // ARGB
    std::vector<uint32_t> expected;  // RGB, row by row from the top
};

std::vector<Stack> LoadStacks() {
    std::vector<Stack> stacks;
    std::ifstream in(std::string(VdSourceDir()) + "/tests/Engine/Dx/data/stagepack_cases.txt");
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find('|'), b = line.find('|', a + 1);
        if (a == std::string::npos || b == std::string::npos)
            continue;
        Stack s;
        std::stringstream ops(line.substr(0, a));
        std::string op;
        while (std::getline(ops, op, ','))
            s.ops.push_back(uint32_t(std::stoul(op)));
        std::stringstream colours(line.substr(a + 1, b - a - 1));
        std::string colour;
        while (std::getline(colours, colour, ','))
            s.colours.push_back(uint32_t(std::stoul(colour, nullptr, 16)));
        std::stringstream pixels(line.substr(b + 1));
        std::string pixel;
        while (pixels >> pixel)
            s.expected.push_back(uint32_t(std::stoul(pixel, nullptr, 16)));
        stacks.push_back(std::move(s));
    }
    return stacks;
}

// A stage budget: the software device's profile and how many enabled stages
// its validation takes; the back end packs that many texture stages a pass.
struct Budget {
    const char *profile;
    uint32_t validStages;
    const char *name;
};

class DxStagePackVisual : public DxTest, public testing::WithParamInterface<Budget> {
  protected:
    void SetUp() override {
        DxTest::SetUp();
        PlatD3dProfile profile;
        ASSERT_TRUE(PlatD3dProfileByName(GetParam().profile, &profile));
        profile.validStages = GetParam().validStages;
        PlatD3dSetProfile(profile);
        d = Make(kGrModeWindowed, false);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, kPackSize);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, kPackSize);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    }
    void TearDown() override {
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        DxTest::TearDown();
    }

    // Draws the stack as a quad over the whole target; returns the second
    // frame's pixels (the textures reach the device at the first frame's
    // end) and the number of draw calls that frame made.
    std::vector<uint32_t> Draw(const Stack &s, size_t *draws) {
        std::vector<HGrTexture> textures;
        for (uint32_t c : s.colours)
            textures.push_back(GrBuildColorTexture(c));
        HGrMaterial material = GrMaterialCreate(uint32_t(s.ops.size()), textures.data(), s.ops.data(), nullptr,
                                                nullptr, nullptr, 0, 0);
        EXPECT_TRUE(material);
        HGrModel model = GrBuildQuadModel(RectF{0.0f, 0.0f, 1.0f, 1.0f}, 1, GrBuildQuadArgs{0.5f, material});
        EXPECT_TRUE(model);
        std::vector<uint32_t> pixels(kPackSize * kPackSize, 0xDEADBEEF);
        for (int frame = 0; frame < 2 && model; ++frame) {
            if (frame == 1) {
                PlatD3dRecordClear();
                PlatD3dRecordStart();
            }
            GrDeviceClear(d, 3, &kPackClear);
            GrTransLoadIdentity(GR_TRANS_PROJECTION);
            GrTransOrtho(GR_TRANS_PROJECTION, RectF{0.0f, 0.0f, 1.0f, 1.0f}, 1.0f);
            GrTransLoadIdentity(GR_TRANS_VIEW);
            GrTransLoadIdentity(GR_TRANS_MODEL);
            GrModelSetTransform(model, 0);
            GrModelSetView(model);
            GrDeviceRenderModels(d, 1, &model, 0);
            if (frame == 1) {
                const DdiReadBackSize size{kPackSize, kPackSize};
                GrDeviceReadBack(d, kImgFmtArgb8888, &size, pixels.data());
                PlatD3dRecordStop();
                *draws = Calls("DrawIndexedPrimitive").size() + Calls("DrawPrimitive").size();
            }
            GrDeviceEndFrame(d);
        }
        if (model)
            HandleClose(HandleOf(model));
        if (material)
            HandleClose(HandleOf(material));
        for (HGrTexture t : textures)
            HandleClose(HandleOf(t));
        return pixels;
    }

    HGrDevice d = nullptr;
};

TEST_P(DxStagePackVisual, EveryStackEqualsTheCompositeOfItsBlendEquations) {
    const std::vector<Stack> stacks = LoadStacks();
    ASSERT_EQ(stacks.size(), 4u) << "data/stagepack_cases.txt";
    for (const Stack &s : stacks) {
        std::string name;
        for (uint32_t op : s.ops)
            name += std::to_string(op) + " ";
        SCOPED_TRACE("ops " + name + "on " + GetParam().name);
        ASSERT_EQ(s.expected.size(), size_t(kPackSize * kPackSize));
        size_t draws = 0;
        const std::vector<uint32_t> p = Draw(s, &draws);
        // Every op here may share a pass, so the passes are the stages over the budget.
        const size_t stages = s.ops.size();
        const size_t perPass = GetParam().validStages;
        EXPECT_EQ(draws, (stages + perPass - 1) / perPass) << "one draw a pass";
        uint32_t worst = 0, bad = 0, first = kPackSize * kPackSize;
        for (uint32_t i = 0; i < kPackSize * kPackSize; ++i) {
            uint32_t diff = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int got = int((p[i] >> shift) & 0xFF), want = int((s.expected[i] >> shift) & 0xFF);
                diff = std::max(diff, uint32_t(std::abs(got - want)));
            }
            worst = std::max(worst, diff);
            if (diff > 2 && bad++ == 0)
                first = i;
        }
        EXPECT_EQ(bad, 0u) << "worst difference " << worst << "; first at (" << first % kPackSize << ", "
                           << first / kPackSize << "): got " << std::hex << (first < kPackSize * kPackSize ? p[first] : 0)
                           << " want " << (first < kPackSize * kPackSize ? s.expected[first] : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Budgets, DxStagePackVisual,
                         testing::Values(Budget{"default", 8, "AllStages"}, Budget{"twostages", 2, "TwoStages"},
                                         Budget{"default", 1, "OneStage"}),
                         [](const testing::TestParamInfo<Budget> &info) { return std::string(info.param.name); });

}  // namespace
