// The score table. Both writers check the server's row and stream length
// before touching the table: a message that breaks them is logged and
// dropped, so a chart never reads a half-filled table.
#include <bit>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Char/ChCliInt.h"

namespace {

// Columns made by a whole-table message grow in steps of 21 cells.
constexpr uint32_t kChCliScoreColumnStep = 21;

// The table owns its columns through plain pointers, so they are deleted one by one before the
// list is cut to 0. Deleting the null entry of a skipped column does nothing.
void ChCliScoreFreeColumns(ChCliScoreTable *table) {
    for (ChCliScoreColumn *column : table->columns)
        delete column;
    ArrayTruncate(&table->columns, 0);
}

// Column c of the table, made (with the columns before it) when missing.
ChCliScoreColumn *ChCliScoreColumnAt(ChCliScoreTable *table, uint32_t c) {
    // A slot can exist and still be null when a higher column was made first, so the pointer is
    // tested as well as the list's growth.
    if (ArraySetCount(&table->columns, c + 1, 1) || !table->columns[c])
        table->columns[c] = new ChCliScoreColumn(kChCliScoreColumnStep);
    return table->columns[c];
}

// Advances the caller's position by three words per cell. It checks no bounds itself: both writers
// compare the stream's length with the cells before the first call.
void ChCliScoreTakeCell(ChCliScoreCell *cell, const uint32_t *values, uint32_t *at) {
    for (uint32_t w = 0; w < kChCliScoreCellWords; ++w)
        cell->words[w] = values[(*at)++];
}

}  // namespace

ChCliScoreTable::~ChCliScoreTable() {
    ChCliScoreFreeColumns(this);
}

uint32_t ChCliScoreSetAll(uint32_t rowCount, uint32_t columnMask, uint32_t valueCount, const uint32_t *values) {
    // Computed in 64 bits so that a huge row count cannot wrap round to a matching length. Mask
    // 0x5 with 2 rows needs 2 * 2 * 3 = 12 words.
    const uint64_t needed = uint64_t(std::popcount(columnMask)) * rowCount * kChCliScoreCellWords;
    if (needed != valueCount) {
        LogRateLimited(2, __FILE__, __LINE__,
                       "ChCliScoreSetAll: %u rows of mask 0x%x need %llu words, %u came: dropped", rowCount, columnMask,
                       (unsigned long long)needed, valueCount);
        return 0;
    }
    ChCliScoreTable *table = &ChCliGetContext()->scores;
    ChCliScoreFreeColumns(table);
    uint32_t at = 0;
    // Each pass clears the lowest set bit: 0x5 gives column 0, then 0x4 gives column 2. The stream
    // runs column by column, so with 2 rows words 0 to 5 fill column 0 and words 6 to 11 column 2.
    for (uint32_t mask = columnMask; mask; mask &= mask - 1) {
        ChCliScoreColumn *column = ChCliScoreColumnAt(table, uint32_t(std::countr_zero(mask)));
        ArrayGrow(column, rowCount, rowCount);
        for (uint32_t row = 0; row < rowCount; ++row)
            ChCliScoreTakeCell(&(*column)[row], values, &at);
    }
    table->rowCount = rowCount;
    return 1;
}

uint32_t ChCliScoreSetRow(uint32_t row, uint32_t columnMask, uint32_t valueCount, const uint32_t *values) {
    ChCliScoreTable *table = &ChCliGetContext()->scores;
    const uint64_t needed = uint64_t(std::popcount(columnMask)) * kChCliScoreCellWords;
    // Rows have to arrive in order without gaps. In a table of 4 rows only row 4 is accepted; a
    // repeated row 3 or an early row 5 is dropped.
    if (row != table->rowCount || needed != valueCount) {
        LogRateLimited(2, __FILE__, __LINE__,
                       "ChCliScoreSetRow: row %u (table holds %u) of mask 0x%x with %u words: dropped", row,
                       table->rowCount, columnMask, valueCount);
        return 0;
    }
    uint32_t at = 0;
    for (uint32_t mask = columnMask; mask; mask &= mask - 1) {
        ChCliScoreColumn *column = ChCliScoreColumnAt(table, uint32_t(std::countr_zero(mask)));
        // Brings a column that missed rows up to date: one with 2 cells grows to 5 for row 4, rows
        // 2 and 3 stay zero, and row 4 is filled below.
        ArraySetCount(column, row + 1, 1);
        ChCliScoreTakeCell(&(*column)[row], values, &at);
    }
    // Counts the row even for columns outside the mask, which stay shorter. The result is at least
    // 1 on success, which keeps it apart from the 0 of a dropped row.
    table->rowCount = row + 1;
    return table->rowCount;
}

uint32_t ChCliScoreNextColumn(uint32_t *cursor) {
    const ChCliScoreTable &table = ChCliGetContext()->scores;
    for (uint32_t c = *cursor; c < table.columns.count; ++c) {
        if (table.columns[c] && table.columns[c]->count) {
            *cursor = c + 1;
            return c;
        }
    }
    // Parks the cursor at the end so that a further call finds nothing; a cursor already past the
    // end is not moved back.
    if (*cursor < table.columns.count)
        *cursor = table.columns.count;
    return 0;
}

// Adds to whatever out already holds. A column that was never made adds nothing, and one that
// missed the latest rows adds fewer values than ChCliScoreGetRowCount reports.
void ChCliScoreGetColumn(uint32_t column, uint32_t word, CArray<uint32_t> *out) {
    const ChCliScoreTable &table = ChCliGetContext()->scores;
    ASSERTMSG(column < table.columns.count, "ChCliScoreGetColumn: column past the table");
    ASSERTMSG(word < kChCliScoreCellWords, "ChCliScoreGetColumn: a cell holds three words");
    const ChCliScoreColumn *cells = table.columns[column];
    if (!cells)
        return;
    for (const ChCliScoreCell &cell : *cells)
        ArrayPush(out, cell.words[word]);
}

uint32_t ChCliScoreGetRowCount() {
    return ChCliGetContext()->scores.rowCount;
}
