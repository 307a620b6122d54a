// The own compressed texture file: probe, reader and writer.
//
// Each level record holds a bit stream of run lists that mark blocks whose
// alpha or colour half is determined by a scheme, then the raw words of the
// rest. The probe is the only check of outside bytes: it refuses every header
// and record chain the reader could not walk, so the reader asserts instead.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"
#include "Img/ImgApi.h"
#include "Img/ImgInt.h"
#include "Img/ImgPrec.h"

namespace {

using IImg::Load32;
using IImg::Load16;
using IImg::Store32;

// The place in this array is the format's distance from kImgFmtDxt1. The probe and the writer both
// count on that, so the order must follow the format numbers.
constexpr uint32_t kFourCc[8] = {0x31545844, 0x32545844, 0x33545844, 0x34545844,
                                 0x35545844, 0x41545844, 0x4C545844, 0x4E545844};  // "DXT1".."DXTN"
// Magic, four-character code, then width and height in 16 bits each.
constexpr uint32_t kHeaderBytes = 12;
// The size of the record in bytes, these eight included, then the scheme flags.
constexpr uint32_t kRecordHeader = 8;
// The longest run of blocks that one length code can express.
constexpr uint32_t kMaxRun = 18;

// Which halves a format's blocks have, and where they sit in the block.
struct QtexLayout {
    uint32_t blockBytes;
    bool alpha, colour;
    uint32_t colourOffset;
};

QtexLayout LayoutOf(ImgFormat format) {
    const uint32_t flags = ImgFmtGetFlags(format);
    QtexLayout l;
    l.blockBytes = ImgDxtBlockBytes(format);
    l.alpha = (flags & (IMG_FMT_ALPHA_LEVELS | IMG_FMT_NORMAL_MAP)) || format == kImgFmtDxtL;
    l.colour = (flags & (IMG_FMT_COLOR | IMG_FMT_NORMAL_MAP)) != 0;
    // The colour half is the last eight bytes of a block: offset 0 in a block of 8, offset 8 in
    // one of 16. It is not used when colour is false.
    l.colourOffset = l.blockBytes - 8;
    return l;
}

// True for the two outer blocks on either side of each group of 32. A 256-pixel level is 64 blocks
// wide, so the columns 0, 1, 30, 31, 32, 33, 62 and 63 are frame.
bool IsFrame(uint32_t v) {
    const uint32_t m = v % 32;
    return m == 0 || m == 1 || m == 30 || m == 31;
}

// Reader and writer must agree on this test. Mirror only understands 16-byte blocks with 4-bit
// alpha, which is why no other format may pass.
bool BorderApplies(ImgFormat format, ImgSize level) {
    return level.width == 256 && level.height == 256 && (format == kImgFmtDxt2 || format == kImgFmtDxt3);
}

// One bit per block.
struct Mask {
    CArray<uint32_t> words;
    // Masks are reused from level to level, and the callers count on all bits being clear
    // afterwards. Truncating first makes every word count as new.
    void Reset(uint32_t blocks) {
        ArrayTruncate(&words, 0);
        ArraySetCount(&words, (blocks + 31) / 32, 1);
    }
    bool Get(uint32_t i) const { return words.data[i / 32] >> (i % 32) & 1; }
    void Set(uint32_t i) { words.data[i / 32] |= 1u << (i % 32); }
};

// Most significant bit first in little-endian words; reading past the end
// gives 0 bits.
struct BitReader {
    const uint8_t *words;
    uint32_t wordCount;
    // Also tells ImgQtexRead where the stream ended and so where the raw words begin.
    uint64_t bit = 0;

    // The first bit read becomes the highest of the result: 1, 0, 1, 1 gives 11.
    uint32_t Read(uint32_t n) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < n; ++i, ++bit) {
            const uint64_t w = bit / 32;
            const uint32_t word = w < wordCount ? Load32(words + w * 4) : 0;
            v = v << 1 | (word >> (31 - bit % 32) & 1);
        }
        return v;
    }
    // Code 1 is one block, 01 is 18 blocks, and 00 with four more bits v is 17 - v, which covers 2
    // to 17: 000101 gives 12. The result is never 0, so ReadRunList gets ahead with each run.
    uint32_t RunLength() {
        if (Read(1))
            return 1;
        if (Read(1))
            return 18;
        return 17 - Read(4);
    }
};

struct BitWriter {
    // Kept as the array and an offset, not as a pointer to the bytes, because the array grows
    // while the stream is written.
    CArray<uint8_t> *out;
    uint32_t start;  // byte offset of the stream
    uint64_t bit = 0;

    void Write(uint32_t value, uint32_t n) {
        for (uint32_t i = n; i-- > 0; ++bit) {
            const uint32_t at = start + uint32_t(bit / 32) * 4;
            // A word is added and cleared when its first bit is due. This sets the count of the
            // array to the end of the stream, so nothing else may be appended until the stream is
            // finished.
            if (bit % 32 == 0) {
                ArraySetCount(out, at + 4, 1);
                Store32(out->data + at, 0);
            }
            if (value >> i & 1)
                Store32(out->data + at, Load32(out->data + at) | 1u << (31 - bit % 32));
        }
    }
    // Rounded up to whole words: 33 bits take 2.
    uint32_t Words() const { return uint32_t((bit + 31) / 32); }
};

