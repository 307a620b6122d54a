// The avatar interface as the character client calls it: in its least form
// until the avatars are built. Every call is recorded (test builds keep the
// record) and nothing is drawn; AvIsCinematicRunning answers 0.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

// Character avatars by agent id.
void AvCharCreate(uint32_t agentId, uint32_t characterKey);
void AvCharCreatePlayer(uint32_t agentId, uint32_t characterKey, uint32_t playerNumber);
void AvCharRemove(uint32_t agentId);
void AvCharDataReset(uint32_t agentId);
// The relation class the avatar shows (1..6).
void AvCharEffect8(uint32_t agentId, uint32_t relation);
// The agent the avatar layer follows as the player's.
void AvSetPlayerAgent(uint32_t agentId);
uint32_t AvIsCinematicRunning();
// The attack timing of a character's avatar (both non-zero).
void AvCharSetAttackTiming(uint32_t agentId, uint32_t duration, uint32_t speed);
// Calls function when the avatar layer's action list reaches it: at once
// while the list is empty or not in use.
void AvQueueCallback(void (*function)());

#if VD_TEST_BUILD
// One recorded call: the operation's name and its arguments (unused ones 0).
struct AvCallForTest {
    const char *op;
    uint32_t args[3];
};
// The calls since the last clear, oldest first.
const AvCallForTest *AvCallsForTest(uint32_t *count);
void AvClearCallsForTest();
#endif
