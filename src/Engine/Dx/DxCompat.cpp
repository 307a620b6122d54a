// Compatibility flags of known chips and drivers: the chip table (vendor and
// device id to vendor index and chip class), the rule table (chip, system
// and driver version range to flags) and the class table (the two
// compatibility values), filled into each adapter record.
#include <iterator>
#include <span>

#include "Base/rtl/Str.h"
#include "Engine/Dx/DxInt.h"

namespace {

// Rows write a driver version as four parts, such as V(6, 14, 10, 5664), and the rule scan
// compares the result as a single 64-bit number against the version the adapter reports.
constexpr auto V = DxDriverVersion;
// Used as an upper bound it is exclusive like any other: the scan tests driverVersion < excluded,
// so a version equal to this value would not match.
constexpr uint64_t kAllVersions = kDxAllVersions;

}  // namespace

// In scan order: where ranges overlap, the earlier row wins. The row of
// vendor 0x1023 is kept as it stands; its range is empty, so it never
// matches.
const DxChipRow kDxChipRows[] = {
    {0x121a, 0x0003, 0x0004, 1, 1}, {0x121a, 0x0005, 0x0005, 1, 2}, {0x121a, 0x0007, 0x0007, 1, 3},
    {0x121a, 0x0009, 0x0009, 1, 4},
    {0x3d3d, 0x0004, 0x0005, 2, 5}, {0x3d3d, 0x1004, 0x1004, 2, 5}, {0x3d3d, 0x0007, 0x0007, 2, 6},
    {0x3d3d, 0x0009, 0x0009, 2, 6}, {0x3d3d, 0x0100, 0x0100, 2, 6}, {0x3d3d, 0x0301, 0x0301, 2, 6},
    {0x3d3d, 0x3d04, 0x3d07, 2, 6}, {0x3d3d, 0x000a, 0x000a, 2, 7},
    {0x1002, 0x4742, 0x4750, 3, 8}, {0x1002, 0x4c47, 0x4c54, 3, 8}, {0x1002, 0x5041, 0x5058, 3, 9},
    {0x1002, 0x5245, 0x534e, 3, 9}, {0x1002, 0x4c46, 0x4c46, 3, 9}, {0x1002, 0x4335, 0x4337, 3, 10},
    {0x1002, 0x4337, 0x4337, 3, 11}, {0x1002, 0x4c59, 0x4c5a, 3, 11}, {0x1002, 0x4c57, 0x4c57, 3, 12},
    {0x1002, 0x4237, 0x4237, 3, 13}, {0x1002, 0x4437, 0x4437, 3, 13}, {0x1002, 0x5159, 0x515a, 3, 13},
    {0x1002, 0xcab3, 0xcab3, 3, 13}, {0x1002, 0x5144, 0x5144, 3, 14}, {0x1002, 0x5157, 0x5157, 3, 15},
    {0x1002, 0x4242, 0x4242, 3, 16}, {0x1002, 0x5148, 0x5155, 3, 16}, {0x1002, 0x4966, 0x496f, 3, 17},
    {0x1002, 0x4c64, 0x4c64, 3, 17}, {0x1002, 0x4c66, 0x4c66, 3, 17}, {0x1002, 0x4c67, 0x4c6f, 3, 17},
    {0x1002, 0x514d, 0x516d, 3, 18}, {0x1002, 0x5833, 0x5838, 3, 18}, {0x1002, 0x7834, 0x7834, 3, 18},
    {0x1002, 0x5960, 0x5964, 3, 19}, {0x1002, 0x5940, 0x5942, 3, 19}, {0x1002, 0x5d44, 0x5d44, 3, 19},
    {0x1002, 0x5c41, 0x5c41, 3, 19}, {0x1002, 0x5c43, 0x5c43, 3, 19}, {0x1002, 0x5c61, 0x5c63, 3, 19},
    {0x1002, 0x4150, 0x4152, 3, 20}, {0x1002, 0x4e44, 0x4e45, 3, 21}, {0x1002, 0x4e64, 0x4e65, 3, 21},
    {0x1002, 0x4e50, 0x4e50, 3, 21}, {0x1002, 0x4148, 0x4148, 3, 22}, {0x1002, 0x4168, 0x4168, 3, 22},
    {0x1002, 0x4e48, 0x4e49, 3, 22}, {0x1002, 0x4e4a, 0x4e4b, 3, 22}, {0x1002, 0x4e68, 0x4e6b, 3, 22},
    {0x1002, 0x5b60, 0x5b60, 3, 23}, {0x1002, 0x5b70, 0x5b70, 3, 23}, {0x1002, 0x5b64, 0x5b64, 3, 23},
    {0x1002, 0x5b74, 0x5b74, 3, 23}, {0x1002, 0x3e50, 0x3e50, 3, 24}, {0x1002, 0x3e70, 0x3e70, 3, 24},
    {0x1002, 0x3e54, 0x3e54, 3, 24}, {0x1002, 0x3e74, 0x3e74, 3, 24}, {0x1002, 0x4a48, 0x4a4e, 3, 25},
    {0x1002, 0x4a68, 0x4a6e, 3, 25}, {0x1002, 0x5548, 0x5554, 3, 25}, {0x1002, 0x5568, 0x5568, 3, 25},
    {0x8086, 0x7800, 0x7800, 4, 26}, {0x8086, 0x7120, 0x712a, 4, 27}, {0x8086, 0x1132, 0x1132, 4, 28},
    {0x8086, 0x2562, 0x2562, 4, 29}, {0x8086, 0x2582, 0x2582, 4, 30}, {0x8086, 0x2782, 0x2782, 4, 30},
    {0x8086, 0x2592, 0x2592, 4, 30}, {0x8086, 0x2792, 0x2792, 4, 30}, {0x8086, 0x2772, 0x2772, 4, 31},
    {0x8086, 0x2776, 0x2776, 4, 31}, {0x8086, 0x27a2, 0x27a2, 4, 31}, {0x8086, 0x27a6, 0x27a6, 4, 31},
    {0x8086, 0x2972, 0x2973, 4, 31}, {0x8086, 0x29a2, 0x29a3, 4, 32}, {0x8086, 0x2a02, 0x2a03, 4, 32},
    {0x8086, 0x2992, 0x2993, 4, 32},
    {0x102b, 0x1000, 0x1001, 5, 33}, {0x102b, 0x0520, 0x0521, 5, 34}, {0x102b, 0x0525, 0x0525, 5, 35},
    {0x102b, 0x1525, 0x1525, 5, 36}, {0x102b, 0x1527, 0x1527, 5, 37}, {0x102b, 0x2527, 0x2527, 5, 37},
    {0x12d2, 0x0018, 0x0019, 6, 38},
    {0x10de, 0x0020, 0x0020, 6, 39}, {0x10de, 0x0028, 0x002d, 6, 40}, {0x10de, 0x00a0, 0x00a0, 6, 40},
    {0x10de, 0x002e, 0x002f, 6, 40}, {0x10de, 0x0100, 0x010f, 6, 41}, {0x10de, 0x0110, 0x011f, 6, 42},
    {0x10de, 0x0150, 0x015f, 6, 42}, {0x10de, 0x0170, 0x0173, 6, 42}, {0x10de, 0x0174, 0x017c, 6, 45},
    {0x10de, 0x0180, 0x018f, 6, 42}, {0x10de, 0x0200, 0x020f, 6, 43}, {0x10de, 0x0250, 0x025f, 6, 44},
    {0x10de, 0x0280, 0x028f, 6, 44}, {0x10de, 0x0300, 0x030f, 6, 46}, {0x10de, 0x0310, 0x031f, 6, 46},
    {0x10de, 0x0321, 0x0324, 6, 47}, {0x10de, 0x0330, 0x0338, 6, 46}, {0x10de, 0x0341, 0x0343, 6, 46},
    {0x10de, 0x031a, 0x031b, 6, 48}, {0x10de, 0x0324, 0x032c, 6, 48}, {0x10de, 0x014f, 0x014f, 6, 49},
    {0x10de, 0x0221, 0x0221, 6, 49}, {0x10de, 0x00f3, 0x00f3, 6, 49}, {0x10de, 0x0161, 0x0162, 6, 49},
    {0x10de, 0x0167, 0x0167, 6, 49}, {0x10de, 0x0164, 0x0164, 6, 49}, {0x10de, 0x00f1, 0x00f2, 6, 50},
    {0x10de, 0x0140, 0x0148, 6, 50}, {0x10de, 0x0040, 0x004e, 6, 51}, {0x10de, 0x00f0, 0x00f0, 6, 51},
    {0x10de, 0x00f9, 0x00f9, 6, 51}, {0x10de, 0x00c0, 0x00c1, 6, 51}, {0x10de, 0x00c2, 0x00c2, 6, 51},
    {0x10de, 0x00c8, 0x00c8, 6, 51}, {0x10de, 0x00c9, 0x00c9, 6, 51}, {0x10de, 0x0091, 0x0092, 6, 52},
    {0x10de, 0x0099, 0x0099, 6, 52},
    {0x5333, 0x8a20, 0x8a21, 7, 53}, {0x5333, 0x8a22, 0x8a23, 7, 54}, {0x5333, 0x8c10, 0x8c12, 7, 54},
    {0x5333, 0x9102, 0x9102, 7, 55},
    {0x1039, 0x6300, 0x6300, 8, 56},
    {0x1023, 0x9880, 0x9800, 9, 57},
};
// Changing the table means changing this number too, so a row lost or doubled by accident stops
// the build instead of shifting chips to another class.
static_assert(std::size(kDxChipRows) == 129, "chip rows");

