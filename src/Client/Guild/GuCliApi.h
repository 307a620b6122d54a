// The guild client, in its least form until it is built: what the game
// flow asks of it when the client travels, enters a game and leaves one.
// There is no guild table yet, so there is nothing to stamp or clear.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

// The travel stamp passed on with every game-server connect; 0 while the
// client knows no guild.
uint32_t GuCliGetTravelStamp();
// The own guild's index and rank are forgotten (a game was entered).
void GuCliClearOwnGuild();
// The guild table is emptied (the game was left).
void GuCliClearGuildTable();
// Everything the guild client keeps goes (a rejoin starts).
void GuCliReset();
