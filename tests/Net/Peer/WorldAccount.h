// The loopback world's account as the front end meets it: the auth
// server's script for the road's account (tests/Net/Peer/LoginRoad.h),
// which logs in with account state 0, login region 0, the agreement
// version 17 accepted and no second login factor, and lists "Hero"
// (profession 1) and "Mirel" (profession 2), both last on map
// kWorldGameMap, with one extra slot (three slots). After the login it
// answers whatever the player does next, in any order: the purchase
// information (flags 0), the change of character, the play that travels to
// map kWorldGameMap (the world's game at 127.0.0.5) and the travel to the
// creation server (WorldCreate.h at 127.0.0.6), after which the created
// character is listed and selected.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "MsgPeer.h"

inline constexpr uint32_t kWorldCreateIp = 0x0600007F;  // 127.0.0.6 in network order
// The name the road's creation gives its character.
inline constexpr char16_t kWorldCreatedName[] = u"Second Hero";

// A version-6 character summary: no items, last on mapId, the appearance
// word naming profession, campaign 1.
MsgPeerBytes WorldSummary(uint32_t mapId, uint32_t profession);

// The auth server's script. game: the game server the change of character
// names (the login road's); mission: the world's game; create: the creation
// server.
std::vector<MsgPeerStep> WorldAccountScript(const ExeNetAddr &game, const ExeNetAddr &mission,
                                            const ExeNetAddr &create);
