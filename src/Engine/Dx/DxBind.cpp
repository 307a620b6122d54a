// The run-time binding of the Direct3D 8 library: loaded by the first
// capability query or device, kept while devices exist, freed by the last
// one (or at exit when only queries loaded it).
#include <cstdlib>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx/DxInt.h"
#include "Engine/Dx/DxPriv.h"

namespace {

struct DxBind {
    IDirect3D8 *d3d;
    PlatModule *library;
    uint32_t users;
    bool exitRegistered;
};

DxBind &Bind() {
    static DxBind bind{};
    return bind;
}

// The exit check: every device released its use; what capability queries
// loaded goes now. Registered once the library and its objects exist, so it
// runs before the device's own process-wide state is torn down.
void BindAtExit() {
    DxBind &b = Bind();
    DX_ASSERT(b.users == 0, "DxBind", 54, "Direct3D 8 still in use at exit");
    DxBindFree();
}

uint32_t Load(DxBind &b) {
    if (!b.library) {
        b.library = PlatLoadLibrary("d3d8.dll");
        if (!b.library)
            return 0;
    }
    if (!b.d3d) {
        auto create = reinterpret_cast<PlatDirect3DCreate8Proc>(PlatGetProcAddress(b.library, "Direct3DCreate8"));
        if (!create)
            return 0;
        b.d3d = create(D3D_SDK_VERSION);
        if (!b.d3d)
            return 0;
    }
    DxEnumDevices(b.d3d);
    return 1;
}

}  // namespace

uint32_t DxBindLoad() {
    DxBind &b = Bind();
    // The library's creation function may throw (an injected device fault
    // here); a hardware fault is not caught and reaches the crash report.
    uint32_t loaded = 0;
    try {
        loaded = Load(b);
    } catch (const PlatD3dInjectedFault &) {
        LogPrintf(2, "Direct3D initialization exception caught");
        loaded = 0;
    }
    if (b.library && !b.exitRegistered) {
        b.exitRegistered = true;
        atexit(BindAtExit);
    }
    return loaded;
}

IDirect3D8 *DxBindGet() {
    DxBind &b = Bind();
    if (!b.d3d)
        DxBindLoad();
    return b.d3d;
}

uint32_t DxBindAcquire() {
    DxBind &b = Bind();
    const uint32_t loaded = b.d3d ? 1 : DxBindLoad();
    ++b.users;  // also after a failed load: every acquire pairs with a release
    return loaded;
}

void DxBindRelease() {
    DxBind &b = Bind();
    DX_ASSERT(b.users > 0, "DxBind", 99, "Direct3D 8 released more often than acquired");
    if (--b.users == 0)
        DxBindFree();
}

void DxBindFree() {
    DxBind &b = Bind();
    DxEnumClearRecords();
    if (b.d3d)
        b.d3d->Release();
    b.d3d = nullptr;
    if (b.library)
        PlatFreeLibrary(b.library);
    b.library = nullptr;
}

#if VD_TEST_BUILD
uint32_t DxBindUsersForTest() {
    return Bind().users;
}

uint32_t DxBindLoadedForTest() {
    return Bind().d3d != nullptr;
}
#endif
