// The adapters of the Direct3D 9 back end: one record per hardware adapter
// with its capabilities condensed into DxCapFlags, its compatibility flags,
// shader versions, multisampling and the local video memory (measured once
// per process); the capability and display-mode queries read them.
#include <algorithm>

#include "Base/os/OsApi.h"
#include "Base/rtl/Array.h"
#include "Engine/Dx/Dx9Int.h"
#include "Engine/Dx/DxFace.h"
#include "Engine/Dx/Dx9Priv.h"

namespace {

// Filled by Dx9EnumAdapters and read through copies, so callers keep no pointer into the list when
// it is rebuilt.
CArray<Dx9AdapterInfo> &Adapters() {
    static CArray<Dx9AdapterInfo> adapters(2);
    return adapters;
}

// Kept apart from the adapter list: neither a new enumeration nor Dx9EnumClear resets it, so the
// measured size outlives both.
DxVideoMemoryOnce g_videoMemory{};

// Qualities of nonmaskable multisampling by level 0..4.
constexpr uint32_t kQualitiesNvidia[5] = {0, 0, 1, 2, 2};
constexpr uint32_t kQualitiesOther[5] = {0, 0, 0, 1, 1};

// Version numbers compare by major, then minor, so the tests add up: an adapter with pixel shaders
// 2.0 gets all three pixel shader flags, one with 1.4 gets two.
uint32_t CapsFlags(const D3DCAPS9 &caps, uint32_t deviceType, uint32_t compat) {
    uint32_t f = kDxCapsWindowed | DxEnumCommonCaps(caps, deviceType, compat);
    if (caps.PixelShaderVersion >= D3DPS_VERSION(1, 1))
        f |= kDxCapsPixelShaders;
    if (caps.PixelShaderVersion >= D3DPS_VERSION(1, 4))
        f |= kDx9CapsPixelShader14;
    if (caps.PixelShaderVersion >= D3DPS_VERSION(2, 0))
        f |= kDx9CapsPixelShader20;
    if (caps.VertexShaderVersion >= D3DVS_VERSION(1, 1))
        f |= kDxCapsVertexShaders;
    return f;
}

// Builds the record of one adapter and appends it. If the record cannot be started the adapter is
// left out, so later ones move up and an index into the list need not equal the Direct3D ordinal;
// the queries use the adapter number in the record.
void AddAdapter(IDirect3D9 *d3d, uint32_t ordinal, uint32_t deviceType) {
    D3DCAPS9 caps{};
    Dx9AdapterInfo a{};
    if (!DxEnumBeginRecord(d3d, ordinal, deviceType, &caps, &a, &Dx9CompatFill))
        return;
    // Stored first because Dx9EnumShaderFlags may replace it with a forced version.
    a.vertexShaderVersion = caps.VertexShaderVersion;
    a.videoMemory = g_videoMemory.Get(a.compatFlags & kDx9CompatVram16, a.compatFlags & kDx9CompatVram64);

    uint32_t f = Dx9EnumShaderFlags(caps, deviceType, a.compatFlags, &a.vertexShaderVersion);
    // Without vertex shaders both limits stay 0. Otherwise the reported constant count is held
    // between 96, the least vs_1_1 guarantees, and 256: a report of 0 gives 96, one of 1024 gives
    // 256.
    if (f & kDxCapsVertexShaders) {
        a.vertexShaderSlots = 128;
        a.vertexShaderConstants = std::clamp<uint32_t>(caps.MaxVertexShaderConst, 96, 256);
    }

    if (!(a.compatFlags & kDxCompatNoMultisample)) {
        static const struct {
            D3DMULTISAMPLE_TYPE type;
            uint32_t flag;
        } kLevels[] = {{D3DMULTISAMPLE_2_SAMPLES, kDxCapsMultisample2},
                       {D3DMULTISAMPLE_3_SAMPLES, kDxCapsMultisample3},
                       {D3DMULTISAMPLE_4_SAMPLES, kDxCapsMultisample4},
                       {D3DMULTISAMPLE_8_SAMPLES, kDxCapsMultisample8}};
        // Each level is asked for separately on a full-screen X8R8G8B8 surface, the 0 being the
        // windowed argument. Support for one level says nothing about another.
        for (const auto &l : kLevels)
            if (SUCCEEDED(d3d->CheckDeviceMultiSampleType(ordinal, D3DDEVTYPE(deviceType), D3DFMT_X8R8G8B8, 0,
                                                          l.type, nullptr)))
                f |= l.flag;
        DWORD qualities = 0;
        // Fallback for adapters with none of the 2, 3 and 4 sample types; one that offers only 8
        // samples comes here too. Success alone grants the 2-sample flag, and nonmaskable records
        // that the levels now stand for qualities of the nonmaskable type.
        if (!(f & (kDxCapsMultisample2 | kDxCapsMultisample3 | kDxCapsMultisample4)) &&
            SUCCEEDED(d3d->CheckDeviceMultiSampleType(ordinal, D3DDEVTYPE(deviceType), D3DFMT_X8R8G8B8, 0,
                                                      D3DMULTISAMPLE_NONMASKABLE, &qualities))) {
            f |= kDxCapsMultisample2;
            a.nonmaskable = 1;
            if (a.pciVendor == 0x10DE) {
                a.multisampleQualities = kQualitiesNvidia;
                if (qualities > 0)
                    f |= kDxCapsMultisample3;
                if (qualities > 1)
                    f |= kDxCapsMultisample4;
            } else {
                a.multisampleQualities = kQualitiesOther;
                if (qualities > 0)
                    f |= kDxCapsMultisample4;
            }
        }
    }
    a.capsFlags = f;
    ArrayPush(&Adapters(), a);
}

}  // namespace

