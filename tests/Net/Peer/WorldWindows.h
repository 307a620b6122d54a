// The loopback world's game as the road's windows stage plays it: the
// world's game (WorldGame.h) whose Hero also carries an inventory, a
// backpack (bag 0) of three items and a second bag (bag 1) of one item,
// each bag a container item of its own so the bag bar opens it, and gold;
// a pool of six learned skills with three of them on the bar, and four
// attributes of its one profession with free points to raise them; its
// own guild, where it holds rank 5, with four members (ranks 5 to 2, some
// online) and a message of the day; and, once the controller asks, an NPC dialogue page from the Wolf with
// two answers. The server answers what the player does:
//   120 {item, bag, slot} for a carried item to a free slot of a carried
//     bag: the item moved there (0x14e);
//   15 {agent, change, attribute} raising one of the Hero's attributes:
//     the change retired (0x37), then the attribute's new rank (0x3c) and
//     the free points left (0x39);
//   65 {answer} with one of the page's answers: an empty page (the
//     dialogue's end).
// Every client record it reads while the clock steps is kept
// (MsgPeerRecordLog) for whoever checks what the client sent.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "MsgPeer.h"

inline constexpr uint32_t kWorldWindowsHero = 11;
inline constexpr uint32_t kWorldWindowsSpeaker = 13;  // the Wolf, which stands near the start
inline constexpr uint32_t kWorldWindowsGold = 2500;
// The bags: {bag index, bag id, slots, container item}.
struct WorldWindowsBag {
    uint32_t index, bagId, slots, container;
};
inline constexpr WorldWindowsBag kWorldWindowsBags[2] = {{0, 310, 10, 150}, {1, 311, 5, 151}};
// The carried items: {item, bag index, slot, quantity, icon file}; the
// icons are the synthetic world's solid-colour pictures.
struct WorldWindowsItem {
    uint32_t item, bag, slot, quantity, icon;
};
inline constexpr WorldWindowsItem kWorldWindowsItems[4] = {
    {160, 0, 0, 4, 900020}, {161, 0, 1, 1, 900021}, {162, 0, 2, 9, 900022}, {163, 1, 0, 1, 900023}};
// The learned skills (one copy each) and the first three on the bar.
inline constexpr uint32_t kWorldWindowsSkills[6] = {1, 2, 3, 4, 5, 6};
inline constexpr uint32_t kWorldWindowsBarSkills = 3;
// The Hero's one profession and its four attributes {attribute, rank}.
inline constexpr uint32_t kWorldWindowsProfession = 5;
struct WorldWindowsAttribute {
    uint32_t attribute, rank;
};
inline constexpr WorldWindowsAttribute kWorldWindowsAttributes[4] = {{0, 3}, {1, 2}, {2, 4}, {3, 1}};
inline constexpr uint32_t kWorldWindowsFreePoints = 40;
// The own guild: its index and the Hero's rank there; the members
// {name, rank, online}; the message of the day and its author.
inline constexpr uint32_t kWorldWindowsGuild = 1, kWorldWindowsGuildRank = 5;
struct WorldWindowsMember {
    const char16_t *name;
    uint32_t rank, online;
};
inline constexpr WorldWindowsMember kWorldWindowsMembers[4] = {
    {u"Hero", 5, 1}, {u"Ardith Vale", 4, 0}, {u"Corrin Marsh", 3, 1}, {u"Dessa Holt", 2, 0}};
inline constexpr const char16_t *kWorldWindowsMotd = u"Meet at the gate at dusk.";
// The NPC page's two answers' values.
inline constexpr uint32_t kWorldWindowsAnswers[2] = {701, 702};

// What the controller asks of the windows game now playing.
struct WorldWindowsCues {
    std::atomic<bool> page{false};  // send the NPC page at the next clock step
};

std::vector<MsgPeerStep> WorldWindowsScript(std::shared_ptr<MsgPeerRecordLog> log,
                                            std::shared_ptr<WorldWindowsCues> cues);
