// Graphics ids, the least form: one table per kind, id 0 never handed out,
// freed ids reused last freed first. No device builds anything for an id yet,
// so giving one back tells nobody.
#include "Base/rtl/PoolIdMgr.h"
#include "Engine/Gr/GrInt.h"

namespace {

struct IdTables {
    CIdMgr tables[kGrIdKindCount];

    IdTables() {
        for (CIdMgr &t : tables)
            IdMgrInit(&t);
    }
};

// Lives for the whole run: objects of other modules may give their ids back
// during static destruction.
IdTables &Ids() {
    static IdTables *tables = new IdTables;
    return *tables;
}

}  // namespace

GrIdObject::GrIdObject(uint32_t kind) : type(kind) {
    ASSERT(kind < kGrIdKindCount);
    id = GrIdRegister(kind, this);
}

GrIdObject::~GrIdObject() {
    ASSERT((type < kGrIdReleased) == (id != kGrNoId));
    if (id != kGrNoId)
        GrIdUnregister(this);
}

uint32_t GrIdRegister(uint32_t kind, GrIdObject *object) {
    ASSERT(kind < kGrIdKindCount);
    ASSERT(object);
    return IdMgrAdd(&Ids().tables[kind], object);
}

void GrIdUnregister(GrIdObject *object) {
    ASSERT(object->id != kGrNoId);
    ASSERT(object->type < kGrIdKindCount);
    IdMgrRemove(&Ids().tables[object->type], object->id);
    object->id = kGrNoId;
    object->type = kGrIdReleased;
}

GrIdObject *GrIdFind(uint32_t kind, uint32_t id) {
    if (kind >= kGrIdKindCount || !IdMgrIsValid(&Ids().tables[kind], id))
        return nullptr;
    return static_cast<GrIdObject *>(IdMgrGet(&Ids().tables[kind], id));
}
