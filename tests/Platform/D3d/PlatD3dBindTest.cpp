// Binding, the published values, the adapter answers per profile, the
// diagnostics provider and DirectDraw.
#include <cstring>

#include "PlatD3dTestSupport.h"
#include "Platform/D3d/PlatD3d9.h"

// Each row sets a name from the Platform headers against a literal, so a changed define fails here
// and not later as a wrong value in some call. Combined flags are checked as callers pass them:
// D3DLOCK_DISCARD is 0x2000 and D3DLOCK_NOSYSLOCK 0x800, which gives 0x2800.
TEST(D3dValues, PublishedNumbersAreTypedIn) {
    struct Row {
        uint32_t actual;
        uint32_t published;
    };
    // The error codes are signed and negative, so they are cast first; brace initialisation
    // refuses to narrow a negative constant into uint32_t.
    const Row rows[] = {
        {uint32_t(D3DERR_DEVICELOST), 0x88760868u},   {uint32_t(D3DERR_DEVICENOTRESET), 0x88760869u},
        {uint32_t(D3DERR_NOTAVAILABLE), 0x8876086Au}, {uint32_t(D3DERR_INVALIDCALL), 0x8876086Cu},
        {uint32_t(D3DERR_DRIVERINTERNALERROR), 0x88760827u}, {uint32_t(D3DERR_OUTOFVIDEOMEMORY), 0x8876017Cu},
        {uint32_t(E_OUTOFMEMORY), 0x8007000Eu},       {uint32_t(E_FAIL), 0x80004005u},
        {D3DFMT_D24S8, 75},                           {D3DFMT_D16, 80},
        {D3DFMT_X8R8G8B8, 22},                        {D3DFMT_R5G6B5, 23},
        {D3DFMT_DXT1, 0x31545844u},                   {D3DFMT_DXT5, 0x35545844u},
        {D3DFMT_INDEX16, 101},                        {D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK, 0x2800},
        {D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK, 0x1800},
        {D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0x208},
        {D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC | D3DUSAGE_SOFTWAREPROCESSING, 0x218},
        {D3DLOCK_NO_DIRTY_UPDATE, 0x8000},            {D3DCREATE_SOFTWARE_VERTEXPROCESSING, 0x20},
        {D3DCREATE_HARDWARE_VERTEXPROCESSING, 0x40},  {D3DCREATE_PUREDEVICE, 0x10},
        {D3DPRESENT_INTERVAL_IMMEDIATE, 0x80000000u}, {D3DVS_VERSION(1, 1), 0xFFFE0101u},
        {D3DPS_VERSION(1, 1), 0xFFFF0101u},           {D3DFVF_XYZB1 | D3DFVF_LASTBETA_UBYTE4, 0x1006},
        {D3DRS_ZENABLE, 7},                           {D3DRS_CLIPPLANEENABLE, 152},
        {D3DRS_COLORWRITEENABLE, 168},                {D3DTSS_TEXTURETRANSFORMFLAGS, 24},
        {D3DTSS_ADDRESSW, 25},                        {DDSCAPS_LOCALVIDMEM | DDSCAPS_3DDEVICE, 0x10002000u},
        // Direct3D 9.
        {D3D9_SDK_VERSION, 32},                       {D3DFVF_XYZB1 | D3DFVF_LASTBETA_D3DCOLOR, 0x8006},
        {D3DDECLUSAGE_POSITION, 0},                   {D3DDECLUSAGE_BLENDINDICES, 2},
        {D3DDECLUSAGE_NORMAL, 3},                     {D3DDECLUSAGE_TEXCOORD, 5},
        {D3DDECLUSAGE_TANGENT, 6},                    {D3DDECLUSAGE_BINORMAL, 7},
        {D3DDECLUSAGE_POSITIONT, 9},                  {D3DDECLUSAGE_COLOR, 10},
        {D3DDECLTYPE_FLOAT3, 2},                      {D3DDECLTYPE_D3DCOLOR, 4},
        {D3DDECLTYPE_UBYTE4, 5},                      {D3DDECLTYPE_UNUSED, 17},
        {D3DSIO_DCL, 31},                             {D3DSIO_DEF, 81},
        {D3DSAMP_ADDRESSU, 1},                        {D3DSAMP_MAGFILTER, 5},
        {D3DSAMP_MIPMAPLODBIAS, 8},                   {D3DSAMP_MAXANISOTROPY, 10},
        {D3DRS_DEPTHBIAS, 195},                       {D3DRS_SCISSORTESTENABLE, 174},
        {D3DMULTISAMPLE_NONMASKABLE, 1},              {MAXD3DDECLLENGTH, 64},
    };
    // EXPECT lets the loop go on, so one run lists every mismatch. The failure prints the two
    // numbers but no name; look up the published one in the table.
    for (const Row &row : rows)
        EXPECT_EQ(row.actual, row.published);
}

