// The keys of the game view: the actions it registers as hotkeys and what
// each bound key does when it goes down or up (window toggles, the weapon
// bar, the compass, the camera, the view's held flags, party members as
// targets).
#include "App/PrefApi.h"
#include "Avatar/AvatarApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Av/AvApi.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliPoints.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliQueryAttr.h"
#include "Client/Char/ChCliSkillQuery.h"
#include "Client/Chat/CtApi.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Game/Chat/GmChatApi.h"
#include "Game/View/GmCamApi.h"
#include "Game/View/GmViewInt.h"
#include "Text/TextApi.h"

namespace gm_keys {

constexpr uint32_t kHotkeyFlags = 4;
constexpr uint32_t kModQueue = 0x2, kModReverse = 0x4;
constexpr uint32_t kPrefFilterA = 89, kPrefFilterB = 90;
constexpr uint32_t kCtlFirst = 70, kCtlSecond = 71, kCtlThird = 72, kCtlFifth = 74, kCtlSixth = 75;
constexpr uint32_t kMapTypeNoInventory = 5;
// First word of a posted selection. GmViewOnSelectMsg skips the interaction when this bit is set,
// so a key that picks a target does not also start an action on it.
constexpr uint32_t kSelectByKey = 4;
constexpr uint32_t kFilterC = 0x2000;  // the third target set's flag
constexpr uint32_t kCtlFourth = 73;

// Registered only when not observing (the walking control registers its own
// eight through its hook).
const uint32_t kPlayerOnly[] = {175, 204, 129, 130, 131, 132, 178, 179, 180, 181, 205, 134, 143, 138, 139,
                                194, 253, 142, 202, 203, 184, 301, 164, 165, 166, 167, 168, 169, 170, 171};
// The heroes' skills: 229..252 and 262..293.
constexpr uint32_t kHeroSkillsA = 229, kHeroSkillsAEnd = 252, kHeroSkillsB = 262, kHeroSkillsBEnd = 293;
// Always (189 twice, as 194 and 189 are again when not observing).
const uint32_t kAlways[] = {128, 176, 206, 207, 133, 140, 185, 186, 228, 194, 191, 189, 182, 189, 302, 303, 209,
                            210, 211, 212, 213, 144, 208, 218, 136, 190, 161, 137, 148, 304, 150, 151, 152, 153,
                            154, 155, 156, 157, 198, 199, 200, 201, 147, 188, 195, 149, 227, 158, 196, 197, 159,
                            160, 300, 305, 306, 214, 215, 216, 217, 258, 259, 260, 261, 219, 220, 221, 222, 294,
                            295, 296, 297, 223, 224, 225, 226, 254, 255, 256, 257};

// Window ids of the toggles.
uint32_t ToggleWindow(uint32_t action) {
    // Zero means the action has no plain window, and GmViewOnKeyDown then goes on to its switch.
    // Windows that need a further condition, such as 44, 47 and 56, are toggled there and must
    // stay out of this table, which is consulted first.
    switch (action) {
    case 138: return 26;   // Attributes
    case 139: return 35;   // Inventory
    case 142: return 57;   // Quest
    case 143: return 28;   // DeckBuilder
    case 182: return 41;   // MapWindow
    case 184: return 37;   // InvAggregate
    case 185: return 31;   // Friends
    case 186: return 32;   // Guild
    case 189: return 59;   // ScoreChart
    case 228: return 34;   // HelpGuide
    case 253: return 46;   // PartyMinions
    default: return 0;
    }
}

bool Observing() {
    return MsCliIsObserving() != 0;
}

void Toggle(HFrame view, uint32_t id) {
    // The child's existence is the open state: GmViewShowWindow gets 1 when no child has this id
    // and 0 when one does. Its window argument counts from kGmWindowFirstId, while FrGetChild
    // takes the full id, so the two must not be swapped.
    GmViewShowWindow(view, id - kGmWindowFirstId, FrGetChild(view, int32_t(id)) ? 0 : 1, 0);
}

void Send(HFrame view, uint32_t child, uint32_t msg, uintptr_t value) {
    if (const HFrame c = FrGetChild(view, int32_t(child)))
        FrSendMsg(c, msg, value, nullptr);
}

void SetFlag(uint32_t bit, uint32_t on) {
    GmViewState &s = GmViewS();
    s.flags = on ? (s.flags | bit) : (s.flags & ~bit);
    GmViewRefreshFilter1();
}

void PostSelect(uint32_t id, uint32_t value) {
    // Both messages carry the same two words, flags and then an id, which is a player number for
    // UI_MSG_PLAYER_SELECT and an agent id otherwise. FrPostUi takes the message as a template
    // argument, so a runtime id needs one branch per message.
    const uint32_t words[2] = {kSelectByKey, value};
    if (id == UI_MSG_PLAYER_SELECT)
        FrPostUi<UI_MSG_PLAYER_SELECT>(words);
    else
        FrPostUi<UI_MSG_AGENT_SELECT>(words);
}

void SelectPartyMember(uint32_t index) {
    const PartyMember *m = PyCliPartyGetMember(PyCliGetOwnPartyId(), index);
    if (!m)
        return;
    if (m->kind == 0)
        PostSelect(UI_MSG_PLAYER_SELECT, m->id);
    else if (m->kind == 1)
        PostSelect(UI_MSG_AGENT_SELECT, m->id);
}

// Entries bound to the action, of which none can be opened now.
bool StartMenuRefuses(uint32_t action) {
    // index is the search's cursor: its address goes into each call, and kGmStartEntryCount comes
    // back when no entry is left. One available entry is enough to let the key through, and an
    // action with no entry at all is not refused, which is why bound is counted.
    uint32_t index = 0, bound = 0;
    for (uint32_t e = GmStartMenuEntryFromAction(action, &index); e < kGmStartEntryCount;
         e = GmStartMenuEntryFromAction(action, &index)) {
        ++bound;
        if (GmStartMenuEntryAvail(e))
            return false;
    }
    return bound != 0;
}

// The target operations take the first avatar filter of one flag in its
// narrow form.
uint32_t NarrowFilter(uint32_t flag) {
    return GmViewAvatarFilter1(flag, MsCliGetInstanceType(), Observing() ? 1 : 0, 1);
}

constexpr uint32_t kTypeChar = 219, kCharDead = 0x10;

// The selected player's name into the chat's input.
void NameIntoChat(HFrame view) {
    const uint32_t a = AvGetSelectedAgent();
    if (!a || !AvIsAgentValid(a) || AvGetAgentType(a) != 219 || !AvIsPlayerChar(a))
        return;
    if (const char16_t *name = ChCliPlayerGetName(AvGetPlayerNumber(a)))
        Send(view, kGmHudChat, kGmChatMsgWhisper, UiWord<kGmChatMsgWhisper>(name));
}

// The own party's leader: its first player.
void SelectLeader() {
    const PartyPlayer *leader = PyCliPartyGetPlayer(PyCliGetOwnPartyId(), 0);
    if (!leader)
        return;
    if (const uint32_t agent = ChCliPlayerGetAgentId(leader->playerNumber))
        PostSelect(UI_MSG_AGENT_SELECT, agent);
}

void CycleParty(uint32_t forward) {
    const uint32_t party = PyCliGetOwnPartyId();
    const uint32_t own = ChCliGetControlledAgentId();
    // ghost means the player controls no agent, an invalid one or a dead one. It changes two
    // things below: the cycle starts from the own agent instead of the selected one, and members
    // without a valid agent are no longer skipped.
    const uint32_t ghost = !own || !AvIsAgentValid(own) || (AvGetCharFlags(own) & kCharDead);
    const uint32_t count = PyCliPartyGetPlayerCount(party) + PyCliPartyGetHeroCount(party) +
                           PyCliPartyGetHenchmanCount(party) + PyCliPartyGetMinionCount(party);
    if (!count)
        return;
    CArray<GmCycleMember> members{count};
    for (uint32_t i = 0; i < count; ++i) {
        const PartyMember *m = PyCliPartyGetMember(party, i);
        if (!m) {
            LogPrintf(0, "GmView: the own party lists %u members but has no member %u", count, i);
            return;
        }
        GmCycleMember c{};
        c.player = m->kind == 0 ? m->id : 0;
        // A player member may have no agent, which leaves agent at 0 and valid false. The player
        // number is kept anyway, so a ghost can still choose that member by number.
        c.agent = m->kind == 0 ? ChCliPlayerGetAgentId(m->id) : m->id;
        c.valid = c.agent && AvIsAgentValid(c.agent);
        ArrayPush(&members, c);
    }
    const uint32_t start = ghost ? own : AvGetSelectedAgent();
    // count stands for no starting position, as when the selected agent is outside the party.
    // GmViewPartyCycle then begins at index 0 going forward and at count - 1 going back.
    uint32_t position = count;
    if (start) {
        const uint32_t player = AvIsAgentValid(start) ? AvGetPlayerNumber(start) : 0;
        const PartyMember *m = player ? PyCliPartyFindPlayerMember(party, player) : PyCliPartyFindAgentMember(party, start);
        if (m && m->position < count)
            position = m->position;
    }
    const int32_t chosen = GmViewPartyCycle(members.data, count, position, forward, ghost);
    if (chosen < 0)
        return;
    const GmCycleMember &c = members[uint32_t(chosen)];
    if (c.player)
        PostSelect(UI_MSG_PLAYER_SELECT, c.player);
    else if (c.agent)
        PostSelect(UI_MSG_AGENT_SELECT, c.agent);
}

// The template windows: 209 load equipment, 210 load skills, 211 manage,
// 212 save equipment, 213 save skills; a second press closes the window.
void TemplateWindow(uint32_t action) {
    // Maps 209..213 to kinds 2..6, so 209 gives 2 and 212 gives 5. These two are the equipment
    // kinds, which need the own player's flag 11; the skill kinds and the manager open without it.
    const uint32_t kind = action - 209 + 2;
    if ((kind == 2 || kind == 5) && !ChCliOwnPlayerGetFlag11())
        return;
    uint32_t open = 0;
    FrSendUiMsg(UI_MSG_TEMPLATE_IS_OPEN, UiWord<UI_MSG_TEMPLATE_IS_OPEN>(kind), &open);
    if (open) {
        FrPostUi<UI_MSG_TEMPLATE_CLOSE>(kind);
        return;
    }
    const uint32_t own = ChCliGetControlledAgentId();
    switch (kind) {
    case 2:
    case 3: {
        const uint32_t words[2] = {kind == 2 ? 1u : 0u, own};
        FrPostUi<UI_MSG_TEMPLATE_LOAD>(words);
        break;
    }
    case 4: {
        static const uint32_t kManage = 2;
        FrPostUi<UI_MSG_TEMPLATE_MANAGE>(&kManage);
        break;
    }
    default: {
        const uint32_t words[2] = {kind == 5 ? 1u : 0u, own};
        FrPostUi<UI_MSG_TEMPLATE_SAVE_OPEN>(words);
        break;
    }
    }
}

// The first pet, in the pet table's order, whose owner passes the test.
template <typename F>
uint32_t FindPet(F &&ownerMatches) {
    // cursor carries the enumeration's place between calls, and a pet id of 0 ends it. Pets whose
    // record cannot be read are passed over, so the test sees only filled records, and 0 comes
    // back when no pet matches.
    uint32_t cursor = 0;
    for (uint32_t pet = ChCliPetEnum(&cursor); pet; pet = ChCliPetEnum(&cursor)) {
        PetRecord record{};
        if (ChCliPetGet(pet, &record) && ownerMatches(record.owner))
            return pet;
    }
    return 0;
}

// The hero commander record of a hero agent (null: none).
const GmCommanderEntry *CommanderOf(uint32_t heroAgent) {
    GmContext *ctx = GmContextGet();
    if (!ctx || !heroAgent)
        return nullptr;
    for (const GmCommanderEntry &e : ctx->commanders)
        if (e.heroAgent == heroAgent)
            return &e;
    return nullptr;
}

void HeroCommander(uint32_t slot) {
    GmContext *ctx = GmContextGet();
    if (ctx && slot < kGmCommanderSlots && ctx->commanderSlots[slot])
        FrPostUi<UI_MSG_HERO_COMMANDER_TOGGLE>(ctx->commanderSlots[slot]);
}

void PetCommander(uint32_t slot) {
    // The slot belongs to the hero, not to the pet: each pet's owner is looked up among the
    // commanders, and the first pet whose owner sits in this slot is toggled.
    const uint32_t pet = FindPet([slot](uint32_t owner) {
        const GmCommanderEntry *e = CommanderOf(owner);
        return e && e->slot == slot;
    });
    if (pet)
        FrPostUi<UI_MSG_PET_COMMANDER_TOGGLE>(pet);
}

// Hero s (0..6) uses its skill k (0..7): the hero of the commander record
// at that position, when activated, its bar's slot k; the view's held
// toggle flag toggles the skill instead, and use or stop needs an
// explorable instance.
constexpr uint32_t kNoHero = 38;
void HeroSkill(uint32_t position, uint32_t slot) {
    GmContext *ctx = GmContextGet();
    if (!ctx)
        return;
    const GmCommanderEntry *record = nullptr;
    for (const GmCommanderEntry &e : ctx->commanders) {
        if (e.position == position) {
            record = &e;
            break;
        }
    }
    if (!record || record->heroAgent == kNoHero)
        return;
    const ActiveHero *hero = ChCliHeroFindActive(record->heroAgent);
    if (!hero || !hero->agentId)
        return;
    const uint32_t agent = hero->agentId;
    uint32_t skill = 0, copy = 0;
    ChCliSkillBarGetSlot(agent, slot, &skill, &copy);
    // An empty bar slot stops both the toggle and the use. The toggle comes before the instance
    // check, so it also works outside explorable instances, while a press on a skill already
    // active cancels it instead of using it again.
    if (!skill)
        return;
    if (GmViewGetFlags() & kGmViewHeroToggle) {
        ChCliSendCmd28(agent, slot);
        return;
    }
    if (MsCliGetInstanceType() != 1)
        return;
    if (ChCliSkillBarIsActiveSlot(agent, slot))
        ChCliSkillBarCancel(agent, slot);
    else
        ChCliSkillBarUse(agent, slot, AvGetSelectedAgent());
}

// The hero and skill of actions 229..252 and 262..293 (8 a hero).
bool HeroSkillOf(uint32_t action, uint32_t *hero, uint32_t *slot) {
    // The two ranges are joined into one count from 0 to 55, with the second starting at 24, after
    // three heroes of 8 skills. Action 252 gives 23, hero 2 and slot 7; action 262 gives 24, hero
    // 3 and slot 0. The outputs are written only when the result is true.
    uint32_t n;
    if (action >= kHeroSkillsA && action <= kHeroSkillsAEnd)
        n = action - kHeroSkillsA;
    else if (action >= kHeroSkillsB && action <= kHeroSkillsBEnd)
        n = action - kHeroSkillsB + 24;
    else
        return false;
    *hero = n / 8;
    *slot = n % 8;
    return true;
}

// The click-spam notice: on maps of types 7 and 11 without map flag
// 0x40000, five quick attacks tell the player that one click is enough.
constexpr uint32_t kSpamMapFlag = 0x40000, kSpamMapA = 7, kSpamMapB = 11;
constexpr float kSpamClicks = 5.0f;
constexpr uint32_t kSpamText = 2243, kSpamFlags = 0x10000000, kSpamMs = 15000, kSpamKind = 18;
constexpr uint32_t kHudReasonLayout = 3;
constexpr uint32_t kAnnounceDead = 0, kAnnounceAgent = 10;

void NoteAttackClick() {
    const uint32_t type = MsCliGetMapType();
    if ((MsCliGetMapFlags() & kSpamMapFlag) || (type != kSpamMapA && type != kSpamMapB))
        return;
    GmViewState &s = GmViewS();
    s.clickSpam += 1.0f;
    if (s.clickSpam < kSpamClicks)
        return;
    // The count returns to 0 before the hint check, so a notice held back by that check does not
    // appear on the next click but takes five more attacks.
    s.clickSpam = 0.0f;
    if (!GmViewIsShownFor(kGmHudHint, kHudReasonLayout))
        return;
    const ChCliTimedNotice notice{kSpamFlags, TextEncodeId(kSpamText), 0, kSpamMs, kSpamKind};
    FrPostUi<UI_MSG_TIMED_NOTICE>(&notice);
}

bool OwnAlive(const GmCoreActionWorld &w, uint32_t own) {
    return own && w.valid(own) && !(w.charFlags(own) & kCharDead);
}

}  // namespace gm_keys

