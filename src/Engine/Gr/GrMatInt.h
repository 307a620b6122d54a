// Materials inside the graphics core: texture sets, the implementation forms,
// the material object, material data and files, programs and the stage
// packer. For the folder only.
//
// Thread rules: the rendering thread only; nothing is locked.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "Base/rtl/Array.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrTexInt.h"

inline constexpr HandleAccessKey kGrTagMaterial = HandleKey("grmt");

// The array holds exactly the n values.
template <typename T>
void GrMatArraySet(CArray<T> *array, const T *values, uint32_t n) {
    if (array->count > n)
        ArrayTruncate(array, n);
    else
        ArraySetCount(array, n, 0);
    if (n)
        ArrayCopy(array->data, values, n);
}

// A sharing table: objects by content hash; the caller compares contents.
template <typename T>
struct GrMatTable {
    std::unordered_multimap<uint32_t, T *> map;

    template <typename Equals>
    T *Find(uint32_t hash, Equals &&equals) const {
        auto range = map.equal_range(hash);
        for (auto it = range.first; it != range.second; ++it) {
            if (equals(static_cast<const T *>(it->second)))
                return it->second;
        }
        return nullptr;
    }
    void Add(uint32_t hash, T *object) { map.emplace(hash, object); }
    void Remove(uint32_t hash, const T *object) {
        auto range = map.equal_range(hash);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second == object) {
                map.erase(it);
                return;
            }
        }
    }
};

// The ordered textures a material samples, with their device ids (refreshed
// when the texture change count moved) and the cube-texture mask.
class CGrMatTextureSet : public GrIdObject {
public:
    CGrMatTextureSet() : GrIdObject(kGrIdTextureSet) {}
    ~CGrMatTextureSet() override;

    void RefreshIds();

    CArray<CIGrTexture *> textures;  // each referenced
    CArray<uint32_t> ids;
    uint32_t changeCount = 0;
    uint32_t collageMask = 0;
    uint32_t allReady = 0;
    uint32_t hash = 0;
};

// REQUIRES: every texture non-null. The shared set of these textures, with
// one more reference.
CGrMatTextureSet *GrMatTextureSetGet(uint32_t count, CIGrTexture *const *textures);
uint32_t GrMatTextureSetReady(CGrMatTextureSet *set);

// The textures-independent description of a material's passes.
class CGrMatImpl : public GrIdObject {
public:
    CGrMatImpl() : GrIdObject(kGrIdMatImpl) {}
    ~CGrMatImpl() override = default;

    // Writes pass `pass` into records (room for capacities[pass]) and its
    // record count into capacities[pass]; capacities[0..pass-1] hold the
    // counts earlier calls returned. 0 when it cannot be described.
    virtual uint32_t DescribePass(uint32_t pass, uint32_t *capacities, GrStageRecord *records,
                                  uint32_t *lastPass) = 0;
    // The textures needed at a detail level 0..3 (bit i: texture i).
    virtual uint32_t TextureMask(uint32_t level);
    virtual uint32_t IsFileBased() const { return 0; }

    uint32_t implFlags = 0;
    uint32_t texArrayRange = 0;
    uint32_t texTransformRange = 0;
    uint32_t hash = 0;
};

class CGrMaterial : public CHandleObject {
public:
    ~CGrMaterial() override;

    CGrMatTextureSet *textureSet = nullptr;  // referenced
    uint32_t flags = 0;                      // public flags
    uint32_t resolved = 1;
    CGrMatImpl *impl = nullptr;              // referenced
    uint32_t sortOrder = 2;
    uint32_t valid = 1;
    uint32_t hash = 0;
    uint32_t inTable = 0;
};

