// 2D textures: their data, the level operations, change tracking towards the
// devices (whole re-creation versus changed rectangles), and the level blit
// callbacks the back ends fill their device textures with.
#include <cmath>
#include <cstring>

#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrTexInt.h"

namespace {

uint32_t g_live2d = 0;
// Ends of a doubly linked list of textures with changed rectangles, threaded through dirtyPrev and
// dirtyNext. A texture is on it exactly while its inDirty is set.
CIGrTexture2dData *g_dirtyHead = nullptr, *g_dirtyTail = nullptr;

// A side never falls below 1: 8 at level 2 is 2, while 4 at level 3 would shift to 0 and gives 1.
uint32_t Side(uint32_t side, uint32_t level) {
    return side >> level ? side >> level : 1;
}

ImgSize LevelSize(ImgSize size, uint32_t level) {
    return {Side(size.width, level), Side(size.height, level)};
}

ImgImage ImageOf(const CIGrTexture2dData *t) {
    return static_cast<ImgImage>(t->image);
}

bool CheckCreateArgs(ImgFormat format, ImgSize dimensions, uint32_t levelCount) {
    // The format's range is tested first, so that ImgFmtGetFlags is never asked about a format
    // outside the table. The result is worked out before the asserts, which only name the rule
    // that was broken.
    const bool ok = format < kImgFmtCount && !(ImgFmtGetFlags(format) & IMG_FMT_PALETTED) &&
                    GrTexSizeValid(dimensions) && levelCount != 0;
    ASSERTMSG(format < kImgFmtCount, "texture format");
    ASSERTMSG(format >= kImgFmtCount || !(ImgFmtGetFlags(format) & IMG_FMT_PALETTED), "palettized texture");
    ASSERTMSG(GrTexSizeValid(dimensions), "texture sides must be powers of two above 3");
    ASSERTMSG(levelCount != 0, "texture level count of 0");
    return ok;
}


// An editable texture for a public level operation: resolved, 2D, private.
CIGrTexture2dData *Writable(HGrTexture texture) {
    CIGrTexture *reference = nullptr;
    if (!GrTexture2dResolve(texture, &reference))
        return nullptr;
    GrTextureMakePrivate(reference);
    // Read only now, since GrTextureMakePrivate may just have replaced the reference's data.
    auto *d = static_cast<CIGrTexture2dData *>(reference->data);
    if (!(d->flags & GR_TEX_EDITABLE)) {
        ASSERTMSG(false, "level operation on a texture that is not editable");
        return nullptr;
    }
    return d;
}

}  // namespace

// Fills levels first up to, but not including, end; the levels before first must already hold
// pixels. With 1 level present out of 4, callers pass 1 and 4 and get levels 1 to 3.
void GrTexGenerateLevels(ImgImage image, ImgFormat format, ImgSize size, uint32_t first, uint32_t end) {
    if (first >= end)
        return;
    // The image library has no box filter for these formats (a downloaded
    // file may hold any): the scaler goes through ARGB 8888 instead.
    if (format == kImgFmtR32F || format == kImgFmtVu88 || format == kImgFmtDxtN) {
        GrImageGenerateMips(image, nullptr, {format, size, first, end, 0.5f});
        return;
    }
    ImgMipGenerate(image, format, size, nullptr, first, end);
}

CIGrTexture2dData::CIGrTexture2dData(uint32_t f) {
    flags = GrTexNormalizeFlags(f);
    ++g_live2d;
}

CIGrTexture2dData::~CIGrTexture2dData() {
    GrTexDiscardAll(this);
    FreeCopyAndFile();
    ASSERTMSG(g_live2d > 0, "more 2D texture data destroyed than made");
    --g_live2d;
    // Without this, GrTextureFlushRects would later follow a pointer to freed memory.
    GrTexDirtyUnlink(this);
    // Device copies and the id go with the id object's destructor.
}

void CIGrTexture2dData::Detach(CIGrTexture *reference) {
    if (primary == reference)
        primary = nullptr;
    ASSERT(users > 0);
    --users;
    // The last reference is gone. This has to happen before Release, which may destroy the object.
    if (!users)
        GrTexDiscardTail(this);
    Release();
}