// Returns the index to select, or -1 when the list is empty or, without ghost, no member is valid.
// start may be count or more, meaning no starting member. With ghost set the first step is taken
// as it is, valid or not.
int32_t GmViewPartyCycle(const GmCycleMember *members, uint32_t count, uint32_t start, uint32_t forward,
                         uint32_t ghost) {
    if (!members || !count)
        return -1;
    const auto step = [&](uint32_t p) {
        if (forward)
            return p + 1 >= count ? 0 : p + 1;
        return p == 0 || p >= count ? count - 1 : p - 1;
    };
    // The walk begins one step past start and gives up when it comes round to first, so a start
    // inside the list is tried last and is chosen again if it is the only valid one. With 4
    // members, start 3 going forward steps to 0, and start 0 going back steps to 3.
    const uint32_t first = step(start);
    uint32_t p = first;
    while (!ghost && !members[p].valid) {
        p = step(p);
        if (p == first)
            return -1;
    }
    return int32_t(p);
}

// Returns 1 when the agent got an action or was announced and 0 otherwise. In modifiers, 0x2 marks
// a selection by mouse and 0x1 a double click, so 2 sets queue, while 3 and 0 do not. 0x4 must be
// filtered out by the caller, as GmViewOnSelectMsg does.
uint32_t GmViewInteract(uint32_t agent, uint32_t interactFlags, uint32_t modifiers) {
    using namespace gm_keys;
    ASSERTMSG(!(modifiers & 0x4), "GmView: an interaction with the no-interaction bit");
    ASSERTMSG(!(modifiers & 0x1) || (modifiers & 0x2), "GmView: the click flag without the selection bit");
    const GmCoreActionWorld &w = GmCoreActionWorldNow();
    const bool queue = (modifiers & 0x2) && !(modifiers & 0x1);
    if (!agent || !w.valid(agent) || w.observing())
        return 0;
    const uint32_t flags = GmViewGetFlags();
    const uint32_t own = w.controlled();
    // The default action is skipped while the hero toggle is held, for a queued call when
    // kGmViewNoPref21 is set, without a living own agent, and for the own agent itself. Such calls
    // can still reach the announcement below if they are not queued.
    if (!(flags & kGmViewHeroToggle) && !(queue && (flags & kGmViewNoPref21)) && OwnAlive(w, own) && agent != own) {
        const uint32_t mode = w.mode(agent);
        // A plain click on a character in mode 1, 2, 4 or 5 ends here without an action; a double
        // click or a key goes on to act.
        if (queue && w.type(agent) == kTypeChar && (mode == 1 || mode == 2 || mode == 4 || mode == 5))
            return 0;
        uint32_t d = GmCoreActionGetDefault(agent);
        // Non-zero interactFlags, as key 204 sends, turn defaults 0, 2, 3 and 5 into action 1. The
        // change comes before the test for 0, so such a press is not counted by NoteAttackClick.
        if (interactFlags && (d == 0 || d == 2 || d == 3 || d == 5))
            d = 1;
        if (d != kGmAgentActionNone) {
            if (d == 0)
                NoteAttackClick();
            if (modifiers & 0x2)
                GmViewCamNoteInteract();
            GmCoreActionDo(d, agent, queue ? 1 : 0);
            return 1;
        }
    }
    if (queue)
        return 0;
    if (w.announceKeyHeld()) {
        const bool dead = w.type(agent) == kTypeChar && (w.charFlags(agent) & kCharDead);
        w.send(40, agent, dead ? kAnnounceDead : kAnnounceAgent);
        return 1;
    }
    return 0;
}