// Gives the final capability flags after the compatibility rules. The version behind vsVersion is
// changed only when vs_1_1 is forced, otherwise the caller's value stands.
uint32_t Dx9EnumShaderFlags(const D3DCAPS9 &caps, uint32_t deviceType, uint32_t compat, uint32_t *vsVersion) {
    uint32_t f = CapsFlags(caps, deviceType, compat);
    if (compat & kDx9CompatForceVs11) {
        DX_ASSERT(compat & kDxCompatSoftwareVp, "Dx9Enum", 612, "forced vs_1_1 without software vertices");
        *vsVersion = D3DVS_VERSION(1, 1);
        // Granted whatever the hardware reports, since with this flag the vertices are processed
        // in software. Must come before the rule below, which works on the flags gathered so far.
        f |= kDxCapsVertexShaders | kDxCapsHwTnl;
    }
    // In this order: 0x800 takes the pixel-shader flag after the vertex
    // shaders were granted on it, so they stand.
    return DxEnumShaderRule(f, compat, kDxCompatNoShaderSkinning);
}

namespace {

// Supplies the Direct3D 9 calls and types to the DxEnumQueries template, which answers the
// capability and mode queries.
struct QueryFace {
    using Api = IDirect3D9;
    using Record = Dx9AdapterInfo;
    using Identifier = D3DADAPTER_IDENTIFIER9;
    static IDirect3D9 *Bound() { return Dx9BindGet(); }
    static uint32_t Copy(uint32_t index, Dx9AdapterInfo *out) { return Dx9EnumCopyAdapter(index, out); }
    static void Identify(IDirect3D9 *d3d, const Dx9AdapterInfo &a, D3DADAPTER_IDENTIFIER9 *id) {
        Dx9CheckResult(d3d->GetAdapterIdentifier(a.adapter, 0, id), "Dx9Enum", 760);
    }
    // Counts modes of the same format that Mode reads. Direct3D 9 numbers modes per format, so an
    // index below this count is valid only while the two formats agree.
    static uint32_t ModeCount(IDirect3D9 *d3d, const Dx9AdapterInfo &a) {
        return d3d->GetAdapterModeCount(a.adapter, D3DFMT_X8R8G8B8);
    }
    static void Mode(IDirect3D9 *d3d, const Dx9AdapterInfo &a, uint32_t index, D3DDISPLAYMODE *mode) {
        Dx9CheckResult(d3d->EnumAdapterModes(a.adapter, D3DFMT_X8R8G8B8, index, mode), "Dx9Enum", 820);
    }
};

}  // namespace

// Starts from an empty list, so calling it again replaces the records instead of adding them
// twice. Only hardware devices are asked for.
void Dx9EnumAdapters(IDirect3D9 *d3d) {
    DX_ASSERT(d3d, "Dx9Enum", 540, "no Direct3D 9 interface");
    CArray<Dx9AdapterInfo> &adapters = Adapters();
    ArrayTruncate(&adapters, 0);
    const uint32_t count = d3d->GetAdapterCount();
    for (uint32_t ordinal = 0; ordinal < count; ++ordinal)
        AddAdapter(d3d, ordinal, D3DDEVTYPE_HAL);
    ArrayResize(&adapters, adapters.count, adapters.count);
}

uint32_t Dx9EnumCopyAdapter(uint32_t index, Dx9AdapterInfo *out) {
    return DxEnumCopyRecord(Adapters(), index, out);
}

uint32_t Dx9EnumAdapterCount() {
    return Adapters().count;
}

// Drops the records only; the measured video memory stays for the next enumeration.
void Dx9EnumClear() {
    ArrayDestroy(&Adapters());
}

DdiResult Dx9EnumGetCaps(const DdiCmdGetCaps *cmd) {
    return DxEnumQueries<QueryFace>::Caps(cmd);
}

DdiResult Dx9EnumModes(const DdiCmdEnumModes *cmd) {
    return DxEnumQueries<QueryFace>::Modes(cmd);
}

#if VD_TEST_BUILD
// Returns the measurement to its initial state, so the next enumeration in a test measures again.
void Dx9EnumForgetVideoMemoryForTest() {
    g_videoMemory = {};
}
#endif
