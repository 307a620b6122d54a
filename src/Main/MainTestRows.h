// The rows of the constant tables a test build of the program takes from
// its environment, so that a test world can play what the build's data
// lacks (its skill and map tables have no rows).
//
// Thread rules: the game context's thread, at the start, before the
// threads that read the tables.
#pragma once

#include <cstdint>

#if VD_TEST_BUILD
// VD_TEST_SKILL="S T": skill S (1..the table's last) stands in the skill
// table with an activation of T seconds (0..60) and no effects, animations
// or costs. Anything else logs one line and supplies nothing. Answers 1
// when it supplied a row.
uint32_t MainSupplyTestRows(const char *skill);
// VD_TEST_MAP="M T F N S": map M (0..876) stands in the map table as a map
// of type T (0..21) with flags F and parties of N to S players (1..12, N
// at most S), the rest of the table's own row kept. Anything else logs one
// line and supplies nothing. Answers 1 when it supplied a row.
uint32_t MainSupplyTestMap(const char *map);
// VD_TEST_LOCATION="M P T X Y": map M stands on world-map page P (0..6)
// as the page's one location, of type T (0..21), its icon at X Y (not both
// 0); the rest of its row as it stands (a row VD_TEST_MAP supplied
// included). The world map shows it once the character knows the map. Anything else logs one line and supplies
// nothing. Answers 1 when it supplied the rows.
uint32_t MainSupplyTestLocation(const char *location);
#endif
