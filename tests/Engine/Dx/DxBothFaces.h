// The two Direct3D back ends as the faces of one typed test suite: each
// names its fixture, its device record and the names that record gives the
// state the suites check, so that one table of cases runs over both.
#pragma once

#include <string>
#include <type_traits>

#include "Engine/Dx/Dx9DevTestSupport.h"
#include "Engine/Dx/DxTestSupport.h"

template <typename Record>
inline DdiResult DxSendTo(DdiResult (*entry)(uint32_t, uint32_t, const DdiCommand *), uint32_t id,
                          Record &record, uint32_t code) {
    record.header = {uint32_t(sizeof record), code};
    return entry(id, sizeof record, &record.header);
}

struct Dx8Face {
    using Fixture = DxTest;
    using Device = DxDevice;
    // After the window moves to (-30, -2) its top reads back as sent.
    static constexpr int32_t kNegativeMoveTop = -2;
    static Device *Of(HGrDevice d) { return DxDdiDeviceForTest(GrDeviceResolve(d)->id); }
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
};

struct Dx9Face {
    using Fixture = Dx9DevTest;
    using Device = Dx9Device;
    // After the window moves to (-30, -2) the next apply's placement keeps
    // its top below the work area's.
    static constexpr int32_t kNegativeMoveTop = 0;
    static Device *Of(HGrDevice d) { return Dx9DdiDeviceForTest(GrDeviceResolve(d)->id); }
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
};

// Names the typed suites' instances "Dx8" and "Dx9".
struct DxFaceName {
    template <class Face>
    static std::string GetName(int) {
        return std::is_same_v<Face, Dx8Face> ? "Dx8" : "Dx9";
    }
};

using DxBothFaces = testing::Types<Dx8Face, Dx9Face>;
