// Internals of the compressed block format: the alphabets and their code
// tables, the canonical Huffman coder and the dictionary coder. Only the
// compress folder (and its tests) include this; everyone else uses CmpApi.h.
#pragma once

#include <cstdint>

#include "Base/compress/CmpApi.h"
#include "Base/compress/CmpIo.h"

// ---------------------------------------------------------------------------
// Alphabets.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCmpMainPlainSymbols = 285;      // 256 literals, 29 length codes
inline constexpr uint32_t kCmpMainReferenceSymbols = 314;  // + 29 reference length codes
inline constexpr uint32_t kCmpDistanceSymbols = 32;        // codes 30 and 31 never occur
inline constexpr uint32_t kCmpDistanceCodes = 30;
inline constexpr uint32_t kCmpPositionSymbols = 124;       // 2c + sign, c = 0..61
inline constexpr uint32_t kCmpLengthCodes = 29;
inline constexpr uint32_t kCmpBlockSymbolUnit = 4096;      // a block holds (u + 1) x 4,096 symbols
inline constexpr uint32_t kCmpMaxBlockTokens = 65536;
inline constexpr uint32_t kCmpWindow = 32768;
inline constexpr uint32_t kCmpMaxCodeLength = 31;

// The least a coded block must save against storing the data raw.
inline constexpr uint32_t CmpMinimumSaving(uint32_t size) { return size / 64 > 4 ? size / 64 : 4; }

struct CmpCodeRow {
    uint32_t base;
    uint32_t extraBits;
};

// Length codes k: RFC 1951's length codes 257..285 with every base reduced
// by 3; the value plus the block's bias plus 1 is the match length.
inline constexpr CmpCodeRow kCmpLengthRows[kCmpLengthCodes] = {
    {0, 0},   {1, 0},   {2, 0},   {3, 0},   {4, 0},   {5, 0},   {6, 0},   {7, 0},   {8, 1},   {10, 1},
    {12, 1},  {14, 1},  {16, 2},  {20, 2},  {24, 2},  {28, 2},  {32, 3},  {40, 3},  {48, 3},  {56, 3},
    {64, 4},  {80, 4},  {96, 4},  {112, 4}, {128, 5}, {160, 5}, {192, 5}, {224, 5}, {255, 0},
};

// Distance codes 0..29 (RFC 1951's with every base reduced by 1; the match
// copies from value + 1 bytes back) and position codes c = 0..61 share one
// pattern: codes 0..3 stand for themselves, then base
// (2 + (c & 1)) << (c / 2 - 1) with c / 2 - 1 extra bits.
struct CmpMagnitudeRows {
    CmpCodeRow rows[kCmpPositionSymbols / 2];
    constexpr CmpMagnitudeRows() : rows() {
        for (uint32_t c = 0; c < kCmpPositionSymbols / 2; ++c)
            rows[c] = c < 4 ? CmpCodeRow{c, 0} : CmpCodeRow{(2u + (c & 1)) << (c / 2 - 1), c / 2 - 1};
    }
};
inline constexpr CmpMagnitudeRows kCmpMagnitudeRows;
inline constexpr const CmpCodeRow *kCmpDistanceRows = kCmpMagnitudeRows.rows;  // first 30 rows
inline constexpr const CmpCodeRow *kCmpPositionRows = kCmpMagnitudeRows.rows;

// value 0..255 -> length code k.
uint32_t CmpLengthCode(uint32_t value);
// value -> distance code d: below 32 from a table, otherwise
// 2 x (index of the highest set bit) + the next lower bit.
uint32_t CmpDistanceCode(uint32_t value);
// Reference delta -> position symbol 2c + s, s = 1 for a delta <= 0.
// REQUIRES: |delta| < 2^31.
uint32_t CmpPositionCode(int64_t delta);

// ---------------------------------------------------------------------------
// Canonical Huffman codes. From lengths: for L = 1..31 the counter becomes
// 2 x counter + 1 and the symbols of length L in ascending order receive its
// value, each decrementing it (RFC 1951's canonical code, complemented within
// each length, so short codes sit at the all-ones end).
// ---------------------------------------------------------------------------

// Decoding table. Codes of up to fastBits bits (kCmpHuffFastBits, or
// kCmpHuffSmallFastBits for the small distance alphabet, whose table is
// cheaper to fill for small blocks) are found with one
// look-up of the next bits; longer codes by a short scan over one range
// record per length. Symbols at or above the table's alphabet size, prefixes
// that no code uses, and every look-up of a code without symbols decode as
// "bad", which fails the block.
inline constexpr uint32_t kCmpHuffFastBits = 10;
inline constexpr uint32_t kCmpHuffSmallFastBits = 8;
inline constexpr uint32_t kCmpHuffMaxSymbols = 320;  // largest alphabet a table is read for
inline constexpr uint32_t kCmpHuffBad = 0xFFFFFFFFu;

// Fast entry: (length << 16) | symbol, or one of the two markers.
inline constexpr uint32_t kCmpHuffEntryLong = 0x00FF0000u;     // the prefix begins a longer code
inline constexpr uint32_t kCmpHuffEntryInvalid = 0x00FE0000u;  // no valid code begins here
inline constexpr uint32_t kCmpHuffEntryMarkers = 0x00FE0000u;

