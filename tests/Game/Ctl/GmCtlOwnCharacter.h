// The own character of the game windows' tests, as the server assigns it.
#pragma once

#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliInt.h"
#include "Engine/Agent/AgApi.h"

// The character client's own character: player number player, agent agent,
// created as the agent's report creates it and assigned as controlled.
inline ChCliCharacter *GmCtlTestOwnCharacter(uint32_t agent, uint32_t player) {
    ChCliContext *ch = ChCliGetContext();
    ch->ownPlayerNumber = player;
    uint32_t data = 0;
    const AgEventHandler handler = ChCliCharacterCreate(agent, kCharKeyPlayer + player, &data);
    AgEventFields e{};
    e.kind = kAgEventCreated;
    e.agentId = agent;
    e.agentType = 1;
    e.agentData = data;
    handler(&e);
    ch->controlled = ChCliCharacterFromAgent(agent);
    return ch->controlled;
}
