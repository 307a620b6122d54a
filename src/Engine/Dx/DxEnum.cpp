// Adapter records: one per adapter with a hardware rasteriser, with its
// capability flags (what the core may ask of the back end), compatibility
// flags and the local video memory measured once per process; the
// capability and display-mode queries read them.
#include "Base/os/OsApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Dx/DxFace.h"
#include "Engine/Dx/DxInt.h"
#include "Engine/Dx/DxPriv.h"

namespace {

// The function-local static is built on the first call, so a caller running during static
// initialisation still finds a constructed array.
CArray<DxDeviceRecord> &Records() {
    static CArray<DxDeviceRecord> records(2);
    return records;
}

// Measured by the first record of the process; every record carries it.
DxVideoMemoryOnce g_videoMemory{};

// Walks from the DxDiag provider through the root container and the display devices to child "0"
// and reads its memory text as megabytes. A step that fails leaves 0, which sends
// DxEnumVideoMemory to DirectDraw. The result is in bytes and saturates: 512 becomes 536870912,
// while 4096 would shift out of 32 bits and gives 0xFFFFFFFF.
uint32_t VideoMemoryFromDxDiag() {
    uint32_t megabytes = 0;
    PlatCoInitialize(nullptr);
    IDxDiagProvider *provider = nullptr;
    IDxDiagContainer *root = nullptr, *devices = nullptr, *first = nullptr;
    VARIANT value;
    VariantInit(&value);
    try {
        const DXDIAG_INIT_PARAMS params{16, DXDIAG_DX9_SDK_VERSION, 0, nullptr};
        // The chain stops at the first failure, so each pointer is used only after the step that
        // fills it succeeded, and the text is read only when the property really holds a string.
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
    // The clean-up stands after the handler so that both the normal and the faulted path run it.
    // COM closes last, once the objects obtained through it are released.
    VariantClear(&value);
    DxRelease(first);
    DxRelease(devices);
    DxRelease(root);
    DxRelease(provider);
    PlatCoUninitialize();
    // Sizes beyond 4 GB cannot be told in the record's 32 bits.
    return megabytes < 4096 ? megabytes << 20 : 0xFFFFFFFFu;
}

// The fallback measurement, where 0 stands for any failure: no library, no creation function, no
// DirectDraw 7 interface or a refused query.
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
        // Asking for local video memory leaves out system memory reached over the bus. The call
        // below takes the total, not the free amount, so memory already in use does not lower the
        // figure.
        DDSCAPS2 caps{DDSCAPS_LOCALVIDMEM | DDSCAPS_3DDEVICE, 0, 0, 0};
        DWORD bytes = 0;
        if (SUCCEEDED(dd7->GetAvailableVidMem(&caps, &bytes, nullptr)))
            total = bytes;
    }
    // The objects' code lives in the library, so they must go before it is unloaded.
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

// Appends one record, or none when DxEnumBeginRecord refuses the adapter. Compatibility flags are
// valid only after that call, and they can both withhold and add capabilities below.
void DxEnumAddDevice(IDirect3D8 *d3d, uint32_t adapter, uint32_t deviceType) {
    D3DCAPS8 caps{};
    DxDeviceRecord r{};
    if (!DxEnumBeginRecord(d3d, adapter, deviceType, &caps, &r, &DxCompatFill))
        return;
    const uint32_t compat = r.compatFlags;
    r.videoMemory = g_videoMemory.Get(compat & kDxCompatVram16, compat & kDxCompatVram64);

    uint32_t f = DxEnumCommonCaps(caps, deviceType, compat);
    if (deviceType == D3DDEVTYPE_REF)
        f |= kDxCapsReference;
    if ((caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED) && !(compat & kDxCompatNoWindowed))
        f |= kDxCapsWindowed;
    // The low word holds major and minor version, the high word a type tag: 0xFFFF0104 masks to
    // 0x104, version 1.4, and passes the 1.1 test.
    if ((caps.PixelShaderVersion & 0xFFFF) >= 0x101)
        f |= kDxCapsPixelShaders;
    if ((caps.VertexShaderVersion & 0xFFFF) >= 0x101)
        f |= kDxCapsVertexShaders;
    // This capability bit is a negative one: set, it means the device lacks the UBYTE4 vertex
    // type.
    if (!(caps.VertexProcessingCaps & D3DVTXPCAPS_NO_VSDT_UBYTE4))
        f |= kDxCapsUbyte4;
    if (compat & kDxCompatSoftwareShaders) {
        DX_ASSERT(compat & kDxCompatSoftwareVp, "DxEnum", 124, "software vertex shaders need software processing");
        f |= kDxCapsVertexShaders | kDxCapsHwTnl;
    }
    // Runs once the shader flags above are settled, because it may take them back: vertex shaders,
    // even the software ones, are dropped when pixel shaders are absent.
    f = DxEnumShaderRule(f, compat, kDxCompatNoVertexShaders) | kDxCapsAlways;
    if (!(compat & kDxCompatNoMultisample)) {
        constexpr struct {
            uint32_t samples;
            uint32_t flag;
        } kSamples[] = {{2, kDxCapsMultisample2}, {3, kDxCapsMultisample3}, {4, kDxCapsMultisample4},
                        {8, kDxCapsMultisample8}};
        for (const auto &s : kSamples) {
            // Each sample count is asked for separately, since support for 4 does not imply
            // support for 3. The 0 asks about full-screen use.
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
    // Restarting at 0 makes a repeated enumeration replace the records. Refused adapters leave no
    // gap, so with adapter 0 refused, record 0 describes adapter 1; queries must therefore use the
    // record's adapter field, not its index.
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
    // The array is used again by a later enumeration, so its step gets the value Records()
    // constructs it with.
    Records().step = 2;
}

uint32_t DxEnumRecordCount() {
    return Records().count;
}

uint32_t DxEnumGetRecord(uint32_t index, DxDeviceRecord *out) {
    return DxEnumCopyRecord(Records(), index, out);
}

namespace {

// DxEnumQueries calls Bound first and Copy second; the other functions run only with a library
// object and a record that Copy has filled.
struct QueryFace {
    using Api = IDirect3D8;
    using Record = DxDeviceRecord;
    using Identifier = D3DADAPTER_IDENTIFIER8;
    static IDirect3D8 *Bound() { return DxBindGet(); }
    static uint32_t Copy(uint32_t index, DxDeviceRecord *out) { return DxEnumGetRecord(index, out); }
    static void Identify(IDirect3D8 *d3d, const DxDeviceRecord &r, D3DADAPTER_IDENTIFIER8 *id) {
        // The flag skips the driver's WHQL certification lookup, which can be slow and is not
        // needed for a name.
        DX_ASSERT(SUCCEEDED(d3d->GetAdapterIdentifier(r.adapter, D3DENUM_NO_WHQL_LEVEL, id)), "DxEnum", 378,
                  "adapter identifier");
    }
    static uint32_t ModeCount(IDirect3D8 *d3d, const DxDeviceRecord &r) { return d3d->GetAdapterModeCount(r.adapter); }
    // The index must be below ModeCount, which DxEnumQueries checks before calling.
    static void Mode(IDirect3D8 *d3d, const DxDeviceRecord &r, uint32_t index, D3DDISPLAYMODE *mode) {
        DX_ASSERT(SUCCEEDED(d3d->EnumAdapterModes(r.adapter, index, mode)), "DxEnum", 454, "display mode");
    }
};

}  // namespace

void DxEnumAnswerCaps(const DdiCmdGetCaps *cmd, char *description, size_t descriptionSize, uint32_t capsFlags,
                      uint32_t videoMemory) {
    if (cmd->name && cmd->nameCapacity) {
        // Ends the text inside its buffer even if the driver filled it completely.
        description[descriptionSize - 1] = 0;
        // The conversion takes a signed size: a capacity of 0xFFFFFFFF would turn into -1, so it
        // is cut to the largest positive value.
        const uint32_t capacity = cmd->nameCapacity < 0x7FFFFFFFu ? cmd->nameCapacity : 0x7FFFFFFFu;
        OsAnsiToWide(cmd->name, description, int32_t(capacity));
    }
    if (cmd->flags)
        *cmd->flags = capsFlags;
    if (cmd->videoMemory)
        *cmd->videoMemory = videoMemory;
}

void DxEnumAnswerMode(const DdiCmdEnumModes *cmd, const D3DDISPLAYMODE &mode) {
    if (cmd->width)
        *cmd->width = mode.Width;
    if (cmd->height)
        *cmd->height = mode.Height;
    // Reports colour bits rather than storage size, so a 32-bit format answers 24; every other
    // format answers 16.
    if (cmd->bits)
        *cmd->bits = DxIs32BitFormat(mode.Format) ? 24 : 16;
    if (cmd->refresh)
        *cmd->refresh = mode.RefreshRate;
}

DdiResult DxEnumGetCaps(const DdiCmdGetCaps *cmd) {
    return DxEnumQueries<QueryFace>::Caps(cmd);
}

// A mode index past the adapter's last mode answers kDdiEndOfList, so a caller can count upwards
// until it appears.
DdiResult DxEnumGetMode(const DdiCmdEnumModes *cmd) {
    return DxEnumQueries<QueryFace>::Modes(cmd);
}

#if VD_TEST_BUILD
void DxEnumForgetVideoMemoryForTest() {
    g_videoMemory = {};
}
#endif
