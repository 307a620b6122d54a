// The two Direct3D back ends as the faces of one typed test suite: each
// names its fixture, its device record and the names that record gives the
// state the suites check, so that one table of cases runs over both.
#pragma once

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Base/rtl/ExeFpu.h"
#include "Engine/Dx/Dx9DevTestSupport.h"
#include "Engine/Dx/Dx9PerfHud.h"
#include "Engine/Dx/DxDraw.h"
#include "Engine/Dx/DxPerfHud.h"
#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Gr/GrTexInt.h"

template <typename Record>
inline DdiResult DxSendTo(DdiResult (*entry)(uint32_t, uint32_t, const DdiCommand *), uint32_t id,
                          Record &record, uint32_t code) {
    record.header = {uint32_t(sizeof record), code};
    return entry(id, sizeof record, &record.header);
}

// A record the entry refuses as a failed assertion at the line.
struct DxBrokenRecord {
    uint32_t code;
    uint32_t size;
    uint32_t extra;  // the word at +12: a batch's byte count
    int line;
};

struct Dx8Face {
    using Fixture = DxTest;
    using Device = DxDevice;
    // After the window moves to (-30, -2) its top reads back as sent.
    static constexpr int32_t kNegativeMoveTop = -2;
    static Device *Of(HGrDevice d) { return DxDdiDeviceForTest(GrDeviceResolve(d)->id); }
    static Device *At(uint32_t id) { return DxDdiDeviceForTest(id); }  // the entry's device of the id, or null
    static PlatWindow *Window(Device *x) { return x->window; }
    static PlatRect &Client(Device *x) { return x->client; }
    static const PlatRect &Margins(Device *x) { return x->insets; }
    static PlatCursor *Cursor(Device *x) { return x->cursor; }
    static uint32_t &CompatFlags(Device *x) { return x->record.compatFlags; }
    static uint32_t &CapsFlags(Device *x) { return x->record.capsFlags; }
    static void SetApplying(uint32_t on) { DxGlobal().settingsInProgress = on; }
    static int32_t LiveWindows() { return DxGlobal().nonHiddenCount; }
    static DdiResult SendCursor(Device *x, DdiCmdCursor &cursor) {
        return DxSendTo(&DxDdiEntry, x->id, cursor, DDI_CMD_CURSOR);
    }
    static void GammaRamp(Device *x, D3DGAMMARAMP *ramp) { x->d3dDevice->GetGammaRamp(ramp); }
    static void ApplyGamma(Device *x) { DxDevApplyGamma(x); }
    static uint32_t BindUsers() { return DxBindUsersForTest(); }
    // The entry: its id of a device, the handler rows tests swap, the
    // source its assertions name and the line of the render-thread rule.
    using Handler = DdiResult (*)(Device *, const DdiCommand *);
    static constexpr const char *kEntrySource = "DxDdi";
    static constexpr int kOtherThreadLine = 76;
    static uint32_t Id(const Device *x) { return x->id; }
    template <typename Record>
    static DdiResult Send(const Device *x, Record &record, uint32_t code) {
        return DxSendTo(&DxDdiEntry, x->id, record, code);
    }
    static auto &VertexSets(Device *x) { return x->geosetVertexSlots; }
    // The performance overlay: the back end's copy of the core's table, the
    // overlay, its drawing as the frame's end runs it, the window procedure
    // and the Tab key's walk (backwards: Shift held).
    static DdiCallbacks &Callbacks() { return DxGlobal().callbacks; }
    static DxPerfHud *Overlay(Device *x) { return static_cast<DxPerfHud *>(x->perfHud); }
    static DdiResult DrawHud(Device *x) {
        DxDevDrawPerfHud(x);
        return kDdiOk;
    }
    static intptr_t WindowProc(Device *x, uint32_t message, PlatWParam wparam) {
        return DxWindowProc(x->window, message, wparam, 0);
    }
    static void Tab(DxPerfHud *hud, uint32_t backwards) { DxPerfHudKeyTab(hud, backwards); }
    // An Alt key's character, and the switch command's handler.
    static void Alt(DxPerfHud *hud, uint32_t character) { DxPerfHudKeyAlt(hud, character); }
    static uint32_t Switch(Device *x, const DdiCmdPerfHud *cmd) { return DxDevSetPerfHud(x, cmd); }
    // The overlay's text texture of these lines, and its surfaces' record.
    static IDirect3DTexture8 *LabelTexture(Device *x, const char16_t *const *lines, uint32_t count) {
        return DxPerfHudTextTexture(x->d3dDevice, lines, count);
    }
    using SurfaceDesc = D3DSURFACE_DESC;
    // Draw batches: the scene the draws go into (none needed), a batch drawn,
    // whether one is being drawn.
    static DdiResult BeginScene(Device *) { return kDdiOk; }
    static DdiResult DrawBatch(Device *x, const DdiCmdDrawBatch *batch) { return DxDrawBatch(x, batch); }
    static uint32_t InBatch(const Device *x) { return x->drawBatchInProgress; }
    // The view a batch leaves: none.
    static bool ViewForgotten(const Device *x) { return x->drawState.viewId == -1; }
    // The base vertex of each indexed draw recorded, in drawing order: the
    // index binding's.
    static std::vector<uint64_t> DrawnBases() {
        std::vector<uint64_t> out;
        uint64_t base = ~0ull;
        for (const PlatD3dCall &c : PlatD3dRecords()) {
            if (!strcmp(c.name, "SetIndices"))
                base = c.args[1];
            if (!strcmp(c.name, "DrawIndexedPrimitive"))
                out.push_back(base);
        }
        return out;
    }
    static DdiResult Entry(uint32_t id, uint32_t bytes, const DdiCommand *records) {
        return DxDdiEntry(id, bytes, records);
    }
    static Handler SetHandler(uint32_t code, Handler handler) { return DxDdiSetHandlerForTest(code, handler); }
    static uint32_t DeviceCount() { return DxDdiDeviceCountForTest(); }
    static uint32_t ThreadId() { return DxGlobal().threadId; }
    // Records the entry refuses: codes it has no handler for, draws outside a
    // batch and a batch longer than the buffer; the kinds of release it holds
    // (a bit a kind) and the line that refuses the others.
    static constexpr DxBrokenRecord kBrokenRecords[] = {
        {19, 16, 0, 250},
        {25, 16, 0, 250},
        {31, 16, 0, 250},
        {35, 16, 0, 250},
        {DDI_CMD_DRAW_GEOSET, 64, 0, 198},
        {DDI_CMD_DRAW_TEXTURE_SET, 16, 0, 198},
        {DDI_CMD_DRAW_BATCH, 16, 64, 190},
    };
    static constexpr uint32_t kHeldReleases = 0xFB0;  // 4, 5, 7 to 11
    static constexpr int kReleaseRefusedLine = 52;
    // Texture targets: the id of the back buffer as the target, the flag
    // that gives a target depth all the same, the back buffer's own depth,
    // the extra one and its size, whether the target draws without depth and
    // the back buffer's multisampling.
    static constexpr uint32_t kBackBufferTarget = kDdiNoTexture;
    static constexpr uint32_t kTargetDepthFlag = kDxCompatRenderTargetDepth;
    static constexpr uint32_t kClearTargetFlag = kDxCompatClearTarget;  // colour cleared with depth
    using Surface = IDirect3DSurface8;
    static Surface *BackDepth(Device *x) { return x->autoDepth; }
    static Surface *ExtraDepth(Device *x) { return x->extraDepth; }
    static uint32_t &ExtraWidth(Device *x) { return x->extraDepthWidth; }
    static uint32_t &ExtraHeight(Device *x) { return x->extraDepthHeight; }
    static uint32_t WithoutDepth(Device *x) { return x->noDepth; }
    static uint32_t &Multisample(Device *x) { return x->multisample; }
    // The device's name and the flag that hides it; the device's assertions.
    static const char16_t *Name(Device *x) { return x->record.vendorName; }
    static constexpr uint32_t kNoDeviceNameFlag = kDxCompatNoDeviceName;
    static constexpr const char *kDevSource = "DxDev";
    // The device as it opens: its type, depth, stencil and vertex processing,
    // its frame number and cursor, its first material, the compatibility
    // word its information line gives on the software device.
    static constexpr uint32_t kType = kDdiTypeDx8;
    static uint32_t Stencil(Device *x) { return x->stencil; }
    static uint32_t SoftwareVertices(Device *x) { return x->softwareVp; }
    static uint32_t Frame(Device *x) { return x->frameNumber; }
    static uint32_t CursorTexture(Device *x) { return uint32_t(x->cursorTextureId); }
    using Material = D3DMATERIAL8;
    using Viewport = D3DVIEWPORT8;
    static constexpr const char *kInfoCompat = "0x00000000";
};

