// Palettes: the colour-to-index map of a palette and its transparency test.
//
// The map is approximate by design: the colour cube is cut into 15 x 15 x 15
// overlapping cells (cell k covers 16k..16k+31 along each channel), every
// candidate (alpha >= 128) is listed in each cell that contains it, empty
// cells get the candidate nearest their centre, and a colour is matched only
// against the list of the cell whose centre is nearest to it.
#include "Base/rtl/ExeBase.h"
#include "Img/ImgApi.h"
#include "Img/ImgPrec.h"

namespace {

constexpr int kCells = 15;
constexpr int kCellCount = kCells * kCells * kCells;  // 3,375
constexpr uint16_t kNone = 0xFFFF;

struct Link {
    uint16_t next;   // index of the next link, kNone at the end
    uint8_t entry;   // palette index
};

struct Work {
    uint32_t sq[256 * 256];  // (a - b)^2
    uint16_t head[kCellCount];
    Link links[256 * 8 + kCellCount];  // the most the lists can need
    uint32_t used;
};

int Clamp(int k) {
    return k < 0 ? 0 : (k >= kCells ? kCells - 1 : k);
}

void Push(Work *w, int cell, uint8_t entry) {
    const uint32_t i = w->used++;
    w->links[i] = {w->head[cell], entry};
    w->head[cell] = uint16_t(i);
}

uint32_t Channel(uint32_t argb, int shift) {
    return (argb >> shift) & 0xFF;
}

uint32_t Dist(const Work *w, uint32_t argb, uint32_t r, uint32_t g, uint32_t b) {
    return w->sq[Channel(argb, 16) * 256 + r] + w->sq[Channel(argb, 8) * 256 + g] + w->sq[Channel(argb, 0) * 256 + b];
}

uint8_t TransparentIndex(const uint32_t *palette) {
    uint32_t best = 0;
    for (uint32_t i = 1; i < kImgPaletteEntries; ++i)
        if ((palette[i] >> 24) < (palette[best] >> 24))
            best = i;
    return uint8_t(best);
}

}  // namespace

uint8_t *ImgPalMapCreate(const uint32_t *palette) {
    uint8_t *map = static_cast<uint8_t *>(MEM_ALLOC(kImgPalMapSize, 0));
    const uint8_t transparent = TransparentIndex(palette);
    map[kImgPalMapTransparent] = transparent;

    bool anyCandidate = false;
    for (uint32_t i = 0; i < kImgPaletteEntries && !anyCandidate; ++i)
        anyCandidate = (palette[i] >> 24) >= 128;
    if (!anyCandidate) {
        // Nothing may be chosen for a colour: every colour is transparent.
        for (uint32_t c = 0; c < kImgPalMapTransparent; ++c)
            map[c] = transparent;
        return map;
    }

    Work *w = static_cast<Work *>(MEM_ALLOC(sizeof(Work), 0));
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t b = 0; b < 256; ++b)
            w->sq[a * 256 + b] = (a - b) * (a - b);
    for (int c = 0; c < kCellCount; ++c)
        w->head[c] = kNone;
    w->used = 0;

    // Each candidate, in palette order, at the head of every cell holding it.
    for (uint32_t i = 0; i < kImgPaletteEntries; ++i) {
        const uint32_t p = palette[i];
        if ((p >> 24) < 128)
            continue;
        const int r = int(Channel(p, 16) >> 4), g = int(Channel(p, 8) >> 4), b = int(Channel(p, 0) >> 4);
        for (int cr = Clamp(r - 1); cr <= Clamp(r); ++cr)
            for (int cg = Clamp(g - 1); cg <= Clamp(g); ++cg)
                for (int cb = Clamp(b - 1); cb <= Clamp(b); ++cb)
                    Push(w, cr * kCells * kCells + cg * kCells + cb, uint8_t(i));
    }

    // An empty cell gets the one candidate nearest its centre (the later
    // entry on ties).
    for (int cell = kCellCount - 1; cell >= 0; --cell) {
        if (w->head[cell] != kNone)
            continue;
        const uint32_t r = uint32_t(cell / (kCells * kCells)) * 16 + 16;
        const uint32_t g = uint32_t(cell / kCells % kCells) * 16 + 16;
        const uint32_t b = uint32_t(cell % kCells) * 16 + 16;
        uint32_t best = 0, bestDist = 0xFFFFFFFF;
        for (uint32_t i = 0; i < kImgPaletteEntries; ++i) {
            if ((palette[i] >> 24) < 128)
                continue;
            const uint32_t d = Dist(w, palette[i], r, g, b);
            if (d <= bestDist) {
                bestDist = d;
                best = i;
            }
        }
        Push(w, cell, uint8_t(best));
    }

    // Lists run from the highest palette index down, and an equal distance
    // replaces the choice: ties go to the lower index.
    for (uint32_t v = 0; v < kImgPalMapTransparent; ++v) {
        const uint32_t r5 = v >> 11, g6 = (v >> 5) & 63, b5 = v & 31;
        const uint32_t r = ImgPrec5To8[r5], g = ImgPrec6To8[g6], b = ImgPrec5To8[b5];
        const int cell = Clamp(int((r + 8) >> 4) - 1) * kCells * kCells + Clamp(int((g + 8) >> 4) - 1) * kCells +
                         Clamp(int((b + 8) >> 4) - 1);
        uint32_t bestDist = 0xFFFFFFFF;
        uint8_t best = 0;
        for (uint16_t l = w->head[cell]; l != kNone; l = w->links[l].next) {
            const uint8_t entry = w->links[l].entry;
            const uint32_t d = Dist(w, palette[entry], r, g, b);
            if (d <= bestDist) {
                bestDist = d;
                best = entry;
            }
        }
        map[v] = best;
    }
    MemFree(w);
    return map;
}

void ImgPalMapDestroy(uint8_t *map) {
    ASSERTMSG(map != nullptr, "ImgPal: null colour map");
    MemFree(map);
}

uint32_t ImgPalHasAlpha(const uint32_t *palette) {
    for (uint32_t i = 0; i < kImgPaletteEntries; ++i)
        if ((palette[i] >> 24) != 255)
            return 1;
    return 0;
}
