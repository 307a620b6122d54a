// The graphics core's inside: what a device reports, and the test hook that
// sets one up. For the folder and its tests only.
#pragma once

#include <cstdint>

#include "Engine/Gr/GrApi.h"

// What a device reports, as a test sets it up.
struct GrDeviceDesc {
    uint32_t mode;
    uint32_t params[kGrParamCount];
};
// Test seam: makes a device reporting desc current (null: none).
void GrDeviceSetCurrentForTest(const GrDeviceDesc *desc);
