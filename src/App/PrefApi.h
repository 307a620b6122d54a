// Client preferences: the process-wide store of user settings.
//
// So far the store holds the value selections and the enumerated numbers,
// with their defaults; flags, strings, window placements, key bindings, the
// local file and the server blobs come with the rest of the store. Nothing
// can change a preference yet, so no save is ever scheduled.
//
// Thread rules: the store belongs to the game's event context; PrefLoad runs
// on the main thread before that context exists. No lock.
#pragma once

#include <cstdint>

inline constexpr uint32_t kPrefValueCount = 8;
inline constexpr uint32_t kPrefEnumCount = 41;

// Value selections (indexes of the value table).
enum : uint32_t {
    kPrefValueCharSortOrder = 0,
    kPrefValueMultiSample = 1,
    kPrefValueReflections = 2,
    kPrefValueShaderQuality = 3,
    kPrefValueShadowQuality = 4,
    kPrefValueTerrainQuality = 5,
    kPrefValueUiScale = 6,
    kPrefValueFpsLimit = 7,
};

// Enumerated numbers (indexes of the enumeration table), those used so far.
enum : uint32_t {
    kPrefEnumTerritory = 21,
};

// The first call marks the store loaded and applies the defaults; later
// calls do nothing.
void PrefLoad();
// Writes the local file at once when the store is loaded and a local save
// is scheduled; otherwise nothing.
void PrefFlushLocal();
// The allowed value at the stored selection (a selection outside the list
// reads as position 0). REQUIRES: loaded, index < 8.
uint32_t PrefGetValue(uint32_t index);
// REQUIRES: loaded, index < 41.
uint32_t PrefGetEnum(uint32_t index);