// Module names are matched without regard to case, export names exactly. Each module offers its
// own exports only, and each create function accepts just one SDK version.
TEST(D3dBind, ModulesResolveByCaseInsensitiveNameAndExactExport) {
    PlatModule *d3d = PlatLoadLibrary("D3D8.DLL");
    ASSERT_NE(d3d, nullptr);
    // Loaded as "D3D8.DLL" and asked for as "d3d8.dll": both spellings reach the same module and
    // the same count.
    EXPECT_EQ(PlatModuleLoadCount("d3d8.dll"), 1);
    EXPECT_NE(PlatGetProcAddress(d3d, "Direct3DCreate8"), nullptr);
    EXPECT_EQ(PlatGetProcAddress(d3d, "direct3dcreate8"), nullptr);
    EXPECT_EQ(PlatGetProcAddress(d3d, "DirectDrawCreate"), nullptr);
    auto create = reinterpret_cast<PlatDirect3DCreate8Proc>(PlatGetProcAddress(d3d, "Direct3DCreate8"));
    // The values on either side of 120 return null, so the version has to match exactly; a newer
    // one is no better than an older one.
    EXPECT_EQ(create(119), nullptr);
    EXPECT_EQ(create(121), nullptr);
    IDirect3D8 *object = create(120);
    ASSERT_NE(object, nullptr);
    // A result of 0 shows that create handed out exactly one reference.
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_TRUE(PlatFreeLibrary(d3d));
    EXPECT_FALSE(PlatFreeLibrary(d3d));  // one load, one free
    EXPECT_EQ(PlatModuleLoadCount("d3d8.dll"), 0);
    PlatModule *nine = PlatLoadLibrary("D3D9.DLL");
    ASSERT_NE(nine, nullptr);
    // The Direct3D 9 module must not answer for the Direct3D 8 entry point, and below its create
    // function refuses 120, the version the other one wants.
    EXPECT_EQ(PlatGetProcAddress(nine, "Direct3DCreate8"), nullptr);
    auto create9 = reinterpret_cast<PlatDirect3DCreate9Proc>(PlatGetProcAddress(nine, "Direct3DCreate9"));
    ASSERT_NE(create9, nullptr);
    EXPECT_EQ(create9(120), nullptr);
    IDirect3D9 *object9 = create9(32);
    ASSERT_NE(object9, nullptr);
    EXPECT_EQ(object9->Release(), 0u);
    EXPECT_TRUE(PlatFreeLibrary(nine));
    // A missing extension is not filled in, so the bare name finds nothing.
    EXPECT_EQ(PlatLoadLibrary("d3d8"), nullptr);
    PlatModule *ddraw = PlatLoadLibrary("ddraw.dll");
    ASSERT_NE(ddraw, nullptr);
    EXPECT_NE(PlatGetProcAddress(ddraw, "DirectDrawCreate"), nullptr);
    EXPECT_TRUE(PlatFreeLibrary(ddraw));
}

TEST(D3dBind, VersionIsNtSixOneSoTheSystemCodeIsZero) {
    // The low byte holds the major version and the next byte the minor one, so 6.1 makes the low
    // word 0x0106.
    uint32_t v = PlatGetVersion();
    EXPECT_EQ(v & 0x80000000u, 0u);  // NT: the wide window functions
    EXPECT_EQ(v & 0xFF, 6u);
    EXPECT_EQ((v >> 8) & 0xFF, 1u);
    uint32_t low = v & 0xFFFF;
    // The whole low word is compared, not just the major byte. 0x0105 comes closest to 0x0106 and
    // differs only in the major version.
    for (uint32_t code : {0x0004u, 0x0a04u, 0x5a04u, 0x0005u, 0x0105u})
        EXPECT_NE(low, code);
}

