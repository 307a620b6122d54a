// The run-length glyph reader and the whole-block check.
#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/Fnt.h"

const uint8_t FntGrey16[16] = {0, 102, 121, 141, 151, 165, 175, 189, 198, 206, 214, 222, 231, 239, 247, 255};

namespace {
// Run lengths beyond any glyph (128 x 128 pixels) stop growing here, so a
// long chain of 15 nibbles cannot wrap the sum.
constexpr uint32_t kLengthCap = 1u << 20;
}  // namespace

// The low half of a byte comes first: 0xA3 reads as 3, then 10. Past the end it returns 0 and sets
// m_bad, which stays set until the next Start.
uint32_t FntRle::Nibble() {
    if (m_at >= m_end) {
        m_bad = 1;
        return 0;
    }
    uint32_t n;
    if (m_high) {
        n = *m_at >> 4;
        ++m_at;
        m_high = 0;
    } else {
        n = *m_at & 0xF;
        m_high = 1;
    }
    return n;
}

uint32_t FntRle::Small() {
    const uint32_t n = Nibble();
    if (!(n & 8))
        return n;
    // Bit 3 announces a second nibble holding the upper bits: 13 then 2 gives 5 + 16 = 21. The
    // largest value is 127.
    return (n & 7) | (Nibble() << 3);
}

uint32_t FntRle::Length() {
    uint32_t n = Nibble();
    if (n < 15)
        return n + 1;
    // A 15 adds further nibbles up to and including the first below 15: 15, 15, 4 gives 16 + 15 +
    // 4 = 35.
    uint32_t total = 16;
    do {
        n = Nibble();
        if (total < kLengthCap)
            total += n;
    } while (n == 15 && !m_bad);
    return total;
}

void FntRle::ReadRun() {
    if (mode == 1) {
        const uint32_t k = Nibble();
        runLevel = FntGrey16[k];
        // In mode 1 only the two end levels carry a length; a grey between them is a single pixel.
        runLength = (k == 0 || k == 15) ? Length() : 1;
    } else {
        // Modes 0 and 15 store no levels: the first run is 0 or 255 and each later one flips it.
        runLevel = m_first ? FntGrey16[mode] : 255 - runLevel;
        runLength = Length();
    }
    m_first = 0;
    // Clipping keeps the callers' subtractions from pixelsLeft from wrapping below 0.
    if (runLength > pixelsLeft) {
        m_bad = 1;
        runLength = pixelsLeft;
    }
}

void FntRle::Start(const uint8_t *glyph, const uint8_t *end) {
    m_at = glyph;
    m_end = end;
    m_high = 0;
    m_bad = 0;
    m_first = 1;
    runLevel = 0;
    top = Small();
    width = Small() + 1;
    height = Small() + 1;
    mode = Nibble();
    if (mode != 0 && mode != 1 && mode != 15) {
        m_bad = 1;
        mode = 0;
    }
    // At most 128 x 128 and never 0, so there is a first run to read ahead.
    pixelsLeft = width * height;
    ReadRun();
}

uint32_t FntRle::NextPixel(uint32_t *level) {
    if (!pixelsLeft)
        return 0;
    *level = runLevel;
    --pixelsLeft;
    // Nothing is read after the last pixel, as those nibbles would move the end past this glyph.
    if (--runLength == 0 && pixelsLeft)
        ReadRun();
    return 1;
}

uint32_t FntRle::NextRun(uint32_t *level, uint32_t *length) {
    if (!pixelsLeft)
        return 0;
    *level = runLevel;
    *length = runLength;
    pixelsLeft -= runLength;
    runLength = 0;
    if (pixelsLeft)
        ReadRun();
    return 1;
}

void FntRle::Skip(uint32_t count) {
    while (count && pixelsLeft) {
        const uint32_t n = count < runLength ? count : runLength;
        runLength -= n;
        pixelsLeft -= n;
        count -= n;
        if (!runLength && pixelsLeft)
            ReadRun();
    }
}

uint32_t FntGlyphSize(const uint8_t *block, uint32_t blockSize, uint32_t offset) {
    ASSERT(offset < blockSize);
    FntRle r;
    r.Start(block + offset, block + blockSize);
    // No size is stored, so the whole glyph is read to find its end.
    r.Skip(r.pixelsLeft);
    return uint32_t(r.End() - (block + offset));
}

uint32_t FntCheckBlock(const uint8_t *block, uint32_t blockSize, uint32_t firstCode, uint32_t endCode,
                       uint32_t *glyphCount) {
    uint32_t offset = 0, count = 0;
    while (offset < blockSize) {
        // An endCode of 0 sets no limit. Codes 32 to 127 allow 95 glyphs, and a 96th fails the
        // block. The 64-bit sum cannot wrap.
        if (endCode && uint64_t(firstCode) + count >= endCode)
            return 0;
        FntRle r;
        r.Start(block + offset, block + blockSize);
        r.Skip(r.pixelsLeft);
        if (r.Bad())
            return 0;
        offset = uint32_t(r.End() - block);
        ++count;
    }
    *glyphCount = count;
    return 1;
}
