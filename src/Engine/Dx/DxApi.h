// The Direct3D 8 back end: the device back end of type 2. The graphics core
// reaches it only through its entry, which walks a buffer of device command
// records (Engine/Gr/GrDdi.h) on the one render thread; the back end reaches
// the core only through the callback table that DDI_CMD_INIT hands over.
//
// It runs on the software graphics device (Platform/D3d) bound at run time as
// "d3d8.dll", and owns the game window of each device through the window
// seam (Platform/PlatWindow.h): a real window when the host layer shows one,
// a seam window headless.
#pragma once

#include <cstdint>

#include "Engine/Gr/GrDdi.h"
#include "Platform/PlatWindow.h"

// The entry of type 2 (a DdiEntry).
DdiResult DxDdiEntry(uint32_t deviceId, uint32_t byteCount, const DdiCommand *records);
// Registers the entry with the core as type 2 (the program's start-up call).
void DxDdiRegister();
// Registers the Direct3D 9 back end's entry as type 3 beside it; the core
// then chooses type 3 wherever the adapter's capabilities allow it.
void Dx9DdiRegister();

// ---------------------------------------------------------------------------
// The input-method layer of the game window. The back end creates one
// input-method object per window, binds and unbinds it, tells it when the
// window goes full screen and relays DDI_CMD_IME operations 0..6 with the
// same numbers. Until an input-method layer installs its hooks the window
// runs in its "no IME" mode: every hook does nothing.
// ---------------------------------------------------------------------------
struct DxImeHooks {
    void *(*create)();                               // an object, or null
    void (*setWindow)(void *ime, PlatWindow *hwnd);  // binds it to the window
    void (*destroy)(void *ime, PlatWindow *hwnd);    // unbinds and frees it
    void (*setFullScreen)(uint32_t fullScreen);
    // Operation 0 off, 1 on, 2 close candidates a, 3 select a, b, 4 select
    // a, b with the page start, 5 cancel, 6 complete the composition.
    void (*command)(PlatWindow *hwnd, uint32_t operation, uint32_t a, uint32_t b);
};
// Null restores the "no IME" mode. The hooks must outlive their use.
void DxSetImeHooks(const DxImeHooks *hooks);

// Where the device information text goes once per process (the crash
// report's section by default; tests watch it). Null restores the default.
using DxReportSectionHook = void (*)(const char *title, const char *text);
void DxSetReportSectionHook(DxReportSectionHook hook);
