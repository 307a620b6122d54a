// Impostor pictures on the Direct3D 8 back end over the software device: a
// view's picture, read from its sheet, equals the full model drawn by the
// same camera into a separate render target of the same size within 2 per
// channel; and the built-in impostor material prepares on the device.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "DxModelFixture.h"
#include "Base/files/File.h"
#include "Engine/Dx/DxInt.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrTransInt.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlImpostorInt.h"
#include "Engine/Mdl/MdlInt.h"
#include "Engine/Mdl/MdlPriv.h"
#include "TestSupport/TestPaths.h"

namespace {

constexpr uint32_t kModelId = 900011;   // the generated skinned strip
constexpr uint32_t kTextureId = 900031;  // its texture

class DxImpostorPixel : public DxModelTest {
protected:
    DxImpostorPixel() : DxModelTest(64, 64) {}
};

TEST_F(DxImpostorPixel, AViewsPictureEqualsTheModelDrawnByTheSameCamera) {
    ASSERT_NE(GrDeviceGetParam(d, kGrParamCaps) & kImpostorCapsAllowed, 0u) << "the software device allows impostors";
    Put(kModelId);
    Put(kTextureId);
    char16_t name[3];
    FileIdToName(kModelId, name);
    HModel source = ModelCreate(name, Vec3{}, kMdlInstNoImpostor, nullptr);
    ASSERT_EQ(ModelIsLoaded(source), 1u);
    MdlInstance *S = MdlInstanceOf(source);
    // Without pixel programs a view is drawn once, with the model's own
    // materials, as the reference is.
    const uint32_t caps = GrDeviceGetParam(d, kGrParamCaps);
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamCaps, caps & ~kImpostorCapsPixelPrograms);
    ImpostorSystemInit();
    ASSERT_EQ(ImpostorIsEnabled(), 1u);
    const Vec3 at{10.0f, 20.0f, 0.0f};
    const uint32_t index = ImpostorCreate(S->mesh, S->skeleton, at, Vec3{0.6f, 0.8f, 0.0f}, Vec3{0, 0, -1},
                                          kImpostorViewCount, 0);
    ImpostorImageState image{};
    ASSERT_TRUE(ImpostorImageForTest(ImpostorImageOfForTest(index), &image));
    const uint32_t o = 5;
    const Vec3 camera = image.views[o].camera;

    // The reference: a temporary instance of the same records and placement
    // drawn from the view's camera into a target of the view's size. Its
    // first frame also brings the model's texture to the device.
    const uint32_t w = image.views[o].width, h = image.views[o].height;
    HGrTexture target = GrTextureCreateTarget(ImgSize{w, h}, 1);
    auto drawReference = [&]() {
        HModel model = MdlCreateFromRecords(S->mesh, S->skeleton, at, 0x36);
        MdlInstance *I = MdlInstanceOf(model);
        I->forward = image.facing;
        I->up = Vec3{0, 0, -1};
        I->flags |= kMdlInstOriented | kMdlInstDirty;
        MdlStartSequenceById(I, 0x8985FC36u, kModelSeqNoFade);
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransFrustum(GR_TRANS_PROJECTION, RectF{image.rect[0], image.rect[1], image.rect[2], image.rect[3]},
                       image.depth);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrTransLookAt(GR_TRANS_VIEW, camera, Vec3{at.x, at.y, at.z - 76.0f}, Vec3{0, 0, -1});
        CArray<HGrModel> list;
        ModelUpdate(model, &list, 0.0f, 0);
        ASSERT_EQ(list.count, 1u);
        GrModelsSetView(list.count, list.data);
        GrDeviceSetRenderTarget(d, target, 1);
        GrDeviceFogPush(d);
        const uint32_t black = 0;
        GrDeviceSetFog(d, &black, 0.0f, 0.0f);
        GrDeviceSetHaze(d, 0.0f, 0.0f);
        const float whole[4] = {0, 0, 1, 1};
        GrDeviceSetViewport(d, whole);
        GrDeviceClear(d, 3, &black);
        GrDeviceRenderModels(d, list.count, list.data, 0);
        GrDeviceFlush(d);
        GrDeviceSetRenderTarget(d, nullptr, 1);
        GrDeviceFogPop(d);
        GrDeviceEndFrame(d);
        ArrayDestroy(&list);
        HandleClose(HandleOf(model));
    };
    drawReference();
    ASSERT_FALSE(HasFailure());

