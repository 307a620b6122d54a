// The loopback game server's table of the cinematic messages in the layout
// notation its codec reads: the 8 messages it sends a cinematic client and
// the one (the skip request) it hears.
#pragma once

#include <cstdint>

#include "GamePeerCharTable.h"

const GamePeerCharEntry *GamePeerCinematicTable(uint32_t *count);
// The codec of one server code, or null when the table has none.
const GamePeerLayout *GamePeerCinematicLayout(uint32_t code);
// The client's skip request: its code and notation.
const GamePeerCharEntry &GamePeerCinematicSkip();
