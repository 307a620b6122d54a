// Driver facts of a Direct3D 9 adapter: PCI ids, the vendor's short name,
// the two per-chip values and the compatibility flags, from the chip table
// shared with the Direct3D 8 back end and this back end's own rules.
#include <iterator>

#include "Base/rtl/Str.h"
#include "Engine/Dx/Dx9Int.h"

namespace {

constexpr auto V = DxDriverVersion;
constexpr uint64_t kAllVersions = kDxAllVersions;

// Every matching row adds its flags (system: the Windows version index).
constexpr DxRuleRow kRules[] = {
    {3, 8, 0, 0, kAllVersions, 0x8000},
    {3, 9, 0, 0, kAllVersions, 0x8000},
    {6, 38, 0, 0, kAllVersions, 0x20},
    {6, 0, 0, 0, V(6, 0, 0, 0), 0x4000},
    {6, 0, 0, V(4, 13, 1, 1240), V(4, 13, 1, 1241), 0x100},
    {6, 0, 0, V(5, 13, 1, 1240), V(5, 13, 1, 1241), 0x100},
    {6, 0, 0, 0, V(6, 13, 10, 4072), 0x800000},
    {6, 41, 0, 0, kAllVersions, 0x200000},
    {6, 41, 0, 0, kAllVersions, 0x1},
    {6, 42, 0, 0, kAllVersions, 0x200000},
    {6, 42, 0, 0, kAllVersions, 0x1},
    {6, 43, 0, 0, kAllVersions, 0x200000},
    {6, 43, 0, 0, kAllVersions, 0x1},
    {6, 43, 0, 0, kAllVersions, 0x400},
    {6, 44, 0, 0, kAllVersions, 0x1},
    {6, 0, 0, 0, kAllVersions, 0x1000000},
    {3, 13, 0, 0, kAllVersions, 0x10},
    {3, 14, 0, 0, kAllVersions, 0x10},
    {3, 15, 0, 0, kAllVersions, 0x10},
    {6, 46, 0, V(4, 14, 10, 5664), V(4, 14, 10, 5673), 0x8},
    {6, 47, 0, V(4, 14, 10, 5664), V(4, 14, 10, 5673), 0x8},
    {6, 48, 0, V(4, 14, 10, 5664), V(4, 14, 10, 5673), 0x8},
    {6, 46, 0, V(6, 14, 10, 5664), V(6, 14, 10, 5673), 0x8},
    {6, 47, 0, V(6, 14, 10, 5664), V(6, 14, 10, 5673), 0x8},
    {6, 48, 0, V(6, 14, 10, 5664), V(6, 14, 10, 5673), 0x8},
    {4, 0, 0, 0, kAllVersions, 0x80},
    {6, 0, 2, 0, kAllVersions, 0x2},
    {6, 0, 3, 0, kAllVersions, 0x2},
    {3, 10, 0, V(4, 14, 10, 6094), V(4, 14, 10, 6497), 0x40},
    {3, 13, 0, V(4, 14, 10, 6094), V(4, 14, 10, 6497), 0x40},
    {3, 10, 0, V(6, 14, 10, 6094), V(6, 14, 10, 6497), 0x40},
    {3, 13, 0, V(6, 14, 10, 6094), V(6, 14, 10, 6497), 0x40},
    {4, 27, 0, 0, kAllVersions, 0x1000},
    {6, 39, 0, 0, kAllVersions, 0x1000},
    {6, 40, 0, 0, kAllVersions, 0x1000},
    {6, 0, 0, V(4, 14, 10, 5664), V(4, 14, 10, 5673), 0x200},
    {6, 0, 0, V(6, 14, 10, 5664), V(6, 14, 10, 5673), 0x200},
    {3, 16, 0, 0, kAllVersions, 0x20000},
    {3, 17, 0, 0, kAllVersions, 0x20000},
    {3, 18, 0, 0, kAllVersions, 0x20000},
    {3, 19, 0, 0, kAllVersions, 0x20000},
    {4, 30, 0, 0, kAllVersions, 0x4000040},
    {4, 30, 0, 0, kAllVersions, 0x10000000},
    {4, 31, 0, 0, kAllVersions, 0x4000040},
    {4, 31, 0, 0, kAllVersions, 0x10000000},
    {4, 32, 0, 0, kAllVersions, 0x4000040},
    {4, 32, 0, 0, kAllVersions, 0x10000000},
    {4, 26, 0, 0, kAllVersions, 0x8000000},
    {4, 27, 0, 0, kAllVersions, 0x8000000},
    {4, 28, 0, 0, kAllVersions, 0x8000000},
    {4, 29, 0, 0, kAllVersions, 0x8000000},
    {3, 0, 1, V(4, 14, 1, 512), kAllVersions, 0x10800},
    {3, 0, 2, V(4, 14, 1, 512), kAllVersions, 0x10800},
    {3, 0, 3, V(4, 14, 1, 512), kAllVersions, 0x10800},
    {0, 0, 1, 0, kAllVersions, 0x10800},
    {0, 0, 2, 0, kAllVersions, 0x10800},
    {0, 0, 3, 0, kAllVersions, 0x10800},
    {6, 0, 6, 0, kAllVersions, 0x2000},
    {3, 0, 0, V(4, 14, 10, 0), V(4, 14, 10, 9138), 0x400000},
    {3, 0, 0, V(6, 14, 10, 0), V(6, 14, 10, 6476), 0x400000},
    {6, 0, 0, V(4, 14, 10, 0), V(4, 14, 10, 6176), 0x400000},
    {6, 0, 0, V(6, 14, 10, 0), V(6, 14, 10, 6177), 0x400000},
};
static_assert(std::size(kRules) == 62, "rule rows");

struct ClassValues {
    uint32_t first, last, a, b;
};
constexpr ClassValues kClassValues[] = {
    {13, 15, 1, 0}, {16, 24, 1, 1}, {25, 25, 2, 2}, {26, 29, 0, 0}, {30, 32, 1, 1}, {38, 42, 0, 0},
    {43, 44, 1, 1}, {45, 45, 0, 1}, {46, 46, 1, 1}, {47, 48, 0, 1}, {49, 49, 1, 1}, {50, 52, 2, 2},
};

}  // namespace