// Must give the lengths that WriteRun writes. The writer picks its schemes by these sums before it
// emits anything.
uint32_t RunBits(uint32_t count) {
    return count == 1 ? 1 : count == kMaxRun ? 2 : 6;
}

// The inverse of RunLength, for counts from 1 to 18. The six-bit form has two leading zeros: 12 is
// written as 16 - 11 = 5, or 000101, which reads back as 17 - 5.
void WriteRun(BitWriter *w, uint32_t count) {
    if (count == 1)
        w->Write(1, 1);
    else if (count == kMaxRun)
        w->Write(1, 2);
    else
        w->Write(16 - (count - 1), 6);
}

// Kind codes: two-kind lists use one bit; three-kind lists 0, 10, 11.
uint32_t KindBits(uint32_t kind, bool threeKinds) {
    // Must agree with WriteKind, as RunBits must with WriteRun.
    return threeKinds && kind != 0 ? 2 : 1;
}

void WriteKind(BitWriter *w, uint32_t kind, bool threeKinds) {
    if (!threeKinds)
        w->Write(kind ? 1 : 0, 1);
    else if (kind == 0)
        w->Write(0, 1);
    else
        w->Write(kind == 1 ? 2 : 3, 2);
}

uint32_t ReadKind(BitReader *r, bool threeKinds) {
    if (!r->Read(1))
        return 0;
    // The second bit separates 10, which is kind 1, from 11, which is kind 2.
    return threeKinds ? 1 + r->Read(1) : 1;
}

// Walks the run list of the eligible blocks (mask bit clear): with a writer
// emits it, without one only counts its bits.
uint64_t RunList(const Mask &mask, const uint8_t *kinds, uint32_t blocks, bool threeKinds, BitWriter *w) {
    // Masked blocks are stepped over without being counted, so a run may reach across them. The
    // writer calls this twice, to count and then to emit, and must not change the mask or the
    // kinds in between.
    uint64_t bits = 0;
    uint32_t i = 0;
    while (i < blocks) {
        if (mask.Get(i)) {
            ++i;
            continue;
        }
        const uint32_t kind = kinds[i];
        uint32_t count = 0;
        // A run ends at another kind, at 18 blocks or at the last block. Twenty blocks of one kind
        // become runs of 18 and 2, which cost 2 + 1 + 6 + 1 = 10 bits in a two-kind list.
        while (i < blocks && count < kMaxRun) {
            if (!mask.Get(i)) {
                if (kinds[i] != kind)
                    break;
                ++count;
            }
            ++i;
        }
        bits += RunBits(count) + KindBits(kind, threeKinds);
        if (w) {
            WriteRun(w, count);
            WriteKind(w, kind, threeKinds);
        }
    }
    return bits;
}

// Reads a run list, calling mark(block, kind) for each eligible block.
template <typename Mark>
void ReadRunList(BitReader *r, const Mask &mask, uint32_t blocks, bool threeKinds, Mark mark) {
    uint32_t i = 0;
    // If no block is eligible the writer has emitted no run at all, so none may be read; hence the
    // skip before the first one.
    while (i < blocks && mask.Get(i))
        ++i;
    while (i < blocks) {
        const uint32_t count = r->RunLength();
        const uint32_t kind = ReadKind(r, threeKinds);
        for (uint32_t n = 0; n < count && i < blocks; ++i) {
            if (mask.Get(i))
                continue;
            // The callback may set the mask bit of block i: that bit has already been tested, and
            // the walk does not come back to it.
            mark(i, kind);
            ++n;
        }
        // Masked blocks at the end must not lead to one more run being read. That would move the
        // bit position past the stream and shift the raw words.
        while (i < blocks && mask.Get(i))
            ++i;
    }
}

// The colour of index k of a colour block, or false when it is transparent.
bool IndexColour(uint32_t endpoints, uint32_t k, uint32_t *rgb) {
    const uint32_t c0 = endpoints & 0xFFFF, c1 = endpoints >> 16;
    // The order of the endpoints selects the mode. With c0 <= c1, index 3 stands for transparent
    // and has no colour to report.
    if (k == 3 && c0 <= c1)
        return false;
    uint32_t entries[4];
    IImg::DxtColorEntries(entries, c0, c1, c0 > c1);
    *rgb = entries[k];
    return true;
}

// The decoded alpha of a uniform interpolated block, or false when its codes
// differ.
bool UniformAlpha8(const uint8_t *half, uint32_t *value) {
    uint64_t codes = 0;
    // Puts bytes 2 to 7 together, the last one highest, so that the 3-bit code of pixel i lies at
    // bit 3 * i.
    for (int i = 7; i >= 2; --i)
        codes = codes << 8 | half[i];
    const uint32_t k = codes & 7;
    for (uint32_t i = 1; i < 16; ++i)
        if ((codes >> (3 * i) & 7) != k)
            return false;
    // With a0 > a1, codes 2 to 7 are steps between the two: a0 = 200, a1 = 60 and code 3 give (5 *
    // 200 + 2 * 60 + 3) / 7 = 160. Otherwise codes 2 to 5 are the steps, 6 is 0 and 7 is 255.
    const uint32_t a0 = half[0], a1 = half[1];
    if (k == 0)
        *value = a0;
    else if (k == 1)
        *value = a1;
    else if (a0 > a1)
        *value = ((8 - k) * a0 + (k - 1) * a1 + 3) / 7;
    else
        *value = k == 6 ? 0 : k == 7 ? 255 : ((6 - k) * a0 + (k - 1) * a1 + 2) / 5;
    return true;
}

