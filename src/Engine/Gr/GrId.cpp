// Graphics ids shared with the back ends.
//
// The back ends never see objects or handles, only (kind, id) pairs. Each
// kind has an id table (id 0 never handed out, freed ids reused last freed
// first). Per device, a created set per kind records what its back end built
// for which id, so that a release reaches exactly those devices, and a wanted
// set asks the back end to create textures at the next send.
#include <memory>
#include <vector>

#include "Base/rtl/Log.h"
#include "Base/rtl/PoolIdMgr.h"
#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrPriv.h"

namespace {

// Each set is a bitmap with 32 ids to a word. The created sets are kept per kind, while the wanted
// set holds texture ids alone.
struct DeviceRecord {
    CArray<uint32_t> created[kGrIdKindCount];
    CArray<uint32_t> wanted;
};

struct IdState {
    CIdMgr tables[kGrIdKindCount];
    // Indexed by device id; record 0 is never used (device ids start at 1).
    std::vector<std::unique_ptr<DeviceRecord>> records;
    // Becomes 1 when some device first reports an id of the kind, and goes back to 0 only in the
    // test reset. While it is 0, a release can skip the walk over the devices.
    uint32_t kindInUse[kGrIdKindCount] = {};

    IdState() {
        for (CIdMgr &t : tables)
            IdMgrInit(&t);
    }
};

// Lives for the whole run: objects of other modules may give their ids back
// during static destruction.
IdState &Ids() {
    static IdState *state = new IdState;
    return *state;
}

// Grows the vector and makes the record on first use. The records sit behind unique_ptr, so a
// DeviceRecord pointer stays valid when the vector grows later. Functions that merely ask about a
// device test the range and the null slot themselves, so that asking creates nothing.
DeviceRecord *RecordFor(uint32_t deviceId) {
    IdState &s = Ids();
    if (s.records.size() < size_t(deviceId) + 1)
        s.records.resize(size_t(deviceId) + 1);
    std::unique_ptr<DeviceRecord> &r = s.records[deviceId];
    if (!r)
        r = std::make_unique<DeviceRecord>();
    return r.get();
}

// Id 70, for example, lands in word 2 as bit 6, so the set must hold at least three words first.
void SetBit(CArray<uint32_t> *set, uint32_t id) {
    ArraySetCount(set, id / 32 + 1, 1);
    set->data[id / 32] |= 1u << (id % 32);
}

// Clears the bit and answers whether it was set.
uint32_t TakeBit(CArray<uint32_t> *set, uint32_t id) {
    // Sets are only as long as their highest marked id needed, so an id past the end counts as
    // clear.
    if (id / 32 >= set->count)
        return 0;
    const uint32_t bit = 1u << (id % 32);
    if (!(set->data[id / 32] & bit))
        return 0;
    set->data[id / 32] &= ~bit;
    return 1;
}

uint32_t HasBit(const CArray<uint32_t> *set, uint32_t id) {
    return id / 32 < set->count && (set->data[id / 32] >> (id % 32)) & 1;
}

}  // namespace

// The object enters the table before any derived constructor body has run, so it can be found by
// id while still partly built.
GrIdObject::GrIdObject(uint32_t kind) : type(kind) {
    ASSERT(kind < kGrIdKindCount);
    id = GrIdRegister(kind, this);
}

GrIdObject::~GrIdObject() {
    // The two fields change together: a live object has an id and a real kind, an unregistered one
    // has neither. An object already unregistered by hand is therefore skipped below.
    ASSERT((type < kGrIdReleased) == (id != kGrNoId));
    if (id != kGrNoId)
        GrIdUnregister(this);
}

uint32_t GrIdRegister(uint32_t kind, GrIdObject *object) {
    ASSERT(kind < kGrIdKindCount);
    ASSERT(object);
    return IdMgrAdd(&Ids().tables[kind], object);
}

// The devices are told first, while the id still belongs to this object. Once the table has it
// back, the next registration may receive the same number, and a late release would hit the new
// object's data. The fields are overwritten last because both earlier calls read them.
void GrIdUnregister(GrIdObject *object) {
    ASSERT(object->id != kGrNoId);
    ASSERT(object->type < kGrIdKindCount);
    GrIdRelease(object->type, object->id);
    IdMgrRemove(&Ids().tables[object->type], object->id);
    object->id = kGrNoId;
    object->type = kGrIdReleased;
}