// The copy may go only when a file can bring it back and no queued work needs it. A valid texture
// with GR_TEX_DROP_COPY and no image is what Describe, GetFormat and GetLevel take as the sign to
// reload.
void CIGrTexture2dData::DropCopy() {
    ASSERTMSG(!opHead, "dropping the CPU copy of a texture with queued work");
    ASSERTMSG(flags & GR_TEX_DROP_COPY, "dropping a CPU copy that must stay");
    ASSERTMSG(!(flags & (GR_TEX_KEEP_COPY | GR_TEX_EDITABLE)), "dropping a CPU copy that must stay");
    ASSERTMSG(file, "dropping a CPU copy that cannot be reloaded");
    ImgDestroy(image);
    image = nullptr;
}

CIGrTextureData *CIGrTexture2dData::Clone(uint32_t newFlags) {
    ASSERTMSG(!(flags & GR_TEX_DROP_COPY), "cloning a texture whose CPU copy may go");
    auto *copy = new CIGrTexture2dData(newFlags);
    copy->valid = valid;
    // While the source is not ready its pixels cannot be copied yet, so the copy is queued with
    // this texture as its source.
    if (IsReady())
        copy->CopyFrom(this);
    else
        GrTexQueueOp(copy, this, kGrTexOpCopy, nullptr, 0);
    return copy;
}

void CIGrTexture2dData::MakeReady() {
    // Loading comes first, because the queued operations work on the loaded pixels.
    LoadNow();
    GrTexProcessPending(this, 1);
}

void CIGrTexture2dData::Describe(ImgSize *s, uint32_t *count, uint32_t *f) {
    if (!IsReady())
        MakeReady();
    // The device is now picking up the present state, so the next change must be reported again;
    // while queued is set, MarkChanged and AddDirtyRect do nothing.
    queued = 0;
    if (valid && (flags & GR_TEX_DROP_COPY) && !image)
        Reload(0);
    Report(s, count, f);
}

ImgFormat CIGrTexture2dData::GetFormat() {
    if (valid && (flags & GR_TEX_DROP_COPY) && !image)
        Reload(0);
    // Agrees with the placeholder block that DdiTextureBltLevel hands out when there are no
    // pixels.
    if (!image && !(flags & GR_TEX_RENDER_TARGET))
        return kImgFmtDxt1;
    return format;
}

int CIGrTexture2dData::Save(const char16_t *name) {
    ASSERTMSG(image, "saving a texture without a CPU copy");
    if (!image)
        return 0;
    return GrImageWriteFile(name, ImageOf(this), nullptr, format, size, levelCount);
}

// Fills the texture once. A null source gives it a format and size without pixels to copy. The
// result is 0 only when the caller offered the image with take and it was not taken over as it is.
uint32_t CIGrTexture2dData::SetData(ImgImage source, ImgFormat f, ImgSize s, uint32_t sourceLevels, uint32_t count,
                                    uint32_t take) {
    GrMarkRedraw();
    ASSERTMSG(!image, "texture data set twice");
    if ((flags & GR_TEX_CURSOR) && (s.width != 32 || s.height != 32)) {
        LogPrintf(2, "Cursor dimensions must be %ux%u", 32u, 32u);
        // With take the image has been given away, so it is destroyed here even though it is
        // refused; without take it remains the caller's.
        if (take)
            ImgDestroy(source);
        return take ? 0 : 1;
    }
    const uint32_t n = GrTexLevelCount(flags, s, count);
    format = f;
    size = s;
    levelCount = n;
    bool refused = false;
    // The first lambda tells whether the source really holds the given number of levels; the
    // second builds an image of n levels of our own and copies the given number into it.
    image = GrTexAcceptOrCopy(
        source, take, flags, s, sourceLevels, n, [&](uint32_t levels) { return ImgIsValid(source, f, s, levels, 0); },
        [&](uint32_t copy) {
            ImgImage own = ImgCreate(f, s, n, nullptr);
            ImgBltConvertLevels(own, nullptr, f, source, nullptr, f, s, copy, 0);
            return own;
        },
        &refused);
    // The source brought only part of the chain: with 3 levels of 7, levels 3 to 6 are generated.
    // A blank texture has no source level to build from and is skipped.
    if (source && image && sourceLevels > 0 && sourceLevels < n)
        GrTexGenerateLevels(ImageOf(this), f, s, sourceLevels, n);
    // Set ahead of the pending work, since ProcessBlt asserts that its destination is loaded.
    loaded = 1;
    MarkChanged();
    if (opHead)
        GrTexProcessPending(this, 0);
    return refused ? 0 : 1;
}