void GmViewRegisterKeys(HFrame view) {
    using namespace gm_keys;
    GmViewLogCall("GmViewRegisterKeys");
    if (!Observing()) {
        for (uint32_t a : kPlayerOnly)
            FrAddHotkey(view, a, kHotkeyFlags);
        for (uint32_t a = kHeroSkillsA; a <= kHeroSkillsAEnd; ++a)
            FrAddHotkey(view, a, kHotkeyFlags);
        for (uint32_t a = kHeroSkillsB; a <= kHeroSkillsBEnd; ++a)
            FrAddHotkey(view, a, kHotkeyFlags);
        GmViewHook().walkRegisterKeys(view);
    }
    for (uint32_t a : kAlways)
        FrAddHotkey(view, a, kHotkeyFlags);
    if (GmCamGetModeRequest(kGmCamRequestFly))
        GmCamRegisterKeys(view);
    GmViewRegisterDevKeys(view);
}

// The checks run in a fixed order, and the first that takes the key ends the handling: developer
// keys, the fly camera, a running cinematic, a refused start menu entry, the world map, walking,
// plain window toggles and last the switch. Moving a step changes which keys work in which state;
// developer and fly camera keys, for example, still work during a cinematic.
void GmViewOnKeyDown(HFrame view, const FrKeyMsg &k) {
    using namespace gm_keys;
    const uint32_t a = k.key;
    if (MsCliGetInstanceFlagC() && GmViewOnDevKey(view, a, k.modifiers))
        return;
    if (GmCamGetModeRequest(kGmCamRequestFly)) {
        uint32_t handled = 0;
        GmCamKeyDown(a, &handled);
        if (handled)
            return;
    }
    if (CiCliIsCinematicActive())
        return;
    if (StartMenuRefuses(a))
        return;
    // Has to come before the full world map check, or the key could not close the map again.
    if (a == 140) {
        GmViewToggleWorldMap(view);
        return;
    }
    if (GmViewGetFlags() & kGmViewWorldMapFull)
        return;
    // A key the walking control takes also closes the NPC windows and goes no further. While the
    // fly camera is requested walking is left out, so keys the camera does not handle cannot move
    // the character.
    if (!Observing() && !GmCamGetModeRequest(kGmCamRequestFly) && GmViewHook().walkKeyDown(a)) {
        GmViewCloseNpcWindows(view);
        return;
    }
    if (const uint32_t id = ToggleWindow(a)) {
        Toggle(view, id);
        return;
    }
    switch (a) {
    case 128:
    case 204:
        if (const uint32_t selected = AvGetSelectedAgent())
            GmViewHook().interact(selected, a == 204 ? 1 : 0, 0);
        break;
    case 129:
    case 130:
    case 131:
    case 132:
        Send(view, kGmHudWeaponBar, kCtlFirst, a - 129);
        break;
    case 133:
        GmViewCloseAllWindows(view);
        break;
    case 134:
        Send(view, kGmHudWeaponBar, kCtlSecond, (k.modifiers & kModReverse) ? 0 : 1);
        break;
    case 137:
        // The key holds the filter at the opposite of its preference: with the preference on,
        // pressing clears the flag and GmViewOnKeyUp sets it again. The preference itself is not
        // written.
        SetFlag(kGmViewFilterA, !PrefGetFlag(kPrefFilterA));
        break;
    case 148:
        SetFlag(kGmViewFilterB, !PrefGetFlag(kPrefFilterB));
        break;
    case 304:
        SetFlag(kGmViewFilterA | kGmViewFilterB, 1);
        break;
    case 144:
        GmCamSetReverse(1);
        break;
    case 136:
        if (k.modifiers & kModQueue) {
            NameIntoChat(view);
        } else {
            Send(view, kGmHudChat, kCtlFifth, 0);
            Send(view, kGmHudChat, kCtlSecond, 0);
        }
        break;
    case 190:
        Send(view, kGmHudChat, kCtlFifth, 0);
        if (const char16_t *reply = CtChatGetLastName())
            Send(view, kGmHudChat, kGmChatMsgWhisper, UiWord<kGmChatMsgWhisper>(reply));
        break;
    case 159:
        SelectLeader();
        break;
    case 164: case 165: case 166: case 167: case 168: case 169: case 170: case 171:
        if (const uint32_t own = ChCliGetControlledAgentId())
            GmViewHook().skillUseBarSlot(own, a - 164);
        break;
    case 175:
        ChCliSendCmd46();
        GmViewHook().walkSuspend();
        Send(view, kGmHudCompass, kCtlFifth, 8);
        break;
    case 202:
    case 203:
        // Both sides are reduced to yes or no, so the modifier flips either key: 202 goes forward,
        // 202 with kModReverse goes back, and 203 with it goes forward.
        CycleParty((a == 202) != ((k.modifiers & kModReverse) != 0));
        break;
    case 209: case 210: case 211: case 212: case 213:
        TemplateWindow(a);
        break;
    case 220: case 221: case 222:
        HeroCommander(a - 220);
        break;
    case 294: case 295: case 296: case 297:
        HeroCommander(a - 294 + 3);
        break;
    case 223: {
        const uint32_t own = ChCliGetControlledAgentId();
        if (const uint32_t pet = own ? FindPet([own](uint32_t owner) { return owner == own; }) : 0)
            FrPostUi<UI_MSG_PET_COMMANDER_TOGGLE>(pet);
        break;
    }
    case 224: case 225: case 226:
        PetCommander(a - 224);
        break;
    case 254: case 255: case 256: case 257:
        PetCommander(a - 254 + 3);
        break;
    case 300: {
        const uint32_t filter = NarrowFilter(kGmViewFilterB);
        const uint32_t target = AvGetTarget();
        const uint32_t second = AvGetSecondMarker();
        // Repeated presses walk on: with a target that passes the filter, the next agent is taken.
        // Otherwise the second marker becomes the target if it is valid and passes, and failing
        // that the nearest agent is searched for.
        if (target && AvTestFilter(target, filter))
            AvTargetNextAgent(filter);
        else if (second && AvIsAgentValid(second) && AvTestFilter(second, filter))
            AvSetTarget(second);
        else
            AvTargetNearestAgent(filter);
        break;
    }
    case 301: {
        uint32_t target = AvGetTarget();
        if (!target) {
            target = AvGetSecondMarker();
            if (target && AvIsAgentValid(target))
                AvSetTarget(target);
        }
        if (target)
            GmCamSetTarget(target);
        break;
    }
    case 305:
        AvTargetRightAgent(NarrowFilter(kGmViewFilterB));
        break;
    case 306:
        AvTargetLeftAgent(NarrowFilter(kGmViewFilterB));
        break;
    case 161:
        if (const HFrame chat = FrGetChild(view, kGmHudChat))
            FrSendMsg(chat, FrSendMsg(chat, kCtlThird, 0, nullptr) ? kCtlFourth : kCtlFirst, 0, nullptr);
        break;
    case 147:
    case 188:
    case 195:
        AvTargetNearestAgent(NarrowFilter(a == 147 ? kGmViewFilterB : a == 188 ? kGmViewFilterA : kFilterC));
        break;
    case 149:
    case 196:
    case 158:
    case 197: {
        const uint32_t filter = NarrowFilter(a == 149 || a == 158 ? kGmViewFilterB : kFilterC);
        const bool forward = (a == 149 || a == 196) != ((k.modifiers & kModReverse) != 0);
        if (forward)
            AvTargetNextAgent(filter);
        else
            AvTargetPreviousAgent(filter);
        break;
    }
    case 205:
        ChCliSendDropBundle();
        break;
    case 176:
        GmCamSetFreeLook(1);
        break;
    case 150: case 151: case 152: case 153: case 154: case 155: case 156: case 157:
        SelectPartyMember(a - 150);
        break;
    case 198: case 199: case 200: case 201:
        SelectPartyMember(a - 198 + 8);
        break;
    case 160:
        if (const uint32_t own = ChCliGetControlledAgentId())
            AvSetTarget(own);
        break;
    case 178: case 179: case 180: case 181:
        // Works only while the inventory, window 35, is closed; the new window is then told which
        // of the four keys opened it, as 0..3. With the window open the key does nothing.
        if (!FrGetChild(view, 35) && MsCliGetMapType() != kMapTypeNoInventory)
            if (const HFrame inventory = GmViewShowWindow(view, 35 - kGmWindowFirstId, 1, 0))
                FrSendMsg(inventory, kCtlThird, a - 178, nullptr);
        break;
    case 191:
        // The party window of other instance types comes with its owner.
        if (MsCliGetInstanceType() == 0)
            Toggle(view, 47);
        break;
    case 194:
        if (!Observing())
            Toggle(view, 44);
        else
            GmViewOpenLeaveConfirm(view);
        break;
    case 206:
    case 207:
        GmViewCamWheel(a == 206 ? 1 : -1);
        break;
    case 208:
        // Held state, cleared in GmViewOnKeyUp. Meanwhile the hero skill keys toggle instead of
        // use, GmViewInteract starts no default action and a click on the ground does not walk.
        GmViewS().flags |= kGmViewHeroToggle;
        break;
    case 214: case 215: case 216: case 217:
        Send(view, kGmHudCompass, kCtlFifth, a - 214);
        break;
    case 258: case 259: case 260: case 261:
        Send(view, kGmHudCompass, kCtlFifth, a - 258 + 4);
        break;
    case 219:
        Send(view, kGmHudCompass, kCtlSixth, 0);
        break;
    case 218:
        if (MsCliGetInstanceType() == 0 && ChCliOwnPlayerGetFlag11())
            Toggle(view, 56);
        break;
    case 227:
        AvSetTarget(0);
        break;
    case 303:
        Send(view, kGmHudStartMenuBar, kGmStartButtonToggle, 0);
        break;
    default: {
        uint32_t hero = 0, slot = 0;
        if (HeroSkillOf(a, &hero, &slot))
            HeroSkill(hero, slot);
        break;
    }
    case 302:
        // Works in two presses: the first clears the target, and a press without a target closes
        // the windows.
        if (AvGetTarget())
            AvTargetClear();
        else
            GmViewCloseAllWindows(view);
        break;
    }
}

