// The event binding of the graphics device: the frame system binds the
// device that start-up created; the event context releases it when it goes.
#include "App/EvtApi.h"
#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrPriv.h"

namespace {

HGrDevice g_bound = nullptr;  // a duplicate handle, null when none is bound

using DeviceKind = THandleKind<HGrDevice, CGrDevice, kGrTagDevice>;

}  // namespace

void EvtGrSetDevice(HGrDevice device) {
    ASSERTMSG(device, "no device to bind");
    ASSERTMSG(!g_bound, "a device is bound already");
    g_bound = DeviceKind::Duplicate(device);
    EvtSetDestroyHook(EvtGrReleaseDevice);
    if (!GrDeviceApplySettings(device))
        FATAL("Failed to validate Gr device");
}

void EvtGrReleaseDevice() {
    ASSERTMSG(g_bound, "no device bound");
    DeviceKind::Close(g_bound);
    g_bound = nullptr;
}

#if VD_TEST_BUILD
void EvtGrResetForTest() {
    if (g_bound)
        DeviceKind::Close(g_bound);
    g_bound = nullptr;
}
#endif