struct Dx9Face {
    using Fixture = Dx9DevTest;
    using Device = Dx9Device;
    // After the window moves to (-30, -2) the next apply's placement keeps
    // its top below the work area's.
    static constexpr int32_t kNegativeMoveTop = 0;
    static Device *Of(HGrDevice d) { return Dx9DdiDeviceForTest(GrDeviceResolve(d)->id); }
    static Device *At(uint32_t id) { return Dx9DdiDeviceForTest(id); }
    static PlatWindow *Window(Device *x) { return x->hwnd; }
    static PlatRect &Client(Device *x) { return x->clientRect; }
    static const PlatRect &Margins(Device *x) { return x->frameMargins; }
    static PlatCursor *Cursor(Device *x) { return x->hwCursor; }
    static uint32_t &CompatFlags(Device *x) { return x->adapter.compatFlags; }
    static uint32_t &CapsFlags(Device *x) { return x->adapter.capsFlags; }
    static void SetApplying(uint32_t on) { Dx9WindowState().applying = on; }
    static int32_t LiveWindows() { return Dx9WindowState().liveWindows; }
    static DdiResult SendCursor(Device *x, DdiCmdCursor &cursor) {
        return DxSendTo(&Dx9DdiEntry, x->deviceId, cursor, DDI_CMD_CURSOR);
    }
    static void GammaRamp(Device *x, D3DGAMMARAMP *ramp) { x->d3dDevice->GetGammaRamp(0, ramp); }
    static void ApplyGamma(Device *x) { Dx9DeviceApplyGamma(x); }
    static uint32_t BindUsers() { return Dx9BindUsersForTest(); }
    using Handler = DdiResult (*)(Device *, const DdiCommand *);
    static constexpr const char *kEntrySource = "Dx9Ddi";
    static constexpr int kOtherThreadLine = 279;
    static uint32_t Id(const Device *x) { return x->deviceId; }
    template <typename Record>
    static DdiResult Send(const Device *x, Record &record, uint32_t code) {
        return DxSendTo(&Dx9DdiEntry, x->deviceId, record, code);
    }
    static auto &VertexSets(Device *x) { return x->vertexSets; }
    static DdiCallbacks &Callbacks() { return Dx9Global().callbacks; }
    static Dx9PerfHud *Overlay(Device *x) { return x->perfHud; }
    static DdiResult DrawHud(Device *x) {
        DdiCmdEndFrame frame{};
        return Send(x, frame, DDI_CMD_END_FRAME);
    }
    static intptr_t WindowProc(Device *x, uint32_t message, PlatWParam wparam) {
        return Dx9WindowProc(x->hwnd, message, wparam, 0);
    }
    static void Tab(Dx9PerfHud *hud, uint32_t backwards) { Dx9PerfHudSelect(hud, backwards); }
    static void Alt(Dx9PerfHud *hud, uint32_t character) { Dx9PerfHudKey(hud, character); }
    static uint32_t Switch(Device *x, const DdiCmdPerfHud *cmd) { return Dx9PerfHudSwitch(x, cmd); }
    static IDirect3DTexture9 *LabelTexture(Device *x, const char16_t *const *lines, uint32_t count) {
        return Dx9PerfLabelTexture(x->d3dDevice, lines, count);
    }
    using SurfaceDesc = D3DSURFACE_DESC9;
    static DdiResult BeginScene(Device *x) { return Dx9DeviceBeginScene(x); }
    static DdiResult DrawBatch(Device *x, const DdiCmdDrawBatch *batch) { return Dx9DrawBatch(x, batch); }
    static uint32_t InBatch(const Device *x) { return x->inDrawBatch; }
    static bool ViewForgotten(const Device *x) { return x->drawState.transformId == kDx9None; }
    // The draw's own.
    static std::vector<uint64_t> DrawnBases() {
        std::vector<uint64_t> out;
        for (const PlatD3dCall &c : PlatD3dRecords())
            if (!strcmp(c.name, "DrawIndexedPrimitive"))
                out.push_back(c.args[1]);
        return out;
    }
    static DdiResult Entry(uint32_t id, uint32_t bytes, const DdiCommand *records) {
        return Dx9DdiEntry(id, bytes, records);
    }
    static Handler SetHandler(uint32_t code, Handler handler) { return Dx9DdiSetHandlerForTest(code, handler); }
    static uint32_t DeviceCount() { return Dx9DdiDeviceCountForTest(); }
    static uint32_t ThreadId() { return Dx9Global().threadId; }
    // Draws outside a batch, and a size word below a header, which would
    // stop the walk forever.
    static constexpr DxBrokenRecord kBrokenRecords[] = {
        {DDI_CMD_DRAW_TEXTURE_SET, 16, 0, 156},
        {DDI_CMD_DRAW_DYNASET, 56, 0, 156},
        {DDI_CMD_DRAW_GEOSET, 56, 0, 156},
        {DDI_CMD_CLEAR, 4, 0, 300},
        {DDI_CMD_CLEAR, 0, 0, 300},
    };
    static constexpr uint32_t kHeldReleases = 0x9B0;  // 4, 5, 7, 8, 11
    static constexpr int kReleaseRefusedLine = 252;
    static constexpr uint32_t kBackBufferTarget = kDx9None;
    static constexpr uint32_t kTargetDepthFlag = kDx9CompatRenderTargetDepth;
    static constexpr uint32_t kClearTargetFlag = kDx9CompatClearTarget;
    using Surface = IDirect3DSurface9;
    static Surface *BackDepth(Device *x) { return x->depthSurface; }
    static Surface *ExtraDepth(Device *x) { return x->rtDepthSurface; }
    static uint32_t &ExtraWidth(Device *x) { return x->rtDepthWidth; }
    static uint32_t &ExtraHeight(Device *x) { return x->rtDepthHeight; }
    static uint32_t WithoutDepth(Device *x) { return x->targetWithoutDepth; }
    static uint32_t &Multisample(Device *x) { return x->msType; }
    static const char16_t *Name(Device *x) { return x->adapter.name; }
    static constexpr uint32_t kNoDeviceNameFlag = kDx9CompatNoDeviceName;
    static constexpr const char *kDevSource = "Dx9Dev";
    static constexpr uint32_t kType = kDdiTypeDx9;
    static uint32_t Stencil(Device *x) { return x->hasStencil; }
    static uint32_t SoftwareVertices(Device *x) { return x->softwareVertexProcessing; }
    static uint32_t Frame(Device *x) { return x->frameCounter; }
    static uint32_t CursorTexture(Device *x) { return x->cursorTextureId; }
    using Material = D3DMATERIAL9;
    using Viewport = D3DVIEWPORT9;
    static constexpr const char *kInfoCompat = "0x00000001";  // flag 0x1 on every hardware adapter
};

