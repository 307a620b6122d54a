// Inside character creation: what the creation context asks of the client
// modules (the program's by default; a test installs its own), and the
// creation screen's hooks for the tests.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"
#include "Ui/UiCharCreateApi.h"

struct CrServices {
    uint32_t (*nowMs)();
    uint32_t (*random)();
    // Game message 102 {chapter, profession} to the creation server.
    void (*requestProfession)(uint32_t chapter, uint32_t profession);
    // Game message 138 {equipment slot, colour}: dye the starting item.
    void (*dyeEquipped)(uint32_t equipSlot, uint32_t colour);
    // The item in the player's equipment slot, 0 for none or without an inventory.
    uint32_t (*equippedItem)(uint32_t equipSlot);
    // The equipment slot an item lies in, 9 for none.
    uint32_t (*itemEquipSlot)(uint32_t item);
    uint32_t (*chapterMask)();
    uint32_t (*chapterMaskD)();
    void (*music)(uint32_t kind, uint32_t id);
    // The composite data's face (kind 11 - sex) and hair style (13 - sex)
    // models of a campaign and profession.
    uint32_t (*styleCount)(uint32_t kind, uint32_t campaign, uint32_t profession);
    // The flag word of a hair (hair 1) or skin colour record; bit 0: creation
    // may draw it at random.
    uint32_t (*colourFlag)(uint32_t hair, uint32_t record);
    // Game message 145 {name, appearance word, 0}: the creation request.
    void (*sendCreate)(const char16_t *name, const uint8_t value[8]);
};
const CrServices &CrServicesGet();

// The music of each profession 1..10 while the profession step shows.
inline constexpr uint32_t kCrMusicKind = 4;
extern const uint32_t kCrProfessionMusic[kCrProfessions];

// The flag preferences the context sets.
enum : uint32_t {
    kCrPrefCreating = 13,
    kCrPrefPvp = 14,
    kCrPrefFlag15 = 15,
    kCrPrefFlag16 = 16,
};

// The SlotOrder bytes with the new character's slot byte (slot + 1)
// inserted before the first of the name-sorted names that sorts after
// newName, or appended; at most capacity bytes are written (the rest is
// cut). names are in the order of the stored bytes (ascending by name).
uint32_t CrSlotOrderInsert(const uint8_t *old, uint32_t oldLength, const char16_t *const *names, uint32_t count,
                           const char16_t *newName, int32_t slot, uint8_t *out, uint32_t capacity);
// The creation buffer: 255 bytes and the terminator.
inline constexpr uint32_t kCrSlotOrderBytes = 255;

#if VD_TEST_BUILD
// Null puts back the program's services.
void CrSetServicesForTest(const CrServices *services);
// A row of the creation screen's table with the test's proc (null: the
// table's own); a row made afterwards uses it.
void CharCreateSetRowProcForTest(uint32_t row, FrProc proc);
// The screen's context (null for a frame that is no creation screen).
CrContext *CharCreateContextForTest(HFrame screen);
#endif
