// The Direct3D 9 back end's first layer: the library binding, vertex format
// codes, driver compatibility and the adapter records with the two
// device-less queries, over the software device's profiles.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Engine/Dx/Dx9Priv.h"
#include "Platform/D3d/PlatD3d9.h"
#include "Platform/PlatWindow.h"
#include "TestSupport/TestSupport.h"

namespace {

// Puts the first part in the top 16 bits, so comparing two packed numbers orders drivers part by
// part: Driver(6, 14, 10, 6177) is 0x0006000E000A1821, one above 6176 and above any 5.x driver.
// Nothing is masked, so a part over 65535 would spill into the one before it.
constexpr uint64_t Driver(uint64_t a, uint64_t b, uint64_t c, uint64_t d) { return a << 48 | b << 32 | c << 16 | d; }

// Every test starts from the default profile with nothing loaded and has to end without a
// registered user of the library. The state it resets lives in the platform layer and the back
// end, not in the fixture, so a test that stops at a failed ASSERT still leaves a clean start for
// the next.
class Dx9Adapter : public testing::Test {
  protected:
    void SetUp() override { Use(Profile("default")); }
    void TearDown() override {
        // Read before Dx9BindFree, so that an acquire without its release shows up here, whatever
        // the forced unload does to the count.
        EXPECT_EQ(Dx9BindUsersForTest(), 0u);
        Dx9BindFree();
        EXPECT_EQ(PlatModuleLoadCount("d3d9.dll"), 0);
        PlatD3dSetModuleMissing("d3d9.dll", false);
        PlatD3dInjectClear();
        Use(Profile("default"));
        EXPECT_EQ(Dx9Global().threadId, 0u);
    }
    // Hands out a copy, so a test may change fields freely; the change takes effect once the copy
    // goes through Use or PlatD3dSetProfile. An unknown name fails the test, but the call still
    // returns.
    static PlatD3dProfile Profile(const char *name) {
        PlatD3dProfile p;
        EXPECT_TRUE(PlatD3dProfileByName(name, &p));
        return p;
    }
    // A profile in force from a fresh load, with the memory measured again.
    static void Use(const PlatD3dProfile &p) {
        // The free comes first because adapter records go with the library: records built under
        // the old profile would otherwise answer for the new one. Nothing is loaded here; the next
        // query or Dx9BindGet does that.
        Dx9BindFree();
        PlatD3dSetProfile(p);
        Dx9EnumForgetVideoMemoryForTest();
    }
    static DdiResult Caps(uint32_t index, uint32_t *flags, uint32_t *memory = nullptr, std::u16string *name = nullptr) {
        // Zeroed, so a query that writes no name yields an empty string and not stack contents;
        // the name is copied out whatever the result.
        char16_t buffer[64] = {};
        DdiCmdGetCaps q{};
        q.header = {sizeof q, DDI_CMD_GET_CAPS};
        q.recordIndex = index;
        q.flags = flags;
        q.videoMemory = memory;
        q.name = buffer;
        q.nameCapacity = 64;
        const DdiResult r = Dx9DdiEntry(0, sizeof q, &q.header);
        if (name)
            *name = buffer;
        return r;
    }
    // Fills out in the order width, height, bits, refresh. Its contents count only when the answer
    // is kDdiOk; the missing-library test passes an uninitialised array and looks at the result
    // alone.
    static DdiResult Mode(uint32_t index, uint32_t out[4]) {
        DdiCmdEnumModes q{};
        q.header = {sizeof q, DDI_CMD_ENUM_MODES};
        q.modeIndex = index;
        q.width = &out[0];
        q.height = &out[1];
        q.bits = &out[2];
        q.refresh = &out[3];
        const DdiResult r = Dx9DdiEntry(0, sizeof q, &q.header);
        // A mode query alone leaves the entry's table at one empty slot.
        DdiCmdGetCaps trim{};
        // Index 99 lies beyond the adapters of the profiles used here. The answer is dropped on
        // purpose: r was taken before, so the extra query cannot hide the result of the mode
        // query.
        trim.header = {sizeof trim, DDI_CMD_GET_CAPS};
        trim.recordIndex = 99;
        Dx9DdiEntry(0, sizeof trim, &trim.header);
        return r;
    }
    // Loads the library if need be and copies the first adapter's record. The library stays loaded
    // afterwards, which is why the table-driven tests free the binding at the end of a row.
    static Dx9AdapterInfo First() {
        Dx9AdapterInfo a{};
        EXPECT_TRUE(Dx9BindGet());
        EXPECT_EQ(Dx9EnumCopyAdapter(0, &a), 1u);
        return a;
    }
};

TEST_F(Dx9Adapter, MissingLibraryAnswersFiveAndTheCountStillPairs) {
    PlatD3dSetModuleMissing("d3d9.dll", true);
    uint32_t flags = 0, mode[4];
    EXPECT_EQ(Caps(0, &flags), kDdiNoLibrary);
    EXPECT_EQ(Mode(0, mode), kDdiNoLibrary);
    // Zero means the load failed, yet the user is counted all the same. A caller therefore owes a
    // release whatever the answer was; without the one below, TearDown would find a user left.
    EXPECT_EQ(Dx9BindAcquire(), 0u);
    EXPECT_EQ(Dx9BindUsersForTest(), 1u) << "the count rises even after a failed load";
    Dx9BindRelease();
    PlatD3dSetModuleMissing("d3d9.dll", false);
    // A failed load is not remembered: as soon as the module is there again, the next query
    // succeeds.
    EXPECT_EQ(Caps(0, &flags), kDdiOk);
    EXPECT_EQ(Caps(1, &flags), kDdiNoDevice) << "one adapter";
}

TEST_F(Dx9Adapter, CreationExceptionIsLoggedAndActsAsMissing) {
    LogCapture log;
    ASSERT_TRUE(PlatD3dInjectThrow("Direct3DCreate9", 1));
    uint32_t flags = 0;
    EXPECT_EQ(Caps(0, &flags), kDdiNoLibrary);
    // Take must also empty the capture: this message contains the word "exception" itself, so the
    // check after the second query would fail if the text were still there.
    EXPECT_NE(log.Take().find("Direct3D9 initialization exception caught"), std::string::npos);
    // Direct3DCreate9 is a function of the library, so the module was loaded when the exception
    // came; a count of zero shows that the failure path unloaded it again.
    EXPECT_EQ(PlatModuleLoadCount("d3d9.dll"), 0);
    PlatD3dInjectClear();
    EXPECT_EQ(Caps(0, &flags), kDdiOk);
    EXPECT_EQ(log.Take().find("exception"), std::string::npos);
}

TEST_F(Dx9Adapter, AcquireTwiceReleaseTwiceUnloadsOnce) {
    // The answer is a success flag, not the number of users, so the second call gives 1 as well.
    // The module is loaded once for both.
    EXPECT_EQ(Dx9BindAcquire(), 1u);
    EXPECT_EQ(Dx9BindAcquire(), 1u);
    EXPECT_EQ(PlatModuleLoadCount("d3d9.dll"), 1);
    Dx9BindRelease();
    EXPECT_EQ(Dx9BindLoadedForTest(), 1u);
    EXPECT_EQ(Dx9EnumAdapterCount(), 1u);
    Dx9BindRelease();
    EXPECT_EQ(Dx9BindLoadedForTest(), 0u);
    EXPECT_EQ(Dx9EnumAdapterCount(), 0u) << "the records go with the library";
    EXPECT_EQ(PlatModuleLoadCount("d3d9.dll"), 0);
    // A third release finds no user and must throw; if it returns, ADD_FAILURE reports it. The
    // refused call must also leave the count at zero, since TearDown checks it. The expected text
    // pins file and line of the assert, so a changed number there has to be followed here.
    try {
        Dx9BindRelease();
        ADD_FAILURE() << "a release without a user";
    } catch (const EdAssertError &e) {
        EXPECT_EQ(e.file + ":" + std::to_string(e.line), "Dx9Bind:134");
    }
}

TEST_F(Dx9Adapter, FormatCodesFollowTheTableOrder) {
    // The codes are Direct3D FVF codes with private bits above the low 16: 0x10000 tangent,
    // 0x20000 binormal, 0x40000 packed frame. Flags 0x0107 add up as position with one blend
    // weight 0x6, the blend index kept as a colour 0x8000, normal 0x10 and one texture set 0x100,
    // giving 0x8116. In 0x0901 the set bits 0x100 and 0x800 are both present, and the higher one
    // decides: 0x400 for four sets.
    struct Case {
        uint32_t flags;
        uint32_t code;
    } cases[] = {
        {0x0107, 0x8116},          // position, blend index, normal, one set
        {0x0131, 0x30102},         // position, tangent, binormal, one set
        {0x0009, 0x0042},          // position, diffuse
        {0x0041, 0x40002},         // position, packed frame
        {0x0901, 0x0402},          // the highest set counts: four sets
        {0x0003, 0x8006},          // both bits of the first row
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Dx9FvfFromFlags(c.flags), c.code) << std::hex << c.flags;
    }
    // Two asserts are told apart by their line. 221 rejects a packed frame (0x40) together with
    // normal, tangent or binormal, the vectors it replaces. 233 rejects flags that cannot be
    // mapped: the unknown bits 0x80 and 0x10000, and a blend index without a position.
    struct Broken {
        uint32_t flags;
        int line;
    } broken[] = {{0x0045, 221}, {0x0051, 221}, {0x0061, 221}, {0x0081, 233}, {0x10001, 233}, {0x0002, 233}};
    for (const Broken &b : broken) {
        try {
            Dx9FvfFromFlags(b.flags);
            ADD_FAILURE() << std::hex << b.flags;
        } catch (const EdAssertError &e) {
            EXPECT_EQ(e.file + ":" + std::to_string(e.line), "Dx9Fvf:" + std::to_string(b.line)) << std::hex << b.flags;
        }
    }
    // The declaration of a code with private bits.
    D3DVERTEXELEMENT9 e[MAXD3DDECLLENGTH + 1];
    // The answer counts the real elements only. The end marker follows them in the array, which is
    // why the array has one entry more than MAXD3DDECLLENGTH.
    ASSERT_EQ(Dx9FvfElements(0x30102, e, MAXD3DDECLLENGTH + 1), 4u);
    const BYTE usages[] = {D3DDECLUSAGE_POSITION, D3DDECLUSAGE_TANGENT, D3DDECLUSAGE_BINORMAL, D3DDECLUSAGE_TEXCOORD};
    // Position, tangent and binormal take three floats, 12 bytes, each, so the texture coordinates
    // begin at 36.
    const WORD offsets[] = {0, 12, 24, 36};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(e[i].Usage, usages[i]);
        EXPECT_EQ(e[i].Offset, offsets[i]);
    }
    EXPECT_EQ(e[4].Stream, 0xFF);
}

