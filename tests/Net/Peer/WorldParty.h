// The loopback world's game as the road's party stage plays it: the
// world's game (WorldGame.h) entered as a town (instance type 0), where
// the Hero leads a party of its own and Mirel's party of one asks to join
// it (an incoming request: the formation page's join list shows it); the
// party search lists two parties of other players in two categories; the
// quest log holds two quests in two groups, the first the active one with
// its details already told, the other's told when asked. The server answers what the player does:
//   163 {Mirel's party} (the request accepted): Mirel joins the Hero's
//     party (0x1cd) and the request leaves the list (0x1c9);
//   179 {listing} (asking a listed party to join it): noted on standard
//     error, unanswered (the Hero has no listing of its own to link);
//   0x13 {quest} (the log asks for a quest's details): the quest's
//     description and objectives (0x4c), once a quest.
// Every client record it reads while the clock steps is kept
// (MsgPeerRecordLog) for whoever checks what the client sent.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "MsgPeer.h"

// The parties: the Hero's own (it leads it) and Mirel's, which asks to
// join; their players' numbers (WorldGame.h's Hero and Mirel).
inline constexpr uint32_t kWorldPartyOwn = 1, kWorldPartyMirel = 2;
inline constexpr uint32_t kWorldPartyHeroPlayer = 1, kWorldPartyMirelPlayer = 2;
// A player's entry flags: bit 0, the player is there (not still loading).
inline constexpr uint32_t kWorldPartyPlayerHere = 1;

// The party search's listings of other players' parties, in the order the
// server sends them.
struct WorldPartyListing {
    uint32_t id;
    uint32_t district, region;
    uint32_t size, heroes;
    uint32_t category;
    const char16_t *description;
    const char16_t *leader;
    uint32_t primary, secondary, level;
    uint32_t sortKey;
};
inline constexpr WorldPartyListing kWorldPartyListings[2] = {
    {5, 2, 0, 3, 1, 1, u"Gate run, all welcome", u"Ardith Vale", 1, 2, 20, 10},
    {6, 2, 0, 2, 0, 3, u"Slow farming by the lake", u"Corrin Marsh", 3, 0, 15, 20},
};

// The quests: {id, flags, name, active, description, objectives}. The
// active one comes with its marker and its details; the other is a
// secondary quest (flag 0x20), listed in a group of its own, whose details
// the server tells only when the log asks for them (0x13): its second
// objective completed.
struct WorldPartyQuest {
    uint32_t id, flags;
    const char16_t *name;
    bool active;
    const char16_t *description, *objectives;
};
inline constexpr WorldPartyQuest kWorldPartyQuests[2] = {
    {1, 0, u"Orb", true, u"Mirel lost her orb by the cube.", u"{s}Find the orb{s}Bring it to Mirel"},
    {2, 0x20, u"Gem", false, u"A gem sleeps under the cube.", u"{s}Find the cube{sc}Speak to Mirel"},
};

// The world map's location the character knows (its map record comes
// through the test build's VD_TEST_LOCATION): told as a known map of the
// manifest's version 0 (0x1a1).
inline constexpr uint32_t kWorldPartyLocation = 41;

std::vector<MsgPeerStep> WorldPartyScript(std::shared_ptr<MsgPeerRecordLog> log);
