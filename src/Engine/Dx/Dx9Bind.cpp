// The run-time binding of the Direct3D 9 library: one IDirect3D9 for the
// process (the steps in DxFace.h). A fault while loading forgets what the
// load made.
#include "Engine/Dx/DxFace.h"
#include "Engine/Dx/Dx9Int.h"
#include "Engine/Dx/Dx9Priv.h"

namespace {

// Gives the shared DxBinding template what is particular to Direct3D 9: the interface and creation
// types, the SDK version, the names and messages, and the adapter enumeration with its clearing.
// The free functions below forward to the one object Binding returns, so load, use count and free
// act on the same state.
struct Dx9BindFace {
    using Api = IDirect3D9;
    using CreateProc = PlatDirect3DCreate9Proc;
    static constexpr uint32_t kSdk = D3D9_SDK_VERSION;
    static constexpr bool kForgetOnFault = true;
    static constexpr DxBindingNames kNames{"d3d9.dll", "Direct3DCreate9", "Direct3D9 initialization exception caught",
                                           "Dx9Bind", 87, "Direct3D 9 still in use at exit", 134,
                                           "Direct3D 9 released more often than acquired"};
    static void Enumerate(IDirect3D9 *d3d) { Dx9EnumAdapters(d3d); }
    static void ClearRecords() { Dx9EnumClear(); }
};

DxBinding<Dx9BindFace> &Binding() { return DxBinding<Dx9BindFace>::Get(); }

}  // namespace

uint32_t Dx9BindLoad() { return Binding().Load(); }
IDirect3D9 *Dx9BindGet() { return Binding().Api(); }
uint32_t Dx9BindAcquire() { return Binding().Acquire(); }
void Dx9BindRelease() { Binding().Release(); }
void Dx9BindFree() { Binding().Free(); }

void Dx9CheckResult(HRESULT result, const char *file, int line) {
    DxCheckResultAt(result, file, line);
}

#if VD_TEST_BUILD
uint32_t Dx9BindUsersForTest() {
    return Binding().users;
}

// Goes by the interface pointer, not the use count, so it can be true while no user holds the
// binding.
uint32_t Dx9BindLoadedForTest() {
    return Binding().d3d != nullptr;
}
#endif