// Flags are ORed, so the order of the rules does not matter.
const DxRuleRow kDxRuleRows[] = {
    {3, 8, 0, 0, kAllVersions, 0x4000},
    {3, 9, 0, 0, kAllVersions, 0x4000},
    {6, 38, 0, 0, kAllVersions, 0x20},
    {6, 0, 0, 0, V(6, 0, 0, 0), 0x2000},
    {6, 0, 0, V(4, 13, 1, 1240), V(4, 13, 1, 1241), 0x100},
    {6, 0, 0, V(5, 13, 1, 1240), V(5, 13, 1, 1241), 0x100},
    {6, 0, 0, 0, V(6, 13, 10, 4072), 0x400000},
    {6, 41, 0, 0, kAllVersions, 0x100000},
    {6, 42, 0, 0, kAllVersions, 0x100000},
    {6, 43, 0, 0, kAllVersions, 0x100000},
    {6, 43, 0, 0, kAllVersions, 0x400},
    {6, 41, 0, 0, kAllVersions, 0x1},
    {6, 42, 0, 0, kAllVersions, 0x1},
    {6, 43, 0, 0, kAllVersions, 0x1},
    {6, 44, 0, 0, kAllVersions, 0x1},
    {6, 0, 0, 0, kAllVersions, 0x800000},
    {3, 13, 0, 0, kAllVersions, 0x10},
    {3, 14, 0, 0, kAllVersions, 0x10},
    {3, 15, 0, 0, kAllVersions, 0x10},
    {6, 46, 0, V(4, 14, 10, 5664), V(4, 14, 10, 5673), 0x8},
    {6, 46, 0, V(6, 14, 10, 5664), V(6, 14, 10, 5673), 0x8},
    {6, 47, 0, V(4, 14, 10, 5664), V(4, 14, 10, 5673), 0x8},
    {6, 47, 0, V(6, 14, 10, 5664), V(6, 14, 10, 5673), 0x8},
    {6, 48, 0, V(4, 14, 10, 5664), V(4, 14, 10, 5673), 0x8},
    {6, 48, 0, V(6, 14, 10, 5664), V(6, 14, 10, 5673), 0x8},
    {4, 0, 0, 0, kAllVersions, 0x80},
    {6, 0, 2, 0, kAllVersions, 0x2},
    {6, 0, 3, 0, kAllVersions, 0x2},
    {3, 13, 0, V(4, 14, 10, 6094), V(4, 14, 10, 6497), 0x40},
    {3, 13, 0, V(6, 14, 10, 6094), V(6, 14, 10, 6497), 0x40},
    {3, 10, 0, V(4, 14, 10, 6094), V(4, 14, 10, 6497), 0x40},
    {3, 10, 0, V(6, 14, 10, 6094), V(6, 14, 10, 6497), 0x40},
    {4, 27, 0, 0, kAllVersions, 0x1000},
    {6, 39, 0, 0, kAllVersions, 0x1000},
    {6, 40, 0, 0, kAllVersions, 0x1000},
    {6, 0, 0, V(4, 14, 10, 5664), V(4, 14, 10, 5673), 0x200},
    {6, 0, 0, V(6, 14, 10, 5664), V(6, 14, 10, 5673), 0x200},
    {3, 16, 0, 0, kAllVersions, 0x10000},
    {3, 17, 0, 0, kAllVersions, 0x10000},
    {3, 18, 0, 0, kAllVersions, 0x10000},
    {3, 19, 0, 0, kAllVersions, 0x10000},
    {4, 30, 0, 0, kAllVersions, 0x2000040},
    {4, 31, 0, 0, kAllVersions, 0x2000040},
    {4, 32, 0, 0, kAllVersions, 0x2000040},
    {4, 26, 0, 0, kAllVersions, 0x4000000},
    {4, 27, 0, 0, kAllVersions, 0x4000000},
    {4, 28, 0, 0, kAllVersions, 0x4000000},
    {4, 29, 0, 0, kAllVersions, 0x4000000},
    {4, 30, 0, 0, kAllVersions, 0x8000000},
    {4, 31, 0, 0, kAllVersions, 0x8000000},
    {4, 32, 0, 0, kAllVersions, 0x8000000},
    {3, 0, 1, V(4, 14, 1, 512), kAllVersions, 0x8800},
    {3, 0, 2, V(4, 14, 1, 512), kAllVersions, 0x8800},
    {3, 0, 3, V(4, 14, 1, 512), kAllVersions, 0x8800},
    {3, 0, 0, V(4, 14, 10, 0), V(4, 14, 10, 9138), 0x200000},
    {3, 0, 0, V(6, 14, 10, 0), V(6, 14, 10, 6476), 0x200000},
    {6, 0, 0, V(4, 14, 10, 0), V(4, 14, 10, 6176), 0x200000},
    {6, 0, 0, V(6, 14, 10, 0), V(6, 14, 10, 6177), 0x200000},
};
// Columns are vendor index, chip class, system code, lowest version, excluded version and flags. A
// zero in one of the first three means that the rule does not look at it.
static_assert(std::size(kDxRuleRows) == 58, "rule rows");

