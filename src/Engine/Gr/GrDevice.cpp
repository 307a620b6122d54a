// The graphics device: back-end choice and start, the parameters of the
// three display-mode sets, the three command buffers and their send, scenes
// and frames, the frame-time filter, resets and destruction, and the
// callback slots 2..9 that act on a device.
//
// Buffers: 2 takes the frame's records in call order; 1 takes, at the start
// of each send, the texture creations and rectangle updates; 0 takes id
// releases and whatever is written while buffer 2 is being sent. A send hands
// 0, 1, 2 to the entry in that order, so a release always reaches the back
// end before any later record that reuses the id.
#include <atomic>
#include <cstring>

#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Engine/Gr/GrDebugInt.h"
#include "Engine/Gr/GrFontInt.h"
#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrTexInt.h"

namespace {

CGrDevice *g_current = nullptr;
uint32_t g_deviceCount = 0;

// The steps of other modules that these operations run, in their order. A
// module that is not built yet has no step; each fills its own row.
using DeviceStep = void (*)(uint32_t deviceId);
using FrameStep = void (*)();
// Start of every send: the 2D textures' changed rectangles (after the
// wanted textures).
void FlushTextureRects(uint32_t) {
    GrTextureFlushRects();
}
constexpr DeviceStep kSendStartSteps[] = {FlushTextureRects};
// End of every scene: the model queue's scene end, then the lights'.
constexpr DeviceStep kSceneEndSteps[] = {GrModelQueueEnd, GrLightEndScene};
// End of every frame: fonts, lights, performance counters, texture budget,
// materials, textures, cube textures, the ageing of the font colour tables.
void AgeColorTables() {
    FntColorTableAge(0);
}
constexpr FrameStep kFrameEndSteps[] = {GrFontFrameUpdate,     GrLightFrameEnd,       GrPerfFrameEnd,
                                        GrTextureBudgetReset,  GrMaterialFrameUpdate, GrTextureFrameUpdate,
                                        GrTextureCubeLoadPass, AgeColorTables};
// First steps of a device's destruction: the model queue's end, the fonts'
// frame update.
void FontFrameUpdate(uint32_t) {
    GrFontFrameUpdate();
}
constexpr DeviceStep kDestroyFirstSteps[] = {GrModelQueueEnd, FontFrameUpdate};
// After the last device: the pooled view records, every font colour table.
void FreeColorTables() {
    FntColorTableAge(1);
}
constexpr FrameStep kLastDeviceSteps[] = {GrTransFlushFrustums, FreeColorTables};

template <typename Step, size_t N, typename... Args>
void RunSteps(const Step (&steps)[N], Args... args) {
    for (Step step : steps) {
        if (step)
            step(args...);
    }
}

// The change bit that setting a parameter in the active set raises.
constexpr uint32_t kParamChangeBits[kGrParamCount] = {
    0x1,   0x4,    0x8,    0x10,    0x20,    0x100, 0x400, 0x400, 0x800, 0x1000, 0x2000, 0x2000, 0x4000,
    0x8000, 0x20000, 0x800, 0x82400, 0,      0,     0,     0,     0,     0,      0,      0,      0,
};

// The frame-time graph's colours, stored byte by byte as FF C0 60 FF and
// 00 FF FF FF: sky blue and yellow, which both stand out on a dark clear
// colour (a plain blue was hard to read on the start-up scene's).
constexpr uint32_t kFrameGraphColors[2] = {0xFF60C0FFu, 0xFFFFFF00u};

void SetParam(CGrDevice *d, uint32_t set, uint32_t param, uint32_t value, uint32_t raise) {
    ASSERT(set < kGrModeSetCount);
    ASSERT(param < kGrParamCount);
    ASSERT(param != 23 && param != 24);
    d->params[set][param] = value;
    d->paramSetMasks[set] |= 1u << param;
    if (raise && set == d->activeSet)
        d->changeMask |= kParamChangeBits[param];
}

uint32_t ReadParam(const CGrDevice *d, uint32_t set, uint32_t param) {
    return (d->paramSetMasks[set] >> param) & 1 ? d->params[set][param] : 0;
}

// Parameters are read as the back end last accepted them.
void ApplyPending(CGrDevice *d) {
    if (!d->frameBegun && d->changeMask)
        GrDeviceApplySettingsOf(d);
}

}  // namespace

