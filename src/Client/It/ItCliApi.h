// The item client, in its least form until the item client is built: the
// display text of a PvP item, which the account client's unlock windows
// ask for.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

// The display text of PvP item itemId (REQUIRES: below the PvP item table's
// 390 rows) built from its table record, the caller's text flags and the
// given values: an encoded text string and its length in 16-bit words
// (terminator not counted). The text lives in this module's buffer until
// the next call.
//
// This form names the item by its record's name text; the flags and values
// are kept for the test build only.
void ItCliPvpItemGetText(uint32_t itemId, uint32_t flags, uint32_t count, const uint32_t *values,
                         const char16_t **text, uint32_t *length);

// Turns the item file table's notify switch on (off at start); the switch
// is all there is of the file table yet.
void ItCliEnableFileNotify();
uint32_t ItCliFileNotifyEnabled();

#if VD_TEST_BUILD
// The last call's arguments.
struct ItCliPvpTextCallForTest {
    uint32_t itemId;
    uint32_t flags;
    uint32_t count;
    uint32_t values[64];
    uint32_t calls;  // since the program started
};
const ItCliPvpTextCallForTest &ItCliPvpTextLastCallForTest();
#endif

// Frees and empties what the item client keeps of the game that was left
// (a step of the leave-game reset); nothing is kept in this form yet.
void ItCliReset();
