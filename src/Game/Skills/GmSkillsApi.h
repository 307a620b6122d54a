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