TEST_F(Dx9Adapter, FormatCodesReachTheDeviceThroughFvfOrCachedDeclarations) {
    // Created directly and not through the binding, so no user is counted, and the test itself has
    // to release the interface before TearDown checks the module's load count.
    IDirect3D9 *d3d = Direct3DCreate9(D3D9_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS9 p{};
    p.BackBufferWidth = 64;
    p.BackBufferHeight = 64;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = 1;
    PlatWindow *window = PlatWindowCreate([](PlatWindow *, uint32_t, PlatWParam, PlatLParam) -> intptr_t { return 0; },
                                          PlatRect{0, 0, 64, 64});
    p.hDeviceWindow = window;
    // Zeroed apart from the Direct3D device set below; the cache of declarations therefore starts
    // empty.
    Dx9Device device{};
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device.d3dDevice),
              D3D_OK);
    IDirect3DDevice9 *d = device.d3dDevice;

    Dx9FvfSet(&device, 0x8116);
    DWORD fvf = 0;
    d->GetFVF(&fvf);
    EXPECT_EQ(fvf, 0x8116u) << "a code without private bits goes to SetFVF";

    Dx9FvfSet(&device, 0x30102);
    IDirect3DVertexDeclaration9 *first = nullptr, *again = nullptr;
    // GetVertexDeclaration adds a reference each time. first, again and after end up as the same
    // object, so the loop near the end releases it three times.
    d->GetVertexDeclaration(&first);
    ASSERT_NE(first, nullptr);
    D3DVERTEXELEMENT9 e[8];
    UINT n = 0;
    first->GetDeclaration(e, &n);
    // Four elements and the end marker: GetDeclaration counts the marker, while Dx9FvfElements
    // gives 4 for the same code.
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(e[1].Usage, D3DDECLUSAGE_TANGENT);
    // Going to a plain code in between makes the next call a real change of format, so the second
    // look shows the cached declaration being set again and not just left in place.
    Dx9FvfSet(&device, 0x8116);
    Dx9FvfSet(&device, 0x30102);
    d->GetVertexDeclaration(&again);
    EXPECT_EQ(again, first) << "made once per device";

    // A declaration that cannot be made leaves the format as it was.
    ASSERT_TRUE(PlatD3dInject("CreateVertexDeclaration", 1, E_FAIL));
    // 0x10002 has not been used on this device, so its declaration must be created and meets the
    // injected failure. A code already cached would never reach CreateVertexDeclaration.
    Dx9FvfSet(&device, 0x10002);
    IDirect3DVertexDeclaration9 *after = nullptr;
    d->GetVertexDeclaration(&after);
    EXPECT_EQ(after, first);
    PlatD3dInjectClear();
    try {
        // 0x40012 is the packed frame 0x40000, a normal 0x10 and a position 0x2. Dx9FvfFromFlags
        // refuses this pair too, but a code handed straight to Dx9FvfSet is checked on its own.
        Dx9FvfSet(&device, 0x40012);
        ADD_FAILURE() << "packed frame with a normal";
    } catch (const EdAssertError &ex) {
        EXPECT_EQ(ex.file + ":" + std::to_string(ex.line), "Dx9Fvf:258");
    }
    for (IDirect3DVertexDeclaration9 *x : {first, again, after})
        x->Release();
    // The cached declarations go before the device that made them, and the window goes last,
    // because the device was created on it.
    Dx9FvfFreeDeclarations(&device);
    EXPECT_EQ(device.declarations, nullptr);
    d->Release();
    d3d->Release();
    PlatWindowDestroy(window);
}