CGrDevice::CGrDevice() : GrIdObject(kGrIdDevice) {
    ArrayPush(&fogStack, GrFogEntry{});
    for (uint32_t s = 0; s < kGrModeSetCount; ++s)
        SetParam(this, s, kGrParamShaderQuality, 3, 0);
    const char16_t *names[2] = {u"Frame time", u"Filtered frame time"};
    const float range[2] = {0.0f, 100.0f};
    frameGraph = GrPerfGraphMake(u"Frame Time (ms)", 2, names, kFrameGraphColors, range, 0, nullptr);
    ++g_deviceCount;
}

CGrDevice::~CGrDevice() {
    RunSteps(kDestroyFirstSteps, id);
    if (backEndType != 0xFFFFFFFFu) {
        GrDeviceAppendCurrent(this, DDI_CMD_DESTROY, sizeof(DdiCommand));
        GrDeviceSendBuffers(this);
    }
    GrIdFreeDevice(id);
    for (CHandleObject **held : {&debugObject, &cursorTexture, &renderTarget}) {
        if (*held)
            (*held)->Release();
        *held = nullptr;
    }
    MemFree(title);
    title = nullptr;
    if (frameGraph)
        GrPerfGraphRelease(frameGraph);
    frameGraph = nullptr;
    if (g_current == this)
        g_current = nullptr;
    if (--g_deviceCount == 0)
        RunSteps(kLastDeviceSteps);
}

CGrDevice *GrDeviceResolve(HGrDevice device) {
    if (!device) {
        ASSERTMSG(g_current, "no graphics device");
        return g_current;
    }
    return static_cast<CGrDevice *>(GrIdObjectDeref(kGrIdDevice, HandleOf(device)));
}

CGrDevice *GrDeviceFromId(uint32_t deviceId) {
    return static_cast<CGrDevice *>(GrIdLookup(kGrIdDevice, deviceId));
}

namespace {

// The append itself, for a device already at hand: the device's own writers
// add thousands of records a frame.
DdiCommand *AppendTo(CGrDevice *d, uint32_t buffer, uint32_t size) {
    ASSERT(size >= sizeof(DdiCommand) && size % 8 == 0);
    if (buffer == d->sending)
        buffer = (buffer + 1) % 3;
    CArray<uint8_t> &b = d->buffers[buffer];
    const uint32_t at = b.count;
    if (size > b.capacity - at)
        ArrayGrow(&b, at + size, at + size);
    else
        b.count = at + size;
    auto *record = reinterpret_cast<DdiCommand *>(b.data + at);
    memset(record, 0, size);
    record->size = size;
    ++d->appended;
    return record;
}

}  // namespace

DdiCommand *GrDeviceAppendRecord(uint32_t deviceId, uint32_t buffer, uint32_t size) {
    ASSERT(buffer <= 2);
    return AppendTo(GrDeviceFromId(deviceId), buffer, size);
}

DdiCommand *GrDeviceAppendCurrentSlow(CGrDevice *device, uint32_t code, uint32_t size) {
    DdiCommand *record = AppendTo(device, 2, size);
    record->code = code;
    return record;
}

uint32_t GrDeviceHasPendingList(HGrDevice device) {
    return GrDeviceResolve(device)->buffers[1].count != 0 ? 1u : 0u;
}

uint32_t GrDeviceApplyNow(CGrDevice *device, uint32_t changeBit) {
    if (device->frameBegun)
        return 1;
    device->changeMask |= changeBit;
    return 0;
}

namespace {

uint32_t g_chosenType = 0;  // 0 until the first choice

}  // namespace

#if VD_TEST_BUILD
void GrDdiChooseTypeResetForTest() {
    g_chosenType = 0;
}
#endif

uint32_t GrDdiChooseType() {
    uint32_t &chosen = g_chosenType;
    if (chosen)
        return chosen;
    chosen = kDdiTypeDx8;
    for (uint32_t type : {kDdiTypeNull, kDdiTypeDx9, kDdiTypeDx8}) {
        uint32_t flags = 0;
        DdiCmdGetCaps query{};
        query.header = {sizeof query, DDI_CMD_GET_CAPS};
        query.flags = &flags;
        if (GrDdiGetEntry(type)(0, sizeof query, &query.header) != kDdiOk || (flags & kDdiCapsRefused))
            continue;
        if (type == kDdiTypeDx9 && !(flags & kDdiCapsDx9Wanted))
            continue;
        chosen = type;
        break;
    }
    return chosen;
}

