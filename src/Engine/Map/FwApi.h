// Fireworks show: a sky-wide particle display the environment runs while a
// mission asks for one. The show plays its sound, launches rockets from the
// ground to random points of the sky, bursts them into coloured sparks and
// lights the scene in the colour of the latest burst. It is one model of
// four camera-facing particle lists and a list of emitters that spawn
// particles.
//
// Its random numbers come from the process-wide 15-bit generator
// (RtlRand), so a show seeded alike repeats exactly.
//
// Thread rules: the calling event context's thread (an interactive one:
// the show makes graphics objects).
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"

struct FwShow;

// textures: the four particle textures (list order; a null or empty name
// gives plain white particles); sound: null or empty for none; palette 0 or
// 1. REQUIRES: a graphics device.
FwShow *FwCreate(const char16_t *const *textures, const char16_t *sound, uint32_t palette);
// Null does nothing.
void FwDestroy(FwShow *show);
// One frame: spawns, moves and draws. target: the camera's target;
// viewDirection: unit, the quads face it.
void FwUpdate(FwShow *show, float seconds, const Vec3 &target, const Vec3 &viewDirection);
// Appends the show's model (a graphics model) to a model list.
void FwAddToList(FwShow *show, CArray<void *> *models);
