// The bundle slot: the HUD's child 11 ("Bundle"), one button shown while
// the controlled character holds a bundle, which drops it when clicked.
//
// Thread rules: the UI thread only; no locks.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

uintptr_t GmBundleProc(const FrameMsg *msg, uintptr_t value, void *out);

inline constexpr uint32_t kGmBundleButton = 0;
inline constexpr float kGmBundleFadeSeconds = 0.15f;
