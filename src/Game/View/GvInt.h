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

// The drawing of a scene of the game under the map view's frame: update, each
// frame before the map's update, gets the frame's seconds and gives the
// camera (eye, target), 1 while the scene has a map to draw; draw appends
// the scene's models to the frame's draw list. Begin makes the drawing
// frame under parent (filling it, asked to draw itself) and returns it;
// End destroys it. The map stays: the scene's owner releases it. Under a
// capture (UiCaptureRequested through the seam) every frame of the map and
// the models lasts 1/60 s. One scene at a time, never beside the map view.
struct GvScene {
    uint32_t (*update)(float seconds, Vec3 *eye, Vec3 *target);
    void (*draw)(CArray<void *> *list, float seconds);
};
HFrame GvSceneBegin(HFrame parent, const GvScene *scene);
void GvSceneEnd();
// The scene's numbers as its last frame drew them ("map view: ...").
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
