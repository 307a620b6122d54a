// The front end's graphics device: its creation and the choice of a display
// mode from the preferences, the options and what the display offers.
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "App/ParamApi.h"
#include "App/PrefApi.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrApi.h"
#include "Ui/UiInt.h"

namespace {

// The one depth a saved full-screen size is looked up with. A size the display lists at other
// depths but not at 24 bits counts as not offered, and the safe size takes its place.
constexpr uint32_t kFullScreenDepth = 24;
constexpr uint32_t kSafeWidth = 800;
constexpr uint32_t kSafeHeight = 600;
constexpr uint32_t kBorderlessFromWindowedFullscreen = 2;

// The display's modes: the sorted distinct refresh rates of every (width,
// height, depth). Local to one device creation.
using ModeKey = std::tuple<uint32_t, uint32_t, uint32_t>;
using ModeTable = std::map<ModeKey, std::vector<uint32_t>>;

// Asks for mode 0, 1, 2 and so on until the device answers zero. Entries that differ in nothing
// but the refresh rate share one key, so a mode listed with 60, 75 and 60 again ends as {60, 75}.
ModeTable EnumerateModes(uint32_t type) {
    ModeTable table;
    uint32_t width = 0, height = 0, bits = 0, refresh = 0;
    for (uint32_t i = 0; GrDeviceEnumModes(type, 0, i, &width, &height, &bits, &refresh); ++i) {
        std::vector<uint32_t> &rates = table[ModeKey{width, height, bits}];
        // Inserting at the lower bound keeps the rates sorted and free of duplicates.
        // UiCreateDevice relies on the order, since it looks for the saved rate with a binary
        // search.
        const auto at = std::lower_bound(rates.begin(), rates.end(), refresh);
        if (at == rates.end() || *at != refresh)
            rates.insert(at, refresh);
    }
    return table;
}

// The last attempts, in order, after both preferred modes failed.
struct FallbackMode {
    uint32_t width, height, depth;
};
constexpr FallbackMode kFallbacks[] = {
    {1024, 768, 32}, {1024, 768, 16}, {800, 600, 32}, {800, 600, 16}, {640, 480, 16},
};

}  // namespace

// Returns nonzero once a mode was applied. *out is null when no device could be created, but it is
// set when a device exists and every mode failed; the caller then still has to close the handle,
// as UiStart does.
uint32_t UiCreateDevice(HGrDevice *out, uint32_t safeModeChord) {
    *out = nullptr;
    HGrDevice device = GrDeviceCreate(ParamGetFlag(kParamDx8) ? kDdiTypeDx8 : kDdiTypeChoose, 0, nullptr);
    if (!device)
        return 0;
    *out = device;
    LogPrintf(1, "Ui: graphics back end of type %u", GrDeviceGetType(device));

    const ModeTable modes = EnumerateModes(GrDeviceGetType(device));
    // These values stand when the safe-mode chord was held or the saved size is not in the table.
    // A refresh of 0 asks for the default rate.
    uint32_t width = kSafeWidth, height = kSafeHeight, refresh = 0;
    const auto saved = modes.find(
        ModeKey{PrefGetEnum(kPrefEnumScreenSizeX), PrefGetEnum(kPrefEnumScreenSizeY), kFullScreenDepth});
    if (saved != modes.end() && !safeModeChord) {
        width = std::get<0>(saved->first);
        height = std::get<1>(saved->first);
        // A saved rate the mode does not offer becomes the default rather
        // than a failure.
        const uint32_t wanted = PrefGetEnum(kPrefEnumRefresh);
        if (std::binary_search(saved->second.begin(), saved->second.end(), wanted))
            refresh = wanted;
    }

    // Both parameter sets are filled before a mode is chosen, because a failed full-screen attempt
    // goes on to the windowed one and needs its values ready.
    GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamWindowX, PrefGetEnum(kPrefEnumWindowPosX));
    GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamWindowY, PrefGetEnum(kPrefEnumWindowPosY));
    GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamWidth, PrefGetEnum(kPrefEnumWindowSizeX));
    GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamHeight, PrefGetEnum(kPrefEnumWindowSizeY));
    GrDeviceSetModeParam(device, kGrModeFullScreen, kGrParamWidth, width);
    GrDeviceSetModeParam(device, kGrModeFullScreen, kGrParamHeight, height);
    GrDeviceSetModeParam(device, kGrModeFullScreen, kGrParamRefresh, refresh);
    GrDeviceSetModeParam(device, kGrModeFullScreen, kGrParamColorDepth, kFullScreenDepth);
    for (uint32_t set : {kGrModeWindowed, kGrModeFullScreen}) {
        GrDeviceSetModeParam(device, set, kGrParamGamma, PrefGetEnum(kPrefEnumFullscreenGamma));
        GrDeviceSetModeParam(device, set, kGrParamVerticalSync, PrefGetFlag(kPrefFlagVerticalSync));
        GrDeviceSetModeParam(device, set, kGrParamMultiSample, PrefGetValue(kPrefValueMultiSample));
        GrDeviceSetModeParam(device, set, kGrParamShaderQuality, PrefGetValue(kPrefValueShaderQuality));
        GrDeviceSetModeParam(device, set, kGrParamTexFilter, PrefGetEnum(kPrefEnumTexFilterMode));
    }
    GrDeviceSetTitle(device, u"Vendral");

    const bool windowed = PrefGetFlag(kPrefFlagWindowed) || ParamGetFlag(kParamWindowed);
    // kParamMce asks for full screen even when the preference or the option says windowed. Failure
    // here does not return; it falls through to the windowed attempt.
    if (ParamGetFlag(kParamMce) || !windowed) {
        GrDeviceSetMode(device, kGrModeFullScreen);
        if (GrDeviceApplySettings(device))
            return 1;
    }

    // Windowed: chosen, or full screen failed. The older borderless setting
    // is converted once.
    if (PrefGetFlag(kPrefFlagWindowedFullscreen)) {
        // Written before the borderless preference is read below, so the converted value takes
        // effect in this same start. Clearing the old flag keeps a later start from overwriting
        // the player's choice.
        PrefSetEnum(kPrefEnumScreenBorderless, kBorderlessFromWindowedFullscreen);
        PrefSetFlag(kPrefFlagWindowedFullscreen, 0);
    }
    GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamBorderless, PrefGetEnum(kPrefEnumScreenBorderless));
    GrDeviceSetMode(device, kGrModeWindowed);
    if (GrDeviceApplySettings(device))
        return 1;

    // Whatever the display still takes, from the largest mode down.
    GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamMultiSample, 0);
    // Multisampling and a particular refresh rate are given up for all the fallbacks, so that size
    // and depth are all that vary between attempts.
    GrDeviceSetModeParam(device, kGrModeFullScreen, kGrParamMultiSample, 0);
    GrDeviceSetMode(device, kGrModeFullScreen);
    GrDeviceSetModeParam(device, kGrModeFullScreen, kGrParamRefresh, 0);
    uint32_t applied = 0;
    // Stops at the first mode that applies. If 1024x768 fails at both depths and 800x600 at 32
    // bits works, the last two entries are not tried; if all five fail, the result is 0.
    for (const FallbackMode &m : kFallbacks) {
        GrDeviceSetModeParam(device, kGrModeFullScreen, kGrParamWidth, m.width);
        GrDeviceSetModeParam(device, kGrModeFullScreen, kGrParamHeight, m.height);
        GrDeviceSetModeParam(device, kGrModeFullScreen, kGrParamColorDepth, m.depth);
        applied = GrDeviceApplySettings(device);
        if (applied)
            break;
    }
    return applied;
}
