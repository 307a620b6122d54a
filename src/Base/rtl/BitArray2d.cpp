/*
 * Grows and walks a bit matrix kept as a linked chain of separately stored rows. Widening visits
 * every row, and a row appended later takes its width from row 0, so the matrix stays rectangular
 * whichever way it grows first.
 */
#include "Base/rtl/BitArray2d.h"

BitArray2d::~BitArray2d() {
    // Iteratively, so a long chain never recurses.
    BitArray2d *row = next;
    next = nullptr;
    while (row) {
        BitArray2d *following = row->next;
        // With its link cut, the row's own destructor finds no chain; otherwise it would delete
        // following as well, and this loop would go on to a freed row.
        row->next = nullptr;
        delete row;
        row = following;
    }
}

void BitArray2dEnsureWidth(BitArray2d *array, uint32_t column) {
    ASSERT(array);
    // column + 1 would wrap to 0 for this value.
    ASSERT(column != 0xFFFFFFFFu);
    for (BitArray2d *row = array; row; row = row->next) {
        if (row->words.count <= column)
            ArraySetCount(&row->words, column + 1, 1);
    }
}

void BitArray2dEnsureRows(BitArray2d *array, uint32_t row) {
    ASSERT(array);
    BitArray2d *last = array;
    for (uint32_t i = 1; i <= row; ++i) {
        if (!last->next) {
            last->next = new BitArray2d;
            ArraySetCount(&last->next->words, array->words.count, 1);
        }
        last = last->next;
    }
}

uint32_t *BitArray2dRow(BitArray2d *array, uint32_t row) {
    ASSERT(array);
    BitArray2d *r = array;
    for (uint32_t i = 0; i < row; ++i) {
        ASSERTMSG(r->next, "BitArray2dRow: row beyond the last");
        r = r->next;
    }
    return r->words.data;
}

uint32_t *BitArray2dNextRow(BitArray2d *array, BitArray2d **cursor) {
    ASSERT(array && cursor);
    *cursor = *cursor ? (*cursor)->next : array;
    return *cursor ? (*cursor)->words.data : nullptr;
}