namespace {

// Walks from the provider to the first display device, copies its memory text to the caller and
// returns the whole number at its start. The function returns a value, so it can use only EXPECT
// checks; gtest's ASSERT macros need a void function.
uint32_t DxDiagMegabytes(std::u16string *text) {
    // Any result from 0 up is accepted, because S_FALSE means COM was already initialised and
    // still counts. The PlatCoUninitialize at the end pairs with this call.
    EXPECT_GE(PlatCoInitialize(nullptr), 0);
    IDxDiagProvider *provider = nullptr;
    EXPECT_EQ(PlatCoCreateInstance(CLSID_DxDiagProvider, nullptr, CLSCTX_INPROC_SERVER, IID_IDxDiagProvider,
                                   reinterpret_cast<void **>(&provider)),
              S_OK);
    DXDIAG_INIT_PARAMS init{16, DXDIAG_DX9_SDK_VERSION, 0, nullptr};
    // This must come before GetRootContainer, which answers E_FAIL until the provider is
    // initialised.
    EXPECT_EQ(provider->Initialize(&init), S_OK);
    // Each step down the tree hands out a container with its own reference, so all three are
    // released at the end.
    IDxDiagContainer *root = nullptr, *devices = nullptr, *first = nullptr;
    EXPECT_EQ(provider->GetRootContainer(&root), S_OK);
    EXPECT_EQ(root->GetChildContainer(u"DxDiag_DisplayDevices", &devices), S_OK);
    EXPECT_EQ(devices->GetChildContainer(u"0", &first), S_OK);
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(first->GetProp(u"szDisplayMemoryEnglish", &value), S_OK);
    EXPECT_EQ(value.vt, VT_BSTR);
    *text = value.bstrVal;
    uint32_t mb = 0;
    // Stops at the first character that is not a digit. "256.0 MB" gives 2, 25, 256 and ends at
    // the dot, so the fraction and the unit are ignored.
    for (const char16_t *p = value.bstrVal; *p >= u'0' && *p <= u'9'; ++p)
        mb = mb * 10 + uint32_t(*p - u'0');
    // Clearing frees the string that bstrVal points to, so the text and the number have to be
    // taken before this. The emptied variant is then used again for the unknown property.
    VariantClear(&value);
    EXPECT_EQ(first->GetProp(u"szNoSuchProperty", &value), E_INVALIDARG);
    first->Release();
    devices->Release();
    root->Release();
    provider->Release();
    PlatCoUninitialize();
    return mb;
}

// Asks DirectDraw for the total memory of one kind, in bytes. The create function gives the old
// interface, and GetAvailableVidMem with a DDSCAPS2 is reached by querying that for IDirectDraw7.
DWORD DirectDrawTotal(DWORD caps) {
    PlatModule *ddraw = PlatLoadLibrary("ddraw.dll");
    auto create = reinterpret_cast<PlatDirectDrawCreateProc>(PlatGetProcAddress(ddraw, "DirectDrawCreate"));
    IDirectDraw *dd = nullptr;
    EXPECT_EQ(create(nullptr, &dd, nullptr), S_OK);
    IDirectDraw7 *dd7 = nullptr;
    EXPECT_EQ(dd->QueryInterface(IID_IDirectDraw7, reinterpret_cast<void **>(&dd7)), S_OK);
    DDSCAPS2 c{caps, 0, 0, 0};
    // The free amount is taken only because the call reports both; the callers compare the total.
    DWORD total = 0, free = 0;
    EXPECT_EQ(dd7->GetAvailableVidMem(&c, &total, &free), S_OK);
    // The query added a reference of its own, so both interfaces are released, and both before the
    // module that made them is freed.
    dd7->Release();
    dd->Release();
    PlatFreeLibrary(ddraw);
    return total;
}

}  // namespace