// Reports a change too large for rectangles: the device copy is released and will be made anew.
// The queued flag holds this to one release until Describe clears it, and any changed rectangle is
// dropped because the new copy covers it.
void CIGrTexture2dData::MarkChanged() {
    if (queued)
        return;
    queued = 1;
    GrTexDirtyUnlink(this);
    GrIdRelease(kGrIdTexture, id);
}

void CIGrTexture2dData::AddDirtyRect(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
    // A whole re-creation is already on its way and will carry this change.
    if (queued)
        return;
    // One rectangle is kept per texture, grown to enclose both: 0,0,8,8 and 16,16,32,32 become
    // 0,0,32,32, including the untouched texels between them.
    if (inDirty) {
        dirty[0] = left < dirty[0] ? left : dirty[0];
        dirty[1] = top < dirty[1] ? top : dirty[1];
        dirty[2] = right > dirty[2] ? right : dirty[2];
        dirty[3] = bottom > dirty[3] ? bottom : dirty[3];
        return;
    }
    dirty[0] = left;
    dirty[1] = top;
    dirty[2] = right;
    dirty[3] = bottom;
    inDirty = 1;
    dirtyPrev = g_dirtyTail;
    dirtyNext = nullptr;
    (g_dirtyTail ? g_dirtyTail->dirtyNext : g_dirtyHead) = this;
    g_dirtyTail = this;
}

// Does nothing for a texture that is not on the list, so callers need not check. At either end of
// the list the global head or tail takes the place of the missing neighbour.
void GrTexDirtyUnlink(CIGrTexture2dData *t) {
    if (!t->inDirty)
        return;
    (t->dirtyPrev ? t->dirtyPrev->dirtyNext : g_dirtyHead) = t->dirtyNext;
    (t->dirtyNext ? t->dirtyNext->dirtyPrev : g_dirtyTail) = t->dirtyPrev;
    t->dirtyPrev = t->dirtyNext = nullptr;
    t->inDirty = 0;
}

void GrTextureFlushRects() {
    while (CIGrTexture2dData *t = g_dirtyHead) {
        GrIdUpdateTextureRect(t->id, t->dirty[0], t->dirty[1], t->dirty[2], t->dirty[3]);
        // Unlinked after the update, which reads the rectangle. Taking each texture off is also
        // what makes the loop end.
        GrTexDirtyUnlink(t);
    }
}

