// Mip generation: the filter registry, the box filters of the uncompressed
// formats and the block filters of the DXT formats.
//
// Three averaging rules serve every format: plain (fields rounded half up),
// weighted by alpha (so transparent pixels lend no colour) and the one-bit
// rule (opaque samples win). The DXT filters apply them to decoded pixels,
// one destination block at a time, and encode the block again.
#include <mutex>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Hash.h"
#include "Img/ImgApi.h"
#include "Img/ImgInt.h"

namespace {

// ---------------------------------------------------------------------------
// The rules, over up to four samples split into fields.
// ---------------------------------------------------------------------------
enum class Rule { Plain, Weighted, OneBit };

// Where the parts of a pixel lie once LoadPixel or a DXT decoder has put it in a uint32_t. Colour
// field f covers width[f] bits from shift[f] up; bits that belong to neither a colour field nor
// the weight come out of the rules as 0.
struct Layout {
    uint32_t bytes;        // per pixel
    uint32_t fields;       // colour fields
    uint32_t shift[4];
    uint32_t width[4];
    uint32_t weightShift;  // when the rule is not Plain
    uint32_t weightWidth;
    Rule rule;
};

// The width must stay below 32, or the shift that builds the mask is undefined. A width of 0
// yields 0.
uint32_t Field(uint32_t p, uint32_t shift, uint32_t width) {
    return p >> shift & ((1u << width) - 1);
}

// Averages the colour fields alone and leaves the weight bits 0, so the caller must OR them in.
uint32_t PlainFields(const Layout &l, const uint32_t *s, uint32_t n) {
    uint32_t out = 0;
    for (uint32_t f = 0; f < l.fields; ++f) {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < n; ++i)
            sum += Field(s[i], l.shift[f], l.width[f]);
        // Adding n / 2 rounds halves up: 1, 2, 2, 2 give (7 + 2) / 4 = 2, and 1, 2 give (3 + 1) /
        // 2 = 2. The average never exceeds the field's maximum, so nothing carries into the field
        // above.
        out |= (sum + n / 2) / n << l.shift[f];
    }
    return out;
}

// Merges n samples into one pixel by the layout's rule. n must be at least 1, as s[0] is read and
// the sums are divided by n; the filters below pass 2 or 4.
uint32_t Combine(const Layout &l, const uint32_t *s, uint32_t n) {
    if (l.rule == Rule::Plain)
        return PlainFields(l, s, n);
    const uint32_t w0 = Field(s[0], l.weightShift, l.weightWidth);
    bool same = true;
    for (uint32_t i = 1; i < n; ++i)
        same = same && Field(s[i], l.weightShift, l.weightWidth) == w0;
    if (l.rule == Rule::OneBit) {
        // A sample counts as opaque when its weight field is not 0; the
        // result's field is all ones or 0.
        const uint32_t full = ((1u << l.weightWidth) - 1) << l.weightShift;
        // k counts the opaque samples and last keeps the latest of them, which is the only one
        // when n is 2 and the samples disagree.
        uint32_t k = 0, last = 0;
        for (uint32_t i = 0; i < n; ++i) {
            if (Field(s[i], l.weightShift, l.weightWidth)) {
                ++k;
                last = s[i];
            }
        }
        // With the samples all opaque or all transparent there is nothing to exclude, so the plain
        // average serves. It also keeps k == 0 away from the division by k further down.
        if (k == 0 || k == n)
            return PlainFields(l, s, n) | (k ? full : 0);
        if (n == 2)
            return last;
        // Only opaque samples lend colour, and here the division rounds down: opaque values 10,
        // 10, 11 give 31 / 3 = 10. The result is opaque from two opaque samples of four; with just
        // one it keeps that sample's colour but gets a weight field of 0.
        uint32_t out = 0;
        for (uint32_t f = 0; f < l.fields; ++f) {
            uint32_t sum = 0;
            for (uint32_t i = 0; i < n; ++i)
                if (Field(s[i], l.weightShift, l.weightWidth))
                    sum += Field(s[i], l.shift[f], l.width[f]);
            out |= sum / k << l.shift[f];
        }
        return out | (k >= 2 ? full : 0);
    }
    // Equal weights cancel out, so the plain average with its better rounding is used. This branch
    // also takes the case of all weights 0, which would otherwise make total 0 and divide by it
    // below.
    if (same)
        return PlainFields(l, s, n) | w0 << l.weightShift;
    uint32_t total = 0;
    for (uint32_t i = 0; i < n; ++i)
        total += Field(s[i], l.weightShift, l.weightWidth);
    // The weight is the mean rounded down, while each colour is divided by the sum of the weights.
    // Colours 200 and 100 with weights 255 and 0 give weight 127 and colour 51000 / 255 = 200,
    // untouched by the transparent sample. Four 8-bit products sum to at most 260100, far within
    // 32 bits.
    uint32_t out = total / n << l.weightShift;
    for (uint32_t f = 0; f < l.fields; ++f) {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < n; ++i)
            sum += Field(s[i], l.shift[f], l.width[f]) * Field(s[i], l.weightShift, l.weightWidth);
        out |= sum / total << l.shift[f];
    }
    return out;
}

