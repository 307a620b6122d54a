// Frame content on the device: a small frame tree draws its layers, the
// models are drawn with GrDeviceRenderModels through the software device
// under the frames' draw transforms and viewports (as the render cache
// does), and every pixel of the read-back target is compared with the
// rectangles the frames asked for, snapped to pixels and clipped by hand.
// With every quad edge on a pixel boundary, each pixel centre lies clearly
// inside or outside each quad, so the colours are exact. Run at pixel sizes
// 1.0 and 1.25.
#include <cmath>

#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Frame/FrFixture.h"
#include "Engine/Frame/FrModelProbe.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrTransInt.h"

namespace {

constexpr FrProc kPanel = FrTestProc<1>;
constexpr FrProc kChild = FrTestProc<2>;
constexpr uint32_t kW = 1024, kH = 832;  // big enough for the unscaled interface
constexpr uint32_t kClear = 0xFF203040u;
constexpr uint32_t kBlack = 0xFF000000u, kYellow = 0xFFFFFF00u, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u;

struct Sizes {
    int32_t sizeClass;
    float pixel;
    const char *name;
};

// One quad as the test expects it: a screen rectangle in frame units, the
// viewport that clips it, and its colour.
struct Expected {
    FrRectF rect, clip;
    uint32_t color;
};

class FrDevice : public DxTest, public testing::WithParamInterface<Sizes> {
protected:
    void SetUp() override {
        DxTest::SetUp();
        d = Make(kGrModeWindowed, false);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, kW);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, kH);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
        g_frScript = &script;
        g_frEvents = &events;
        events.size = EvtWindowSize{int32_t(kW), int32_t(kH)};
        FrSetEvtOpsForTest(&kFrFakeEvtOps);
        FrApiInit(d);
        FrFontSetSize(GetParam().sizeClass);
        FrUpdateScreenMetrics(kW, kH);
        ASSERT_EQ(FrGetPixelSize(), GetParam().pixel);
        for (uint32_t c : {kYellow, kRed, kGreen})
            materials[c] = GrBuildColorMaterial(c, kFrElementMaterialFlags, 0);
    }
    void TearDown() override {
        script.on = nullptr;
        FrShutdown();
        FrResetForTest();
        FrSetEvtOpsForTest(nullptr);
        for (auto &[c, m] : materials)
            HandleClose(HandleOf(m));
        g_frScript = nullptr;
        g_frEvents = nullptr;
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        DxTest::TearDown();
    }

    static void Place(HFrame frame, FrRectF client, FrRectF visible) {
        CFrame *f = FrLookup(frame);
        const float c[4] = {client.left, client.bottom, client.right, client.top};
        const float v[4] = {visible.left, visible.bottom, visible.right, visible.top};
        for (int i = 0; i < 4; ++i) {
            f->rect.client[i] = f->rect.frame[i] = c[i];
            f->rect.visible[i] = v[i];
        }
    }
    // The device viewport over a rectangle in frame units, as fractions of
    // the screen.
    static void Viewport(FrRectF r) {
        float sw, sh;
        FrGetScreenSize(&sw, &sh);
        const float v[4] = {std::fmax(r.left / sw, 0.0f), std::fmax(r.bottom / sh, 0.0f), std::fmin(r.right / sw, 1.0f),
                            std::fmin(r.top / sh, 1.0f)};
        GrDeviceSetViewport(nullptr, v);
    }
    // The frame's layer groups, outer then inner, each in its viewport.
    void DrawFrame(HFrame frame) {
        CFrame *f = FrLookup(frame);
        const struct {
            uint32_t mask;
            FrRectF viewport;
        } groups[] = {{kFrLayersOuter, FrRectParentVisible(f)}, {kFrLayersInner, FrRectSnapVisible(f)}};
        // Layer by layer, as the render cache's collectors keep them: one
        // call sorts its models by material, not by layer.
        for (const auto &g : groups) {
            Viewport(g.viewport);
            for (uint32_t l = 0; l < kFrLayerCount; ++l) {
                CArray<HGrModel> models;
                if ((g.mask & (1u << l)) && FrContentGetLayerModels(&f->content, l, &models) && models.count)
                    GrDeviceRenderModels(d, models.count, models.data, 0);
            }
        }
        const float whole[4] = {0, 0, 1, 1};
        GrDeviceSetViewport(nullptr, whole);
    }

    HGrDevice d = nullptr;
    FrScript script;
    FrFakeEvents events;
    std::map<uint32_t, HGrMaterial> materials;
};