// Every class not listed keeps values 1, 1.
const DxClassRow kDxClassRows[] = {
    {13, 1, 0}, {14, 1, 0}, {15, 1, 0},
    {16, 1, 1}, {17, 1, 1}, {19, 1, 1}, {20, 1, 1}, {21, 1, 1}, {22, 1, 1}, {23, 1, 1}, {24, 1, 1},
    {25, 2, 2},
    {26, 0, 0}, {27, 0, 0}, {28, 0, 0}, {29, 0, 0},
    {30, 1, 1}, {31, 1, 1}, {32, 1, 1},
    {38, 0, 0}, {39, 0, 0}, {40, 0, 0}, {41, 0, 0}, {42, 0, 0},
    {43, 1, 1}, {44, 1, 1},
    {45, 0, 1},
    {46, 1, 1},
    {47, 0, 1}, {48, 0, 1},
    {49, 1, 1},
    {50, 2, 2}, {51, 2, 2}, {52, 2, 2},
};
// No class appears twice here, which DxCompatFill relies on: it scans to the end, so a second row
// for a class would override the first.
static_assert(std::size(kDxClassRows) == 34, "class rows");

namespace {

struct VendorName {
    // This is the small index from the chip table, not the PCI vendor id.
    uint32_t index;
    // Points to a string literal, so the pointer that DxCompatVendorName hands out stays valid for
    // the whole run.
    const char16_t *name;
};
// Vendor indices 1, 7 and 9 occur in the chip table but have no name here; their records get an
// empty vendor name.
constexpr VendorName kVendorNames[] = {{2, u"3dlabs"}, {3, u"ati"},    {4, u"intel"},
                                       {5, u"matrox"}, {6, u"nvidia"}, {8, u"sis"}};

}  // namespace

