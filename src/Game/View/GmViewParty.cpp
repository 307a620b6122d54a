// The game view's rows for the party: the party window rebuilt when the
// party changes, and the hero commander windows kept with the heroes the
// player owns (their slots in GmHeroCommander.cpp).
#include "Base/rtl/Log.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "App/PrefApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/View/GmViewInt.h"

namespace gm_view_party {

constexpr uint32_t kCommanderOpen = 70;  // the commander window's hero
constexpr uint32_t kPrefPartyShown = 36;
constexpr uint32_t kMapWindowIndex = 41 - kGmWindowFirstId;

void RebuildPartyWindow(HFrame view) {
    GmViewShowPartyWindow(view, 0);
    GmViewShowPartyWindow(view, 1);
}

HFrame CommanderWindow(HFrame view, const GmCommanderEntry &e) {
    return FrGetChild(view, int32_t(kGmWindowFirstId + e.slot));
}

void OpenCommander(HFrame view, const GmCommanderEntry &e) {
    if (const HFrame w = GmViewShowWindow(view, e.slot, 1, 0))
        FrSendMsg(w, kCommanderOpen, e.heroAgent, nullptr);
}

// Posted also by the party search for any hero: one without a commander
// changes nothing.
void OnCommander(HFrame view, uint32_t id, uint32_t hero) {
    const GmCommanderEntry *e = GmHeroCommanderFind(hero);
    if (!e) {
        LogPrintf(1, "GmView: hero %u has no commander", hero);
        return;
    }
    const HFrame open = CommanderWindow(view, *e);
    if (id == UI_MSG_HERO_COMMANDER_CLOSE || (id == UI_MSG_HERO_COMMANDER_TOGGLE && open)) {
        if (open)
            FrClose(open);
        return;
    }
    OpenCommander(view, *e);
}

}  // namespace gm_view_party

uint32_t GmViewPartyOnUiMessage(HFrame view, uint32_t id, uintptr_t value) {
    using namespace gm_view_party;
    const uint32_t own = MsCliGetOwnPlayerNumber();
    switch (id) {
    case UI_MSG_PARTY_OWN_SET:
        if (MsCliIsObserving())
            return 1;
        if (const uintptr_t *w = UiArg<UI_MSG_PARTY_OWN_SET>(value))
            GmViewAddRecentParty(uint32_t(w[0]));
        RebuildPartyWindow(view);
        GmHeroCommanderSync();
        return 1;
    case UI_MSG_PARTY_STATE_BIT8:
        if (!MsCliIsObserving())
            return 1;
        RebuildPartyWindow(view);
        GmViewSetHidden(view, kGmViewPartyWindow, PrefGetFlag(kPrefPartyShown) ? 1 : 0, 0);
        GmViewShowWindow(view, kMapWindowIndex, 1, 0);
        return 1;
    case UI_MSG_PARTY_HENCHMAN_ADDED:
        // {party, the entry}
        if (const uintptr_t *w = UiArg<UI_MSG_PARTY_HENCHMAN_ADDED>(value)) {
            const auto *hero = reinterpret_cast<const PartyHenchman *>(w[1]);
            if (hero) {
                // The own player's new hero: its skill lists learn its attributes.
                const uint32_t record[2] = {hero->agentId, hero->ownerPlayer};
                GmCtlSkListCtxResyncPlayer(record);
            }
            if (hero && hero->ownerPlayer == own)
                GmHeroCommanderAddOwnHero(hero->agentId);
        }
        return 1;
    case UI_MSG_PARTY_HENCHMAN_REMOVED:
        // {party, agent, owner, value}
        if (const uintptr_t *w = UiArg<UI_MSG_PARTY_HENCHMAN_REMOVED>(value)) {
            if (uint32_t(w[2]) == own) {
                FrPostUi<UI_MSG_HERO_COMMANDER_CLOSE>(uint32_t(w[1]));
                GmHeroCommanderRemove(uint32_t(w[1]));
            }
        }
        return 1;
    case UI_MSG_HERO_COMMANDER_CLOSE:
        OnCommander(view, id, UiArg<UI_MSG_HERO_COMMANDER_CLOSE>(value));
        return 1;
    case UI_MSG_HERO_COMMANDER_OPEN:
        OnCommander(view, id, UiArg<UI_MSG_HERO_COMMANDER_OPEN>(value));
        return 1;
    case UI_MSG_HERO_COMMANDER_TOGGLE:
        OnCommander(view, id, UiArg<UI_MSG_HERO_COMMANDER_TOGGLE>(value));
        return 1;
    default:
        return 0;
    }
}