uint32_t GrDeviceSendBuffers(CGrDevice *d) {
    ASSERTMSG(d->sending == 3, "device sends do not nest");
    GrIdQueueWanted(d->id);
    RunSteps(kSendStartSteps, d->id);
    const DdiEntry entry = GrDdiGetEntry(d->backEndType);
    uint32_t ok = 1;
    for (uint32_t i = 0; i < 3; ++i) {
        d->sending = i;
        CArray<uint8_t> &b = d->buffers[i];
        if (!b.count)
            continue;
        const DdiResult result = entry(d->id, b.count, reinterpret_cast<const DdiCommand *>(b.data));
        b.count = 0;  // the storage stays for the next frame
        ok = result == kDdiOk;
    }
    d->sending = 3;
    GrIdClearWanted(d->id);
    return ok;
}

uint32_t GrDeviceApplySettingsOf(CGrDevice *d) {
    if (d->sceneOpen) {
        ASSERTMSG(!d->sceneOpen, "settings cannot change inside a scene");
        return 0;
    }
    if (!d->changeMask)
        return 1;
    auto *cmd = reinterpret_cast<DdiCmdApplySettings *>(
        GrDeviceAppendCurrent(d, DDI_CMD_APPLY_SETTINGS, sizeof(DdiCmdApplySettings)));
    cmd->changeMask = d->changeMask;
    if (!GrDeviceSendBuffers(d))
        return 0;  // the mask stays: the next scene start tries again
    d->changeMask = 0;
    return 1;
}

void GrDeviceBegin(CGrDevice *d) {
    d->frameBegun = 1;
    if (d->sceneOpen)
        return;
    if (d->changeMask)
        GrDeviceApplySettingsOf(d);
    d->sceneOpen = 1;
}

uint32_t GrDeviceEndScene(CGrDevice *d) {
    ASSERTMSG(d->sceneOpen, "no open scene");
    const uint32_t ok = GrDeviceSendBuffers(d);
    RunSteps(kSceneEndSteps, d->id);
    d->sceneOpen = 0;
    return ok;
}

uint32_t GrDeviceGetQualityLevel(uint32_t deviceId) {
    const CGrDevice *d = GrDeviceFromId(deviceId);
    if (d->activeSet >= kGrModeSetCount || !((d->paramSetMasks[d->activeSet] >> kGrParamShaderQuality) & 1))
        return 3;
    return d->params[d->activeSet][kGrParamShaderQuality];
}

HGrDevice GrDeviceCreate(uint32_t type, uint32_t recordIndex, HGrDevice other) {
    const CGrDevice *source = other ? GrDeviceResolve(other) : nullptr;
    auto *d = new CGrDevice;
    d->backEndType = type ? type : GrDdiChooseType();
    if (source) {
        memcpy(d->params, source->params, sizeof d->params);
        memcpy(d->paramSetMasks, source->paramSetMasks, sizeof d->paramSetMasks);
        d->activeSet = source->activeSet;
        d->title = source->title ? StrDupA(source->title) : nullptr;
    }
    auto *init = reinterpret_cast<DdiCmdInit *>(GrDeviceAppendCurrent(d, DDI_CMD_INIT, sizeof(DdiCmdInit)));
    init->recordIndex = recordIndex;
    init->callbacks = GrDdiGetCallbacks();
    if (!GrDeviceSendBuffers(d)) {
        delete d;
        return nullptr;
    }
    if (!g_current)
        g_current = d;
    ASSERT(PropIsInteractive());
    return THandleKind<HGrDevice, CGrDevice, kGrTagDevice>::Create(d, "HGrDevice");
}

uint32_t GrDeviceExists() {
    return g_current != nullptr;
}

void GrDeviceSetCurrent(HGrDevice device) {
    g_current = GrDeviceResolve(device);
}

uint32_t GrDeviceGetCurrentId() {
    return g_current ? g_current->id : kGrNoId;
}

uint32_t GrDeviceGetType(HGrDevice device) {
    if (!device && !g_current)
        return kDdiTypeNone;
    const CGrDevice *d = GrDeviceResolve(device);
    return d ? d->backEndType : kDdiTypeNone;
}

