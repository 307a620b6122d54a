// Game view: what the folder's files share.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Gr/GrTrans.h"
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

// The map view's numbers as its last frame drew them ("map view: ...").
void GvSceneNote(char *note, size_t size);
// The same line for any camera: the clear colour, the device's fog, the
// map's lighting, then the view and projection rows as drawn.
void GvSceneNoteOf(char *note, size_t size, uint32_t clearColor, const GrTransform &view,
                   const GrTransform &projection);

// The entry's start point and heading while a game map is open (1), else 0.
uint32_t GvGameStart(Vec2 *at, float *heading);

#if VD_TEST_BUILD
// In place of the event context's quit (null: that quit again).
void GvMapViewSetQuitForTest(void (*quit)());
#endif