TEST_F(Dx9Adapter, CompatibilityRulesUseHalfOpenDriverRanges) {
    EXPECT_EQ(Dx9CompatSystemCode(PlatGetVersion()), 0u) << "NT 6.1";
    // The version has the GetVersion layout, major in the low byte and minor in the next, so
    // 0x0006 is version 6.0, unlike the 6.1 of the line before.
    EXPECT_EQ(Dx9CompatSystemCode(0x0006), 6u);
    // The first two rows are neighbours: driver 6176 still has 0x400000 and 6177 no longer does,
    // so the upper end of a range is excluded. The third keeps 6177 but has major version 5, and
    // other rows apply. The last is an unknown vendor, which gets exactly 0x1 and an empty name.
    struct Case {
        uint32_t vendor, device;
        uint64_t driver;
        uint32_t set, clear;
        std::u16string name;
    } cases[] = {
        {0x10DE, 0x9999, Driver(6, 14, 10, 6176), 0x400000 | 0x1000000 | 0x1, 0x4000, u"nvidia"},
        {0x10DE, 0x9999, Driver(6, 14, 10, 6177), 0x1000000 | 0x1, 0x400000, u"nvidia"},
        {0x10DE, 0x9999, Driver(5, 14, 10, 6177), 0x4000 | 0x800000, 0x400000, u"nvidia"},
        {0x1002, 0x9999, Driver(4, 14, 10, 9137), 0x400000 | 0x1, 0x1000000, u"ati"},
        {0x1234, 0x0001, Driver(1, 0, 0, 0), 0x1, 0xFFFFFFFEu, u""},
    };
    for (const Case &c : cases) {
        PlatD3dProfile p = Profile("ids");
        p.vendorId = c.vendor;
        p.deviceId = c.device;
        p.driverVersion = c.driver;
        Use(p);
        const Dx9AdapterInfo a = First();
        // Bits named in neither set nor clear are left unchecked, so a row states just the flags
        // it is about.
        EXPECT_EQ(a.compatFlags & c.set, c.set) << std::hex << c.vendor << " " << c.driver;
        EXPECT_EQ(a.compatFlags & c.clear, 0u) << std::hex << c.vendor << " " << c.driver;
        EXPECT_EQ(std::u16string(a.name), c.name);
        EXPECT_EQ(a.pciVendor, c.vendor);
        EXPECT_EQ(a.pciDevice, c.device);
        Dx9BindFree();
    }
    uint32_t x, y;
    Dx9CompatClassValues(0, &x, &y);
    // Folds two small values into one number to compare: 22 is 2 and 2, 1 is 0 and 1, and 10 is 1
    // and 0.
    EXPECT_EQ(x * 10 + y, 22u) << "no class: 2 and 2";
    Dx9CompatClassValues(45, &x, &y);
    EXPECT_EQ(x * 10 + y, 1u);
    Dx9CompatClassValues(14, &x, &y);
    EXPECT_EQ(x * 10 + y, 10u);
    // The rules shared with the Direct3D 8 back end stand one bit higher from
    // 0x2000 up; 0x2000 and the any-vendor rows for systems 1..3 are this
    // back end's own.
    EXPECT_EQ(Dx9CompatRuleFlags(4, 30, 0, 0), 0x4000040u | 0x10000000u | 0x80u);
    EXPECT_EQ(Dx9CompatRuleFlags(3, 0, 2, Driver(4, 14, 1, 512)) & 0x10800, 0x10800u);
    EXPECT_EQ(Dx9CompatRuleFlags(5, 0, 2, 0), 0x10800u);
    // Under the mask 0x6000 exactly one of the two bits may stand: 0x2000 here and 0x4000 in the
    // next line. Flags outside the mask may change without touching these checks.
    EXPECT_EQ(Dx9CompatRuleFlags(6, 0, 6, Driver(6, 0, 0, 0)) & 0x6000, 0x2000u);
    EXPECT_EQ(Dx9CompatRuleFlags(6, 0, 0, Driver(5, 0, 0, 0)) & 0x6000, 0x4000u);
}

