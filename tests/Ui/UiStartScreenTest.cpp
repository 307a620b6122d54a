// The start-up screen on the software device through the Direct3D 8 back
// end, on a desktop the size of the window (as the headless host reports
// one): the window's own size report starts the frame system's drawing, and
// the read-back picture shows the floor under the backdrop wherever no
// control is, and the buttons' faces in their rest colour.
#include <cstring>
#include <vector>

#include "App/EvtContext.h"
#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrTransInt.h"
#include "Platform/PlatWindowHost.h"
#include "Ui/UiInt.h"

namespace {

constexpr uint32_t kW = 1024, kH = 768;
constexpr uint32_t kIdProgress = 6, kIdOk = 7, kIdQuit = 8;  // the screen's children by id

std::vector<std::pair<uint32_t, EvtHandlerProc>> *g_handlers = nullptr;
std::vector<uint32_t> *g_pixels = nullptr;
uint32_t g_drawn = 0;

// Reads every drawn frame back before it is presented.
uintptr_t ReadBackProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgRenderDone && g_pixels) {
        const DdiReadBackSize size{kW, kH};
        GrDeviceReadBack(nullptr, kImgFmtArgb8888, &size, g_pixels->data());
        ++g_drawn;
    }
    return FrDefProc(msg, value, out);
}

// The colour a colour texture shows: the first texel of its DXT1 block
// (the block is solid).
uint32_t BlockColor(uint32_t color) {
    uint8_t block[16] = {};
    GrBuildColorBlock(color, block);
    const auto expand = [](uint32_t v, int out[3]) {
        const int r = int(v >> 11) & 31, g = int(v >> 5) & 63, b = int(v) & 31;
        out[0] = (r << 3) | (r >> 2);
        out[1] = (g << 2) | (g >> 4);
        out[2] = (b << 3) | (b >> 2);
    };
    const uint32_t c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
    int a[3], b[3], c[3];
    expand(c0, a);
    expand(c1, b);
    const uint32_t index = block[4] & 3;
    for (int i = 0; i < 3; ++i) {
        if (index == 0)
            c[i] = a[i];
        else if (index == 1)
            c[i] = b[i];
        else if (c0 > c1)
            c[i] = index == 2 ? (2 * a[i] + b[i]) / 3 : (a[i] + 2 * b[i]) / 3;
        else
            c[i] = index == 2 ? (a[i] + b[i]) / 2 : 0;
    }
    return 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[2]);
}

// Black at alpha 51 of 255 over a colour.
uint32_t UnderBackdrop(uint32_t color) {
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const uint32_t c = (color >> shift) & 0xFF;
        out |= ((c * 204 + 127) / 255) << shift;
    }
    return out;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {16, 8, 0}) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

