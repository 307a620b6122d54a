// The loopback game server's table of the guild messages in the layout
// notation its codec reads: the 31 messages it sends a guild client and
// the 13 a guild client may send it.
#pragma once

#include <cstdint>

#include "GamePeerCharTable.h"

// The entries of one direction (client: what the client sends).
const GamePeerCharEntry *GamePeerGuildTable(bool client, uint32_t *count);
// The codec of one code, or null when the table has none.
const GamePeerLayout *GamePeerGuildLayout(bool client, uint32_t code);
