// Converters from glyph levels to coloured pixels, one per effect, and the
// conversion of a band into a page.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrFontInt.h"

namespace {

template <uint32_t Bytes>
void Put(uint8_t *destination, uint32_t index, uint32_t entry) {
    memcpy(destination + size_t(index) * Bytes, &entry, Bytes);
}

// Every converter walks the source once; Entry picks the table entry of a
// pixel from its level and neighbourhood.
template <uint32_t Bytes, typename Entry>
void Convert(const uint8_t *s, uint32_t w, uint32_t h, uint8_t *d, uint32_t pitch, Entry entry) {
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x)
            Put<Bytes>(d, y * pitch + x, entry(s, w, h, x, y));
    }
}

// n pixels of one entry, 32 bytes at a time.
template <uint32_t Bytes>
void FillEntry(uint8_t *d, uint32_t n, uint32_t entry) {
    constexpr uint32_t kBlock = 32 / Bytes;
    uint8_t block[32];
    for (uint32_t i = 0; i < kBlock; ++i)
        Put<Bytes>(block, i, entry);
    uint32_t x = 0;
    for (; x + kBlock <= n; x += kBlock)
        memcpy(d + size_t(x) * Bytes, block, sizeof block);
    memcpy(d + size_t(x) * Bytes, block, size_t(n - x) * Bytes);
}

// One row of n levels: eight blank levels take level 0's entry at once,
// others four pixels to a store.
template <uint32_t Bytes>
void InkRow(const uint8_t *src, uint32_t n, uint8_t *dst, const FntColorTable *t) {
    const uint32_t *entry = t->rows[0];
    uint8_t blank[8 * Bytes];
    for (uint32_t i = 0; i < 8; ++i)
        Put<Bytes>(blank, i, entry[0]);
    uint32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        uint64_t eight;
        memcpy(&eight, src + x, 8);
        if (!eight) {
            memcpy(dst + size_t(x) * Bytes, blank, sizeof blank);
            continue;
        }
        if constexpr (Bytes == 2) {
            for (uint32_t i = x; i < x + 8; i += 4) {
                const uint64_t four = uint64_t(uint16_t(entry[src[i]])) | uint64_t(uint16_t(entry[src[i + 1]])) << 16 |
                                      uint64_t(uint16_t(entry[src[i + 2]])) << 32 |
                                      uint64_t(uint16_t(entry[src[i + 3]])) << 48;
                memcpy(dst + size_t(i) * 2, &four, 8);
            }
        } else {
            for (uint32_t i = x; i < x + 8; ++i)
                Put<Bytes>(dst, i, entry[src[i]]);
        }
    }
    for (; x < n; ++x)
        Put<Bytes>(dst, x, entry[src[x]]);
}

// The common case row by row.
template <uint32_t Bytes>
void Plain(const uint8_t *s, uint32_t w, uint32_t h, uint8_t *d, uint32_t pitch, const FntColorTable *t) {
    for (uint32_t y = 0; y < h; ++y)
        InkRow<Bytes>(s + size_t(y) * w, w, d + size_t(y) * pitch * Bytes, t);
}

// Plain conversion of a source whose levels other than 0 lie inside ink:
// the rest is level 0's entry.
template <uint32_t Bytes>
void PlainInk(const uint8_t *s, uint32_t w, uint32_t h, uint8_t *d, uint32_t pitch, const ImgRect &ink,
              const FntColorTable *t) {
    const uint32_t blank = t->rows[0][0];
    const uint32_t right = ink.right < w ? ink.right : w, bottom = ink.bottom < h ? ink.bottom : h;
    const bool some = ink.left < right && ink.top < bottom;
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t *dst = d + size_t(y) * pitch * Bytes;
        if (!some || y < ink.top || y >= bottom) {
            FillEntry<Bytes>(dst, w, blank);
            continue;
        }
        FillEntry<Bytes>(dst, ink.left, blank);
        InkRow<Bytes>(s + size_t(y) * w + ink.left, right - ink.left, dst + size_t(ink.left) * Bytes, t);
        FillEntry<Bytes>(dst + size_t(right) * Bytes, w - right, blank);
    }
}

