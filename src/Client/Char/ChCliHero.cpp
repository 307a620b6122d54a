// The hero module's two sorted tables, their queries and the server's
// updates.
#include <cstring>

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliInt.h"

namespace {

// The caller starts the cursor at 0 and calls until null. With two records it goes 0, 1, 2, and
// further calls return null and leave it at 2. The cursor is a plain index, so adding or removing
// records between calls can make the walk skip or repeat one.
template <typename T>
const T *HeroNext(const CArray<T> &table, uint32_t *cursor) {
    if (*cursor >= table.count)
        return nullptr;
    return &table[(*cursor)++];
}

// The pool is keyed by hero id and the active table by agent id. HeroRecord::agentId and
// ActiveHero::heroId link the two, and HeroActivate and HeroLeave keep both ends in step.
HeroRecord *HeroPoolFind(ChCliContext *context, uint32_t heroId) {
    return ChCliSortedFind(&context->heroPool, heroId);
}

ActiveHero *HeroActiveFind(ChCliContext *context, uint32_t agentId) {
    return ChCliSortedFind(&context->heroesActive, agentId);
}

// The message word is the record's address, so a receiver reads the record as it stands. Callers
// therefore finish their changes before posting.
void HeroPost(ChCliContext *context, uint32_t code, const void *record) {
    context->world->postUi(code, reinterpret_cast<uintptr_t>(record));
}

// Sets or clears the disabled bit of a pool hero and posts code.
void HeroSetDisabled(const char *op, uint32_t heroId, bool disabled, uint32_t code) {
    ChCliContext *context = ChCliGetContext();
    HeroRecord *hero = HeroPoolFind(context, heroId);
    if (!hero) {
        LogRateLimited(2, __FILE__, __LINE__, "%s (hero %d): Hero not in hero pool", op, int32_t(heroId));
        return;
    }
    // Only the disabled bit changes and other flags survive. The message is posted even if the
    // hero was already in the requested state.
    hero->flags = disabled ? hero->flags | kChHeroFlagDisabled : hero->flags & ~kChHeroFlagDisabled;
    HeroPost(context, code, hero);
}

// The activated hero leaves its table; its pool record forgets the agent.
void HeroLeave(ChCliContext *context, ActiveHero *active) {
    // The entry is copied first because the removal below takes away what active points at, while
    // the message still needs its contents.
    const ActiveHero copy = *active;
    if (HeroRecord *hero = HeroPoolFind(context, copy.heroId))
        hero->agentId = 0;
    else  // cannot happen while activations require the pool record
        LogRateLimited(2, __FILE__, __LINE__, "HeroDeactivate (agent %d): hero %d not in hero pool",
                       int32_t(copy.agentId), int32_t(copy.heroId));
    // Removal comes before the post, so a receiver that queries the active table no longer finds
    // this hero.
    ChCliSortedRemove(&context->heroesActive, copy.agentId);
    HeroPost(context, UI_MSG_HERO_DEACTIVATED, &copy);
}

}  // namespace

const HeroRecord *ChCliHeroFind(uint32_t heroId) {
    return HeroPoolFind(ChCliGetContext(), heroId);
}

const ActiveHero *ChCliHeroFindActive(uint32_t agentId) {
    return HeroActiveFind(ChCliGetContext(), agentId);
}

uint32_t ChCliHeroIsDisabled(uint32_t heroId) {
    const HeroRecord *hero = ChCliHeroFind(heroId);
    // Returns the masked flag bit, so test it for nonzero rather than comparing with 1. A hero
    // missing from the pool reads as not disabled.
    return hero ? hero->flags & kChHeroFlagDisabled : 0;
}

const ActiveHero *ChCliHeroNextActive(uint32_t *cursor) {
    return HeroNext(ChCliGetContext()->heroesActive, cursor);
}

const HeroRecord *ChCliHeroNextPool(uint32_t *cursor) {
    return HeroNext(ChCliGetContext()->heroPool, cursor);
}

