// The fixture of the new character's pages: the software device with the
// front end's event loop, an archive of fixture pictures, a recording
// parent that fills the window, the read-back picture and clicks through
// the window's messages.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "Base/files/File.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Base/exe/ExeApi.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrTransInt.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"
#include "Engine/Mdl/MdlPriv.h"
#include "Platform/PlatWindowHost.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Ui/UiCardSelectApi.h"
#include "Ui/UiCardSelectInt.h"
#include "Ui/UiEventLoop.h"
#include "Ui/UiInt.h"

namespace cr_test {

// The screen, the device, the read-back buffer and the click positions all use this one size, so a
// frame position can be turned into a pixel index directly.
constexpr uint32_t kW = 640, kH = 480;

// One notification a page sent to its parent. The data is kept as the raw word and is not
// followed, since what it may point to need not outlive the message.
struct Told {
    uint32_t child, code;
    uintptr_t data;
};

// An uncompressed DDS picture of one colour, side x side.
inline std::vector<uint8_t> Dds(uint32_t color, uint32_t side = 8) {
    // The header takes 128 bytes, 4 for the mark and 124 for the rest, and each pixel 4: a side of
    // 8 gives 128 + 256 = 384 bytes.
    std::vector<uint8_t> b(128 + size_t(side) * side * 4, 0);
    // Writes the number lowest byte first, whatever the byte order of the machine.
    const auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
    };
    put(0, 0x20534444);  // "DDS "
    put(4, 124);
    put(8, 0x100F);  // caps, height, width, pitch, pixel format
    put(12, side);
    put(16, side);
    put(20, side * 4);
    put(76, 32);
    put(80, 0x41);  // RGB with alpha
    put(88, 32);
    // The four masks put red in bits 16 to 23, green in 8 to 15, blue in 0 to 7 and alpha on top,
    // so a colour written as 0xAARRGGBB can be stored unchanged.
    put(92, 0x00FF0000);
    put(96, 0x0000FF00);
    put(100, 0x000000FF);
    put(104, 0xFF000000);
    put(108, 0x1000);
    for (size_t i = 128; i < b.size(); i += 4)
        put(i, color);
    return b;
}

// The spread between the strongest and the weakest channel.
inline int Saturation(uint32_t c) {
    const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), bl = int(c & 0xFF);
    return std::max({r, g, bl}) - std::min({r, g, bl});
}

// Hooks that keep nothing, so a preference changed in a test is not written anywhere.
inline constexpr PrefSaveHooks kNoSaves = {
    [] { return 0u; },
    [](uint32_t, float) {},
    [](uint32_t) {},
};

class CrPagesFixture : public DxTest {
protected:
    // Frame procs are plain functions without a fixture, so they reach its buffers through these
    // two pointers. They are null outside a test, and both procs check for that.
    static inline std::vector<uint32_t> *s_pixels = nullptr;
    static inline std::vector<Told> *s_told = nullptr;

