// The OpenGL device (src/Platform/Gl): installing it lets a new Direct3D
// device draw through OpenGL when a 3.3 core context opens (EGL without a
// surface), else the software device draws; PlatD3dSetDeviceChoice and
// VD_DEVICE=soft|gl force one (Platform/D3d/PlatD3dEngine.h).
#pragma once

#include <cstdint>

void PlatGlInstall();
// Passes over the same vertices (an opaque first pass writing depth, later
// ones testing EQUAL and blended over it) are drawn as one program on the
// OpenGL device (on by default); off draws them one by one, as they come.
void PlatGlSetPassFusion(bool on);
// Draws made of several passes as one program since start-up.
uint64_t PlatGlFusedDraws();
// True when a GL driver's renderer string (GL_RENDERER) names a rasteriser
// that runs on the processor (Mesa's llvmpipe, softpipe, swrast), whose
// texture sampling and presentation cost processor time a graphics card
// does not. Null: false.
bool PlatGlRunsOnProcessor(const char *glRenderer);