// Copies level o of s, and the levels after it, onto level 0 and after of this texture. The
// rectangle is in texels of source level o, the position in texels of level 0 here.
void CIGrTexture2dData::ProcessBlt(CIGrTexture2dData *s, ImgPoint position, ImgRect rect, uint32_t o,
                                   uint32_t bltFlags) {
    if (!valid)
        return;
    ASSERTMSG(loaded, "copy into a texture whose data has not arrived");
    ASSERTMSG((flags & GR_TEX_EDITABLE) && !(flags & GR_TEX_RENDER_TARGET), "copy into a texture that is not editable");
    // Both formats may come from downloaded files: a pair the converters do
    // not join leaves the destination as it was rather than stopping here.
    // Two textures' palettes are never one table.
    const bool palettesIdentical = !(format == kImgFmtP8 && s->format == kImgFmtP8);
    if (!ImgBltCanConvert(format, s->format, bltFlags, palettesIdentical)) {
        LogPrintf(2, "ProcessBlt(): No conversion from format %u into format %u with blit flags %u",
                  uint32_t(s->format), uint32_t(format), bltFlags);
        return;
    }
    bool created = false;
    // Pixels are made at the first copy. They are cleared unless the rectangle asked for is
    // exactly the texture's size, since the copy may then leave parts unwritten; the open-ended
    // rectangle of GrTextureCopy counts as different and is cleared too.
    if (!image) {
        ImgImage fresh = ImgCreate(format, size, levelCount, nullptr);
        if (rect.right - rect.left != size.width || rect.bottom - rect.top != size.height) {
            for (uint32_t i = 0; i < levelCount; ++i)
                memset(fresh[i], 0, ImgCalcLevelSize(format, size, i));
        }
        image = fresh;
        created = true;
    }
    ASSERTMSG(s->image && s->loaded, "copy from a texture without data");
    if (!s->valid || !s->image)
        return;
    if (!levelCount || o >= s->levelCount) {
        LogPrintf(2, "ProcessBlt(): Level offset beyond available level data");
        return;
    }
    const uint32_t W = size.width, H = size.height;
    const ImgSize sl = LevelSize(s->size, o);
    // Clips to both textures. With a width of 64, x 48, left 8 and right 40, the right edge is cut
    // to 64 + 8 - 48 = 24, so 16 texels are copied. A position at or past the edge leaves an empty
    // rectangle, caught below.
    const uint32_t x = position.x < W ? position.x : W;
    const uint32_t y = position.y < H ? position.y : H;
    uint32_t right = rect.right < sl.width ? rect.right : sl.width;
    if (W + rect.left - x < right)
        right = W + rect.left - x;
    uint32_t bottom = rect.bottom < sl.height ? rect.bottom : sl.height;
    if (H + rect.top - y < bottom)
        bottom = H + rect.top - y;
    if (rect.left >= right || rect.top >= bottom) {
        LogPrintf(2, "ProcessBlt(): Rectangle entirely outside bounds");
        return;
    }
    // The levels both sides have: a source of 7 levels from offset 2 has 5 to give, and a
    // destination of 7 has its last 2 generated.
    const uint32_t n = s->levelCount - o < levelCount ? s->levelCount - o : levelCount;
    if (n == 1 && levelCount > 1)
        GrDebugTrace("GrTex2d", __LINE__, "ProcessBlt(): Mip level generation required");
    uint32_t path = 1;
    ImgImage src = ImageOf(s);
    // The whole surface is replaced, so complete levels can be converted. No test of the position
    // is needed: with left at 0, an x above 0 would have cut right below W.
    if (sl.width == W && sl.height == H && rect.left == 0 && rect.top == 0 && right == W && bottom == H) {
        path = ImgBltConvertLevels(ImageOf(this), nullptr, format, src + o, nullptr, s->format, size, n, bltFlags);
        GrTexGenerateLevels(ImageOf(this), format, size, n, levelCount);
    } else {
        const uint32_t runs = n < kImgMaxLevels ? n : kImgMaxLevels;
        ImgBltConvertRect(ImageOf(this), nullptr, format, {x, y}, size, nullptr, src + o, nullptr, s->format,
                          {rect.left, rect.top, right, bottom}, sl, nullptr, runs, bltFlags, &path);
        GrTexGenerateLevels(ImageOf(this), format, size, runs, levelCount);
    }
    // The converters report through path which way they took; 2 is the one worth a warning.
    if (path == 2)
        GrPerfWarnSlowBlit("GrTex2d", __LINE__, "ProcessBlt()", s->format, format, bltFlags);
    // Fresh pixels need a whole new device copy. Otherwise a copy from source level 0 marks just
    // its clipped rectangle, moved to destination texels: x 48 with left 8 and right 24 marks 48
    // to 64.
    if (created)
        MarkChanged();
    else if (o)
        AddDirtyAll();
    else
        AddDirtyRect(x, y, x + right - rect.left, y + bottom - rect.top);
    // Charges the budget that GrTextureCopyRect tests before running at once: 10 when a source
    // side is above 64, otherwise 1.
    if (bltFlags & 1)
        GrTexBudgetAdd(s->size.width > 64 || s->size.height > 64 ? 10 : 1);
}