    // Copies the finished picture after each rendering, so At() shows the last drawn frame. The
    // frame has to be registered for the message, which SetUp does.
    static uintptr_t ReadBackProc(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id == kFrMsgRenderDone && s_pixels) {
            const DdiReadBackSize size{kW, kH};
            GrDeviceReadBack(nullptr, kImgFmtArgb8888, &size, s_pixels->data());
        }
        return FrDefProc(msg, value, out);
    }
    static uintptr_t HostProc(const FrameMsg *msg, uintptr_t value, void *out) {
        // Notifications below the first control code are the frame system's own and are left out,
        // so the list holds only what controls and pages reported.
        if (msg->id == kFrMsgNotifyChild && s_told)
            if (const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value); n && n->code >= kFrNotifyFirstControl)
                s_told->push_back({n->childId, n->code, n->data});
        return FrDefProc(msg, value, out);
    }

    void SetUp() override {
        DxTest::SetUp();
        PlatSetScreenRect({0, 0, int32_t(kW), int32_t(kH)});
        PlatSetWorkArea({0, 0, int32_t(kW), int32_t(kH)});
        loop.Begin();
        s_pixels = &pixels;
        s_told = &told;
        // The buffer has its full size before any frame is drawn, because the read-back writes
        // into it without checking its length.
        pixels.assign(size_t(kW) * kH, 0);
        device = Make(kGrModeWindowed, false);
        ASSERT_TRUE(device);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamWidth, kW);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamHeight, kH);
        ASSERT_EQ(GrDeviceApplySettings(device), 1u);
        // These caches and settings belong to the process and not to the fixture. They are reset
        // here and again in TearDown, so no test depends on the one before it.
        MdlCacheResetForTest();
        ModelResetForTest();
        PrefResetForTest();
        // The hooks are installed before the preferences are loaded, so nothing can be saved in
        // between.
        PrefSetSaveHooksForTest(&kNoSaves);
        PrefLoad();
        uint32_t error = 0;
        archive = ArchiveOpen(ProgramPath(dir.Path() + "/Vd.dat").c_str(), kFileRead | kFileWrite, &error, nullptr);
        ASSERT_NE(archive, nullptr);
        // Put and the pages name files by number alone, without an archive, so this one has to be
        // the default before either runs.
        FileSetDefaultArchive(archive);
        UiFramesBegin(device);
        UiFontsDefine();
        // The interactive context with the mission client's campaign masks.
        MsCliModuleRegister();
        // The modules register before the context is created, and the context is made current
        // before the clock is started and the seeds are set. The fixed seeds make random draws the
        // same in every run.
        RandomRegister();
        TimeRegister();
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        TimeContextStart(ExeTimeGetMs(), ExeTimeGetFileTime());
        RandomSetSeeds(17, 23);
        readBack = FrCreate(0, 0, 0, ReadBackProc, 0, nullptr);
        FrRegisterMsg(readBack, kFrMsgRenderDone);
        host = FrCreate(0, kFrStyleFillParent, 0, HostProc, 0, nullptr);
    }
    void TearDown() override {
        // The frames go first, while the loop, the context and the buffers they use still exist.
        // TearDown also runs after a failed SetUp, which is why the context and the archive are
        // tested before they are released.
        FrDestroy(host);
        FrDestroy(readBack);
        UiFramesEnd();
        FrResetForTest();
        loop.End();
        PropSetContext(nullptr);
        if (context)
            PropContextDestroy(context);
        s_pixels = nullptr;
        s_told = nullptr;
        ModelResetForTest();
        MdlCacheResetForTest();
        PrefSetSaveHooksForTest(nullptr);
        PrefResetForTest();
        // The archive stops being the default before its handle is closed, so no later lookup
        // reaches a closed archive.
        FileSetDefaultArchive(nullptr);
        if (archive)
            HandleClose(HandleOf(archive));
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        DxTest::TearDown();
        DrainQuit();
    }

    // Writes one numbered file into the default archive. A failed open ends only this function and
    // marks the test as failed; the caller carries on.
    static void Put(uint32_t id, const std::vector<uint8_t> &bytes) {
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, id, 0, kFileWrite, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
        HandleClose(HandleOf(file));
    }
    // The account's campaign masks as the mission client reports them.
    static void Masks(uint32_t core, uint32_t pvp) {
        // The masks live in the current context, so this works only after SetUp has made one. A
        // page that already exists is not told of the change.
        MsCliContext *c = MsCliGetContext();
        ASSERT_TRUE(c);
        c->chapterMasks[0] = int32_t(core);
        c->chapterMasks[1] = 0;
        c->chapterMasks[2] = 0;
        c->chapterMasks[3] = int32_t(pvp);
    }

    void Frame(uint32_t ms = 16) { loop.Frame(ms); }
    void Run(float seconds) {
        // Counts in steps of 16 ms and rounds up: 0.1 s runs seven frames, or 112 ms, and any time
        // above zero runs at least one.
        for (float t = 0.0f; t < seconds; t += 0.016f)
            Frame(16);
    }
    // Files become readable on the file system's own thread: run frames
    // until the state arrives, with a generous bound for a loaded machine.
    template <class Done> bool RunUntil(Done done) {
        // The condition is asked before the first frame, so a state already reached costs nothing.
        // It is asked several times a round and must therefore change nothing itself. The short
        // sleep gives the file thread time to work.
        for (int i = 0; i < 5000 && !done(); ++i) {
            Frame(16);
            if (!done())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    uint32_t At(Vec2 p) const {
        const uint32_t x = uint32_t(p.x), y = uint32_t(p.y);
        // A point right of or below the picture gives 0, which is no opaque colour, instead of
        // reading past the buffer.
        return x < kW && y < kH ? pixels[size_t(y) * kW + x] : 0;
    }
    // Card i of count at rest in a card select over the whole window.
    static Vec2 CardCentre(const CardSelectParam &p, uint32_t count, uint32_t i) {
        float pathWidth = 0.0f, fov = 0.0f;
        CArray<Vec3> points;
        // Uses the control's own path functions, so the position follows the layout under test.
        // The proportions are those of the whole window, so the result holds only for a card
        // select that fills it.
        UiCardPathLayout(float(kW) / float(kH), p.width, p.height, p.depthEnds, p.depthMid, p.slots, &pathWidth, &fov,
                         &points);
        Vec3 pos{}, tangent{};
        UiCardCurve(points.data, points.count, UiCardPathPosition(i, count, p.slots, 0.0f), &pos, &tangent);
        // Perspective: the sideways offset is divided by the distance from the eye and by half the
        // view's opening, giving -1 at the left edge and 1 at the right. A card at x 0 lands on
        // pixel 320, and the height is always the middle row, 240.
        const float x = pos.x / (pos.z + 1.3032253f) / std::tan(fov / 2.0f);
        return Vec2{(x + 1.0f) / 2.0f * float(kW), float(kH) / 2.0f};
    }
    static void Post(uint32_t message, uint32_t buttons, Vec2 at) {
        // The window message packs x in the low 16 bits and y in the high 16, so neither may be
        // negative or above 65535.
        PlatPostToTopLevel(message, buttons, PlatLParam(uint32_t(at.x) | uint32_t(at.y) << 16));
    }
    void Move(Vec2 at) {
        Post(kWmMouseMove, 0, at);
        Frame();
    }
    void Click(Vec2 at) {
        // The pointer moves there first, so the frame under it is known before the button goes
        // down. Each message gets its own frame and is handled before the next is sent.
        Move(at);
        Post(kWmLButtonDown, 1, at);
        Frame();
        Post(kWmLButtonUp, 0, at);
        Frame();
    }
    void DoubleClick(Vec2 at) {
        // The system sends a double click as down, up, double-click, up, so the effects of a
        // single click always come first.
        Click(at);
        Post(kWmLButtonDblClk, 1, at);
        Frame();
        Post(kWmLButtonUp, 0, at);
        Frame();
    }
    // The centre of a frame in window pixels (y down).
    static Vec2 CentreOf(HFrame f) {
        FrPoint pos{};
        FrSize size{};
        FrGetRects(f, &pos, &size, nullptr, nullptr);
        FrPoint screen{};
        // The rectangle is relative to the parent, so the middle is mapped to the screen through
        // the parent. The last line then scales to the window and turns y over, since frames
        // measure it from the bottom.
        const FrPoint middle{pos.x + size.w / 2.0f, pos.y + size.h / 2.0f};
        FrMapPoint(&screen, FrGetParent(f), &middle, 0);
        float w = 0.0f, h = 0.0f;
        FrGetScreenSize(&w, &h);
        return Vec2{screen.x / w * float(kW), float(kH) - screen.y / h * float(kH)};
    }
    std::vector<Told> ToldCode(uint32_t code) const {
        // Keeps the order of arrival, and is empty when the code was never sent since the list was
        // last cleared.
        std::vector<Told> out;
        for (const Told &t : told)
            if (t.code == code)
                out.push_back(t);
        return out;
    }

    HGrDevice device = nullptr;
    UiEventLoop loop;
    TempDir dir;
    HArchive archive = nullptr;
    CPropContext *context = nullptr;
    std::vector<uint32_t> pixels;
    std::vector<Told> told;
    HFrame readBack = 0, host = 0;
};

}  // namespace cr_test