// Names the typed suites' instances "Dx8" and "Dx9".
struct DxFaceName {
    template <class Face>
    static std::string GetName(int) {
        return std::is_same_v<Face, Dx8Face> ? "Dx8" : "Dx9";
    }
};

using DxBothFaces = testing::Types<Dx8Face, Dx9Face>;

// A handler row of either entry that keeps what it saw (in g_dxSeen) and
// answers from a script (g_dxAnswers, first to last; kDdiOk once empty).
struct DxSeen {
    uint32_t code;
    uint32_t deviceId;  // 0xFFFFFFFF: no device
    uint32_t precision;
};
inline std::vector<DxSeen> g_dxSeen;
inline std::vector<DdiResult> g_dxAnswers;

template <class Face>
DdiResult DxWatch(typename Face::Device *device, const DdiCommand *cmd) {
    g_dxSeen.push_back({cmd->code, device ? Face::Id(device) : 0xFFFFFFFFu, ExeFpuGetPrecision()});
    if (g_dxAnswers.empty())
        return kDdiOk;
    const DdiResult r = g_dxAnswers.front();
    g_dxAnswers.erase(g_dxAnswers.begin());
    return r;
}

// Swaps the entry's rows of codes to DxWatch for a scope, the records seen
// and the answers emptied.
template <class Face>
class DxHandlerSwap {
public:
    explicit DxHandlerSwap(std::initializer_list<uint32_t> codes) {
        for (uint32_t c : codes)
            m_saved.push_back({c, Face::SetHandler(c, &DxWatch<Face>)});
        g_dxSeen.clear();
        g_dxAnswers.clear();
    }
    ~DxHandlerSwap() {
        for (auto &[code, handler] : m_saved)
            Face::SetHandler(code, handler);
    }
    DxHandlerSwap(const DxHandlerSwap &) = delete;
    DxHandlerSwap &operator=(const DxHandlerSwap &) = delete;

private:
    std::vector<std::pair<uint32_t, typename Face::Handler>> m_saved;
};