// The five values are brightness, contrast, hue, saturation and intensity, with 0, 1, 0, 1, 1 as
// neutral. A neutral group is left out of the matrix, and brightness and contrast go in before hue
// and saturation.
void CIGrTexture2dData::ProcessAdjust(const float *a) {
    if (!valid || !image)
        return;
    ImgColorMatrix m;
    ImgColorMatrixIdentity(&m);
    if (a[0] != 0.0f || a[1] != 1.0f)
        ImgColorMatrixBrightnessContrast(&m, a[0], a[1]);
    if (a[2] != 0.0f || a[3] != 1.0f || a[4] != 1.0f)
        ImgColorMatrixHueSaturation(&m, a[2], a[3], a[4]);
    ImgAdjust(ImageOf(this), format, size, levelCount, &m);
    AddDirtyAll();
    GrTexBudgetAdd(1);
}

void CIGrTexture2dData::ProcessUnpack(uint32_t mode) {
    if (!valid || !image)
        return;
    // Rewrites every level in place, which is why the whole texture is marked and not a rectangle.
    ImgUnpack(ImageOf(this), format, size, levelCount, mode);
    AddDirtyAll();
    GrTexBudgetAdd(1);
}

// Drops the largest level, so the next one becomes level 0 and the size halves.
void CIGrTexture2dData::ProcessRemoveLevel(uint32_t markChanged) {
    if (!valid)
        return;
    // Block formats stop at a side of 4, others at 1. A block texture of 64x16 with 5 levels can
    // go to 32x8 and 16x4, and is then refused because its height is one block.
    const uint32_t block = ImgFmtGetFlags(format) & IMG_FMT_BLOCKS ? 4 : 1;
    if (levelCount > 1 && size.width != block && size.height != block) {
        // The count and size change first, because ImgSetLevelCount is given the new values.
        --levelCount;
        size = LevelSize(size, 1);
        if (image)
            image = ImgSetLevelCount(ImageOf(this), format, size, levelCount);
        // With markChanged at 0 the devices are not told of the new size here.
        if (markChanged)
            MarkChanged();
        return;
    }
    LogPrintf(2, "ProcessRemoveLevel(): Attempted to remove last level");
}

// Takes over size, format and validity from s, but the number of levels follows this texture's own
// flags, so a clone may have more or fewer than its source. Levels the source lacks are generated.
void CIGrTexture2dData::CopyFrom(CIGrTexture2dData *s) {
    ASSERTMSG((flags & GR_TEX_EDITABLE) && !(flags & GR_TEX_RENDER_TARGET), "copy into a texture that is not editable");
    ImgDestroy(image);
    image = nullptr;
    size = s->size;
    format = s->format;
    levelCount = flags & GR_TEX_NO_MIPS ? 1 : ImgCalcLevelCount(size);
    valid = s->valid;
    if (s->image) {
        ImgImage own = ImgCreate(format, size, levelCount, nullptr);
        const uint32_t n = s->levelCount < levelCount ? s->levelCount : levelCount;
        ImgBltConvertLevels(own, nullptr, format, ImageOf(s), nullptr, format, size, n, 0);
        image = own;
        GrTexGenerateLevels(own, format, size, n, levelCount);
    }
    // Set even when the source had no image: there is nothing further to wait for.
    loaded = 1;
    MarkChanged();
}

const uint8_t *CIGrTexture2dData::GetLevel(uint32_t level, ImgFormat *f, ImgSize *s) {
    ASSERTMSG(!(flags & GR_TEX_RENDER_TARGET), "level data of a render target");
    if (valid && (flags & GR_TEX_DROP_COPY) && !image)
        Reload(0);
    if (!image) {
        *f = kImgFmtNone;
        *s = {Side(4, level), Side(4, level)};
        return nullptr;
    }
    ASSERT(level < levelCount);
    *f = format;
    *s = LevelSize(size, level);
    return ImageOf(this)[level];
}

CIGrTexture2dData *GrTexture2dFromId(uint32_t textureId) {
    auto *d = static_cast<CIGrTextureData *>(GrIdLookup(kGrIdTexture, textureId));
    if (!d)
        return nullptr;
    ASSERTMSG(d->GetKind() == GR_TEX_KIND_2D, "2D callback on a cube texture");
    return d->GetKind() == GR_TEX_KIND_2D ? static_cast<CIGrTexture2dData *>(d) : nullptr;
}