uint32_t ChCliHeroGetActiveCount() {
    return ChCliGetContext()->heroesActive.count;
}

uint32_t ChCliHeroGetPoolCount() {
    return ChCliGetContext()->heroPool.count;
}

void HeroActivate(uint32_t heroId, uint32_t agentId, uint32_t inventoryId, uint32_t aiMode) {
    ChCliContext *context = ChCliGetContext();
    // Both refusals come before the first write, so a rejected activation leaves the two tables
    // untouched.
    if (HeroActiveFind(context, agentId)) {
        LogRateLimited(2, __FILE__, __LINE__,
                       "HeroActivate (hero %d, agent %d, inventoryId %d, aiMode %d): Hero already activated",
                       int32_t(heroId), int32_t(agentId), int32_t(inventoryId), int32_t(aiMode));
        return;
    }
    HeroRecord *hero = HeroPoolFind(context, heroId);
    if (!hero) {
        LogRateLimited(2, __FILE__, __LINE__,
                       "HeroActivate (hero %d, agent %d, inventoryId %d, aiMode %d): Hero not in hero pool",
                       int32_t(heroId), int32_t(agentId), int32_t(inventoryId), int32_t(aiMode));
        return;
    }
    hero->agentId = agentId;
    // The check above ruled out an entry for this agent, so this inserts a new one, and the fields
    // below are filled before the message goes out.
    ActiveHero *active = ChCliSortedFindOrInsert(&context->heroesActive, agentId);
    active->heroId = heroId;
    active->inventoryId = inventoryId;
    active->aiMode = aiMode;
    // A new activation starts with no command point, marked by kChCliNoCoordinate in x and y,
    // until CommandMoveToPoint stores one.
    active->commandPoint = {kChCliNoCoordinate, kChCliNoCoordinate, 0, 0};
    active->secondAgent = 0;
    HeroPost(context, UI_MSG_HERO_ACTIVATED, active);
}

// values must hold seven words: [0] is the level, [1] to [5] fill hero->values, and a nonzero [6]
// starts the hero disabled.
void HeroDataAdd(uint32_t heroId, const uint32_t *values, uint32_t lookSource, const uint32_t *look,
                 const uint32_t *colour, const char16_t *name) {
    ChCliContext *context = ChCliGetContext();
    uint32_t inserted = 0;
    HeroRecord *hero = ChCliSortedFindOrInsert(&context->heroPool, heroId, &inserted);
    // The first data for a hero wins. A repeat is logged and changes nothing, so an existing agent
    // link or disabled bit is not reset.
    if (!inserted) {
        LogRateLimited(2, __FILE__, __LINE__, "HeroDataAdd (hero %d, level %d): Hero already added", int32_t(heroId),
                       int32_t(values[0]));
        return;
    }
    hero->level = values[0];
    for (uint32_t i = 0; i < 5; ++i)
        hero->values[i] = values[1 + i];
    hero->flags = values[6] ? kChHeroFlagDisabled : 0;
    hero->lookSource = lookSource;
    for (uint32_t i = 0; i < kChHeroLookWords; ++i) {
        // look and colour may each be null, as they are for message 0x73, and are then stored as
        // zeros.
        hero->look[i] = look ? look[i] : 0;
        hero->colour[i] = colour ? colour[i] : 0;
    }
    // The name is taken only along with a nonzero lookSource, and the copy is bounded by the
    // record's buffer size.
    if (lookSource && name)
        StrCopyW(hero->name, name, kChHeroNameChars);
    HeroPost(context, UI_MSG_HERO_ADDED, hero);
}

// Here an agent that isn't an active hero is logged, as the server named it as one.
void HeroDeactivate(uint32_t agentId) {
    ChCliContext *context = ChCliGetContext();
    ActiveHero *active = HeroActiveFind(context, agentId);
    if (!active) {
        LogRateLimited(2, __FILE__, __LINE__, "HeroDeactivate (agent %d): Hero not activated", int32_t(agentId));
        return;
    }
    HeroLeave(context, active);
}