// Turns a version in the packing of the Win32 GetVersion call into the small code the rule rows
// use. The low byte is the major and the next byte the minor version, so 0x0a04 is 4.10 and gives
// 2. The rule table names only codes 1 to 3.
uint32_t DxCompatSystemCode(uint32_t version) {
    // The upper half is masked off because it varies between builds of the same system and would
    // make every case miss.
    switch (version & 0xFFFF) {
    case 0x0004:
        return 1;
    case 0x0a04:
        return 2;
    case 0x5a04:
        return 3;
    case 0x0005:
        return 4;
    case 0x0105:
        return 5;
    default:
        // Code 0 is not a wildcard on this side: a system such as 5.2 (0x0205) matches only rules
        // whose own system column is 0.
        return 0;
    }
}

// Both outputs are always written, with three possible outcomes: 0 and 0 for an unknown vendor,
// the vendor index with class 0 for a known vendor whose device is not listed, or both values from
// the matching row. The middle case matters, because vendor-wide rules still apply to a chip
// nobody listed.
void DxCompatFindChip(uint32_t vendor, uint32_t device, uint32_t *vendorIndex, uint32_t *chipClass) {
    *vendorIndex = 0;
    *chipClass = 0;
    // Walks the whole table rather than one vendor's block, so rows of a vendor need not be
    // adjacent; only their relative order counts.
    for (const DxChipRow &row : kDxChipRows) {
        if (row.vendor != vendor)
            continue;
        *vendorIndex = row.vendorIndex;
        // Both ends belong to the range, so a single chip is written with first equal to last.
        if (device >= row.first && device <= row.last) {
            *chipClass = row.chipClass;
            // Stopping here gives the earlier row its priority. Device 0x5150 of vendor 0x1002
            // lies in 0x5148..0x5155 (class 16) and in 0x514d..0x516d (class 18) and gets 16,
            // while 0x5156 falls through to 18. Moving rows can therefore change the class of a
            // chip.
            return;
        }
    }
}