    // The camera sees the model along octant 5: the view's picture is drawn.
    const Vec2 k = ImpostorCameraDirection(o);
    const Vec3 eye{at.x + 5000 * k.x, at.y + 5000 * k.y, -100};
    int considered = 0;
    ASSERT_EQ(ImpostorUpdate(index, eye, 10.0f, 1000, 0, &considered), 1u);
    ASSERT_TRUE(ImpostorImageForTest(ImpostorImageOfForTest(index), &image));
    const ImpostorViewState &v = image.views[o];
    ASSERT_EQ(v.allocated, 1u);
    EXPECT_NE(GrDevicePrepareMaterial(d, v.material), 0u) << "the impostor material prepares on Direct3D 8";
    GrDeviceEndFrame(d);
    drawReference();

    HGrTexture sheet = GrTextureSheetGetTexture(v.sheet);
    // Viewport rectangles count from the target's bottom edge, as the quad's
    // texture transform (v from 1 - v0) reads them.
    const std::vector<uint32_t> picture =
        TargetPixels(sheet, uint32_t(v.rect[0] * 256 + 0.5f), uint32_t((1.0f - v.rect[3]) * 256 + 0.5f), w, h);
    const std::vector<uint32_t> reference = TargetPixels(target, 0, 0, w, h);
    HandleClose(HandleOf(sheet));
    ASSERT_EQ(picture.size(), size_t(w) * h);
    ASSERT_EQ(reference.size(), picture.size());
    uint32_t covered = 0, worst = 0;
    for (size_t p = 0; p < picture.size(); ++p) {
        for (uint32_t shift = 0; shift < 32; shift += 8) {
            const int a = int(picture[p] >> shift & 0xFF), b = int(reference[p] >> shift & 0xFF);
            worst = std::max(worst, uint32_t(std::abs(a - b)));
        }
        covered += reference[p] != 0;  // cleared to transparent black
    }
    EXPECT_LE(worst, 2u);
    EXPECT_GT(covered, w * h / 20) << "the model shows in the picture";
    EXPECT_LT(covered, w * h) << "the picture keeps its cleared border";

    // A model built facing straight up is drawn facing +y, not squashed flat.
    const Vec3 there{500.0f, 20.0f, 0.0f};
    // (The variant keeps it from sharing the first image, also of octant 2.)
    const uint32_t upright = ImpostorCreate(S->mesh, S->skeleton, there, Vec3{0.0f, 0.0f, -1.0f}, Vec3{0, 1, 0},
                                            kImpostorViewCount, kImpostorVariantFlag);
    const Vec3 eye2{there.x + 5000 * k.x, there.y + 5000 * k.y, -100};
    ASSERT_EQ(ImpostorUpdate(upright, eye2, 10.0f, 2000, 0, &considered), 1u);
    ImpostorImageState vertical{};
    ASSERT_NE(ImpostorImageOfForTest(upright), ImpostorImageOfForTest(index));
    ASSERT_TRUE(ImpostorImageForTest(ImpostorImageOfForTest(upright), &vertical));
    EXPECT_EQ(vertical.octant, 2u);
    const ImpostorViewState &u = vertical.views[o];
    GrDeviceEndFrame(d);
    sheet = GrTextureSheetGetTexture(u.sheet);
    const std::vector<uint32_t> drawn =
        TargetPixels(sheet, uint32_t(u.rect[0] * 256 + 0.5f), uint32_t((1.0f - u.rect[3]) * 256 + 0.5f), w, h);
    HandleClose(HandleOf(sheet));
    EXPECT_GT(std::count_if(drawn.begin(), drawn.end(), [](uint32_t p) { return p != 0; }), long(w * h / 20));
    ImpostorDestroy(upright);

    ImpostorDestroy(index);
    ImpostorSystemShutdown();
    HandleClose(HandleOf(target));
    HandleClose(HandleOf(source));
}

}  // namespace
