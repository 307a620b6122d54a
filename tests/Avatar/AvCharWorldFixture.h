// A neutral character client for the character avatars' tests: one team, no
// parties, guilds, titles or allies, every agent named "Tolvaric", no
// reference height. Tests set the record, the composites and whatever their
// case turns on afterwards.
#pragma once

#include "Avatar/AvCharInt.h"

namespace avtest {

inline void AvCharNeutralWorld(const uint32_t *(*record)(uint32_t characterKey)) {
    AvCharQueries &q = g_avCharWorld;
    q.characterData = record;
    q.characterLevel = [](AgentId) -> uint32_t { return 10; };
    q.playerAppearance = [](AgentId, uint32_t, uint32_t *) -> uint32_t { return 0; };
    q.equipment = [](AgentId, AvCharEquipPiece *) -> uint32_t { return 0; };
    q.ownPlayerNumber = []() -> uint32_t { return 0; };
    q.teamCount = []() -> uint32_t { return 1; };
    q.playerInfoWord1 = [](uint32_t) -> uint32_t { return 0; };
    q.hideOwnTag = []() -> uint32_t { return 0; };
    q.playerTitle = [](uint32_t) -> uint32_t { return 0; };
    q.guildTag = [](uint32_t, const char16_t **) -> uint32_t { return 0; };
    q.ownGuildId = []() -> uint32_t { return 0; };
    q.guildRelationRank = [](uint32_t) -> uint32_t { return 0; };
    q.partyHasPlayer = [](uint32_t) -> uint32_t { return 0; };
    q.partyHasHero = [](AgentId) -> uint32_t { return 0; };
    q.missionHasAlly = [](AgentId) -> uint32_t { return 0; };
    q.isAlly = [](AgentId) -> uint32_t { return 0; };
    q.preferenceFlag = [](uint32_t) -> uint32_t { return 0; };
    q.referenceHeight = []() -> float { return -1e6f; };
    q.teamColor = [](uint32_t, uint32_t) -> uint32_t { return 0xff808080u; };
    q.agentName = [](AgentId) -> const char16_t * { return u"Tolvaric"; };
}

}  // namespace avtest
