// Driver facts of a Direct3D 9 adapter: PCI ids, the vendor's short name,
// the two per-chip values and the compatibility flags, from the chip table
// shared with the Direct3D 8 back end and this back end's own rules.
#include <iterator>

#include "Engine/Dx/Dx9Int.h"

namespace {

constexpr uint64_t kAllVersions = kDxAllVersions;

// The Direct3D 8 back end's rules hold here too, their flags widened: this
// back end's flag 0x2000 is its own, so every Direct3D 8 flag from 0x2000 up
// stands one bit higher. Widening goes bit by bit, so it may follow the OR.
constexpr uint32_t WidenDx8Flags(uint32_t flags) {
    return (flags & 0x1FFF) | ((flags & ~0x1FFFu) << 1);
}
static_assert(WidenDx8Flags(0x4000) == 0x8000 && WidenDx8Flags(0x8800) == 0x10800 &&
                  WidenDx8Flags(0x2000040) == 0x4000040,
              "widened flags");

// The rules only this back end has (system: the Windows version index).
constexpr DxRuleRow kOwnRules[] = {
    {0, 0, 1, 0, kAllVersions, 0x10800},
    {0, 0, 2, 0, kAllVersions, 0x10800},
    {0, 0, 3, 0, kAllVersions, 0x10800},
    {6, 0, 6, 0, kAllVersions, 0x2000},
};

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
    return WidenDx8Flags(DxCompatRuleFlags(vendorIndex, chipClass, system, driverVersion)) |
           DxCompatMatchRules(kOwnRules, std::size(kOwnRules), vendorIndex, chipClass, system, driverVersion);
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
    uint32_t vendorIndex, chipClass;
    DxCompatReadIds(info, id, &vendorIndex, &chipClass);
    const uint32_t system = Dx9CompatSystemCode(PlatGetVersion());
    info->compatFlags = Dx9CompatRuleFlags(vendorIndex, chipClass, system, uint64_t(id.DriverVersion)) | 0x1;
    Dx9CompatClassValues(chipClass, &info->compatA, &info->compatB);
    DxCompatCopyVendorName(info->name, kDx9NameChars, vendorIndex);
}
