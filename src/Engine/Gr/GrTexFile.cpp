// Texture files and the two name caches (2D and cube). A texture opened by
// name exists at once; its file is read when it can be (an archive file may
// still be arriving), by a per-frame pass that reads at most about 64 KB per
// cache. A file that is missing or cannot be decoded leaves the 4x4
// placeholder behind, logged once.
#include <cstring>
#include <unordered_map>

#include "Base/files/File.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrTexInt.h"

namespace {

// An entry is tried again once this many passes have gone by since its stamp: stamped at pass 5,
// it is due at pass 15.
constexpr uint32_t kRetryPasses = 10;
// Compared only after a file has been read, so a pass can overshoot. Files of 40000 and 30000
// bytes are both read, and the pass stops at 70000; one large file is read whole.
constexpr uint32_t kPassBytes = 65535;

void CloseFile(HFile file) {
    HandleClose(HandleOf(file));
}

constexpr GrTexFileOps kFileLayer = {FileOpen, FileIsReadable, FileReadAll, FileFreeData, CloseFile};
// All file access in Load and in the entry's destructor goes through this pointer. An open file is
// closed through the table current at that time, so the table should change only while no entry
// has a file open.
const GrTexFileOps *g_ops = &kFileLayer;

struct NameCache;

}  // namespace

// One named file and the data it fills. Being in the table (found by name) and in the pending list
// (still to be read) are independent: a new entry is in both, a finished one only in the table,
// and one whose texture was taken for writing during loading only in the list. An open file
// implies that the entry is pending, since Load closes it before unlinking.
class CIGrTextureFile {
public:
    virtual ~CIGrTextureFile();

    char16_t *name = nullptr;
    // 1 when the texture has mip levels, 0 with GR_TEX_NO_MIPS. The same name opened both ways
    // gives two entries with separate data.
    uint32_t keyBit = 0;
    uint32_t stamp = 0;
    CIGrTextureData *data = nullptr;
    HFile open = nullptr;
    uint32_t hash = 0;
    bool inTable = false;
    bool inPending = false;
    CIGrTextureFile *prev = nullptr, *next = nullptr;  // the pending-load list
    NameCache *cache = nullptr;
};

namespace {

struct Messages {
    StrFormatW<const char16_t *> notFound, unrecognized, tooSmall, notPowerOfTwo;
};

struct NameCache {
    NameCache(bool isCube, const Messages &texts) : cube(isCube), messages(texts) {}
    bool cube;
    Messages messages;
    // Keyed by name hash xor keyBit, and a multimap because different names can meet on one key:
    // hash 6 with bit 1 and hash 7 with bit 0 both give 7.
    std::unordered_multimap<uint32_t, CIGrTextureFile *> table;
    CIGrTextureFile *head = nullptr, *tail = nullptr;
    uint32_t pass = 0;
};

// Created on first use and never deleted, so the cache pointer in an entry stays valid even for
// entries destroyed during program exit.
NameCache &Cache2d() {
    static NameCache *c = new NameCache(false,
                                        Messages{u"Texture '%s' file not found", u"Texture '%s' format unrecognized",
                                         u"Texture '%s' dimensions too small",
                                         u"Texture '%s' dimensions not a power of two"});
    return *c;
}

NameCache &CacheCube() {
    static NameCache *c = new NameCache(true,
                                        Messages{u"Cube texture '%s' file not found",
                                         u"Cube texture '%s' format unrecognized",
                                         u"Cube texture '%s' dimensions too small",
                                         u"Cube texture '%s' dimensions not a power of two"});
    return *c;
}

void PendingUnlink(CIGrTextureFile *e) {
    if (!e->inPending)
        return;
    // Each conditional picks the neighbour's link or, at an end of the list, the cache's own.
    // Removing the sole entry thus sets both head and tail to null.
    NameCache &c = *e->cache;
    (e->prev ? e->prev->next : c.head) = e->next;
    (e->next ? e->next->prev : c.tail) = e->prev;
    e->prev = e->next = nullptr;
    e->inPending = false;
}

void PendingAppend(CIGrTextureFile *e) {
    // Unlinking first lets this serve as a move to the tail for an entry already queued, without
    // linking it twice.
    PendingUnlink(e);
    NameCache &c = *e->cache;
    e->prev = c.tail;
    (c.tail ? c.tail->next : c.head) = e;
    c.tail = e;
    e->inPending = true;
}

void TableRemove(CIGrTextureFile *e) {
    if (!e->inTable)
        return;
    // The key may be shared by other entries, so the one to erase is found by its pointer. Erasing
    // by key would drop them too.
    auto range = e->cache->table.equal_range(e->hash);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == e) {
            e->cache->table.erase(it);
            break;
        }
    }
    e->inTable = false;
}

