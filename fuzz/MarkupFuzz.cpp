// Marked-up texts from outside: any UTF-16 text goes through the markup
// walk with a measuring callback, which checks that every run lies inside
// the text and that no walk reads past it (the text has no terminator and
// sits in a buffer of exactly its length).
// Input: a flags byte (bit 0: images are placed; bits 1-2: image count),
// the base line height byte, the column width byte, then the text as
// little-endian UTF-16. Seeds: fuzz/make_markup_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlTextMlInt.h"
#include "Engine/Frame/FrPriv.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

struct Text {
    const char16_t *begin, *end;
};

// Fixed-width characters in lines of the style's height, as the frame text
// layout places them: the pen moves along, a line that would end below the
// rectangle is not started.
void Measure(const MarkupStyle *, const float *rect, float *pen, float *extents, uint32_t *count, const char16_t *text,
             void *user) {
    const Text *t = static_cast<const Text *>(user);
    Check(text >= t->begin && *count <= uint64_t(t->end - text));
    const float h = 10, width = rect[2] - rect[0];
    float x = pen[0], y = pen[1];
    uint32_t placed = 0;
    for (; placed < *count; ++placed) {
        const char16_t c = text[placed];  // read inside the text only
        float nx = x, ny = y;
        if (c == u'\n' || (x > 0 && x + 7 > width)) {
            nx = 0;
            ny = y - (h + 2);
        }
        if (!(rect[3] + ny - h >= rect[1]))
            break;
        x = nx + (c == u'\n' ? 0 : 7);
        y = ny;
        extents[0] = rect[0];
        extents[1] = rect[3] + ny - h;
        extents[2] = rect[0] + x > extents[2] ? rect[0] + x : extents[2];
        extents[3] = rect[3];
    }
    pen[0] = x;
    pen[1] = y;
    *count = placed;
}

void Image(const MarkupStyle *, HGrMaterial, const FrPoint *, const FrSize *size, const FrSize *art, const FrPoint *,
           const FrSize *viewSize, void *) {
    Check(size->w > 0 && size->h > 0 && art->w > 0 && art->h > 0 && viewSize->w > 0 && viewSize->h > 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3 || size > (16u << 10))
        return 0;
    const uint8_t flags = data[0];
    const float base = float(data[1] % 40);
    const float width = 20.0f + float(data[2]) * 4;
    const uint32_t n = uint32_t((size - 3) / 2);
    // An exactly sized copy without a terminator, so a read past the text is
    // caught.
    auto *text = static_cast<char16_t *>(malloc(n ? n * sizeof(char16_t) : 1));
    memcpy(text, data + 3, n * sizeof(char16_t));
    const HGrMaterial images[3] = {};
    Text bounds{text, text + n};
    const float layout[4] = {0, -400, width, 0};
    float extents[4];
    const MarkupStyle style = {0, 0xFF64BEEB, 256, 0xFF78D2FF, 0, 0, kFrStyleOwn, 0, 0};
    MarkupPass pass{base,    extents, text, n, images, uint32_t((flags >> 1) & 3), (flags & 1) ? Image : nullptr,
                    Measure, &bounds};
    CtlTextMl::Markup(&style, layout, &pass);
    Check(pass.text >= text && pass.text <= text + n);
    Check(extents[0] <= extents[2] && extents[1] <= extents[3]);
    free(text);
    FrFontFlush();
    return 0;
}
