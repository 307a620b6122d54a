// The observer object: while the client watches a game it knows what is
// watched (an agent or a map marker) and every five seconds ranks the groups
// of player agents by how close they are to it, for the observed-parties
// display. Group keys are the server's: stored, compared and broadcast as
// they came.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"
#include "Engine/Agent/AgApi.h"
inline constexpr uint32_t kChCliObserverRefreshMs = 5000;
inline constexpr uint32_t kChCliObserverRefreshDue = 0x1;  // mask bit: a refresh is scheduled
// Squared distances of the scoring rings (1250 and 2000 units).
inline constexpr float kChCliObserverNearSq = 1562500.0f;
inline constexpr float kChCliObserverMidSq = 4000000.0f;
inline constexpr float kChCliObserverWatchedScore = 100.0f;

struct ChCliObserverRank {
    float score;
    uint32_t groupKey;
};

// The broadcast's payload: the group keys, best first; they live for the
// post only.
struct ChCliObserverRankingMsg {
    uint32_t count;
    const uint32_t *groupKeys;
};

struct ChCliObserver;

// What the observer reaches outside the character client. The program's
// table calls the agent module, the avatar layer and the frames; tests
// install their own.
struct ChCliObserverSeam {
    uint32_t (*getTime)();
    uint32_t (*getAdvanceEnd)();  // AgGetAdvanceEnd
    uint32_t (*agentActive)(AgentId agentId);
    void (*getPosition)(AgentPosition *out, AgentId agentId);
    uint32_t (*getGroup)(AgentId agentId);
    uint32_t (*getTarget)();
    void (*setPlayerAgent)(AgentId agentId);
    void (*observeMarker)(uint32_t markerIndex);
    // The observer's one agent timer: armed at the earliest time of the
    // mask's bits, or taken out with mask 0; released with the object.
    void (*timerSchedule)(ChCliObserver *observer, uint32_t mask, uint32_t count, const uint32_t *times);
    void (*timerRelease)(ChCliObserver *observer);
    void (*postUi)(uint32_t code, uintptr_t data);
};
const ChCliObserverSeam &ChCliObserverRealSeam();

struct ChCliObserver {
    const ChCliObserverSeam *seam = &ChCliObserverRealSeam();
    AgClientTimer *timer = nullptr;           // made on first scheduling
    CArray<ChCliObserverRank> ranking{8};     // sorted by key between refreshes
    uint32_t mask = 0;
    uint32_t refreshTime = 0;                 // agent clock of the next refresh
    AgentId observedAgent = 0;
    uint32_t observedMarker = 0;
};

struct ChCliContext;
// Frees the ranking and forgets what is watched; a scheduled refresh is
// taken out of the queue.
void ChCliObserverReset(ChCliContext *context);
// Releases the timer too (the context going).
void ChCliObserverRelease(ChCliContext *context);
// Server messages 0xad and 0xae: what is watched changes and the ranking is
// refreshed at once.
void ChCliObserverWatchAgent(AgentId agentId);
void ChCliObserverWatchMarker(uint32_t markerIndex);
// The timer fired at due.
void ChCliObserverFire(ChCliObserver *observer, uint32_t due);
// Player links (messages 0xb1, 0xb2): the player's own number and value
// set, then UI_MSG_PLAYER_LINK_CHANGED posted for each player linked to it.
void ChCliPlayerLinkSet(uint32_t playerNumber, uint32_t value);
// Takes the first entry equal to playerNumber out of the list (null: none);
// the last entry moves into its place.
void ChCliPlayerLinkRemove(CArray<uint32_t> *list, uint32_t playerNumber);
// Ranks the groups and posts UI_MSG_OBSERVER_RANKING; nothing is posted or
// scheduled while nothing (or a marker the table lacks) is watched.
void ChCliObserverRefresh();
