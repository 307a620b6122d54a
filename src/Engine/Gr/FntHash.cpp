// The glyph hash of a range.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/Fnt.h"

// Codes are 16 bits, so no interval needs more than 65,536 home slots.
uint32_t FntHash::MaskFor(uint32_t n) {
    if (n == 0 || n > 0x10000)
        return 0xFFFF;
    if (!(n & (n - 1)))
        return n - 1;
    // Finds the highest set bit to round n up to a power of two: 100 gives h = 6 and the mask 127.
    uint32_t h = 16;
    while (!(n >> h))
        --h;
    return (2u << h) - 1 > 0xFFFF ? 0xFFFF : (2u << h) - 1;
}

void FntHash::Insert(uint32_t code, const FntGlyph &record) {
    code &= 0xFFFF;
    ASSERTMSG(code != 0, "glyph code 0");
    if (!records.count) {
        ArraySetCount(&records, mask + 1, 1);
    }
    const uint32_t home = code & mask;
    if (records.data[home].code) {
        // The newest record takes the home slot. The old one moves to the end with its own next,
        // so the chain stays whole; it is copied first because the push may move the array.
        const FntGlyph old = records.data[home];
        const uint32_t at = ArrayPush(&records, old) - 1;
        records.data[home].next = at;
    }
    FntGlyph &slot = records.data[home];
    const uint32_t next = slot.next;
    slot = record;
    slot.code = uint16_t(code);
    slot.next = next;
}

FntGlyph *FntHash::Find(uint32_t code) {
    code &= 0xFFFF;
    if (!code || !records.count)
        return nullptr;
    FntGlyph *r = &records.data[code & mask];
    for (;;) {
        if (r->code == code)
            return r;
        // Pushed records lie above mask, so index 0 is never a link and a next of 0 ends the
        // chain.
        if (!r->next)
            return nullptr;
        r = &records.data[r->next];
    }
}

void FntHash::Clear() {
    ArrayDestroy(&records);
    ArrayInit(&records, 4);
}