TEST_F(Dx9Adapter, RecordsPerProfile) {
    // Vertex shader constants are held between 96 and 256: 64 in the caps still gives 96 and 8,192
    // gives 256. Without pixel shaders the vertex shaders go as well, so their constants and slots
    // are zero.
    struct Case {
        const char *what;
        std::function<void(PlatD3dProfile &)> change;
        uint32_t set, clear;
        uint32_t constants;
    } cases[] = {
        {"default", [](PlatD3dProfile &) {}, 0x2000000 | 0x40 | 0x80 | 0x100 | 0x8000 | 0x800000 | 0x400000, 0x400,
         96},
        {"8,192 constants", [](PlatD3dProfile &p) { p.maxVertexShaderConst = 8192; }, 0x800000, 0, 256},
        {"64 constants", [](PlatD3dProfile &p) { p.maxVertexShaderConst = 64; }, 0x800000, 0, 96},
        {"vs without ps", [](PlatD3dProfile &p) { p.pixelShaderVersion = 0; }, 0, 0x800000 | 0x400000 | 0x8000, 0},
        {"2 and 4 samples", [](PlatD3dProfile &p) { p.multisampleTypes = {2, 4}; }, 0x400 | 0x1000, 0x800 | 0x2000,
         96},
        {"nonmaskable, other vendor", [](PlatD3dProfile &p) { p.nonmaskableQualities = 3; }, 0x400 | 0x1000, 0x800,
         96},
        {"nonmaskable, vendor 0x10DE",
         [](PlatD3dProfile &p) {
             p.nonmaskableQualities = 3;
             p.vendorId = 0x10DE;
             p.driverVersion = Driver(6, 14, 10, 9000);
         },
         0x400 | 0x800 | 0x1000, 0x2000, 96},
    };
    for (const Case &c : cases) {
        // A fresh copy per row, so the changes of one row do not reach the next.
        PlatD3dProfile p = Profile("default");
        c.change(p);
        Use(p);
        const Dx9AdapterInfo a = First();
        EXPECT_EQ(a.capsFlags & c.set, c.set) << c.what << std::hex << " " << a.capsFlags;
        EXPECT_EQ(a.capsFlags & c.clear, 0u) << c.what << std::hex << " " << a.capsFlags;
        EXPECT_EQ(a.vertexShaderConstants, c.constants) << c.what;
        EXPECT_EQ(a.vertexShaderSlots, c.constants ? 128u : 0u) << c.what;
        EXPECT_EQ(a.compatFlags & 0x1, 0x1u) << c.what;
        EXPECT_EQ(a.videoMemory, 256u << 20) << c.what;
        if (p.nonmaskableQualities) {
            // The copied record holds a pointer here, so it is followed while the library is still
            // bound, before the Dx9BindFree below. Three nonmaskable qualities are recorded for
            // vendor 0x10DE alone; another vendor with the same caps has 0.
            ASSERT_NE(a.multisampleQualities, nullptr);
            EXPECT_EQ(a.multisampleQualities[2], p.vendorId == 0x10DE ? 1u : 0u) << c.what;
        }
        Dx9BindFree();
    }

    // Two adapters: the second keeps the first's memory, measured once.
    PlatD3dProfile two = Profile("twoadapters");
    two.videoMemory = 64u << 20;
    Use(two);
    uint32_t flags = 0, memory = 0;
    std::u16string name;
    ASSERT_EQ(Caps(1, &flags, &memory, &name), kDdiOk);
    EXPECT_EQ(memory, 64u << 20);
    EXPECT_EQ(name, u"Vd software device (second)");
    Dx9AdapterInfo second{};
    ASSERT_EQ(Dx9EnumCopyAdapter(1, &second), 1u);
    EXPECT_EQ(second.pciVendor, two.secondVendorId);
    // Done by hand instead of through Use, which would forget the measured memory. The records are
    // rebuilt under a profile of 8 MB, yet the answer has to stay at the 64 MB measured earlier.
    Dx9BindFree();
    two.videoMemory = 8u << 20;
    PlatD3dSetProfile(two);  // memory is not measured again in this process
    ASSERT_EQ(Caps(0, &flags, &memory), kDdiOk);
    EXPECT_EQ(memory, 64u << 20);
}