constexpr Layout kArgb8888{4, 3, {16, 8, 0}, {8, 8, 8}, 24, 8, Rule::Weighted};
constexpr Layout kArgb4444{2, 3, {8, 4, 0}, {4, 4, 4}, 12, 4, Rule::Weighted};
constexpr Layout kArgb1555{2, 3, {10, 5, 0}, {5, 5, 5}, 15, 1, Rule::OneBit};
constexpr Layout kRgb888{3, 3, {16, 8, 0}, {8, 8, 8}, 0, 0, Rule::Plain};
constexpr Layout kRgb565{2, 3, {11, 5, 0}, {5, 6, 5}, 0, 0, Rule::Plain};
constexpr Layout kRgb555{2, 3, {10, 5, 0}, {5, 5, 5}, 0, 0, Rule::Plain};  // bit 15 written 0
// The low byte is the single colour field and the high byte its weight.
constexpr Layout kAl88{2, 1, {0}, {8}, 8, 8, Rule::Weighted};
constexpr Layout kAl44{1, 1, {0}, {4}, 4, 4, Rule::Weighted};
constexpr Layout kByte{1, 1, {0}, {8}, 0, 0, Rule::Plain};
// Decoded DXT pixels.
constexpr Layout kDxtOneBit{4, 3, {16, 8, 0}, {8, 8, 8}, 24, 8, Rule::OneBit};
// Alpha is averaged here as an ordinary field with no weight, so whatever the lower 24 bits hold
// has no effect on the result.
constexpr Layout kDxtAlphaOnly{4, 1, {24}, {8}, 0, 0, Rule::Plain};
// All four bytes are averaged independently; the top byte does not weigh the others.
constexpr Layout kDxtAllFour{4, 4, {24, 16, 8, 0}, {8, 8, 8, 8}, 0, 0, Rule::Plain};

// Builds the value byte by byte, lowest first, so the pixel needs no alignment, the host's byte
// order does not matter, and a 3-byte pixel is read without touching a fourth byte.
uint32_t LoadPixel(const uint8_t *p, uint32_t bytes) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

