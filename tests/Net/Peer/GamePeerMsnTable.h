// The loopback game server's table of the mission messages in the layout
// notation its codec reads: the 64 messages it sends a mission client and
// the 15 a mission client may send it.
#pragma once

#include <cstdint>

#include "GamePeerCharTable.h"

// The entries of one direction (client: what the client sends).
const GamePeerCharEntry *GamePeerMsnTable(bool client, uint32_t *count);
// The codec of one code, or null when the table has none.
const GamePeerLayout *GamePeerMsnLayout(bool client, uint32_t code);
