// The terrain's test hooks, for tests only.
#pragma once

#include <cstdint>

#include "Engine/Terrain/TrnApi.h"

#if VD_TEST_BUILD
// Sets one height sample (world z, up negative) of the terrain data and
// widens the height bounds of the chunks that read it. Chunks built before
// keep their geometry. REQUIRES: within the samples (column <= width).
void TrnSetHeightForTest(TrnTerrain *terrain, uint32_t column, uint32_t row, float height);
// Sets one cell's type byte, its texture index (any value, even one past
// the type table).
// REQUIRES: within the cells.
void TrnSetTypeForTest(TrnTerrain *terrain, uint32_t column, uint32_t row, uint8_t type);
// Replaces the terrain's table of type values (the surface codes), with as
// many texture priorities of 0. REQUIRES: count >= 1.
void TrnSetTypeValuesForTest(TrnTerrain *terrain, uint32_t count, const uint32_t *values);
// The process-wide values (level-of-detail distance, detail, preferences)
// back to the start.
void TrnResetForTest();
// The preferences, the texture flag word and the view radius multiplier.
void TrnPrefsResetForTest();
// The chunk material builders see the device's capability word without
// these bits (0 restores it).
void TrnTexClearCapsForTest(uint32_t cleared);
// The shiny material builders pass over their perturbed form (bit 0) and
// their flat form (bit 1); 0 restores both.
void TrnTexSkipShinyFormsForTest(uint32_t forms);
// The triangles the last overlay query collected, three vertices each.
const CArray<Vec3> &TrnQuerySoupForTest();
#endif