// ---------------------------------------------------------------------------
// The material object
// ---------------------------------------------------------------------------
// The public flags mapped into implementation flags (texture-op, stage and
// program forms).
uint32_t GrMatMapPublicFlags(uint32_t flags);
// The caller rules of stage flags over count layers; 0 after a failed
// assertion.
uint32_t GrMatCheckStageFlags(uint32_t count, const uint32_t *stageFlags);
// Pairs a set and an implementation (both handed over with their reference)
// into the shared material; sortOrder by the default and validity rules
// unless the implementation is file based.
CGrMaterial *GrMatMaterialGet(CGrMatTextureSet *set, CGrMatImpl *impl, uint32_t flags, uint32_t sortOrder);
// The material behind a handle of key grmt (a failed assertion and null
// otherwise).
CGrMaterial *GrMaterialResolve(HGrMaterial material);
// Textures of handles as objects; 0 after a failed assertion.
uint32_t GrMatResolveTextures(uint32_t count, const HGrTexture *textures, CArray<CIGrTexture *> *out);
HGrMaterial GrMatMakeHandle(CGrMaterial *material);

// For the core's own callers (fonts, debug materials): no handle, no
// dropping of hidden layers; the object comes with one reference.
CGrMaterial *GrMaterialCreateObject(uint32_t count, CIGrTexture *const *textures, const uint32_t *ops,
                                    const uint32_t *stageFlags, const int32_t *texArrays, const int32_t *transforms,
                                    uint32_t flags, uint32_t sortOrder);
// Each query resolves a file material first.
void GrMaterialGetRenderInfo(CGrMaterial *material, uint32_t *implId, uint32_t *implFlags, uint32_t *textureSetId,
                             uint32_t *flags, uint32_t *sortOrder);
uint32_t GrMaterialGetTexArrayRange(CGrMaterial *material);
uint32_t GrMaterialGetTexTransformRange(CGrMaterial *material);
uint32_t GrMaterialIsValid(CGrMaterial *material);
uint32_t GrMaterialTexturesReady(CGrMaterial *material);
void GrMaterialMarkTexturesWanted(CGrMaterial *material, uint32_t deviceId, uint32_t level, int32_t priority);
// Resolves a file or memory material once.
void GrMatResolve(CGrMaterial *material);

// Callback slots 0, 23, 26, 27/28 and 29.
void DdiGetTextureSet(uint32_t textureSetId, uint32_t *count, const uint32_t **textureIds);
uint32_t DdiGetMaterialPass(uint32_t implementationId, uint32_t pass, uint32_t *capacities, void *records,
                            uint32_t *flags, uint32_t *lastPass);
const void *DdiFindMaterialChunk(uint32_t implementationId, uint32_t tag, uint32_t *flags, uint32_t *transformCount,
                                 const uint32_t **transformMap);
void DdiGetMaterialProgram(uint32_t kind, uint32_t programId, uint32_t *size, const uint8_t **data,
                           uint32_t *nameCount, const char *const **names);
uint32_t DdiIsMaterialFileBased(uint32_t implementationId);

// ---------------------------------------------------------------------------
// Implementations
// ---------------------------------------------------------------------------
// Texture-op layers (count >= 1). The shared implementation, referenced.
CGrMatImpl *GrMatOpImplGet(uint32_t count, const uint32_t *ops, const uint32_t *stageFlags, const int32_t *texArrays,
                           const int32_t *transforms, uint32_t implFlags);
struct GrMatStageArgs {
    uint32_t passCount;
    const uint32_t *passEndOps;
    const uint32_t *stagesPerPass;
    uint32_t stageCount;
    const uint32_t *colourArgs;
    const uint32_t *slots;  // texture slot per stage or kGrNoSlot
    const uint32_t *colourOps;
    const uint32_t *alphaOps;
    const uint32_t *stageFlags;
    const int32_t *texArrays;
    const int32_t *transforms;
};
// Null after a failed assertion.
CGrMatImpl *GrMatStageImplGet(const GrMatStageArgs &args, uint32_t implFlags);
// Pass `pass` of prebuilt passes (stageCounts[i] stages and a pass end
// each) when its capacity holds it; 0 otherwise.
uint32_t GrMatCopyPrebuiltPass(const CArray<uint32_t> &stageCounts, const CArray<GrStageRecord> &records,
                               uint32_t pass, uint32_t *capacities, GrStageRecord *out, uint32_t *lastPass);
// The default pass a failed description hands out (capacity 2).
void GrMatDefaultPass(GrStageRecord *records);
// Completes the stage packer's records for texture-op and file layers.
struct GrMatLayerView {
    uint32_t count;
    const int32_t *texArrays;
    const int32_t *transforms;
    const uint32_t *slots;  // null: the layer index
};
void GrMatFinishRecords(GrStageRecord *records, uint32_t count, const GrMatLayerView &layers);

