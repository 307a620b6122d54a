// The adapter check: display adapters known to draw the game badly are
// named to the player before the game starts, who may stop there.
#include "App/PrefApi.h"
#include "Base/os/OsWindow.h"
#include "Const/ConstApi.h"
#include "Dlg/DlgApi.h"
#include "Engine/Gr/GrApi.h"
#include "Ui/UiInt.h"

namespace {

constexpr uint32_t kWarningText = 57;
constexpr uint32_t kQuestionText = 56;
constexpr uint32_t kWarningLink = 2;

// A PCI vendor's devices first..last.
struct AdapterRange {
    uint32_t vendor, first, last;
};

// Warned about at every start.
constexpr AdapterRange kAlwaysWarn[] = {
    {0x10de, 0x20, 0x20}, {0x10de, 0x28, 0x2d},     {0x10de, 0x2e, 0x2f},
    {0x10de, 0xa0, 0xa0}, {0x5333, 0x8a26, 0x8a26}, {0x5333, 0x8d04, 0x8d04},
};
// Vendors whose adapters warn only when listed below.
constexpr uint32_t kKnownVendors[] = {0x1002, 0x10de, 0x8086};
// The software device reports no adapter (vendor 0): it draws everything
// and is treated as a known vendor's.
constexpr uint32_t kNoAdapterVendor = 0;
// Warned about once per device id.
constexpr AdapterRange kWarnOnce[] = {
    {0x1002, 0x4337, 0x4337}, {0x1002, 0x4c59, 0x4c5a}, {0x1002, 0x4c57, 0x4c57}, {0x1002, 0x5159, 0x515a},
    {0x1002, 0x5144, 0x5144}, {0x1002, 0x5157, 0x5157}, {0x8086, 0x7800, 0x7800}, {0x8086, 0x7120, 0x712a},
    {0x8086, 0x1132, 0x1132}, {0x8086, 0x2562, 0x2562}, {0x8086, 0x3582, 0x3582}, {0x8086, 0x2572, 0x2572},
    {0x10de, 0x100, 0x10f},   {0x10de, 0x110, 0x11f},   {0x10de, 0x150, 0x15f},
};

template <size_t N>
bool Listed(const AdapterRange (&table)[N], uint32_t vendor, uint32_t deviceId) {
    for (const AdapterRange &r : table) {
        if (r.vendor == vendor && deviceId >= r.first && deviceId <= r.last)
            return true;
    }
    return false;
}

bool KnownVendor(uint32_t vendor) {
    if (vendor == kNoAdapterVendor)
        return true;
    for (uint32_t known : kKnownVendors) {
        if (known == vendor)
            return true;
    }
    return false;
}

}  // namespace

uint32_t UiAdapterWarns(uint32_t vendor, uint32_t deviceId, uint32_t lastDevice, bool *remember) {
    *remember = false;
    if (Listed(kAlwaysWarn, vendor, deviceId))
        return 1;
    if (lastDevice == deviceId)
        return 0;
    *remember = true;
    if (!KnownVendor(vendor))
        return 1;
    return Listed(kWarnOnce, vendor, deviceId) ? 1 : 0;
}

uint32_t UiCheckAdapter(HGrDevice device) {
    const uint32_t deviceId = GrDeviceGetParam(device, kGrParamPciDevice);
    const uint32_t vendor = GrDeviceGetParam(device, kGrParamPciVendor);
    bool remember = false;
    const uint32_t warns = UiAdapterWarns(vendor, deviceId, PrefGetEnum(kPrefEnumLastDevice), &remember);
    if (remember)
        PrefSetEnum(kPrefEnumLastDevice, deviceId);
    if (!warns)
        return 1;
    // The question must not hide behind a full-screen game window.
    auto *window = static_cast<PlatWindow *>(GrDeviceGetWindow(device));
    OsWindowMinimize(window);
    if (!AlertAsk(ConstTxtEmbGet(kWarningText), ConstTxtEmbGet(kQuestionText), kWarningLink))
        return 0;
    OsWindowRestore(window);
    return GrDeviceApplySettings(device);
}
