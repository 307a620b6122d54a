// A silhouette shadow drawn on the software device over a loaded map: the
// model's parts draw under the sun's camera (outside the main view they hold
// no view of their own, and queuing an unviewed part stops the program),
// then the copy quad draws into the overlay's target, whatever placement the
// last model drawn left on the model stack when the map was entered. The
// target's covered pixels match the cube projected along the sun by
// av_silhouette_model.py.
#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Avatar/AvFxInt.h"
#include "Engine/Dx/DxModelFixture.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapQueryFixture.h"
#include "Engine/Terrain/TrnPriv.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// The generated opaque cube, 48 units a side (an additive one would draw
// black under the silhouette's fog, as glows cast no shadow).
constexpr uint32_t kSilCubeId = 900012;
constexpr uint32_t kSilTextureId = 900031;  // its texture
// The world's additive cube, 16 units a side, and its texture.
constexpr uint32_t kSilGlowCubeId = 900010;
constexpr uint32_t kSilGlowTextureId = 900030;
constexpr float kSilCubeHalf = 24.0f;
constexpr uint32_t kSilSide = 128;           // the side of level 2's targets
constexpr float kSilElevation = 1.0471976f;  // 60 degrees
constexpr float kSilBorder = 0.01015625f;    // the scratch viewport's border
const Vec3 kSilAt{1000.0f, 1000.0f, 0.0f};