uint32_t GrDeviceGetParam(HGrDevice device, uint32_t param) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return 0;
    ASSERT(param < kGrParamCount);
    ApplyPending(d);
    return d->activeSet < kGrModeSetCount ? ReadParam(d, d->activeSet, param) : 0;
}

uint32_t GrDeviceGetModeParam(HGrDevice device, uint32_t set, uint32_t param) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return 0;
    ASSERT(set < kGrModeSetCount);
    ASSERT(param < kGrParamCount);
    ApplyPending(d);
    return ReadParam(d, set, param);
}

void GrDeviceSetModeParam(HGrDevice device, uint32_t set, uint32_t param, uint32_t value) {
    if (CGrDevice *d = GrDeviceResolve(device))
        SetParam(d, set, param, value, 1);
}

uint32_t GrDeviceGetMode(HGrDevice device) {
    if (!device && !g_current)
        return kGrModeNoDevice;
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return kGrModeNoDevice;
    ApplyPending(d);
    return d->activeSet;
}

void GrDeviceSetMode(HGrDevice device, uint32_t set) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return;
    ASSERT(set < kGrModeSetCount);
    if (set == d->activeSet)
        return;
    d->activeSet = set;
    d->changeMask = kGrChangeAll;
}

uint32_t GrDeviceChangeMask(HGrDevice device) {
    const CGrDevice *d = GrDeviceResolve(device);
    return d ? d->changeMask : 0;
}

uint32_t GrDeviceApplySettings(HGrDevice device) {
    CGrDevice *d = GrDeviceResolve(device);
    return d ? GrDeviceApplySettingsOf(d) : 0;
}

uint32_t GrDeviceFlush(HGrDevice device) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return 0;
    GrDeviceBegin(d);
    return GrDeviceEndScene(d);
}

namespace {

// Moves with every change to what a frame may draw.
std::atomic<uint32_t> g_changeStamp{0};
std::atomic<uint32_t> g_redraw{0};

// The frame-time filter's average A and carried error E.
float g_frameAverage = 0.03f;
float g_frameError = 0.0f;
// Milliseconds the frame-time graph records for every frame; 0: the clock's.
std::atomic<float> g_fixedFrameMs{0.0f};

}  // namespace

void GrMarkChanged() {
    g_changeStamp.fetch_add(1, std::memory_order_relaxed);
}

void GrMarkRedraw() {
    GrMarkChanged();
    g_redraw.store(1, std::memory_order_relaxed);
}

uint32_t GrTakeRedraw() {
    return g_redraw.exchange(0, std::memory_order_relaxed);
}

uint32_t GrChangeStamp() {
    return g_changeStamp.load(std::memory_order_relaxed);
}

void GrDeviceFixFrameTime(float ms) {
    g_fixedFrameMs = ms > 0.0f ? ms : 0.0f;
}

#if VD_TEST_BUILD
void GrFrameTimeFilterResetForTest() {
    g_frameAverage = 0.03f;
    g_frameError = 0.0f;
}
#endif

float GrFrameTimeFilter(float x) {
    // A and E are single precision between calls; r and x - r are held in
    // extended precision, as the x87 keeps them.
    float &a = g_frameAverage;
    float &e = g_frameError;
    if (x >= 0.25f) {
        const float result = static_cast<float>(static_cast<long double>(e) + x);
        e = 0.0f;
        return result;
    }
    a = static_cast<float>((static_cast<long double>(x) - a) * 0.125L + a);
    const long double r = static_cast<long double>(e) * 0.125L + a;
    e = static_cast<float>((static_cast<long double>(x) - r) + e);
    return static_cast<float>(r);
}

namespace {

void EndFrame(CGrDevice *d, uint32_t unchanged) {
    GrDeviceBegin(d);
    ASSERT(d->frameBegun);
    if (d->frameGraph) {
        const uint64_t now = TimeGetFileTime();
        const float fixed = g_fixedFrameMs.load();
        const float ms = fixed > 0.0f ? fixed : static_cast<float>(now - d->lastFrameEnd) * 0.0001f;
        const float sample[2] = {ms, GrFrameTimeFilter(ms * 0.001f) * 1000.0f};
        GrPerfGraphAddSampleTo(d->frameGraph, d, sample);
        d->lastFrameEnd = now;
    }
    auto *end = reinterpret_cast<DdiCmdEndFrame *>(
        GrDeviceAppendCurrent(d, DDI_CMD_END_FRAME, sizeof(DdiCmdEndFrame)));
    end->skipPresent = d->resetFlag;
    end->unchanged = unchanged;
    d->resetFlag = 0;
    if (d->sceneOpen)
        GrDeviceEndScene(d);
    d->frameBegun = 0;
    RunSteps(kFrameEndSteps);
}

}  // namespace

