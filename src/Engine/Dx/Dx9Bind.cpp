// The run-time binding of the Direct3D 9 library: one IDirect3D9 for the
// process, loaded by the first query or device, counted by devices and
// freed by the last one (or at exit when only queries loaded it).
#include <cstdlib>

#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Dx/Dx9Int.h"
#include "Engine/Dx/Dx9Priv.h"

namespace {

struct Dx9Binding {
    IDirect3D9 *d3d;
    PlatModule *library;
    uint32_t users;
    bool exitRegistered;
};

Dx9Binding &Binding() {
    static Dx9Binding binding{};
    return binding;
}

void BindAtExit() {
    DX_ASSERT(Binding().users == 0, "Dx9Bind", 87, "Direct3D 9 still in use at exit");
    Dx9BindFree();
}

uint32_t Load(Dx9Binding &b) {
    if (!b.library) {
        b.library = PlatLoadLibrary("d3d9.dll");
        if (!b.library)
            return 0;
    }
    if (!b.d3d) {
        auto create = reinterpret_cast<PlatDirect3DCreate9Proc>(PlatGetProcAddress(b.library, "Direct3DCreate9"));
        if (!create)
            return 0;
        b.d3d = create(D3D9_SDK_VERSION);
        if (!b.d3d)
            return 0;
    }
    Dx9EnumAdapters(b.d3d);
    return 1;
}

}  // namespace

uint32_t Dx9BindLoad() {
    Dx9Binding &b = Binding();
    uint32_t loaded = 0;
    try {
        loaded = Load(b);
    } catch (const PlatD3dInjectedFault &) {
        LogPrintf(2, "Direct3D9 initialization exception caught");
        // What the failed sequence made is forgotten, not released: it may
        // be half made.
        b.d3d = nullptr;
        if (b.library)
            PlatFreeLibrary(b.library);  // our own table's count, kept balanced
        b.library = nullptr;
        loaded = 0;
    }
    if (b.library && !b.exitRegistered) {
        b.exitRegistered = true;
        atexit(BindAtExit);
    }
    return loaded;
}

IDirect3D9 *Dx9BindGet() {
    Dx9Binding &b = Binding();
    if (!b.d3d)
        Dx9BindLoad();
    return b.d3d;
}

uint32_t Dx9BindAcquire() {
    Dx9Binding &b = Binding();
    const uint32_t loaded = b.d3d ? 1 : Dx9BindLoad();
    ++b.users;  // also after a failed load: every acquire pairs with a release
    return loaded;
}

void Dx9BindRelease() {
    Dx9Binding &b = Binding();
    DX_ASSERT(b.users > 0, "Dx9Bind", 134, "Direct3D 9 released more often than acquired");
    if (--b.users == 0)
        Dx9BindFree();
}

void Dx9BindFree() {
    Dx9Binding &b = Binding();
    Dx9EnumClear();
    if (b.d3d)
        b.d3d->Release();
    b.d3d = nullptr;
    if (b.library)
        PlatFreeLibrary(b.library);
    b.library = nullptr;
}

void Dx9CheckResult(HRESULT result, const char *file, int line) {
    if (!FAILED(result))
        return;
    static char text[64];
    StrPrintfA(text, sizeof text, "!FAILED(result), result = 0x%x", uint32_t(result));
    DxAssertFail(text, file, line);
}

#if VD_TEST_BUILD
uint32_t Dx9BindUsersForTest() {
    return Binding().users;
}

uint32_t Dx9BindLoadedForTest() {
    return Binding().d3d != nullptr;
}
#endif