class AvShadowPixel : public DxModelTest {
protected:
    AvShadowPixel() : DxModelTest(64, 64) {}
    void SetUp() override {
        DxModelTest::SetUp();
        if (HasFatalFailure())
            return;
        for (uint32_t id : {kSilCubeId, kSilTextureId, kSilGlowCubeId, kSilGlowTextureId})
            Put(id);
        map = MakeQueryMap(0);
        g_avFx.shadowCapable = []() -> uint32_t { return 1; };
        g_avFx.sunElevation = [](float *radians) -> uint32_t {
            *radians = kSilElevation;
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
    // The cube at kSilAt with the player's shadow at shadowAt, drawn for
    // some frames (the first lays the overlay: the cube's extent is known
    // once it is drawn); the number drawn as silhouettes.
    uint32_t DrawFrames(int frames, const Vec3 &shadowAt = kSilAt, uint32_t modelId = kSilCubeId) {
        char16_t name[3];
        FileIdToName(modelId, name);
        model = ModelCreate(name, kSilAt, 0, nullptr);
        EXPECT_EQ(ModelIsLoaded(model), 1u);
        shadow = AvShadowCreate(model, shadowAt, 1);
        AvShadowView view{};
        AvShadowGetState(shadow, &view);
        EXPECT_GE(view.texture, 0) << "the player's shadow holds the target";
        uint32_t silhouettes = 0;
        for (int frame = 0; frame < frames; ++frame) {
            silhouettes += AvShadowUpdate(shadow, model, shadowAt, 0, 0.05f, 1.0f, 0.0f);
            AvShadowRestoreTarget();
            GrDeviceEndFrame(d);
        }
        return silhouettes;
    }
    CMap *map = nullptr;
    HModel model{};
    HShadow shadow{};
};

TEST_F(AvShadowPixel, TheSilhouetteDrawsUnderTheSunsCameraIntoTheOverlay) {
    PlatD3dRecordStart();
    const uint32_t silhouettes = DrawFrames(3);
    PlatD3dRecordStop();
    EXPECT_EQ(silhouettes, 3u) << "drawn as a silhouette every frame";
    AvShadowView view{};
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

TEST_F(AvShadowPixel, TheSilhouetteCoversTheCubesOutlineAlongTheSun) {
    // The shadow's point lies north of the cube: the camera follows the
    // point, so the cube shows off centre, which pins the picture's sides.
    const Vec3 shadowAt{kSilAt.x, kSilAt.y + 8.0f, kSilAt.z};
    ASSERT_EQ(DrawFrames(3, shadowAt), 3u);
    AvShadowView view{};
    AvShadowGetState(shadow, &view);
    ASSERT_TRUE(view.overlay);
    HGrTexture target = MapOverlayGetTexture(view.overlay, 0);
    ASSERT_TRUE(target);
    const uint32_t side = kSilSide;
    const std::vector<uint32_t> pixels = TargetPixels(target, 0, 0, side, side);
    HandleClose(HandleOf(target));
    ASSERT_EQ(pixels.size(), size_t(side) * side);

    std::ostringstream command;
    command.precision(9);
    command << VdSystemPython() << " " << VdSourcePath("/tests/Avatar/av_silhouette_model.py") << " " << kSilElevation
            << " " << shadowAt.x << " " << shadowAt.y << " " << shadowAt.z << " " << view.size << " " << view.height
            << " " << side << " " << kSilBorder << " " << kSilAt.x << " " << kSilAt.y << " " << kSilAt.z << " "
            << kSilCubeHalf;
    const CommandRun run = RunCommand(command.str());
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> expected;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        expected.push_back(line);
    ASSERT_EQ(expected.size(), size_t(side));
    for (const std::string &line : expected)
        ASSERT_EQ(line.size(), size_t(side));

    // A mismatch counts only where the model has no edge within a pixel.
    auto modelAt = [&](int col, int row) {
        col = std::clamp(col, 0, int(side) - 1);
        row = std::clamp(row, 0, int(side) - 1);
        return expected[size_t(row)][size_t(col)] == '1';
    };
    uint32_t covered = 0, inModel = 0, wrong = 0;
    std::string first;
    for (int row = 0; row < int(side); ++row) {
        for (int col = 0; col < int(side); ++col) {
            const uint32_t p = pixels[size_t(row) * side + size_t(col)];
            const bool lit = ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) > 3 * 127;
            covered += lit;
            inModel += modelAt(col, row);
            if (lit == modelAt(col, row))
                continue;
            bool nearEdge = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    nearEdge |= modelAt(col + dx, row + dy) != modelAt(col, row);
            if (!nearEdge && wrong++ == 0)
                first = std::to_string(col) + "," + std::to_string(row);
        }
    }
    EXPECT_GT(inModel, side * side / 10) << "the cube fills a fair share of the target";
    EXPECT_GT(covered, inModel / 2);
    EXPECT_EQ(wrong, 0u) << "first at " << first << " of " << covered << " covered, " << inModel << " in the model";
}

// An additive model is a glow: its blend forces black fog over the
// silhouette's white, so it is drawn into the scratch target yet leaves the
// overlay's target black, and its overlay removes nothing from the ground.
TEST_F(AvShadowPixel, AnAdditiveModelLeavesItsSilhouetteBlack) {
    PlatD3dRecordStart();
    const uint32_t silhouettes = DrawFrames(3, kSilAt, kSilGlowCubeId);
    PlatD3dRecordStop();
    EXPECT_EQ(silhouettes, 3u) << "drawn as a silhouette every frame";
    uint32_t cubeDraws = 0;
    for (const PlatD3dCall &c : PlatD3dRecords())
        cubeDraws += !strcmp(c.name, "DrawIndexedPrimitive") && c.args[4] == 12;
    PlatD3dRecordClear();
    EXPECT_GT(cubeDraws, 0u) << "the cube was drawn into the scratch target";
    AvShadowView view{};
    AvShadowGetState(shadow, &view);
    ASSERT_TRUE(view.overlay);
    HGrTexture target = MapOverlayGetTexture(view.overlay, 0);
    ASSERT_TRUE(target);
    const std::vector<uint32_t> pixels = TargetPixels(target, 0, 0, kSilSide, kSilSide);
    HandleClose(HandleOf(target));
    ASSERT_EQ(pixels.size(), size_t(kSilSide) * kSilSide);
    uint32_t lit = 0;
    for (uint32_t p : pixels)
        lit += (p & 0xFFFFFF) != 0;
    EXPECT_EQ(lit, 0u) << "no texel of the glow's target is lit";
}

TEST_F(AvShadowPixel, TheSilhouetteDrawsWhileTheViewsSceneIsOpen) {
    // The avatars are collected inside the view's draw: its clear has opened
    // the scene when the silhouette asks for the scratch target.
    const uint32_t grey = 0xFF808080u;
    char16_t name[3];
    FileIdToName(kSilCubeId, name);
    model = ModelCreate(name, kSilAt, 0, nullptr);
    shadow = AvShadowCreate(model, kSilAt, 1);
    for (int frame = 0; frame < 3; ++frame) {
        GrDeviceClear(d, 3, &grey);
        EXPECT_EQ(AvShadowUpdate(shadow, model, kSilAt, 0, 0.05f, 1.0f, 0.0f), 1u);
        AvShadowRestoreTarget();
        GrDeviceEndFrame(d);
    }
    AvShadowView view{};
    AvShadowGetState(shadow, &view);
    ASSERT_TRUE(view.overlay);
    HGrTexture target = MapOverlayGetTexture(view.overlay, 0);
    ASSERT_TRUE(target);
    const std::vector<uint32_t> pixels = TargetPixels(target, 0, 0, kSilSide, kSilSide);
    HandleClose(HandleOf(target));
    uint32_t lit = 0;
    for (uint32_t p : pixels)
        lit += ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) > 3 * 127;
    EXPECT_GT(lit, kSilSide * kSilSide / 10) << "the cube's silhouette reached the overlay's target";
}

TEST_F(AvShadowPixel, TheMainViewDrawsOnTheWholeBackBufferAfterTheSilhouettes) {
    // The scratch target's inset viewport must not follow the frame back to
    // the back buffer: the whole scene would shrink by its border.
    ASSERT_EQ(DrawFrames(2), 2u);
    D3DVIEWPORT8 shown{};
    ASSERT_EQ(Dx(d)->d3dDevice->GetViewport(&shown), D3D_OK);
    EXPECT_EQ(shown.X, 0u);
    EXPECT_EQ(shown.Y, 0u);
    EXPECT_EQ(shown.Width, 64u);
    EXPECT_EQ(shown.Height, 64u);
}

}  // namespace
