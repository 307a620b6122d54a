// The converter registry and the whole-level blit.
//
// The registry is built on its first look-up, under std::call_once, by code
// that look-up references (so the linker keeps every registration), and is
// never destroyed: converters may run while static destructors do. After the
// build it is only read, without a lock.
#include <mutex>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Hash.h"
#include "Img/ImgApi.h"
#include "Img/ImgBltBody.h"
#include "Img/ImgInt.h"
#include "Img/ImgPrec.h"

namespace {

// The table being filled; set only inside the build.
CHashTable<CImgConverter> *g_buildingConverters = nullptr;

// The constructors run by RegisterConverters reach the table only through g_buildingConverters, so
// the pointer is set before that call. It is cleared afterwards so that a converter constructed
// later trips the constructor's assertion.
CHashTable<CImgConverter> *BuildConverters() {
    ImgCheckTablesOnce();
    auto *table = new CHashTable<CImgConverter>;  // never destroyed
    g_buildingConverters = table;
    IImg::RegisterConverters();
    g_buildingConverters = nullptr;
    return table;
}

// Compares all three key fields because different keys may share a hash. Takes the table as a
// parameter so the constructor can also search it while it is still being built.
const CImgConverter *Find(const CHashTable<CImgConverter> *table, const ImgConverterKey &key) {
    return HashFind(table, ImgConverterHash(key), [&](const CImgConverter *c) {
        return c->key.destination == key.destination && c->key.source == key.source && c->key.flags == key.flags;
    });
}

}  // namespace

// Constructing a converter is what registers it. The table chains the object through its own link
// member, so the object must stay at its address for as long as the table is used.
CImgConverter::CImgConverter(ImgFormat destination, ImgFormat source, uint32_t flags)
    : key{destination, source, flags} {
    ASSERTMSG(g_buildingConverters != nullptr, "ImgBlt: converter made outside the registry's build");
    ListPairInit(&link);
    if (HashBucketCount(g_buildingConverters) == 0) {
        // Every converter keeps its link at the same place; the first one
        // tells the table where.
        const uintptr_t offset = reinterpret_cast<uintptr_t>(&link) - reinterpret_cast<uintptr_t>(this);
        HashInitialize(g_buildingConverters, offset, kHashMinBuckets);
    }
    // This must come before the insertion, or the search would find the new converter itself. It
    // uses the table directly, since calling ImgConverterRegistry here would re-enter the running
    // call_once.
    ASSERTMSG(Find(g_buildingConverters, key) == nullptr, "ImgBlt: key registered twice");
    HashInsert(g_buildingConverters, this, ImgConverterHash(key));
}

// Threads arriving during the first call wait in call_once until table is assigned, so none sees a
// partly filled registry.
const CHashTable<CImgConverter> *ImgConverterRegistry() {
    static std::once_flag once;
    static CHashTable<CImgConverter> *table;
    std::call_once(once, [] { table = BuildConverters(); });
    return table;
}

namespace {

// The exact converter, else the two halves through ARGB 8888 (either half
// may be missing).
struct Route {
    // Null means not found. The halves are looked up only when exact is null.
    const CImgConverter *exact = nullptr, *first = nullptr, *last = nullptr;
};

Route FindRoute(ImgFormat destination, ImgFormat source, uint32_t flags, bool palettesIdentical) {
    const CHashTable<CImgConverter> *table = ImgConverterRegistry();
    Route r;
    // One format under two palettes is a real conversion unless it blends.
    const bool skipExact = destination == source && !palettesIdentical && !(flags & IMG_BLT_BLEND);
    // Copying indices between different palettes would change the colours, so that case goes
    // through ARGB 8888. A blend keeps its exact converter, as BlendP8 reads both palettes itself.
    if (!skipExact)
        r.exact = Find(table, {destination, source, flags});
    if (!r.exact) {
        // The first half gets no flags because it writes to scratch, which holds nothing to blend
        // with or preserve. The caller's flags belong to the second half, which meets the real
        // destination.
        r.first = Find(table, {kImgFmtArgb8888, source, 0});
        r.last = Find(table, {destination, kImgFmtArgb8888, flags});
    }
    return r;
}

}  // namespace

bool ImgBltCanConvert(ImgFormat destination, ImgFormat source, uint32_t flags, bool palettesIdentical) {
    // Range is checked before the formats are used for any look-up.
    if (destination >= kImgFmtCount || source >= kImgFmtCount)
        return false;
    const uint32_t dstFlags = ImgFmtGetFlags(destination);
    // Preserving colour is refused when alpha is preserved too, since nothing would be left to
    // write, or when the destination has no colour.
    if ((flags & IMG_BLT_PRESERVE_RGB) && ((flags & IMG_BLT_PRESERVE_ALPHA) || !(dstFlags & IMG_FMT_COLOR)))
        return false;
    if ((flags & IMG_BLT_PRESERVE_ALPHA) && !(dstFlags & IMG_FMT_ALPHA))
        return false;
    const Route r = FindRoute(destination, source, flags, palettesIdentical);
    return r.exact || (r.first && r.last);
}

