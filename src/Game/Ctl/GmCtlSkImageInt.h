// What the skill image's files share: the overlay children's procedures,
// their order keys, and the rules the image decides its look by.
#pragma once

#include <cstdint>

#include "Const/ConstApi.h"
#include "Engine/Frame/FrApi.h"
#include "Game/Ctl/GmCtlApi.h"

// The overlays' procedures (the effect file and the capture burst's).
uintptr_t GmCtlSkCornerMarkProc(const FrameMsg *msg, uintptr_t value, void *out);   // child 0
uintptr_t GmCtlSkChargeProc(const FrameMsg *msg, uintptr_t value, void *out);       // child 1
uintptr_t GmCtlSkCaptureProc(const FrameMsg *msg, uintptr_t value, void *out);      // child 2
uintptr_t GmCtlSkCountdownProc(const FrameMsg *msg, uintptr_t value, void *out);    // child 3
uintptr_t GmCtlSkWashProc(const FrameMsg *msg, uintptr_t value, void *out);         // child 4
uintptr_t GmCtlSkFrameProc(const FrameMsg *msg, uintptr_t value, void *out);        // child 5
uintptr_t GmCtlSkHotkeyProc(const FrameMsg *msg, uintptr_t value, void *out);       // child 6
uintptr_t GmCtlSkPlaceholderProc(const FrameMsg *msg, uintptr_t value, void *out);  // child 7
uintptr_t GmCtlSkGlowProc(const FrameMsg *msg, uintptr_t value, void *out);         // child 8
uintptr_t GmCtlSkAnimProc(const FrameMsg *msg, uintptr_t value, void *out);         // child 9
uintptr_t GmCtlSkActiveMarkProc(const FrameMsg *msg, uintptr_t value, void *out);   // child 10
uintptr_t GmCtlSkPlainProc(const FrameMsg *msg, uintptr_t value, void *out);        // child 11
uintptr_t GmCtlSkClockProc(const FrameMsg *msg, uintptr_t value, void *out);        // child 12
uintptr_t GmCtlSkBadgesProc(const FrameMsg *msg, uintptr_t value, void *out);       // child 13
uintptr_t GmCtlSkHaloProc(const FrameMsg *msg, uintptr_t value, void *out);         // child 14

// The overlays' own messages.
enum GmSkChargeMsg : uint32_t { kGmSkChargeFraction = 70, kGmSkChargeFlash = 71 };
enum GmSkCountdownMsg : uint32_t { kGmSkCountdownColor = 70, kGmSkCountdownValue = 71 };
enum GmSkHotkeyMsg : uint32_t { kGmSkHotkeyKey = 70 };
enum GmSkClockMsg : uint32_t { kGmSkClockValue = 70 };
enum GmSkBadgesMsg : uint32_t { kGmSkBadgesUnmet = 70, kGmSkBadgesSet = 71 };
VD_UI_PAYLOAD(kGmSkChargeFraction, const float *)
VD_UI_PAYLOAD(kGmSkChargeFlash, const float *)
VD_UI_PAYLOAD(kGmSkCountdownColor, uint32_t)
VD_UI_PAYLOAD(kGmSkCountdownValue, const float *)
VD_UI_PAYLOAD(kGmSkHotkeyKey, uint32_t)
VD_UI_PAYLOAD(kGmSkClockValue, const float *)
VD_UI_PAYLOAD(kGmSkBadgesUnmet, UiNoData)
VD_UI_PAYLOAD(kGmSkBadgesSet, const GmSkBadges *)


// The charge meter's flashing, apart from its frame: the part of the
// state a tick changes.
struct GmSkChargeFlash {
    float timeLeft = __builtin_inff();
    float nextToggle = 0;
    uint32_t hidden = 0;
};
// message 71
void GmCtlSkChargeFlashStart(GmSkChargeFlash *flash, float seconds);
// One tick; 1 when the fill's visibility changed.
uint32_t GmCtlSkChargeFlashTick(GmSkChargeFlash *flash, float dt);

// The capture burst's brightness at a time (0..1) and the byte all four
// colour bytes take.
float GmCtlSkCaptureEnvelope(float time);
uint32_t GmCtlSkCaptureByte(float time);

#if VD_TEST_BUILD
// The time every charge meter and animation starts its phase at, in place of
// a random one (negative: random again).
void GmCtlSkFxFixPhaseForTest(float time, uint32_t cell);
#endif
