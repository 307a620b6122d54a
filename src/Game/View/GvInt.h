// Game view: what the folder's files share.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Game/View/GvApi.h"

// The map view's walk (GvWalk.cpp). Step, each frame before the map's
// update: the first one begins the walk when the current map has pathing
// data and both walk locations and sound is on (GvWalkRunning); then the
// frame's time to the agents (fixedFrames: every frame lasts 1/60 s, seconds
// is ignored) and the walker's cube and sound moved (eye and forward: the
// camera, where the listener stands from the start). Listen, after the map's
// update: the listener at the camera and the sound update; Draw appends the
// cube's models to the frame's draw list. End stops the sounds, removes the
// agents and lets the next Step begin again.
void GvWalkStep(float seconds, uint32_t fixedFrames, const Vec3 &eye, const Vec3 &forward);
void GvWalkListen(const Vec3 &eye, const Vec3 &forward);
void GvWalkDraw(CArray<void *> *list, float seconds);
void GvWalkEnd();

#if VD_TEST_BUILD
// In place of the event context's quit (null: that quit again).
void GvMapViewSetQuitForTest(void (*quit)());
#endif
