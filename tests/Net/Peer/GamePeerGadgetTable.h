// The loopback game server's table of the gadget messages in the layout
// notation its codec reads: the 15 messages it sends a gadget client (the
// client sends none).
#pragma once

#include <cstdint>

#include "GamePeerCharTable.h"

const GamePeerCharEntry *GamePeerGadgetTable(uint32_t *count);
// The codec of one code, or null when the table has none.
const GamePeerLayout *GamePeerGadgetLayout(uint32_t code);
