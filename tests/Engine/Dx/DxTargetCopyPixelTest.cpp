// One render target copied into another by a textured quad under identity
// transforms, on the software device. An identity projection divides by depth
// (clip w = view z, depth 0 at z = 1/1024), so a quad of half-size h at z = h
// covers the target exactly; one at z = 0 lies in the eye's plane and draws
// nothing.
#include <vector>

#include "DxModelFixture.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrModel.h"

namespace {

constexpr uint32_t kCopySide = 32;
constexpr uint32_t kCopyBlack = 0xFF000000, kCopyRed = 0xFFFF0000, kCopyBlue = 0xFF0000FF;
constexpr float kCopyHalf = 1.0f / 1024.0f;

class DxTargetCopyPixel : public DxModelTest {
protected:
    DxTargetCopyPixel() : DxModelTest(64, 64) {}

    // Fills the source: black, red over the lower left quarter as seen
    // through a camera whose world y grows upwards.
    void PaintSource(HGrTexture source) {
        const HGrMaterial red = GrBuildColorMaterial(kCopyRed, 0, 0);
        HGrModel quad = GrBuildQuadModel(RectF{0.0f, 0.0f, 0.5f, 0.5f}, 1, {0.5f, red});
        GrTransLoadIdentity(GR_TRANS_MODEL);
        GrModelSetTransform(quad, 0);
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransOrtho(GR_TRANS_PROJECTION, RectF{0.0f, 0.0f, 1.0f, 1.0f}, 1.0f);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrModelUngroup(quad);
        GrDeviceSetRenderTarget(d, source, 0);
        GrDeviceClear(d, 1, &kCopyBlack);
        GrDeviceRenderModels(d, 1, &quad, 0);
        GrDeviceFlush(d);
        HandleClose(HandleOf(quad));
        HandleClose(HandleOf(red));
    }

    // The destination after the copy quad at depth z drew the source into it.
    std::vector<uint32_t> Copy(float z) {
        HGrTexture source = GrTextureCreateTarget(ImgSize{kCopySide, kCopySide}, 0);
        HGrTexture target = GrTextureCreateTarget(ImgSize{kCopySide, kCopySide}, 0);
        HGrTexture both[2] = {source, target};
        GrDevicePreloadTextures(d, 2, both);
        const uint32_t op = 0;
        const HGrMaterial material = GrMaterialCreate(1, &source, &op, nullptr, nullptr, nullptr, 256, 0);
        HGrModel copy = GrBuildQuadModel(RectF{-kCopyHalf, -kCopyHalf, kCopyHalf, kCopyHalf}, 1, {z, material});
        std::vector<uint32_t> pixels;
        for (int frame = 0; frame < 2; ++frame) {
            PaintSource(source);
            for (uint32_t stack = 0; stack < 3; ++stack)
                GrTransLoadIdentity(stack);
            GrModelSetTransform(copy, 0);
            GrModelUngroup(copy);
            GrDeviceSetRenderTarget(d, target, 0);
            GrDeviceClear(d, 1, &kCopyBlue);
            GrDeviceRenderModels(d, 1, &copy, 0);
            GrDeviceFlush(d);
            GrDeviceSetRenderTarget(d, nullptr, 1);
            GrDeviceEndFrame(d);
        }
        pixels = TargetPixels(target, 0, 0, kCopySide, kCopySide);
        HandleClose(HandleOf(copy));
        HandleClose(HandleOf(material));
        HandleClose(HandleOf(target));
        HandleClose(HandleOf(source));
        return pixels;
    }
};

// The colour a copy at scale s (the share of the target it covers, centred)
// shows at (col, row), rows counted from the top.
uint32_t CopyExpected(float s, uint32_t col, uint32_t row) {
    const float x = (float(col) + 0.5f) / kCopySide, y = (float(row) + 0.5f) / kCopySide;
    const float lo = 0.5f - s / 2.0f, hi = 0.5f + s / 2.0f;
    if (s == 0.0f || x < lo || x > hi || y < lo || y > hi)
        return kCopyBlue;
    const float u = (x - lo) / s, v = (y - lo) / s;  // in the source, v from the top
    return u < 0.5f && v > 0.5f ? kCopyRed : kCopyBlack;
}

TEST_F(DxTargetCopyPixel, TheCopyQuadCoversTheTargetOnlyAtItsOwnDepth) {
    struct Row {
        float z, scale;
    };
    const Row rows[] = {
        {kCopyHalf, 1.0f},         // on the near plane: the whole target
        {2.0f * kCopyHalf, 0.5f},  // twice as deep: the middle half
        {0.0f, 0.0f},              // in the eye's plane: nothing
    };
    for (const Row &r : rows) {
        const std::vector<uint32_t> pixels = Copy(r.z);
        ASSERT_EQ(pixels.size(), size_t(kCopySide) * kCopySide);
        uint32_t wrong = 0, firstWrong = ~0u;
        for (uint32_t row = 0; row < kCopySide; ++row) {
            for (uint32_t col = 0; col < kCopySide; ++col) {
                // Pixels next to an edge of the copy or of the red square, or on
                // the target's border (the filter reaches across it), may go either way.
                bool edge = col == 0 || row == 0 || col == kCopySide - 1 || row == kCopySide - 1;
                for (uint32_t y = row - 1; !edge && y <= row + 1; ++y)
                    for (uint32_t x = col - 1; x <= col + 1; ++x)
                        edge |= CopyExpected(r.scale, col, row) != CopyExpected(r.scale, x, y);
                if (edge)
                    continue;
                if ((pixels[row * kCopySide + col] | 0xFF000000) != CopyExpected(r.scale, col, row)) {
                    ++wrong;
                    if (firstWrong == ~0u)
                        firstWrong = row * kCopySide + col;
                }
            }
        }
        EXPECT_EQ(wrong, 0u) << "z " << r.z << ", first at " << firstWrong << ": " << std::hex
                             << (firstWrong == ~0u ? 0u : pixels[firstWrong]);
    }
}

}  // namespace
