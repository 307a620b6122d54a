// The score table of the current game: numbered columns of rows, each cell
// three words. The server streams the cell values as plain word lists
// (message 0xc0) and then says which rows and columns they fill (0xc2
// replaces the table, 0xc3 appends a row); the score chart windows read it
// back a column at a time.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"

inline constexpr uint32_t kChCliScoreCellWords = 3;

struct ChCliScoreCell {
    uint32_t words[kChCliScoreCellWords];
};
using ChCliScoreColumn = CArray<ChCliScoreCell>;

// Owned by the character context. A column never filled is null or holds no
// cells; a column skipped by later rows keeps fewer cells than rowCount.
struct ChCliScoreTable {
    ChCliScoreTable() = default;
    ~ChCliScoreTable();
    ChCliScoreTable(const ChCliScoreTable &) = delete;
    ChCliScoreTable &operator=(const ChCliScoreTable &) = delete;

    CArray<ChCliScoreColumn *> columns{4};  // by column number
    uint32_t rowCount = 0;
};

// Replaces the whole table: for each bit of columnMask, lowest first, that
// column gets rowCount cells taken in order from values. The words must
// fill exactly those cells; a stream of any other length leaves the table
// as it was, is logged and returns 0 (1 when the table was replaced).
uint32_t ChCliScoreSetAll(uint32_t rowCount, uint32_t columnMask, uint32_t valueCount, const uint32_t *values);
// Appends row (which must be the current row count) to the columns of
// columnMask, one cell each from values; a column that skipped rows gets
// zeroed cells up to it. Returns the new row count, or 0 with the table
// unchanged (and logged) when the row or the stream's length is wrong.
uint32_t ChCliScoreSetRow(uint32_t row, uint32_t columnMask, uint32_t valueCount, const uint32_t *values);
// The first column at or after *cursor that holds cells; the cursor moves
// past it. 0 when none is left, so column 0 is never reported: callers
// enumerate until 0.
uint32_t ChCliScoreNextColumn(uint32_t *cursor);
// Appends to out, row by row, word `word` (0..2) of every cell of the
// column. REQUIRES: the column lies in the column list, word < 3.
void ChCliScoreGetColumn(uint32_t column, uint32_t word, CArray<uint32_t> *out);
uint32_t ChCliScoreGetRowCount();
