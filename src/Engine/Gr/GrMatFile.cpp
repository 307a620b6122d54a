// Material files ("QMAT"): the shared material data, the file entries read
// asynchronously and polled once a frame, the chunk look-up, the GRMT header
// and GRSN layers, and the file implementation that packs those layers.
//
// The files come from the data archive, that is from the network: every
// size, offset and index is checked (in 64-bit arithmetic) before it is
// used. A failed check makes the material invalid (no usable GRMT) or fails
// the pass description (the back end then draws the default pass).
#include <bit>
#include <cstring>

#include "Base/files/File.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrMatInt.h"
#include "Engine/Gr/GrPriv.h"

namespace {

constexpr uint32_t kSignature = GrMatTag("QMAT");
constexpr uint32_t kVersion = 4;
constexpr uint32_t kTagHeader = GrMatTag("GRMT");
constexpr uint32_t kTagLayers = GrMatTag("GRSN");
// Four single bytes, two 16-bit words and four 32-bit texture masks.
constexpr uint32_t kHeaderPayload = 24;
// The layer count and five offset words; the arrays behind them are checked apart, as their size
// depends on the count.
constexpr uint32_t kLayersPayload = 24;

const GrTexFileOps *g_matFileOps = nullptr;  // null: the real file layer

const GrTexFileOps &Ops() {
    return g_matFileOps ? *g_matFileOps : *GrFileLayer();
}

// Copied byte by byte because chunk data need not be aligned for a 32-bit read. The caller checks
// that four bytes are there.
uint32_t ReadU32(const uint8_t *p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

uint16_t ReadU16(const uint8_t *p) {
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

}  // namespace

// A file name's entry: it lives as long as its data.
class CGrMatFile {
public:
    ~CGrMatFile();

    char16_t *name = nullptr;
    // Null until the first load attempt opens the file, and null again after the read.
    HFile open = nullptr;
    CGrMatData *data = nullptr;  // not referenced: the data owns the entry
    uint32_t hash = 0;
    // 1 exactly while the entry is in the loading list; LeaveLoading clears both together.
    uint32_t loading = 0;
};

namespace {

// Entries by the hash of their name. The table is allocated once and not destroyed, so an entry
// that goes late in the shutdown can still remove itself.
GrMatTable<CGrMatFile> &Files() {
    static auto *t = new GrMatTable<CGrMatFile>;
    return *t;
}

// Data made from memory, by the hash of its bytes. The table holds no reference: the data removes
// itself when its last reference goes.
GrMatTable<CGrMatData> &MemoryData() {
    static auto *t = new GrMatTable<CGrMatData>;
    return *t;
}

CArray<CGrMatFile *> &Loading() {
    static auto *list = new CArray<CGrMatFile *>;
    return *list;
}

// Does nothing for an entry that has already left, so both the load and the destructor may call
// it. Closing the gap keeps the others in order: removing index 1 of 4 moves two entries down by
// one.
void LeaveLoading(CGrMatFile *file) {
    if (!file->loading)
        return;
    file->loading = 0;
    CArray<CGrMatFile *> &list = Loading();
    for (uint32_t i = 0; i < list.count; ++i) {
        if (list.data[i] == file) {
            ArrayMoveElements(&list, i, i + 1, list.count - i - 1);
            ArrayTruncate(&list, list.count - 1);
            return;
        }
    }
}

// The name as messages show it: an archive file by its id.
void ShownName(const char16_t *name, char16_t *shown, uint32_t capacity) {
    if (const uint32_t id = FileIdFromName(name))
        StrPrintfW(shown, capacity, u"%#08x", id);
    else
        StrCopyW(shown, name, capacity);
}

}  // namespace

// The entry leaves the loading list and the name table before its memory goes, so neither the
// frame poll nor a look-up can find a dead pointer. A file still open from an unfinished read is
// closed here.
CGrMatFile::~CGrMatFile() {
    LeaveLoading(this);
    Files().Remove(hash, this);
    if (open)
        Ops().close(open);
    MemFree(name);
}

// inTable is set for data from memory alone; data from a file is found through its file entry,
// which is deleted here with it.
CGrMatData::~CGrMatData() {
    if (inTable)
        MemoryData().Remove(hash, this);
    delete file;
}

#if VD_TEST_BUILD
void GrMatSetFileOpsForTest(const GrTexFileOps *ops) {
    g_matFileOps = ops;
}
#endif

// ---------------------------------------------------------------------------
// Chunks
// ---------------------------------------------------------------------------
const uint8_t *GrMatFindChunk(uint32_t size, const void *data, uint32_t tag) {
    // Eight bytes of file head and eight of a chunk head are the least that can hold a chunk. Data
    // that has not been loaded is refused here as well.
    if (size <= 15 || !data)
        return nullptr;
    const auto *bytes = static_cast<const uint8_t *>(data);
    // A 64-bit position cannot wrap when a chunk size near 4 GB is added. Each round moves on by
    // at least the 8 bytes of the chunk head, so the walk ends even for empty chunks; a payload of
    // 24 at position 8 leads to position 40.
    uint64_t pos = 8;
    while (pos + 8 <= size) {
        const uint64_t chunkSize = ReadU32(bytes + pos + 4);
        if (pos + 8 + chunkSize > size)
            return nullptr;  // a chunk running past the data ends the list
        // The result points at the chunk's tag; its size follows at + 4 and its payload at + 8.
        if (ReadU32(bytes + pos) == tag)
            return bytes + pos;
        pos += 8 + chunkSize;
    }
    return nullptr;
}

namespace {

// The payload of a chunk with at least `need` bytes, or null.
const uint8_t *Payload(const CGrMatData *data, uint32_t tag, uint32_t need, uint32_t *payloadSize) {
    // The result points into the data's own bytes and holds as long as these are not replaced.
    const uint8_t *chunk = GrMatFindChunk(data->bytes.count, data->bytes.data, tag);
    if (!chunk)
        return nullptr;
    *payloadSize = ReadU32(chunk + 4);
    return *payloadSize >= need ? chunk + 8 : nullptr;
}

}  // namespace

// Needs loaded data, so callers wait for it first. The checks that can fail come before the first
// write: on 0 neither the header nor the texture masks have changed. The masks go to the shared
// data, the rest to out.
uint32_t GrMatParseHeader(CGrMatData *data, GrMatHeader *out) {
    uint32_t size = 0;
    const uint8_t *p = Payload(data, kTagHeader, kHeaderPayload, &size);
    if (!p)
        return 0;
    if (p[0] > 8) {
        LogPrintf(0, "Material texArrayRange %u invalid.", uint32_t(p[0]));
        return 0;
    }
    if (p[2] > 8) {
        LogPrintf(0, "Material texTransformRange %u invalid.", uint32_t(p[2]));
        return 0;
    }
    static const uint32_t kSortOrders[12] = {1, 2, 3, 4, 7, 5, 6, 10, 11, 15, 16, 9};
    out->texArrayRange = p[0];
    out->textureCount = p[1];
    out->texTransformRange = p[2];
    // The file's value is an index into the table above: 4 gives 7. A value of 12 or more is
    // traced and becomes 2, and the material stays usable.
    if (p[3] < 12) {
        out->sortOrder = kSortOrders[p[3]];
    } else {
        GrDebugTrace("GrMat", __LINE__, "GrMat: Unknown sort order %u");
        out->sortOrder = 2;
    }
    // The bits are translated one at a time, so unknown file bits are dropped. File bits 0x2 and
    // 0x4 both end in the lighting flag.
    const uint32_t f = ReadU16(p + 4);
    uint32_t mapped = 0;
    if (f & 0x1)
        mapped |= kGrImplBumpEnv;
    if (f & 0x6)
        mapped |= kGrImplLighting;
    if (f & 0x8)
        mapped |= 0x300000;
    if (f & 0x10)
        mapped |= kGrImplWireframe;
    if (f & 0x20)
        mapped |= kGrImplDrawColour;
    if (f & 0x40)
        mapped |= kGrImplGenerated;
    if (f & 0x80)
        mapped |= kGrImplTranslucent;
    if (f & 0x100)
        mapped |= kGrImplMixedBlend;
    out->implFlags = mapped;
    out->textureTypes = ReadU16(p + 6);
    for (uint32_t i = 0; i < 4; ++i)
        data->textureMasks[i] = ReadU32(p + 8 + 4 * i);
    return 1;
}

// The result is always 0 to 15, which the layers require. The two numberings agree up to 5; file
// op 15 is 6 here, and file ops 6 to 14 move up by one.
uint32_t GrMatMapFileOp(uint32_t fileOp) {
    static const uint32_t kOps[16] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 6};
    if (fileOp < 16)
        return kOps[fileOp];
    GrDebugTrace("GrMat", __LINE__, "GrMat: Unknown texture op %u");
    return 0;
}

// Negative values down to -3 stand for generated coordinates and pass as they are; anything lower
// is traced and becomes -2.
int32_t GrMatMapFileTexArray(int32_t value) {
    if (value >= -3)
        return value;
    GrDebugTrace("GrMat", __LINE__, "GrMat: Invalid texArray %d");
    return -2;
}

// Translates the flags, then removes combinations that break the layer rules instead of refusing
// the layer. File bits without an entry in the map are dropped.
uint32_t GrMatMapFileStageFlags(uint32_t fileFlags) {
    struct Map {
        uint32_t from, to;
    };
    static constexpr Map kMap[] = {
        {0x1, 0x1},       {0x2, 0x2},       {0x200000, 0x4},   {0x4, 0x8},       {0x8, 0x10},
        {0x10, 0x20},     {0x20, 0x40},     {0x40, 0x80},      {0x80, 0x100},    {0x100, 0x200},
        {0x200, 0x400},   {0x400, 0x800},   {0x800, 0x1000},   {0x1000, 0x2000}, {0x2000, 0x4000},
        {0x4000, 0x8000}, {0x8000, 0x10000}, {0x10000, 0x20000}, {0x20000, 0x40000}, {0x100000, 0x200000},
    };
    uint32_t f = 0;
    for (const Map &m : kMap) {
        // Tests the file's word and collects in another one, because the two numberings overlap:
        // 0x4 is a source in the file and a combine op here.
        if (fileFlags & m.from)
            f |= m.to;
    }
    // The order of these repairs matters, as each may create the case the next one handles. File
    // flags 0x1, 0x4 and 0x10 become add with draw and lit colour; both sources are cleared as a
    // conflict, and the combine then goes because it has no source left.
    if (std::popcount(f & kGrStageCombineMask) > 1)
        f &= ~kGrStageCombineMask;
    if ((f & kGrStageDrawColour) && (f & kGrStageLitColour))
        f &= ~(kGrStageDrawColour | kGrStageLitColour);
    if ((f & kGrStageDrawAlpha) && (f & kGrStageLitAlpha))
        f &= ~(kGrStageDrawAlpha | kGrStageLitAlpha);
    if (!(f & kGrStageCombineMask))
        f &= ~kGrStageSourceMask;
    if (!(f & kGrStageSourceMask))
        f &= ~kGrStageCombineMask;
    // A layer without its own texture stage needs a combination to be drawn
    // at all; without one it keeps its plain stage.
    if (!(f & kGrStageCombineMask))
        f &= ~kGrStageNoTexStage;
    return f;
}

// The payload is a count and five offsets, each relative to its own word. With a count of 2, an
// offset of 20 in the first word, at byte 4, puts the array at byte 24, and the payload must reach
// byte 32. On 0 the lists in out are unchanged.
uint32_t GrMatReadLayers(const CGrMatData *data, GrMatLayers *out) {
    uint32_t size = 0;
    const uint8_t *p = Payload(data, kTagLayers, kLayersPayload, &size);
    if (!p)
        return 0;
    const uint32_t n = ReadU32(p);
    const uint8_t *arrays[5];
    for (uint32_t k = 0; k < 5; ++k) {
        const uint64_t word = 4 + 4 * uint64_t(k);
        const uint64_t at = word + ReadU32(p + word);
        // In 32 bits a count of 0x40000000 would turn into a length of 0 and pass. The check also
        // bounds the loop below, since four bytes per layer must be present in each array.
        if (at + 4 * uint64_t(n) > size)
            return 0;
        arrays[k] = p + at;
    }
    ArrayTruncate(&out->ops, 0);
    ArrayTruncate(&out->stageFlags, 0);
    ArrayTruncate(&out->slots, 0);
    ArrayTruncate(&out->texArrays, 0);
    ArrayTruncate(&out->transforms, 0);
    for (uint32_t i = 0; i < n; ++i) {
        ArrayPush(&out->ops, GrMatMapFileOp(ReadU32(arrays[0] + 4 * i)));
        ArrayPush(&out->texArrays, GrMatMapFileTexArray(int32_t(ReadU32(arrays[1] + 4 * i))));
        ArrayPush(&out->transforms, int32_t(ReadU32(arrays[2] + 4 * i)));
        ArrayPush(&out->stageFlags, GrMatMapFileStageFlags(ReadU32(arrays[3] + 4 * i)));
        // Slots and transforms are stored as read; DescribePass checks them against the header and
        // the caller's map before use.
        ArrayPush(&out->slots, ReadU32(arrays[4] + 4 * i));
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Data and file entries
// ---------------------------------------------------------------------------
CGrMatData *GrMatDataFromMemory(uint32_t size, const void *data) {
    // The hash only finds candidates; size and bytes decide, as different data can share a hash.
    // The caller receives one reference, whether the data is new or found.
    const uint32_t hash = HashBytes(data, size);
    CGrMatData *found = MemoryData().Find(hash, [&](const CGrMatData *e) {
        return e->bytes.count == size && !memcmp(e->bytes.data, data, size);
    });
    if (!found) {
        found = new CGrMatData;
        GrMatArraySet(&found->bytes, static_cast<const uint8_t *>(data), size);
        found->hash = hash;
        found->inTable = 1;
        MemoryData().Add(hash, found);
    }
    found->AddRef();
    return found;
}

// Shares data by file name and returns it with one reference. isNew tells the caller that nobody
// has tried to open the file yet.
CGrMatData *GrMatDataFromFile(const char16_t *name, uint32_t *isNew) {
    const uint32_t hash = StrHashW(name);
    CGrMatFile *file = Files().Find(hash, [&](const CGrMatFile *e) { return StrCompareW(e->name, name) == 0; });
    *isNew = file ? 0 : 1;
    if (file) {
        // An entry in the table has live data, because the data deletes its entry when it goes.
        file->data->AddRef();
        return file->data;
    }
    auto *data = new CGrMatData;
    file = new CGrMatFile;
    file->name = StrDupW(name);
    file->hash = hash;
    file->data = data;
    // Set together with the push to the list below: without the flag LeaveLoading would not take
    // the entry out again.
    file->loading = 1;
    data->file = file;
    Files().Add(hash, file);
    ArrayPush(&Loading(), file);
    data->AddRef();
    return data;
}

void GrMatDataStartLoad(CGrMatData *data) {
    // When a named file cannot be opened, its entry is dropped and the data stays empty, so a
    // material over it resolves as invalid. A later creation with the same name finds no entry and
    // tries the file again.
    if (data->file && !GrMatFileLoad(data->file, 0)) {
        delete data->file;
        data->file = nullptr;
    }
}

// Afterwards the bytes are either loaded or will stay empty. Data from memory has no file entry
// and returns at once.
void GrMatDataWait(CGrMatData *data) {
    if (data->file)
        GrMatFileLoad(data->file, 1);
}

// Null for data from memory and for data whose file entry was dropped; callers then use another
// text.
const char16_t *GrMatDataName(const CGrMatData *data) {
    return data->file ? data->file->name : nullptr;
}

// One step of the load, called from creation, the frame poll and waiting users. Returns 0 in one
// case, a named file that cannot be opened; 1 may also mean that the read is pending or that the
// content was refused.
uint32_t GrMatFileLoad(CGrMatFile *file, uint32_t wait) {
    if (!file->loading)
        return 1;
    if (!file->open) {
        uint32_t error = 0;
        file->open = Ops().open(file->name, kFileRead, &error);
        if (!file->open) {
            // The failed entry leaves the list so that the frame poll does not try it again. An
            // archive file fails without a message here and keeps its entry.
            LeaveLoading(file);
            if (FileIdFromName(file->name))
                return 1;
            LogPrintfW(2, u"Material '%s' file not found", file->name);
            return 0;
        }
    }
    // The poll comes back next frame when the file is not ready; a waiting caller goes on and
    // reads it now.
    if (!wait && !Ops().isReadable(file->open))
        return 1;
    uint32_t size = 0;
    void *bytes = Ops().readAll(file->open, &size);
    const auto *b = static_cast<const uint8_t *>(bytes);
    const char *reason = nullptr;
    if (!bytes || size < 8)
        reason = "No or insufficient data";
    else if (ReadU32(b) != kSignature)
        reason = "Incorrect signature";
    else if (ReadU32(b + 4) != kVersion)
        reason = "Incorrect version";
    // Refused content leaves the data's bytes empty, so later chunk look-ups find nothing and the
    // header cannot be parsed.
    if (reason) {
        char16_t shown[260];
        ShownName(file->name, shown, 260);
        LogPrintfW(2, u"Failed to load material from '%s': %S", static_cast<const char16_t *>(shown), reason);
    } else {
        GrMatArraySet(&file->data->bytes, b, size);
        GrMarkRedraw();
    }
    // The bytes are given back before the close, as freeData needs the open file. This happens for
    // refused content too.
    if (bytes)
        Ops().freeData(file->open, bytes);
    Ops().close(file->open);
    file->open = nullptr;
    LeaveLoading(file);
    return 1;
}

void GrMaterialFrameUpdate() {
    // A copy: a finished entry leaves the list while it is walked.
    CArray<CGrMatFile *> pending;
    ArrayAssign(&pending, &Loading());
    // The copied pointers stay good during the walk because GrMatFileLoad takes entries off the
    // list but does not delete them.
    for (uint32_t i = 0; i < pending.count; ++i)
        GrMatFileLoad(pending.data[i], 0);
}

// ---------------------------------------------------------------------------
// The file implementation
// ---------------------------------------------------------------------------
namespace {

// Colour writes, dual light, the 0x8000 mapping and the stencil passes are
// not available to file materials.
bool FileFlagsAllowed(uint32_t publicFlags) {
    const uint32_t refused = 0x8 | 0x10 | 0x400 | 0x8000 | 0x100000 | 0x200000 | 0x400000;
    ASSERTMSG(!(publicFlags & refused), "flag not available to material files");
    return !(publicFlags & refused);
}

// Shared by materials with the same data, transform map and creation flags. The layers stay in the
// file's bytes and are read and packed anew for each pass description.
class CGrMatFileImpl : public CGrMatImpl {
public:
    ~CGrMatFileImpl() override;
    uint32_t DescribePass(uint32_t pass, uint32_t *capacities, GrStageRecord *records, uint32_t *lastPass) override;
    uint32_t TextureMask(uint32_t level) override {
        GrMatDataWait(data);
        if (!headerRead) {
            GrMatHeader header;
            headerRead = GrMatParseHeader(data, &header);
        }
        // Levels from 4 on use the last of the four masks.
        return data->textureMasks[level < 4 ? level : 3];
    }
    uint32_t IsFileBased() const override { return 1; }

    CGrMatData *data = nullptr;  // referenced
    CArray<uint32_t> transformMap;
    uint32_t headerRead = 0;
    // The verdict on the layers is kept after the first description, so the checks and their
    // message are not repeated for each pass.
    uint32_t layersChecked = 0, layersGood = 0;
};

GrMatTable<CGrMatFileImpl> &FileImpls() {
    static auto *t = new GrMatTable<CGrMatFileImpl>;
    return *t;
}

CGrMatFileImpl::~CGrMatFileImpl() {
    // Leaves the table before the data is released: the reference keeps the data's address, which
    // is part of the key, from being used again while this entry can be found.
    FileImpls().Remove(hash, this);
    data->Release();
}

// Describes one pass of stages from the file's layers, waiting for the file if needed. Returns 0
// when the layers are missing or failed the check.
uint32_t CGrMatFileImpl::DescribePass(uint32_t pass, uint32_t *capacities, GrStageRecord *records,
                                      uint32_t *lastPass) {
    GrMatDataWait(data);
    GrMatLayers layers;
    if (!GrMatReadLayers(data, &layers))
        return 0;
    if (!layersChecked) {
        // Layers from a file must meet everything the packer and the
        // completion of the records rely on before they are packed.
        layersChecked = 1;
        GrMatHeader header{};
        const uint32_t haveHeader = GrMatParseHeader(data, &header);
        uint32_t good = haveHeader && GrStageLayersPackable(layers.ops.count, layers.ops.data, layers.stageFlags.data);
        for (uint32_t i = 0; good && i < layers.ops.count; ++i) {
            const int32_t t = layers.transforms.data[i];
            // A slot is an index into the material's texture set. GrMatResolve makes a material
            // with fewer textures than the header names invalid, so a slot below the header's
            // count also lies inside the set of a valid one.
            if (layers.slots.data[i] >= header.textureCount)
                good = 0;
            // -1 means no transform. The sign is tested before the cast, which would turn a
            // negative value into a large index.
            if (t != -1 && (t < 0 || uint32_t(t) >= transformMap.count))
                good = 0;
        }
        layersGood = good;
        if (!good) {
            const char16_t *name = GrMatDataName(data);
            LogPrintfW(2, u"Material '%s' has texture layers that cannot be drawn", name ? name : u"(embedded)");
        }
    }
    if (!layersGood)
        return 0;
    const uint32_t n = layers.ops.count;
    for (uint32_t i = 0; i < n; ++i) {
        // The file's transform number becomes the caller's: with the map {5, 2}, 1 turns into 2. A
        // layer without the transform flag gets -1 whatever the file says. The layer lists are
        // local, so mapping them again for the next pass starts from the file's numbers.
        const int32_t t = layers.transforms.data[i];
        if (!(layers.stageFlags.data[i] & kGrStageTransform) || t == -1)
            layers.transforms.data[i] = -1;
        else
            layers.transforms.data[i] = int32_t(transformMap.data[t]);
        // The generated mark follows from the sign of the coordinate set and not from the file's
        // flags; a layer with ordinary coordinates loses the projected flag.
        if (layers.texArrays.data[i] < 0)
            layers.stageFlags.data[i] |= kGrStageGenerated;
        else
            layers.stageFlags.data[i] &= ~kGrStageProjected;
    }
    if (!GrStagePack(n, layers.ops.data, layers.stageFlags.data, pass, capacities, records, lastPass))
        return 0;
    // Completes the records that GrStagePack has just filled, so it has to come after it.
    GrMatFinishRecords(records, capacities[pass], {n, layers.texArrays.data, layers.transforms.data, layers.slots.data});
    return 1;
}

}  // namespace

// Finds or makes the implementation for this data, map and flags and returns it with one
// reference. Null when a flag is not available to file materials.
CGrMatImpl *GrMatFileImplGet(CGrMatData *data, uint32_t transformCount, const uint32_t *transforms,
                             uint32_t publicFlags) {
    if (!FileFlagsAllowed(publicFlags))
        return nullptr;
    uint32_t flags = 0;
    if (publicFlags & kGrMatTwoSided)
        flags |= kGrImplCullNone;
    if (publicFlags & kGrMatAlphaTest)
        flags |= kGrImplAlphaTest;
    if (publicFlags & kGrMatNoDepthWrite)
        flags |= 0x100;
    if (publicFlags & kGrMatNoDepthTest)
        flags |= 0x80;
    if (publicFlags & 0x4000)
        flags |= 0x1000;
    flags &= kGrImplEqualityMask;
    const size_t bytes = size_t(transformCount) * 4;
    uint32_t hash = HashBytes(transforms, transforms ? bytes : 0);
    // The data is compared by address; equal bytes or names already lead to the same data object.
    hash ^= uint32_t(uintptr_t(data)) ^ flags;
    CGrMatFileImpl *found = FileImpls().Find(hash, [&](const CGrMatFileImpl *e) {
        // The stored flags are masked because GrMatResolve adds the header's flags to them later.
        // Those bits lie outside the mask, so a resolved implementation still matches a new
        // request.
        return e->data == data && (e->implFlags & kGrImplEqualityMask) == flags &&
               e->transformMap.count == transformCount && (!bytes || !memcmp(e->transformMap.data, transforms, bytes));
    });
    if (found) {
        found->AddRef();
        return found;
    }
    auto *impl = new CGrMatFileImpl;
    data->AddRef();
    impl->data = data;
    GrMatArraySet(&impl->transformMap, transforms, transforms ? transformCount : 0);
    impl->implFlags = flags;
    uint32_t largest = 0;
    for (uint32_t i = 0; i < impl->transformMap.count; ++i) {
        // One more than the highest index: the map {5, 2} gives 6. An index of 0xFFFFFFFF wraps to
        // 0 and does not count.
        if (impl->transformMap.data[i] + 1 > largest)
            largest = impl->transformMap.data[i] + 1;
    }
    impl->texTransformRange = largest;
    impl->hash = hash;
    FileImpls().Add(hash, impl);
    impl->AddRef();
    return impl;
}

// Brings the header's values into the material and its implementation, waiting for the file if
// needed. The material's implementation must be a file one, as the cast is unchecked.
void GrMatResolve(CGrMaterial *material) {
    if (material->resolved)
        return;
    // Set before the work, so a material that fails stays invalid and is not parsed again.
    material->resolved = 1;
    auto *impl = static_cast<CGrMatFileImpl *>(material->impl);
    CGrMatData *data = impl->data;
    GrMatDataWait(data);
    GrMatHeader header{};
    if (!GrMatParseHeader(data, &header)) {
        material->valid = 0;
        return;
    }
    // The parse has filled the texture masks, so TextureMask need not do it again.
    impl->headerRead = 1;
    const char16_t *name = GrMatDataName(data);
    const uint32_t have = material->textureSet->textures.count;
    if (header.textureCount != have) {
        LogPrintf(0, "Material expected %u textures but got %u.", header.textureCount, have);
        // Too few textures would leave layer slots without an entry, so the material is invalid.
        // Extra ones give a message alone: a header count of 3 accepts 4 textures but not 2.
        if (have < header.textureCount)
            material->valid = 0;
    }
    // A difference in texture types is reported and the material stays valid.
    if (header.textureTypes != material->textureSet->collageMask) {
        if (name)
            LogPrintfW(2, u"Material '%s' texture types 0x%x don't match collage 0x%x!", name, header.textureTypes,
                       material->textureSet->collageMask);
        else
            LogPrintf(2, "Embedded material texture types 0x%x don't match collage 0x%x!", header.textureTypes,
                      material->textureSet->collageMask);
    }
    const uint32_t indices = impl->transformMap.count;
    if (header.texTransformRange != indices) {
        LogPrintfW(0, u"Material %s expected %u texture transform indices but got %u.", name ? name : u"(embedded)",
                   header.texTransformRange, indices);
        // As with the textures, a short map makes the material invalid and a long one does not.
        if (indices < header.texTransformRange)
            material->valid = 0;
    }
    material->sortOrder = header.sortOrder;
    // Added and not assigned: the creation flags must stay. The implementation may be shared, and
    // a second material over it adds the same bits again.
    impl->implFlags |= header.implFlags;
    impl->texArrayRange = header.texArrayRange;
}

// Gives the back end a chunk, starting at its tag, and the implementation's flags and map. The
// three outputs may be null; they are filled even when the chunk is not found, but not when the
// implementation is missing or not a file one.
const void *DdiFindMaterialChunk(uint32_t implementationId, uint32_t tag, uint32_t *flags, uint32_t *transformCount,
                                 const uint32_t **transformMap) {
    auto *impl = static_cast<CGrMatImpl *>(GrIdLookup(kGrIdMatImpl, implementationId));
    if (!impl || !impl->IsFileBased()) {
        ASSERTMSG(impl == nullptr, "only file materials have chunks");
        return nullptr;
    }
    auto *file = static_cast<CGrMatFileImpl *>(impl);
    GrMatDataWait(file->data);
    if (flags)
        *flags = impl->implFlags;
    if (transformCount)
        *transformCount = file->transformMap.count;
    if (transformMap)
        *transformMap = file->transformMap.data;
    return GrMatFindChunk(file->data->bytes.count, file->data->bytes.data, tag);
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------
namespace {

// Takes over the caller's reference to data and gives it up on each path. On failure that may have
// been the last one, so the caller must not use data afterwards unless it holds another.
CGrMaterial *CreateOverData(CGrMatData *data, uint32_t textureCount, const HGrTexture *textures,
                            uint32_t transformCount, const uint32_t *transforms, uint32_t flags) {
    CArray<CIGrTexture *> objects;
    CGrMatTextureSet *set = nullptr;
    if (GrMatResolveTextures(textureCount, textures, &objects))
        set = GrMatTextureSetGet(textureCount, objects.data);
    CGrMatImpl *impl = set ? GrMatFileImplGet(data, transformCount, transforms, flags) : nullptr;
    data->Release();  // the implementation holds its own reference
    if (!impl) {
        // Without an implementation no material takes over the texture set, so its reference is
        // returned here.
        if (set)
            set->Release();
        return nullptr;
    }
    return GrMatMaterialGet(set, impl, flags, 2);
}

}  // namespace

HGrMaterial GrMaterialCreateFromMemory(uint32_t size, const void *data, uint32_t textureCount,
                                       const HGrTexture *textures, uint32_t transformCount,
                                       const uint32_t *transforms, uint32_t flags) {
    ASSERT(PropIsInteractive());
    if (!size || !data || (textureCount && !textures) || (transformCount && !transforms)) {
        ASSERTMSG(false, "a memory material needs its bytes, textures and transform indices");
        return nullptr;
    }
    // Tested before any data is made, so a refused call leaves nothing to undo.
    if (!FileFlagsAllowed(flags))
        return nullptr;
    CGrMaterial *m = CreateOverData(GrMatDataFromMemory(size, data), textureCount, textures, transformCount,
                                    transforms, flags);
    if (!m)
        return nullptr;
    // The bytes are already here, so the header is read now. A shared material that was resolved
    // earlier returns from this at once.
    GrMatResolve(m);
    return GrMatMakeHandle(m);
}

HGrMaterial GrMaterialCreateFromFile(const char16_t *name, uint32_t textureCount, const HGrTexture *textures,
                                     uint32_t transformCount, const uint32_t *transforms, uint32_t flags) {
    ASSERT(PropIsInteractive());
    if (!name || (textureCount && !textures) || (transformCount && !transforms)) {
        ASSERTMSG(false, "a file material needs its name, textures and transform indices");
        return nullptr;
    }
    if (!FileFlagsAllowed(flags))
        return nullptr;
    uint32_t isNew = 0;
    CGrMatData *data = GrMatDataFromFile(name, &isNew);
    // CreateOverData releases the reference that came with the data; this second one keeps it
    // alive for the load below, even when the creation fails.
    data->AddRef();  // kept across the creation for the first read
    CGrMaterial *m = CreateOverData(data, textureCount, textures, transformCount, transforms, flags);
    // The load starts only for a new entry whose material exists. After a failed creation the
    // release below can drop the new data unread. A file that cannot be found still yields a
    // handle, and its material turns out invalid when it is resolved.
    if (m && isNew)
        GrMatDataStartLoad(data);
    data->Release();
    return m ? GrMatMakeHandle(m) : nullptr;
}
