// The run-time binding of the Direct3D 8 library (the steps in DxFace.h).
#include "Engine/Dx/DxFace.h"
#include "Engine/Dx/DxPriv.h"

namespace {

// Tells the shared DxBinding template what is particular to Direct3D 8: its interface and creation
// types, the SDK version, the names and messages to use, and how devices are enumerated and their
// records cleared. The DxBind functions below all forward to the one binding that Bind() returns.
struct DxBindFace {
    using Api = IDirect3D8;
    using CreateProc = PlatDirect3DCreate8Proc;
    static constexpr uint32_t kSdk = D3D_SDK_VERSION;
    static constexpr bool kForgetOnFault = false;
    static constexpr DxBindingNames kNames{"d3d8.dll", "Direct3DCreate8", "Direct3D initialization exception caught",
                                           "DxBind", 54, "Direct3D 8 still in use at exit", 99,
                                           "Direct3D 8 released more often than acquired"};
    static void Enumerate(IDirect3D8 *d3d) { DxEnumDevices(d3d); }
    static void ClearRecords() { DxEnumClearRecords(); }
};

DxBinding<DxBindFace> &Bind() { return DxBinding<DxBindFace>::Get(); }

}  // namespace

uint32_t DxBindLoad() { return Bind().Load(); }
IDirect3D8 *DxBindGet() { return Bind().Api(); }
uint32_t DxBindAcquire() { return Bind().Acquire(); }
void DxBindRelease() { Bind().Release(); }
void DxBindFree() { Bind().Free(); }

#if VD_TEST_BUILD
uint32_t DxBindUsersForTest() {
    return Bind().users;
}

// Looks at the interface pointer without calling Load, so the question itself does not start the
// binding.
uint32_t DxBindLoadedForTest() {
    return Bind().d3d != nullptr;
}
#endif