struct CmpHuffRange {
    uint32_t threshold;  // smallest code of the length, shifted to the top of 32 bits
    uint32_t firstCode;  // largest code of the length
    uint16_t base;       // index in longSymbols of the symbol with firstCode
    uint16_t valid;      // codes of this length that carry a symbol of the alphabet
    uint32_t length;
};

struct CmpHuffTable {
    uint32_t fastBits;
    uint32_t fast[1u << kCmpHuffFastBits];  // the first 2^fastBits are used
    uint32_t rangeCount;
    CmpHuffRange ranges[kCmpMaxCodeLength];
    uint16_t longSymbols[kCmpHuffMaxSymbols];
};

// A one-look-up table in the caller's own entry form, in place of `fast`:
// where `fast` would hold (length << 16) | symbol, this one holds
// symbols[symbol] | length, and longCode or invalid where `fast` would hold
// a marker. The table's own `fast` is then left unfilled: its reader decodes
// long codes with CmpHuffDecodeLong.
struct CmpHuffPayload {
    const uint32_t *symbols;  // per symbol of the alphabet, the low 8 bits 0
    uint32_t longCode;
    uint32_t invalid;
    uint32_t *fast;  // 2^fastBits entries
};

// Reads one code description and builds the table for an alphabet of
// alphabetSize symbols (and the payload table, if given). Returns false for a
// malformed description (a repeat that runs below symbol 0, or lengths that
// overfill the code space).
bool CmpHuffRead(CmpHuffTable *table, CmpIoReader &reader, uint32_t alphabetSize,
                 const CmpHuffPayload *payload = nullptr);

uint32_t CmpHuffDecodeSlow(const CmpHuffTable &table, CmpIoReader &reader, uint32_t window);
// The range scan of CmpHuffDecodeSlow, for a window whose first fastBits
// bits begin a longer code. REQUIRES: reader.count >= 31.
uint32_t CmpHuffDecodeLong(const CmpHuffTable &table, CmpIoReader &reader, uint32_t window);

// Decodes one symbol: the symbol, or kCmpHuffBad.
inline uint32_t CmpHuffDecode(const CmpHuffTable &table, CmpIoReader &reader) {
    CmpIoRefill(reader);
    uint32_t window = CmpIoPeek32(reader);
    uint32_t entry = table.fast[window >> (32 - table.fastBits)];
    if (entry < kCmpHuffEntryMarkers) {
        CmpIoConsume(reader, entry >> 16);
        return entry & 0xFFFF;
    }
    return CmpHuffDecodeSlow(table, reader, window);
}

// Encoding table: per symbol its length and code. A single-symbol code has
// length 0 and is written with no bits.
struct CmpHuffCode {
    uint32_t symbolCount;  // n of the description
    uint8_t length[kCmpHuffMaxSymbols];
    uint32_t code[kCmpHuffMaxSymbols];
};

// Builds the code for alphabetSize symbols from their frequencies (lengths
// limited to 31 bits) and, with a writer, writes its description.
// REQUIRES: alphabetSize <= kCmpHuffMaxSymbols.
void CmpHuffBuild(CmpHuffCode *code, uint32_t alphabetSize, const uint32_t *frequencies, CmpIoWriter *writer);

// The bits of the description CmpHuffBuild writes for n lengths (the 16-bit
// count and the tokens), which the builder weighs against the symbols' bits.
// REQUIRES: lengths readable to n + kCmpHuffDescriptionSlack - 1.
inline constexpr uint32_t kCmpHuffDescriptionSlack = 8;
uint64_t CmpHuffDescriptionBits(const uint8_t *lengths, uint32_t n);

// Writes a symbol's code.
inline void CmpHuffPut(const CmpHuffCode &code, CmpIoWriter &writer, uint32_t symbol) {
    CmpIoPut(writer, code.code[symbol], code.length[symbol]);
}

// The fixed code of the description tokens (length:5, repeat:3).
const CmpHuffTable &CmpTokenTable();
const CmpHuffCode &CmpTokenCode();

// Gives codes to lengths by the canonical rule. Returns false when the
// lengths overfill the code space. Shared by the encoder and the tests.
bool CmpHuffAssignCodes(uint32_t count, const uint8_t *lengths, uint32_t *codes);

// ---------------------------------------------------------------------------
// The dictionary coder. The decoders read the biases and then blocks until
// the destination is full; they return 1, or 0 for a corrupt block. The
// encoders write the biases and every block; they stop early once the
// writer has overflowed.
// ---------------------------------------------------------------------------
uint32_t CmpDecodePlain(uint8_t *destination, uint32_t size, CmpIoReader &reader);
uint32_t CmpDecodeReference(uint8_t *destination, uint32_t size, CmpIoReader &reader, const uint8_t *reference,
                            uint32_t referenceSize);
#if VD_TEST_BUILD
// The plain decoder's fast loop as built for every x86-64 (true) or as
// chosen for this processor (false, the default), so tests run both.
void CmpDecodeUseGenericLoopForTest(bool generic);
#endif
void CmpEncodePlain(CmpIoWriter &writer, const uint8_t *source, uint32_t size);
void CmpEncodeReference(CmpIoWriter &writer, const uint8_t *source, uint32_t size, const uint8_t *reference,
                        uint32_t referenceSize);
