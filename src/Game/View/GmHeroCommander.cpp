// Hero commander slots: the records sorted by hero agent and the seven-slot
// table live in the game-view context, so a hero keeps its commander
// window, and the window's saved placement, while other heroes come and go.
#include <algorithm>

#include "App/PrefApi.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Game/View/GmViewInt.h"

namespace gm_hero_commander {

constexpr uint32_t kUnknown = 0xFFFFFFFFu;

CArray<GmCommanderEntry> &Records() {
    return GmContextGet()->commanders;
}

uint32_t *Slots() {
    return GmContextGet()->commanderSlots;
}

// The first record whose agent is not below the given one.
uint32_t LowerBound(uint32_t heroAgent) {
    const CArray<GmCommanderEntry> &r = Records();
    const GmCommanderEntry *at = std::lower_bound(
        r.data, r.data + r.count, heroAgent,
        [](const GmCommanderEntry &e, uint32_t agent) { return e.heroAgent < agent; });
    return uint32_t(at - r.data);
}

// The player's own heroes of the party in party order, at most `capacity`;
// the count of all of them is returned. The party client keeps the agents
// that players own, with their owner, in its henchman list.
uint32_t OwnHeroes(uint32_t *agents, uint32_t capacity) {
    const uint32_t party = PyCliGetOwnPartyId();
    const uint32_t own = MsCliGetOwnPlayerNumber();
    const uint32_t count = PyCliPartyGetHenchmanCount(party);
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const PartyHenchman *hero = PyCliPartyGetHenchman(party, i);
        if (!hero || hero->ownerPlayer != own)
            continue;
        if (n < capacity)
            agents[n] = hero->agentId;
        ++n;
    }
    return n;
}

// Drops the record at index and frees its slot; the caller shifts
// positions.
void Erase(uint32_t index) {
    CArray<GmCommanderEntry> &r = Records();
    const uint32_t slot = r.data[index].slot;
    if (slot < kGmCommanderSlots)
        Slots()[slot] = 0;
    ArrayMoveElements(&r, index, index + 1, r.count - index - 1);
    ArrayTruncate(&r, r.count - 1);
}

}  // namespace gm_hero_commander

GmCommanderEntry *GmHeroCommanderFind(uint32_t heroAgent) {
    using namespace gm_hero_commander;
    CArray<GmCommanderEntry> &r = Records();
    const uint32_t i = LowerBound(heroAgent);
    return i < r.count && r.data[i].heroAgent == heroAgent ? &r.data[i] : nullptr;
}

GmCommanderEntry *GmHeroCommanderGetBySlot(uint32_t slot) {
    using namespace gm_hero_commander;
    if (slot >= kGmCommanderSlots || !Slots()[slot])
        return nullptr;
    return GmHeroCommanderFind(Slots()[slot]);
}

GmCommanderEntry *GmHeroCommanderNext(uint32_t *cursor) {
    using namespace gm_hero_commander;
    while (*cursor < kGmCommanderSlots) {
        const uint32_t slot = (*cursor)++;
        if (!Slots()[slot])
            continue;
        GmCommanderEntry *e = GmHeroCommanderFind(Slots()[slot]);
        ASSERTMSG(e, "GmView: an occupied commander slot without its hero's record");
        return e;
    }
    return nullptr;
}

GmCommanderEntry *GmHeroCommanderAdd(uint32_t heroAgent) {
    using namespace gm_hero_commander;
    if (GmCommanderEntry *e = GmHeroCommanderFind(heroAgent))
        return e;
    uint32_t slot = 0;
    while (slot < kGmCommanderSlots && Slots()[slot])
        ++slot;
    if (slot == kGmCommanderSlots) {
        LogPrintf(0, "GmView: no commander slot is free for hero %u", heroAgent);
        return nullptr;
    }
    Slots()[slot] = heroAgent;
    CArray<GmCommanderEntry> &r = Records();
    const uint32_t at = LowerBound(heroAgent);
    ArrayPush(&r, GmCommanderEntry{});
    ArrayMoveElements(&r, at + 1, at, r.count - at - 1);
    r.data[at] = GmCommanderEntry{kUnknown, slot, heroAgent};
    return &r.data[at];
}

void GmHeroCommanderAddOwnHero(uint32_t heroAgent) {
    using namespace gm_hero_commander;
    uint32_t agents[kGmCommanderSlots];
    const uint32_t n = OwnHeroes(agents, kGmCommanderSlots);
    for (uint32_t i = 0; i < n && i < kGmCommanderSlots; ++i) {
        if (agents[i] != heroAgent)
            continue;
        if (GmCommanderEntry *e = GmHeroCommanderAdd(heroAgent))
            e->position = i;
        return;
    }
    LogPrintf(0, "GmView: hero %u is not among the player's own heroes of the party", heroAgent);
}

void GmHeroCommanderRemove(uint32_t heroAgent) {
    using namespace gm_hero_commander;
    GmCommanderEntry *e = GmHeroCommanderFind(heroAgent);
    if (!e)
        return;
    const uint32_t removed = e->position;
    Erase(uint32_t(e - Records().data));
    // A hero whose place was never known moves nobody up.
    if (removed == kUnknown)
        return;
    CArray<GmCommanderEntry> &r = Records();
    for (uint32_t i = 0; i < r.count; ++i) {
        GmCommanderEntry &other = r.data[i];
        if (other.position == kUnknown || other.position <= removed)
            continue;
        --other.position;
        const ActiveHero *hero = ChCliHeroFindActive(other.heroAgent);
        if (!hero || !hero->agentId) {
            LogPrintf(0, "GmView: hero %u moved up without its record in the character client", other.heroAgent);
            continue;
        }
        FrPostUi<UI_MSG_HERO_COMMANDER_MOVED>(hero->agentId);
    }
}

void GmHeroCommanderSync() {
    using namespace gm_hero_commander;
    uint32_t agents[kGmCommanderSlots];
    uint32_t n = OwnHeroes(agents, kGmCommanderSlots);
    // The server names the party; more own heroes than windows leaves the
    // rest without one.
    if (n > kGmCommanderSlots) {
        LogPrintf(0, "GmView: the party lists %u heroes of the player; the first %u get commanders", n,
                  kGmCommanderSlots);
        n = kGmCommanderSlots;
    }
    CArray<GmCommanderEntry> &r = Records();
    for (uint32_t i = r.count; i-- > 0;) {
        bool kept = false;
        for (uint32_t k = 0; k < n && !kept; ++k)
            kept = agents[k] == r.data[i].heroAgent;
        if (!kept)
            Erase(i);
    }
    for (uint32_t k = 0; k < n; ++k) {
        GmCommanderEntry *e = GmHeroCommanderAdd(agents[k]);
        if (!e)
            continue;
        e->position = k;
        if (PrefGetWindowShown(GmHeroCommanderPlacement(e->slot)))
            FrPostUi<UI_MSG_HERO_COMMANDER_OPEN>(agents[k]);
    }
}

uint32_t GmHeroCommanderPlacement(uint32_t slot) {
    return slot < 3 ? 51 + slot : 94 + (slot - 3);
}