class UiStartScreen : public DxTest {
protected:
    void SetUp() override {
        DxTest::SetUp();
        // The headless host's desktop is exactly the window's size: the
        // device's window never changes size after it is made.
        PlatSetScreenRect({0, 0, int32_t(kW), int32_t(kH)});
        PlatSetWorkArea({0, 0, int32_t(kW), int32_t(kH)});
        EvtOsResetForTest();
        EvtQueueInit(&queue);
        g_handlers = &handlers;
        g_pixels = &pixels;
        g_drawn = 0;
        pixels.assign(size_t(kW) * kH, 0);
        FrSetEvtOpsForTest(&kOps);
        device = Make(kGrModeWindowed, false);
        ASSERT_TRUE(device);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamWidth, kW);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamHeight, kH);
        ASSERT_EQ(GrDeviceApplySettings(device), 1u);
        UiFramesBegin(device);
        UiFontsDefine();
        UiStartScreenBegin();
        readBack = FrCreate(0, 0, 0, ReadBackProc, 0, nullptr);
        FrRegisterMsg(readBack, kFrMsgRenderDone);
    }
    void TearDown() override {
        FrDestroy(readBack);
        UiStartScreenEnd();
        UiFramesEnd();
        FrResetForTest();
        FrSetEvtOpsForTest(nullptr);
        EvtQueueDestroy(&queue);
        EvtOsResetForTest();
        g_handlers = nullptr;
        g_pixels = nullptr;
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        DxTest::TearDown();
        DrainQuit();
    }
    void Dispatch(uint32_t type, uint32_t size, const void *payload, void *extra = nullptr) {
        uint32_t handled = 0;
        EvtInfo info{kEvtInfoLive, type, size, &handled, extra};
        for (auto &[t, handler] : handlers) {
            if (t == type && !handled)
                handler(&info, payload);
        }
    }
    // One frame of the event loop: the window's input records become events
    // (tracked as the context tracks them), then a tick and a render.
    void Frame(uint32_t ms = 16) {
        EvtOsPump(&queue);
        for (EvtQueueBlock *b = ListFirst(&queue.blocks); b; b = ListNext(&queue.blocks, b)) {
            for (const uint8_t *at = b->read; at < b->write;) {
                uint16_t header[2];
                memcpy(header, at, sizeof header);
                const uint32_t type = header[0] & 0x7FFFu, size = header[1];
                EvtOsTrack(type, size, at + 4);
                Dispatch(type, size, at + 4);
                at += (4 + size + 3) & ~3u;
            }
        }
        EvtQueueDestroy(&queue);
        EvtQueueInit(&queue);
        Dispatch(kEvtTick, sizeof ms, &ms);
        EvtFrameRecord record{};
        Dispatch(kEvtRender, sizeof ms, &ms, &record);
    }
    uint32_t At(uint32_t x, uint32_t y) const {
        EXPECT_TRUE(x < kW && y < kH) << x << "," << y;
        return x < kW && y < kH ? pixels[size_t(y) * kW + x] : 0;
    }
    // A child's visible rectangle in pixels from the top left corner.
    struct PixelRect {
        float left, top, right, bottom;
    };
    PixelRect ChildPixels(uint32_t id) const {
        const FrRectF r = FrGetVisibleRect(FrGetChild(UiStartScreenFrame(), id));
        const float p = FrGetPixelSize();
        return {r.left / p, float(kH) - r.top / p, r.right / p, float(kH) - r.bottom / p};
    }

    HGrDevice device = nullptr;
    HFrame readBack = 0;
    EvtQueue queue;
    std::vector<std::pair<uint32_t, EvtHandlerProc>> handlers;
    std::vector<uint32_t> pixels;

    static constexpr FrEvtOps kOps = {
        [](uint32_t type, EvtHandlerProc handler, int32_t) { g_handlers->push_back({type, handler}); },
        [] { return uint32_t(0); },
        EvtGetWindowSize,
        [](HGrDevice) {},
    };
};

TEST_F(UiStartScreen, DrawsTheFloorUnderTheBackdropAndTheButtonsAtRest) {
    // The backdrop has fully risen after a quarter second.
    for (int i = 0; i < 24; ++i)
        Frame();
    EvtWindowSize size{};
    EvtGetWindowSize(&size);
    EXPECT_EQ(size.width, int32_t(kW)) << "the window told its size";
    EXPECT_EQ(size.height, int32_t(kH));
    ASSERT_GT(g_drawn, 0u) << "the frame system draws once the window told its size";

    const uint32_t floor = UnderBackdrop(BlockColor(kUiStartClearColor));
    struct Probe {
        const char *where;
        uint32_t x, y;
    };
    const PixelRect ok = ChildPixels(kIdOk);
    const Probe open[] = {
        {"top left corner", 0, 0},
        {"bottom right corner", kW - 1, kH - 1},
        {"left of the controls, mid height", 40, kH / 2},
        {"between the progress bar and the buttons", kW / 2, uint32_t(ok.top) - 40},
    };
    for (const Probe &p : open)
        EXPECT_TRUE(Near(At(p.x, p.y), floor, 2)) << p.where << ": " << std::hex << At(p.x, p.y) << " not " << floor;

    const uint32_t face = BlockColor(kUiStartButtonColor);
    for (uint32_t id : {kIdOk, kIdQuit}) {
        const PixelRect b = ChildPixels(id);
        ASSERT_GT(b.right - b.left, 16.0f) << id << ": " << b.left << "," << b.top << " to " << b.right << "," << b.bottom;
        const uint32_t y = uint32_t((b.top + b.bottom) / 2);
        for (uint32_t x : {uint32_t(b.left) + 6, uint32_t(b.right) - 7})
            EXPECT_EQ(At(x, y), face) << "button " << id << " at " << x << "," << y << ": " << std::hex << At(x, y);
    }
}

TEST_F(UiStartScreen, TheProgressBarStartsAgainOnceFull) {
    const HFrame bar = FrGetChild(UiStartScreenFrame(), kIdProgress);
    ASSERT_TRUE(bar);
    const auto value = [&] {
        uint32_t v = 0;
        FrSendMsg(bar, 70, 0, &v);
        return v;
    };
    Frame();
    const uint32_t first = value();
    Frame(1000);
    EXPECT_EQ(value(), first + 10) << "ten units a second";
    Frame(20000);  // fills the bar, which starts again from empty
    EXPECT_EQ(value(), 0u);
    Frame(2000);
    EXPECT_EQ(value(), 20u) << "and goes on at its rate";
}

}  // namespace