bool UniformAlpha4(const uint8_t *half, uint32_t *value) {
    // Multiplying by 0x11111111 repeats a nibble, so 0xA is compared as 0xAAAAAAAA. The value
    // stays in 0 to 15, the width of the 4-bit header value.
    const uint32_t w0 = Load32(half), w1 = Load32(half + 4);
    if (w0 != w1 || w0 != (w0 & 0xF) * 0x11111111u)
        return false;
    *value = w0 & 0xF;
    return true;
}

// The header value of an alpha scheme: the non-zero value seen most often,
// the first to reach that count among equals.
uint32_t ModeValue(const uint8_t *kinds, const uint32_t *values, uint32_t blocks) {
    uint32_t counts[256] = {}, best = 0, bestCount = 0;
    for (uint32_t i = 0; i < blocks; ++i) {
        // Here kind 1 still means any uniform block. Zero is left out because it has a kind of its
        // own and needs no header value; if no other value occurs the result is 0.
        if (kinds[i] != 1 || values[i] == 0)
            continue;
        if (++counts[values[i]] > bestCount) {
            bestCount = counts[values[i]];
            best = values[i];
        }
    }
    return best;
}

// The colour the reader makes for an opaque colour: that of the solid block.
uint32_t SolidColour(uint32_t rgb, bool dxt1) {
    // Encodes the colour with the routine that ImgQtexRead uses and decodes the result again.
    // Looking at the first pixel's index is enough, since the whole block has one colour.
    uint8_t block[8];
    ImgDxtEncodeSolidColor(block, 0xFF000000u | rgb, dxt1);
    const uint32_t index = Load32(block + 4) & 3;
    uint32_t out = 0;
    const bool opaque = IndexColour(Load32(block), index, &out);
    ASSERTMSG(opaque, "ImgQtex: solid block is transparent");
    return out;
}

// Mirrors a block of four words in place. Words 0 and 1 hold 4-bit alphas, 16 bits to a row; word
// 2 holds the endpoints, which stay as they are; word 3 holds 2-bit indices, 8 bits to a row.
void Mirror(uint32_t w[4], bool horizontal, bool vertical) {
    if (horizontal) {
        for (int a = 0; a < 2; ++a) {
            uint32_t v = 0;
            // Reverses the four nibbles within each row: 0x1234 becomes 0x4321.
            for (uint32_t row = 0; row < 2; ++row)
                for (uint32_t t = 0; t < 4; ++t)
                    v |= (w[a] >> (16 * row + 4 * t) & 0xF) << (16 * row + 4 * (3 - t));
            w[a] = v;
        }
        uint32_t idx = 0;
        // The same for the indices of each row: 0x1B, which is 3, 2, 1, 0 from the lowest bits up,
        // becomes 0xE4.
        for (uint32_t row = 0; row < 4; ++row)
            for (uint32_t t = 0; t < 4; ++t)
                idx |= (w[3] >> (8 * row + 2 * t) & 3) << (8 * row + 2 * (3 - t));
        w[3] = idx;
    }
    if (vertical) {
        // Turns the order of the rows round. The four alpha rows are the halves of words 0 and 1,
        // so the words change places and so do their halves; the index rows are single bytes.
        const uint32_t a0 = w[0];
        w[0] = w[1] >> 16 | w[1] << 16;
        w[1] = a0 >> 16 | a0 << 16;
        w[3] = __builtin_bswap32(w[3]);
    }
}

ImgSize LevelOf(ImgSize size, uint32_t i) {
    return IImg::LevelSize(size, i);
}

}  // namespace

bool ImgQtexProbe(const uint8_t *data, size_t bytes, ImgFormat *format, ImgSize *size, uint32_t *levelCount) {
    // Twenty bytes are the file header and one record header.
    if (!data || bytes < 20)
        return false;
    const uint32_t magic = Load32(data), fourCc = Load32(data + 4);
    if (magic != kImgQtexMagic && magic != kImgQttxMagic)
        return false;
    uint32_t f = 0;
    while (f < 8 && kFourCc[f] != fourCc)
        ++f;
    if (f == 8)
        return false;
    const uint32_t w = Load16(data + 8), h = Load16(data + 10);
    // Zero sides cannot be created, and larger ones would let a few bytes
    // ask for gigabytes.
    if (w == 0 || h == 0 || w > kImgMaxSide || h > kImgMaxSide)
        return false;
    uint32_t levels = 0;
    size_t pos = kHeaderBytes;
    while (pos != bytes) {
        // The chain ends when both sides have been shifted down to 0: 8 x 8 has at most four
        // records. Bytes behind the last possible record are not looked at.
        if ((w >> levels) == 0 && (h >> levels) == 0)
            break;
        // Each step has been checked against what was left, so pos never passes bytes. The
        // subtraction and the != of the loop both depend on that.
        if (bytes - pos < kRecordHeader)
            return false;
        const uint32_t record = Load32(data + pos);
        // The size includes the record's own header and must be larger than it, which also makes
        // each turn move forward.
        if (record <= kRecordHeader || record > bytes - pos)
            return false;
        // Only the low five flag bits may be set.
        if (Load32(data + pos + 4) >= 32)
            return false;
        pos += record;
        ++levels;
    }
    *format = kImgFmtDxt1 + f;
    *size = {w, h};
    *levelCount = levels;
    return true;
}