// A null *second means the returned converter does the whole job; otherwise it fills the scratch
// and *second finishes. A missing route asserts here, so ask ImgBltCanConvert first when support
// is uncertain.
const CImgConverter *ImgBltFindConverter(ImgFormat destination, ImgFormat source, uint32_t flags,
                                         bool palettesIdentical, const CImgConverter **second) {
    const Route r = FindRoute(destination, source, flags, palettesIdentical);
    *second = nullptr;
    if (r.exact)
        return r.exact;
    ASSERTMSG(r.first != nullptr, "ImgBlt: no converter from the source into ARGB 8888");
    ASSERTMSG(r.last != nullptr, "ImgBlt: no converter from ARGB 8888 into the destination");
    *second = r.last;
    return r.first;
}

void ImgBltCalcPitches(ImgFormat format, uint32_t levelWidth, uint32_t levelCount, uint32_t *pitches) {
    ImgSize block;
    ImgFmtGetBlockSize(format, &block);
    const uint64_t bpp = ImgFmtGetBitsPerPixel(format);
    for (uint32_t i = 0; i < levelCount; ++i) {
        const uint64_t w = IImg::LevelSize({levelWidth, 1}, i).width;
        // Rounds the width up to whole blocks, then counts the bytes in one row of blocks. With
        // 4x4 blocks at 4 bits per pixel, width 10 becomes 12, and 12 * 4 * 4 / 8 gives 24 bytes.
        pitches[i] = uint32_t((w + block.width - 1) / block.width * block.width * block.height * bpp / 8);
    }
}

// Returns 2 if any batch needed two converters, otherwise 1, also for zero levels. Pitches are
// always the packed ones.
uint32_t ImgBltConvertLevels(uint8_t *const *destination, const uint32_t *destinationPalette,
                             ImgFormat destinationFormat, const uint8_t *const *source, const uint32_t *sourcePalette,
                             ImgFormat sourceFormat, ImgSize dimensions, uint32_t levels, uint32_t flags) {
    uint32_t worst = 1;
    // Works in batches because ImgBltConvert keeps its pitches in arrays of kImgMaxLevels entries.
    for (uint32_t first = 0; first < levels; first += kImgMaxLevels) {
        const uint32_t n = levels - first < kImgMaxLevels ? levels - first : kImgMaxLevels;
        const ImgSize size{dimensions.width >> first ? dimensions.width >> first : 1,
                           dimensions.height >> first ? dimensions.height >> first : 1};
        uint32_t path = 1;
        ImgBltConvert(destination + first, destinationPalette, destinationFormat, nullptr, source + first,
                      sourcePalette, sourceFormat, nullptr, size, n, flags, &path);
        if (path > worst)
            worst = path;
    }
    return worst;
}

void ImgBltConvert(uint8_t *const *destination, const uint32_t *destinationPalette, ImgFormat destinationFormat,
                   const uint32_t *destinationPitches, const uint8_t *const *source, const uint32_t *sourcePalette,
                   ImgFormat sourceFormat, const uint32_t *sourcePitches, ImgSize size, uint32_t levelCount,
                   uint32_t flags, uint32_t *path) {
    // Dropping palettes from formats that have none makes the comparison below see two nulls as
    // identical, whatever the caller passed. Real palettes are compared by address, so equal
    // copies count as different.
    destinationPalette = IImg::SidePalette(destinationFormat, destinationPalette);
    sourcePalette = IImg::SidePalette(sourceFormat, sourcePalette);
    ASSERTMSG(levelCount <= kImgMaxLevels, "ImgBlt: too many levels");

    // Missing pitches (no array, or a 0 entry) are the packed ones.
    uint32_t dstPitch[kImgMaxLevels], srcPitch[kImgMaxLevels];
    IImg::FillPitches(dstPitch, destinationFormat, size.width, levelCount, destinationPitches);
    IImg::FillPitches(srcPitch, sourceFormat, size.width, levelCount, sourcePitches);

    const CImgConverter *second = nullptr;
    const CImgConverter *first =
        ImgBltFindConverter(destinationFormat, sourceFormat, flags, destinationPalette == sourcePalette, &second);

    // One scratch level and one colour map serve every level of the call.
    uint8_t *scratch = IImg::NewScratch(second, uint64_t(size.width) * size.height);
    uint8_t *map = destinationPalette ? ImgPalMapCreate(destinationPalette) : nullptr;

    // Levels only shrink from here, so scratch sized for the first one fits them all. A side of 5
    // goes 5, 2, 1 and then stays at 1.
    ImgSize level = size;
    for (uint32_t i = 0; i < levelCount; ++i) {
        ASSERTMSG(destination[i] != nullptr && source[i] != nullptr, "ImgBlt: missing level");
        IImg::RunConverters(first, second, scratch, destination[i], destinationPalette, map, dstPitch[i], source[i],
                            sourcePalette, srcPitch[i], level);
        level = {level.width > 1 ? level.width / 2 : level.width, level.height > 1 ? level.height / 2 : level.height};
    }

    if (map)
        ImgPalMapDestroy(map);
    if (path)
        *path = second ? 2 : 1;
    MemFree(scratch);
}
