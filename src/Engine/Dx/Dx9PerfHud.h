// The performance overlay of the Direct3D 9 back end: the device's commands
// and steps around the shared overlay routines (DxPerfHud.h).
//
// Thread rules: the render thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "Engine/Dx/DxPerfHud.h"

struct Dx9Device;
struct DdiCmdPerfHud;
struct DdiCmdPerfHudDraw;

// DDI_CMD_PERF_HUD: 4 without a Direct3D device, 2 while lost, else 0. On
// makes the overlay (or shows it again), off hides it; graphs stay.
uint32_t Dx9PerfHudSwitch(Dx9Device *device, const DdiCmdPerfHud *cmd);
// DDI_CMD_PERF_HUD_DRAW: the sample goes to the overlay, shown or not.
uint32_t Dx9PerfHudSampleCmd(Dx9Device *device, const DdiCmdPerfHudDraw *cmd);
void Dx9PerfHudAddSample(Dx9PerfHud *hud, uint32_t deviceId, uint32_t graphId, const float *sample);
// The frame end's and the read back's step: the overlay's 2D state, the
// graph on show drawn in a scene of its own, and the drawing state told
// that the vertex format and stream are no longer what it set.
void Dx9PerfHudFinish(Dx9Device *device);
// Tab (backwards with Shift) and Alt with a character on the game window.
void Dx9PerfHudSelect(Dx9PerfHud *hud, uint32_t backwards);
void Dx9PerfHudKey(Dx9PerfHud *hud, uint32_t character);
// Release of id kind 7.
void Dx9PerfHudRemoveGraph(Dx9PerfHud *hud, uint32_t graphId);
void Dx9PerfHudDestroy(Dx9PerfHud *hud);
// A label texture of count lines on the device; null when it cannot be made.
IDirect3DTexture9 *Dx9PerfLabelTexture(IDirect3DDevice9 *d3d, const char16_t *const *lines, uint32_t count);