CIGrTextureFile *Find(NameCache &c, const char16_t *name, uint32_t keyBit) {
    const uint32_t hash = StrHashW(name) ^ keyBit;
    auto range = c.table.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        CIGrTextureFile *e = it->second;
        if (e->keyBit == keyBit && StrCompareNoCaseW(e->name, name) == 0)
            return e;
    }
    return nullptr;
}

CIGrTextureFile *NewEntry(NameCache &c, const char16_t *name, uint32_t keyBit, CIGrTextureData *data) {
    auto *e = new CIGrTextureFile;
    e->name = StrDupW(name);
    e->keyBit = keyBit;
    // Stamped with the current pass because FirstLoad tries the file straight away; the passes
    // need not look at it again until the retry interval is over.
    e->stamp = c.pass;
    e->data = data;
    e->cache = &c;
    e->hash = StrHashW(name) ^ keyBit;
    c.table.emplace(e->hash, e);
    e->inTable = true;
    PendingAppend(e);
    return e;
}

// The missing or unreadable file: logged by its archive id or its path, and
// the placeholder in place of the data.
void Fail(CIGrTextureFile *e, const StrFormatW<const char16_t *> &message) {
    // Declared outside the if because name may point into it when the message is logged.
    char16_t shown[32];
    const char16_t *name = e->name;
    if (const uint32_t id = FileIdFromName(e->name)) {
        StrPrintfW(shown, 32, u"%#08x", id);
        name = shown;
    }
    LogPrintfW(2, message, name);
    CIGrTextureData *d = e->data;
    if (d->image)
        return;  // data already there (a retried read): keep it
    // Marks the data as a placeholder. GrTextureCreateFromFile checks this so that it does not
    // queue a reload for a file that already failed.
    d->valid = 0;
    if (e->cache->cube) {
        ImgCubeImage cube = ImgCreateCube(kImgFmtDxt1, {4, 4}, 1);
        for (uint32_t face = 0; face < 6; ++face)
            memcpy(cube[face][0], kGrTexPlaceholderBlock, 8);
        static_cast<CIGrTextureCubeData *>(d)->SetData(cube, kImgFmtDxt1, {4, 4}, 1, 0, 0);
        ImgDestroy(cube);
    } else {
        ImgImage block = ImgCreate(kImgFmtDxt1, {4, 4}, 1, nullptr);
        memcpy(block[0], kGrTexPlaceholderBlock, 8);
        static_cast<CIGrTexture2dData *>(d)->SetData(block, kImgFmtDxt1, {4, 4}, 1, 0, 0);
        ImgDestroy(block);
    }
}

bool PowerOfTwo(uint32_t v) {
    return v && !(v & (v - 1));
}

