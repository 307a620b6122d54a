// The loopback world's creation game server: what the game server kept for
// character creation plays to a client that the auth server sent there. It
// opens creation (0x18c) and waits for the client's answer (144), then
// spawns the character being made as the client's own agent
// (kWorldCreateAgent, player kWorldCreatePlayer) and answers whatever the
// player does next: a profession request (102) with that agent's change of
// profession (0xb8) and the profession's starting items, one in each of
// equipment slots 0 to kWorldCreateStartingSlots - 1 of the agent's
// inventory, each replacing what the slot held (the item client's 0x150,
// 0x163, 0x141, then 0x161 {new, old}); a dye request (138) with the slot's
// item again in the dye, the same way (a slot that holds nothing: no
// answer); and each creation request (145) in turn from a list: the
// created character (0x18a: key, the name the request carried, map
// kWorldGameMap and a summary) or a rejection (0x18d with the result); a
// travel (184, the front end's play of the created character, which counts
// creation as a game) with the redirect to the map it names (0x193). The
// auth server's half is the travel reply that sends the client
// here and the answer to the change to the created character
// (notification 35).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MsgPeer.h"

inline constexpr uint32_t kWorldCreateServiceKind = 5;
inline constexpr uint32_t kWorldCreateMap = 0;
inline constexpr uint32_t kWorldCreateWord = 0x78;
// The created character's key's first word (the rest are 0).
inline constexpr uint32_t kWorldCreateKey = 0x30000003;
inline constexpr uint8_t kWorldCreateKeyBytes[16] = {uint8_t(kWorldCreateKey), uint8_t(kWorldCreateKey >> 8),
                                                    uint8_t(kWorldCreateKey >> 16), uint8_t(kWorldCreateKey >> 24)};
// The character being made: its agent and player number.
inline constexpr uint32_t kWorldCreateAgent = 1;
inline constexpr uint32_t kWorldCreatePlayer = 1;
// The agent's inventory (owned by the agent's id) and its equipment bag:
// the bag's id, its slots, the slots the starting items fill and the first
// item id the server hands out.
inline constexpr uint32_t kWorldCreateEquipBag = 1;
inline constexpr uint32_t kWorldCreateEquipSlots = 9;
inline constexpr uint32_t kWorldCreateStartingSlots = 7;
inline constexpr uint32_t kWorldCreateFirstItem = 100;

// One answer to a creation request: 0 creates, any other value rejects.
struct WorldCreateAnswer {
    uint32_t result;
};

// The opening record the connect of the travel reply sends: the login's
// key (zeros for a client that never logged in) and the instance of the
// last play (zeros before any).
MsgPeerBytes WorldCreateOpening(const uint8_t key[16], const uint8_t instance[16]);
// The creation server's script: opening creation, the own agent, then the
// answers until the client leaves: a profession request's change, and per
// creation request the next of answers (a created character carries
// summary, the caller's version-6 blob naming kWorldGameMap; past the list,
// its last again, so that every later client of a server that serves many
// is answered).
std::vector<MsgPeerStep> WorldCreateScript(const std::u16string &name, const std::vector<WorldCreateAnswer> &answers,
                                           const MsgPeerBytes &summary);
// The auth server's answer (9) to the creation travel request of serial.
MsgPeerBytes WorldCreateTravelReply(uint32_t serial, const ExeNetAddr &server);
// The auth server's steps for the change to the created character (10) of
// serial: the login record and the address, which complete it with result 0.
std::vector<MsgPeerStep> WorldCreateSelectReplies(uint32_t serial, const std::u16string &name, const ExeNetAddr &game);
