// Adapter records: one per adapter with a hardware rasteriser, with its
// capability flags (what the core may ask of the back end), compatibility
// flags and the local video memory measured once per process; the
// capability and display-mode queries read them.
#include "Base/os/OsApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Dx/DxInt.h"
#include "Engine/Dx/DxPriv.h"

namespace {

CArray<DxDeviceRecord> &Records() {
    static CArray<DxDeviceRecord> records(2);
    return records;
}

// Measured by the first record of the process; every record carries it.
bool g_videoMemoryKnown = false;
uint32_t g_videoMemory = 0;

uint32_t VideoMemoryFromDxDiag() {
    uint32_t megabytes = 0;
    PlatCoInitialize(nullptr);
    IDxDiagProvider *provider = nullptr;
    IDxDiagContainer *root = nullptr, *devices = nullptr, *first = nullptr;
    VARIANT value;
    VariantInit(&value);
    try {
        const DXDIAG_INIT_PARAMS params{16, DXDIAG_DX9_SDK_VERSION, 0, nullptr};
        if (SUCCEEDED(PlatCoCreateInstance(CLSID_DxDiagProvider, nullptr, CLSCTX_INPROC_SERVER, IID_IDxDiagProvider,
                                           reinterpret_cast<void **>(&provider))) &&
            SUCCEEDED(provider->Initialize(&params)) && SUCCEEDED(provider->GetRootContainer(&root)) &&
            SUCCEEDED(root->GetChildContainer(u"DxDiag_DisplayDevices", &devices)) &&
            SUCCEEDED(devices->GetChildContainer(u"0", &first)) &&
            SUCCEEDED(first->GetProp(u"szDisplayMemoryEnglish", &value)) && value.vt == VT_BSTR && value.bstrVal)
            megabytes = StrToUintW(value.bstrVal, nullptr, 10);
    } catch (const PlatD3dInjectedFault &) {
        LogPrintf(2, "Exception while retrieving local video memory from dxdiag.");
        megabytes = 0;
    }
    VariantClear(&value);
    DxRelease(first);
    DxRelease(devices);
    DxRelease(root);
    DxRelease(provider);
    PlatCoUninitialize();
    // Sizes beyond 4 GB cannot be told in the record's 32 bits.
    return megabytes < 4096 ? megabytes << 20 : 0xFFFFFFFFu;
}

uint32_t VideoMemoryFromDirectDraw() {
    PlatModule *library = PlatLoadLibrary("ddraw.dll");
    if (!library)
        return 0;
    uint32_t total = 0;
    auto create = reinterpret_cast<PlatDirectDrawCreateProc>(PlatGetProcAddress(library, "DirectDrawCreate"));
    IDirectDraw *dd = nullptr;
    IDirectDraw7 *dd7 = nullptr;
    if (create && SUCCEEDED(create(nullptr, &dd, nullptr)) &&
        SUCCEEDED(dd->QueryInterface(IID_IDirectDraw7, reinterpret_cast<void **>(&dd7)))) {
        DDSCAPS2 caps{DDSCAPS_LOCALVIDMEM | DDSCAPS_3DDEVICE, 0, 0, 0};
        DWORD bytes = 0;
        if (SUCCEEDED(dd7->GetAvailableVidMem(&caps, &bytes, nullptr)))
            total = bytes;
    }
    DxRelease(dd7);
    DxRelease(dd);
    PlatFreeLibrary(library);
    return total;
}

}  // namespace

uint32_t DxEnumVideoMemory() {
    const uint32_t bytes = VideoMemoryFromDxDiag();
    return bytes ? bytes : VideoMemoryFromDirectDraw();
}

