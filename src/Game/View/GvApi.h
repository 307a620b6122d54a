// Game view: the world the player looks at - the map view, its walk, and
// the game scene (the log-in, the controlled character's camera and the
// avatars) that stands in for the front end's automatic log-in and the game
// screen until they exist.
//
// The front end, a floor above, starts and ends the view; what the view
// needs of floors above it (the capture seam) is registered by the program
// at start-up, never included.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"

struct MainStartBlock;

// ---------------------------------------------------------------------------
// The capture seam the view offers each frame's end to. begin reads the
// request; frame, at each frame's end before it is presented, writes the
// picture when the frame (1 the first) is the asked one and returns 1 then
// (the view quits), note ending its log line; requested is 1 when a frame
// was asked for, frameAsked that frame (0 without a capture); end forgets
// the request. The program registers the front end's (MainHooks.cpp);
// without one nothing is captured. Before the view begins; null removes it.
// ---------------------------------------------------------------------------
struct GvCaptureSeam {
    void (*begin)();
    uint32_t (*frame)(uint32_t frame, const char *note);
    uint32_t (*requested)();
    uint32_t (*frameAsked)();
    void (*end)();
};
void GvSetCaptureSeam(const GvCaptureSeam *seam);

// ---------------------------------------------------------------------------
// The game scene: with the options "email", "password" and "character" the
// map view shows it in place of the start-up screen. begin starts it with
// the front end's start block (0: it cannot, the program quits); update,
// each frame before the map's update, gets the frame's seconds and gives the
// camera (eye, target): 1 once the scene has a map open, 0 while it has none
// (nothing is drawn, the frame is not counted); draw appends the scene's
// models to the frame's draw list; note, at the captured frame, logs the
// scene's state; end runs at the view's end. Frames count from the first
// one drawn with the map open.
// ---------------------------------------------------------------------------
struct GvGameScene {
    uint32_t (*begin)(const MainStartBlock *block);
    uint32_t (*update)(float seconds, Vec3 *eye, Vec3 *target);
    void (*draw)(CArray<void *> *list, float seconds);
    void (*note)(uint32_t frame);
    void (*end)();
};
// Before the view begins; null removes it.
void GvSetGameScene(const GvGameScene *scene);
// The registered game scene, null when none.
const GvGameScene *GvGetGameScene();
// Installs the avatars' interface (the character client reaches the
// avatars through it from its first message on) and registers the game
// scene (GvScene.cpp). Running is 1 once the scene began (the avatars then
// step the agents).
void GvGameRegister();
uint32_t GvGameRunning();

// ---------------------------------------------------------------------------
// The map view (GvMapView.cpp), shown in place of the start-up screen with
// the option "map": Begin opens the map the option names (a decimal archive
// file id or a path) and starts drawing it; 0 when the map does not open.
// Begin needs the frame system started; End closes the view and the map.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kGvMapClearColor = 0xFF203040;  // until the map gives its own
inline constexpr float kGvMapFieldOfView = 0.6f;          // vertical, radians
// Past the environment's sky domes (radius 33,941 around the map's origin),
// which a nearer far plane would cut away.
inline constexpr float kGvMapFarDistance = 40000.0f;
inline constexpr uint32_t kGvMapNameUnits = 260;
uint32_t GvMapViewBegin(const char16_t *option);
// The map view of the registered game scene (GvSetGameScene), begun with the
// start block: no map of its own; the scene opens one and places the camera.
// 0 when no scene is registered or it does not begin.
uint32_t GvMapViewBeginGame(const MainStartBlock *block);
void GvMapViewEnd();
uint32_t GvMapViewFrames();  // frames drawn
// The map name of an option's value: a decimal id of 1..kFileMaxId becomes
// the archive file's pseudo name, anything else is a path copied whole. 0
// for an empty value or one that does not fit out's units.
uint32_t GvMapViewName(const char16_t *option, char16_t *out, uint32_t units);

// 1 while the map view's walk steps the agents itself (a frame's time to
// the agents and to their server clock at once): the tick handler then
// leaves them alone.
uint32_t GvWalkRunning();
