// The item functions the game view and the item windows share: the
// equipment-slot masks and which agent an inventory belongs to.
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
