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

void FontConvertBand(uint8_t *destination, ImgPoint position, uint32_t pitch, const uint8_t *source, ImgSize size,
                     const ImgRect &ink, uint32_t effects, const FntColorTable *table, uint32_t bytesPerPixel) {
    ASSERTMSG(pitch >= size.width, "a destination pitch below the source width");
    uint8_t *at = destination + (size_t(position.y) * pitch + position.x) * bytesPerPixel;
    if (!(effects & 0x7D) && bytesPerPixel == 2)
        return PlainInk<2>(source, size.width, size.height, at, pitch, ink, table);
    uint8_t *const levels[1] = {destination};
    const uint8_t *const sources[1] = {source};
    FontConvert(levels, position, pitch, sources, size, 1, effects, table, bytesPerPixel);
}