// ---------------------------------------------------------------------------
// Stage packing
// ---------------------------------------------------------------------------
// Writes the records of pass w for n layers (internal ops 0..15), stores
// their count in budgets[w] and sets *lastPass on the last pass; 0 when pass
// w lies past the last pass. REQUIRES: budgets >= 2, layers within the
// caller rules.
uint32_t GrStagePack(uint32_t n, const uint32_t *ops, const uint32_t *stageFlags, uint32_t w, uint32_t *budgets,
                 GrStageRecord *records, uint32_t *lastPass);
// Whether a layer stack meets every precondition of the packer (outside
// data is checked with it before packing).
uint32_t GrStageLayersPackable(uint32_t n, const uint32_t *ops, const uint32_t *stageFlags);
// The mirrored op of ops 0..15 (24: none).
extern const uint32_t kGrStageMirror[16];

// ---------------------------------------------------------------------------
// Material data and files
// ---------------------------------------------------------------------------
class CGrMatFile;

// A material file's bytes, shared by every implementation over the same file
// or the same memory bytes.
class CGrMatData : public CHandleObject {
public:
    ~CGrMatData() override;

    CArray<uint8_t> bytes;
    uint32_t textureMasks[4] = {};
    CGrMatFile *file = nullptr;
    uint32_t hash = 0;
    uint32_t inTable = 0;
};

// The tag of a chunk as the core compares it.
constexpr uint32_t GrMatTag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
           uint32_t(uint8_t(t[3])) << 24;
}
// The chunk header of a tag, or null; a chunk whose size runs past the data
// ends the look-up.
const uint8_t *GrMatFindChunk(uint32_t size, const void *data, uint32_t tag);
// The shared data of memory bytes, referenced.
CGrMatData *GrMatDataFromMemory(uint32_t size, const void *data);
// The shared data of a file name, referenced; *isNew when the entry was made.
CGrMatData *GrMatDataFromFile(const char16_t *name, uint32_t *isNew);
// First read of a new entry; an entry whose plain path cannot be opened is
// destroyed.
void GrMatDataStartLoad(CGrMatData *data);
// Waits for the data's file when it is still loading.
void GrMatDataWait(CGrMatData *data);
// The file name shown in messages (null for memory data).
const char16_t *GrMatDataName(const CGrMatData *data);
uint32_t GrMatFileLoad(CGrMatFile *file, uint32_t wait);

struct GrMatHeader {
    uint32_t texArrayRange;
    uint32_t textureCount;
    uint32_t texTransformRange;
    uint32_t sortOrder;
    uint32_t implFlags;  // mapped
    uint32_t textureTypes;
};
// Parses GRMT; 0 when it is missing, short or out of range.
uint32_t GrMatParseHeader(CGrMatData *data, GrMatHeader *out);
struct GrMatLayers {
    CArray<uint32_t> ops, stageFlags, slots;
    CArray<int32_t> texArrays, transforms;
};
// Reads GRSN into internal ops and stage flags; 0 when it is missing or any
// array lies outside it.
uint32_t GrMatReadLayers(const CGrMatData *data, GrMatLayers *out);
// The file stage flags mapped and normalised.
uint32_t GrMatMapFileStageFlags(uint32_t fileFlags);
uint32_t GrMatMapFileOp(uint32_t fileOp);
int32_t GrMatMapFileTexArray(int32_t value);

// File and memory implementations.
CGrMatImpl *GrMatFileImplGet(CGrMatData *data, uint32_t transformCount, const uint32_t *transforms,
                             uint32_t publicFlags);

// ---------------------------------------------------------------------------
// Programs
// ---------------------------------------------------------------------------
class CGrMatProgram;
CGrMatProgram *GrMatProgramResolve(HGrMaterialProgram program);
uint32_t GrMatProgramId(const CGrMatProgram *program);
void GrMatProgramAddRef(CGrMatProgram *program);
void GrMatProgramRelease(CGrMatProgram *program);