bool ImgQtexExpansionBounded(const uint8_t *data, size_t bytes) {
    // The densest run spends two bits on a length of 18 and one on its kind. That is 6 blocks per
    // bit, or 48 per byte.
    constexpr uint64_t kBlocksPerByte = 48;
    // Frame blocks cost no bits at all. A 256 x 256 level has 64 * 64 - 56 * 56 = 960 of them,
    // which this allowance covers.
    constexpr uint64_t kFreeBlocks = 1024;
    ImgFormat format;
    ImgSize size;
    uint32_t levels;
    // Data that are not in this format pass, since the bound says nothing about them; Step then
    // hands them to ImgFileReadMemory.
    if (!ImgQtexProbe(data, bytes, &format, &size, &levels))
        return true;
    if (size.width > kImgMaxExpandedSide || size.height > kImgMaxExpandedSide)
        return false;
    size_t pos = kHeaderBytes;
    for (uint32_t li = 0; li < levels; ++li) {
        const uint32_t record = Load32(data + pos);
        const ImgSize level = LevelOf(size, li);
        const uint64_t blocks = uint64_t((level.width + 3) / 4) * ((level.height + 3) / 4);
        // A level of 4096 x 4096 has 1,048,576 blocks, so its record needs at least (1,048,576 -
        // 1,024) / 48 = 21,824 bytes after the header.
        if (blocks > kBlocksPerByte * (record - kRecordHeader) + kFreeBlocks)
            return false;
        pos += record;
    }
    return true;
}

void ImgQtexRead(const uint8_t *data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levelCount,
                 uint8_t *const *levels, const uint32_t *palette) {
    ASSERTMSG(palette == nullptr, "ImgQtex: palette given");
    // The stages below follow the order of the writer: border, transparent, alpha, colour, raw
    // words. Each run list covers only the blocks that earlier stages left unmasked, so a changed
    // order would assign runs to the wrong blocks.
    const QtexLayout layout = LayoutOf(format);
    Mask alphaMask, colourMask;
    size_t pos = kHeaderBytes;
    for (uint32_t li = 0; li < levelCount; ++li) {
        // Testing bytes first keeps bytes - kRecordHeader from wrapping.
        ASSERTMSG(bytes >= kRecordHeader && pos <= bytes - kRecordHeader, "ImgQtex: record beyond the data");
        const uint32_t record = Load32(data + pos), flags = Load32(data + pos + 4);
        ASSERTMSG(record > kRecordHeader && record <= bytes - pos, "ImgQtex: bad record size");
        const ImgSize level = LevelOf(size, li);
        // Sides are rounded up to whole blocks: 5 pixels take 2 blocks.
        const uint32_t across = (level.width + 3) / 4, blocks = across * ((level.height + 3) / 4);
        uint8_t *out = levels[li];
        alphaMask.Reset(blocks);
        colourMask.Reset(blocks);
        BitReader bits{data + pos + kRecordHeader, (record - kRecordHeader) / 4};

        // The flag has no effect on a level to which the border cannot apply. Marked blocks take
        // nothing from the stream and are filled in last, from their neighbours.
        const bool border = (flags & QTEX_SCHEME_BORDER) && BorderApplies(format, level);
        if (border) {
            for (uint32_t i = 0; i < blocks; ++i) {
                if (IsFrame(i % across) || IsFrame(i / across)) {
                    alphaMask.Set(i);
                    colourMask.Set(i);
                }
            }
        }
        if ((flags & QTEX_SCHEME_TRANSPARENT) && format == kImgFmtDxt1) {
            ReadRunList(&bits, colourMask, blocks, false, [&](uint32_t i, uint32_t kind) {
                if (!kind)
                    return;
                // Endpoints 0xFFFE and 0xFFFF are in rising order and all indices are 3, so the
                // sixteen pixels are transparent.
                Store32(out + size_t(i) * 8, 0xFFFFFFFE);
                Store32(out + size_t(i) * 8 + 4, 0xFFFFFFFF);
                alphaMask.Set(i);
                colourMask.Set(i);
            });
        }
        // A scheme flag that does not suit the format is passed over and takes no bits from the
        // stream.
        const bool alpha4 = (flags & QTEX_SCHEME_ALPHA4) && (format == kImgFmtDxt2 || format == kImgFmtDxt3);
        const bool alpha8 = (flags & QTEX_SCHEME_ALPHA8) && (format == kImgFmtDxt4 || format == kImgFmtDxt5 ||
                                                             format == kImgFmtDxtA || format == kImgFmtDxtL);
        if (alpha4 || alpha8) {
            const uint32_t v = bits.Read(alpha4 ? 4 : 8);
            // In the 8-bit form both endpoints become v and all codes 0, so 0x80 gives the words
            // 0x00008080 and 0, and each pixel decodes to v. In the 4-bit form v fills all sixteen
            // nibbles.
            const uint32_t w0 = alpha4 ? v * 0x11111111u : v | v << 8, w1 = alpha4 ? w0 : 0;
            ReadRunList(&bits, alphaMask, blocks, true, [&](uint32_t i, uint32_t kind) {
                if (!kind)
                    return;
                uint8_t *b = out + size_t(i) * layout.blockBytes;
                // Kind 1 is an alpha of zero, kind 2 the header value; kind 0 leaves the half to
                // the raw words.
                Store32(b, kind == 2 ? w0 : 0);
                Store32(b + 4, kind == 2 ? w1 : 0);
                alphaMask.Set(i);
            });
        }
        if ((flags & QTEX_SCHEME_COLOR) && layout.colour) {
            const uint32_t c = bits.Read(24);
            uint8_t solid[8];
            // All marked blocks share one colour, so it is encoded once and then copied.
            ImgDxtEncodeSolidColor(solid, 0xFF000000u | c, format == kImgFmtDxt1);
            ReadRunList(&bits, colourMask, blocks, false, [&](uint32_t i, uint32_t kind) {
                if (!kind)
                    return;
                std::memcpy(out + size_t(i) * layout.blockBytes + layout.colourOffset, solid, 8);
                colourMask.Set(i);
            });
        }

        // Raw words: alpha halves, then endpoint words, then index words.
        BitReader raw{data + pos + kRecordHeader, (record - kRecordHeader) / 4};
        // The raw words start at the next whole word after the stream: after 37 bits that is word
        // 2. Without flags there is no stream and they start at word 0.
        uint64_t word = flags ? (bits.bit + 31) / 32 : 0;
        auto next = [&]() {
            // A record that ends early yields zero words here, just as BitReader yields zero bits.
            const uint32_t v = word < raw.wordCount ? Load32(raw.words + word * 4) : 0;
            ++word;
            return v;
        };
        if (layout.alpha) {
            for (uint32_t i = 0; i < blocks; ++i) {
                if (alphaMask.Get(i))
                    continue;
                uint8_t *b = out + size_t(i) * layout.blockBytes;
                Store32(b, next());
                Store32(b + 4, next());
            }
        }
        if (layout.colour) {
            // The endpoint words of all open blocks come first and their index words after them,
            // hence two passes over the same mask.
            for (uint32_t i = 0; i < blocks; ++i)
                if (!colourMask.Get(i))
                    Store32(out + size_t(i) * layout.blockBytes + layout.colourOffset, next());
            for (uint32_t i = 0; i < blocks; ++i)
                if (!colourMask.Get(i))
                    Store32(out + size_t(i) * layout.blockBytes + layout.colourOffset + 4, next());
        }

        if (border) {
            for (uint32_t i = 0; i < blocks; ++i) {
                const uint32_t x = i % across, y = i / across;
                const bool fx = IsFrame(x), fy = IsFrame(y);
                if (!fx && !fy)
                    continue;
                // In frame columns x ^ 3 swaps 0 with 3, 1 with 2, 30 with 29 and 31 with 28, and
                // rows work alike. The source is thus never a frame block: it is already complete
                // and is not overwritten in this loop.
                const uint32_t from = (fy ? y ^ 3 : y) * across + (fx ? x ^ 3 : x);
                uint32_t w[4];
                std::memcpy(w, out + size_t(from) * 16, 16);
                // Mirrored only along the axes on which the source was reflected; a corner block
                // is turned both ways.
                Mirror(w, fx, fy);
                std::memcpy(out + size_t(i) * 16, w, 16);
            }
        }
        pos += record;
    }
}