TEST_F(Dx9Adapter, CompatibilityFlagsTakeShaderFlagsInTheirOrder) {
    D3DCAPS9 caps{};
    caps.DevCaps = D3DDEVCAPS_HWRASTERIZATION;
    caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    caps.PixelShaderVersion = D3DPS_VERSION(1, 1);
    // Two workarounds act on different bits: 0x800 takes away 0x8000 and keeps 0xC00000, while
    // 0x10000 does the reverse. Neither touches the version. 0x4000000 raises version 0 to 1.1 and
    // is valid only along with 0x40.
    struct Case {
        const char *what;
        uint32_t compat;
        uint32_t vs;
        uint32_t set, clear;
        uint32_t vsAfter;
    } cases[] = {
        {"plain", 0, D3DVS_VERSION(1, 1), 0xC08000, 0x100, D3DVS_VERSION(1, 1)},
        {"0x800 keeps vertex shaders", 0x800, D3DVS_VERSION(1, 1), 0xC00000, 0x8000, D3DVS_VERSION(1, 1)},
        {"0x10000 drops them", 0x10000, D3DVS_VERSION(1, 1), 0x8000, 0xC00000, D3DVS_VERSION(1, 1)},
        {"0x4000000 forces vs_1_1", 0x4000040, 0, 0xC08100, 0, D3DVS_VERSION(1, 1)},
        {"no vertex shaders", 0, 0, 0x8000, 0xC00000, 0},
    };
    for (const Case &c : cases) {
        caps.VertexShaderVersion = c.vs;
        // In and out: it starts at the version in the caps, and the function may raise it, so each
        // row checks it afterwards.
        uint32_t vs = c.vs;
        const uint32_t f = Dx9EnumShaderFlags(caps, D3DDEVTYPE_HAL, c.compat, &vs);
        EXPECT_EQ(f & c.set, c.set) << c.what << std::hex << " " << f;
        EXPECT_EQ(f & c.clear, 0u) << c.what << std::hex << " " << f;
        EXPECT_EQ(vs, c.vsAfter) << c.what;
    }
    try {
        uint32_t vs = 0;
        Dx9EnumShaderFlags(caps, D3DDEVTYPE_HAL, 0x4000000, &vs);
        ADD_FAILURE() << "forced vs_1_1 without 0x40";
    } catch (const EdAssertError &e) {
        // The file alone is compared, so the assert may move within it.
        EXPECT_EQ(e.file, "Dx9Enum");
    }
}

TEST_F(Dx9Adapter, ModeWalkEqualsTheProfilesModeList) {
    std::vector<std::vector<uint32_t>> walked;
    uint32_t m[4];
    DdiResult r;
    // The index is the number of modes found so far, so the walk asks for 0, 1, 2 and on until the
    // first answer that is not kDdiOk. The check after it makes sure that this was the end of the
    // list and not an error.
    while ((r = Mode(uint32_t(walked.size()), m)) == kDdiOk)
        walked.push_back({m[0], m[1], m[2], m[3]});
    EXPECT_EQ(r, kDdiEndOfList);
    std::vector<std::vector<uint32_t>> expected;
    // The order counts as well as the contents. Modes in other formats are skipped, and X8R8G8B8
    // is reported as 24 bits, without its unused byte.
    for (const D3DDISPLAYMODE &d : PlatD3dGetModeSource()->Modes())
        if (d.Format == D3DFMT_X8R8G8B8)
            expected.push_back({d.Width, d.Height, 24, d.RefreshRate});
    EXPECT_EQ(walked, expected);
    // Keeps the comparison from passing with two empty lists.
    EXPECT_EQ(walked.size(), 12u);
}

}  // namespace
