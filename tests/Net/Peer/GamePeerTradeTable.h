// The loopback game server's table of the trade messages in the layout
// notation its codec reads: the 10 messages it sends a trade client and the
// 8 a trade client may send it.
#pragma once

#include <cstdint>

#include "GamePeerCharTable.h"

// The entries of one direction (client: what the client sends).
const GamePeerCharEntry *GamePeerTradeTable(bool client, uint32_t *count);
// The codec of one code, or null when the table has none.
const GamePeerLayout *GamePeerTradeLayout(bool client, uint32_t code);