void GrDeviceEndFrame(HGrDevice device) {
    if (CGrDevice *d = GrDeviceResolve(device))
        EndFrame(d, 0);
}

void GrDeviceEndFrameUnchanged(HGrDevice device) {
    if (CGrDevice *d = GrDeviceResolve(device))
        EndFrame(d, 1);
}

uint32_t GrDeviceChangeStamp(HGrDevice device) {
    const CGrDevice *d = device || g_current ? GrDeviceResolve(device) : nullptr;
    return d ? GrChangeStamp() + d->appended + d->resetCount : GrChangeStamp();
}

void GrDeviceReset(HGrDevice device) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return;
    GrDeviceSendBuffers(d);
    const DdiCommand reset{sizeof(DdiCommand), DDI_CMD_RESET};
    GrDdiGetEntry(d->backEndType)(d->id, sizeof reset, &reset);
    ++d->resetCount;
}

uint32_t GrDeviceGetResetCount(HGrDevice device) {
    const CGrDevice *d = GrDeviceResolve(device);
    return d ? d->resetCount : 0;
}

void GrDeviceSetDebugMode(HGrDevice device, uint32_t mode) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return;
    ASSERTMSG(mode <= 5, "debug mode above 5");
    if (d->debugObject)
        d->debugObject->Release();
    d->debugObject = GrDebugCreate(mode);
    d->debugMode = mode;
}

uint32_t GrDeviceGetDebugMode(HGrDevice device) {
    const CGrDevice *d = GrDeviceResolve(device);
    return d ? d->debugMode : 0;
}

// ---------------------------------------------------------------------------
// Callback slots 2..9
// ---------------------------------------------------------------------------
void DdiDeviceGetShaderConstants(uint32_t deviceId, uint32_t *count, const DdiVec4 **values) {
    const CGrDevice *d = GrDeviceFromId(deviceId);
    *count = d->shaderConstants.count;
    *values = d->shaderConstants.data;
}

uint32_t DdiDeviceGetParam(uint32_t deviceId, uint32_t param, uint32_t *value) {
    const CGrDevice *d = GrDeviceFromId(deviceId);
    ASSERTMSG(d->activeSet < kGrModeSetCount, "no active display-mode set");
    ASSERT(param < kGrParamCount);
    if (!((d->paramSetMasks[d->activeSet] >> param) & 1))
        return 0;
    *value = d->params[d->activeSet][param];
    return 1;
}

uint32_t DdiDeviceGetMode(uint32_t deviceId, uint32_t *set) {
    const CGrDevice *d = GrDeviceFromId(deviceId);
    if (d->activeSet >= kGrModeSetCount)
        return 0;
    *set = d->activeSet;
    return 1;
}

void *DdiDeviceGetParentWindow(uint32_t deviceId) {
    return GrDeviceFromId(deviceId)->parentWindow;
}

const char *DdiDeviceGetTitle(uint32_t deviceId) {
    const CGrDevice *d = GrDeviceFromId(deviceId);
    return d->title ? d->title : "Untitled";
}

void DdiDeviceSetParam(uint32_t deviceId, uint32_t set, uint32_t param, uint32_t value, uint32_t markChanged) {
    SetParam(GrDeviceFromId(deviceId), set, param, value, markChanged);
}

void DdiDeviceSelectMode(uint32_t deviceId, uint32_t set, uint32_t resetMask) {
    CGrDevice *d = GrDeviceFromId(deviceId);
    if (set == d->activeSet)
        return;
    d->activeSet = set;
    if (resetMask)
        d->changeMask = kGrChangeAll;
}

void DdiDeviceNotifyReset(uint32_t deviceId) {
    CGrDevice *d = GrDeviceFromId(deviceId);
    d->resetFlag = 1;
    ++d->resetCount;
}
