// Rows of the constant tables that tests and the synthetic world supply
// where the program's data lacks them (skills, maps, world-map pages, store
// products, craft recipes, item kinds, books, PvP items and upgrades): the
// table's own lookup gives a supplied row in place of the row the data
// holds, and the row is flagged as test data. Test builds
// only: the program built without tests has neither the rows nor this
// seam, and its lookups read the data alone.
//
// Thread rules: supply and clear before the threads that read the tables
// start, or after they end.
#pragma once

#include <cstdint>

#include "Const/ConstApi.h"

#if VD_TEST_BUILD
// The row given for that id from now on (a second supply replaces the
// first); each logs that test data stands in the table. REQUIRES: the id
// within the table.
void ConstSupplySkillForTest(uint32_t skill, const SkillDef &row);
void ConstSupplyMissionForTest(uint32_t map, const MissionDef &row);
void ConstSupplyWorldForTest(uint32_t page, const WorldDef &row);
// The world-map page's map list (ascending map ids) from now on.
void ConstSupplyWorldMapsForTest(uint32_t page, const uint32_t *maps, uint32_t count);
void ConstSupplyStoreItemForTest(uint32_t product, const StoreProduct &row);
void ConstSupplyItemKindForTest(uint32_t kind, const ItemKindDef &row);
// The book's pages are copied with it.
void ConstSupplyBookForTest(uint32_t book, const BookDef &row);
// The row's materials are copied with it.
void ConstSupplyRecipeForTest(uint32_t recipe, const CraftRecipe &row);
// The PvP item and upgrade rows; their modifier words are copied with them.
void ConstSupplyPvpItemForTest(uint32_t item, const PvpItemDef &row);
void ConstSupplyPvpUpgradeForTest(uint32_t upgrade, const PvpUpgradeDef &row);
// 1 when a row a lookup gave is supplied test data.
uint32_t ConstIsTestRowForTest(const void *row);
// Every supplied row goes; rows given out before are no longer valid.
void ConstClearTestRowsForTest();
#endif
