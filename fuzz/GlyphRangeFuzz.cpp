// Glyph-range files from outside: any bytes go through the range read and
// its whole-block check; a block that passes is laid out, measured and
// rendered into bands, pages and quads for every code it holds, which must
// never fail an assertion or read outside the block.
// Input: cell height byte, first code byte, text flags byte, automatic
// levels byte, then the file. Seeds: fuzz/make_glyph_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrFontInt.h"
#include "Engine/Gr/GrPriv.h"

namespace {

const uint8_t *g_data = nullptr;
uint32_t g_size = 0;

HFile Open(FileName, uint32_t, uint32_t *) {
    return reinterpret_cast<HFile>(uintptr_t(1));
}
uint32_t Readable(HFile) {
    return 1;
}
void *ReadAll(HFile, uint32_t *size) {
    // An exactly sized copy, so a read past the file is caught.
    void *copy = malloc(g_size ? g_size : 1);
    if (g_size)
        memcpy(copy, g_data, g_size);
    *size = g_size;
    return copy;
}
void Free(HFile, void *data) {
    free(data);
}
void Close(HFile) {}
constexpr GrTexFileOps kOps = {Open, Readable, ReadAll, Free, Close};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4 || size > (64u << 10))
        return 0;
    const uint32_t cellHeight = 1 + data[0] % 48, first = 0x21 + data[1], flags = data[2] & 0x1FF;
    g_data = data + 4;
    g_size = uint32_t(size - 4);
    GrFontSetFileOpsForTest(&kOps);
    HGrFont handle = GrFontCreate(data[3] & 1, {cellHeight, cellHeight});
    GrFontAddRange(handle, first, first + 96, u"fuzz.fnt");
    CIGrFont *font = GrFontResolve(handle);
    std::u16string text;
    for (uint32_t code = first; code < first + 96; ++code)
        text += char16_t(code);
    text += u" _a_";
    GrFontMeasurePixels(font, text.data(), text.data() + text.size(), 0xFFFFFFFFu, flags, nullptr);
    if (font->ranges.data[0]->kind == kFntRangeRead) {
        const float at[3] = {3.5f, -2.0f, 0.0f};
        FntText lines;
        FntTextBuild(font, text.data(), uint32_t(text.size()), float(cellHeight), at, {0, -1, 4000, 64}, 0xFFC08040u,
                     flags, &lines);
    }
    HandleClose(HandleOf(handle));
    GrFontSetFileOpsForTest(nullptr);
    return 0;
}
