// Scenes and frames of the Direct3D 8 back end over the software device:
// pacing on a fake clock, the sync ring, fog and haze, clears, copies and
// the constant caches; then the depth surfaces of texture targets, the
// clears' flags and the viewport's place, pixels and read back, run over
// both back ends.
#include <cstring>
#include <limits>

#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Dx/DxBothFaces.h"
#include "Engine/Gr/GrTexInt.h"

namespace {

// The unit is a tenth of a microsecond: EndFrame adds 10000 for each millisecond.
uint64_t g_clock = 0;
// The sleep hook is a plain function without a context argument, so it reaches the fixture's
// vector through this pointer. FakeSleep does not check it for null, so the hook has to be
// installed only while it points at a live vector.
std::vector<uint32_t> *g_sleeps = nullptr;
uint64_t FakeNow() {
    return g_clock;
}
// A sleep is noted but does not move g_clock, so time passes only through EndFrame and a wait in
// one frame adds nothing to the next frame's elapsed time.
void FakeSleep(uint32_t ms) {
    g_sleeps->push_back(ms);
}

class DxScene : public DxTest {
  protected:
    // The clock is replaced before the device is made, so that the times it takes already come
    // from g_clock. Tests here may use x without a check because a missing device stops them at
    // the assertion.
    void SetUp() override {
        DxTest::SetUp();
        g_clock = 1000000000ull;
        g_sleeps = &sleeps;
        DxSetClockForTest(&FakeNow, &FakeSleep);
        d = MakeWindowed();
        x = Dx(d);
        ASSERT_TRUE(x && x->d3dDevice);
    }
    // The textures are closed before the base class tears down, and the hooks come off before
    // g_sleeps turns null, since FakeSleep would write through it.
    void TearDown() override {
        for (HGrTexture t : textures)
            HandleClose(HandleOf(t));
        DxSetClockForTest(nullptr, nullptr);
        g_sleeps = nullptr;
        DxTest::TearDown();
    }
    // One end of frame elapsedMs after the previous one.
    void EndFrame(uint32_t elapsedMs, uint32_t skipPresent = 0) {
        // The cast widens before the multiplication; in 32 bits the product would wrap from 429497
        // ms on.
        g_clock += uint64_t(elapsedMs) * 10000;
        DdiCmdEndFrame cmd{};
        cmd.skipPresent = skipPresent;
        EXPECT_EQ(Send(x->id, cmd, DDI_CMD_END_FRAME), kDdiOk);
    }
    // The flag bits are 1 for colour, 2 for depth and 4 for stencil, so 6 asks for depth and
    // stencil together.
    DdiResult Clear(uint32_t flags, uint32_t color) {
        DdiCmdClear c{};
        c.flags = flags;
        c.color = color;
        return Send(x->id, c, DDI_CMD_CLEAR);
    }
    DdiResult Target(uint32_t id, uint32_t withDepth) {
        DdiCmdSetRenderTarget c{};
        c.textureId = id;
        c.withDepth = withDepth;
        return Send(x->id, c, DDI_CMD_SET_RENDER_TARGET);
    }
    // The back buffer as 0xAARRGGBB through the core's conversion.
    std::vector<uint32_t> ReadBack(DdiResult *result = nullptr) { return DxReadBack<Dx8Face>(x, 320, 240, result); }
    // Returns the id that commands carry; the handle goes into textures, and TearDown closes it
    // from there.
    uint32_t TargetTexture(ImgSize size) { return DxTargetTexture(textures, size); }

