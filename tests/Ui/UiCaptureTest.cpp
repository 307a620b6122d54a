// Text drawn with the built-in font through the Direct3D 8 back end on the
// software device, read back as the capture reads it; and the capture
// request's syntax.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrTransInt.h"
#include "Engine/Gr/GrFontInt.h"
#include "Engine/Gr/GrTexInt.h"
#include "Ui/UiInt.h"

namespace {

constexpr uint32_t kClear = 0xFF203040;

class UiText : public DxTest {
protected:
    void SetUp() override {
        DxTest::SetUp();
        d = Make(kGrModeWindowed, false);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, kWidth);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, kHeight);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    }
    void TearDown() override {
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        DxTest::TearDown();
    }
    uint32_t At(const std::vector<uint32_t> &p, uint32_t x, uint32_t y) const { return p[y * kWidth + x]; }

    static constexpr uint32_t kWidth = 256, kHeight = 192;
    HGrDevice d = nullptr;
};

TEST_F(UiText, TextInkStaysInsideTheMeasuredLineAndItsPageTexels) {
    HGrFont font = GrFontCreateBuiltIn();
    const char16_t text[] = u"Vendral 30";
    const float cell = float(GrFontGetSize(font).height);
    uint32_t count = 0;
    float width = 0;
    GrFontMeasure(font, text, 32, 1e10f, cell, 0, &count, &width);
    ASSERT_GT(width, 0.0f);
    const float x = 20, top = 40;  // from the top left corner
    const float position[3] = {x, float(kHeight) - top - cell, 0.5f};
    const float clip[4] = {0, 0, float(kWidth), float(kHeight)};
    const uint32_t white = 0xFFFFFFFF;
    HGrModel model = GrFontBuildModel(font, text, 32, cell, position, clip, &white, 0);
    ASSERT_TRUE(model);
    std::vector<uint32_t> p(kWidth * kHeight, 0xDEADBEEF);
    for (int frame = 0; frame < 2; ++frame) {  // the page reaches the device at the first frame's end
        GrDeviceClear(d, 3, &kClear);
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransOrtho(GR_TRANS_PROJECTION, RectF{0, 0, float(kWidth), float(kHeight)}, 1.0f);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrModelSetView(model);
        GrDeviceRenderModels(d, 1, &model, 0);
        if (frame == 1) {
            const DdiReadBackSize size{kWidth, kHeight};
            GrDeviceReadBack(d, kImgFmtArgb8888, &size, p.data());
        }
        GrDeviceEndFrame(d);
    }
    // The ink on screen.
    int x0 = 9999, y0 = 9999, x1 = -1, y1 = -1;
    std::vector<std::pair<int, int>> ink;
    for (uint32_t yy = 0; yy < kHeight; ++yy)
        for (uint32_t xx = 0; xx < kWidth; ++xx)
            if (At(p, xx, yy) != kClear) {
                ink.push_back({int(xx), int(yy)});
                x0 = std::min(x0, int(xx)), y0 = std::min(y0, int(yy));
                x1 = std::max(x1, int(xx)), y1 = std::max(y1, int(yy));
            }
    ASSERT_FALSE(ink.empty()) << "the line has ink";
    EXPECT_GE(x0, int(x) - 1);
    EXPECT_LE(x1, int(std::ceil(x + width)) + 1) << "measured " << width;
    EXPECT_GE(y0, int(top) - 1);
    EXPECT_LE(y1, int(top + cell) + 1);
    // The page's texels: the inked texels of the font's sheet (ARGB 4444).
    ASSERT_EQ(GrFontPagesCount(), 1u);
    const auto *data = static_cast<const CIGrTexture2dData *>(GrFontPagesSheet(0)->Texture()->data);
    ASSERT_TRUE(data->image);
    const auto *texels = reinterpret_cast<const uint16_t *>(static_cast<ImgImage>(data->image)[0]);
    const uint32_t sheetWidth = data->size.width, sheetHeight = data->size.height;
    int u0 = 9999, v0 = 9999;
    for (uint32_t v = 0; v < sheetHeight; ++v)
        for (uint32_t u = 0; u < sheetWidth; ++u)
            if (texels[v * sheetWidth + u] >> 12)
                u0 = std::min(u0, int(u)), v0 = std::min(v0, int(v));
    ASSERT_LT(u0, 9999) << "the sheet holds the page";
    auto inked = [&](int u, int v) {
        for (int dv = -1; dv <= 1; ++dv)
            for (int du = -1; du <= 1; ++du) {
                const int uu = u + du, vv = v + dv;
                if (uu >= 0 && vv >= 0 && uu < int(sheetWidth) && vv < int(sheetHeight) &&
                    (texels[vv * sheetWidth + uu] >> 12))
                    return true;
            }
        return false;
    };
    uint32_t stray = 0;
    for (const auto &[xx, yy] : ink)
        stray += !inked(u0 + (xx - x0), v0 + (yy - y0));
    EXPECT_EQ(stray, 0u) << "of " << ink.size() << " ink pixels, each over an inked page texel";
    HandleClose(HandleOf(model));
    HandleClose(HandleOf(font));
}

TEST(UiCapture, ParsesFrameColonPath) {
    struct Case {
        const char *text;
        uint32_t ok, frame;
        const char *path;
    };
    const Case cases[] = {
        {"30:/tmp/a.png", 1, 30, "/tmp/a.png"}, {"1:x:y", 1, 1, "x:y"},   {"0:/a", 0, 0, nullptr},
        {":a", 0, 0, nullptr},                  {"30:", 0, 0, nullptr},   {"30", 0, 0, nullptr},
        {"3x:/a", 0, 0, nullptr},               {"4294967296:/a", 0, 0, nullptr},
        {"4294967295:/a", 1, 4294967295u, "/a"}, {"", 0, 0, nullptr},
    };
    for (const Case &c : cases) {
        uint32_t frame = 0;
        const char *path = nullptr;
        EXPECT_EQ(UiCaptureParse(c.text, &frame, &path), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(frame, c.frame) << c.text;
            EXPECT_STREQ(path, c.path) << c.text;
        }
    }
    EXPECT_EQ(UiCaptureParse(nullptr, nullptr, nullptr), 0u);
}

}  // namespace
