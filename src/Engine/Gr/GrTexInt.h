// Textures inside the graphics core: the reference behind every texture
// handle, the data interface shared by 2D and cube data, and the queued level
// operations. For the folder only.
//
// Thread rules: the rendering thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "Engine/Gr/GrInt.h"

inline constexpr HandleAccessKey kGrTagTexture = HandleKey("grtx");

class CIGrTexture;
class CIGrTextureFile;

// Texture data: an id object of type 11 that references (and queued
// operations reading it) keep alive. The slot order is the back end's view.
class CIGrTextureData : public GrIdObject {
public:
    CIGrTextureData() : GrIdObject(kGrIdTexture) {}

    // REQUIRES: no user yet unless editable; at most one primary.
    virtual void Attach(CIGrTexture *reference, uint32_t primary);
    virtual void Detach(CIGrTexture *reference);
    virtual void DropCopy() = 0;
    virtual CIGrTextureData *Clone(uint32_t flags) = 0;
    virtual void MakeReady() = 0;
    virtual void Describe(ImgSize *size, uint32_t *levelCount, uint32_t *flags) = 0;
    uint32_t GetFlags() const { return flags; }
    virtual ImgFormat GetFormat() = 0;
    virtual uint32_t GetKind() const = 0;
    virtual uint32_t IsReady() const = 0;
    // 1 when the only user may write in place.
    virtual uint32_t PrepareWrite() = 0;
    virtual int Save(const char16_t *name) = 0;

    // The description of data without a CPU copy (the 4x4 placeholder) or
    // with one.
    void Report(ImgSize *size, uint32_t *levelCount, uint32_t *flags) const;
    // The CPU copy and the name-cache entry go.
    void FreeCopyAndFile();

    void *image = nullptr;  // ImgImage or ImgCubeImage
    ImgSize size{0, 0};
    CIGrTextureFile *file = nullptr;
    uint32_t flags = 0;
    ImgFormat format = kImgFmtNone;
    uint32_t levelCount = 0;
    uint32_t users = 0;
    CIGrTexture *primary = nullptr;
    uint32_t loaded = 0;
    uint32_t queued = 0;
    uint32_t valid = 1;
};

// Texture flags as stored: the handover bit goes, the implied bits come.
uint32_t GrTexNormalizeFlags(uint32_t flags);
// The level count rule: the caller's count with GR_TEX_LEVEL_COUNT, else 1
// without mips, else the whole chain.
uint32_t GrTexLevelCount(uint32_t flags, ImgSize size, uint32_t count);
// Each side above 3 and a power of two.
bool GrTexSizeValid(ImgSize size);
// Generates levels first .. end - 1 of a chain from the level above.
void GrTexGenerateLevels(ImgImage image, ImgFormat format, ImgSize size, uint32_t first, uint32_t end);
// The storage a texture's data takes from the image handed to SetData: the
// source itself when it is handed over (take) and holds n levels or the
// whole chain (fits), else new storage holding a copy of its first
// min(sourceLevels, n) levels (make; none for a render target). A source
// handed over but not taken is freed. Returns the storage (null when none)
// and whether a handed-over source was refused.
template <class Image, class Fits, class Make>
Image GrTexAcceptOrCopy(Image source, uint32_t take, uint32_t flags, ImgSize size, uint32_t sourceLevels, uint32_t n,
                        Fits fits, Make make, bool *refused) {
    const bool accepted = source && take && (fits(n) || fits(ImgCalcLevelCount(size)));
    Image image = nullptr;
    if (accepted)
        image = source;
    else if (source && !(flags & GR_TEX_RENDER_TARGET))
        image = make(sourceLevels < n ? sourceLevels : n);
    *refused = source && take && !accepted;
    if (*refused)
        ImgDestroy(source);
    return image;
}
// The 8-byte DXT1 block of 0xFF that stands in for missing level data.
extern const uint8_t kGrTexPlaceholderBlock[8];

using GrTexReleaseCallback = void (*)(CIGrTexture *reference, void *argument);