template <uint32_t Bytes>
void Inverse(const uint8_t *s, uint32_t w, uint32_t h, uint8_t *d, uint32_t pitch, const FntColorTable *t) {
    Convert<Bytes>(s, w, h, d, pitch,
                   [t](const uint8_t *src, uint32_t sw, uint32_t, uint32_t x, uint32_t y) {
                       return t->rows[0][255 - src[y * sw + x]];
                   });
}

void Bold(const uint8_t *s, uint32_t w, uint32_t h, uint8_t *d, uint32_t pitch, const FntColorTable *t) {
    Convert<2>(s, w, h, d, pitch, [t](const uint8_t *src, uint32_t sw, uint32_t, uint32_t x, uint32_t y) {
        const uint32_t v = src[y * sw + x];
        const uint32_t left = x > 0 ? src[y * sw + x - 1] : 0;
        return t->rows[0][left && left > v ? left : v];
    });
}

// The shadow of the neighbour at (dx, dy), 0 outside the image.
template <uint32_t Bytes, int Dx, int Dy>
void Shadow(const uint8_t *s, uint32_t w, uint32_t h, uint8_t *d, uint32_t pitch, const FntColorTable *t) {
    Convert<Bytes>(s, w, h, d, pitch, [t](const uint8_t *src, uint32_t sw, uint32_t sh, uint32_t x, uint32_t y) {
        const int nx = int(x) + Dx, ny = int(y) + Dy;
        const uint32_t n = nx >= 0 && ny >= 0 && uint32_t(nx) < sw && uint32_t(ny) < sh ? src[ny * sw + nx] : 0;
        const uint32_t v = src[y * sw + x];
        return n ? t->rows[n / 16 + 1][v] : t->rows[0][v];
    });
}

// The entries of the converters that read one neighbour, as Shadow and
// Bold pick them, without a branch: under a shadow the row is
// neighbour / 16 + 1, or 0 without a neighbour level; bold takes the larger
// level.
struct ShadeEntry {
    static uint16_t Get(uint32_t neighbour, uint32_t level, const FntColorTable *t) {
        return uint16_t(t->rows[(neighbour >> 4) + (neighbour != 0)][level]);
    }
};
struct BoldEntry {
    static uint16_t Get(uint32_t neighbour, uint32_t level, const FntColorTable *t) {
        return uint16_t(t->rows[0][neighbour > level ? neighbour : level]);
    }
};