bool ImgQtexWriteFile(const uint8_t *const *levels, ImgFormat format, ImgSize size, uint32_t levelCount,
                      uint32_t magic, CArray<uint8_t> *out) {
    if (format >= kImgFmtCount || !(ImgFmtGetFlags(format) & IMG_FMT_BLOCKS) || size.width == 0 ||
        size.height == 0 || size.width >= 65536 || size.height >= 65536 || levelCount == 0)
        return false;
    const QtexLayout layout = LayoutOf(format);
    uint64_t reserve = kHeaderBytes;
    // The largest possible output: each level stored raw behind its record header. The limit of
    // 2^31 makes the casts to 32 bits exact.
    for (uint32_t i = 0; i < levelCount; ++i)
        reserve += ImgCalcLevelSize(format, size, i) + kRecordHeader;
    ASSERTMSG(reserve < 0x80000000u, "ImgQtex: image too large");
    ArrayTruncate(out, 0);
    ArrayGrow(out, uint32_t(reserve), 0);
    ArraySetCount(out, kHeaderBytes, 1);
    Store32(out->data, magic);
    Store32(out->data + 4, kFourCc[format - kImgFmtDxt1]);
    out->data[8] = uint8_t(size.width);
    out->data[9] = uint8_t(size.width >> 8);
    out->data[10] = uint8_t(size.height);
    out->data[11] = uint8_t(size.height >> 8);

    Mask alphaMask, colourMask;
    CArray<uint8_t> kinds;
    CArray<uint32_t> values;
    for (uint32_t li = 0; li < levelCount; ++li) {
        const ImgSize level = LevelOf(size, li);
        const uint32_t across = (level.width + 3) / 4, blocks = across * ((level.height + 3) / 4);
        const uint8_t *in = levels[li];
        // Remembered as an offset because the array may move as it grows. The record header is
        // reserved here and filled in once size and flags are known.
        const uint32_t start = out->count;
        ArraySetCount(out, start + kRecordHeader, 1);
        BitWriter bits{out, start + kRecordHeader};
        uint32_t flags = 0;
        alphaMask.Reset(blocks);
        colourMask.Reset(blocks);
        ArrayTruncate(&kinds, 0);
        ArraySetCount(&kinds, blocks, 1);
        ArrayTruncate(&values, 0);
        ArraySetCount(&values, blocks, 1);
        auto block = [&](uint32_t i) { return in + size_t(i) * layout.blockBytes; };
        // The three schemes share kinds, so each starts by clearing it. values needs no clearing,
        // as it is read only where kinds is set.
        auto clearKinds = [&] { std::memset(kinds.data, 0, blocks); };

        // Only the kImgQttxMagic form does this, and only for level 0. The frame blocks are not
        // stored or compared with their neighbours: the reader rebuilds them as mirror images, so
        // the input must already have such a border.
        if (magic == kImgQttxMagic && li == 0 && BorderApplies(format, level)) {
            flags |= QTEX_SCHEME_BORDER;
            for (uint32_t i = 0; i < blocks; ++i) {
                if (IsFrame(i % across) || IsFrame(i / across)) {
                    alphaMask.Set(i);
                    colourMask.Set(i);
                }
            }
        }
        if (format == kImgFmtDxt1) {
            clearKinds();
            // Counted in 32-bit words that need not be stored raw; a DXT1 block has two.
            uint64_t saved = 0;
            for (uint32_t i = 0; i < blocks; ++i) {
                const uint32_t ends = Load32(block(i));
                // All indices 3 with endpoints in rising order: each pixel is transparent. The
                // reader puts back fixed endpoints, so the original ones are not kept.
                if (!colourMask.Get(i) && Load32(block(i) + 4) == 0xFFFFFFFF && (ends & 0xFFFF) <= ends >> 16) {
                    kinds.data[i] = 1;
                    saved += 2;
                }
            }
            // The scheme is used only if its list costs fewer bits than it saves; with nothing
            // saved it cannot win. One transparent block ahead of 255 others costs 2 + 14 * 3 + 7
            // = 51 bits against 64, so it pays.
            if (RunList(colourMask, kinds.data, blocks, false, nullptr) < 32 * saved) {
                flags |= QTEX_SCHEME_TRANSPARENT;
                RunList(colourMask, kinds.data, blocks, false, &bits);
                for (uint32_t i = 0; i < blocks; ++i) {
                    if (kinds.data[i]) {
                        alphaMask.Set(i);
                        colourMask.Set(i);
                    }
                }
            }
        }
        const bool alpha4 = format == kImgFmtDxt2 || format == kImgFmtDxt3;
        const bool alpha8 =
            format == kImgFmtDxt4 || format == kImgFmtDxt5 || format == kImgFmtDxtA || format == kImgFmtDxtL;
        if (alpha4 || alpha8) {
            clearKinds();
            for (uint32_t i = 0; i < blocks; ++i) {
                uint32_t v;
                if (!alphaMask.Get(i) && (alpha4 ? UniformAlpha4(block(i), &v) : UniformAlpha8(block(i), &v))) {
                    kinds.data[i] = 1;  // uniform for now; sorted into kinds below
                    values.data[i] = v;
                }
            }
            // Has to be chosen while kind 1 still marks every uniform block, before the loop below
            // gives the kinds their final meaning.
            const uint32_t header = ModeValue(kinds.data, values.data, blocks);
            uint64_t saved = 0;
            for (uint32_t i = 0; i < blocks; ++i) {
                if (!kinds.data[i])
                    continue;
                // From here on the codes are those the reader sees: 1 for zero alpha, 2 for the
                // header value, 0 for a block that stays raw because its value is a different one.
                kinds.data[i] = values.data[i] == 0 ? 1 : header != 0 && values.data[i] == header ? 2 : 0;
                saved += kinds.data[i] ? 2 : 0;
            }
            const uint32_t headerBits = alpha4 ? 4 : 8;
            if (headerBits + RunList(alphaMask, kinds.data, blocks, true, nullptr) < 32 * saved) {
                flags |= alpha4 ? QTEX_SCHEME_ALPHA4 : QTEX_SCHEME_ALPHA8;
                // Written even when it is 0, that is when only zero alphas were found, because the
                // reader takes these bits whenever the flag is set.
                bits.Write(header, headerBits);
                RunList(alphaMask, kinds.data, blocks, true, &bits);
                for (uint32_t i = 0; i < blocks; ++i)
                    if (kinds.data[i])
                        alphaMask.Set(i);
            }
        }
        if (layout.colour) {
            clearKinds();
            // Candidates: all sixteen indices alike and naming an opaque colour.
            CArray<uint32_t> colours;
            for (uint32_t i = 0; i < blocks; ++i) {
                if (colourMask.Get(i))
                    continue;
                const uint32_t idx = Load32(block(i) + layout.colourOffset + 4);
                // The product repeats the first index sixteen times: 2 gives 0xAAAAAAAA.
                if (idx != (idx & 3) * 0x55555555u)
                    continue;
                uint32_t rgb;
                if (IndexColour(Load32(block(i) + layout.colourOffset), idx & 3, &rgb)) {
                    kinds.data[i] = 1;
                    values.data[i] = rgb;
                    ArrayPush(&colours, rgb);
                }
            }
            if (colours.count) {
                // Three byte passes of a radix sort, then the longest run.
                CArray<uint32_t> tmp;
                ArraySetCount(&tmp, colours.count, 0);
                for (uint32_t shift = 0; shift < 24; shift += 8) {
                    // Counts go one slot up, so after the running sum offsets[v] is the place of
                    // the first colour whose byte is v.
                    uint32_t offsets[257] = {};
                    for (uint32_t c : colours)
                        ++offsets[(c >> shift & 0xFF) + 1];
                    for (uint32_t b = 1; b < 257; ++b)
                        offsets[b] += offsets[b - 1];
                    // Colours with equal bytes keep their order, which lets each pass build on the
                    // one before it.
                    for (uint32_t c : colours)
                        tmp.data[offsets[c >> shift & 0xFF]++] = c;
                    std::memcpy(colours.data, tmp.data, size_t(colours.count) * 4);
                }
                uint32_t mode = colours.data[0], bestRun = 0;
                for (uint32_t a = 0; a < colours.count;) {
                    uint32_t b = a;
                    while (b < colours.count && colours.data[b] == colours.data[a])
                        ++b;
                    // The strict comparison keeps the first of equally long runs, which after
                    // sorting is the smallest colour.
                    if (b - a > bestRun) {
                        bestRun = b - a;
                        mode = colours.data[a];
                    }
                    a = b;
                }
                uint64_t saved = 0;
                for (uint32_t i = 0; i < blocks; ++i) {
                    kinds.data[i] = kinds.data[i] && values.data[i] == mode;
                    saved += kinds.data[i] ? 2 : 0;
                }
                // The 24 bits are the colour itself, stored ahead of the list.
                if (24 + RunList(colourMask, kinds.data, blocks, false, nullptr) < 32 * saved) {
                    flags |= QTEX_SCHEME_COLOR;
                    uint32_t c = mode;
                    // The reader encodes the stored colour again, which can change it. The loop
                    // follows these changes until a colour comes back as itself, so a texture that
                    // is read and written once more keeps it; after eight steps the last result is
                    // taken.
                    for (uint32_t step = 0; step < 8; ++step) {
                        const uint32_t next = SolidColour(c, format == kImgFmtDxt1);
                        if (next == c)
                            break;
                        c = next;
                    }
                    bits.Write(c, 24);
                    RunList(colourMask, kinds.data, blocks, false, &bits);
                    for (uint32_t i = 0; i < blocks; ++i)
                        if (kinds.data[i])
                            colourMask.Set(i);
                }
            }
        }

        // The stream's whole words are in place; the raw words follow.
        ArraySetCount(out, bits.start + bits.Words() * 4, 1);
        auto put = [&](const uint8_t *p) {
            const uint32_t at = out->count;
            ArraySetCount(out, at + 4, 0);
            std::memcpy(out->data + at, p, 4);
        };
        if (layout.alpha) {
            for (uint32_t i = 0; i < blocks; ++i) {
                if (!alphaMask.Get(i)) {
                    put(block(i));
                    put(block(i) + 4);
                }
            }
        }
        if (layout.colour) {
            // Endpoints first, then indices, as the reader expects them.
            for (uint32_t i = 0; i < blocks; ++i)
                if (!colourMask.Get(i))
                    put(block(i) + layout.colourOffset);
            for (uint32_t i = 0; i < blocks; ++i)
                if (!colourMask.Get(i))
                    put(block(i) + layout.colourOffset + 4);
        }
        const uint32_t record = out->count - start;
        // Each scheme in use cost fewer bits than the words it saved, so even rounded up to whole
        // words the stream takes no more room than the raw words it replaces.
        ASSERTMSG(record <= ImgCalcLevelSize(format, size, li) + kRecordHeader,
                  "ImgQtex: record larger than its level");
        Store32(out->data + start, record);
        Store32(out->data + start + 4, flags);
    }
    return true;
}

