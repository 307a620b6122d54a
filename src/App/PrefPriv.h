// The preference store's test hooks, for its tests only.
#pragma once

#include <cstdint>

// Store a selection (the first position holding value, else 0) or a number
// without any save; and return the store to its unloaded start.
void PrefSetValueForTest(uint32_t index, uint32_t value);
void PrefSetEnumForTest(uint32_t index, uint32_t value);
void PrefResetForTest();
