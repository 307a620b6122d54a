// The item functions the game view and the item windows share: the
// equipment-slot masks, which agent an inventory belongs to, and using,
// moving and unequipping an item.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

// A 9-bit equipment-slot mask (bit n: slot n) holds any of slots 2..8, or
// slot 0 or 1. REQUIRES: the mask fits 9 bits.
uint32_t GmItemSlotMaskHasSlot2To8(uint32_t mask);
uint32_t GmItemSlotMaskHasSlot0Or1(uint32_t mask);
// The controlled character for the player's own inventory, the activated
// hero whose inventory it is, else 0. REQUIRES: inventory not 0.
uint32_t GmItemGetInventoryAgent(uint32_t inventory);
// The player's inventory for the controlled character, an activated hero's
// for its agent, else 0. REQUIRES: agent not 0.
uint32_t GmItemGetAgentInventory(uint32_t agent);
// Equips (uses) the item on the controlled character or an activated hero,
// with the use sound. Another agent (the windows pass what the server
// named) is logged and nothing is sent.
void GmItemUseOnAgent(uint32_t item, uint32_t agent);
// Moves count of an item to the bag of that index (0..20, -1: the first
// carried bag with room) at slot: the whole stack or a split for a loose
// item, the container's own move for a bag, the owner's unequip for an
// equipped item. A bag still holding items stays, and its used-slot count
// is returned; otherwise 0. An unknown item, a count of 0 or above the
// stack, or a bag index past 20 is logged and nothing is sent.
uint32_t GmItemMoveToBag(uint32_t item, uint32_t count, int32_t bagIndex, uint32_t slot);
// Takes what the agent wears in that equipment slot off into the bag of
// that index (-1: bag id 0) at slot, with the unequip sound; an agent that
// is neither the controlled character nor an activated hero is logged.
void GmItemUnequip(uint32_t agent, uint32_t equipSlot, int32_t bagIndex, uint32_t slot);
