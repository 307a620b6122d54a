// The current graphics device and its queries.
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrPriv.h"

#include "Base/exe/ExeBase.h"

struct GrDevice {
    GrDeviceDesc desc;
};

namespace {

GrDevice g_testDevice;
GrDevice *g_current = nullptr;

const GrDevice *Resolve(const GrDevice *device) {
    return device ? device : g_current;
}

}  // namespace

uint32_t GrDeviceExists() {
    return g_current != nullptr;
}

uint32_t GrDeviceGetMode(const GrDevice *device) {
    const GrDevice *d = Resolve(device);
    return d ? d->desc.mode : kGrModeNoDevice;
}

uint32_t GrDeviceGetParam(const GrDevice *device, uint32_t query) {
    const GrDevice *d = Resolve(device);
    if (!d || query >= kGrParamCount)
        return 0;
    return d->desc.params[query];
}

PlatWindow *GrDeviceGetWindow(const GrDevice *) {
    // The software device has no window yet: none to report.
    return nullptr;
}

void GrDeviceSetCurrentForTest(const GrDeviceDesc *desc) {
    if (!desc) {
        g_current = nullptr;
        return;
    }
    g_testDevice.desc = *desc;
    g_current = &g_testDevice;
}