// Passing reference hands back the CIGrTexture as well, for callers such as Writable that may have
// to give it other data.
CIGrTexture2dData *GrTexture2dResolve(HGrTexture texture, CIGrTexture **reference) {
    CIGrTexture *r = GrTextureResolve(HandleOf(texture));
    if (!r)
        return nullptr;
    if (r->data->GetKind() != GR_TEX_KIND_2D) {
        ASSERTMSG(false, "2D operation on a cube texture");
        return nullptr;
    }
    if (reference)
        *reference = r;
    return static_cast<CIGrTexture2dData *>(r->data);
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------
namespace {

CIGrTexture *Create(const char *who, ImgImage image, ImgFormat format, ImgSize dimensions, uint32_t levelCount,
                    uint32_t flags) {
    ASSERTMSG(image, "texture creation without an image");
    if (!image || !CheckCreateArgs(format, dimensions, levelCount))
        return nullptr;
    auto *d = new CIGrTexture2dData(flags);
    // A refused transfer is only traced; the texture is still made.
    if (!d->SetData(image, format, dimensions, levelCount, levelCount, flags & GR_TEX_TAKE_IMAGE))
        GrDebugTrace("GrTex2d", __LINE__, who);
    // Editable data gets no primary reference, all others do.
    return new CIGrTexture(d, !(flags & GR_TEX_EDITABLE));
}

}  // namespace

HGrTexture GrTextureCreate(ImgImage image, ImgFormat format, ImgSize dimensions, uint32_t levelCount,
                           uint32_t flags) {
    CIGrTexture *r = Create("GrTextureCreate(): Transfer of texture ownership rejected (%ux%u, %u levels)", image,
                            format, dimensions, levelCount, flags);
    return r ? GrTextureMakeHandle(r) : nullptr;
}

// Returns the bare reference instead of a handle, so a count is added for the caller to hold.
CIGrTexture *IGrTextureCreate(ImgImage image, ImgFormat format, ImgSize dimensions, uint32_t levelCount,
                              uint32_t flags) {
    CIGrTexture *r = Create("IGrTextureCreate(): Transfer of texture ownership rejected (%ux%u, %u levels)", image,
                            format, dimensions, levelCount, flags);
    if (r)
        r->AddRef();
    return r;
}

HGrTexture GrTextureCreateBlank(ImgFormat format, ImgSize dimensions, uint32_t levelCount, uint32_t flags) {
    // Checked with a level count of 1 because here 0 is allowed and means the default number of
    // levels.
    if (!CheckCreateArgs(format, dimensions, 1))
        return nullptr;
    ASSERTMSG(!levelCount || (flags & GR_TEX_LEVEL_COUNT), "a blank texture's level count needs its flag");
    // Always editable: the contents arrive through later copies, and ProcessBlt makes the pixels
    // if there are none yet.
    auto *d = new CIGrTexture2dData(flags | GR_TEX_EDITABLE);
    d->SetData(nullptr, format, dimensions, 0, levelCount, 0);
    return GrTextureMakeHandle(new CIGrTexture(d, 0));
}

HGrTexture GrTextureCreateTarget(ImgSize dimensions, uint32_t alpha) {
    return GrTextureCreateTargetFormat(dimensions, alpha ? kImgFmtArgb8888 : kImgFmtXrgb8888, 0);
}

HGrTexture GrTextureCreateTargetFormat(ImgSize dimensions, ImgFormat format, uint32_t resident) {
    const uint32_t flags = 0x10110u | (resident ? GR_TEX_RESIDENT : 0u);
    auto *d = new CIGrTexture2dData(flags);
    d->SetData(nullptr, format, dimensions, 0, 1, 0);
    return GrTextureMakeHandle(new CIGrTexture(d, 1));
}

void GrTextureResizeTarget(HGrTexture texture, ImgSize dimensions, ImgFormat format) {
    CIGrTexture2dData *d = GrTexture2dResolve(texture, nullptr);
    if (!d)
        return;
    ASSERTMSG(d->flags & GR_TEX_RENDER_TARGET, "resizing a texture that is no render target");
    d->size = dimensions;
    d->format = format;
    // The device copy still has the old size and format, so it is let go.
    GrIdRelease(kGrIdTexture, d->id);
}

// ---------------------------------------------------------------------------
// Level operations: at once when ready and within the budget, else queued.
// ---------------------------------------------------------------------------
void GrTextureCopy(HGrTexture destination, ImgPoint position, HGrTexture source, uint32_t bltFlags) {
    // The open-ended rectangle stands for the whole source; ProcessBlt clips it to the real size.
    GrTextureCopyRect(destination, position, source, {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}, 0, bltFlags);
}

void GrTextureCopyRect(HGrTexture destination, ImgPoint position, HGrTexture source, ImgRect rect,
                       uint32_t levelOffset, uint32_t bltFlags) {
    // Resolved before the destination is made private. If both handles share data, the destination
    // moves to a clone while s stays with the source's data.
    CIGrTexture2dData *s = GrTexture2dResolve(source, nullptr);
    if (!s)
        return;
    CIGrTexture2dData *d = Writable(destination);
    if (!d)
        return;
    if (d->IsReady() && s->IsReady() && !GrTexBudgetSpent()) {
        d->ProcessBlt(s, position, rect, levelOffset, bltFlags);
        return;
    }
    // The words follow the order of ProcessBlt's parameters, and whatever runs kGrTexOpBlt must
    // read them in that order.
    const uint32_t args[8] = {position.x, position.y, rect.left, rect.top, rect.right, rect.bottom, levelOffset,
                              bltFlags};
    GrTexQueueOp(d, s, kGrTexOpBlt, args, 8);
}

void GrTextureAdjustColors(HGrTexture texture, float brightness, float contrast, float hue, float saturation,
                           float intensity) {
    CIGrTexture2dData *d = Writable(texture);
    if (!d)
        return;
    const float a[5] = {brightness, contrast, hue, saturation, intensity};
    if (d->IsReady() && !GrTexBudgetSpent()) {
        d->ProcessAdjust(a);
        return;
    }
    uint32_t args[5];
    // The queue stores 32-bit words, so the floats are carried over bit for bit instead of being
    // converted to whole numbers.
    memcpy(args, a, sizeof args);
    GrTexQueueOp(d, nullptr, kGrTexOpAdjust, args, 5);
}

void GrTextureRemoveLevel(HGrTexture texture, uint32_t markChanged) {
    CIGrTexture2dData *d = Writable(texture);
    if (!d)
        return;
    // Unlike its neighbours this ignores the budget; only data that is not ready makes it wait.
    if (d->IsReady()) {
        d->ProcessRemoveLevel(markChanged);
        return;
    }
    GrTexQueueOp(d, nullptr, kGrTexOpRemoveLevel, &markChanged, 1);
}

void GrTextureUnpack(HGrTexture texture, uint32_t mode) {
    CIGrTexture2dData *d = Writable(texture);
    if (!d)
        return;
    // Reduced to 0 or 1 before the branch, so direct and queued work see the same value.
    mode = mode ? 1 : 0;
    if (d->IsReady() && !GrTexBudgetSpent()) {
        d->ProcessUnpack(mode);
        return;
    }
    GrTexQueueOp(d, nullptr, kGrTexOpUnpack, &mode, 1);
}

// Answers 255, opaque, whenever there is nothing to sample. It may block until the texture's data
// has arrived.
uint32_t GrTextureSampleAlpha(HGrTexture texture, const float *uv, uint32_t level) {
    CIGrTexture2dData *d = GrTexture2dResolve(texture, nullptr);
    if (!d)
        return 255;
    if (!d->image && d->valid && (d->flags & GR_TEX_DROP_COPY))
        d->Reload(1);
    if (!d->IsReady()) {
        GrDebugTrace("GrTex2d", __LINE__, "GrTextureSampleAlpha blocking on texture data.");
        d->MakeReady();
    }
    // The sampler takes DXT5 only; a placeholder or a texture of another
    // format answers opaque instead of stopping the program.
    if (!d->valid || !d->image || d->format != kImgFmtDxt5 || !d->levelCount) {
        // Logged once per texture, since sampling may be repeated many times on the same one.
        if (!d->sampleLogged) {
            d->sampleLogged = 1;
            LogPrintf(2, "GrTextureSampleAlpha(): texture %u has no DXT5 data to sample", d->id);
        }
        return 255;
    }
    // A level past the end uses the smallest one: level 7 of a 4-level texture samples level 3.
    if (level >= d->levelCount)
        level = d->levelCount - 1;
    return ImgSampleAlpha(ImageOf(d)[level], d->format, LevelSize(d->size, level), uv[0], uv[1]);
}

// ---------------------------------------------------------------------------
// Level blit callbacks
// ---------------------------------------------------------------------------
void DdiTextureBltLevel(uint32_t textureId, void *destination, const DdiTextureLevel *level) {
    CIGrTexture2dData *d = GrTexture2dFromId(textureId);
    if (!d)
        return;
    ImgFormat f;
    ImgSize s;
    const uint8_t *pixels = d->GetLevel(level->level, &f, &s);
    // No pixels: the placeholder block is sent instead. GetLevel has set s to 4, 2 or 1 for the
    // level asked, and a single block covers all of these.
    if (!pixels) {
        pixels = kGrTexPlaceholderBlock;
        f = kImgFmtDxt1;
        s = {s.width < 4 ? s.width : 4, s.height < 4 ? s.height : 4};
    }
    uint8_t *dst = static_cast<uint8_t *>(destination);
    const uint32_t pitch = level->pitch;
    uint32_t path = 1;
    // A pitch of 0 is passed on as null, leaving the rows packed.
    ImgBltConvert(&dst, nullptr, level->format, pitch ? &pitch : nullptr, &pixels, nullptr, f, nullptr, s, 1, 0,
                  &path);
    if (path == 2)
        GrPerfWarnSlowBlit("GrTex2d", __LINE__, "DdiTextureBlt()", f, level->format, 0);
}

void DdiTextureBltRect(uint32_t textureId, void *destination, uint32_t destinationFormat, const uint32_t *position,
                       const uint32_t *size, uint32_t pitch, const uint32_t *sourceRect, uint32_t levelCount) {
    auto *object = static_cast<CIGrTextureData *>(GrIdFind(kGrIdTexture, textureId));
    if (!object)
        return;
    ASSERTMSG(object->GetKind() == GR_TEX_KIND_2D, "2D callback on a cube texture");
    auto *d = static_cast<CIGrTexture2dData *>(object);
    // Without a CPU copy the destination is left untouched; no placeholder is sent here, unlike in
    // DdiTextureBltLevel.
    if (!d->image || !levelCount)
        return;
    const ImgSize dstSize{size[0], size[1]};
    // Limited to what the texture has and to the size of the pitches array below.
    uint32_t n = levelCount < d->levelCount ? levelCount : d->levelCount;
    if (n > kImgMaxLevels)
        n = kImgMaxLevels;
    // Pitches of the destination levels: the given level-0 pitch halves per
    // level, never below the packed pitch (0: packed).
    uint32_t pitches[kImgMaxLevels];
    ImgBltCalcPitches(ImgFormat(destinationFormat), dstSize.width, n, pitches);
    // For ARGB 8888 at width 32 the packed pitches are 128, 64 and 32; a given pitch of 256 raises
    // them to 256, 128 and 64.
    for (uint32_t i = 0; i < n && pitch; ++i) {
        if ((pitch >> i) > pitches[i])
            pitches[i] = pitch >> i;
    }
    uint32_t path = 1;
    // The destination is an array with one pointer per level, unlike the single level pointer of
    // DdiTextureBltLevel.
    ImgBltConvertRect(static_cast<uint8_t *const *>(destination), nullptr, ImgFormat(destinationFormat),
                      {position[0], position[1]}, dstSize, pitches, ImgImage(d->image), nullptr, d->format,
                      {sourceRect[0], sourceRect[1], sourceRect[2], sourceRect[3]}, d->size, nullptr, n, 0, &path);
    if (path == 2)
        GrPerfWarnSlowBlit("GrTex2d", __LINE__, "DdiTextureBlt()", d->format, destinationFormat, 0);
}
