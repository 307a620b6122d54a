// Game messages made from a byte source: any registered receive layout's
// message as the server writes it, every field from the source. The
// game-message fuzz target draws the bytes from its input, the hostile
// game server from a seeded generator.
#pragma once

#include <cstdint>
#include <functional>

#include "MsgPeer.h"

// The wire bytes of one well-formed message of layout (the code, then the
// fields): numbers as the source gives them, except that a 4-byte number
// whose top byte is 0xA5 keeps its low byte (so that the few agents,
// players and creatures a script made are met often); strings, arrays and
// groups take their count from one byte modulo their room plus one; a
// string's units are mostly letters, sometimes any unit (control characters
// and the text system's own words among them). nextByte gives 0..255.
MsgPeerBytes GamePeerWireMessage(const MsgLayout &layout, const std::function<uint32_t()> &nextByte);
