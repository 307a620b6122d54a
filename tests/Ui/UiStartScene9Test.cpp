// The start-up scene through the Direct3D 9 back end on the software device:
// frame 30 read back passes the road's numpy picture check (clear corners,
// the quad's decoded texel, the box's centre pixel lit by the turning light,
// the text line inside its measured rectangle), and agrees with the same
// frame drawn through the Direct3D 8 back end within 2 per channel. Also the
// core's own choice of back end: type 3 where the adapter has shaders, type
// 2 on the "noshaders" profile.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "Engine/Dx/Dx9DevTestSupport.h"
#include "Engine/Dx/DxApi.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrTransInt.h"
#include "TestSupport/TestPaths.h"
#include "Ui/UiInt.h"

namespace {

constexpr uint32_t kWidth = 256, kHeight = 192;
constexpr uint32_t kFrame = 30;

class UiStartScene9 : public Dx9DevTest {
protected:
    void SetUp() override {
        Dx9DevTest::SetUp();
        DxDdiRegister();
    }
    void TearDown() override {
        UiStartSceneEnd();
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        Dx9DevTest::TearDown();
        DxBindFree();
        EXPECT_EQ(PlatModuleLoadCount("d3d8.dll"), 0);
    }
    // Frames kFrame - 1 and kFrame of the scene on a new device of the type
    // (the text's page reaches its sheet at the first frame's end), read back
    // as ARGB.
    std::vector<uint32_t> Render(uint32_t type) {
        HGrDevice d = GrDeviceCreate(type, 0, nullptr);
        EXPECT_TRUE(d);
        if (!d)
            return {};
        GrDeviceSetMode(d, kGrModeWindowed);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, kWidth);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, kHeight);
        EXPECT_EQ(GrDeviceApplySettings(d), 1u);
        EXPECT_EQ(GrDeviceGetType(d), type);
        GrDeviceSetCurrent(d);
        // The text line shows the frame count: both runs count alike.
        GrPerfResetForTest();
        GrDeviceFixFrameTime(1000.0f / 60.0f);
        UiStartSceneBuild();
        UiStartSceneDraw(kFrame - 1, 16);
        UiStartSceneDraw(kFrame, 16);
        std::vector<uint32_t> p(kWidth * kHeight, 0xDEADBEEF);
        const DdiReadBackSize size{kWidth, kHeight};
        GrDeviceReadBack(d, kImgFmtArgb8888, &size, p.data());
        line = UiStartSceneGetText();
        UiStartSceneEnd();
        HandleClose(HandleOf(d));
        return p;
    }
    UiStartSceneText line{};
};

// The picture as a binary PPM, which the checker's image library reads.
void WritePpm(const std::string &path, const std::vector<uint32_t> &argb) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    for (uint32_t p : argb) {
        const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
        out.write(rgb, 3);
    }
}

TEST_F(UiStartScene9, FrameThirtyPassesThePictureCheckAndMatchesTheDirect3D8Frame) {
    const std::vector<uint32_t> nine = Render(kDdiTypeDx9);
    ASSERT_EQ(nine.size(), size_t(kWidth) * kHeight);
    const UiStartSceneText nineLine = line;
    // Both back ends name their window class alike; the first registration
    // would keep its procedure for the other's window (a process runs one).
    PlatWindowResetForTest();
    const std::vector<uint32_t> eight = Render(kDdiTypeDx8);
    ASSERT_EQ(eight.size(), nine.size());

    TempDir dir;
    const std::string picture = dir.Path() + "/frame30.ppm";
    WritePpm(picture, nine);
    // The block bytes of the scene's colour textures, as the road passes them.
    uint8_t quad[16] = {}, box[16] = {};
    GrBuildColorBlock(0xFF40C040, quad);
    GrBuildColorBlock(0xFFC08040, box);
    const auto hex = [](const uint8_t *b) {
        char s[17];
        for (int i = 0; i < 8; ++i)
            snprintf(s + 2 * i, 3, "%02x", b[i]);
        return std::string(s);
    };
    char text[96];
    snprintf(text, sizeof text, "%g,%g,%g,%g", double(nineLine.x), double(nineLine.y), double(nineLine.width),
             double(nineLine.height));
    const CommandRun run = RunCommand(
        std::string(VdSystemPython()) + " " + VdSourcePath("/tests/App/Road/capture_check.py") + " " + picture +
        " --size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " --frame " + std::to_string(kFrame) +
        " --quad-block " + hex(quad) + " --box-block " + hex(box) + " --text " + text + " --overlay 0");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("ok   box centre"), std::string::npos) << run.output;

    uint32_t worst = 0, worstAt = 0;
    for (size_t i = 0; i < nine.size(); ++i)
        for (uint32_t shift : {0u, 8u, 16u, 24u}) {
            const int a = int((nine[i] >> shift) & 0xFF), b = int((eight[i] >> shift) & 0xFF);
            if (uint32_t(std::abs(a - b)) > worst) {
                worst = uint32_t(std::abs(a - b));
                worstAt = uint32_t(i);
            }
        }
    EXPECT_EQ(std::u16string(nineLine.text), std::u16string(line.text));
    EXPECT_LE(worst, 2u) << "at (" << worstAt % kWidth << ", " << worstAt / kWidth << "): Direct3D 9 " << std::hex
                         << nine[worstAt] << ", Direct3D 8 " << eight[worstAt];
}

TEST_F(UiStartScene9, TheCoreChoosesDirect3D9UnlessTheAdapterHasNoShaders) {
    struct Case {
        const char *profile;
        uint32_t type;
    } cases[] = {{"default", kDdiTypeDx9}, {"noshaders", kDdiTypeDx8}};
    for (const Case &c : cases) {
        PlatD3dProfile profile;
        ASSERT_TRUE(PlatD3dProfileByName(c.profile, &profile));
        PlatD3dSetProfile(profile);
        PlatWindowResetForTest();
        GrDdiChooseTypeResetForTest();
        HGrDevice d = GrDeviceCreate(kDdiTypeChoose, 0, nullptr);
        ASSERT_TRUE(d) << c.profile;
        EXPECT_EQ(GrDeviceGetType(d), c.type) << c.profile;
        HandleClose(HandleOf(d));
    }
    PlatD3dProfile profile;
    ASSERT_TRUE(PlatD3dProfileByName("default", &profile));
    PlatD3dSetProfile(profile);
    GrDdiChooseTypeResetForTest();
}

}  // namespace
