// The loopback game server's table of the item messages in the layout
// notation its codec reads: the 56 messages it sends an item client and
// the 34 an item client may send it.
#pragma once

#include <cstdint>

#include "GamePeerCharTable.h"

// The entries of one direction (client: what the client sends).
const GamePeerCharEntry *GamePeerItemTable(bool client, uint32_t *count);
// The codec of one code, or null when the table has none.
const GamePeerLayout *GamePeerItemLayout(bool client, uint32_t code);