// The diagnostics provider and DirectDraw are two separate routes to the same number, and both
// must follow whichever profile is set at the time.
TEST(D3dBind, DiagnosticsAndDirectDrawAnswerTheProfilesVideoMemory) {
    for (const char *name : {"default", "small-vram"}) {
        PlatD3dProfile profile;
        ASSERT_TRUE(PlatD3dProfileByName(name, &profile));
        PlatD3dSetProfile(profile);
        std::u16string text;
        // Shifting right by 20 turns bytes into megabytes, to match the number in the text. The
        // DirectDraw total below is compared in bytes, so a rounded answer would fail there.
        EXPECT_EQ(DxDiagMegabytes(&text), profile.videoMemory >> 20) << name;
        EXPECT_EQ(text, std::string(name) == "default" ? u"256.0 MB" : u"8.0 MB");
        EXPECT_EQ(DirectDrawTotal(DDSCAPS_LOCALVIDMEM | DDSCAPS_3DDEVICE), profile.videoMemory) << name;
        // Non-local memory is reported as none under both profiles, so a caller that adds the two
        // kinds does not count anything twice.
        EXPECT_EQ(DirectDrawTotal(DDSCAPS_NONLOCALVIDMEM), 0u);
    }
    // The profile set in the loop outlives it and this test has no fixture, so the default is put
    // back for whatever runs next.
    PlatD3dProfile profile;
    PlatD3dProfileByName("default", &profile);
    PlatD3dSetProfile(profile);
}

TEST(D3dBind, ComRefusesWhatItDoesNotKnow) {
    // Starts as a non-null value, so that the null check below proves the failed call wrote to it.
    void *out = reinterpret_cast<void *>(1);
    // Holds only while no earlier test has left COM initialised, which is why each successful
    // initialise in this file has its matching uninitialise.
    EXPECT_EQ(PlatCoCreateInstance(CLSID_DxDiagProvider, nullptr, CLSCTX_INPROC_SERVER, IID_IDxDiagProvider, &out),
              int32_t(0x800401F0u));  // not initialised
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(PlatCoInitialize(nullptr), S_OK);
    // The second call reports S_FALSE but still counts as a success, so this test uninitialises
    // twice at the end.
    EXPECT_EQ(PlatCoInitialize(nullptr), S_FALSE);
    // An interface id stands where a class id belongs, so no class is found: 0x80040154 is "class
    // not registered". The next check names a known class with an interface it lacks and gets
    // E_NOINTERFACE instead.
    EXPECT_EQ(PlatCoCreateInstance(IID_IDirectDraw, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out),
              int32_t(0x80040154u));
    EXPECT_EQ(PlatCoCreateInstance(CLSID_DxDiagProvider, nullptr, CLSCTX_INPROC_SERVER, IID_IDirect3D8, &out),
              E_NOINTERFACE);
    IDxDiagProvider *provider = nullptr;
    ASSERT_EQ(PlatCoCreateInstance(CLSID_DxDiagProvider, nullptr, CLSCTX_INPROC_SERVER, IID_IDxDiagProvider,
                                   reinterpret_cast<void **>(&provider)),
              S_OK);
    IDxDiagContainer *root = nullptr;
    EXPECT_EQ(provider->GetRootContainer(&root), E_FAIL);  // before Initialize
    // The size is the same 16 that DxDiagMegabytes passes, so the version number is what gets
    // refused.
    DXDIAG_INIT_PARAMS wrong{16, 110, 0, nullptr};
    EXPECT_EQ(provider->Initialize(&wrong), E_INVALIDARG);
    provider->Release();
    PlatCoUninitialize();
    PlatCoUninitialize();
}

// Adds nothing to D3dTest; it only gives the adapter tests a suite name of their own. They work on
// m_d3d and need no device.
class D3dAdapter : public D3dTest {};