// For ids that must exist: a missing object is logged and asserted. GrIdFind is the quiet
// counterpart, answering null for a bad kind or an unknown id.
GrIdObject *GrIdLookup(uint32_t kind, uint32_t id) {
    ASSERT(kind < kGrIdKindCount);
    auto *object = static_cast<GrIdObject *>(IdMgrGet(&Ids().tables[kind], id));
    if (!object) {
        LogPrintf(2, "Dereferenced id object of type %u is null.", kind);
        ASSERTMSG(object, "id object is null");
        return nullptr;
    }
    ASSERT(object->type == kind);
    return object;
}

GrIdObject *GrIdFind(uint32_t kind, uint32_t id) {
    if (kind >= kGrIdKindCount || !IdMgrIsValid(&Ids().tables[kind], id))
        return nullptr;
    return static_cast<GrIdObject *>(IdMgrGet(&Ids().tables[kind], id));
}

GrIdObject *GrIdObjectDeref(uint32_t type, HHandle handle) {
    // Indexed by kind. Kinds 2 and 4 share the geometry tag, and 9 and 10 the program tag, so a
    // matching tag does not prove the kind; the type comparison below tells them apart.
    static constexpr HandleAccessKey kTags[kGrIdKindCount] = {
        0, kGrTagDevice, kGrTagGeometry, 0, kGrTagGeometry, 0, kGrTagModel, kGrTagPerfGraph, 0,
        kGrTagProgram, kGrTagProgram, 0,
    };
    ASSERT(type < kGrIdKindCount);
    auto *object = static_cast<GrIdObject *>(HandleGetObject(handle, kTags[type]));
    ASSERTMSG(object, "null graphics handle");
    if (object->type != type) {
        LogPrintf(2, "Unexpected type on id object.  Expected %u, got %u.", type, object->type);
        FATAL("graphics handle of another type");
    }
    return object;
}

// Without this report the device's bit stays clear and GrIdRelease would queue nothing for it.
void DdiIdCreated(uint32_t deviceId, uint32_t kind, uint32_t id) {
    ASSERT(kind < kGrIdKindCount);
    SetBit(&RecordFor(deviceId)->created[kind], id);
    Ids().kindInUse[kind] = 1;
}

void GrIdRelease(uint32_t kind, uint32_t id) {
    GrMarkChanged();
    ASSERT(kind < kGrIdKindCount);
    IdState &s = Ids();
    if (!s.kindInUse[kind])
        return;
    // Counts down and stops before record 0: with three records it visits 2, then 1, and with none
    // or one the body never runs.
    for (size_t d = s.records.size(); d-- > 1;) {
        DeviceRecord *r = s.records[d].get();
        // The bit is cleared as it is tested, so releasing the same id twice queues one command
        // per device at most.
        if (!r || !TakeBit(&r->created[kind], id))
            continue;
        auto *cmd = reinterpret_cast<DdiCmdRelease *>(
            GrDeviceAppendRecord(uint32_t(d), 0, sizeof(DdiCmdRelease)));
        cmd->header.code = DDI_CMD_RELEASE;
        cmd->kind = kind;
        cmd->id = id;
    }
}

void GrIdMarkWanted(uint32_t deviceId, uint32_t count, const uint32_t *textureIds, uint32_t selection,
                    int32_t priority) {
    ASSERT(priority >= 0);
    DeviceRecord *r = RecordFor(deviceId);
    for (uint32_t i = 0; i < count; ++i) {
        if (textureIds[i] == kDdiNoTexture)
            continue;
        // The selection has one bit per list entry, not per texture id: with count 3 and selection
        // 5, entries 0 and 2 are marked. From 32 entries on the mask is ignored and the whole list
        // counts as selected.
        if (count <= 31 && !((selection >> i) & 1))
            continue;
        SetBit(&r->wanted, textureIds[i]);
    }
}

