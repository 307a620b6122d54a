// Glyph data inside the graphics core: the run-length glyph reader, the
// per-range glyph hash, ink profiles, level histograms and the whole-block
// check that every glyph block passes before use. For the folder only.
//
// A glyph image is a stream of 4-bit nibbles, low nibble of each byte first:
// top (small number), width - 1, height - 1, mode (0, 15 or 1), then runs
// covering width x height pixels row by row. docs/GlyphFormat.md has the
// exact layout.
//
// Thread rules: the rendering thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"

// The sixteen grey levels of the glyph data.
extern const uint8_t FntGrey16[16];

// Reads one glyph. Every read stays before the end pointer given to Start:
// bytes past it read as a damaged glyph (Bad() answers 1) instead of being
// touched, and a run longer than the pixels left is cut to them and marks
// the glyph damaged. Blocks are checked whole before a font uses them
// (FntCheckBlock), so the program never draws a damaged glyph.
class FntRle {
public:
    // REQUIRES: glyph < end.
    void Start(const uint8_t *glyph, const uint8_t *end);
    // The current run's level; one pixel consumed. 0 when no pixel is left.
    uint32_t NextPixel(uint32_t *level);
    // The current run's level and remaining length, consumed whole.
    uint32_t NextRun(uint32_t *level, uint32_t *length);
    // Consumes up to count pixels (all that are left at most).
    void Skip(uint32_t count);
    // The byte after the glyph's last nibble.
    const uint8_t *End() const { return m_high ? m_at + 1 : m_at; }
    uint32_t Bad() const { return m_bad; }

    uint32_t top = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mode = 0;
    uint32_t pixelsLeft = 0;
    uint32_t runLevel = 0;
    uint32_t runLength = 0;

private:
    uint32_t Nibble();
    uint32_t Small();
    uint32_t Length();
    void ReadRun();

    const uint8_t *m_at = nullptr;
    const uint8_t *m_end = nullptr;
    uint32_t m_high = 0;  // 1: the next nibble is the high one of *m_at
    uint32_t m_bad = 0;
    uint32_t m_first = 1;
};

// The size in bytes of the glyph at offset (its end minus its start).
uint32_t FntGlyphSize(const uint8_t *block, uint32_t blockSize, uint32_t offset);

// Checks a whole block: every glyph header and run lies inside the block,
// every mode is 0, 1 or 15, no run passes the pixel count, and the glyph
// count keeps first + count within endCode (no limit when endCode is 0).
// Returns 1 and the glyph count when the block is sound, else 0.
uint32_t FntCheckBlock(const uint8_t *block, uint32_t blockSize, uint32_t firstCode, uint32_t endCode,
                       uint32_t *glyphCount);

// One glyph of a range's hash.
struct FntGlyph {
    uint32_t offset;      // the glyph image's offset in the range's block
    uint32_t left[4];     // ink left column per quarter, all bits set without ink
    uint32_t width[4];    // ink width per quarter, 0 without ink
    uint32_t hasProfile;
    uint32_t rangeIndex;
    uint16_t code;        // 0: empty slot
    uint32_t next;        // the chain's next record, 0 at the end
    // 1 + its decoded image's offset in the range's cells; 0 until first
    // drawn (a cache, so filled in through const records too).
    mutable uint32_t cell;
};

inline constexpr uint32_t kFntHashMemoryMask = 2047;

// The glyphs of one range by code: mask + 1 home slots, overflow records
// after them reached through next.
struct FntHash {
    CArray<FntGlyph> records{4};
    uint32_t mask = kFntHashMemoryMask;

    // The mask for a code interval of n codes.
    static uint32_t MaskFor(uint32_t n);
    // A later record for the same code shadows the earlier one.
    // REQUIRES: code != 0.
    void Insert(uint32_t code, const FntGlyph &record);
    FntGlyph *Find(uint32_t code);
    void Clear();
};

// 1 for the codes whose glyphs get ink profiles (Latin letters).
uint32_t FntIsLetter(uint32_t code);
// Fills the profile fields of a record from its glyph in block.
void FntGlyphProfile(FntGlyph *glyph, const uint8_t *block, uint32_t blockSize, uint32_t cellWidth,
                     uint32_t cellHeight, uint32_t threshold, uint32_t letter);

// Level histograms: 256 counters.
struct FntHistogram {
    uint32_t count[256];
};
void FntHistBuild(const uint8_t *start, const uint8_t *end, FntHistogram *histogram);
// The level at which percent of the counts in [first, last] lie below.
uint32_t FntHistPercentile(const FntHistogram *histogram, uint32_t first, uint32_t last, uint32_t percent);
// The first level of [first, last] with the largest count.
uint32_t FntHistPeak(const FntHistogram *histogram, uint32_t first, uint32_t last);
