// Cube textures: six faces of level chains, created from a cube image or
// opened by name, never edited; and the face blit callback.
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrTexInt.h"

namespace {

// Goes up in the constructor and down in the destructor of CIGrTextureCubeData, so it counts data
// objects, not handles: several handles opened by name can share one data object.
uint32_t g_liveCube = 0;

using CubeKind = THandleKind<HGrTextureCube, CIGrTexture, kGrTagTexture>;

ImgCubeImage CubeOf(const CIGrTextureData *t) {
    return static_cast<ImgCubeImage>(t->image);
}

}  // namespace

CIGrTextureCubeData::CIGrTextureCubeData(uint32_t f) {
    flags = GrTexNormalizeFlags(f);
    ++g_liveCube;
}

CIGrTextureCubeData::~CIGrTextureCubeData() {
    FreeCopyAndFile();
    ASSERTMSG(g_liveCube > 0, "more cube data destroyed than made");
    --g_liveCube;
}

// No writer ever needs a private copy of a cube, because GrTextureCubeCreate refuses
// GR_TEX_EDITABLE. Reaching this is a caller's mistake, and the result is then null.
CIGrTextureData *CIGrTextureCubeData::Clone(uint32_t) {
    ASSERTMSG(false, "cube textures are never copied");
    return nullptr;
}

// A description is the moment a waiting file gets read: LoadNow forces the read if the file is
// already open, and SetData then fills the fields before Report uses them. Clearing queued
// afterwards matters, since LoadNow can set it through MarkChanged, and while it stays set later
// changes would not release the id.
void CIGrTextureCubeData::Describe(ImgSize *s, uint32_t *count, uint32_t *f) {
    if (!loaded)
        LoadNow();
    queued = 0;
    Report(s, count, f);
}

// Without an image, the blit callback delivers the DXT1 placeholder, so that is the format
// reported. A render target has no image either but keeps its own format.
ImgFormat CIGrTextureCubeData::GetFormat() {
    return !image && !(flags & GR_TEX_RENDER_TARGET) ? kImgFmtDxt1 : format;
}

// The return value speaks only of ownership: 0 means the hand-over asked for by take was refused.
// Format, size, level count, image and loaded are filled in either way. With take 0 the source
// stays the caller's, which is why Fail destroys its temporary cube right after this call.
uint32_t CIGrTextureCubeData::SetData(ImgCubeImage source, ImgFormat f, ImgSize s, uint32_t sourceLevels,
                                      uint32_t count, uint32_t take) {
    GrMarkRedraw();
    ASSERTMSG(!image, "cube data set twice");
    const uint32_t n = GrTexLevelCount(flags, s, count);
    format = f;
    size = s;
    levelCount = n;
    bool refused = false;
    image = GrTexAcceptOrCopy(
        source, take, flags, s, sourceLevels, n, [&](uint32_t levels) { return ImgCubeIsValid(source, f, s, levels); },
        [&](uint32_t copy) {
            // The copy is allocated with all n levels, but only the first copy levels come from
            // the source; the remaining ones are generated. With copy 2 and n 5, each face takes
            // two levels from the source and has the rest made from them. With copy 0 there is
            // nothing to generate from, so that step is skipped.
            ImgCubeImage own = ImgCreateCube(f, s, n);
            for (uint32_t face = 0; face < 6; ++face) {
                ImgBltConvertLevels(own[face], nullptr, f, source[face], nullptr, f, s, copy, 0);
                if (copy > 0)
                    GrTexGenerateLevels(own[face], f, s, copy, n);
            }
            return own;
        },
        &refused);
    loaded = 1;
    MarkChanged();
    return refused ? 0 : 1;
}

// Several changes between two descriptions release the id once: the first sets queued, and the
// others return early until Describe clears it.
void CIGrTextureCubeData::MarkChanged() {
    if (queued)
        return;
    queued = 1;
    GrIdRelease(kGrIdTexture, id);
}

