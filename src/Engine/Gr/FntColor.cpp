// Colour tables of text: the text colour over the glyph levels, and the
// shadow rows, cached by key and aged out by frames.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/GrFontInt.h"

namespace {

// Counted in calls to FntColorTableAge since the last lookup: an unused table survives 6000 calls
// and is freed on the 6001st.
constexpr uint32_t kMaxAge = 6000;

FntColorTable *g_tables = nullptr;  // a short list: a handful of colours per frame
uint32_t g_tableCount = 0;

// These are all the inputs of FntColorTableBuild, so a new key field that changes the rows must be
// compared here too.
bool SameKey(const FntColorKey &a, const FntColorKey &b) {
    return a.format == b.format && a.color == b.color && a.alphaStart == b.alphaStart && a.alphaFull == b.alphaFull &&
           a.colourFull == b.colourFull && a.brightFull == b.brightFull;
}

// One step of a ramp: start + (end - start) x (n - from) / (to - from).
uint32_t Step(uint32_t start, uint32_t end, uint32_t n, uint32_t from, uint32_t to) {
    // The subtraction is unsigned, so end must not be below start. Both ramps keep this: dark is
    // at most the text colour and bright at least.
    return start + (end - start) * (n - from) / (to - from);
}

}  // namespace

void FntColorTableBuild(FntColorTable *t) {
    const FntColorKey &k = t->key;
    const uint32_t A = k.color >> 24;
    const uint32_t lo = k.alphaStart, op = k.alphaFull, cf = k.colourFull, br = k.brightFull;
    uint32_t c[3], dark[3], bright[3];
    for (uint32_t i = 0; i < 3; ++i)
        c[i] = (k.color >> (8 * i)) & 0xFF;  // blue, green, red
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t m = op < cf ? op : cf;
        // Scales the colour by op / cf: 200 with op 64 and cf 128 gives 100. When op reaches cf,
        // dark is the colour itself.
        dark[i] = cf ? m * c[i] / cf : 0;
        const uint32_t a = c[(i + 1) % 3], b = c[(i + 2) % 3];
        // Pulls each channel towards the larger of the other two: pure red (255, 0, 0) becomes
        // (255, 85, 85) after the clamp.
        const uint32_t v = ((a > b ? a : b) + 5 * c[i]) / 3;
        bright[i] = v < 255 ? v : 255;
    }
    uint32_t alpha[256], colour[256][3];
    for (uint32_t n = 0; n < 256; ++n) {
        // The division runs only when lo < n < op, so op - lo cannot be zero. Level 0 always gets
        // alpha 0.
        alpha[n] = n <= lo ? 0 : (n < op ? (n - lo) * A / (op - lo) : A);
        for (uint32_t i = 0; i < 3; ++i) {
            if (n <= op) {
                colour[n][i] = dark[i];
            } else if (n <= cf) {
                ASSERTMSG(cf != op, "colour full equals alpha full");
                colour[n][i] = Step(dark[i], c[i], n, op, cf);
            } else if (n < br) {
                ASSERTMSG(br != cf, "bright full equals colour full");
                colour[n][i] = Step(c[i], bright[i], n, cf, br);
            } else {
                colour[n][i] = bright[i];
            }
        }
    }
    // Static scratch keeps 17 KB off the stack, but two builds must not run at once.
    static uint32_t argb[17][256];
    for (uint32_t n = 0; n < 256; ++n)
        argb[0][n] = alpha[n] << 24 | colour[n][2] << 16 | colour[n][1] << 8 | colour[n][0];
    for (uint32_t j = 0; j < 16; ++j) {
        const uint32_t as = alpha[16 * j];
        for (uint32_t n = 0; n < 256; ++n) {
            // Lays the text over a black shadow. With both alphas 128, tr is 63 and a is 192, so a
            // channel of 200 becomes 133. Only two zero alphas give tr 255, where dividing by a
            // would fail.
            const uint32_t tr = (255 - as) * (255 - alpha[n]) / 255, a = 255 - tr;
            uint32_t rgb[3];
            for (uint32_t i = 0; i < 3; ++i)
                rgb[i] = tr == 255 ? colour[n][i] : colour[n][i] * alpha[n] / a;
            argb[j + 1][n] = a << 24 | rgb[2] << 16 | rgb[1] << 8 | rgb[0];
        }
    }
    // Holds because alpha[0] is 0: with no shadow alpha, the blend returns the text's own alpha
    // and colour.
    ASSERTMSG(!memcmp(argb[0], argb[1], sizeof argb[0]), "the first shadow row differs from the base row");
    if (k.format == kImgFmtArgb8888) {
        memcpy(t->rows, argb, sizeof argb);
        return;
    }
    // Other formats: each row through the image library's converter, one
    // pixel per entry, the pixel's bytes at the low end of the entry.
    const uint32_t bytes = ImgFmtGetBitsPerPixel(k.format) / 8;
    ASSERTMSG(bytes >= 1 && bytes <= 4, "a colour table format that is not 8 to 32 bits per pixel");
    static uint8_t packed[256 * 4];
    for (uint32_t r = 0; r < 17; ++r) {
        uint8_t *dst[1] = {packed};
        const uint8_t *src[1] = {reinterpret_cast<const uint8_t *>(argb[r])};
        ImgBltConvert(dst, nullptr, k.format, nullptr, src, nullptr, kImgFmtArgb8888, nullptr, {256, 1}, 1, 0,
                      nullptr);
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t v = 0;
            memcpy(&v, packed + n * bytes, bytes);
            t->rows[r][n] = v;
        }
    }
}

// The list owns the result, which stays valid until FntColorTableAge frees it. A hit resets the
// age; a miss builds a table and puts it at the head.
const FntColorTable *FntColorTableGet(const FntColorKey &key) {
    for (FntColorTable *t = g_tables; t; t = t->next) {
        if (SameKey(t->key, key)) {
            t->age = 0;
            return t;
        }
    }
    auto *t = new FntColorTable;
    t->key = key;
    FntColorTableBuild(t);
    t->age = 0;
    t->next = g_tables;
    g_tables = t;
    ++g_tableCount;
    return t;
}

void FntColorTableAge(uint32_t destroyAll) {
    // Walks by the address of the link, so unlinking the head needs no special case.
    for (FntColorTable **link = &g_tables; *link;) {
        FntColorTable *t = *link;
        if (destroyAll || ++t->age > kMaxAge) {
            *link = t->next;
            delete t;
            --g_tableCount;
        } else {
            link = &t->next;
        }
    }
}

#if VD_TEST_BUILD
uint32_t FntColorTableCountForTest() {
    return g_tableCount;
}
#endif