// A geoset's vertex space on the device: its allocation, the base vertex of
// the geoset in its buffer, and the buffer.
template <class Face>
auto *DxVertexSpace(typename Face::Device *x, const GrGeoset *g) {
    uint32_t indexId = 0, vertexId = 0;
    GrGeosetGetIds(g, &indexId, &vertexId);
    return Face::VertexSets(x).data[vertexId].alloc;
}
template <class Face>
uint32_t DxBaseVertex(typename Face::Device *x, const GrGeoset *g) {
    const auto *a = DxVertexSpace<Face>(x, g);
    return a->start / a->stride;
}
template <class Face>
auto *DxVertexBuffer(typename Face::Device *x, const GrGeoset *g) {
    return DxVertexSpace<Face>(x, g)->block->vertexBuffer;
}
// A render state as the software device holds it.
template <class Face>
DWORD DxRenderState(typename Face::Device *x, D3DRENDERSTATETYPE state) {
    DWORD v = 0;
    x->d3dDevice->GetRenderState(state, &v);
    return v;
}

// The picture of width x height as 0xAARRGGBB through the core's
// conversion; *result (when asked) the read back's.
template <class Face>
std::vector<uint32_t> DxReadBack(const typename Face::Device *x, uint32_t width, uint32_t height,
                                 DdiResult *result = nullptr) {
    std::vector<uint32_t> pixels(size_t(width) * height, 0xDEADBEEF);
    DdiCmdReadBack c{};
    c.convert = &GrDeviceReadBackConvert;
    c.format = 0;
    c.width = width;
    c.height = height;
    c.pixels = pixels.data();
    const DdiResult r = Face::Send(x, c, DDI_CMD_READ_BACK);
    if (result)
        *result = r;
    return pixels;
}
// A target texture's id, its handle kept in textures for the test's end.
inline uint32_t DxTargetTexture(std::vector<HGrTexture> &textures, ImgSize size) {
    HGrTexture t = GrTextureCreateTarget(size, 0);
    textures.push_back(t);
    return GrTexture2dResolve(t, nullptr)->id;
}
