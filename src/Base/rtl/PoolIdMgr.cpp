// Id managers: an object table indexed by id and a stack of free ids.
//
// Invariants: slot 0 is null and never on the free stack; every id on the
// free stack names a null slot.
#include "Base/rtl/PoolIdMgr.h"

#include "Base/rtl/ExeBase.h"

void IdMgrInit(CIdMgr *manager) {
    ArrayInit(&manager->objects, CIdMgr::kIdMgrStep);
    ArrayInit(&manager->freeIds, CIdMgr::kIdMgrStep);
    ArrayPush(&manager->objects, static_cast<void *>(nullptr));
}

uint32_t IdMgrAdd(CIdMgr *manager, void *object) {
    ASSERT(object);
    if (ArrayGetCount(&manager->freeIds)) {
        const uint32_t id = ArrayPop(&manager->freeIds);
        *ArrayAt(&manager->objects, id) = object;
        return id;
    }
    return ArrayPush(&manager->objects, object) - 1;
}

void *IdMgrGet(const CIdMgr *manager, uint32_t id) {
    ASSERT(id < ArrayGetCount(&manager->objects));
    void *object = *ArrayAt(&manager->objects, id);
    ASSERT(id == 0 || object);
    return object;
}

uint32_t IdMgrIsValid(const CIdMgr *manager, uint32_t id) {
    return id < ArrayGetCount(&manager->objects) && *ArrayAt(&manager->objects, id) ? 1 : 0;
}

void IdMgrRemove(CIdMgr *manager, uint32_t id) {
    ASSERT(id < ArrayGetCount(&manager->objects));
    void **slot = ArrayAt(&manager->objects, id);
    ASSERT(*slot);
    *slot = nullptr;
    ArrayPush(&manager->freeIds, id);
}

void IdMgrDestroy(CIdMgr *manager) {
    ArrayDestroy(&manager->objects);
    ArrayDestroy(&manager->freeIds);
}
