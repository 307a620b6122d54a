// Graphics core: the device that the rest of the program asks about.
//
// Only the device queries exist so far; the device itself, its window and
// the back ends come with the graphics module. Until one is created there
// is no current device and every query gives its "no device" answer.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

struct GrDevice;

// Display-mode indexes of GrDeviceGetMode.
enum : uint32_t {
    kGrModeFullScreen = 0,
    kGrModeWindowed = 2,
    kGrModeNoDevice = 3,
};

// Device queries (GrDeviceGetParam) used so far.
enum : uint32_t {
    kGrParamCaps = 19,
    kGrParamCount20 = 20,
    kGrParamCount21 = 21,
    kGrParamRefreshRate = 22,
    kGrParamVideoMemory = 25,
};
inline constexpr uint32_t kGrParamCount = 32;

// Nonzero when a current device exists.
uint32_t GrDeviceExists();
// The active display mode of device (null: the current one); 3 when there
// is no device.
uint32_t GrDeviceGetMode(const GrDevice *device);
// The value of a device query in the active display mode; 0 when unset or
// when there is no device.
uint32_t GrDeviceGetParam(const GrDevice *device, uint32_t query);
// The window of device (null: the current one); null while no device has a
// window (no device can be created yet).
struct PlatWindow;
PlatWindow *GrDeviceGetWindow(const GrDevice *device);

// ---------------------------------------------------------------------------
// Texture expansion of fetched compact textures ("QTEX").
// ---------------------------------------------------------------------------
template <typename T>
struct CArray;
// Expands a compact texture into output; pending (may be null) keeps the
// work record of an expansion done in steps. Until the image code exists the
// compact form stays as it is: output is left empty, a line is logged and
// the expansion reports success.
int GrImageExpandQtex(uint32_t size, const void *data, CArray<uint8_t> *output, void **pending);