bool ImgQtexWrite(const uint8_t *const *levels, const uint32_t *, ImgFormat format, ImgSize size,
                  uint32_t levelCount, CArray<uint8_t> *out) {
    return ImgQtexWriteFile(levels, format, size, levelCount, kImgQtexMagic, out);
}

// Differs from ImgQtexWrite only in the magic, which turns the border scheme on. Neither uses the
// palette.
bool ImgQttxWrite(const uint8_t *const *levels, const uint32_t *, ImgFormat format, ImgSize size,
                  uint32_t levelCount, CArray<uint8_t> *out) {
    return ImgQtexWriteFile(levels, format, size, levelCount, kImgQttxMagic, out);
}

// ---------------------------------------------------------------------------
// Expansion of a compact texture into its full chain. The graphics core's
// image entries, registered as a table, do the work, so each step is one
// decode, one conversion, one level's resampling, one level's conversion or
// the final encode. The state is freed on every path that ends an expansion.
// ---------------------------------------------------------------------------
struct ImgQtexExpansion {
    ImgImage image;      // the texture, full chain in its own format
    ImgFormat format;
    ImgSize dimensions;  // level 0
    uint32_t loaded;     // levels the file held
    uint32_t full;       // levels of the full chain
    // Starts at loaded and rises to full; each build step makes this level from the one before it.
    uint32_t nextBuilt;
    // Counts in the same way for the conversion of built levels back to the format of the image.
    uint32_t nextConverted;
    ImgImage working;    // ARGB 8888 chain the levels are made in (the image itself for ARGB 8888)
};

