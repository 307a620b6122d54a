// The owned texts and bit sets of the character client's tables.
#include "Client/Char/ChCliTable.h"

#include "Base/rtl/Str.h"

void ChCliTextAssign(char16_t **field, const char16_t *text) {
    if (!text) {
        ChCliTextFree(field);
        return;
    }
    // The source may be the field's own text: copied before the old block
    // goes.
    char16_t *copy = StrDupW(text);
    ChCliTextFree(field);
    *field = copy;
}

void ChCliTextFree(char16_t **field) {
    if (*field)
        MemFree(*field);
    *field = nullptr;
}

void ChCliBitSetSet(CBitArray *bits, uint32_t bit) {
    ArraySetCount(bits, bit / 32 + 1, 1);
    bits->data[bit / 32] |= 1u << (bit % 32);
}

void ChCliBitSetClear(CBitArray *bits, uint32_t bit) {
    if (bit / 32 < bits->count)
        bits->data[bit / 32] &= ~(1u << (bit % 32));
}

uint32_t ChCliBitSetTest(const CBitArray *bits, uint32_t bit) {
    return bit / 32 < bits->count ? (bits->data[bit / 32] >> (bit % 32)) & 1 : 0;
}