// ChCliOnMsgf9 calls this for whatever agent is removed, so one that is no hero is normal and
// passes without a log line.
void ChCliHeroRemoveAgent(uint32_t agentId) {
    ChCliContext *context = ChCliGetContext();
    if (ActiveHero *active = HeroActiveFind(context, agentId))
        HeroLeave(context, active);
}

void HeroDisable(uint32_t heroId) {
    HeroSetDisabled("HeroDisable", heroId, true, UI_MSG_HERO_DISABLED);
}

void HeroEnable(uint32_t heroId) {
    HeroSetDisabled("HeroEnable", heroId, false, UI_MSG_HERO_ENABLED);
}

void ChCliHeroSetPoolValue(uint32_t heroId, uint32_t value) {
    ChCliContext *context = ChCliGetContext();
    HeroRecord *hero = HeroPoolFind(context, heroId);
    if (!hero) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliHeroSetPoolValue (hero %d): Hero not in hero pool",
                       int32_t(heroId));
        return;
    }
    // This is the slot HeroDataAdd filled from its values[4].
    hero->values[3] = value;
    HeroPost(context, UI_MSG_HERO_POOL_VALUE_CHANGED, hero);
}

void ChCliHeroSetAiMode(uint32_t agentId, uint32_t aiMode) {
    ChCliContext *context = ChCliGetContext();
    // An agent that isn't an activated hero is ignored without a log line, and so it is in
    // ChCliHeroSetValue.
    if (ActiveHero *active = HeroActiveFind(context, agentId)) {
        active->aiMode = aiMode;
        HeroPost(context, UI_MSG_HERO_AI_MODE_CHANGED, active);
    }
}

void ChCliHeroSetValue(uint32_t agentId, uint32_t secondAgent) {
    ChCliContext *context = ChCliGetContext();
    if (ActiveHero *active = HeroActiveFind(context, agentId)) {
        active->secondAgent = secondAgent;
        HeroPost(context, UI_MSG_HERO_VALUE_CHANGED, active);
    }
}

void CommandMoveToPoint(uint32_t agentId, const AgentPosition *point) {
    ChCliContext *context = ChCliGetContext();
    ActiveHero *active = HeroActiveFind(context, agentId);
    if (!active) {
        LogRateLimited(2, __FILE__, __LINE__, "CommandMoveToPoint (agent %d, point %f, %f): Hero not activated",
                       int32_t(agentId), double(point->x), double(point->y));
        return;
    }
    active->commandPoint = *point;
    // The payload is agent, x, y, plane, trapezoid. x and y travel as raw float bits, hence the
    // memcpy: an assignment would convert 1.5 to the integer 1.
    uint32_t payload[5] = {agentId, 0, 0, point->plane, point->trapezoid};
    std::memcpy(&payload[1], &point->x, 4);
    std::memcpy(&payload[2], &point->y, 4);
    HeroPost(context, UI_MSG_HERO_COMMAND_POINT, payload);
}

void ChCliHeroSetLevelByAgent(uint32_t agentId, uint32_t level) {
    ChCliContext *context = ChCliGetContext();
    const ActiveHero *active = HeroActiveFind(context, agentId);
    if (!active)
        return;
    // The level lives in the pool record, so the agent id is first resolved to a hero id through
    // the active table. Unlike the other setters here, this one posts no message.
    if (HeroRecord *hero = HeroPoolFind(context, active->heroId))
        hero->level = level;
    else  // cannot happen while activations require the pool record
        LogRateLimited(2, __FILE__, __LINE__, "ChCliHeroSetLevelByAgent (agent %d): hero %d not in hero pool",
                       int32_t(agentId), int32_t(active->heroId));
}

// Both tables go together, so no agent links need resetting, and nothing is posted for the heroes
// dropped.
void ChCliHeroRelease(ChCliContext *context) {
    ChCliListClear(&context->heroPool);
    ChCliListClear(&context->heroesActive);
}
