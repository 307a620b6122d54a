// A current graphics device for the transform tests: the view records need
// one, and the perspective for the device reads its width and height.
#pragma once

#include <cstdint>

#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrTransInt.h"

// Makes a device reporting width x height current (parameters 10 and 11 of
// its active display mode).
inline void GrTestUseDevice(uint32_t width, uint32_t height) {
    GrDeviceDesc desc{};
    desc.mode = kGrModeWindowed;
    desc.params[kGrParamWidth] = width;
    desc.params[kGrParamHeight] = height;
    GrDeviceSetCurrentForTest(&desc);
}

// The stacks as at start-up, no cached or pooled view record, no device.
inline void GrTestEndDevice() {
    GrTransResetForTest();
    GrTransFlushFrustums();
    GrDeviceSetCurrentForTest(nullptr);
}