namespace {

uint32_t LevelsToConvert(ImgSize dimensions, uint32_t limit) {
    const uint32_t n = ImgCalcLevelCount(dimensions);
    // A limit of 0 means the whole chain.
    return limit && limit < n ? limit : n;
}

void FreeState(ImgQtexExpansion *state) {
    // For ARGB 8888 both members name the same image, which must be destroyed only once.
    if (state->working && state->working != state->image)
        ImgDestroy(state->working);
    if (state->image)
        ImgDestroy(state->image);
    MemFree(state);
}

// One step; true while work remains. *result is set when the expansion ends.
bool Step(ImgQtexExpansion *s, uint32_t size, const void *data, CArray<uint8_t> *output, int *result) {
    // The members tell which step is due: no image means load, no working chain means decode, then
    // the two counters run up to full, and the encode comes last. data and size are used in the
    // loading step alone.
    if (!s->image) {
        // Fetched files come from whoever answers as a file server: a few
        // bytes must not ask for gigabytes and minutes of work.
        if (!ImgQtexExpansionBounded(static_cast<const uint8_t *>(data), size)) {
            LogPrintf(2, "ImgQtex: compact texture of %u bytes asks more than its form can hold; refused", size);
            *result = 0;
            return false;
        }
        ImgImage image = nullptr;
        ImgFormat format = kImgFmtNone;
        ImgSize dimensions{0, 0};
        uint32_t loaded = 0;
        if (!ImgFileReadMemory(size, data, &image, nullptr, &format, &dimensions, &loaded, nullptr) || loaded == 0) {
            // A file without a level record has nothing to build from.
            NoOp("DnBloat: load failed");
            if (image)
                ImgDestroy(image);
            *result = 0;
            return false;
        }
        if (loaded != 1 && format != kImgFmtDxtN)
            LogPrintf(1, "ImgQtex: compact texture holds %u levels; the rest are built", loaded);
        s->image = image;
        s->format = format;
        s->dimensions = dimensions;
        s->loaded = loaded;
        s->full = ImgCalcLevelCount(dimensions);
        // Levels that came with the file are kept as they are; building and converting start
        // behind them.
        s->nextBuilt = s->nextConverted = loaded;
        return true;
    }
    if (!s->working) {
        if (s->format == kImgFmtArgb8888) {
            s->working = s->image;
            // Nothing to convert: fall through to the first build step.
        } else {
            s->working = ImgCreate(kImgFmtArgb8888, s->dimensions, 0, nullptr);
            // Only the loaded levels are decoded. The rest of the working chain stays unset until
            // the build steps reach it.
            ImgBltConvertLevels(s->working, nullptr, kImgFmtArgb8888, s->image, nullptr, s->format, s->dimensions,
                                LevelsToConvert(s->dimensions, s->loaded), 0);
            return true;
        }
    }
    if (s->nextBuilt != s->full) {
        // At least 1, because a file without levels was refused on loading, so level k - 1 exists.
        // Scaling from the ARGB level above keeps the losses of compression from adding up down
        // the chain.
        const uint32_t k = s->nextBuilt;
        ImgScale(s->working[k], IImg::LevelSize(s->dimensions, k), s->working[k - 1],
                 IImg::LevelSize(s->dimensions, k - 1), 1.0f);
        s->nextBuilt = k + 1;
        return true;
    }
    // An ARGB 8888 image was built in place and has nothing to convert back.
    if (s->format != kImgFmtArgb8888 && s->nextConverted != s->full) {
        const uint32_t k = s->nextConverted;
        ImgBltConvertLevels(&s->image[k], nullptr, s->format, &s->working[k], nullptr, kImgFmtArgb8888,
                            IImg::LevelSize(s->dimensions, k), 1, 0);
        s->nextConverted = k + 1;
        return true;
    }
    *result = ImgFileWriteMemory(u"qtex", s->image, nullptr, s->format, s->dimensions, s->full, output);
    if (!*result)
        NoOp("DnBloat: save failed");
    return false;
}

}  // namespace

// Without a slot the whole expansion runs in this call. With one, each call does a single step and
// returns 1 while work remains, keeping the state in *slot. A finished expansion can return
// non-zero as well, so the caller recognises the end by *slot being null again.
int ImgQtexFromImage(uint32_t size, const void *data, CArray<uint8_t> *output, ImgQtexExpansion **slot) {
    ImgQtexExpansion *state = slot ? *slot : nullptr;
    if (!state) {
        // Step relies on the zeroed memory: a null image and a null working chain are what start
        // the first two steps.
        state = static_cast<ImgQtexExpansion *>(MEM_ALLOC(sizeof(ImgQtexExpansion), kMemZero));
        if (slot)
            *slot = state;
    }
    int result = 0;
    bool more;
    do {
        more = Step(state, size, data, output, &result);
    } while (more && !slot);
    // Reached with work left only when there is a slot; the state then stays alive for the next
    // call.
    if (more)
        return 1;
    // Runs after success and failure alike. After a failed load the state holds no image, which
    // FreeState allows for.
    FreeState(state);
    if (slot)
        *slot = nullptr;
    return result;
}
