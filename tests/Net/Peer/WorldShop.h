// The loopback world's merchant: the game server (127.N.0.7) that the
// travel of the character "Shopper" to map kWorldShopMap reaches. Shopper enters an outpost
// (instance type 0) of the synthetic map 900001 carrying kWorldShopGold
// gold and two items in its backpack (bag 0), with the NPC "Merchant" in
// the start view. The merchant's goods are a stackable material of value 5
// and a non-stackable weapon of value 40. The server answers what the
// player does:
//   63 {merchant}: the dialogue agent (0xc5), the goods as offer entries
//     (0x84), the buy page {1, factor 1.0} (0xcb), then the sell page's
//     step (0xc4 {11, 0});
//   83 {1, total, 0 given, 1 received, [good], [q]} whose total is the
//     page's price (value x 2 x q): a new stack of q of the good in bag 0,
//     the gold lowered by the total, and done {1} (0xcd); any other
//     purchase the refusal {1, 8} (0xc7);
//   80 {11, 0, 1, [item], gold, 0} for a carried item at its value (value
//     x quantity): the item taken out and destroyed, the gold raised, and
//     done {11}; any other sale the refusal {11, 8}.
// Every record it read of these codes is kept (MsgPeerRecordLog) for whoever
// checks what the client sent.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "MsgPeer.h"
#include "WorldNet.h"

inline const uint32_t kWorldShopIp = WorldIp(7);
inline constexpr char16_t kWorldShopperName[] = u"Shopper";
// The map Shopper was last on, whose travel comes here: a map id of the
// client's tables other than the world's game's, entered on the synthetic
// map file all the same. Shopper plays with Hero's key, which the game
// servers' openings carry.
inline constexpr uint32_t kWorldShopMap = 41;
inline constexpr uint32_t kWorldShopperAgent = 21;
inline constexpr uint32_t kWorldMerchantAgent = 22;
inline constexpr uint32_t kWorldShopGold = 1000;
inline constexpr uint32_t kWorldShopBackpack = 300;  // bag id of bag 0
// The goods: the material (stackable, value 5) and the weapon (value 40).
inline constexpr uint32_t kWorldShopMaterial = 201;
inline constexpr uint32_t kWorldShopWeapon = 202;
inline constexpr uint32_t kWorldShopMaterialValue = 5;
inline constexpr uint32_t kWorldShopWeaponValue = 40;
// The backpack's items from the start, and the first id a purchase makes.
inline constexpr uint32_t kWorldShopCarried[2] = {101, 102};
inline constexpr uint32_t kWorldShopFirstBought = 501;

MsgPeerBytes WorldShopOpening();
// The auth server's answer (9) to Shopper's travel request of serial.
MsgPeerBytes WorldShopTravelReply(uint32_t serial, const ExeNetAddr &shop);
// The server's script for one client.
std::vector<MsgPeerStep> WorldShopScript(std::shared_ptr<MsgPeerRecordLog> log);