void GmViewOnKeyUp(HFrame view, const FrKeyMsg &k) {
    using namespace gm_keys;
    const uint32_t a = k.key;
    // The quick toggle's release puts the preference back even when the
    // developer flag went while the key was held.
    if (GmViewOnDevKeyUp(view, a))
        return;
    switch (a) {
    case 137:
        SetFlag(kGmViewFilterA, PrefGetFlag(kPrefFilterA));
        break;
    case 148:
        SetFlag(kGmViewFilterB, PrefGetFlag(kPrefFilterB));
        break;
    case 304:
        SetFlag(kGmViewFilterA, PrefGetFlag(kPrefFilterA));
        SetFlag(kGmViewFilterB, PrefGetFlag(kPrefFilterB));
        break;
    case 144:
        GmCamSetReverse(0);
        break;
    case 176:
        GmCamSetFreeLook(0);
        break;
    case 208:
        GmViewS().flags &= ~kGmViewHeroToggle;
        break;
    default:
        break;
    }
    uint32_t handled = 0;
    // Releases reach the camera and the walking control without the cinematic, start menu and
    // world map checks of GmViewOnKeyDown, so a key let go in such a state does not stay held.
    // handled is not read: the walking control gets the release even if the camera took it.
    GmCamKeyUp(a, &handled);
    if (Observing())
        return;
    GmViewHook().walkKeyUp(a);
}
