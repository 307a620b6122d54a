// The benchmarks' graphics-core device: the Direct3D 8 back end over the
// software device, windowed at the given size, settings applied.
#pragma once

#include <cstdint>

#include "Engine/Dx/DxApi.h"
#include "Engine/Gr/GrApi.h"

inline HGrDevice BenchGrDeviceOpen(uint32_t width, uint32_t height) {
    DxDdiRegister();
    HGrDevice device = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
    GrDeviceSetMode(device, kGrModeWindowed);
    GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamWidth, width);
    GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamHeight, height);
    GrDeviceApplySettings(device);
    return device;
}