TEST_F(D3dAdapter, DefaultProfileIdentifiesAnUnknownChip) {
    EXPECT_EQ(m_d3d->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER8 id;
    ASSERT_EQ(m_d3d->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &id), D3D_OK);
    EXPECT_EQ(id.VendorId, 0u);
    EXPECT_EQ(id.DeviceId, 0u);
    // The version packs four 16-bit parts, highest first, so this value reads 1.0.0.0.
    EXPECT_EQ(uint64_t(id.DriverVersion), 0x0001000000000000ull);
    EXPECT_STREQ(id.Description, "Vd software device");
    // With one adapter, 0 is the only valid index and 1 is the first one past the end.
    EXPECT_EQ(m_d3d->GetAdapterIdentifier(1, 2, &id), D3DERR_INVALIDCALL);
    D3DCAPS8 caps;
    ASSERT_EQ(m_d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    // Masking and comparing demands both bits; a plain truth test on the mask would pass with just
    // one of them.
    EXPECT_EQ(caps.DevCaps & (D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT),
              D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    // Compared whole, so an extra capability bit fails as surely as a missing one.
    EXPECT_EQ(caps.Caps2, D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_CANRENDERWINDOWED);
    EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
    EXPECT_TRUE(caps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR);
    EXPECT_TRUE(caps.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC);
    EXPECT_TRUE(caps.CubeTextureFilterCaps & D3DPTFILTERCAPS_MIPFPOINT);
    EXPECT_EQ(caps.MaxAnisotropy, 16u);
    EXPECT_EQ(caps.MaxUserClipPlanes, 6u);
    EXPECT_EQ(caps.MaxTextureBlendStages, 8u);
    EXPECT_EQ(caps.MaxSimultaneousTextures, 4u);
    EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(1, 1));
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(1, 1));
    EXPECT_EQ(caps.MaxVertexShaderConst, 96u);
    // The flag has a negative sense: set, it would say that UBYTE4 vertex data is not supported.
    EXPECT_FALSE(caps.VertexProcessingCaps & D3DVTXPCAPS_NO_VSDT_UBYTE4);
    EXPECT_EQ(m_d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(m_d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DMULTISAMPLE_TYPE(2)),
              D3DERR_NOTAVAILABLE);
}

TEST_F(D3dAdapter, FormatTablesFollowTheProfile) {
    const D3DFORMAT textures[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5,
                                  D3DFMT_R8G8B8,   D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5, D3DFMT_A8L8,
                                  D3DFMT_A4L4,     D3DFMT_L8,       D3DFMT_A8,       D3DFMT_V8U8,
                                  D3DFMT_DXT1,     D3DFMT_DXT2,     D3DFMT_DXT3,     D3DFMT_DXT4,
                                  D3DFMT_DXT5};
    const D3DFORMAT targets[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5,  D3DFMT_X1R5G5B5,
                                 D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_X4R4G4B4};
    // The two profiles differ here only in render targets. Plain textures and depth surfaces must
    // give the same answers under both.
    for (const char *name : {"default", "nort"}) {
        PlatD3dProfile profile;
        ASSERT_TRUE(PlatD3dProfileByName(name, &profile));
        PlatD3dSetProfile(profile);
        // A new object is made after the profile is set, because m_d3d already existed under the
        // earlier one.
        IDirect3D8 *d3d = Direct3DCreate8(D3D_SDK_VERSION);
        bool rt = std::string(name) == "default";
        for (D3DFORMAT f : textures)
            EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, f), D3D_OK)
                << name << " " << f;
        // These are real formats that are simply not offered as textures, so the answer is "not
        // available" and not "invalid call".
        for (D3DFORMAT f : {D3DFMT_P8, D3DFMT_D16, D3DFMT_Q8W8V8U8})
            EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, f),
                      D3DERR_NOTAVAILABLE);
        for (D3DFORMAT f : targets) {
            HRESULT want = rt ? D3D_OK : D3DERR_NOTAVAILABLE;
            EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DUSAGE_RENDERTARGET,
                                             D3DRTYPE_TEXTURE, f),
                      want)
                << name << " " << f;
            // A depth match also needs a usable target: under "nort" it fails even though both
            // depth formats are themselves available, as the next loop shows.
            for (D3DFORMAT depth : {D3DFMT_D24S8, D3DFMT_D16})
                EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, f, depth), want);
        }
        for (D3DFORMAT depth : {D3DFMT_D24S8, D3DFMT_D16})
            EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                             D3DRTYPE_SURFACE, depth),
                      D3D_OK);
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                         D3DFMT_D32),
                  D3DERR_NOTAVAILABLE);
        // DXT1 stands in the place of the display format. That is a bad argument, so it is refused
        // before the question whether L8 is a usable texture matters.
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_DXT1, 0, D3DRTYPE_TEXTURE, D3DFMT_L8),
                  D3DERR_INVALIDCALL);  // not a display format
        d3d->Release();
    }
}

