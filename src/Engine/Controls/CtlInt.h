// Values every control shares.
#pragma once

#include <cstdint>

// Flat-colour and image materials of the controls' own drawing.
inline constexpr uint32_t kCtlColorMaterialFlags = 0x3E0;

// Modifier bits of the frame system's key and mouse messages.
enum : uint32_t { kCtlModAlt = 1, kCtlModCtrl = 2, kCtlModShift = 4 };
