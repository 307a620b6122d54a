// The loopback world's game played by a hostile server: the world's game
// script (WorldGame.h) with, by server time, random well-formed messages of
// every layout the client receives at a rate, a flood of one message, a
// malformed message (a code without a layout, which ends the client's
// receiving) and the server closing the connection. The world peer plays it
// to the clients that come after the "hostile SPEC" line (MsgPeerMain.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MsgPeer.h"

inline constexpr uint32_t kWorldHostileNever = ~0u;

struct WorldHostile {
    uint32_t randomPerSecond = 0;  // random well-formed messages a second, from randomFromMs on
    uint32_t randomFromMs = 1000;
    uint32_t floodCode = 0;  // count copies of one well-formed message of this code at floodAtMs
    uint32_t floodCount = 0;
    uint32_t floodAtMs = kWorldHostileNever;
    uint32_t malformedAtMs = kWorldHostileNever;
    uint32_t closeAtMs = kWorldHostileNever;
    uint32_t seed = 1;
};

// "random=N[@MS],flood=CODE:COUNT@MS,malformed=MS,close=MS,seed=S", items
// in any order, each optional (times in ms of server time after the
// spawns; numbers decimal or 0x hex). False on anything else.
bool WorldHostileParse(const std::string &spec, WorldHostile *out);

// The world's game with the hostile steps. The random messages leave out
// the codes whose sound handling ends or moves the game on purpose: the
// connection layer's own (10..14), map entries (0x197, 0x1a6) and the
// redirects (0x193, 0x1a7); those are the malformed and close steps' and
// the findings' tests' (and, for now, two whose composite parts the
// composite data does not yet check: WorldHostile.cpp). REQUIRES: the client's receive layouts of the game
// protocol are registered in this process.
std::vector<MsgPeerStep> WorldHostileScript(const WorldHostile &hostile);
