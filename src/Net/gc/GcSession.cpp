// Start and end of the server client layer.
#include "Net/gc/GcApi.h"

#include "App/EvtApi.h"
#include "App/ParamApi.h"
#include "Base/exe/ExeBase.h"
#include "Base/rtl/Log.h"

namespace {

struct GcState {
    EvtContext *context;
    uint32_t port;
    uint32_t portalInitialized;
};
GcState g_gc;

// Binds the portal login library; 0 when it is not bound. error is set only
// for a binding that must stop the program. The library is not part of the
// program and is not carried yet, so the client runs without the portal.
uint32_t GcPortalBind(const char16_t *, uint32_t *error) {
    *error = 0;
    return 0;
}

}  // namespace

uint32_t GcInit(uint32_t port) {
    g_gc.context = EvtGetContext();
    g_gc.port = port;
    uint32_t error = 0;
    g_gc.portalInitialized = GcPortalBind(ParamGetString(kParamPortal), &error);
    if (error)
        return 0;
    LogPrintf(1, "Portal initialized = %u", g_gc.portalInitialized);
    // Host names of the servers are looked up fully qualified unless the
    // option "nofqdn" says otherwise.
    ParamSetFlag(kParamFqdn, 1);
    if (ParamGetFlag(kParamNoFqdn))
        ParamSetFlag(kParamFqdn, 0);
    return 1;
}

void GcShutdown() {
    g_gc = GcState{};
}

EvtContext *GcGetContext() {
    return g_gc.context;
}

uint32_t GcPortalIsInitialized() {
    return g_gc.portalInitialized;
}