    HGrDevice d = nullptr;
    DxDevice *x = nullptr;
    std::vector<uint32_t> sleeps;
    std::vector<HGrTexture> textures;
};

// With a limit of 16 ms, the frame that took 10 sleeps for the remaining 6, while those of 16 and
// 20 have nothing left to wait for. The 3 ms frame would have 13 left, but skipping the present
// skips the wait too. Hence one sleep and three presents from four frames.
TEST_F(DxScene, FramesSleepToTheLimitUnlessPresentIsSkipped) {
    EndFrame(0);  // sets the previous time
    x->frameLimitMs = 16;
    sleeps.clear();
    PlatD3dRecordStart();
    EndFrame(10);
    EndFrame(16);
    EndFrame(20);
    EndFrame(3, 1);
    PlatD3dRecordStop();
    EXPECT_EQ(sleeps, std::vector<uint32_t>{6});
    EXPECT_EQ(Calls("Present").size(), 3u);
    // The next increment wraps to 0, which the device passes over, so the frame after 0xFFFFFFFF
    // is 1.
    x->frameNumber = 0xFFFFFFFFu;
    EndFrame(1);
    EXPECT_EQ(x->frameNumber, 1u) << "frame 0 is skipped";
}

// The state depends on where it came from: 41 ms turns the ring on and 35 keeps it on, 27 turns it
// off, and then 40 is not enough to turn it on again. A frame time between the two thresholds
// therefore leaves syncOn as it was.
TEST_F(DxScene, SyncRingFollowsTheFrameTimeWithHysteresis) {
    ASSERT_EQ(x->syncRing.count, 1u) << "render-target textures exist";
    // Gives the device a previous time, so that the first step is measured from a known point.
    EndFrame(0);
    const struct {
        uint32_t ms, on;
    } steps[] = {{41, 1}, {35, 1}, {27, 0}, {40, 0}, {28, 0}};
    for (const auto &s : steps) {
        EndFrame(s.ms);
        EXPECT_EQ(x->syncOn, s.on) << s.ms;
    }
    // While on: the scene clears the ring's target green, the frame end
    // copies it out of scene.
    EndFrame(50);
    PlatD3dRecordStart();
    // One clear command yields two device clears: opening the scene clears the ring's target
    // first, then comes the clear that was asked for. That is why clears[0] is the green one.
    // Argument 3 of Clear is the colour.
    ASSERT_EQ(Clear(1, 0xFF000000u), kDdiOk);
    EndFrame(50);
    PlatD3dRecordStop();
    const auto clears = Calls("Clear");
    ASSERT_EQ(clears.size(), 2u);
    EXPECT_EQ(clears[0].args[3], 0xff00ff00u);
    EXPECT_EQ(Calls("CopyRects").size(), 1u);
    // Under the workaround no ring is made.
    x->record.compatFlags |= kDxCompatNoSyncRing;
    // The ring made with the device had a count of 1, so calling this again under the flag must
    // also bring the count back to 0.
    DxDevCreateSyncRing(x);
    EXPECT_EQ(x->syncRing.count, 0u);
}

TEST_F(DxScene, FogAndHazeEnableByTheirRangesAndFillTheirRegisters) {
    struct Case {
        float start, end;
        uint32_t enabled;
    };
    // Equal ends of 5 and 5 still enable fog, while a start above the end does not. The pair -5
    // and 0 stays off although its start lies below its end. The enabled case 2 to 10 has to stay
    // last, because the register checks after the loop read what it left behind.
    const Case cases[] = {{10, 0, 0}, {-5, 0, 0}, {5, 5, 1}, {5, 4, 0}, {2, 10, 1}};
    for (const Case &c : cases) {
        DdiCmdFog f{};
        f.color = 0x00FF8000;
        f.start = c.start;
        f.end = c.end;
        f.applyNow = 1;
        ASSERT_EQ(Send(x->id, f, DDI_CMD_FOG), kDdiOk);
        EXPECT_EQ(x->fogEnabled, c.enabled) << c.start << " " << c.end;
        // 99 is neither of the two expected modes, so a read that leaves the variable alone fails
        // the comparison.
        DWORD mode = 99;
        x->d3dDevice->GetRenderState(D3DRS_FOGVERTEXMODE, &mode);
        EXPECT_EQ(mode, c.enabled ? uint32_t(D3DFOG_LINEAR) : uint32_t(D3DFOG_NONE));
    }
    // Register 67 holds the start, 1 / (end - start) and end / (end - start). For 2 to 10 these
    // give a fog factor of 10/8 - depth/8: 1 at depth 2 and 0 at depth 10. Register 66 is the
    // colour as floats, red 0xFF as 1 and green 0x80 as 128/255; its alpha is 1 although the
    // colour sent has 0 there.
    const DdiVec4 *r = x->shaderShadow.data;
    EXPECT_EQ(r[67].v[0], 2.0f);
    EXPECT_EQ(r[67].v[2], 1.0f / 8.0f);
    EXPECT_EQ(r[67].v[3], 10.0f / 8.0f);
    EXPECT_EQ(r[66].v[0], 1.0f);
    EXPECT_EQ(r[66].v[1], float(0x80) / 255.0f);
    EXPECT_EQ(r[66].v[3], 1.0f);
    // Unlike fog, haze with equal near and far distances stays off. With 3 and 7 the range is 4,
    // so the last component is 7/4 and the second is half of 1/4.
    DdiCmdHaze h{};
    h.hazeNear = 3;
    h.hazeFar = 3;
    h.applyNow = 1;
    Send(x->id, h, DDI_CMD_HAZE);
    EXPECT_EQ(x->hazeEnabled, 0u);
    h.hazeFar = 7;
    Send(x->id, h, DDI_CMD_HAZE);
    EXPECT_EQ(x->hazeEnabled, 1u);
    EXPECT_EQ(x->shaderShadow.data[68].v[1], 1.0f / 8.0f);
    EXPECT_EQ(x->shaderShadow.data[68].v[3], 7.0f / 4.0f);
}

TEST_F(DxScene, ClipPlanesSentAgainReplaceTheOldOnesAndNoneStopsClipping) {
    ASSERT_FALSE(x->record.compatFlags & kDxCompatNoClipPlanes);
    // The planes follow the command's head in one block, so the size in the header and the size
    // passed to the entry must both cover the whole struct. That is why this command is put
    // together by hand here.
    struct {
        DdiCmdClipPlanes head;
        float planes[2][4];
    } two{};
    two.head.applyNow = 1;
    two.head.count = 2;
    two.planes[0][2] = -1.0f;
    two.planes[1][0] = 1.0f;
    two.head.header = {uint32_t(sizeof two), DDI_CMD_CLIP_PLANES};
    ASSERT_EQ(DxDdiEntry(x->id, sizeof two, &two.head.header), kDdiOk);
    DWORD enable = 0;
    x->d3dDevice->GetRenderState(D3DRS_CLIPPLANEENABLE, &enable);
    // One bit is set per plane in use: two planes give 3, one gives 1, none gives 0.
    EXPECT_EQ(enable, 3u);
    // Only the count changes; the block keeps its full size and the second plane is then left
    // unused. A count of 1 afterwards, not 3, shows that the planes are replaced and not appended.
    two.head.count = 1;
    ASSERT_EQ(DxDdiEntry(x->id, sizeof two, &two.head.header), kDdiOk);
    x->d3dDevice->GetRenderState(D3DRS_CLIPPLANEENABLE, &enable);
    EXPECT_EQ(enable, 1u);
    EXPECT_EQ(x->clipPlanes.count, 1u);
    DdiCmdClipPlanes none{};
    none.applyNow = 1;
    ASSERT_EQ(Send(x->id, none, DDI_CMD_CLIP_PLANES), kDdiOk);
    x->d3dDevice->GetRenderState(D3DRS_CLIPPLANEENABLE, &enable);
    EXPECT_EQ(enable, 0u);
    EXPECT_EQ(x->clipPlaneCount, 0u);
}

// The source is the 320 x 240 back buffer. The 256 x 256 target is refused, not scaled or cropped,
// and the target of equal size receives the clear colour.
TEST_F(DxScene, CopyNeedsEqualSizesAndEqualsTheBackBuffer) {
    ASSERT_EQ(Clear(1, 0xFF204060u), kDdiOk);
    const uint32_t same = TargetTexture({320, 240});
    const uint32_t other = TargetTexture({256, 256});
    DdiCmdCopy c{};
    c.textureId = other;
    EXPECT_EQ(Send(x->id, c, DDI_CMD_COPY), kDdiUnavailable) << "sizes differ";
    c.textureId = same;
    ASSERT_EQ(Send(x->id, c, DDI_CMD_COPY), kDdiOk);
    DxTexture *t = DxTexFind(x, same);
    // The surface comes with a reference that this test has to release, after unlocking it.
    IDirect3DSurface8 *s = nullptr;
    ASSERT_EQ(DxTexSurface(t, 1, &s), 0u);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(s->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t texel = 0;
    // Reads the texel in column 100 of row 100. Rows are Pitch bytes apart, which may be more than
    // the width times four, so the row offset must use Pitch.
    memcpy(&texel, static_cast<uint8_t *>(locked.pBits) + 100 * locked.Pitch + 4 * 100, 4);
    s->UnlockRect();
    s->Release();
    // The top byte is masked off, so only the three colour channels are compared.
    EXPECT_EQ(texel & 0xFFFFFF, 0x204060u);
}

// Both setters compare with the values last set and call the device only on a difference. The
// second pixel call repeats the first, and the third differs only by a NaN where 4 was, so three
// calls make one upload. The two vertex calls likewise make one.
TEST_F(DxScene, ConstantsUploadOnlyWhenTheyChange) {
    PlatD3dRecordStart();
    const float a[4] = {1, 2, 3, 4};
    DxDevSetPixelConstant(x, 3, a);
    DxDevSetPixelConstant(x, 3, a);
    float nan[4] = {1, 2, 3, std::numeric_limits<float>::quiet_NaN()};
    DxDevSetPixelConstant(x, 3, nan);  // unordered: counts as equal
    float v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    DxDevSetVertexConstants(x, 10, 2, v);
    DxDevSetVertexConstants(x, 10, 2, v);
    PlatD3dRecordStop();
    EXPECT_EQ(Calls("SetPixelShaderConstant").size(), 1u);
    EXPECT_EQ(Calls("SetVertexShaderConstant").size(), 1u);
    // Pixel constants end at register 7. For vertex constants, 95 plus two registers runs past the
    // 96 there are. Register 80 would fit, yet it asserts as well: the generated skinned programs
    // read their bone rows from 75 upwards.
    EXPECT_ASSERTS(DxDevSetPixelConstant(x, 8, a));
    EXPECT_ASSERTS(DxDevSetVertexConstants(x, 95, 2, v));
    EXPECT_ASSERTS(DxDevSetVertexConstants(x, 80, 1, v));
}

TEST_F(DxScene, DriverErrorsReachTheInputLayerAtTheFrameEnd) {
    EndFrame(0);
    x->driverError = 1;
    // Emptied so that a message from the first frame cannot satisfy the check. The error flag is
    // consumed by the frame end, which leaves 0x8000 among the input messages.
    inputMessages.clear();
    EndFrame(5);
    EXPECT_EQ(x->driverError, 0u);
    EXPECT_NE(std::find(inputMessages.begin(), inputMessages.end(), 0x8000u), inputMessages.end());
}

}  // namespace

namespace {

TEST_F(DxTest, PlaceholderTargetsAnswerUnavailable) {
    PlatD3dProfile nort;
    ASSERT_TRUE(PlatD3dProfileByName("nort", &nort));
    // The profile has to be in place before the window and device are made, since the device takes
    // its abilities from it. Creating the target still yields a texture with an id; only binding
    // it is refused.
    PlatD3dSetProfile(nort);
    HGrDevice d = MakeWindowed();
    DxDevice *x = Dx(d);
    HGrTexture t = GrTextureCreateTarget({64, 64}, 1);
    DdiCmdSetRenderTarget c{};
    c.textureId = GrTexture2dResolve(t, nullptr)->id;
    c.withDepth = 1;
    EXPECT_EQ(Send(x->id, c, DDI_CMD_SET_RENDER_TARGET), kDdiUnavailable);
    EXPECT_EQ(x->syncRing.count, 0u) << "no render-target textures, no ring";
    // The back buffer stays selectable after the refusal.
    c.textureId = kDdiNoTexture;
    EXPECT_EQ(Send(x->id, c, DDI_CMD_SET_RENDER_TARGET), kDdiOk);
    HandleClose(HandleOf(t));
}

// A texture target's depth surface is chosen by one step under both back
// ends: these cases run over both faces.
template <class Face>
class DxTargetDepthFaces : public Face::Fixture {
  protected:
    void TearDown() override {
        for (HGrTexture t : textures)
            HandleClose(HandleOf(t));
        textures.clear();
        Face::Fixture::TearDown();
    }
    DdiResult Target(uint32_t id, uint32_t withDepth) {
        DdiCmdSetRenderTarget c{};
        c.textureId = id;
        c.withDepth = withDepth;
        return Face::Send(x, c, DDI_CMD_SET_RENDER_TARGET);
    }
    // The depth surface bound now (no reference kept).
    typename Face::Surface *Bound() {
        // The getter adds a reference, which is given back at once. The device still holds the
        // surface, so the pointer serves for comparison; it stays null when no depth surface is
        // bound.
        typename Face::Surface *depth = nullptr;
        x->d3dDevice->GetDepthStencilSurface(&depth);
        if (depth)
            depth->Release();
        return depth;
    }