void DxEnumAddDevice(IDirect3D8 *d3d, uint32_t adapter, uint32_t deviceType) {
    D3DCAPS8 caps{};
    if (FAILED(d3d->GetDeviceCaps(adapter, D3DDEVTYPE(deviceType), &caps)))
        return;
    const bool hwRaster = caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION;
    if ((deviceType == D3DDEVTYPE_HAL) != hwRaster)
        return;
    DxDeviceRecord r{};
    r.adapter = adapter;
    r.deviceType = deviceType;
    r.maxUserClipPlanes = caps.MaxUserClipPlanes;
    r.pixelShaderVersion = caps.PixelShaderVersion;
    r.textureStages = caps.MaxTextureBlendStages < caps.MaxSimultaneousTextures ? caps.MaxTextureBlendStages
                                                                                : caps.MaxSimultaneousTextures;
    DxCompatFill(&r);
    if (!r.maxUserClipPlanes)
        r.compatFlags |= kDxCompatNoClipPlanes;
    const uint32_t compat = r.compatFlags;

    if (!g_videoMemoryKnown) {
        g_videoMemoryKnown = true;
        if (compat & kDxCompatVram16)
            g_videoMemory = 0x1000000;
        else if (compat & kDxCompatVram64)
            g_videoMemory = 0x4000000;
        else
            g_videoMemory = DxEnumVideoMemory();
    }
    r.videoMemory = g_videoMemory;

    uint32_t f = 0;
    if (deviceType == D3DDEVTYPE_HAL) {
        f |= kDxCapsHardware;
        if (caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION)
            f |= kDxCapsHwRaster;
        if (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
            f |= kDxCapsHwTnl;
    } else if (deviceType == D3DDEVTYPE_REF) {
        f |= kDxCapsReference;
    }
    if ((caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED) && !(compat & kDxCompatNoWindowed))
        f |= kDxCapsWindowed;
    if (caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA)
        f |= kDxCapsGamma;
    if ((caps.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC) && !(compat & kDxCompatAnisoOff)) {
        if (caps.MaxAnisotropy >= 4)
            f |= kDxCapsAniso4;
        if (caps.MaxAnisotropy >= 8)
            f |= kDxCapsAniso8;
        if (caps.MaxAnisotropy >= 16)
            f |= kDxCapsAniso16;
    }
    if (caps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR)
        f |= kDxCapsTrilinear;
    if (caps.CubeTextureFilterCaps & D3DPTFILTERCAPS_MIPFPOINT)
        f |= kDxCapsCubeMipFilter;
    if ((caps.PixelShaderVersion & 0xFFFF) >= 0x101)
        f |= kDxCapsPixelShaders;
    if ((caps.VertexShaderVersion & 0xFFFF) >= 0x101)
        f |= kDxCapsVertexShaders;
    if ((caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) || !(caps.TextureCaps & D3DPTEXTURECAPS_POW2))
        f |= kDxCapsNonPow2;
    if (!(caps.VertexProcessingCaps & D3DVTXPCAPS_NO_VSDT_UBYTE4))
        f |= kDxCapsUbyte4;
    if (compat & kDxCompatSoftwareShaders) {
        DX_ASSERT(compat & kDxCompatSoftwareVp, "DxEnum", 124, "software vertex shaders need software processing");
        f |= kDxCapsVertexShaders | kDxCapsHwTnl;
    }
    if ((f & kDxCapsVertexShaders) && !(f & kDxCapsPixelShaders))
        f &= ~kDxCapsVertexShaders;
    if (compat & kDxCompatNoPixelShaders)
        f &= ~kDxCapsPixelShaders;
    if (compat & kDxCompatNoVertexShaders)
        f &= ~kDxCapsVertexShaders;
    if (f & kDxCapsVertexShaders)
        f |= kDxCapsVertexShadersToo;
    f |= kDxCapsAlways;
    if (!(compat & kDxCompatNoMultisample)) {
        constexpr struct {
            uint32_t samples;
            uint32_t flag;
        } kSamples[] = {{2, kDxCapsMultisample2}, {3, kDxCapsMultisample3}, {4, kDxCapsMultisample4},
                        {8, kDxCapsMultisample8}};
        for (const auto &s : kSamples) {
            if (SUCCEEDED(d3d->CheckDeviceMultiSampleType(adapter, D3DDEVTYPE(deviceType), D3DFMT_X8R8G8B8, 0,
                                                          D3DMULTISAMPLE_TYPE(s.samples))))
                f |= s.flag;
        }
    }
    r.capsFlags = f;
    ArrayPush(&Records(), r);
}

void DxEnumDevices(IDirect3D8 *d3d) {
    DX_ASSERT(d3d, "DxEnum", 414, "no Direct3D 8 object");
    CArray<DxDeviceRecord> &records = Records();
    records.count = 0;
    const uint32_t count = d3d->GetAdapterCount();
    for (uint32_t adapter = 0; adapter < count; ++adapter)
        DxEnumAddDevice(d3d, adapter, D3DDEVTYPE_HAL);
    if (records.count)
        ArrayResize(&records, records.count, records.count);
    else
        ArrayDestroy(&records);
}

void DxEnumClearRecords() {
    ArrayDestroy(&Records());
    Records().step = 2;
}

uint32_t DxEnumRecordCount() {
    return Records().count;
}

uint32_t DxEnumGetRecord(uint32_t index, DxDeviceRecord *out) {
    const CArray<DxDeviceRecord> &records = Records();
    if (index >= records.count)
        return 0;
    *out = records.data[index];
    return 1;
}

namespace {

// The device-less queries: 5 without the library, 4 past the records.
DdiResult QueryRecord(uint32_t index, IDirect3D8 **d3d, DxDeviceRecord *record) {
    *d3d = DxBindGet();
    if (!*d3d)
        return kDdiNoLibrary;
    return DxEnumGetRecord(index, record) ? kDdiOk : kDdiNoDevice;
}

}  // namespace

DdiResult DxEnumGetCaps(const DdiCmdGetCaps *cmd) {
    IDirect3D8 *d3d;
    DxDeviceRecord r;
    if (const DdiResult result = QueryRecord(cmd->recordIndex, &d3d, &r))
        return result;
    D3DADAPTER_IDENTIFIER8 id{};
    DX_ASSERT(SUCCEEDED(d3d->GetAdapterIdentifier(r.adapter, D3DENUM_NO_WHQL_LEVEL, &id)), "DxEnum", 378,
              "adapter identifier");
    if (cmd->name && cmd->nameCapacity) {
        id.Description[sizeof id.Description - 1] = 0;
        const uint32_t capacity = cmd->nameCapacity < 0x7FFFFFFFu ? cmd->nameCapacity : 0x7FFFFFFFu;
        OsAnsiToWide(cmd->name, id.Description, int32_t(capacity));
    }
    if (cmd->flags)
        *cmd->flags = r.capsFlags;
    if (cmd->videoMemory)
        *cmd->videoMemory = r.videoMemory;
    return kDdiOk;
}

DdiResult DxEnumGetMode(const DdiCmdEnumModes *cmd) {
    IDirect3D8 *d3d;
    DxDeviceRecord r;
    if (const DdiResult result = QueryRecord(cmd->recordIndex, &d3d, &r))
        return result;
    if (cmd->modeIndex >= d3d->GetAdapterModeCount(r.adapter))
        return kDdiEndOfList;
    D3DDISPLAYMODE mode{};
    DX_ASSERT(SUCCEEDED(d3d->EnumAdapterModes(r.adapter, cmd->modeIndex, &mode)), "DxEnum", 454, "display mode");
    *cmd->width = mode.Width;
    *cmd->height = mode.Height;
    *cmd->bits = DxIs32BitFormat(mode.Format) ? 24 : 16;
    *cmd->refresh = mode.RefreshRate;
    return kDdiOk;
}

#if VD_TEST_BUILD
void DxEnumForgetVideoMemoryForTest() {
    g_videoMemoryKnown = false;
    g_videoMemory = 0;
}
#endif
