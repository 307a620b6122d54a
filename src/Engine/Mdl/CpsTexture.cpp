// Composite textures: the three textures a composite model draws with, the
// shared cache of component textures (with provisional textures upscaled
// from the half-resolution companion while a full-resolution file is still
// downloading), the components that hold a visible part's files and colours,
// and the copying of component textures into the composite textures region
// by region, dyed where the part allows it.
//
// Thread rules: the game's event context's thread only; no locks.
#include <unordered_map>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Const/ConstApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/CpsInt.h"

namespace {

// These textures are changed after creation (recoloured, copied into, cut by a level), so each one
// this code makes or loads carries the editable flag.
constexpr uint32_t kCpsTexFlags = GR_TEX_EDITABLE;
// Set on the cache key of a half-resolution entry, so both sizes of one file can be cached side by
// side. File ids must stay below this bit.
constexpr uint32_t kHalfKey = 0x80000000u;
constexpr uint32_t kCubeFallbackFile = 296939;
// A provisional texture doubles the companion's sides; a companion whose
// doubled sides would pass this is not a composite part and is loaded as it
// stands instead.
constexpr uint32_t kProvisionalMaxSide = 4096;

// Owns one handle to its texture. Requests receive duplicates, so closing theirs leaves the entry
// intact.
struct CacheEntry {
    HGrTexture texture;
    uint32_t provisional;
};

struct CpsTexState {
    std::unordered_map<uint32_t, CacheEntry> cache;
    // CpsCreateModel closes the handle this returns, so the query must give one the caller may
    // close.
    HGrTextureCube (*cubeMap)(uint32_t which);
#if VD_TEST_BUILD
    CpsRegionsFn regions;
#endif
};
CpsTexState g_tex;

HGrTexture NewHandle(HGrTexture texture) {
    return HandleAs<HGrTexture>(HandleDuplicate(HandleOf(texture)));
}

bool PowerOfTwo(uint32_t v) {
    // Clearing the lowest set bit leaves nothing only for a power of two: 64 & 63 is 0, while 96 &
    // 95 is 64. Zero needs its own test.
    return v && !(v & (v - 1));
}

// Gives 1 for 0 and 1, 256 for 200, and 256 for 256. The input must not exceed 0x80000000, the
// largest power of two that p can hold.
uint32_t RoundUpPowerOfTwo(uint32_t v) {
    uint32_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// A texture of twice the companion's size: the companion resampled into the
// top level and its own levels below it. Null when the companion does not
// decode into something a texture can hold.
HGrTexture MakeProvisional(uint32_t fileId) {
    // The half-resolution companion has the id directly after the full file's.
    const FileIdName half(fileId + 1);
    ImgImage image = nullptr;
    ImgFormat format = kImgFmtNone;
    ImgSize size{0, 0};
    uint32_t levels = 0;
    if (!GrImageReadFile(half.name, &image, nullptr, &format, &size, &levels) || !image)
        return nullptr;
    HGrTexture texture = nullptr;
    // A 2048 side passes and doubles to 4096; a 4096 side is refused. P8 is refused because its
    // pixels are palette indices, which cannot be blended like colours.
    if (format < kImgFmtCount && format != kImgFmtP8 && PowerOfTwo(size.width) && PowerOfTwo(size.height) &&
        size.width >= 2 && size.height >= 2 && size.width <= kProvisionalMaxSide / 2 &&
        size.height <= kProvisionalMaxSide / 2 && levels) {
        const ImgSize big{size.width * 2, size.height * 2};
        // One level more than the companion has: 256x256 with 9 levels becomes 512x512 with 10.
        ImgImage full = GrImageCreate(format, big, levels + 1, nullptr);
        if (full) {
            GrImageScaleArgs scale{format, big, image, nullptr, format, size, 1.0f};
            GrImageScale(full, nullptr, scale);
            // The companion's levels move down by one, its top level becoming level 1, so only the
            // new top level is interpolated.
            GrImageBlt(full + 1, nullptr, format, image, nullptr, format, size, levels, 0);
            // The flag hands the pixels in full to the texture, so only the companion's image is
            // destroyed below.
            texture = GrTextureCreate(full, format, big, levels + 1, kCpsTexFlags | GR_TEX_TAKE_IMAGE);
        }
    }
    GrImageDestroy(image);
    return texture;
}

// The component's region list and its bounding rectangle, at the detail.
struct Regions {
    // Borrowed from the table and kept in full-detail texels. Read them through At, which applies
    // the shift; bound is already shifted.
    const CompositeRect *rects;
    uint32_t count;
    uint32_t shift;
    CompositeRect bound;

    CompositeRect At(uint32_t i) const {
        const CompositeRect &r = rects[i];
        // At detail 1 a region {128, 64, 256, 128} becomes {64, 32, 128, 64}.
        return {r.left >> shift, r.top >> shift, r.right >> shift, r.bottom >> shift};
    }
    // The rectangle's texels in the component texture, which holds exactly
    // the bounding rectangle.
    ImgRect Source(const CompositeRect &r) const {
        // Both rectangles must be at the same detail. With a bound starting at left 32, a region
        // from 64 to 128 is read from 32 to 96.
        return {r.left - bound.left, r.top - bound.top, r.right - bound.left, r.bottom - bound.top};
    }
};

bool RegionArgumentsValid(uint32_t profession, uint32_t sex, uint32_t textureId, uint32_t position,
                          uint32_t detail) {
    // The result is returned as well as asserted, so callers can leave before the region tables
    // are asked with a bad index.
    const bool valid = profession <= 10 && sex <= 1 && textureId <= 5 && position <= 7 && detail <= 1;
    ASSERTMSG(valid, "composite region out of range");
    return valid;
}

// REQUIRES: arguments that RegionArgumentsValid accepts.
Regions RegionsOf(uint32_t profession, uint32_t sex, uint32_t textureId, uint32_t position, uint32_t detail) {
    Regions out{};
    out.shift = detail;
#if VD_TEST_BUILD
    if (g_tex.regions)
        out.rects = g_tex.regions(profession, sex, textureId, position, &out.count);
    else
#endif
        out.rects = ConstCompositeGetRects(profession, sex, textureId, position, &out.count);
    const CompositeSize size = ConstCompositeGetTextureSize(textureId);
    // Starts inside out, so the first rectangle replaces all four sides. With no rectangles it
    // stays that way, right below left, which ITextureBlit detects as empty.
    CompositeRect b{size.width, size.height, 0, 0};
    for (uint32_t i = 0; i < out.count; ++i) {
        const CompositeRect &r = out.rects[i];
        b = {r.left < b.left ? r.left : b.left, r.top < b.top ? r.top : b.top,
             r.right > b.right ? r.right : b.right, r.bottom > b.bottom ? r.bottom : b.bottom};
    }
    // Shifting after the minimum and maximum gives the same edges as shifting every rectangle
    // first, so bound lines up with what At returns.
    out.bound = {b.left >> detail, b.top >> detail, b.right >> detail, b.bottom >> detail};
    return out;
}

// Null when the model gives no texture for that slot. The callers close the handle when they have
// finished copying.
HGrTexture SlotTexture(HModel model, uint32_t textureId) {
    HGrTexture texture = nullptr;
    ModelGetTexture(model, textureId, &texture, nullptr);
    return texture;
}

// The plain copy of a component texture into composite texture textureId.
void PlainCopy(HModel model, HGrTexture source, uint32_t profession, uint32_t sex, uint32_t textureId,
               uint32_t position, uint32_t detail, uint32_t bltFlags) {
    if (!RegionArgumentsValid(profession, sex, textureId, position, detail))
        return;
    HGrTexture destination = SlotTexture(model, textureId);
    if (!destination)
        return;
    const Regions regions = RegionsOf(profession, sex, textureId, position, detail);
    for (uint32_t i = 0; i < regions.count; ++i) {
        const CompositeRect r = regions.At(i);
        // The destination takes composite coordinates, the source coordinates relative to the
        // bound. Mixing them up would shift every part that does not start at the origin.
        GrTextureCopyRect(destination, {r.left, r.top}, source, regions.Source(r), 0, bltFlags);
    }
    HandleCloseClear(&destination);
}

}  // namespace

// ---------------------------------------------------------------------------
// Composite textures and the composite model
// ---------------------------------------------------------------------------
HGrTexture CpsCreateCompositeTexture(uint32_t id, uint32_t detail, uint32_t flags) {
    ASSERTMSG(id <= 5 && detail <= 1, "composite texture id or detail out of range");
    if (id > 5 || detail > 1)
        return nullptr;
    const CompositeSize size = ConstCompositeGetTextureSize(id);
    if (!size.width || !size.height)
        return nullptr;
    if (detail)
        flags |= GR_TEX_LOD_BIAS;
    // Detail 1 halves both sides, so a 512x256 texture is created as 256x128, matching the shift
    // used for regions.
    return GrTextureCreateBlank(ImgFormat(ConstCompositeGetTextureFormat(id)),
                                {size.width >> detail, size.height >> detail}, 0, flags);
}

HGrTexture CpsCreateEmblemTexture(uint32_t detail) {
    return CpsCreateCompositeTexture(2, detail, kCpsTexFlags);
}

void CpsSetCubeMapQuery(HGrTextureCube (*query)(uint32_t which)) {
    // Null is allowed and makes CpsCreateModel use the fallback file.
    g_tex.cubeMap = query;
}

HModel CpsCreateModel(uint32_t skeletonId, uint32_t detail, const Vec3 &position, uint32_t modelFlags) {
    // Slots that are not filled below stay null: 3 and 5 in all cases, 0 and 2 as well when bit 0
    // of modelFlags is set.
    HGrTexture textures[6] = {};
    textures[1] = CpsCreateCompositeTexture(1, detail, kCpsTexFlags);
    if (!(modelFlags & 1)) {
        textures[2] = CpsCreateCompositeTexture(2, detail, kCpsTexFlags);
        textures[0] = CpsCreateCompositeTexture(0, detail, kCpsTexFlags);
    }
    // The fallback also covers a query that is set but returns null.
    HGrTextureCube cube = g_tex.cubeMap ? g_tex.cubeMap(1) : nullptr;
    if (!cube)
        cube = GrTextureCubeCreateFromFile(FileIdName(kCubeFallbackFile).name, 0);
    // A model's slot holds any texture handle; slot 4 takes a cube.
    textures[4] = cube ? HandleAs<HGrTexture>(HandleOf(cube)) : nullptr;
    HModel model = ModelCreateFromSkeleton(FileIdName(skeletonId).name, position, modelFlags, textures);
    ASSERTMSG(model, "CpsCreateModel: no model over the skeleton");
    // The local handles are closed whether or not a model was made; the array keeps nothing for
    // the caller.
    for (HGrTexture &t : textures)
        HandleCloseClear(&t);
    return model;
}

// ---------------------------------------------------------------------------
// The component texture cache
// ---------------------------------------------------------------------------
HGrTexture CpsTextureCacheGet(uint32_t fileId, uint32_t flags, uint32_t *provisional) {
    ASSERTMSG(fileId != 0, "CpsTextureCacheGet: file id 0");
    const bool half = (flags & 1) != 0;
    const bool second = (flags & 2) != 0;
    // For file 5000, flags 1 and 3 share the key 0x80001388, though the first reads 5001 and the
    // second 5000. Whichever comes first fills the entry.
    const uint32_t key = half ? fileId | kHalfKey : fileId;
    const uint32_t readId = half && !second ? fileId + 1 : fileId;
    // Asked before the lookup, since even a cache hit has to notice that a missing file has
    // arrived.
    const bool present = FileIdExists(nullptr, readId, 0) != 0;

    auto it = g_tex.cache.find(key);
    if (it != g_tex.cache.end() && it->second.provisional && !half && present) {
        // The full-resolution file has arrived: the upscaled stand-in goes.
        HandleCloseClear(&it->second.texture);
        g_tex.cache.erase(it);
        // The erase invalidated the iterator; setting it to the end sends the request on to the
        // load below.
        it = g_tex.cache.end();
    }
    if (it != g_tex.cache.end()) {
        // Written only when a texture is returned, so callers set their variable to 0 beforehand.
        if (provisional)
            *provisional = it->second.provisional;
        return NewHandle(it->second.texture);
    }

    CacheEntry entry{nullptr, 0};
    if (second && half) {
        // The file's texture is the name cache's, which later full-resolution
        // requests share: the level goes from a copy of it.
        HGrTexture full = GrTextureCreateFromFile(FileIdName(fileId).name, kCpsTexFlags);
        if (full) {
            entry.texture = GrTextureDuplicate(full);
            GrTextureRemoveLevel(entry.texture, 1);
            HandleCloseClear(&full);
        }
    } else if (second && !present) {
        entry.texture = MakeProvisional(fileId);
        entry.provisional = entry.texture ? 1 : 0;
    }
    if (!entry.texture) {
        entry.texture = GrTextureCreateFromFile(FileIdName(readId).name, kCpsTexFlags);
        if (!present)
            LogPrintf(2, "Composite texture file %u missing.", readId);
    }
    ASSERTMSG(entry.texture, "CpsTextureCacheGet: no texture");
    // A failure is not cached, so the next request tries again.
    if (!entry.texture)
        return nullptr;
    // The map takes over the entry's handle, and the caller gets a duplicate.
    g_tex.cache[key] = entry;
    if (provisional)
        *provisional = entry.provisional;
    return NewHandle(entry.texture);
}

void CpsTextureCacheEmpty() {
    // Clearing the map does not close the handles it stores, so they are closed first.
    for (auto &[key, entry] : g_tex.cache)
        HandleCloseClear(&entry.texture);
    g_tex.cache.clear();
}

// ---------------------------------------------------------------------------
// Colour operations and components
// ---------------------------------------------------------------------------
void CompositeColorOp::Apply(HGrTexture texture) {
    // Recolours the texture in place, so it must be given a private copy and not one from the
    // cache.
    GrTextureAdjustColors(texture, m_shift.brightness, m_shift.contrast, m_shift.hue, m_shift.saturation,
                          m_shift.value);
}

void CompositeComponentSet(CompositeComponent *component, uint32_t id, uint32_t sex, uint32_t detail,
                           uint32_t *pending) {
    ASSERTMSG(component && sex <= 1 && detail <= 1, "CompositeComponentSet: bad arguments");
    // The id comes from the composite data file's lists or the server's
    // item: one without a record leaves the component empty, so the part is
    // not shown.
    const CompositeRecord *found = id ? CpsDataGetRecord(id) : nullptr;
    if (!found) {
        if (!id)
            LogRateLimited(2, __FILE__, __LINE__, "Composite: a part without a composite id");
        // This also deletes the component's colours, whereas setting a valid id leaves colorA and
        // colorB as they were.
        CompositeComponentClear(component);
        if (pending)
            *pending = 0;
        return;
    }
    const CompositeRecord &record = *found;
    const uint32_t *w = record.words;
    // Word b + 1 holds the geometry, and b + 2 to b + 5 the files for textures 0 to 3: texture A,
    // its dye mask, texture B, its dye mask.
    const uint32_t b = kCpsRecordSexBase[sex & 1];
    uint32_t flags = 0;
    if (w[0] & kCpsRecordKeepsBase)
        flags |= kCpsCompKeepsBase;
    if (detail == 1)
        flags |= kCpsCompHalfRes;
    // From this class on, a part is dyed only where it has a mask, or for B also where the record
    // says so. Lower classes may be dyed in both textures, mask or not.
    if (CpsRecordClass(record) >= kCpsClassFirstItem) {
        if (w[b + 3])
            flags |= kCpsCompDyeA;
        if (w[b + 5] || (w[0] & kCpsRecordDyeableB))
            flags |= kCpsCompDyeB;
    } else {
        flags |= kCpsCompDyeA | kCpsCompDyeB;
    }
    // Kept so that CompositeComponentRefresh finds the same file words without being told the sex.
    component->fileBase = b;
    component->id = id;
    component->geometry = w[b + 1];
    for (uint32_t t = 0; t < 4; ++t) {
        // The old texture goes even when the new record has no file here, so nothing of the
        // previous part remains.
        HandleCloseClear(&component->textures[t]);
        const uint32_t file = w[b + 2 + t];
        if (!file)
            continue;
        uint32_t provisional = 0;
        component->textures[t] = CpsTextureCacheGet(file, detail == 1 ? 1 : 2, &provisional);
        // One bit per texture slot, so each can be replaced as its own file arrives.
        if (provisional)
            flags |= 1u << (kCpsCompProvisionalShift + t);
    }
    component->flags = flags;
    if (pending)
        *pending = (flags & kCpsCompProvisionalMask) != 0;
}

void CompositeComponentClear(CompositeComponent *component) {
    ASSERT(component);
    component->flags = 0;
    component->fileBase = 0;
    component->id = 0;
    component->geometry = 0;
    for (HGrTexture &t : component->textures)
        HandleCloseClear(&t);
    // The component owns its colour operations. They are nulled after the delete, so clearing
    // twice does no harm.
    delete component->colorA;
    delete component->colorB;
    component->colorA = nullptr;
    component->colorB = nullptr;
}

uint32_t CompositeComponentRefresh(CompositeComponent *component, uint32_t *pending) {
    ASSERTMSG(component && pending, "CompositeComponentRefresh: bad arguments");
    if (!(component->flags & kCpsCompProvisionalMask)) {
        *pending = 0;
        return 0;
    }
    const CompositeRecord *record = CpsDataGetRecord(component->id);
    if (!record) {
        component->flags &= ~kCpsCompProvisionalMask;
        *pending = 0;
        return 0;
    }
    const uint32_t *w = record->words;
    const uint32_t cacheFlags = component->flags & kCpsCompHalfRes ? 1 : 0;
    for (uint32_t t = 0; t < 4; ++t) {
        const uint32_t bit = 1u << (kCpsCompProvisionalShift + t);
        if (!(component->flags & bit))
            continue;
        uint32_t provisional = 0;
        HGrTexture texture = CpsTextureCacheGet(w[component->fileBase + 2 + t], cacheFlags, &provisional);
        if (provisional) {
            HandleCloseClear(&texture);
            continue;
        }
        HandleCloseClear(&component->textures[t]);
        component->textures[t] = texture;
        component->flags &= ~bit;
    }
    *pending = (component->flags & kCpsCompProvisionalMask) != 0;
    return *pending;
}

uint32_t CompositeComponentGetGeometry(const CompositeComponent *component, uint32_t *keepsBase) {
    ASSERTMSG(component && keepsBase, "CompositeComponentGetGeometry: bad arguments");
    ASSERTMSG(component->id != 0, "CompositeComponentGetGeometry: empty component");
    *keepsBase = (component->flags & kCpsCompKeepsBase) != 0;
    return component->geometry;
}

void CompositeComponentBlit(const CompositeComponent *component, HModel model, uint32_t profession, uint32_t sex,
                            uint32_t position, uint32_t detail) {
    ASSERT(component);
    // Texture B first: it paints composite texture 0 blended over the skin.
    if (HGrTexture b = component->textures[2]) {
        // Dyeing needs both the permission flag and a colour; otherwise the texture is copied
        // unchanged with the same blit flags.
        if ((component->flags & kCpsCompDyeB) && component->colorB)
            Composite::ITextureBlit(model, b, profession, sex, 0, position, detail, 1, component->colorB,
                                    component->textures[3]);
        else
            PlainCopy(model, b, profession, sex, 0, position, detail, 1);
    }
    // Texture A goes into composite texture 1 with blit flags 0, and is dyed through the mask in
    // slot 1.
    if (HGrTexture a = component->textures[0]) {
        if ((component->flags & kCpsCompDyeA) && component->colorA)
            Composite::ITextureBlit(model, a, profession, sex, 1, position, detail, 0, component->colorA,
                                    component->textures[1]);
        else
            PlainCopy(model, a, profession, sex, 1, position, detail, 0);
    }
}

void Composite::ITextureBlit(HModel model, HGrTexture source, uint32_t profession, uint32_t sex,
                             uint32_t textureId, uint32_t position, uint32_t detail, uint32_t bltFlags,
                             CompositeColorOp *color, HGrTexture dyeMask) {
    if (!RegionArgumentsValid(profession, sex, textureId, position, detail))
        return;
    HGrTexture destination = SlotTexture(model, textureId);
    if (!destination) {
        LogPrintf(2, "Composite::ITextureBlit(): ModelGetTexture() with blit id %u failed", textureId);
        return;
    }
    const Regions regions = RegionsOf(profession, sex, textureId, position, detail);
    HGrTexture work = nullptr;
    if (dyeMask) {
        const CompositeRect &b = regions.bound;
        ASSERTMSG(b.right > b.left && b.bottom > b.top, "ITextureBlit: empty region bound");
        // An inside-out bound must stop here: 0 - 512 as uint32_t is 0xFFFFFE00, and
        // RoundUpPowerOfTwo would never reach it.
        if (b.right <= b.left || b.bottom <= b.top) {
            HandleCloseClear(&destination);
            return;
        }
        // A DXT5 texture's sides are at least one block.
        const uint32_t w = RoundUpPowerOfTwo(b.right - b.left), h = RoundUpPowerOfTwo(b.bottom - b.top);
        const uint32_t height = h < 4 ? 4 : h;
        // The width is never less than the height: a 200x90 bound gives 256x128, but 60x120 gives
        // 128x128. The extra texels are not read, as Source stays within the bound.
        const uint32_t width = w > height ? w : height;
        work = GrTextureCreateBlank(kImgFmtDxt5, {width, height}, 0, kCpsTexFlags);
        // The source goes in first, and the mask is then copied over it with flags 4; the reverse
        // order would let the source overwrite the mask.
        GrTextureCopy(work, {0, 0}, source, 0);
        GrTextureCopy(work, {0, 0}, dyeMask, 4);
    } else {
        // A copy of its own (the cache's texture is shared by every
        // composite showing the part): editable textures copy on write.
        work = GrTextureDuplicate(source);
    }
    // Must come before the region copies, which take the dyed texels from work.
    if (color)
        color->Apply(work);
    for (uint32_t i = 0; i < regions.count; ++i) {
        const CompositeRect r = regions.At(i);
        const ImgRect from = regions.Source(r);
        if (dyeMask) {
            // With a mask each region is drawn twice: the undyed source first, then the dyed copy
            // over it with flags 3. Swapping the two would put the undyed texels on top.
            GrTextureCopyRect(destination, {r.left, r.top}, source, from, 0, bltFlags);
            GrTextureCopyRect(destination, {r.left, r.top}, work, from, 0, 3);
        } else {
            // Without a mask the whole copy is recoloured, so one pass with the caller's flags is
            // enough.
            GrTextureCopyRect(destination, {r.left, r.top}, work, from, 0, bltFlags);
        }
    }
    HandleCloseClear(&work);
    HandleCloseClear(&destination);
}

#if VD_TEST_BUILD
void CpsSetRegionsForTest(CpsRegionsFn regions) {
    // Null brings back the rectangles from ConstCompositeGetRects.
    g_tex.regions = regions;
}
uint32_t CpsTextureCacheCountForTest() {
    // A file cached at both resolutions counts twice.
    return uint32_t(g_tex.cache.size());
}
#endif
