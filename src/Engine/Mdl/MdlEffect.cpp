// Material effects: the two loaded effect sets (archive models and disk
// models), the effect key of an instance and its changes, the look-up of an
// effect key's extra stages and the effect constants of a set.
//
// Everything read from an effect file goes through the bounded reader, so a
// file that passed its check but is used in ways the check does not cover
// (a source kind, a source index) still never reads outside its bytes.
//
// Thread rules: the game's event context's thread only.
#include <cstring>
#include <string>

#include "Base/os/OsPath.h"
#include "Base/os/Path.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

// Counts characters without the terminator, so the buffers in MdlArtRoot are one longer. It also
// caps the relative path read from a file and the combined path.
constexpr uint32_t kArtRootChars = 260;

MdlEffectSet g_archiveSet, g_diskSet;

// The texture of table entry i: an archive file id, or a path below the
// art root that may not leave it.
HGrTexture LoadTableTexture(const QmetReader &r, uint32_t flags, uint64_t table, uint64_t i) {
    // Bit 0 of flags decides how the 4-byte entry is read: set, it is a file id; clear, it is a
    // relative reference to a wide string.
    uint32_t id = 0;
    r.U32(table + 4 * i, &id);
    if (flags & 1) {
        if (id == 0 || id > kFileMaxId)
            return nullptr;
        char16_t name[3];
        FileIdToName(id, name);
        return GrTextureCreateFromFile(name, 0);
    }
    uint64_t at;
    if (!r.Rel(table + 4 * i, &at) || !r.Wide(at, kArtRootChars))
        return nullptr;
    std::u16string relative;
    // The loop has no bound of its own and relies on the Wide check above having passed. Units are
    // put together low byte first, so bytes 0x41 0x00 give 0x0041.
    for (; r.base[at] || r.base[at + 1]; at += 2)
        relative.push_back(char16_t(r.base[at] | r.base[at + 1] << 8));
    std::u16string root, path;
    // A combined path that would itself read as a file id name is refused, so a disk entry cannot
    // end up naming an archive file.
    if (!MdlArtRoot(&root) || !MdlCombinedName((root + u"x").c_str(), relative.c_str(), &path) ||
        FileIdFromName(path.c_str()) || path.size() > kArtRootChars)
        return nullptr;
    return GrTextureCreateFromFile(path.c_str(), 0);
}

// Needs set->bytes filled already. One texture that fails to load fails the whole set; those
// pushed before it stay in the vector, and ModelEffectsInitialize closes them through
// MdlEffectSetEmpty.
bool LoadTextures(MdlEffectSet *set) {
    const QmetReader r = QmetReaderOf(set->bytes);
    uint32_t flags = 0, count = 0, colours = 0;
    uint64_t table, colourTable;
    r.U32(kQmetFlags, &flags);
    r.U32(kQmetTextureCount, &count);
    r.U32(kQmetColourCount, &colours);
    if (!r.Table(kQmetTextureTable, count, 4, &table) || !r.Table(kQmetColourTable, colours, 4, &colourTable))
        return false;
    for (uint64_t i = 0; i < count; ++i) {
        HGrTexture t = LoadTableTexture(r, flags, table, i);
        if (!t)
            return false;
        set->textures.push_back(t);
    }
    for (uint64_t i = 0; i < colours; ++i) {
        uint32_t colour = 0;
        r.U32(colourTable + 4 * i, &colour);
        set->colours.push_back(GrBuildColorTexture(colour));
    }
    return true;
}

