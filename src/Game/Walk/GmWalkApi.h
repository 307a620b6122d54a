// The walking control: the player's movement input in the game view (the
// movement keys with their optional double tap, the move vector, a click on
// the ground and left-button steering) turned once a frame into movement
// orders for the controlled character: a far target in the wanted
// direction, a turn rate, a stop, or nothing. The orders go through the
// character client, which moves the agent at once and tells the game
// server; the camera hears through its mode requests 3, 4 and 6.
//
// The game view owns every call (through the hooks the program registers).
//
// Thread rules: the UI thread only; one state for the process.
#pragma once

#include <cstdint>

#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrApi.h"

// The key actions the control takes.
enum GmWalkAction : uint32_t {
    kGmWalkStrafeLeft = 145,
    kGmWalkStrafeRight = 146,
    kGmWalkTurnLeft = 162,
    kGmWalkTurnRight = 163,
    kGmWalkBackward = 172,
    kGmWalkForward = 173,
    kGmWalkTurnAroundKey = 177,
    kGmWalkAutorun = 183,
};

// The frame system's mouse button bits (1 << button id: 0 left, 1 right,
// 2 middle).
inline constexpr uint32_t kGmWalkButtonLeft = 1;
inline constexpr uint32_t kGmWalkButtonRight = 2;
inline constexpr uint32_t kGmWalkButtonMiddle = 4;

// Resets the control and takes the player (0: none).
void GmWalkSetPlayer(uint32_t player);
// Resets the control, clears the options and forgets the player.
void GmWalkClear();
// Releases every key and button, ends steering, the move vector and the
// turn-around; keeps the options, the player and what was sent last.
void GmWalkReset();
// The double-tap option on the forward and backward keys.
void GmWalkSetDoubleTap(uint32_t on);
// The eight key actions, as hotkeys of the frame with any modifiers.
void GmWalkRegisterKeys(HFrame frame);
// A key action pressed or released: handled 1 when it is the control's.
void GmWalkKeyDown(uint32_t action, uint32_t *handled);
void GmWalkKeyUp(uint32_t action, uint32_t *handled);
// The double-tap window of a slot ended. REQUIRES: slot <= 6.
void GmWalkTapTimer(uint32_t slot);
void GmWalkTurnAround();
// The move vector (x to the right, y forward, relative to the camera's
// heading; only its direction counts).
void GmWalkSetMoveVector(float x, float y);
// A left click on the ground at the screen point.
void GmWalkClickToMove(float x, float y);
// The left button pressed while another is held, and released.
void GmWalkSteerBegin();
void GmWalkSteerEnd();
// After every mouse button press (pressed 1) and release.
void GmWalkMouseButtons(uint32_t buttons, uint32_t pressed);
void GmWalkMouseMove(float x, float y);
void GmWalkAutorunOff();
// Walks to the point, the keyboard's orders held back until the next input.
void GmWalkGoToPoint(const AgentPosition &point);
// The ground under the screen point, and the current map's mission point
// of list 1 with that index, told to the game server as a map point.
void GmWalkSendCursorPoint(float x, float y);
void GmWalkSendMissionPoint(uint32_t index);
// The frame's decision; seconds since the last tick.
void GmWalkTick(float seconds);
// Holds the keyboard's orders back (and autorun off) until the next input.
void GmWalkSuspend();
