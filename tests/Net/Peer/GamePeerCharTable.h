// The loopback game server's table of the character messages in the layout
// notation its codec reads: the 202 messages it sends a character client
// and the 85 a character client may send it.
#pragma once

#include <cstdint>

#include "GamePeerCodec.h"

struct GamePeerCharEntry {
    uint32_t code;
    const char *notation;
};

// The entries of one direction (client: what the client sends).
const GamePeerCharEntry *GamePeerCharTable(bool client, uint32_t *count);
// The codec of one code, or null when the table has none.
const GamePeerLayout *GamePeerCharLayout(bool client, uint32_t code);