// A converter that reads the neighbour at (Dx, Dy) of each texel, over a
// band whose levels other than 0 lie inside ink, into the first out.width x
// out.height texels: a texel outside ink and outside ink moved by
// (-Dx, -Dy) has level 0 and a neighbour of level 0, so it is level 0's
// entry; texels whose neighbour lies outside the band, and runs of eight
// whose neighbours are all level 0, take their own level's entry. The same
// texels as Shadow (ShadeEntry) and Bold (BoldEntry, (-1, 0)).
template <int Dx, int Dy, typename Entry>
void NeighbourInk(const uint8_t *s, ImgSize size, uint16_t *d, uint32_t pitch, ImgSize out, const ImgRect &ink,
                  const FntColorTable *t) {
    static_assert(Dx == 1 || Dx == -1, "a neighbour one column aside");
    static_assert(Dy >= -1 && Dy <= 1, "a neighbour at most one row aside");
    const uint32_t w = size.width, h = size.height;
    const uint32_t blank = t->rows[0][0];
    // The texels that may differ from level 0's entry: [x0, x1) x [y0, y1).
    uint32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    const uint32_t right = ink.right < w ? ink.right : w, bottom = ink.bottom < h ? ink.bottom : h;
    if (ink.left < right && ink.top < bottom) {
        x0 = Dx > 0 && ink.left ? ink.left - 1 : ink.left;
        x1 = Dx < 0 ? right + 1 : right;
        y0 = Dy > 0 && ink.top ? ink.top - 1 : ink.top;
        y1 = Dy < 0 ? bottom + 1 : bottom;
        x1 = x1 < out.width ? x1 : out.width;
        y1 = y1 < out.height ? y1 : out.height;
    }
    if (x0 >= x1 || y0 >= y1)
        x0 = x1 = y0 = y1 = 0;
    // The columns with a neighbour inside the band: [xa, xb).
    const uint32_t xa = Dx < 0 && x0 == 0 ? 1 : x0;
    const uint32_t xb = Dx > 0 && x1 == w ? w - 1 : x1;
    const uint32_t *own = t->rows[0];
    for (uint32_t y = 0; y < out.height; ++y) {
        uint8_t *dst = reinterpret_cast<uint8_t *>(d + size_t(y) * pitch);
        if (y < y0 || y >= y1) {
            FillEntry<2>(dst, out.width, blank);
            continue;
        }
        FillEntry<2>(dst, x0, blank);
        FillEntry<2>(dst + size_t(x1) * 2, out.width - x1, blank);
        const uint8_t *v = s + size_t(y) * w;
        const int ny = int(y) + Dy;
        if (ny < 0 || uint32_t(ny) >= h || xa >= xb) {
            InkRow<2>(v + x0, x1 - x0, dst + size_t(x0) * 2, t);
            continue;
        }
        const uint8_t *n = s + size_t(ny) * w;  // n[x + Dx] is the neighbour of v[x]
        for (uint32_t x = x0; x < xa; ++x)
            Put<2>(dst, x, own[v[x]]);
        uint32_t x = xa;
        for (; x + 8 <= xb; x += 8) {
            const uint8_t *m = n + int(x) + Dx;
            uint64_t near;
            memcpy(&near, m, 8);
            if (!near) {
                InkRow<2>(v + x, 8, dst + size_t(x) * 2, t);
                continue;
            }
            for (uint32_t i = 0; i < 8; i += 4) {
                const uint64_t four = uint64_t(Entry::Get(m[i], v[x + i], t)) |
                                      uint64_t(Entry::Get(m[i + 1], v[x + i + 1], t)) << 16 |
                                      uint64_t(Entry::Get(m[i + 2], v[x + i + 2], t)) << 32 |
                                      uint64_t(Entry::Get(m[i + 3], v[x + i + 3], t)) << 48;
                memcpy(dst + size_t(x + i) * 2, &four, 8);
            }
        }
        for (; x < xb; ++x)
            Put<2>(dst, x, Entry::Get(n[int(x) + Dx], v[x], t));
        for (x = xb; x < x1; ++x)
            Put<2>(dst, x, own[v[x]]);
    }
}

uint32_t Sum(const uint8_t *src, uint32_t sw, uint32_t sh, uint32_t x, uint32_t y, int radius) {
    uint32_t sum = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int nx = int(x) + dx, ny = int(y) + dy;
            if (nx >= 0 && ny >= 0 && uint32_t(nx) < sw && uint32_t(ny) < sh)
                sum += src[ny * sw + nx];
        }
    }
    return sum;
}

void Glow(const uint8_t *s, uint32_t w, uint32_t h, uint8_t *d, uint32_t pitch, const FntColorTable *t) {
    Convert<2>(s, w, h, d, pitch, [t](const uint8_t *src, uint32_t sw, uint32_t sh, uint32_t x, uint32_t y) {
        const uint32_t S = Sum(src, sw, sh, x, y, 1), v = src[y * sw + x];
        return S >= 512 ? t->rows[16][v] : S > 1 ? t->rows[S / 32 + 1][v] : t->rows[0][v];
    });
}

void SoftGlow(const uint8_t *s, uint32_t w, uint32_t h, uint8_t *d, uint32_t pitch, const FntColorTable *t) {
    Convert<2>(s, w, h, d, pitch, [t](const uint8_t *src, uint32_t sw, uint32_t sh, uint32_t x, uint32_t y) {
        const uint32_t S = Sum(src, sw, sh, x, y, 2), v = src[y * sw + x];
        return S / 12 >= 256 ? t->rows[16][v] : S / 12 > 0 ? t->rows[S / 192 + 1][v] : t->rows[0][v];
    });
}

struct Registered {
    uint32_t bytesPerPixel, effects;
    FntConverter convert;
};

