// The promotion panel: advertises an account feature, as a plain offer
// (mode 0), an offer that expires at a date (mode 1) or a countdown (mode
// 2), its text composed from the account tables by the feature and the
// region row and refreshed every second while its time runs. The text's
// link opens a retailer's page (features 79 and 81) or asks the root screen
// for its confirmation dialog and closes the panel (every other feature).
// The game view makes it as its child 270 on the promotion messages.
//
// Thread rules: the UI thread only; no locks.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"
#include "Game/Ctl/GmCtlApi.h"

uintptr_t GmPromotionProc(const FrameMsg *msg, uintptr_t value, void *out);

// Its creation value is a GmPromotionParam (Game/Ctl/GmCtlApi.h).
inline constexpr uint32_t kGmPromotionChild = 270;
inline constexpr uint32_t kGmPromotionText = 0;     // the panel's markup text
inline constexpr uint32_t kGmPromotionNoFeature = 132;
inline constexpr uint32_t kGmPromotionNoRegion = 10;
inline constexpr float kGmPromotionWidth = 400.0f;

// What the panel asks of floors it cannot include; the program registers
// them. Null members: the account list's counts (GcAccountListGetCount),
// no account region (10), no retailer page (empty) and UrlShellOpen.
struct GmPromotionServices {
    uint32_t (*featureCount)(uint16_t feature);
    uint32_t (*accountRegion)();
    // The page of retailer 0 or 1; empty or null when none is configured.
    const char *(*retailerPage)(uint32_t retailer);
    void (*openPage)(const char *address);
};
void GmPromotionSetServices(const GmPromotionServices *services);