// The index of key in the ascending key table, or -1.
int64_t FindKey(const QmetReader &r, uint32_t key) {
    uint32_t count = 0;
    uint64_t table;
    if (!r.U32(kQmetKeyCount, &count) || !r.Table(kQmetKeyTable, count, 4, &table))
        return -1;
    uint64_t lo = 0, hi = count;
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        uint32_t v = 0;
        r.U32(table + 4 * mid, &v);
        if (v < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    uint32_t v;
    // lo equals count when every key is smaller, so the bound is tested before the entry is read.
    if (lo < count && r.U32(table + 4 * lo, &v) && v == key)
        return int64_t(lo);
    return -1;
}

// The place of id among the descending key bytes: the first byte not
// greater than it, 4 when none.
uint32_t KeyPlace(const uint8_t *bytes, uint32_t id) {
    uint32_t lo = 0, hi = 4;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (bytes[mid] > id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Byte 0 is the lowest byte of the key and holds the largest id: key 0x0305 becomes 5, 3, 0, 0.
// KeyWord is the exact inverse.
void KeyBytes(uint32_t key, uint8_t *bytes) {
    for (uint32_t i = 0; i < 4; ++i)
        bytes[i] = uint8_t(key >> (8 * i));
}

uint32_t KeyWord(const uint8_t *bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// The instance's sets after its key changed.
void Reacquire(MdlInstance *I, bool added) {
    const uint32_t transformSlot = MdlTransformSlot(I);
    // Acquire receives the address of I->flags, so the flag tests below must come after it. The
    // constants also have to wait, as they are looked up through the set acquired here.
    MdlMaterialSetAcquire(I->mesh, MdlOpaqueKey(I), I->slots, transformSlot, &I->opaque, &I->flags);
    MdlApplyEffectConstants(I, I->opaque);
    // Part colour and projection transform are applied again only after an addition, and before
    // the sets are handed to the model.
    if (added) {
        if (I->flags & kMdlInstPartColouring)
            MdlApplyPartColour(I);
        if (I->flags & 0x800)
            MdlApplyProjectionTransform(I, transformSlot);
    }
    MdlHandSetsToModel(I);
}

}  // namespace

MdlEffectSet *MdlEffectSetArchive() {
    return &g_archiveSet;
}

MdlEffectSet *MdlEffectSetDisk() {
    return &g_diskSet;
}

MdlEffectSet *MdlEffectSetOf(const MdlMeshRecord *mesh) {
    return (mesh->flags & kMdlMeshFlagFromDisk) ? &g_diskSet : &g_archiveSet;
}

// Closes the handles before dropping the vectors that hold them. The null header marks the set as
// not loaded, which MdlEffectFindStages and MdlApplyEffectConstants test first. Calling it on an
// empty set does nothing harmful, and ModelEffectsInitialize counts on that.
void MdlEffectSetEmpty(MdlEffectSet *set) {
    for (HGrTexture t : set->textures) {
        if (t)
            HandleClose(HandleOf(t));
    }
    for (HGrTexture t : set->colours) {
        if (t)
            HandleClose(HandleOf(t));
    }
    set->textures.clear();
    set->colours.clear();
    ArrayDestroy(&set->bytes);
    set->header = nullptr;
}

bool MdlArtRoot(std::u16string *root) {
    char16_t buffer[kArtRootChars + 1];
    // The environment's folder wins; the art folder under the program's directory is used only
    // when that look-up fails.
    if (!OsGetFolderFromEnv("ArtRoot", nullptr, buffer, kArtRootChars + 1)) {
        char16_t program[kArtRootChars + 1];
        if (!PathGetProgramDir(program, kArtRootChars + 1) || !PathCombine(buffer, program, u"art\\", kArtRootChars + 1))
            return false;
    }
    *root = buffer;
    return root->size() <= kArtRootChars;
}

uint32_t ModelEffectsInitialize(MdlEffectSet *set, FileName name) {
    MdlEffectSetEmpty(set);
    const uint8_t *header = nullptr;
    bool ok = QmetLoad(name, &set->bytes, &header) != 0;
    if (ok) {
        QmetConvertStages(header, set->bytes.count);
        // The converted words must leave the file's structure as checked.
        ok = QmetValidate(&set->bytes, &header) && LoadTextures(set);
    }
    if (!ok) {
        LogPrintf(2, "ModelEffectsInitialize() failed on file '%S'", MdlDisplayName(name).c_str());
        MdlEffectSetEmpty(set);
        return 0;
    }
    // Set only once everything has loaded, so a set with a header always has its textures and
    // colours too.
    set->header = header;
    return 1;
}

void ModelEffectsLoad(uint32_t fileId, const char16_t *diskPath) {
    // Both sets are emptied even when only one is given, so a zero fileId or null diskPath leaves
    // that set unloaded.
    MdlEffectSetEmpty(&g_archiveSet);
    MdlEffectSetEmpty(&g_diskSet);
    if (fileId) {
        char16_t name[3];
        FileIdToName(fileId, name);
        ModelEffectsInitialize(&g_archiveSet, name);
    }
    if (diskPath)
        ModelEffectsInitialize(&g_diskSet, diskPath);
}

// Appends the key's stages to the caller's arrays, starting at *count, and returns 1 if the key
// has a record. The texture handles stay owned by the set. A 0 from inside the loop leaves *count
// advanced past the stages already written, while the material flags and record are written only
// on success.
uint32_t MdlEffectFindStages(const MdlEffectSet *set, uint32_t key, uint32_t *count, HGrTexture *textures,
                             uint32_t *ops, uint32_t *stageFlags, int32_t *slots, int32_t *values,
                             uint32_t transformSlot, uint32_t *materialFlags, const uint8_t **record) {
    if (!set->header)
        return 0;
    const QmetReader r = QmetReaderOf(set->bytes);
    const int64_t k = FindKey(r, key);
    uint64_t table, at;
    uint32_t keys = 0, recordFlags = 0, n = 0;
    if (k < 0 || !r.U32(kQmetKeyCount, &keys) || !r.Table(kQmetStageTable, keys, 4, &table) ||
        !r.Rel(table + 4 * uint64_t(k), &at) || !r.U32(at, &recordFlags) || !r.U32(at + 4, &n))
        return 0;
    uint64_t arrays[5];
    for (uint32_t w = 0; w < 5; ++w) {
        // Five parallel arrays of n words each, referenced from offsets 8 to 24 of the record: op,
        // source, index, flags and slot.
        if (!r.Table(at + 8 + 4 * w, n, 4, &arrays[w]))
            return 0;
    }
    // The arrays hold 16 stages in total, including those present on entry. Further stages are
    // dropped and the call still succeeds.
    for (uint64_t j = 0; j < n && *count < 16; ++j) {
        uint32_t op = 0, source = 0, index = 0, flags = 0, slot = 0;
        r.U32(arrays[0] + 4 * j, &op);
        r.U32(arrays[1] + 4 * j, &source);
        r.U32(arrays[2] + 4 * j, &index);
        r.U32(arrays[3] + 4 * j, &flags);
        r.U32(arrays[4] + 4 * j, &slot);
        HGrTexture texture = nullptr;
        // Source 0 picks a colour texture, 1 a loaded texture, and 2 leaves the stage with a null
        // texture.
        if (source == 0 || source == 1) {
            const std::vector<HGrTexture> &from = source == 0 ? set->colours : set->textures;
            // An index past the table is the file's fault: no effect.
            if (index >= from.size())
                return 0;
            texture = from[index];
        } else if (source != 2) {
            return 0;
        }
        const uint32_t i = (*count)++;
        textures[i] = texture;
        ops[i] = op;
        stageFlags[i] = flags;
        // Slots from -3 up pass unchanged; lower ones become -1. The word 0xFFFFFFFE stays -2,
        // while 0xFFFFFFFB, which is -5, becomes -1.
        slots[i] = int32_t(slot) < -3 ? -1 : int32_t(slot);
        values[i] = (recordFlags & 2) ? int32_t(transformSlot) : 0;
    }
    if (recordFlags & 1)
        *materialFlags |= 0x1000;
    if (recordFlags & 2)
        *materialFlags |= 0x800;
    if (record)
        *record = r.base + at;
    return 1;
}

void MdlApplyEffectConstants(MdlInstance *I, MdlMaterialSet *set) {
    ASSERTMSG(set && I->opaque, "MdlApplyEffectConstants: no material set");
    if (!set || !I->model)
        return;
    const MdlEffectSet *effects = MdlEffectSetOf(I->mesh);
    // The set's entries point into the file it was built from; a file
    // loaded since is not the one they point into.
    if (!effects->header || set->effectFile != effects->header)
        return;
    const QmetReader r = QmetReaderOf(effects->bytes);
    uint64_t names = 0, values = 0;
    const bool haveNames = r.Rel(kQmetConstNames, &names), haveValues = r.Rel(kQmetConstValues, &values);
    for (uint32_t p = 0; p < I->partMaterial.size() && p < I->mesh->geosets.size(); ++p) {
        const uint32_t m = I->partMaterial[p];
        if (m >= set->effectEntries.size() || !set->effectEntries[m])
            continue;
        // Turned back into an offset so that the reads below go through the bounded reader.
        const uint64_t entry = uint64_t(set->effectEntries[m] - r.base);
        uint32_t c = 0;
        uint64_t nameIdx, kinds, valueIdx;
        if (!r.U32(entry + 16, &c) || !r.Table(entry + 20, c, 4, &nameIdx) || !r.Table(entry + 24, c, 4, &kinds) ||
            !r.Table(entry + 28, c, 4, &valueIdx))
            continue;
        for (uint64_t i = 0; i < c; ++i) {
            uint32_t kind = 0, ni = 0, vi = 0;
            r.U32(kinds + 4 * i, &kind);
            r.U32(nameIdx + 4 * i, &ni);
            r.U32(valueIdx + 4 * i, &vi);
            uint64_t name;
            // Only kind 3 is applied; others are skipped one by one without ending the part. The
            // last test counts the whole 16-byte vectors left in the file: with size 1000 and
            // values at 900, 100 / 16 gives 6, so vi may be 0 to 5.
            if (kind != 3 || !haveNames || !haveValues || !r.Rel(names + 4 * uint64_t(ni), &name) ||
                !r.Narrow(name) || vi >= (r.size - values) / 16)
                continue;
            float value[1][4];
            for (uint32_t e = 0; e < 4; ++e) {
                uint32_t bits = 0;
                r.U32(values + 16 * uint64_t(vi) + 4 * e, &bits);
                // Copies the bit pattern instead of converting the number: 0x3F800000 becomes
                // 1.0f.
                memcpy(&value[0][e], &bits, 4);
            }
            GrModelSetPartConstant(I->model, p, GrMatConstGetId(reinterpret_cast<const char *>(r.base + name)), value);
        }
    }
}

void ModelAddEffect(HModel model, uint32_t id) {
    MdlInstance *I = MdlInstanceOf(model);
    ASSERTMSG(id <= 255, "ModelAddEffect: id above 255");
    // Id 0 stands for an empty place in the key, so it cannot be added. On an instance that is not
    // built the request is dropped, not kept for later.
    if (id > 255 || id == 0 || !(I->flags & kMdlInstBuilt))
        return;
    uint8_t bytes[4];
    KeyBytes(I->effectKey, bytes);
    const uint32_t place = KeyPlace(bytes, id);
    // Place 4 means the key is full of larger ids, so the new one is ignored. An id already
    // present changes nothing and skips the reacquire.
    if (place >= 4 || bytes[place] == id)
        return;
    // Shifts from the end so no byte is overwritten before it is copied. Adding 4 to 5, 3, 0, 0
    // gives 5, 4, 3, 0; adding 8 to the full key 9, 7, 5, 3 gives 9, 8, 7, 5 and loses the 3.
    for (uint32_t i = 3; i > place; --i)
        bytes[i] = bytes[i - 1];
    bytes[place] = uint8_t(id);
    I->effectKey = KeyWord(bytes);
    Reacquire(I, true);
}

void ModelRemoveEffect(HModel model, uint32_t id) {
    MdlInstance *I = MdlInstanceOf(model);
    ASSERTMSG(id <= 255, "ModelRemoveEffect: id above 255");
    if (id > 255 || id == 0 || !(I->flags & kMdlInstBuilt))
        return;
    uint8_t bytes[4];
    KeyBytes(I->effectKey, bytes);
    const uint32_t place = KeyPlace(bytes, id);
    // KeyPlace gives only where the id would belong, so the byte has to be compared before
    // anything is removed.
    if (place >= 4 || bytes[place] != id)
        return;
    // Closes the gap and clears the last place, keeping the order descending with zeros at the
    // end: removing 4 from 5, 4, 3, 0 gives 5, 3, 0, 0. An id pushed out by an earlier addition
    // does not come back.
    for (uint32_t i = place; i < 3; ++i)
        bytes[i] = bytes[i + 1];
    bytes[3] = 0;
    I->effectKey = KeyWord(bytes);
    Reacquire(I, false);
}
