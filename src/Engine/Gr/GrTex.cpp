// Texture references and the texture data interface: copy on write, the
// global change counter, duplicates, the replacement-format rule, and the
// back-end callbacks that describe any texture by its id.
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrTexInt.h"

namespace {

// Goes up each time GrTextureMakePrivate gives a reference new data. Code that keeps a
// GrTextureIdentity result can compare the count to learn that it may be out of date.
uint32_t g_changeCount = 0;

using TextureKind = THandleKind<HGrTexture, CIGrTexture, kGrTagTexture>;

}  // namespace

// Stands in for textures without pixels. One DXT1 block covers 4x4 texels, which is why Report
// answers 4x4 with one level and the 2D GetFormat answers DXT1 in the same case.
const uint8_t kGrTexPlaceholderBlock[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The order of the tests matters, since a flag set by one is read by the next: a cursor gains
// GR_TEX_NO_MIPS and through it GR_TEX_NO_LOD_SKIP. GR_TEX_TAKE_IMAGE concerns only the creating
// call and is not stored.
uint32_t GrTexNormalizeFlags(uint32_t flags) {
    flags &= ~GR_TEX_TAKE_IMAGE;
    if (flags & (GR_TEX_CURSOR | GR_TEX_RENDER_TARGET))
        flags |= GR_TEX_NO_MIPS;
    if (flags & GR_TEX_NO_MIPS)
        flags |= GR_TEX_NO_LOD_SKIP;
    if (flags & GR_TEX_EDITABLE)
        flags |= GR_TEX_KEEP_COPY;
    return flags;
}

// A count given with GR_TEX_LEVEL_COUNT wins even over GR_TEX_NO_MIPS; a count of 0, or one
// without the flag, falls back to 1 level or the full chain.
uint32_t GrTexLevelCount(uint32_t flags, ImgSize size, uint32_t count) {
    if ((flags & GR_TEX_LEVEL_COUNT) && count)
        return count;
    return flags & GR_TEX_NO_MIPS ? 1 : ImgCalcLevelCount(size);
}

bool GrTexSizeValid(ImgSize size) {
    // A power of two shares no bit with the number below it: 8 & 7 is 0, but 6 & 5 is 4. The lower
    // limit keeps out 0, 1 and 2, which would pass that test.
    auto side = [](uint32_t v) { return v > 3 && !(v & (v - 1)); };
    return side(size.width) && side(size.height);
}

// ---------------------------------------------------------------------------
// The data interface's common slots
// ---------------------------------------------------------------------------
void CIGrTextureData::Attach(CIGrTexture *reference, uint32_t primaryReference) {
    // Only editable data may have several users, because only there does a write split them again
    // through GrTextureMakePrivate.
    ASSERTMSG(!users || (flags & GR_TEX_EDITABLE), "a second user on texture data that is not editable");
    ++users;
    AddRef();
    if (primaryReference) {
        ASSERTMSG(!primary, "texture data with two primary references");
        primary = reference;
    }
}

void CIGrTextureData::Detach(CIGrTexture *reference) {
    if (primary == reference)
        primary = nullptr;
    ASSERT(users > 0);
    --users;
    // Must come last: it may drop the final count and destroy this object.
    Release();
}

void CIGrTextureData::Report(ImgSize *s, uint32_t *count, uint32_t *f) const {
    // A render target has no CPU image but does have a real size, so it is left out of the
    // placeholder answer.
    if (!image && !(flags & GR_TEX_RENDER_TARGET)) {
        *s = {4, 4};
        *count = 1;
    } else {
        *s = size;
        *count = levelCount;
    }
    *f = flags;
}

void CIGrTextureData::FreeCopyAndFile() {
    ImgDestroy(image);
    image = nullptr;
    if (file)
        GrTexFileDestroy(file);
    file = nullptr;
}

// ---------------------------------------------------------------------------
// References
// ---------------------------------------------------------------------------
CIGrTexture::CIGrTexture(CIGrTextureData *d, uint32_t primary) : data(d) {
    ASSERTMSG(d, "a texture reference needs data");
    // Attach takes this reference's count on the data; the destructor's Detach gives it back.
    d->Attach(this, primary);
}

CIGrTexture::~CIGrTexture() {
    // The callback runs before Detach, so the reference still has its data while the callback
    // looks at it.
    if (release)
        release(this, argument);
    data->Detach(this);
}

void GrTextureMakeReady(CIGrTexture *reference) {
    reference->data->MakeReady();
}

uint32_t GrTextureGetKind(const CIGrTexture *reference) {
    return reference->data->GetKind();
}

uint32_t GrTextureIsReady(const CIGrTexture *reference) {
    return reference->data->IsReady();
}

// Copy on write. When PrepareWrite answers non-zero the data stays; otherwise this reference moves
// to a clone and the other users keep the old data. Pointers taken from reference->data before the
// call may be stale afterwards, so callers must read it again.
void GrTextureMakePrivate(CIGrTexture *reference) {
    CIGrTextureData *old = reference->data;
    if (old->PrepareWrite())
        return;
    old->AddRef();  // the clone reads it
    old->Detach(reference);
    CIGrTextureData *copy = old->Clone(old->GetFlags());
    reference->data = copy;
    copy->Attach(reference, 0);
    // Gives back the count taken above, which kept the old data alive after Detach had dropped
    // this reference's own.
    old->Release();
    ++g_changeCount;
    GrMarkRedraw();
}

void GrTextureSetReleaseCallback(CIGrTexture *reference, GrTexReleaseCallback callback, void *argument) {
    reference->release = callback;
    reference->argument = argument;
}

uint32_t GrTextureGetChangeCount() {
    return g_changeCount;
}

CIGrTexture *GrTextureResolve(HHandle handle) {
    auto *reference = static_cast<CIGrTexture *>(HandleGetObject(handle, kGrTagTexture));
    ASSERTMSG(reference, "null texture handle");
    return reference;
}

HGrTexture GrTextureMakeHandle(CIGrTexture *reference) {
    ASSERT(PropIsInteractive());
    return TextureKind::Create(reference, "HGrTexture");
}

// Editable data gets a second reference that shares it until one side writes. Other textures
// cannot be written that way, and Attach allows them one user, so the new handle simply names the
// same reference.
HGrTexture GrTextureDuplicate(HGrTexture texture) {
    CIGrTexture *reference = GrTextureResolve(HandleOf(texture));
    if (!reference)
        return nullptr;
    if (reference->data->GetFlags() & GR_TEX_EDITABLE)
        reference = new CIGrTexture(reference->data, 0);
    return GrTextureMakeHandle(reference);
}

// Duplicates of an editable texture share one identity until a write separates them. The result is
// for comparing only; no count is taken on it.
const void *GrTextureIdentity(HGrTexture texture) {
    CIGrTexture *reference = texture ? GrTextureResolve(HandleOf(texture)) : nullptr;
    return reference ? static_cast<const void *>(reference->data) : nullptr;
}

// ---------------------------------------------------------------------------
// Replacement formats
// ---------------------------------------------------------------------------
ImgFormat GrTextureFallbackFormat(ImgFormat f, uint32_t index) {
    // Index 0 is the format itself, and higher indices walk its replacements in order of
    // preference until kImgFmtNone ends the list. RGB 888, without alpha flags, gets ARGB 8888,
    // RGB 565, RGB 555, ARGB 1555 and ARGB 4444 for 1 to 5, and none from 6.
    if (index == 0)
        return f;
    const uint32_t fl = ImgFmtGetFlags(f);
    if (fl & IMG_FMT_SIGNED)
        return kImgFmtNone;
    // The number of candidates still to pass over. Luminance formats have used index 1 for AL88 by
    // then, so they start from index - 2.
    uint32_t a;
    if (fl & IMG_FMT_LUMINANCE) {
        if (index == 1)
            return kImgFmtAl88;
        a = index - 2;
    } else {
        a = index - 1;
        ImgFormat own = kImgFmtNone;
        if (f == kImgFmtRgb888)
            own = kImgFmtArgb8888;
        else if (f == kImgFmtRgb555)
            own = kImgFmtArgb1555;
        else if (f == kImgFmtDxtA)
            own = kImgFmtDxt5;
        else if (f == kImgFmtDxt1)
            own = kImgFmtDxt3;
        // The format's closest relative comes ahead of the shared list and uses up one index.
        if (own != kImgFmtNone) {
            if (a == 0)
                return own;
            --a;
        }
    }
    // A format with alpha skips candidates that have none, and one with several alpha levels also
    // skips the 1-bit ARGB 1555.
    const bool alpha = fl & IMG_FMT_ALPHA;
    const bool multiAlpha = fl & IMG_FMT_ALPHA_LEVELS;
    struct Candidate {
        ImgFormat format;
        bool allowed;
    };
    // ARGB 1555 is barred for RGB 555, and ARGB 8888 for RGB 888, because each was already offered
    // above as the closest relative.
    const Candidate list[] = {
        {kImgFmtRgb565, !alpha},
        {kImgFmtRgb555, !alpha},
        {kImgFmtArgb1555, !multiAlpha && f != kImgFmtRgb555},
        {kImgFmtArgb4444, true},
        {kImgFmtRgb888, !alpha},
        {kImgFmtXrgb8888, !alpha && f != kImgFmtRgb888},
        {kImgFmtArgb8888, f != kImgFmtRgb888},
    };
    for (const Candidate &c : list) {
        if (c.format == kImgFmtXrgb8888 && f == kImgFmtRgb888)
            break;  // the list ends here for RGB 888
        if (c.format == f || !c.allowed)
            continue;
        if (a == 0)
            return c.format;
        // Only allowed candidates count down, so the indices have no gaps.
        --a;
    }
    return kImgFmtNone;
}

// ---------------------------------------------------------------------------
// Callback slots that serve any texture
// ---------------------------------------------------------------------------
namespace {

CIGrTextureData *DataFromId(uint32_t textureId) {
    return static_cast<CIGrTextureData *>(GrIdLookup(kGrIdTexture, textureId));
}

}  // namespace

void DdiTextureDropCopy(uint32_t textureId) {
    if (CIGrTextureData *d = DataFromId(textureId))
        d->DropCopy();
}

void DdiTextureDescribe(uint32_t textureId, uint32_t *size, uint32_t *levelCount, uint32_t *flags) {
    CIGrTextureData *d = DataFromId(textureId);
    // An unknown id leaves the caller's outputs untouched.
    if (!d)
        return;
    ImgSize s{0, 0};
    d->Describe(&s, levelCount, flags);
    size[0] = s.width;
    size[1] = s.height;
}

// A back end can raise alternative from 0 until it finds a format its device supports; a return of
// 0 means there are no more, or that the id is unknown.
uint32_t DdiTextureGetFormat(uint32_t textureId, uint32_t alternative, uint32_t *format, uint32_t *bitsPerPixel) {
    CIGrTextureData *d = DataFromId(textureId);
    const ImgFormat f = d ? GrTextureFallbackFormat(d->GetFormat(), alternative) : kImgFmtNone;
    *format = f;
    if (f == kImgFmtNone) {
        *bitsPerPixel = 0;
        return 0;
    }
    *bitsPerPixel = ImgFmtGetBitsPerPixel(f);
    return 1;
}

uint32_t DdiTextureGetKind(uint32_t textureId) {
    CIGrTextureData *d = DataFromId(textureId);
    return d ? d->GetKind() : GR_TEX_KIND_2D;
}