TEST_F(D3dAdapter, ProfilesChangeTheirOneAnswer) {
    struct Row {
        const char *name;
        uint32_t vs, ps, stages, vram;
    };
    // The "twostages" profile reports 4 blend stages, not 2. Its limit of two enabled stages shows
    // only in ValidateDevice.
    const Row rows[] = {{"noshaders", 0, 0, 8, 256}, {"twostages", D3DVS_VERSION(1, 1), D3DPS_VERSION(1, 1), 4, 256},
                        {"small-vram", D3DVS_VERSION(1, 1), D3DPS_VERSION(1, 1), 8, 8}};
    for (const Row &row : rows) {
        PlatD3dProfile profile;
        ASSERT_TRUE(PlatD3dProfileByName(row.name, &profile));
        PlatD3dSetProfile(profile);
        IDirect3D8 *d3d = Direct3DCreate8(D3D_SDK_VERSION);
        D3DCAPS8 caps;
        ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
        EXPECT_EQ(caps.VertexShaderVersion, row.vs) << row.name;
        EXPECT_EQ(caps.PixelShaderVersion, row.ps) << row.name;
        EXPECT_EQ(caps.MaxTextureBlendStages, row.stages) << row.name;
        EXPECT_EQ(profile.videoMemory >> 20, row.vram) << row.name;
        d3d->Release();
    }
    PlatD3dProfile ids;
    ASSERT_TRUE(PlatD3dProfileByName("ids", &ids));
    // The test fills in the ids itself, to show that whatever the profile holds reaches the
    // identifier unchanged.
    ids.vendorId = 0x1234;
    ids.deviceId = 0x5678;
    // Sixteen bits per part: 0x000E is 14, 0x000A is 10 and 0x1771 is 6001.
    ids.driverVersion = 0x0006000E000A1771ull;  // 6.14.10.6001
    PlatD3dSetProfile(ids);
    IDirect3D8 *d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DADAPTER_IDENTIFIER8 id;
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_EQ(id.VendorId, 0x1234u);
    EXPECT_EQ(id.DeviceId, 0x5678u);
    EXPECT_EQ(uint64_t(id.DriverVersion), 0x0006000E000A1771ull);
    d3d->Release();
    PlatD3dProfile unknown;
    EXPECT_FALSE(PlatD3dProfileByName("fast", &unknown));
}

TEST_F(D3dAdapter, ModesComeFromTheHeadlessSourceOrItsVariable) {
    UINT count = m_d3d->GetAdapterModeCount(0);
    ASSERT_EQ(count, 24u);  // twelve sizes in two formats
    D3DDISPLAYMODE mode;
    ASSERT_EQ(m_d3d->EnumAdapterModes(0, 0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 640u);
    EXPECT_EQ(mode.Height, 480u);
    EXPECT_EQ(mode.RefreshRate, 60u);
    ASSERT_EQ(m_d3d->EnumAdapterModes(0, count - 1, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1920u);
    EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);
    // The valid indices run from 0 to count - 1, so count itself is the first one refused.
    EXPECT_EQ(m_d3d->EnumAdapterModes(0, count, &mode), D3DERR_INVALIDCALL);
    ASSERT_EQ(m_d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1024u);
    EXPECT_EQ(mode.Height, 768u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);

    std::vector<D3DDISPLAYMODE> modes;
    // Each size yields two neighbouring entries, one per format: 800x600 fills 0 and 1, and
    // 1280x1024 fills 2 and 3.
    ASSERT_TRUE(PlatD3dParseModes("800x600@75,1280x1024@60", &modes));
    ASSERT_EQ(modes.size(), 4u);
    EXPECT_EQ(modes[1].Format, D3DFMT_R5G6B5);
    EXPECT_EQ(modes[2].Width, 1280u);
    // The whole string has to parse: no refresh rate, no height, a zero width, a trailing
    // character and an empty entry each make it fail.
    for (const char *bad : {"", "800x600", "800x@60", "0x600@60", "800x600@60;", "800x600@60,,"})
        EXPECT_FALSE(PlatD3dParseModes(bad, &modes)) << bad;

    // The variable is read when the object is created; the mode count is still 2 after it has been
    // unset. It is unset before the checks, so that a failing ASSERT cannot leave it behind for
    // other tests.
    setenv("VD_DISPLAY_MODES", "800x600@75", 1);
    IDirect3D8 *d3d = Direct3DCreate8(D3D_SDK_VERSION);
    unsetenv("VD_DISPLAY_MODES");
    EXPECT_EQ(d3d->GetAdapterModeCount(0), 2u);
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 800u);  // the first size stands in for a missing 1024x768
    d3d->Release();
}