// The object behind a texture handle: a counted reference on texture data.
class CIGrTexture : public CHandleObject {
public:
    // REQUIRES: data.
    CIGrTexture(CIGrTextureData *data, uint32_t primary);
    ~CIGrTexture() override;

    CIGrTextureData *data;
    GrTexReleaseCallback release = nullptr;
    void *argument = nullptr;
};

void GrTextureMakeReady(CIGrTexture *reference);
uint32_t GrTextureGetKind(const CIGrTexture *reference);
uint32_t GrTextureIsReady(const CIGrTexture *reference);
// Copy on write: afterwards the reference is its data's only writer.
void GrTextureMakePrivate(CIGrTexture *reference);
void GrTextureSetReleaseCallback(CIGrTexture *reference, GrTexReleaseCallback callback, void *argument);
uint32_t GrTextureGetChangeCount();
// The reference behind a handle of key grtx (a failed assertion and null
// for a null or foreign handle).
CIGrTexture *GrTextureResolve(HHandle handle);
// A new handle on a reference (one more reference on it).
HGrTexture GrTextureMakeHandle(CIGrTexture *reference);

// ---------------------------------------------------------------------------
// 2D data
// ---------------------------------------------------------------------------
class CIGrTextureOp;

class CIGrTexture2dData : public CIGrTextureData {
public:
    explicit CIGrTexture2dData(uint32_t flags);
    ~CIGrTexture2dData() override;

    void Detach(CIGrTexture *reference) override;
    void DropCopy() override;
    CIGrTextureData *Clone(uint32_t flags) override;
    void MakeReady() override;
    void Describe(ImgSize *size, uint32_t *levelCount, uint32_t *flags) override;
    ImgFormat GetFormat() override;
    uint32_t GetKind() const override { return GR_TEX_KIND_2D; }
    uint32_t IsReady() const override { return loaded && !opHead; }
    uint32_t PrepareWrite() override;
    int Save(const char16_t *name) override;

    // image: none, or sourceLevels levels of format and size; take: the
    // image is handed over (destroyed when refused). Returns 0 when an
    // offered image was refused.
    uint32_t SetData(ImgImage source, ImgFormat format, ImgSize size, uint32_t sourceLevels, uint32_t count,
                     uint32_t take);
    void MarkChanged();
    void AddDirtyRect(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom);
    void AddDirtyAll() { AddDirtyRect(0, 0, size.width, size.height); }
    void ProcessBlt(CIGrTexture2dData *source, ImgPoint position, ImgRect rect, uint32_t levelOffset,
                    uint32_t bltFlags);
    void ProcessAdjust(const float *arguments);
    void ProcessUnpack(uint32_t mode);
    void ProcessRemoveLevel(uint32_t markChanged);
    void CopyFrom(CIGrTexture2dData *source);
    // Reads an already open file now (no effect without one).
    void LoadNow();
    void Reload(uint32_t force);
    // The level's pixels (null without a CPU copy), format and size.
    const uint8_t *GetLevel(uint32_t level, ImgFormat *format, ImgSize *levelSize);

    // Dirty rectangle (right and bottom exclusive) while in the dirty list.
    uint32_t dirty[4] = {};
    CIGrTextureOp *opHead = nullptr;
    CIGrTextureOp *opTail = nullptr;
    CIGrTexture2dData *pendingPrev = nullptr, *pendingNext = nullptr;
    uint32_t inPending = 0;
    CIGrTexture2dData *dirtyPrev = nullptr, *dirtyNext = nullptr;
    uint32_t inDirty = 0;
    uint32_t sampleLogged = 0;  // an unsampleable texture is logged once
};

CIGrTexture2dData *GrTexture2dFromId(uint32_t textureId);

// ---------------------------------------------------------------------------
// Cube data: no queue, no dirty rectangles, never edited.
// ---------------------------------------------------------------------------
class CIGrTextureCubeData : public CIGrTextureData {
public:
    explicit CIGrTextureCubeData(uint32_t flags);
    ~CIGrTextureCubeData() override;