const uint8_t *CIGrTextureCubeData::GetFaceLevel(uint32_t face, uint32_t level, ImgFormat *f, ImgSize *s) {
    ASSERTMSG(!(flags & GR_TEX_RENDER_TARGET), "face data of a render target");
    // With no image the size follows the 4x4 placeholder and not the size field: levels 0, 1, 2
    // and 3 give sides of 4, 2, 1 and 1. A null result therefore still comes with a usable size.
    if (!image) {
        *f = kImgFmtNone;
        *s = {4u >> level ? 4u >> level : 1u, 4u >> level ? 4u >> level : 1u};
        return nullptr;
    }
    // Sides are halved per level and held at 1, so a 16x4 cube at level 3 gives 2x1, as 4 >> 3
    // would be 0.
    ASSERT(level < levelCount && face < 6);
    *f = format;
    *s = {size.width >> level ? size.width >> level : 1, size.height >> level ? size.height >> level : 1};
    return CubeOf(this)[face][level];
}

void DdiTextureCubeBlt(uint32_t textureId, uint32_t face, const DdiCubeLevel *level) {
    auto *d = static_cast<CIGrTextureData *>(GrIdLookup(kGrIdTexture, textureId));
    if (!d)
        return;
    // The id table holds 2D and cube data alike, so the kind must be checked before the cast to
    // the cube class below.
    if (d->GetKind() != GR_TEX_KIND_CUBE) {
        ASSERTMSG(false, "cube callback on a 2D texture");
        return;
    }
    ImgFormat f;
    ImgSize s;
    const uint8_t *pixels = static_cast<CIGrTextureCubeData *>(d)->GetFaceLevel(face, level->level, &f, &s);
    // The placeholder is one 8-byte DXT1 block covering 4x4 pixels. Smaller levels use the same
    // block and only ask for fewer of its pixels.
    if (!pixels) {
        pixels = kGrTexPlaceholderBlock;
        f = kImgFmtDxt1;
        s = {s.width < 4 ? s.width : 4, s.height < 4 ? s.height : 4};
    }
    uint8_t *dst = static_cast<uint8_t *>(level->destination);
    // Kept in a local because the converter takes a pointer to it. A pitch of 0 is passed on as a
    // null pointer.
    const uint32_t pitch = level->pitch;
    uint32_t path = 1;
    ImgBltConvert(&dst, nullptr, level->format, pitch ? &pitch : nullptr, &pixels, nullptr, f, nullptr, s, 1, 0,
                  &path);
    if (path == 2)
        GrPerfWarnSlowBlit("GrTexCube", __LINE__, "DdiTextureCubeBlt()", f, level->format, 0);
}

HGrTextureCube GrTextureCubeMakeHandle(CIGrTexture *reference) {
    return CubeKind::Create(reference, "HGrTextureCube");
}

HGrTextureCube GrTextureCubeCreate(ImgCubeImage image, ImgFormat format, ImgSize dimensions, uint32_t levelCount,
                                   uint32_t flags) {
    // Worked out apart from the assertions, so that bad arguments are still refused with null
    // where assertions are compiled out. The assertions below only tell which condition failed.
    const bool ok = image && format < kImgFmtCount && !(ImgFmtGetFlags(format) & IMG_FMT_PALETTED) &&
                    GrTexSizeValid(dimensions) && levelCount && !(flags & GR_TEX_EDITABLE);
    ASSERTMSG(image, "cube texture without faces");
    ASSERTMSG(format < kImgFmtCount && !(ImgFmtGetFlags(format) & IMG_FMT_PALETTED), "cube texture format");
    ASSERTMSG(GrTexSizeValid(dimensions), "cube sides must be powers of two above 3");
    ASSERTMSG(levelCount, "cube level count of 0");
    ASSERTMSG(!(flags & GR_TEX_EDITABLE), "cube textures are never edited");
    if (!ok)
        return nullptr;
    auto *d = new CIGrTextureCubeData(flags);
    // A refused hand-over is traced and nothing more: the data is filled by then, so the texture
    // is still created.
    if (!d->SetData(image, format, dimensions, levelCount, levelCount, flags & GR_TEX_TAKE_IMAGE))
        GrDebugTrace("GrTexCube", __LINE__,
                     "GrTextureCubeCreate(): Transfer of cube texture ownership rejected (%ux%u, %u levels)");
    ASSERT(PropIsInteractive());
    return GrTextureCubeMakeHandle(new CIGrTexture(d, 1));
}
