// The skill windows: the skill tome, the placement dialog of a newly gained
// skill and the capture dialog. Each is a game window the game view opens
// through its registry (the program registers the procedures); each ends in
// at most one answer to the server. This header is the folder's public
// face.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

// ---------------------------------------------------------------------------
// The skill tome ("SkillTome", window 63): the account's unlocked skills of
// the tome's profession and eliteness whose campaign the player may use;
// confirm teaches the chosen one. Created with a pointer to the record.
// ---------------------------------------------------------------------------
struct GmSkTomeRecord {
    uint32_t item;        // the tome; non-zero
    uint32_t profession;  // 0..10
    uint32_t elite;       // 0 or 1
};
enum GmSkTomeChild : uint32_t {
    kGmSkTomeConfirm = 0,
    kGmSkTomeCancel = 1,
    kGmSkTomeList = 2,
    kGmSkTomeExplain = 3,
};
uintptr_t GmSkTomeProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The placement dialog ("DlgSkillPlace", window 62): the new skill's card and
// the eight bar slots; equip sends the chosen slot, every other close -1.
// Created with a pointer to {skill, a word it does not read, not-owned flag}.
// ---------------------------------------------------------------------------
enum GmSkPlaceChild : uint32_t {
    kGmSkPlaceTitle = 0,
    kGmSkPlaceLearned = 1,
    kGmSkPlaceInfo = 2,
    kGmSkPlaceNoRoom = 3,
    kGmSkPlaceLater = 4,
    kGmSkPlaceEquip = 5,
    kGmSkPlaceCancel = 6,
    kGmSkPlaceBorder = 7,
    kGmSkPlaceNewSkill = 8,
    kGmSkPlaceSlotFirst = 9,  // slots 0..7 are children 9..16
};
inline constexpr uint32_t kGmSkPlaceSlots = 8;
uintptr_t GmSkPlaceProc(const FrameMsg *msg, uintptr_t value, void *out);
// A slot icon: a skill image (its base) with the game view's skill tip for
// the skill it shows, raised and drawn 10 % larger on every side while the
// mouse is over it.
uintptr_t GmSkPlaceSlotIcon(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The capture dialog ("DlgSkillCapture", window 61): the offering agents'
// names and their skills; capture sends the chosen skill, decline and every
// close the refusal, the server's end nothing. Created with a pointer to
// {agent count, agents, skill count, skills} (ChCliOfferListsMsg).
// ---------------------------------------------------------------------------
enum GmSkCaptureChild : uint32_t {
    kGmSkCaptureCapture = 0,
    kGmSkCaptureDecline = 1,
    kGmSkCaptureAgents = 2,
    kGmSkCaptureList = 3,
    kGmSkCaptureTitle = 4,
    kGmSkCaptureExplain = 5,
};
uintptr_t GmSkCaptureProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The deck builder ("DeckBuilder", window 28): for the own character or an
// active hero, the skills it may put on its bar beside that bar and its
// attribute panel, with the secondary profession's choice. Created with a
// pointer to the first member's agent id, or with none. Skills reach the
// bar by drag and drop, which the bar handles; the window itself sends
// only the profession change.
// ---------------------------------------------------------------------------
enum GmDeckBuilderChild : uint32_t {
    kGmDeckAttribPanel = 0,
    kGmDeckProfessions = 1,  // the secondary profession's drop list
    kGmDeckSeparator = 2,
    kGmDeckLabel = 3,
    kGmDeckSelector = 4,  // the party member selector
    kGmDeckSkillPanel = 5,
    kGmDeckTemplates = 6,  // the template menu
};
enum GmDeckSkillPanelChild : uint32_t {
    kGmDeckToggle = 0,
    kGmDeckBarViewScroll = 1,  // a scrolling view over the bar view
    kGmDeckSkillBar = 2,
    kGmDeckList = 3,
    kGmDeckEmpty = 4,   // while the list is empty
    kGmDeckNotice = 5,  // inside instances, over the skill bar
};
enum GmDeckAttribPanelChild : uint32_t {
    kGmDeckAttribList = 0,
    kGmDeckAttribHeader = 1,
};
// The bar view's rows: image n and text 8 + n for bar slot n.
inline constexpr uint32_t kGmDeckBarRows = 8;
inline constexpr uint32_t kGmDeckBarTextFirst = 8;
// Control message 70 of the panels, the bar view and the template menu:
// the member shown (agent id, 0 none).
inline constexpr uint32_t kGmDeckMsgAgent = 70;
// Flag preferences: 11 the attribute panel open, 12 the list view (clear:
// the bar view).
inline constexpr uint32_t kGmDeckPrefAttributes = 11, kGmDeckPrefListView = 12;

// What the deck builder embeds from floors it cannot include; the program
// registers them. A null procedure leaves its child out (the template
// menu: an empty frame in its place); null selections remember nothing.
struct GmDeckBuilderServices {
    // The party member selector: 71 selects an agent, 70 answers the
    // selected one (out uint32_t); it notifies 6 with a new choice.
    FrProc selector;
    // The skill bar: 71 sets the agent, 70 writes slot 0's size through
    // the value.
    FrProc skillBar;
    // The attribute list: 70 sets the agent.
    FrProc attribList;
    // The template menu: 71 with 0 at creation, 70 the agent.
    FrProc templateMenu;
    // The remembered selections: word 0 the own character, 1..7 the
    // active heroes in their order.
    uint32_t *(*selections)();
};
void GmDeckBuilderSetServices(const GmDeckBuilderServices *services);

uintptr_t GmDeckBuilderProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmDeckBuilderAttribPanel(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmDeckBuilderSkillPanel(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmDeckBuilderBarView(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmDeckBuilderViewToggle(const FrameMsg *msg, uintptr_t value, void *out);

// The skill the list shows for a skill under the replacement rule (rule
// true: the map's flag 0x40000 or type 4).
uint32_t GmDeckListedSkill(uint32_t skill, bool rule);
// The own character may list a skill of its sealed deck (of deckCount
// skills): with show-all, any skill of a deck of at most 1,000; else one of
// profession 0 or one of its two that is not elite.
bool GmDeckSealedMayList(uint32_t skill, uint32_t deckCount, uint32_t primary, uint32_t secondary, uint32_t showAll);
// A hero may list an unlocked skill: of profession 0 or one of its two,
// of no title track, without flags 0x80000 and 0x2000000.
bool GmDeckHeroMayList(uint32_t skill, uint32_t primary, uint32_t secondary);
