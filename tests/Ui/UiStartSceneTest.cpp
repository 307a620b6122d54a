// The start-up scene drawn through the Direct3D 8 back end on the software
// device, read back as the capture reads it; and the capture request's
// syntax.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrTransInt.h"
#include "Ui/UiInt.h"

namespace {

// Draws the start scene into a 256 by 192 windowed device, reads the picture back and probes
// single pixels: a pixel equal to kClear counts as untouched, and a different one as drawn on. The
// fixture builds the scene only once the device has taken its size, and ends it before the
// device's own teardown. A separate test, which needs no device, runs a table of strings through
// the capture request's parser.
constexpr uint32_t kClear = 0xFF203040;

class UiStartScene : public DxTest {
protected:
    // The size has to be set before GrDeviceApplySettings. If that call fails, the ASSERT leaves
    // SetUp with no scene built and the test body is skipped, but TearDown still runs.
    void SetUp() override {
        DxTest::SetUp();
        d = Make(kGrModeWindowed, false);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, kWidth);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, kHeight);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
        UiStartSceneBuild();
    }
    void TearDown() override {
        UiStartSceneEnd();
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        DxTest::TearDown();
    }
    // Rows lie one after another without padding, so (255, 191) is element 191 * 256 + 255 =
    // 49151, the last one. The coordinates are not checked.
    uint32_t At(const std::vector<uint32_t> &p, uint32_t x, uint32_t y) const { return p[y * kWidth + x]; }

    static constexpr uint32_t kWidth = 256, kHeight = 192;
    HGrDevice d = nullptr;
};

TEST_F(UiStartScene, DrawsClearQuadBoxAndText) {
    // The text's page reaches its sheet at the first frame's end.
    UiStartSceneDraw(1, 16);
    PlatD3dRecordClear();
    PlatD3dRecordStart();
    UiStartSceneDraw(2, 16);
    PlatD3dRecordStop();
    for (const PlatD3dCall &c : PlatD3dRecords()) {
        if (!strcmp(c.name, "SetRenderState") || !strcmp(c.name, "DrawIndexedPrimitive") || !strcmp(c.name, "SetTextureStageState") || !strcmp(c.name, "SetTexture") || !strcmp(c.name, "SetVertexShader")|| !strcmp(c.name, "SetTransform")) {
            printf("DBG %s", c.name);
            for (uint32_t i = 0; i < c.argCount; ++i) printf(" %llx", (unsigned long long)c.args[i]);
            printf(" -> %x\n", (unsigned)c.result);
        }
    }
    // The fill differs from kClear, so a read-back that wrote nothing fails the two corner checks;
    // the "not clear" checks alone would pass on it.
    std::vector<uint32_t> p(kWidth * kHeight, 0xDEADBEEF);
    const DdiReadBackSize size{kWidth, kHeight};
    GrDeviceReadBack(d, kImgFmtArgb8888, &size, p.data());
    EXPECT_EQ(At(p, 0, 0), kClear);
    EXPECT_EQ(At(p, kWidth - 1, kHeight - 1), kClear);
    // Probes (64, 144) and, next, (128, 96). Each shows only that something covered the clear
    // colour there, not which colour it was.
    EXPECT_NE(At(p, kWidth / 4, kHeight * 3 / 4), kClear) << "the quad";
    EXPECT_NE(At(p, kWidth / 2, kHeight / 2), kClear) << "the box";
    uint32_t ink = 0;
    // Each differing pixel adds one, over 82 by 21 pixels near the top left corner; a single one
    // is enough to pass.
    for (uint32_t y = 8; y < 29; ++y)
        for (uint32_t x = 8; x < 90; ++x)
            ink += At(p, x, y) != kClear;
    EXPECT_GT(ink, 0u) << "the text line";
    uint32_t n = 0, minx = 9999, miny = 9999, maxx = 0, maxy = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const uint32_t c = At(p, x, y);
            if ((c & 0xFF) > 0xA0 && ((c >> 8) & 0xFF) > 0xA0) { ++n; minx = std::min(minx, x); maxx = std::max(maxx, x); miny = std::min(miny, y); maxy = std::max(maxy, y); }
        }
    printf("DBG bright %u x %u..%u y %u..%u\n", n, minx, maxx, miny, maxy);
}

TEST(UiCapture, ParsesFrameColonPath) {
    struct Case {
        const char *text;
        uint32_t ok, frame;
        const char *path;
    };
    // The split is at the first colon, so "1:x:y" gives the path "x:y". Frame 0, an empty path and
    // a non-digit in the number are refused; 4294967295 still fits 32 bits, and one more is
    // refused.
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
        // What a refused request leaves in the outputs is not checked.
        if (c.ok) {
            EXPECT_EQ(frame, c.frame) << c.text;
            EXPECT_STREQ(path, c.path) << c.text;
        }
    }
    EXPECT_EQ(UiCaptureParse(nullptr, nullptr, nullptr), 0u);
}

}  // namespace
