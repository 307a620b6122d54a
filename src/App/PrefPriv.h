// The preference store's internals, shared by the store and the blob code,
// and its test hooks.
#pragma once

#include <cstdint>

#include "App/PrefApi.h"

inline constexpr uint32_t kPrefNoDefault = 0xFFFFFFFFu;  // left alone by the defaults
inline constexpr uint32_t kPrefProbe = 0xFFFFFFFEu;      // set by the hardware probe

struct PrefFlagDef {
    const char16_t *name;  // local flags only
    uint32_t id;
    PrefStorage storage;
    uint32_t defaultValue;  // or kPrefNoDefault / kPrefProbe
};

enum PrefRangeKind : uint32_t {
    kRangeNone,       // no range function
    kRangeAny,        // a range function that passes every value
    kRangeBounds,     // [min, max]; outside becomes min
    kRangeLanguage,   // the text language rule
    kRangeAudio,      // the audio language rule
    kRangeCodeTable,  // no range; codes through the front end's table
};

struct PrefEnumDef {
    const char16_t *name;
    uint32_t strict;
    uint32_t id;
    PrefStorage storage;
    PrefRangeKind range;
    uint32_t min, max;
    uint32_t defaultValue;  // or kPrefNoDefault; the language rows take the user language
};

struct PrefWindowDef {
    uint32_t id;
    PrefStorage storage;
    uint32_t flags;  // bit 0: shown by default
};

struct PrefStringDef {
    const char16_t *name;
    uint32_t withCase;
    uint32_t id;
    PrefStorage storage;
};

extern const PrefFlagDef kPrefFlagDefs[kPrefFlagCount];
extern const PrefEnumDef kPrefEnumDefs[kPrefEnumCount];
extern const PrefWindowDef kPrefWindowDefs[kPrefWindowCount];
extern const PrefStringDef kPrefStringDefs[kPrefStringCount];

namespace IPref {

// Rows by id for a storage: the row index, or -1 when no definition of that
// id belongs to the storage.
int32_t FlagRow(uint32_t storage, uint32_t id);
int32_t EnumRow(uint32_t storage, uint32_t id);
int32_t WindowRow(uint32_t storage, uint32_t id);

// Store steps; with save they schedule a save of the item's storage.
void StoreFlag(uint32_t index, uint32_t value, bool save);
void StoreString(uint32_t index, const char16_t *text, bool save);
void StoreEnum(uint32_t index, uint32_t value, bool save);
void StoreEnumFromCode(uint32_t index, uint32_t code, bool save);
void StoreWindow(uint32_t window, const PrefWindowRecord *record, bool save);
void StoreKeys(const uint32_t *table, bool save);
void ResetWindowNoSave(uint32_t window);
const PrefWindowRecord *WindowRecord(uint32_t window);

// Through the registered session: the login region (0 without a session)
// and the account blob's upload (logged and dropped without one).
int32_t LoginRegion();
void UploadAccountBlob(uint32_t size, const void *bytes);

}  // namespace IPref

// Test hooks: the clock and the save timer, so save timing is tested without
// an event context; the timer fires through PrefFireSaveTimerForTest.
struct PrefSaveHooks {
    uint32_t (*now)();
    void (*timerAdd)(uint32_t storage, float seconds);
    void (*timerRemove)(uint32_t storage);
};
#if VD_TEST_BUILD
void PrefSetSaveHooksForTest(const PrefSaveHooks *hooks);  // null: the real ones
void PrefFireSaveTimerForTest(uint32_t storage);
uint32_t PrefScheduledMaskForTest();

// Store a selection (the first position holding value, else 0) or a number
// without any save; and return the store to its unloaded start.
void PrefSetValueForTest(uint32_t index, uint32_t value);
void PrefSetEnumForTest(uint32_t index, uint32_t value);
void PrefResetForTest();
// The character blob's conversion steps, indexed by the version they convert.
const BlobUpgradeStep *PrefCharacterStepsForTest();
#endif