// The registry, filled once on first use.
const Registered *Registry(uint32_t *count) {
    static const Registered kTable[] = {
        {1, 0, Plain<1>},          {2, 0, Plain<2>},          {4, 0, Plain<4>},
        {2, GR_TEXT_BOLD, Bold},   {1, GR_TEXT_INVERSE, Inverse<1>}, {2, GR_TEXT_INVERSE, Inverse<2>},
        {4, GR_TEXT_INVERSE, Inverse<4>}, {2, GR_TEXT_GLOW, Glow},
        {1, GR_TEXT_SHADOW, Shadow<1, -1, -1>}, {2, GR_TEXT_SHADOW, Shadow<2, -1, -1>},
        {4, GR_TEXT_SHADOW, Shadow<4, -1, -1>}, {2, GR_TEXT_SHADOW_UP, Shadow<2, 1, 1>},
        {2, GR_TEXT_SOFT_GLOW, SoftGlow},
    };
    *count = sizeof kTable / sizeof kTable[0];
    return kTable;
}

}  // namespace

FntConverter FntConverterFind(uint32_t bytesPerPixel, uint32_t effects) {
    uint32_t count = 0;
    const Registered *r = Registry(&count);
    for (uint32_t i = 0; i < count; ++i) {
        if (r[i].bytesPerPixel == bytesPerPixel && r[i].effects == effects)
            return r[i].convert;
    }
    return nullptr;
}

void FontConvert(uint8_t *const *destination, ImgPoint position, uint32_t pitch, const uint8_t *const *source,
                 ImgSize size, uint32_t levelCount, uint32_t effects, const FntColorTable *table,
                 uint32_t bytesPerPixel) {
    ASSERTMSG(pitch >= size.width, "a destination pitch below the source width");
    effects &= 0x7D;
    FntConverter convert = FntConverterFind(bytesPerPixel, effects);
    if (!convert) {
        LogPrintf(2, "FontConvert(): No converter available for effects 0x%x", effects);
        convert = FntConverterFind(bytesPerPixel, 0);
        ASSERTMSG(convert, "no plain converter for the pixel size");
        if (!convert)
            return;
    }
    for (uint32_t i = 0; i < levelCount; ++i) {
        const uint32_t p = pitch >> i ? pitch >> i : 1;
        const uint32_t w = size.width >> i ? size.width >> i : 1, h = size.height >> i ? size.height >> i : 1;
        uint8_t *at = destination[i] + (size_t((position.y >> i)) * p + (position.x >> i)) * bytesPerPixel;
        convert(source[i], w, h, at, p, table);
    }
}

void FontConvertBand(uint16_t *destination, uint32_t pitch, ImgSize out, const uint8_t *source, ImgSize size,
                     const ImgRect &ink, uint32_t effects, const FntColorTable *table, CArray<uint8_t> *aside) {
    ASSERTMSG(out.width <= size.width && out.height <= size.height && out.width <= pitch,
              "a band written past its own size or the destination pitch");
    switch (effects & 0x7D) {
    case GR_TEXT_SHADOW:
        return NeighbourInk<-1, -1, ShadeEntry>(source, size, destination, pitch, out, ink, table);
    case GR_TEXT_SHADOW_UP:
        return NeighbourInk<1, 1, ShadeEntry>(source, size, destination, pitch, out, ink, table);
    case GR_TEXT_BOLD:
        return NeighbourInk<-1, 0, BoldEntry>(source, size, destination, pitch, out, ink, table);
    default:
        break;
    }
    const uint32_t bytes = size.width * size.height * 2;
    ArrayGrow(aside, bytes, bytes);
    if (!(effects & 0x7D)) {
        PlainInk<2>(source, size.width, size.height, aside->data, size.width, ink, table);
    } else {
        uint8_t *const levels[1] = {aside->data};
        const uint8_t *const sources[1] = {source};
        FontConvert(levels, {0, 0}, size.width, sources, size, 1, effects, table, 2);
    }
    for (uint32_t row = 0; row < out.height; ++row)
        memcpy(destination + size_t(row) * pitch, aside->data + size_t(row) * size.width * 2, size_t(out.width) * 2);
}
