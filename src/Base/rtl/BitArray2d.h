// A growable two-dimensional array of 32-bit words, grown independently in
// width and in rows, for bit matrices whose size follows a count that only
// increases (a relation between every pair of agents). It knows nothing of
// what its bits mean.
//
// Row 0 is the object itself; further rows are a chain it owns. Once any
// growth has run every row has the width of row 0; words added by growth
// are 0 and existing words keep their values.
//
// Thread rules: none inside; the owner locks.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"

struct BitArray2d {
    CArray<uint32_t> words{64};
    BitArray2d *next = nullptr;

    BitArray2d() = default;
    ~BitArray2d();
    BitArray2d(const BitArray2d &) = delete;
    BitArray2d &operator=(const BitArray2d &) = delete;
};

// Every row gets at least column + 1 words.
void BitArray2dEnsureWidth(BitArray2d *array, uint32_t column);
// Rows 1 .. row exist afterwards (row + 1 in all); new rows are as wide as
// row 0.
void BitArray2dEnsureRows(BitArray2d *array, uint32_t row);
// The first word of that row. REQUIRES: the row exists.
uint32_t *BitArray2dRow(BitArray2d *array, uint32_t row);
// Walks the rows: with *cursor null it stores row 0 there and returns its
// words; otherwise it moves *cursor on and returns that row's words, or null
// (and *cursor null) after the last row.
uint32_t *BitArray2dNextRow(BitArray2d *array, BitArray2d **cursor);