TEST_P(FrDevice, LaidOutFramesDrawExactColoursOnWholePixels) {
    const float p = FrGetPixelSize();
    script.bases[1] = FrBaseProc;  // the panel's background in layer 0
    const HFrame panel = FrCreate(0, 0, 0, kPanel, 0, nullptr);
    const HFrame child = FrCreate(panel, 0, 0, kChild, 0, nullptr);
    // Client corners off the pixel grid; the child sticks out of the panel.
    const FrRectF panelRect{101.3f, 80.7f, 401.1f, 300.45f};
    const FrRectF childRect{331.6f, 120.2f, 461.9f, 200.8f};
    const FrRectF childVisible{childRect.left, childRect.bottom, panelRect.right, childRect.top};
    FrRectF screen{0, 0, 0, 0};
    FrGetScreenSize(&screen.right, &screen.top);
    Place(1, screen, screen);
    Place(panel, panelRect, panelRect);
    Place(child, childRect, childVisible);

    // The panel: layer 1 reaches 30 units out to the left (drawn in the
    // parent's area), layer 4 is inset by 10.3 units. The child fills its
    // own area in layer 4.
    script.on = [&](int n, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
        if (msg->id != kFrMsgDraw)
            return std::nullopt;
        const auto *dp = reinterpret_cast<const FrDrawParams *>(value);
        const FrTexCoord size{1, 1}, origin{0, 0};
        if (n == 1) {
            const FrQuadRect out{-30.0f, 20.0f, 12.0f, 60.0f}, in{10.3f, 10.3f, dp->width - 10.3f, dp->height - 10.3f};
            FrAddImage(msg->frame, &out, materials[kYellow], &size, &origin, 1, nullptr);
            FrAddImage(msg->frame, &in, materials[kRed], &size, &origin, 4, nullptr);
        } else {
            const FrQuadRect all{0, 0, dp->width, dp->height};
            FrAddImage(msg->frame, &all, materials[kGreen], &size, &origin, 4, nullptr);
        }
        return std::nullopt;
    };
    FrContentTick(0.0f);

    // Every vertex lands on a pixel boundary of the screen.
    for (HFrame f : {panel, child}) {
        const FrRectF c = FrRectSnapClient(FrLookup(f));
        FrContentPart *content = &FrLookup(f)->content;
        for (uint32_t l = 0; l < content->layers.count; ++l) {
            for (uint32_t i = 0; i < content->layers.data[l].count; ++i) {
                for (const FrProbeVertex &v : FrModelVertices(content->layers.data[l].models[i])) {
                    const float x = (c.left + v.x) / p, y = (c.bottom + v.y) / p;
                    EXPECT_NEAR(x, std::round(x), 1e-3) << "layer " << l;
                    EXPECT_NEAR(y, std::round(y), 1e-3) << "layer " << l;
                }
            }
        }
    }

    // What the screen must show, drawn in order: each rectangle is snapped
    // up to the grid in client coordinates and moved by the client corner
    // rounded to the grid; the inner group is clipped to the frame's visible
    // rectangle snapped outward, the outer group to the parent's.
    const auto on = [p](FrRectF client, FrQuadRect q) {
        const float dx = std::round(client.left / p) * p, dy = std::round(client.bottom / p) * p;
        return FrRectF{dx + std::ceil(q.x0 / p - 0.01f) * p, dy + std::ceil(q.y0 / p - 0.01f) * p,
                       dx + std::ceil(q.x1 / p - 0.01f) * p, dy + std::ceil(q.y1 / p - 0.01f) * p};
    };
    const auto outward = [p](FrRectF r) {
        return FrRectF{std::floor(r.left / p + 0.01f) * p, std::floor(r.bottom / p + 0.01f) * p,
                       std::ceil(r.right / p - 0.01f) * p, std::ceil(r.top / p - 0.01f) * p};
    };
    const float pw = panelRect.right - panelRect.left, ph = panelRect.top - panelRect.bottom;
    const float cw = childRect.right - childRect.left, chh = childRect.top - childRect.bottom;
    const Expected expected[] = {
        {on(panelRect, {0, 0, pw, ph}), screen, kBlack},  // background over its visible rectangle
        {on(panelRect, {-30.0f, 20.0f, 12.0f, 60.0f}), screen, kYellow},
        {on(panelRect, {10.3f, 10.3f, pw - 10.3f, ph - 10.3f}), outward(panelRect), kRed},
        {on(childRect, {0, 0, cw, chh}), outward(childVisible), kGreen},
    };

    std::vector<uint32_t> pixels(size_t(kW) * kH, 0xDEADBEEF);
    for (int frame = 0; frame < 2; ++frame) {  // textures reach the device at the first frame's end
        GrDeviceClear(d, 3, &kClear);
        DrawFrame(panel);
        DrawFrame(child);
        if (frame == 1) {
            const DdiReadBackSize size{kW, kH};
            GrDeviceReadBack(d, kImgFmtArgb8888, &size, pixels.data());
        }
        GrDeviceEndFrame(d);
    }
    uint32_t bad = 0, counts[4] = {};
    for (uint32_t row = 0; row < kH; ++row) {
        for (uint32_t x = 0; x < kW; ++x) {
            const float cx = (float(x) + 0.5f) * p, cy = (float(kH - 1 - row) + 0.5f) * p;
            uint32_t want = kClear;
            for (int i = 0; i < 4; ++i) {
                const Expected &e = expected[i];
                const bool inside = cx > e.rect.left && cx < e.rect.right && cy > e.rect.bottom && cy < e.rect.top;
                const bool clipped = cx > e.clip.left && cx < e.clip.right && cy > e.clip.bottom && cy < e.clip.top;
                if (inside && clipped) {
                    want = e.color;
                    ++counts[i];
                }
            }
            const uint32_t got = pixels[size_t(row) * kW + x] | 0xFF000000u;
            if (got != want && bad++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << row << " from the top): got " << std::hex << got << " want "
                              << want;
        }
    }
    EXPECT_EQ(bad, 0u);
    for (uint32_t c : counts)
        EXPECT_GT(c, 0u) << "every quad shows somewhere";
}

INSTANTIATE_TEST_SUITE_P(PixelSizes, FrDevice,
                         testing::Values(Sizes{0, 1.0f, "One"}, Sizes{-2, 1.25f, "OneAndAQuarter"}),
                         [](const testing::TestParamInfo<Sizes> &info) { return std::string(info.param.name); });

}  // namespace