    void DropCopy() override {}
    CIGrTextureData *Clone(uint32_t flags) override;
    void MakeReady() override {}
    void Describe(ImgSize *size, uint32_t *levelCount, uint32_t *flags) override;
    ImgFormat GetFormat() override;
    uint32_t GetKind() const override { return GR_TEX_KIND_CUBE; }
    uint32_t IsReady() const override { return loaded; }
    uint32_t PrepareWrite() override { return 0; }
    int Save(const char16_t *) override { return 0; }

    uint32_t SetData(ImgCubeImage source, ImgFormat format, ImgSize size, uint32_t sourceLevels, uint32_t count,
                     uint32_t take);
    void MarkChanged();
    // Reads an already open file now (no effect without one).
    void LoadNow();
    const uint8_t *GetFaceLevel(uint32_t face, uint32_t level, ImgFormat *format, ImgSize *levelSize);
};

HGrTextureCube GrTextureCubeMakeHandle(CIGrTexture *reference);
// The 2D data behind a handle. REQUIRES: a 2D texture.
CIGrTexture2dData *GrTexture2dResolve(HGrTexture texture, CIGrTexture **reference);

// ---------------------------------------------------------------------------
// Queued level operations and the budget
// ---------------------------------------------------------------------------
enum : uint32_t {
    kGrTexOpAdjust = 1,
    kGrTexOpBlt = 3,
    kGrTexOpCopy = 4,
    kGrTexOpRemoveLevel = 7,
    kGrTexOpUnpack = 8,
};

struct GrTexOpLink {
    CIGrTexture2dData *texture = nullptr;
    CIGrTextureOp *prev = nullptr;
    CIGrTextureOp *next = nullptr;
};

class CIGrTextureOp {
public:
    CIGrTexture2dData *source = nullptr;  // counted
    GrTexOpLink sourceLink;
    GrTexOpLink destinationLink;
    uint32_t kind = 0;
    uint32_t arguments[8] = {};
};

// Queues an operation on destination (reading source, may be null).
void GrTexQueueOp(CIGrTexture2dData *destination, CIGrTexture2dData *source, uint32_t kind,
                  const uint32_t *arguments, uint32_t argumentCount);
void GrTexProcessPending(CIGrTexture2dData *texture, uint32_t force);
// Every queued operation of a texture that goes.
void GrTexDiscardAll(CIGrTexture2dData *texture);
// The last user left: the tail operations only it would see go.
void GrTexDiscardTail(CIGrTexture2dData *texture);
uint32_t GrTexBudgetSpent();
void GrTexBudgetAdd(uint32_t units);
// Leaves the dirty list.
void GrTexDirtyUnlink(CIGrTexture2dData *texture);

// The load passes of the two name caches (2D first, by the frame update).
void GrTextureLoadPass();
void GrTextureCubeLoadPass();
// Destroys a name-cache entry (its open file closed, out of every list).
void GrTexFileDestroy(CIGrTextureFile *file);
// The placeholder and IGrTextureCreate for the core's own users.
CIGrTexture *IGrTextureCreate(ImgImage image, ImgFormat format, ImgSize dimensions, uint32_t levelCount,
                              uint32_t flags);
// Slots 30..36.
void DdiTextureDropCopy(uint32_t textureId);
void DdiTextureBltLevel(uint32_t textureId, void *destination, const DdiTextureLevel *level);
void DdiTextureBltRect(uint32_t textureId, void *destination, uint32_t destinationFormat, const uint32_t *position,
                       const uint32_t *size, uint32_t pitch, const uint32_t *sourceRect, uint32_t levelCount);
void DdiTextureCubeBlt(uint32_t textureId, uint32_t face, const DdiCubeLevel *level);
void DdiTextureDescribe(uint32_t textureId, uint32_t *size, uint32_t *levelCount, uint32_t *flags);
uint32_t DdiTextureGetFormat(uint32_t textureId, uint32_t alternative, uint32_t *format, uint32_t *bitsPerPixel);
uint32_t DdiTextureGetKind(uint32_t textureId);