// Binds the built-in table to the general matcher, which takes its rows as arguments and so works
// on any other table as well.
uint32_t DxCompatRuleFlags(uint32_t vendorIndex, uint32_t chipClass, uint32_t system, uint64_t driverVersion) {
    return DxCompatMatchRules(kDxRuleRows, std::size(kDxRuleRows), vendorIndex, chipClass, system, driverVersion);
}

// Collects the flags of every matching row instead of stopping at the first, so a chip can gather
// vendor-wide, class and version rules together. With a count of 0 the result is 0.
uint32_t DxCompatMatchRules(const DxRuleRow *rows, size_t count, uint32_t vendorIndex, uint32_t chipClass,
                            uint32_t system, uint64_t driverVersion) {
    uint32_t flags = 0;
    for (const DxRuleRow &row : std::span(rows, count)) {
        // Only a nonzero column can reject. For vendor index 6 with class 0, the row {6, 0, 0, 0,
        // kAllVersions, 0x800000} passes this test, but a row for class 41 does not.
        if ((row.vendorIndex && row.vendorIndex != vendorIndex) || (row.chipClass && row.chipClass != chipClass) ||
            (row.system && row.system != system))
            continue;
        // The range is half open. Bounds of build 1240 and 1241 thus select exactly build 1240,
        // and adjoining ranges can share a bound without both matching.
        if (row.lowest <= driverVersion && driverVersion < row.excluded)
            flags |= row.flags;
    }
    return flags;
}

// Fills the compatibility part of one adapter record: identify the adapter, find its vendor index
// and class, then look up flags, the two values and the name from those.
void DxCompatFill(DxDeviceRecord *record) {
    // The defaults come before the device type test, so a device that is not a hardware one leaves
    // with flags 0 and values 1, 1. Its vendorName is not touched.
    record->compatFlags = 0;
    record->compatA = 1;
    record->compatB = 1;
    if (record->deviceType != D3DDEVTYPE_HAL)
        return;
    IDirect3D8 *d3d = DxBindGet();
    // Zeroed so that the fields read further down are defined even when the query fails.
    D3DADAPTER_IDENTIFIER8 id{};
    // A missing Direct3D object is turned into E_FAIL, which sends it through the same check as a
    // failed query.
    DxCheckResult(d3d ? d3d->GetAdapterIdentifier(record->adapter, D3DENUM_NO_WHQL_LEVEL, &id) : E_FAIL, "DxCompat",
                  1080);
    uint32_t vendorIndex, chipClass;
    DxCompatReadIds(record, id, &vendorIndex, &chipClass);
    const uint32_t system = DxCompatSystemCode(PlatGetVersion());
    record->compatFlags = DxCompatRuleFlags(vendorIndex, chipClass, system, uint64_t(id.DriverVersion));
    // Class 0, meaning a chip that was not found, has no row and so keeps the defaults set above.
    for (const DxClassRow &row : kDxClassRows) {
        if (row.chipClass == chipClass) {
            record->compatA = row.a;
            record->compatB = row.b;
        }
    }
    DxCompatCopyVendorName(record->vendorName, kDxVendorNameChars, vendorIndex);
}

// outChars must be at least 1, because the terminator is written before anything is looked up.
void DxCompatCopyVendorName(char16_t *out, uint32_t outChars, uint32_t vendorIndex) {
    // The copy below happens only for a vendor with a name; without this line the buffer would
    // keep its old content for the others.
    out[0] = 0;
    if (const char16_t *name = DxCompatVendorName(vendorIndex))
        StrCopyW(out, name, outChars);
}

// Returns null for an index without a name, including 0 for an unknown vendor, so callers have to
// test the result.
const char16_t *DxCompatVendorName(uint32_t vendorIndex) {
    for (const VendorName &v : kVendorNames)
        if (v.index == vendorIndex)
            return v.name;
    return nullptr;
}