// One try at reading an entry's file: false only when an ordinary file is
// missing (the placeholder is then in place).
bool Load(CIGrTextureFile *e, uint32_t force, uint32_t *bytes) {
    // An entry outside the list has already been read, so a repeated call succeeds without
    // touching the file.
    if (!e->inPending)
        return true;
    NameCache &c = *e->cache;
    // The file stays open between tries when its contents are not readable yet, so a later try
    // continues at the check below.
    if (!e->open) {
        uint32_t error = 0;
        e->open = g_ops->open(e->name, kFileRead, &error);
        if (!e->open) {
            if (FileIdFromName(e->name))
                return true;  // an archive file that has not arrived yet
            Fail(e, c.messages.notFound);
            return false;
        }
        PendingAppend(e);
    }
    // With force set the check is skipped and the read happens at once, which LoadNow relies on to
    // have the data before it returns.
    if (!force && !g_ops->isReadable(e->open))
        return true;
    uint32_t size = 0;
    void *data = g_ops->readAll(e->open, &size);
    if (bytes)
        *bytes += size;
    void *image = nullptr;
    ImgFormat format = kImgFmtNone;
    ImgSize dimensions{0, 0};
    uint32_t levels = 0;
    int ok;
    if (c.cube) {
        ImgCubeImage cube = nullptr;
        ok = GrImageReadCubeDds(size, data, {&cube, &format, &dimensions, &levels});
        image = cube;
    } else {
        ImgImage flat = nullptr;
        ok = GrImageReadMemory(size, data, &flat, nullptr, &format, &dimensions, &levels);
        image = flat;
    }
    ASSERT((ok != 0) == (image != nullptr));
    // The bytes go back before the file is closed, because freeData takes the open handle.
    if (data)
        g_ops->freeData(e->open, data);
    g_ops->close(e->open);
    e->open = nullptr;
    // The read is over whatever the outcome, so the entry leaves the list before the image is
    // judged. A file that cannot be decoded is therefore never retried by the passes; its entry
    // stays in the table, and later opens share the placeholder.
    PendingUnlink(e);

    // The order of the tests matters: dimensions mean something only with an image, and size comes
    // before shape. A 2x2 image is too small though a power of two, while 6x6 passes the size test
    // and fails the next, as 6 & 5 is 4.
    const StrFormatW<const char16_t *> *error = nullptr;
    if (!image)
        error = &c.messages.unrecognized;
    else if (dimensions.width <= 3 || dimensions.height <= 3)
        error = &c.messages.tooSmall;
    else if (!PowerOfTwo(dimensions.width) || !PowerOfTwo(dimensions.height))
        error = &c.messages.notPowerOfTwo;
    if (error) {
        Fail(e, *error);
        ImgDestroy(image);
        return true;
    }
    // The last argument hands the image over, so unlike the error path this one does not destroy
    // it.
    uint32_t accepted;
    if (c.cube)
        accepted = static_cast<CIGrTextureCubeData *>(e->data)
                       ->SetData(static_cast<ImgCubeImage>(image), format, dimensions, levels, levels, 1);
    else
        accepted = static_cast<CIGrTexture2dData *>(e->data)
                       ->SetData(static_cast<ImgImage>(image), format, dimensions, levels, levels, 1);
    ASSERTMSG(accepted, "a decoded texture file refused its own image");
    return true;
}

void Pass(NameCache &c) {
    ++c.pass;
    uint32_t bytes = 0;
    // The loop ends even if nothing can be read: each entry tried is stamped with this pass and
    // moved to the tail, so once it is back at the head its age is 0.
    while (CIGrTextureFile *e = c.head) {
        // Unsigned subtraction keeps the age right when the counter wraps: pass 8 minus stamp
        // 0xFFFFFFFE is 10.
        if (c.pass - e->stamp < kRetryPasses)
            break;
        e->stamp = c.pass;
        PendingAppend(e);
        if (!Load(e, 0, &bytes)) {
            // An ordinary file gone since it was first opened: the
            // placeholder stays and the entry goes, as at a first open.
            CIGrTextureData *d = e->data;
            // Cleared before the entry is deleted, or the data would keep a pointer to freed
            // memory. The entry is still pending here, and its destructor unlinks it.
            d->file = nullptr;
            GrTexFileDestroy(e);
        }
        if (bytes > kPassBytes)
            break;
    }
}

}  // namespace

// Works from any state, because both removals do nothing for an entry that is not a member. That
// lets an entry be destroyed while its file is still waiting.
CIGrTextureFile::~CIGrTextureFile() {
    if (open)
        g_ops->close(open);
    TableRemove(this);
    PendingUnlink(this);
    MemFree(name);
}

void GrTexFileDestroy(CIGrTextureFile *file) {
    delete file;
}

// Returns the real file functions whatever g_ops points to at the time.
const GrTexFileOps *GrFileLayer() {
    return &kFileLayer;
}

#if VD_TEST_BUILD
void GrTexSetFileOpsForTest(const GrTexFileOps *ops) {
    g_ops = ops ? ops : &kFileLayer;
}
#endif

// Meant to run once per frame: each call advances the 2D cache's pass counter, so the retry
// interval is counted in calls.
void GrTextureLoadPass() {
    Pass(Cache2d());
}

void GrTextureCubeLoadPass() {
    Pass(CacheCube());
}

// ---------------------------------------------------------------------------
// The data's side
// ---------------------------------------------------------------------------
void CIGrTexture2dData::LoadNow() {
    if (file && file->open)
        Load(file, 1, nullptr);
}

// Does nothing for a file that is not open yet, such as one still arriving, or for one already
// read; the data then stays as it is. Load sets loaded through SetData.
void CIGrTextureCubeData::LoadNow() {
    if (file && file->open)
        Load(file, 1, nullptr);
}

void CIGrTexture2dData::Reload(uint32_t force) {
    ASSERTMSG(file, "reload of a texture without a file");
    if (!file)
        return;
    // Any image in place stays until the new read. If that read fails, Fail finds the image and
    // keeps it instead of putting the placeholder there.
    loaded = 0;
    PendingAppend(file);
    if (force) {
        LoadNow();
        GrDebugTrace("GrTex2d", __LINE__,
                     "CIGrTexture2dData::Reload() Forcing reload of texture data from file '%s'");
    }
}

