// Screen post-processing: bloom, a tint with saturation change, a wave
// distortion and a motion trail over the rendered frame, all scaled by one
// master intensity that fades in and out. Callers set targets; every frame
// PostProcUpdate moves each value toward its target with a critically
// damped step, and PostProcRender draws the frame's models through the
// full-screen passes the values need, or plainly (with the fallback glow
// quad) when the device cannot post-process.
//
// One screen, one set of module state. Thread rules: the render thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Gr/GrApi.h"

// Device capabilities decide whether the passes run; prepares the targets
// and pass constants when they do. After the device exists.
void PostProcInit();
// Releases the passes, targets and the fallback quad; the state as reset.
void PostProcShutdown();
uint32_t PostProcIsReady();
// Mode 0, every channel off, defaults back, master intensity 0.
void PostProcReset();
void PostProcFadeIn(float seconds);
// seconds 0: the intensity drops to 0 at once (its velocity stays).
void PostProcFadeOut(float seconds);
// mode 1: the alternate bloom composite and the weaker fallback glow.
void PostProcSetBase(uint32_t mode, float baseBloom);
// color: ARGB (bytes B, G, R, A); the environment's tint colour, amount and
// blend.
void PostProcSetDefaults(uint32_t color, float amount, float saturation);
void PostProcSetBloom(float level);
void PostProcSetDistortion(float amplitude, float frequency, float speed);
void PostProcSetMotionBlur(float amount, float blend);
void PostProcSetTint(uint32_t color, float amount, float saturation);
// Once per frame by the view that owns the frame.
void PostProcUpdate(float seconds);
// No effect is fading in or out: every render of the same models gives the
// same picture while the settings stay (a change of them counts as a change
// to what frames draw, GrMarkChanged).
uint32_t PostProcIsSteady();
// Instead of a plain render of the frame's models: clears (colour, and depth
// when clear is set), draws models and overlay (null or empty for none).
void PostProcRender(const CArray<HGrModel> *models, const CArray<HGrModel> *overlay, uint32_t clear,
                    const uint32_t *color);

// Render-target slots: 0 the device's own target (no texture), 1 and 2 a
// quarter of the device size, 3 and 4 full size. Null for slot 0 or a slot
// that does not exist. The props sample them too.
HGrTexture PostProcGetTarget(uint32_t slot);
