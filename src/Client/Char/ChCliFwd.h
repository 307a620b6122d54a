// The forwarded character messages and the character commands: the seam
// through which both reach modules outside the character client (the
// content downloader, preferences, the mission's instance type, the map
// rectangle and pathing, the agents' resync, item quantities), and the
// least forms of the hero, observer, score and team modules the messages
// are forwarded to until those modules exist. Only the character client
// and its tests include this header.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Engine/Agent/AgApi.h"
#include "Engine/Services/MsParams.h"

// The program's table calls the real modules; tests install their own.
struct ChCliCmdWorld {
    // Asks the content downloader for one archive file.
    void (*queueFile)(uint32_t fileId);
    void (*prefSetEnum)(uint32_t index, uint32_t value);
    void (*prefSetFlag)(uint32_t index, uint32_t value);
    uint32_t (*instanceType)();
    void (*mapRect)(MapRect *rect);
    // 1 when pathing data lies at or near the position.
    uint32_t (*pathIsNear)(const AgentPosition &position);
    // Every display agent copies its server agent again.
    void (*resyncAll)();
    // The item's current quantity.
    uint32_t (*itemQuantity)(uint32_t itemId);
};
const ChCliCmdWorld &ChCliCmdRealWorld();

// DnQueueFiles flags of a file the server names: urgent, with its
// dependencies.
inline constexpr uint32_t kChCliFileRequestFlags = 20;

// UI messages of the forwarded messages' own handlers.
inline constexpr uint32_t UI_MSG_SKILL_BIT = 0x100000a2;       // {skill, agent, flag}
inline constexpr uint32_t UI_MSG_SKILL_CAPTURE = 0x10000053;   // none
inline constexpr uint32_t UI_MSG_SKILL_BAR_D7 = 0x10000054;    // the first field itself
inline constexpr uint32_t UI_MSG_DECK_RESET = 0x10000061;      // the value itself
inline constexpr uint32_t UI_MSG_SKILLS_CHANGED = 0x1000005e;  // {value}
inline constexpr uint32_t UI_MSG_SCORE_SET = 0x10000158;       // none
inline constexpr uint32_t UI_MSG_SCORE_UPDATE = 0x10000159;    // {the score's current value}

// The preferences a deck reset writes.
inline constexpr uint32_t kChCliPrefDeckEnum = 34;
inline constexpr uint32_t kChCliPrefDeckEnum2 = 35;
inline constexpr uint32_t kChCliPrefDeckEnum2Value = 20;
inline constexpr uint32_t kChCliPrefDeckFlagFirst = 73;
inline constexpr uint32_t kChCliPrefDeckFlagLast = 77;

// The most score words one staging run keeps: 0xc0 appends at most 64 a
// message; a server that never sends 0xc2 or 0xc3 must not grow it for ever.
inline constexpr uint32_t kChCliScoreStagingMax = 16384;

// ---------------------------------------------------------------------------
// Least forms (heroes, observer, score, the team client's message 0x35):
// they keep nothing and post nothing; test builds record every call.
// ---------------------------------------------------------------------------
void ChCliHeroSetMode(uint32_t agentId, uint32_t value);
void ChCliHeroSetTarget(uint32_t agentId, uint32_t second);
void CommandMoveToPoint(uint32_t agentId, const AgentPosition *position);
void HeroActivate(uint32_t hero, uint32_t agentId, uint32_t inventoryId, uint32_t mode);
// values: the seven values; first and second: five words each; name null
// when none.
void HeroDataAdd(uint32_t hero, const uint32_t *values, uint32_t value, const uint32_t *first,
                 const uint32_t *second, const char16_t *name);
void HeroDeactivate(uint32_t agentId);
void HeroDisable(uint32_t hero);
void HeroEnable(uint32_t hero);
void HeroSetValue(uint32_t hero, uint32_t value);
void ChCliHeroRemoveAgent(uint32_t agentId);
void ChCliObserverFollow(uint32_t agentId);
void ChCliObserverFollowValue(uint32_t value);
void ChCliScoreSet(uint32_t value1, uint32_t value2, uint32_t count, const uint32_t *words);
void ChCliScoreUpdate(uint32_t value1, uint32_t value2, uint32_t count, const uint32_t *words);
// 0 in the least form.
uint32_t ChCliScoreGetCurrent();
void PyCliOnCharMessage35(uint32_t number, uint32_t value);
// 0xFFFFFFFF (unknown) in the least form: item lists keep their quantities.
uint32_t ItCliItemGetQuantity(uint32_t itemId);

#if VD_TEST_BUILD
// One recorded least-form call: the operation's name and up to eight words
// (a position's x and y as float bits, then its plane; an array's words in
// order; a name's first character).
struct ChCliLeastCallForTest {
    const char *op;
    uint32_t count;
    uint32_t args[20];
};
const ChCliLeastCallForTest *ChCliLeastCallsForTest(uint32_t *count);
void ChCliLeastClearCallsForTest();
#endif
