// The front end's frames headless for the benchmarks: a Direct3D 9 device
// on the software device with one raster thread and no frame limit, the
// frame system's handlers kept here (FrSetEvtOpsForTest) and a frame sent
// as a tick and a render.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "App/EvtApi.h"
#include "Base/rtl/Prop.h"
#include "Engine/Dx/DxApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Engine/Gr/GrApi.h"
#include "Platform/D3d/PlatD3d8.h"
#include "Platform/PlatWindowPriv.h"

namespace bench_ui {

inline std::vector<std::pair<uint32_t, EvtHandlerProc>> g_handlers;
inline int32_t g_width = 0, g_height = 0;
inline const FrEvtOps kOps = {
    [](uint32_t type, EvtHandlerProc handler, int32_t) { g_handlers.push_back({type, handler}); },
    [] { return uint32_t(0); },
    [](EvtWindowSize *out) { *out = {g_width, g_height}; },
    [](HGrDevice) {},
};

inline void Dispatch(uint32_t type, uint32_t size, const void *payload, void *extra = nullptr) {
    uint32_t handled = 0;
    EvtInfo info{kEvtInfoLive, type, size, &handled, extra};
    for (auto &[t, handler] : g_handlers) {
        if (t == type && !handled)
            handler(&info, payload);
    }
}

// One frame of ms milliseconds.
inline void Frame(uint32_t ms) {
    EvtFrameRecord record{};
    Dispatch(kEvtTick, sizeof ms, &ms);
    Dispatch(kEvtRender, sizeof ms, &ms, &record);
}

// The current device, windowed at width x height, drawing with that many
// raster threads; null when none was made.
inline HGrDevice MakeDevice(uint32_t width, uint32_t height, uint32_t rasterThreads = 1) {
    g_width = int32_t(width);
    g_height = int32_t(height);
    DxDdiRegister();
    Dx9DdiRegister();
    PlatD3dSetRasterThreads(rasterThreads);
    HGrDevice device = GrDeviceCreate(kDdiTypeDx9, 0, nullptr);
    if (!device)
        return nullptr;
    GrDeviceSetMode(device, kGrModeWindowed);
    GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamWidth, width);
    GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamHeight, height);
    GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamFrameLimit, 0);
    GrDeviceApplySettings(device);
    GrDeviceSetCurrent(device);
    return device;
}

inline void EndDevice(HGrDevice device) {
    HandleClose(HandleOf(device));
    PlatD3dSetRasterThreads(0);
    PlatWindowResetForTest();
}

// The frame system's events come here until EndEvents.
inline void BeginEvents() {
    g_handlers.clear();
    FrSetEvtOpsForTest(&kOps);
}

inline void EndEvents() {
    FrResetForTest();
    FrSetEvtOpsForTest(nullptr);
}

// The frame system on the software device with pixel work switched off,
// with an interactive text context, for as long as it lives.
class Screen {
public:
    Screen(uint32_t width, uint32_t height) {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        PlatD3dSetRasterSkipPixels(true);
        device = MakeDevice(width, height);
        BeginEvents();
        FrApiInit(device);
    }
    ~Screen() {
        FrShutdown();
        EndEvents();
        EndDevice(device);
        PlatD3dSetRasterSkipPixels(false);
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    Screen(const Screen &) = delete;
    Screen &operator=(const Screen &) = delete;

    CPropContext *context = nullptr;
    HGrDevice device = nullptr;
};

// A frame drawing one quad of g_plainMaterial over its whole rectangle on
// content layer 5: the reference the HUD's image benchmarks set their
// controls beside.
inline HGrMaterial g_plainMaterial = nullptr;
inline uintptr_t PlainQuadProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgDraw) {
        const FrDrawParams *p = UiArg<kFrMsgDraw>(value);
        if (p->layers & 0x20) {
            const FrQuadRect r{0, 0, p->width, p->height};
            const FrTexCoord size{1, 1}, origin{0, 0};
            FrAddImage(msg->frame, &r, g_plainMaterial, &size, &origin, 5, nullptr);
        }
    }
    return FrDefProc(msg, value, out);
}

}  // namespace bench_ui
