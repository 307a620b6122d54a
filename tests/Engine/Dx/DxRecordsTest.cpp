// Adapter records: capability flags from the adapter's caps, compatibility
// flags from the chip, rule and class tables, video memory, and the
// capability and display-mode queries.
#include <algorithm>
#include <array>

#include "Engine/Dx/DxTestSupport.h"

namespace {

constexpr uint64_t V(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    return a << 48 | b << 32 | c << 16 | d;
}

class DxRecords : public DxTest {
  protected:
    PlatD3dProfile Ids(uint32_t vendor, uint32_t device, uint64_t driver) {
        PlatD3dProfile p;
        EXPECT_TRUE(PlatD3dProfileByName("ids", &p));
        p.vendorId = vendor;
        p.deviceId = device;
        p.driverVersion = driver;
        return p;
    }
    // The record the back end makes of the profile's adapter (false: none).
    bool RecordOf(const PlatD3dProfile &p, DxDeviceRecord *out) {
        DxBindFree();
        DxEnumForgetVideoMemoryForTest();
        PlatD3dSetProfile(p);
        if (!DxBindLoad())
            return false;
        return DxEnumGetRecord(0, out);
    }
};

TEST_F(DxRecords, DefaultAdapterReportsWhatItsCapsSay) {
    uint32_t flags = 0, memory = 0;
    char16_t name[64] = {};
    DdiCmdGetCaps caps{};
    caps.flags = &flags;
    caps.videoMemory = &memory;
    caps.name = name;
    caps.nameCapacity = 64;
    ASSERT_EQ(Send(0, caps, DDI_CMD_GET_CAPS), kDdiOk);
    // Cube mip filter, anisotropy 4/8/16, trilinear, gamma, hardware,
    // rasterisation, transform and lighting, 0x200, non-power-of-two, pixel
    // and vertex shaders (and 0x400000 with them), UBYTE4, windowed; no
    // multisampling on this device.
    EXPECT_EQ(flags, 0x3C0C3FFu);
    EXPECT_EQ(memory, 256u << 20) << "measured through the diagnostics provider";
    EXPECT_EQ(std::u16string(name), u"Vd software device");
    // A short buffer is cut and terminated; index 1 has no record.
    char16_t small[4] = {u'x', u'x', u'x', u'x'};
    caps.name = small;
    caps.nameCapacity = 3;
    EXPECT_EQ(Send(0, caps, DDI_CMD_GET_CAPS), kDdiOk);
    EXPECT_EQ(std::u16string(small), u"Vd");
    caps.recordIndex = 1;
    EXPECT_EQ(Send(0, caps, DDI_CMD_GET_CAPS), kDdiNoDevice);
    DxDeviceRecord r;
    ASSERT_TRUE(DxEnumGetRecord(0, &r));
    EXPECT_EQ(r.compatFlags, 0u) << "an unknown chip needs no workaround";
    EXPECT_EQ(r.compatA, 1u);
    EXPECT_EQ(r.compatB, 1u);
    EXPECT_EQ(r.textureStages, 4u) << "the smaller of blend stages and simultaneous textures";
    EXPECT_EQ(r.maxUserClipPlanes, 6u);
    EXPECT_EQ(r.vendorName[0], 0);
}

TEST_F(DxRecords, ChipsAndDriversGetTheirWorkarounds) {
    struct Case {
        const char *what;
        uint32_t vendor, device;
        uint64_t driver;
        uint32_t devCaps, vs, ps;  // the adapter's answers
        uint32_t compatSet, compatClear;
        uint32_t capsSet, capsClear;
        uint32_t memory;
        const char16_t *vendorName;
        uint32_t a, b;
    };
    const uint32_t hw = D3DDEVCAPS_HWRASTERIZATION;
    const uint32_t tnl = D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    const uint32_t vs11 = D3DVS_VERSION(1, 1), ps11 = D3DPS_VERSION(1, 1);
    const Case cases[] = {
        // Intel classes 30 to 32: software processing, software vertex
        // shaders and 64 MB; they report transform and lighting and vertex
        // shaders though the adapter has neither.
        {"intel 30", 0x8086, 0x2582, V(6, 14, 10, 4000), hw, 0, ps11, 0x2000040 | 0x8000000 | 0x80, 0x4000000,
         0x100 | 0x800000 | 0x400000, 0, 0x4000000, u"intel", 1, 1},
        {"intel 31", 0x8086, 0x2973, V(6, 14, 10, 4000), hw, 0, ps11, 0x2000040 | 0x8000000, 0,
         0x100 | 0x800000 | 0x400000, 0, 0x4000000, u"intel", 1, 1},
        {"intel 32", 0x8086, 0x2a03, V(6, 14, 10, 4000), hw, 0, ps11, 0x2000040 | 0x8000000, 0,
         0x100 | 0x800000, 0, 0x4000000, u"intel", 1, 1},
        // Class 27 takes 16 MB and no render-target textures.
        {"intel 27", 0x8086, 0x7125, V(6, 14, 10, 4000), tnl, vs11, ps11, 0x4000000 | 0x1000 | 0x80, 0x8000000, 0,
         0, 0x1000000, u"intel", 0, 0},
        // Vertex shaders without pixel shaders report neither.
        {"no pixel shaders", 0, 0, V(1, 0, 0, 0), tnl, vs11, 0, 0, ~0u, 0x100, 0x8000 | 0x800000 | 0x400000,
         256u << 20, u"", 1, 1},
        // A driver version equal to a rule's first excluded version does not
        // match it; one below does.
        {"nvidia 46 inside", 0x10de, 0x0300, V(4, 14, 10, 5672), tnl, vs11, ps11, 0x8 | 0x200 | 0x2000 | 0x800000,
         0, 0x800000, 0, 256u << 20, u"nvidia", 1, 1},
        {"nvidia 46 at the bound", 0x10de, 0x0300, V(4, 14, 10, 5673), tnl, vs11, ps11, 0x2000 | 0x800000,
         0x8 | 0x200, 0x800000, 0, 256u << 20, u"nvidia", 1, 1},
        // Rules of the system code 0 only (the system is NT 6.1): the ATI
        // rows of codes 1..3 never apply.
        {"ati 9", 0x1002, 0x5041, V(6, 14, 10, 6000), tnl, vs11, ps11, 0x4000 | 0x200000, 0x8800, 0x8000, 0,
         256u << 20, u"ati", 1, 1},
        // The rows of one GeForce class; newer drivers leave out the
        // device-name rule.
        {"nvidia 43", 0x10de, 0x0201, V(6, 14, 10, 7000), tnl, vs11, ps11, 0x100000 | 0x400 | 0x1 | 0x800000,
         0x200000, 0, 0, 256u << 20, u"nvidia", 1, 1},
        {"3dlabs", 0x3d3d, 0x0009, V(1, 0, 0, 0), tnl, vs11, ps11, 0, ~0u, 0, 0, 256u << 20, u"3dlabs", 1, 1},
    };
    for (const Case &c : cases) {
        PlatD3dProfile p = Ids(c.vendor, c.device, c.driver);
        p.devCaps = c.devCaps;
        p.vertexShaderVersion = c.vs;
        p.pixelShaderVersion = c.ps;
        DxDeviceRecord r;
        ASSERT_TRUE(RecordOf(p, &r)) << c.what;
        EXPECT_EQ(r.compatFlags & c.compatSet, c.compatSet) << c.what << std::hex << " " << r.compatFlags;
        if (c.compatClear != ~0u)
            EXPECT_EQ(r.compatFlags & c.compatClear, 0u) << c.what << std::hex << " " << r.compatFlags;
        else
            EXPECT_EQ(r.compatFlags, 0u) << c.what;
        EXPECT_EQ(r.capsFlags & c.capsSet, c.capsSet) << c.what << std::hex << " " << r.capsFlags;
        EXPECT_EQ(r.capsFlags & c.capsClear, 0u) << c.what << std::hex << " " << r.capsFlags;
        EXPECT_EQ(r.videoMemory, c.memory) << c.what;
        EXPECT_EQ(std::u16string(r.vendorName), std::u16string(c.vendorName)) << c.what;
        EXPECT_EQ(r.compatA, c.a) << c.what;
        EXPECT_EQ(r.compatB, c.b) << c.what;
        EXPECT_EQ(r.pciVendor, c.vendor);
        EXPECT_EQ(r.pciDevice, c.device);
    }
}

TEST_F(DxRecords, ChipTableTakesTheEarlierRowAndSystemCodesFollowTheVersion) {
    struct Chip {
        uint32_t vendor, device, vendorIndex, chipClass;
    } chips[] = {
        {0x1002, 0x4337, 3, 10},  // 0x4335..0x4337 class 10 before 0x4337 class 11
        {0x1002, 0x4336, 3, 10},
        {0x10de, 0x0324, 6, 47},  // 0x0321..0x0324 class 47 before 0x0324..0x032c class 48
        {0x10de, 0x0325, 6, 48},
        {0x10de, 0x031a, 6, 46},  // 0x0310..0x031f class 46 before 0x031a..0x031b class 48
        {0x1023, 0x9880, 9, 0},   // an empty range never matches
        {0x1023, 0x9800, 9, 0},
        {0x12d2, 0x0018, 6, 38},  // two vendor ids share index 6
        {0x8086, 0x9999, 4, 0},   // a known vendor, an unknown chip
        {0x1234, 0x0001, 0, 0},
    };
    for (const Chip &c : chips) {
        uint32_t index, chipClass;
        DxCompatFindChip(c.vendor, c.device, &index, &chipClass);
        EXPECT_EQ(index, c.vendorIndex) << std::hex << c.vendor << ":" << c.device;
        EXPECT_EQ(chipClass, c.chipClass) << std::hex << c.vendor << ":" << c.device;
    }
    const std::array<std::pair<uint32_t, uint32_t>, 8> systems = {{{0x0004, 1},
                                                                   {0x0a04, 2},
                                                                   {0x5a04, 3},
                                                                   {0x0005, 4},
                                                                   {0x0105, 5},
                                                                   {0x0106, 0},
                                                                   {0x80000a04, 2},
                                                                   {PlatGetVersion(), 0}}};
    for (const auto &[version, code] : systems)
        EXPECT_EQ(DxCompatSystemCode(version), code) << std::hex << version;
    // The ATI rows of systems 1..3 from 4.14.1.512 on, and none before.
    EXPECT_EQ(DxCompatRuleFlags(3, 0, 2, V(4, 14, 1, 512)) & 0x8800, 0x8800u);
    EXPECT_EQ(DxCompatRuleFlags(3, 0, 2, V(4, 14, 1, 511)) & 0x8800, 0u);
    EXPECT_EQ(DxCompatRuleFlags(3, 0, 0, V(4, 14, 1, 512)) & 0x8800, 0u);
}

TEST_F(DxRecords, AdapterWithoutHardwareRasterisationHasNoRecord) {
    PlatD3dProfile p = Ids(0, 0, V(1, 0, 0, 0));
    p.devCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    DxDeviceRecord r;
    EXPECT_FALSE(RecordOf(p, &r));
    DdiCmdGetCaps caps{};
    EXPECT_EQ(Send(0, caps, DDI_CMD_GET_CAPS), kDdiNoDevice);
    uint32_t mode[4];
    EXPECT_EQ(EnumMode(0, mode), kDdiNoDevice);
    EXPECT_FALSE(GrDeviceCreate(kDdiTypeDx8, 0, nullptr)) << "initialisation answers 4";
    EXPECT_EQ(DxBindUsersForTest(), 0u);
}

TEST_F(DxRecords, ModesReport24BitsForThirtyTwoBitFormatsAndEndWithSix) {
    EnvScope env("VD_DISPLAY_MODES", "800x600@60,1024x768@75");
    std::vector<std::array<uint32_t, 4>> seen;
    for (uint32_t i = 0;; ++i) {
        uint32_t mode[4] = {};
        const DdiResult r = EnumMode(i, mode);
        if (r == kDdiEndOfList)
            break;
        ASSERT_EQ(r, kDdiOk);
        ASSERT_LT(i, 100u);
        seen.push_back({mode[0], mode[1], mode[2], mode[3]});
    }
    std::sort(seen.begin(), seen.end());
    const std::vector<std::array<uint32_t, 4>> expected = {
        {800, 600, 16, 60}, {800, 600, 24, 60}, {1024, 768, 16, 75}, {1024, 768, 24, 75}};
    EXPECT_EQ(seen, expected);
    // Only a capability query unbinds the thread when no device exists.
    EXPECT_NE(DxGlobal().threadId, 0u);
    DdiCmdGetCaps caps{};
    EXPECT_EQ(Send(0, caps, DDI_CMD_GET_CAPS), kDdiOk);
    EXPECT_EQ(DxGlobal().threadId, 0u);
    DxBindFree();  // the next test reads the list anew
}

TEST_F(DxRecords, VideoMemoryIsMeasuredOncePerProcess) {
    PlatD3dProfile p;
    ASSERT_TRUE(PlatD3dProfileByName("small-vram", &p));
    DxDeviceRecord r;
    ASSERT_TRUE(RecordOf(p, &r));
    EXPECT_EQ(r.videoMemory, 8u << 20);
    // Loaded again under another profile, the measured value stays.
    DxBindFree();
    ASSERT_TRUE(PlatD3dProfileByName("default", &p));
    PlatD3dSetProfile(p);
    ASSERT_TRUE(DxBindLoad());
    ASSERT_TRUE(DxEnumGetRecord(0, &r));
    EXPECT_EQ(r.videoMemory, 8u << 20);
    // Both measurements agree with the profile.
    EXPECT_EQ(DxEnumVideoMemory(), 256u << 20);
}

}  // namespace
