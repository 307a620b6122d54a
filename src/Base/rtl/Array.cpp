// The array growth rule, array storage and the bit array.
#include "Base/rtl/Array.h"

uint32_t ArrayGrowCapacity(uint32_t wanted, uint32_t capacity, uint32_t *step) {
    if (capacity == 0)
        return wanted;
    // Computed in 64 bits: twice a large capacity must not wrap.
    const uint64_t w = wanted, c = capacity;
    uint64_t h = *step;
    const uint64_t twice = 2 * c;
    uint64_t result;
    if (w >= (twice > h ? twice : h)) {
        result = w;
    } else if (w < h) {
        result = w > twice ? w : twice;
    } else {
        ASSERT(h != 0);
        if (w >= c + h) {
            result = (w + h - 1) / h * h;
        } else {
            if (w >= 16 * h) {
                h *= 2;
                *step = static_cast<uint32_t>(h);
            }
            result = c + h;
        }
    }
    ASSERT(result <= 0xFFFFFFFFu);
    return static_cast<uint32_t>(result);
}

void *ArrayRealloc(void *block, size_t bytes) {
    if (bytes == 0) {
        if (block)
            MemFree(block);
        return nullptr;
    }
    // The allocator grows the block in place when it can and otherwise moves
    // the contents itself, which is the cheapest way to keep them.
    if (!block)
        return MemAlloc(bytes, 0, "Array", 88);
    return MemRealloc(block, bytes, 0, "Array", 88);
}

namespace {

void DropTrailingZeroWords(CBitArray *bits) {
    while (bits->count && bits->data[bits->count - 1] == 0)
        --bits->count;
}

// Raises the count to words, the new words zeroed.
void RaiseWords(CBitArray *bits, uint32_t words) {
    if (words > bits->count)
        ArraySetCount(bits, words, 1);
}

uint32_t Find(const CBitArray *bits, uint32_t startWord, uint32_t mask, uint32_t flip) {
    for (uint32_t i = startWord; i < bits->count; ++i) {
        uint32_t word = bits->data[i] ^ flip;
        if (i == startWord)
            word &= mask;
        if (word)
            return i * 32 + static_cast<uint32_t>(__builtin_ctz(word));
    }
    return kBitArrayNone;
}

}  // namespace

void BitArrayAssign(CBitArray *bits, const void *bytes, uint32_t size) {
    const uint32_t words = static_cast<uint32_t>((uint64_t(size) + 3) / 4);
    RaiseWords(bits, words);
    bits->count = words;
    if (words) {
        // A partial last word holds only the given bytes: stale high bytes
        // would add bits the caller never set.
        bits->data[words - 1] = 0;
        memcpy(bits->data, bytes, size);
    }
    DropTrailingZeroWords(bits);
}

void BitArrayOr(CBitArray *bits, const CBitArray *other) {
    RaiseWords(bits, other->count);
    for (uint32_t i = 0; i < other->count; ++i)
        bits->data[i] |= other->data[i];
    DropTrailingZeroWords(bits);
}

uint32_t BitArrayFindSet(const CBitArray *bits, uint32_t startWord, uint32_t mask) {
    return Find(bits, startWord, mask, 0);
}

uint32_t BitArrayFindClear(const CBitArray *bits, uint32_t startWord, uint32_t mask) {
    return Find(bits, startWord, mask, 0xFFFFFFFFu);
}

void BitArraySetBits(CBitArray *bits, uint32_t first, uint32_t width, uint32_t value) {
    ASSERT(width >= 1 && width <= 32);
    ASSERT(width == 32 || (value >> width) == 0);
    const uint32_t word = first / 32;
    const uint32_t shift = first % 32;
    const uint32_t lastWord = static_cast<uint32_t>((uint64_t(first) + width - 1) / 32);
    RaiseWords(bits, lastWord + 1);
    const uint64_t mask = ((uint64_t(1) << width) - 1) << shift;
    const uint64_t placed = uint64_t(value) << shift;
    bits->data[word] = (bits->data[word] & ~static_cast<uint32_t>(mask)) | static_cast<uint32_t>(placed);
    if (lastWord != word)
        bits->data[lastWord] = (bits->data[lastWord] & ~static_cast<uint32_t>(mask >> 32)) |
                               static_cast<uint32_t>(placed >> 32);
    if (lastWord + 1 == bits->count)
        DropTrailingZeroWords(bits);
}