    std::vector<HGrTexture> textures;
    // Null until the test has made its device, so Target and Bound may only be called after that.
    typename Face::Device *x = nullptr;
};
TYPED_TEST_SUITE(DxTargetDepthFaces, DxBothFaces, DxFaceName);

TYPED_TEST(DxTargetDepthFaces, TargetsTakeTheDepthSurfaceThatFitsWhichOnlyGrows) {
    using Face = TypeParam;
    this->x = Face::Of(this->MakeWindowed());
    auto *x = this->x;
    ASSERT_TRUE(x && x->d3dDevice);
    // Against the 320 x 240 back buffer, 128 x 128 fits, 256 x 256 is too tall by 16 rows and 512
    // x 128 is too wide. The last two therefore need the extra depth surface.
    const uint32_t small = DxTargetTexture(this->textures, {128, 128});
    const uint32_t tall = DxTargetTexture(this->textures, {256, 256});
    const uint32_t wide = DxTargetTexture(this->textures, {512, 128});
    ASSERT_EQ(this->Target(small, 1), kDdiOk);
    EXPECT_EQ(Face::ExtraDepth(x), nullptr) << "fits in the back buffer: its own depth";
    EXPECT_EQ(this->Bound(), Face::BackDepth(x));
    ASSERT_EQ(this->Target(small, 0), kDdiOk);
    EXPECT_EQ(Face::WithoutDepth(x), 1u);
    EXPECT_EQ(this->Bound(), nullptr) << "no depth asked for";
    DdiCmdClear depthClear{};
    depthClear.flags = 2;
    // Asking for a depth clear while no depth surface is bound is a caller's error and asserts.
    EXPECT_ASSERTS(Face::Send(x, depthClear, DDI_CMD_CLEAR));
    // The compatibility flag gives depth all the same.
    Face::CompatFlags(x) |= Face::kTargetDepthFlag;
    ASSERT_EQ(this->Target(small, 0), kDdiOk);
    EXPECT_EQ(this->Bound(), Face::BackDepth(x));
    Face::CompatFlags(x) &= ~Face::kTargetDepthFlag;
    ASSERT_EQ(this->Target(tall, 1), kDdiOk);
    EXPECT_EQ(Face::ExtraWidth(x), 256u);
    EXPECT_EQ(Face::ExtraHeight(x), 256u);
    // Each side grows on its own: 256 x 256 followed by 512 x 128 gives 512 x 256. Going back to
    // the tall target then needs no new surface.
    ASSERT_EQ(this->Target(wide, 1), kDdiOk);
    EXPECT_EQ(Face::ExtraWidth(x), 512u) << "grown to cover both sides";
    EXPECT_EQ(Face::ExtraHeight(x), 256u);
    ASSERT_EQ(this->Target(tall, 1), kDdiOk);
    EXPECT_EQ(Face::ExtraWidth(x), 512u) << "never shrunk";
    EXPECT_EQ(this->Bound(), Face::ExtraDepth(x));
    // A multisampled back buffer sends even a small target to the extra one.
    Face::Multisample(x) = 2;
    // Direct3D wants a target and its depth surface to agree in multisampling, so the back
    // buffer's depth cannot serve a plain texture however small it is.
    ASSERT_EQ(this->Target(small, 1), kDdiOk);
    EXPECT_EQ(this->Bound(), Face::ExtraDepth(x));
    Face::Multisample(x) = 0;
    // Out of video memory: 8 (the entry turns only 2 and 3 into 0), the
    // target without depth, the extra one gone.
    Face::ExtraWidth(x) = Face::ExtraHeight(x) = 1;
    // The recorded size was just set to 1 x 1, so the wide target no longer fits and a new surface
    // has to be created, which is the call the injected error hits.
    PlatD3dInject("CreateDepthStencilSurface", 1, D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(this->Target(wide, 1), kDdiOutOfVideoMemory);
    PlatD3dInjectClear();
    EXPECT_FALSE(Face::ExtraDepth(x));
    EXPECT_EQ(Face::ExtraWidth(x), 0u);
    EXPECT_EQ(this->Bound(), nullptr);
    // The back buffer again, with its own depth.
    ASSERT_EQ(this->Target(Face::kBackBufferTarget, 1), kDdiOk);
    EXPECT_EQ(Face::WithoutDepth(x), 0u);
    EXPECT_EQ(uint32_t(x->renderTargetId), Face::kBackBufferTarget);
    EXPECT_EQ(this->Bound(), Face::BackDepth(x));
}

// A clear's flags are composed by one step under both back ends.
template <class Face>
class DxClearFaces : public Face::Fixture {};
TYPED_TEST_SUITE(DxClearFaces, DxBothFaces, DxFaceName);

TYPED_TEST(DxClearFaces, ClearsFollowTheFlagsAndTheAdaptersRuleAndOpenTheScene) {
    using Face = TypeParam;
    auto *x = Face::Of(this->MakeWindowed());
    ASSERT_TRUE(x && x->d3dDevice);
    // The last column is what the device should receive. The compatibility flag adds the colour
    // bit to a request for depth alone.
    struct Case {
        uint32_t compat;
        uint32_t flags;
        DWORD cleared;
    } cases[] = {
        {0, 1, D3DCLEAR_TARGET},
        {0, 2, D3DCLEAR_ZBUFFER},
        {0, 6, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL},
        {Face::kClearTargetFlag, 2, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER},  // colour always on the back buffer
    };
    for (const Case &c : cases) {
        // Only the tested bit is replaced; the other compatibility flags stay as the device set
        // them.
        Face::CompatFlags(x) = (Face::CompatFlags(x) & ~Face::kClearTargetFlag) | c.compat;
        PlatD3dRecordClear();
        PlatD3dRecordStart();
        DdiCmdClear clear{};
        clear.flags = c.flags;
        clear.color = 0xFF00FF00u;
        ASSERT_EQ(Face::Send(x, clear, DDI_CMD_CLEAR), kDdiOk);
        PlatD3dRecordStop();
        const std::vector<PlatD3dCall> clears = DxRecordedCalls("Clear");
        ASSERT_FALSE(clears.empty());
        // The last clear is examined because opening the scene may put a clear of the sync ring's
        // target before it. Arguments 2 and 3 are the flags and the colour.
        EXPECT_EQ(clears.back().args[2], c.cleared) << c.flags << " " << std::hex << c.compat;
        EXPECT_EQ(clears.back().args[3], 0xFF00FF00u);
        EXPECT_EQ(x->inScene, 1u) << "the clear opened the scene";
    }
}

// The viewport is placed by one step under both back ends.
template <class Face>
class DxViewportFaces : public Face::Fixture {};
TYPED_TEST_SUITE(DxViewportFaces, DxBothFaces, DxFaceName);

TYPED_TEST(DxViewportFaces, TheUpperHalfFromTheCoresOrderClearsOnlyTheUpperHalfAndEdgesRoundToThePixel) {
    using Face = TypeParam;
    auto *x = Face::Of(this->MakeWindowed());
    ASSERT_TRUE(x && x->d3dDevice);
    const auto clear = [&](uint32_t colour) {
        DdiCmdClear c{};
        c.flags = 1;
        c.color = colour;
        return Face::Send(x, c, DDI_CMD_CLEAR);
    };
    // The core gives fractions of the target with y pointing up, while Direct3D counts rows
    // downwards. Bottom 0.5 and top 1 therefore become Y 0 and height 120.
    const auto viewport = [&](float left, float bottom, float right, float top) {
        DdiCmdViewport v = DxViewportRecord(left, bottom, right, top);
        return Face::Send(x, v, DDI_CMD_VIEWPORT);
    };
    ASSERT_EQ(clear(0xFF0000FFu), kDdiOk);
    ASSERT_EQ(viewport(0, 0.5f, 1, 1), kDdiOk);
    typename Face::Viewport vp{};
    x->d3dDevice->GetViewport(&vp);
    EXPECT_EQ(vp.X, 0u);
    EXPECT_EQ(vp.Y, 0u);
    EXPECT_EQ(vp.Width, 320u);
    EXPECT_EQ(vp.Height, 120u);
    ASSERT_EQ(clear(0xFF123456u), kDdiOk);
    DdiResult result = 99;
    const std::vector<uint32_t> pixels = DxReadBack<Face>(x, 320, 240, &result);
    EXPECT_EQ(result, kDdiOk);
    // Pixels are indexed as row x 320 + column. Row 119 is the last inside the viewport and row
    // 120 the first that keeps the earlier blue, so an error of one row either way shows.
    EXPECT_EQ(pixels[0], 0xFF123456u);
    EXPECT_EQ(pixels[119 * 320 + 319], 0xFF123456u);
    EXPECT_EQ(pixels[120 * 320], 0xFF0000FFu);
    EXPECT_EQ(pixels[239 * 320 + 5], 0xFF0000FFu);
    // Rounding to the nearest pixel: X 32, Y 240 x (1 - 0.8) = 48, right
    // 176, lower edge 240 x 0.75 = 180.
    ASSERT_EQ(viewport(0.1f, 0.25f, 0.55f, 0.8f), kDdiOk);
    // Truncation would miss here: 1 - 0.8 in float times 240 falls just below 48. Width and height
    // are differences of the rounded edges, 176 - 32 = 144 and 180 - 48 = 132.
    x->d3dDevice->GetViewport(&vp);
    EXPECT_EQ(vp.X, 32u);
    EXPECT_EQ(vp.Y, 48u);
    EXPECT_EQ(vp.Width, 144u);
    EXPECT_EQ(vp.Height, 132u);
    EXPECT_EQ(vp.MaxZ, 1.0f);
    // Read back with a zero-width back buffer never calls the conversion.
    x->backBufferDesc.Width = 0;
    const std::vector<uint32_t> none = DxReadBack<Face>(x, 320, 240, &result);
    // The width is put back at once, so that later code and the teardown see the true size. The
    // call reports success, but the pixels keep the value they were filled with.
    x->backBufferDesc.Width = 320;
    EXPECT_EQ(result, kDdiOk);
    EXPECT_EQ(none[0], 0xDEADBEEFu);
}

}  // namespace