// The Direct3D 8 back end's codes, and 6 for the one system it does not
// know.
uint32_t Dx9CompatSystemCode(uint32_t version) {
    return (version & 0xFFFF) == 0x0006 ? 6 : DxCompatSystemCode(version);
}

uint32_t Dx9CompatRuleFlags(uint32_t vendorIndex, uint32_t chipClass, uint32_t system, uint64_t driverVersion) {
    return DxCompatMatchRules(kRules, std::size(kRules), vendorIndex, chipClass, system, driverVersion);
}

void Dx9CompatClassValues(uint32_t chipClass, uint32_t *a, uint32_t *b) {
    *a = 2;
    *b = 2;
    for (const ClassValues &v : kClassValues)
        if (chipClass >= v.first && chipClass <= v.last) {
            *a = v.a;
            *b = v.b;
        }
}

void Dx9CompatFill(Dx9AdapterInfo *info) {
    info->compatFlags = 0;
    info->compatA = 2;
    info->compatB = 2;
    if (info->deviceType != D3DDEVTYPE_HAL)
        return;
    IDirect3D9 *d3d = Dx9BindGet();
    DX_ASSERT(d3d, "Dx9Compat", 1123, "no Direct3D 9 interface");
    D3DADAPTER_IDENTIFIER9 id{};
    Dx9CheckResult(d3d->GetAdapterIdentifier(info->adapter, 0, &id), "Dx9Compat", 1126);
    info->pciDevice = id.DeviceId;
    info->pciVendor = id.VendorId;
    uint32_t vendorIndex, chipClass;
    DxCompatFindChip(id.VendorId, id.DeviceId, &vendorIndex, &chipClass);
    const uint32_t system = Dx9CompatSystemCode(PlatGetVersion());
    info->compatFlags = Dx9CompatRuleFlags(vendorIndex, chipClass, system, uint64_t(id.DriverVersion)) | 0x1;
    Dx9CompatClassValues(chipClass, &info->compatA, &info->compatB);
    info->name[0] = 0;
    if (const char16_t *name = DxCompatVendorName(vendorIndex))
        StrCopyW(info->name, name, kDx9NameChars);
}
