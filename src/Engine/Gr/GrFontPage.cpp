// The font page manager and the fonts' per-frame housekeeping.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Time.h"
#include "Engine/Gr/GrFontInt.h"
#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrTexInt.h"

namespace {

constexpr ImgSize kSheetSize{256, 256};

// One shared instance serves the reference holders. Sheets are only ever added while it lives;
// each carries one reference owned by this list.
struct PageManager {
    uint32_t refs = 0;
    CArray<CIGrTextureSheet *> sheets{64};
};
PageManager *g_pages = nullptr;

// How often text models are built: a sustained rate is worth a trace.
uint32_t g_buildsThisFrame = 0;
uint32_t g_streak = 0;
uint32_t g_buildSum = 0;

}  // namespace

void GrFontPagesAddRef() {
    if (!g_pages)
        g_pages = new PageManager;
    ++g_pages->refs;
}

void GrFontPagesRelease() {
    ASSERT(g_pages && g_pages->refs);
    // The decrement sits in the test, so only the call that takes refs from 1 to 0 goes on to drop
    // the sheets.
    if (!g_pages || --g_pages->refs)
        return;
    for (CIGrTextureSheet *sheet : g_pages->sheets)
        sheet->Release();
    delete g_pages;
    g_pages = nullptr;
}

uint32_t GrFontPagesCount() {
    return g_pages ? g_pages->sheets.count : 0;
}

CIGrTextureSheet *GrFontPagesSheet(uint32_t index) {
    return g_pages && index < g_pages->sheets.count ? g_pages->sheets.data[index] : nullptr;
}

CIGrTexture *GrFontPagesAlloc(ImgSize size, const uint8_t *const *image, ImgSize imageSize, ImgRect *rectangle) {
    ASSERTMSG(g_pages, "text pages without a font");
    if (!g_pages)
        return nullptr;
    // First fit in creation order: a sheet is added only after all existing ones have refused the
    // block. If the new sheet refuses too, the caller gets null and the sheet stays listed.
    for (CIGrTextureSheet *sheet : g_pages->sheets) {
        if (CIGrTexture *r = sheet->AllocBlit(size, image, kImgFmtArgb4444, imageSize, 1, rectangle))
            return r;
    }
    auto *sheet = new CIGrTextureSheet(kSheetSize, kImgFmtArgb4444, GR_TEX_NO_MIPS);
    sheet->AddRef();
    ArrayPush(&g_pages->sheets, sheet);
    return sheet->AllocBlit(size, image, kImgFmtArgb4444, imageSize, 1, rectangle);
}

CIGrTexture *GrFontPagesAllocDirect(ImgSize size, ImgRect *rectangle, uint16_t **texels, uint32_t *pitch) {
    ASSERTMSG(g_pages, "text pages without a font");
    if (!g_pages)
        return nullptr;
    uint8_t *at = nullptr;
    uint32_t rowBytes = 0;
    CIGrTexture *r = nullptr;
    for (CIGrTextureSheet *sheet : g_pages->sheets) {
        if ((r = sheet->AllocDirect(size, rectangle, &at, &rowBytes)))
            break;
    }
    if (!r) {
        auto *sheet = new CIGrTextureSheet(kSheetSize, kImgFmtArgb4444, GR_TEX_NO_MIPS);
        sheet->AddRef();
        ArrayPush(&g_pages->sheets, sheet);
        r = sheet->AllocDirect(size, rectangle, &at, &rowBytes);
    }
    // On failure texels and pitch are left unwritten. The pitch counts 16-bit texels, so a
    // 512-byte row gives 256.
    if (r) {
        *texels = reinterpret_cast<uint16_t *>(at);
        *pitch = rowBytes / 2;
    }
    return r;
}

void GrFontCountBuild() {
    ++g_buildsThisFrame;
}

void GrFontFrameUpdate() {
    GrPerfAddCounter(3, GrFontPagesCount());
    uint32_t builds = g_buildsThisFrame;
    g_buildsThisFrame = 0;
    // The first busy frame of a streak adds nothing, so a lone burst is ignored. Calmer frames
    // lower the streak by one and still add their own builds.
    if (builds > 50) {
        if (g_streak++ == 0)
            builds = 0;
    } else if (g_streak) {
        --g_streak;
    }
    const uint32_t now = TimeGetMs();
    // The clock is stored at the end of this function, so this measures the gap since the stored
    // time. A gap over 100 ms clears the sum.
    if (now - GrFontClock() > 100)
        g_buildSum = 0;
    else if (g_buildSum)
        --g_buildSum;
    // From zero at 60 builds a frame, the sum runs 0, 60, 119, 178 and reaches 827 on the
    // fifteenth frame.
    g_buildSum += builds;
    if (g_buildSum >= 800) {
        GrDebugTrace("GrFont", __LINE__, "GrFontBuildModel(): Extremely frequent calls. %u pages allocated.");
        g_buildSum = 0;
    }
    GrFontSetClock(now);
}
