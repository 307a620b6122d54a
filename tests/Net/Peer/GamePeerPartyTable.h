// The loopback game server's table of the party messages in the layout
// notation its codec reads: the 52 messages it sends a party client and
// the 27 a party client may send it.
#pragma once

#include <cstdint>

#include "GamePeerCharTable.h"

// The entries of one direction (client: what the client sends).
const GamePeerCharEntry *GamePeerPartyTable(bool client, uint32_t *count);
// The codec of one code, or null when the table has none.
const GamePeerLayout *GamePeerPartyLayout(bool client, uint32_t code);
