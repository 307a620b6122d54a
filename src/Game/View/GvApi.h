// Game view: the world the player looks at - the map view, its walk, and
// the game's map that the screen state machine loads for the game view
// frame (GmViewApi.h).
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
#include "Engine/Frame/FrApi.h"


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
// The game's map (GvGameMap.cpp), which the screen state machine loads and
// the game view frame (GmViewApi.h), its child 6, draws with the avatars.
// ---------------------------------------------------------------------------
// The map of an entry (a MsCliMapLoadMsg), which the screen state machine
// loads on UI_MSG_MAP_LOAD_BEGIN: a map open before is released, the new one
// opened, the agents' world set and the avatars entered; 0 when it does not
// open. Release leaves the avatars and unloads the map (nothing without
// one); Loaded is 1 while a map of the game is open.
uint32_t GvGameLoadMap(const void *mapLoad);
void GvGameReleaseMap();
uint32_t GvGameMapLoaded();
// The game view's state lines of a captured frame (the screens' frame
// count): the scene's numbers as the game view drew them, the camera, the
// mission and the avatars; nothing without a game view.
void GvGameNote(uint32_t frame);
// The inventory's state lines, as the player's inventory changes and at a
// capture: "Game: gold G", "Game: item I in bag B quantity Q", "Game: item
// I left bag B" (bags 0..4, the carried ones).
inline constexpr uint32_t kGvCarriedBags = 5;
void GvNoteGold(uint32_t gold);
void GvNoteItemPlaced(uint32_t item, uint32_t bag);
void GvNoteItemRemoved(uint32_t item, uint32_t bag);
// Installs the avatars' interface: the character client reaches the avatars
// through it from its first message on. Running is 1 while a game map is
// open (the avatars then step the agents).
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
