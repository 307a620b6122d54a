// A current graphics device for the transform tests: the view records need
// one, and the perspective for the device reads its width and height.
#pragma once

#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Gr/GrTransInt.h"

// The recording back end behind the test device; one per test program.
inline GrRecorder &GrTestBackEnd() {
    static GrRecorder recorder;
    return recorder;
}
inline HGrDevice &GrTestDevice() {
    static HGrDevice device = nullptr;
    return device;
}

// Ends the test device, if any.
inline void GrTestCloseDevice() {
    if (GrTestDevice()) {
        HandleClose(HandleOf(GrTestDevice()));
        GrTestDevice() = nullptr;
    }
    GrDdiResetForTest();
    GrRecorder::ForType(kDdiTypeDx8) = nullptr;
}

// Makes a device reporting width x height current (parameters 10 and 11 of
// its active display mode).
inline void GrTestUseDevice(uint32_t width, uint32_t height) {
    GrTestCloseDevice();
    GrTestBackEnd().Clear();
    GrTestBackEnd().Register(kDdiTypeDx8);
    HGrDevice device = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
    ASSERT_TRUE(device);
    GrTestDevice() = device;
    GrDeviceSetMode(device, kGrModeWindowed);
    GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamWidth, width);
    GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamHeight, height);
}

// The stacks as at start-up, no cached or pooled view record, no device.
inline void GrTestEndDevice() {
    GrTransResetForTest();
    GrTransFlushFrustums();
    GrTestCloseDevice();
    GrIdResetForTest();
}