// Returns 0 while the data has several users, who must not see the edit. Otherwise it cuts the tie
// to the name, so that a later open by that name reads the file afresh instead of finding edited
// pixels.
uint32_t CIGrTexture2dData::PrepareWrite() {
    if (users > 1)
        return 0;
    if (file) {
        if (file->inPending) {
            TableRemove(file);  // it still fills the texture
        } else {
            GrTexFileDestroy(file);
            file = nullptr;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Opening by name
// ---------------------------------------------------------------------------
namespace {

// The entry of (name, mips bit), or a new one on data made by make (then
// *created is set).
CIGrTextureData *Open(NameCache &c, const char16_t *name, uint32_t flags, CIGrTextureData *(*make)(uint32_t),
                      CIGrTextureFile **created) {
    const uint32_t keyBit = flags & GR_TEX_NO_MIPS ? 0 : 1;
    *created = nullptr;
    // On a hit, flags beyond the mips bit play no part; the callers merge them into the shared
    // data themselves.
    if (CIGrTextureFile *e = Find(c, name, keyBit))
        return e->data;
    CIGrTextureData *d = make(flags);
    *created = NewEntry(c, name, keyBit, d);
    return d;
}

// A new entry's first try: it becomes the texture's file, or goes when an
// ordinary file is missing.
void FirstLoad(CIGrTextureFile *created, CIGrTextureData *d) {
    if (!created)
        return;
    // The data's file pointer is set only after the try. On failure the entry leaves the table
    // too, so the next open of that name looks for the file again, while this texture keeps its
    // placeholder.
    if (Load(created, 0, nullptr))
        d->file = created;
    else
        GrTexFileDestroy(created);
}

CIGrTextureData *Make2d(uint32_t flags) {
    return new CIGrTexture2dData(flags);
}

CIGrTextureData *MakeCube(uint32_t flags) {
    return new CIGrTextureCubeData(flags);
}

}  // namespace

HGrTexture GrTextureCreateFromFile(const char16_t *name, uint32_t flags) {
    ASSERTMSG(name, "texture file without a name");
    ASSERTMSG(!(flags & GR_TEX_TAKE_IMAGE), "no image to hand over when opening a file");
    if (!name)
        return nullptr;
    CIGrTextureFile *created;
    auto *d = static_cast<CIGrTexture2dData *>(Open(Cache2d(), name, flags, Make2d, &created));
    if (!created) {
        // Existing data was allowed to drop its pixels, and this caller needs them. If they are
        // gone, the file is queued for another read, but only for valid data, as a placeholder has
        // nothing better to fetch.
        if ((d->flags & GR_TEX_DROP_COPY) && (flags & (GR_TEX_KEEP_COPY | GR_TEX_EDITABLE))) {
            if (d->valid && !d->image && d->file)
                d->Reload(0);
            d->flags &= ~GR_TEX_DROP_COPY;
        }
        d->flags |= flags;
    }
    // An editable open always gets a reference of its own, so its edits can be told apart from
    // other users; the rest share the primary reference when there is one.
    CIGrTexture *reference = (flags & GR_TEX_EDITABLE) || !d->primary
                                 ? new CIGrTexture(d, !(flags & GR_TEX_EDITABLE))
                                 : d->primary;
    // Made before the first load, so that the data is already held by a handle when FirstLoad
    // deletes the entry of a missing file.
    HGrTexture handle = GrTextureMakeHandle(reference);
    FirstLoad(created, d);
    return handle;
}

HGrTextureCube GrTextureCubeCreateFromFile(const char16_t *name, uint32_t flags) {
    ASSERTMSG(name, "texture file without a name");
    ASSERTMSG(!(flags & (GR_TEX_TAKE_IMAGE | GR_TEX_CURSOR | GR_TEX_EDITABLE)), "cube texture flags");
    if (!name)
        return nullptr;
    CIGrTextureFile *created;
    CIGrTextureData *d = Open(CacheCube(), name, flags, MakeCube, &created);
    if (!created)
        d->flags |= flags;
    // Opens of the same cube share one primary reference, since no cube is edited and none needs
    // its own.
    CIGrTexture *reference = d->primary ? d->primary : new CIGrTexture(d, 1);
    ASSERT(PropIsInteractive());
    HGrTextureCube handle = GrTextureCubeMakeHandle(reference);
    FirstLoad(created, d);
    return handle;
}
