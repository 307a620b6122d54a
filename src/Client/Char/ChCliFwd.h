// The forwarded character messages and the character commands: the seam
// through which both reach modules outside the character client (the
// content downloader, preferences, the mission's instance type, the map
// rectangle and pathing, the agents' resync, item quantities), and the
// names under which the attribute, pet, hero, skill and party handlers take
// the forwarded messages (ChCliForward.cpp). Only the character client and
// its tests include this header.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/ChCliPet.h"
#include "Client/Char/ChCliSkill.h"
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
// The attribute, pet, profession and skill modules' operations under the
// names their callers outside the character client use: each is the
// module's handling of its message (fields as the handler takes them).
// ---------------------------------------------------------------------------
void ChCliAttribOnProfessions(uint32_t agentId);
void ChCliProfessionRemove(uint32_t agentId);
inline constexpr auto &ChCliAttribOn37 = ChCliOnMsg37;
inline constexpr auto &ChCliAttribAdd = ChCliOnMsg38;
inline constexpr auto &ChCliAttribSetPoints = ChCliOnMsg39;
inline constexpr auto &ChCliAttribSetPoints2 = ChCliOnMsg3a;
inline constexpr auto &ChCliAttribSetOne = ChCliOnMsg3c;
inline constexpr auto &ChCliAttribOnProfession = ChCliAttribOnProfessions;
inline constexpr auto &ChCliPetSetMode = ChCliPetSetAiMode;
inline constexpr auto &ChCliHeroSetMode = ChCliHeroSetAiMode;
inline constexpr auto &ChCliHeroSetTarget = ChCliHeroSetValue;
inline constexpr auto &HeroSetValue = ChCliHeroSetPoolValue;
inline constexpr auto &ChCliPetSetTarget = ChCliPetSetValue;
inline constexpr auto &ChCliProfessionRemoveAgent = ChCliProfessionRemove;
inline constexpr auto &ChCliSkillRemoveAgent = ChCliSkillBarRemove;
// 0xd4's words and 0xdc's: the known-skill set and the set 0x82 tests.
inline constexpr auto &ChCliSkillSetKnown = ChCliOnMsgd4;
inline constexpr auto &ChCliSkillBarSetBits = ChCliOnMsgdc;
inline constexpr auto &ChCliSkillBarOnD7 = ChCliOnMsgd7;
inline constexpr auto &ChCliSkillBarOnDD = ChCliOnMsgdd;
inline constexpr auto &ChCliSkillBarOnDE = ChCliOnMsgde;
inline constexpr auto &ChCliSkillBarOnDF = ChCliOnMsgdf;
inline constexpr auto &ChCliSkillOn64 = ChCliOnMsg64;
inline constexpr auto &ChCliSkillOn65 = ChCliOnMsg65;
inline constexpr auto &ChCliSkillOn68 = ChCliOnMsg68;
inline constexpr auto &ChCliSkillOn69 = ChCliOnMsg69;
inline constexpr auto &ChCliSkillOnD0 = ChCliOnMsgd0;
inline constexpr auto &ChCliSkillOnD1 = ChCliOnMsgd1;
inline constexpr auto &ChCliSkillOnD2 = ChCliOnMsgd2;
inline constexpr auto &ChCliSkillOnD3 = ChCliOnMsgd3;
inline constexpr auto &ChCliSkillOnDA = ChCliOnMsgda;
inline constexpr auto &ChCliSkillOnDB = ChCliOnMsgdb;
inline constexpr auto &ChCliSkillOnE3 = ChCliOnMsge3;
inline constexpr auto &ChCliSkillOnE5 = ChCliOnMsge5;
inline constexpr auto &ChCliSkillOnE6 = ChCliOnMsge6;
inline constexpr auto &ChCliSkillOnE7 = ChCliOnMsge7;
inline constexpr auto &ChCliSkillOnE8 = ChCliOnMsge8;
inline constexpr auto &ChCliSkillOnE9 = ChCliOnMsge9;

// The party client's share of message 0x35.
void PyCliOnCharMessage35(uint32_t number, uint32_t value);
