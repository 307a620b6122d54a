// The character summary record: a played character's numbers and up to five
// equipment entries, exchanged with the auth server as a small versioned
// byte record. The front end works with the 28-word summary; the record it
// sends is always the current version (6), and records of versions 3 to 5
// that the server hands back are upgraded step by step before they are read.
// Included by MsnApi.h.
//
// Record, version 6 (little-endian, packed, 37 + 5 x count bytes):
//   0 u16 version 6 | 2 u16 half | 4 u32 value F | 8 u32 value A |
//   12 4 x u32 values B-E | 28 u32 flag word (bits 0-3, 4-8, 9, 10-13, 14;
//   15-31 zero) | 32 u8 entry count (<= 5) | 33 4 reserved zero bytes |
//   37 entries {u16 first, u16 second, u8 third}.
// Versions 4 and 5: the same with 4-byte entries {u16, u16}. Version 3:
//   0 u16 3 | 2 u16 | 4 u32 | 8 u32 value A | 12 u32 (dropped) |
//   16..28 four u32 values | 32 u8 count | 33 entries {u16, u16}, at least
//   37 bytes in all.
//
// Thread rules: none; the operations touch only their arguments.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"

inline constexpr uint32_t kMsCliSummaryVersion = 6;
inline constexpr uint32_t kMsCliSummaryEntries = 5;
inline constexpr uint32_t kMsCliSummaryHeadBytes = 37;

// The 28 words, in their order.
struct MsCliSummary {
    uint32_t valueA;           // word 0
    uint32_t flags0to3;        // word 1
    uint32_t values[4];        // words 2-5: values B-E
    uint32_t entryCount;       // word 6, 0..5
    uint32_t entryFirst[5];    // words 7-11
    uint32_t entrySecond[5];   // words 12-16
    uint32_t entryThird[5];    // words 17-21
    uint32_t flags4to8;        // word 22
    uint32_t half;             // word 23, the u16 at offset 2
    uint32_t valueF;           // word 24
    uint32_t flag9;            // word 25
    uint32_t flags10to13;      // word 26
    uint32_t flag14;           // word 27
};
static_assert(sizeof(MsCliSummary) == 28 * 4);

// Appends the version-6 record of the summary to out. REQUIRES: entry count
// <= 5. Each field keeps only its width (a flag group its bits, an entry's
// values 16, 16 and 8 bits); every other bit is 0.
void MsCliSummaryEncode(const MsCliSummary *summary, CArray<uint8_t> *out);

// Reads a record of version 3..6 into summary (zero-filled first): 1 on
// success, 0 when the record is damaged, of another version, or not exactly
// as long as its entry count says (short and over-long records alike).
// *upgraded is 0, or 1 once a version-3 record was met (also when its
// upgrade then fails).
uint32_t MsCliSummaryDecode(uint32_t size, const uint8_t *bytes, MsCliSummary *summary, uint32_t *upgraded);