void StorePixel(uint8_t *p, uint32_t bytes, uint32_t v) {
    for (uint32_t i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// The registry being filled; set only inside the build.
CHashTable<CImgMipFilter> *g_building = nullptr;

// Which dimensions shrink; the other one keeps its size.
enum class Halve { Both, Width, Height };

// The three operations of a filter as one walk with the direction given.
class CHalvingFilter : public CImgMipFilter {
public:
    void HalveBoth(uint8_t *d, uint32_t dp, ImgSize s, const uint8_t *src, uint32_t sp) const override {
        Run(Halve::Both, d, dp, s, src, sp);
    }
    void HalveWidth(uint8_t *d, uint32_t dp, ImgSize s, const uint8_t *src, uint32_t sp) const override {
        Run(Halve::Width, d, dp, s, src, sp);
    }
    void HalveHeight(uint8_t *d, uint32_t dp, ImgSize s, const uint8_t *src, uint32_t sp) const override {
        Run(Halve::Height, d, dp, s, src, sp);
    }

protected:
    explicit CHalvingFilter(ImgFormat format) : CImgMipFilter(format) {}
    ~CHalvingFilter() = default;
    // The size is that of the destination level, and the source extent is derived from it by
    // doubling the halved dimensions. A pitch of 0 stands for tightly packed rows.
    virtual void Run(Halve how, uint8_t *dst, uint32_t dstPitch, ImgSize size, const uint8_t *src,
                     uint32_t srcPitch) const = 0;
};

// ---------------------------------------------------------------------------
// Box filters.
// ---------------------------------------------------------------------------
class CBoxFilter final : public CHalvingFilter {
public:
    // Only a reference to the layout is kept, so it must outlive the filter. The layouts passed in
    // Build are namespace constants and do.
    CBoxFilter(ImgFormat format, const Layout &layout) : CHalvingFilter(format), m_layout(layout) {}

private:
    void Run(Halve how, uint8_t *dst, uint32_t dstPitch, ImgSize size, const uint8_t *src,
             uint32_t srcPitch) const override {
        const uint32_t b = m_layout.bytes;
        // The 2ull makes the doubling 64-bit, so a large width cannot wrap before the default
        // pitch is worked out.
        const uint64_t srcWidth = how == Halve::Height ? size.width : 2ull * size.width;
        const size_t dp = dstPitch ? dstPitch : size_t(size.width) * b;
        const size_t sp = srcPitch ? srcPitch : size_t(srcWidth) * b;
        for (uint32_t y = 0; y < size.height; ++y) {
            // When height is halved, destination row y is made from source rows 2y and 2y + 1.
            // When only width is halved it comes from row y alone, and row1 is not read.
            const uint8_t *row0 = src + (how == Halve::Width ? size_t(y) : 2 * size_t(y)) * sp;
            const uint8_t *row1 = row0 + sp;
            uint8_t *out = dst + size_t(y) * dp;
            for (uint32_t x = 0; x < size.width; ++x) {
                uint32_t s[4];
                uint32_t n;
                if (how == Halve::Both) {
                    s[0] = LoadPixel(row0 + 2 * size_t(x) * b, b);
                    s[1] = LoadPixel(row0 + (2 * size_t(x) + 1) * b, b);
                    s[2] = LoadPixel(row1 + 2 * size_t(x) * b, b);
                    s[3] = LoadPixel(row1 + (2 * size_t(x) + 1) * b, b);
                    n = 4;
                } else if (how == Halve::Width) {
                    s[0] = LoadPixel(row0 + 2 * size_t(x) * b, b);
                    s[1] = LoadPixel(row0 + (2 * size_t(x) + 1) * b, b);
                    n = 2;
                } else {
                    s[0] = LoadPixel(row0 + size_t(x) * b, b);
                    s[1] = LoadPixel(row1 + size_t(x) * b, b);
                    n = 2;
                }
                StorePixel(out + size_t(x) * b, b, Combine(m_layout, s, n));
            }
        }
    }

    const Layout &m_layout;
};

// ---------------------------------------------------------------------------
// DXT filters.
// ---------------------------------------------------------------------------
class CDxtFilter final : public CHalvingFilter {
public:
    CDxtFilter(ImgFormat format, const Layout &layout) : CHalvingFilter(format), m_layout(layout) {}

private:
    // One source block as the filters see it: premultiplied colour restored
    // rounding down, DXTA without colour, DXTL as stored.
    void Decode(uint32_t px[16], const uint8_t *block) const {
        // The block is decoded with its colour as stored, and the premultiplication is undone
        // here, because the weighted rule multiplies by alpha itself and would otherwise count it
        // twice.
        const ImgDxtModes modes = ImgDxtGetModes(format);
        if (format == kImgFmtDxtA) {
            for (uint32_t i = 0; i < 16; ++i)
                px[i] = 0;
            ImgDxtDecodeAlphaInterp(px, block);
            return;
        }
        ImgDxtDecodeBlock(px, block, modes.alpha, kImgDxtColorPlain);
        if (modes.color != kImgDxtColorPremultiplied)
            return;
        for (uint32_t i = 0; i < 16; ++i) {
            const uint32_t p = px[i], a = p >> 24;
            // Colour cannot be recovered from alpha 0, and the division below would fail, so the
            // pixel stays as decoded.
            if (a == 0)
                continue;
            uint32_t out = p & 0xFF000000u;
            for (uint32_t shift = 0; shift < 24; shift += 8) {
                // A stored 64 under alpha 128 gives 16320 / 128 = 127. A stored colour above its
                // alpha, such as 200 under 100, would give 510; the clamp to 255 keeps it from
                // spilling into the next channel.
                const uint32_t c = (p >> shift & 0xFF) * 255 / a;
                out |= (c > 255 ? 255 : c) << shift;
            }
            px[i] = out;
        }
    }

    void Run(Halve how, uint8_t *dst, uint32_t dstPitch, ImgSize size, const uint8_t *src,
             uint32_t srcPitch) const override {
        const uint32_t bytes = ImgDxtBlockBytes(format);
        const ImgDxtModes modes = ImgDxtGetModes(format);
        // The filters write DXTL back in its stored form.
        const uint32_t colorMode = format == kImgFmtDxtL ? kImgDxtColorPlain : modes.color;
        const uint64_t srcWidth = how == Halve::Height ? size.width : 2ull * size.width;
        // Pitches here count bytes from one row of blocks to the next, not from one row of pixels.
        // Partial blocks count whole: a width of 5 takes two blocks, a width of 1 takes one.
        const size_t dp = dstPitch ? dstPitch : size_t((size.width + 3) / 4) * bytes;
        const size_t sp = srcPitch ? srcPitch : size_t((srcWidth + 3) / 4) * bytes;
        for (uint32_t by = 0; by < (size.height + 3) / 4; ++by) {
            for (uint32_t bx = 0; bx < (size.width + 3) / 4; ++bx) {
                const uint32_t x = 4 * bx, y = 4 * by;
                uint32_t out[16], decoded[16];
                // A 4x4 destination block draws on 8x8 source pixels when both dimensions shrink,
                // hence four source blocks, each filling one quadrant. Otherwise two source blocks
                // each fill one half.
                for (uint32_t part = 0; part < (how == Halve::Both ? 4u : 2u); ++part) {
                    const uint32_t qx = how == Halve::Both ? part % 2 : how == Halve::Width ? part : 0;
                    const uint32_t qy = how == Halve::Both ? part / 2 : how == Halve::Height ? part : 0;
                    // A part whose first pixel is outside the level repeats
                    // the block decoded last.
                    if (part == 0 || (x + 2 * qx < size.width && y + 2 * qy < size.height)) {
                        // The block index doubles along a halved axis. The test above keeps it
                        // inside the source: a destination 2 pixels wide has a 4-pixel source with
                        // a single block per row, so block 1 does not exist. Part 0 is decoded
                        // unconditionally, so there is always a block to repeat.
                        const uint32_t sx = how == Halve::Height ? bx : 2 * bx + qx;
                        const uint32_t sy = how == Halve::Width ? by : 2 * by + qy;
                        Decode(decoded, src + size_t(sy) * sp + size_t(sx) * bytes);
                    }
                    Fill(how, out, decoded, qx, qy);
                }
                uint32_t words[4];
                // Averaging was done on restored colour, so the format's own colour mode is handed
                // to the encoder for premultiplied formats.
                const uint32_t n = ImgDxtEncodeBlock(words, out, modes.alpha, colorMode);
                uint8_t *block = dst + size_t(by) * dp + size_t(bx) * bytes;
                for (uint32_t i = 0; i < n; ++i)
                    StorePixel(block + 4 * i, 4, words[i]);
            }
        }
    }

    // The destination pixels of one part from its decoded block.
    void Fill(Halve how, uint32_t out[16], const uint32_t in[16], uint32_t qx, uint32_t qy) const {
        // Pixels are numbered row by row, 4 to a row. All 16 are used even where the level is
        // smaller than the block, since the encoder takes a full block.
        auto at = [&](uint32_t px, uint32_t py) { return in[4 * py + px]; };
        if (how == Halve::Both) {
            for (uint32_t oy = 0; oy < 2; ++oy) {
                for (uint32_t ox = 0; ox < 2; ++ox) {
                    const uint32_t s[4] = {at(2 * ox, 2 * oy), at(2 * ox + 1, 2 * oy), at(2 * ox, 2 * oy + 1),
                                           at(2 * ox + 1, 2 * oy + 1)};
                    // With qx = qy = 1, ox = 0 and oy = 1, the target is pixel 4 * 3 + 2 = 14,
                    // averaged from source pixels 8, 9, 12 and 13.
                    out[4 * (2 * qy + oy) + 2 * qx + ox] = Combine(m_layout, s, 4);
                }
            }
        } else if (how == Halve::Width) {
            for (uint32_t r = 0; r < 4; ++r) {
                for (uint32_t ox = 0; ox < 2; ++ox) {
                    const uint32_t s[2] = {at(2 * ox, r), at(2 * ox + 1, r)};
                    // Each part yields two columns of four rows: part 0 fills columns 0 and 1,
                    // part 1 columns 2 and 3.
                    out[4 * r + 2 * qx + ox] = Combine(m_layout, s, 2);
                }
            }
        } else {
            for (uint32_t oy = 0; oy < 2; ++oy) {
                for (uint32_t c = 0; c < 4; ++c) {
                    const uint32_t s[2] = {at(c, 2 * oy), at(c, 2 * oy + 1)};
                    // Each part yields two full rows: with qy = 1, oy = 0 and c = 3, pixel 11
                    // comes from source pixels 3 and 7.
                    out[4 * (2 * qy + oy) + c] = Combine(m_layout, s, 2);
                }
            }
        }
    }

    const Layout &m_layout;
};

CHashTable<CImgMipFilter> *Build() {
    auto *table = new CHashTable<CImgMipFilter>;  // never destroyed: filters may run during exit
    // Must be set before the first filter is made: each constructor inserts its own object through
    // this pointer, which is why the results of new are not kept.
    g_building = table;
    // In this order; the objects belong to the registry.
    new CBoxFilter(kImgFmtArgb8888, kArgb8888);
    new CBoxFilter(kImgFmtXrgb8888, kArgb8888);  // the X byte weighs like alpha
    new CBoxFilter(kImgFmtArgb4444, kArgb4444);
    new CBoxFilter(kImgFmtArgb1555, kArgb1555);
    new CBoxFilter(kImgFmtRgb888, kRgb888);
    new CBoxFilter(kImgFmtRgb565, kRgb565);
    new CBoxFilter(kImgFmtRgb555, kRgb555);
    new CBoxFilter(kImgFmtAl88, kAl88);
    new CBoxFilter(kImgFmtAl44, kAl44);
    new CBoxFilter(kImgFmtAl8, kByte);
    new CBoxFilter(kImgFmtL8, kByte);
    new CBoxFilter(kImgFmtA8, kByte);
    new CDxtFilter(kImgFmtDxt1, kDxtOneBit);
    // Formats with stored alpha share the 8888 weighted layout, because Decode gives them all
    // unpremultiplied pixels with alpha in the top byte.
    new CDxtFilter(kImgFmtDxt2, kArgb8888);
    new CDxtFilter(kImgFmtDxt3, kArgb8888);
    new CDxtFilter(kImgFmtDxt4, kArgb8888);
    new CDxtFilter(kImgFmtDxt5, kArgb8888);
    new CDxtFilter(kImgFmtDxtA, kDxtAlphaOnly);
    new CDxtFilter(kImgFmtDxtL, kDxtAllFour);
    // From here on, constructing another filter trips the assertion in the CImgMipFilter
    // constructor.
    g_building = nullptr;
    return table;
}

}  // namespace

// Enters the object in the registry while its derived part is not yet constructed, so no virtual
// method may be called through the registry until Build has finished.
CImgMipFilter::CImgMipFilter(ImgFormat f) : format(f) {
    ASSERTMSG(g_building != nullptr, "ImgMip: filter made outside the registry's build");
    ListPairInit(&link);
    // The first filter sets up the table, as the offset of link is measured on a live object. The
    // offset is the same for every filter because it is taken within this base class.
    if (HashBucketCount(g_building) == 0) {
        const uintptr_t offset = reinterpret_cast<uintptr_t>(&link) - reinterpret_cast<uintptr_t>(this);
        HashInitialize(g_building, offset, kHashMinBuckets);
    }
    // The format itself serves as the hash value, and ImgMipGenerate must look filters up with the
    // same value.
    HashInsert(g_building, this, f);
}

// The first call builds the registry; threads that arrive meanwhile wait in call_once, so none
// sees a half-filled table. This also keeps g_building confined to one thread.
const CHashTable<CImgMipFilter> *ImgMipFilterRegistry() {
    static std::once_flag once;
    static CHashTable<CImgMipFilter> *table;
    std::call_once(once, [] { table = Build(); });
    return table;
}

// Fills levels first to end - 1, each from the level before it, so level first - 1 must already
// hold its pixels. With first == end nothing is written. Null pitches mean that every level is
// tightly packed.
void ImgMipGenerate(uint8_t *const *levels, ImgFormat format, ImgSize size, const uint32_t *pitches, uint32_t first,
                    uint32_t end) {
    ASSERTMSG(!(ImgFmtGetFlags(format) & IMG_FMT_PALETTED), "ImgMip: palettized format");
    ASSERTMSG(first != 0 && first <= end, "ImgMip: bad level range");
    // The lambda picks the exact format among entries the hash value leads to.
    const CImgMipFilter *filter = HashFind(ImgMipFilterRegistry(), format,
                                           [&](const CImgMipFilter *f) { return f->format == format; });
    ASSERTMSG(filter != nullptr, "ImgMip: no filter for the format");
    if (!filter)
        return;
    ImgSize src = IImg::LevelSize(size, first - 1);
    uint32_t srcPitch = pitches ? pitches[first - 1] : 0;
    for (uint32_t i = first; i < end; ++i) {
        // The filters read exactly twice the destination's width, so a width of 5 would halve to 2
        // and its fifth column would lend nothing. A width of 1 is allowed since it is not halved;
        // height follows the same rule.
        ASSERTMSG(src.width == 1 || src.width % 2 == 0, "ImgMip: odd source width");
        ASSERTMSG(src.height == 1 || src.height % 2 == 0, "ImgMip: odd source height");
        // Each dimension stops at 1 while the other goes on: 8x2 becomes 4x1 with HalveBoth, then
        // 2x1 and 1x1 with HalveWidth.
        const ImgSize dst{src.width > 1 ? src.width / 2 : 1, src.height > 1 ? src.height / 2 : 1};
        const uint32_t dstPitch = pitches ? pitches[i] : 0;
        if (dst.width < src.width) {
            if (dst.height < src.height)
                filter->HalveBoth(levels[i], dstPitch, dst, levels[i - 1], srcPitch);
            else
                filter->HalveWidth(levels[i], dstPitch, dst, levels[i - 1], srcPitch);
        } else {
            // Width did not shrink, so it is 1 already. If height is 1 too, the chain has ended
            // and end was too large.
            ASSERTMSG(dst.height < src.height, "ImgMip: a 1x1 level cannot be halved");
            filter->HalveHeight(levels[i], dstPitch, dst, levels[i - 1], srcPitch);
        }
        // The level just written becomes the next source, so the levels must be made in ascending
        // order.
        src = dst;
        srcPitch = dstPitch;
    }
}
