// What the walking control calls outside itself: the clock, the character
// client, the avatars, the map's ray, the camera, the keys and the tap
// timers. The program's table calls the real modules; tests install their
// own (GmWalkSetWorldForTest).
#pragma once

#include <cstdint>

#include "Base/rtl/Math.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Services/MsParams.h"

struct GmWalkWorld {
    uint32_t (*nowMs)();
    uint32_t (*playerAgent)(uint32_t player);
    uint32_t (*agentValid)(uint32_t agentId);
    void (*agentState)(AgentPosition *out, uint32_t agentId);
    // The avatar's velocity: non-zero while it still moves.
    float *(*agentMotion)(float out[3], uint32_t agentId);
    // The controlled character: its heading, state bit 0 and the orders.
    void (*facing)(float out[2]);
    uint32_t (*stateBit0)();
    void (*setVector)(float x, float y);
    void (*walkDirection)(const float direction[2], float forward, float distance, float side, uint32_t report);
    void (*walkTo)(const AgentPosition &point);
    void (*turn)(float rate);
    void (*stop)();
    void (*sendPoint)(const AgentPosition &point);
    // The ground under a screen point.
    Vec3 (*screenPoint)(uint32_t far, float x, float y);
    int (*castRay)(const Vec3 &origin, const Vec3 &direction, Vec3 *hit, uint32_t *plane);
    void (*markPoint)(const MapPoint &point);
    // 1 and the point of the current map's mission list 1 at index.
    uint32_t (*missionPoint)(uint32_t index, float out[2]);
    // The camera.
    void (*viewDir)(Vec3 *out);
    void (*camRequest)(uint32_t index, uint32_t value);
    uint32_t (*lookKeyHeld)();
    void (*resetTurnTimer)();
    // 1 while a key bound to the action is down.
    uint32_t (*actionDown)(uint32_t action);
    void (*addHotkey)(HFrame frame, uint32_t action, uint32_t flags);
    void (*tapTimerAdd)(uint32_t slot, float seconds);
    void (*tapTimerRemove)(uint32_t slot);
};
#if VD_TEST_BUILD
// Null restores the real one.
void GmWalkSetWorldForTest(const GmWalkWorld *world);
// The state as the process starts: zeroed, with nothing sent yet.
void GmWalkZeroForTest();
#endif

// Below this squared length a vector has no direction: it is never
// normalised (the fast reciprocal square root gives infinity for zero).
inline constexpr float kGmWalkMinLength2 = 1e-12f;

// 1 when a keyboard resend is due after elapsed ms for a squared change of
// direction.
uint32_t GmWalkResendDue(uint32_t elapsedMs, float change2);