// Sends the bitmap itself rather than a list of ids. The set is left as it was; GrIdClearWanted
// empties it separately.
void GrIdQueueWanted(uint32_t deviceId) {
    IdState &s = Ids();
    if (deviceId >= s.records.size() || !s.records[deviceId])
        return;
    const CArray<uint32_t> &wanted = s.records[deviceId]->wanted;
    const uint32_t n = wanted.count;
    if (n == 0)
        return;
    auto *cmd = reinterpret_cast<DdiCmdCreateTextures *>(
        GrDeviceAppendRecord(deviceId, 1, DdiCreateTexturesSize(n)));
    cmd->header.code = DDI_CMD_CREATE_TEXTURES;
    cmd->wordCount = n;
    uint32_t *words = DdiCreateTexturesWords(cmd);
    ArrayCopy(words, wanted.data, n);
    // When the record size is rounded up past the n words, the extra word lies beyond what
    // ArrayCopy filled and is set here.
    if (DdiCreateTexturesSize(n) > sizeof(DdiCmdCreateTextures) + 4 * n)
        words[n] = 0;  // the padding word
}

void GrIdClearWanted(uint32_t deviceId) {
    IdState &s = Ids();
    if (deviceId >= s.records.size() || !s.records[deviceId])
        return;
    CArray<uint32_t> &wanted = s.records[deviceId]->wanted;
    // Only the bits go; the count stays, so the same words are reused for the next marks.
    if (wanted.count)
        memset(wanted.data, 0, size_t(wanted.count) * 4);
}

void GrIdUpdateTextureRect(uint32_t textureId, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
    GrMarkRedraw();
    IdState &s = Ids();
    if (!s.kindInUse[kGrIdTexture] || s.records.size() < 2)
        return;
    for (size_t d = s.records.size(); d-- > 1;) {
        DeviceRecord *r = s.records[d].get();
        // Only devices that built the texture get the command. The bit is read, not taken, because
        // the texture lives on.
        if (!r || !HasBit(&r->created[kGrIdTexture], textureId))
            continue;
        auto *cmd = reinterpret_cast<DdiCmdTextureOp *>(
            GrDeviceAppendRecord(uint32_t(d), 1, sizeof(DdiCmdTextureOp)));
        cmd->header.code = DDI_CMD_TEXTURE_OP;
        cmd->textureId = textureId;
        cmd->left = left;
        cmd->top = top;
        cmd->right = right;
        cmd->bottom = bottom;
    }
}

// Drops the bitmaps without queuing any release commands; the record object itself keeps its slot.
void GrIdFreeDevice(uint32_t deviceId) {
    IdState &s = Ids();
    if (deviceId >= s.records.size() || !s.records[deviceId])
        return;
    DeviceRecord *r = s.records[deviceId].get();
    for (CArray<uint32_t> &set : r->created)
        ArrayDestroy(&set);
    ArrayDestroy(&r->wanted);
}

// Asks the id table, not the created sets, so a registered texture that no device has built yet
// also answers 1.
uint32_t DdiTextureIdInUse(uint32_t textureId) {
    return IdMgrIsValid(&Ids().tables[kGrIdTexture], textureId) ? 1 : 0;
}

#if VD_TEST_BUILD
void GrIdResetForTest() {
    IdState &s = Ids();
    for (uint32_t k = 0; k < kGrIdKindCount; ++k) {
        // Slot 0 is never handed out, hence the 1: after three ids were used and all given back,
        // the table has four slots and three free ids.
        ASSERTMSG(s.tables[k].objects.count == 0 || s.tables[k].objects.count == s.tables[k].freeIds.count + 1,
                  "graphics objects still alive");
        IdMgrDestroy(&s.tables[k]);
        IdMgrInit(&s.tables[k]);
        s.kindInUse[k] = 0;
    }
    s.records.clear();
}

uint32_t GrIdCreatedForTest(uint32_t deviceId, uint32_t kind, uint32_t id) {
    IdState &s = Ids();
    if (deviceId >= s.records.size() || !s.records[deviceId] || kind >= kGrIdKindCount)
        return 0;
    return HasBit(&s.records[deviceId]->created[kind], id);
}
#endif
